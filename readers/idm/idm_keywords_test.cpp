/*
 * Tests the harvest of marked texts and their split into index words. The split is run against a
 * collector whose words come back grouped by kind, each with its record numbers; the harvest is
 * run against a capturing sink, and its texts are compared in order together with their derived
 * flag.
 */
#include "readers/idm/idm_keywords.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/encoding.h"
#include "tests/support/idm_render_support.h"
#include "tests/support/index_sink_support.h"

namespace {

// Converts the words to UTF-8 so that the rows can be written as plain strings. The record numbers
// are dropped here and have to be checked separately.
std::set<std::string> WordsOf(const IndexWordMap& map) {
  std::set<std::string> words;
  for (const auto& [w, ids] : map) words.insert(WideToUtf8(w));
  return words;
}

// In "take off/out" the whole text is one variant; its blank-separated pieces are "take" and
// "off/out", and the second is cut again at the slash, which makes four words.
TEST(SplitKeywords, TextsToWords) {
  const struct {
    const char* text;
    bool derived;
    std::set<std::string> words;
  } cases[] = {
      {"-able", false, {}},
      {"-ish", true, {}},
      {"give, get", true, {}},
      {"give, get", false, {"give, get", "give,", "get"}},
      {"the <i>make-up</i>", true, {"make-up"}},
      {"take off", false, {"take off", "take", "off"}},
      {"look (at)", false, {"look ", "look at", "look", "at"}},
      {"(informal) bloke", false, {"bloke", "informal bloke", "informal"}},
      {"colour/color", false, {"colour/color", "colour", "color"}},
      {"take off/out", false, {"take off/out", "take", "off", "out"}},
      {"The Ship", false, {"Ship"}},
      {"the The ship", false, {"ship"}},
      {"&amp;c", false, {"&c"}},
      {"(sth)", false, {"", "sth"}},
      {"a\xE2\x86\x94" "b c", false, {"ab c", "ab", "c"}},
      {"  two  \tblanks\n", true, {"two blanks"}},
      {"\xCB\x88pro\xCB\x8C" "nun\xC2\xB7" "ci\xE2\x80\xA2" "ation", true, {"pronunciation"}},
      {"<b>", false, {}},
      {"a<b", false, {"a<b"}},  // an unclosed tag is no markup
  };
  for (const auto& c : cases) {
    // SplitKeywords edits its text in place, so it gets a copy and the row keeps the original for
    // the failure message.
    std::string text = c.text;
    auto words = test_support::CollectedWords(
        [&](IndexWordCollector& collector) { SplitKeywords(text, 7, collector, c.derived); });
    // A derived text's words are forward words, a keyword text's keywords.
    EXPECT_TRUE(words[c.derived ? 'k' : 'f'].empty()) << c.text;
    const IndexWordMap& map = words[c.derived ? 'f' : 'k'];
    EXPECT_EQ(WordsOf(map), c.words) << c.text;
    // A single 7 also shows that repeats within one text are dropped: "(informal) bloke" yields
    // "bloke" both as the form without brackets and as a piece.
    for (const auto& [w, ids] : map) EXPECT_EQ(ids, std::vector<uint32_t>{7}) << c.text;
  }
  // The same keyword twice in one entry lists the record twice.
  auto words = test_support::CollectedWords([&](IndexWordCollector& collector) {
    // Repeats are removed within one call but not across calls, so two calls leave two entries.
    // The text is built anew each time because the call may change it.
    for (int i = 0; i < 2; ++i) {
      std::string text = "run";
      SplitKeywords(text, 3, collector, false);
    }
  });
  EXPECT_EQ(words['k'][u"run"], (std::vector<uint32_t>{3, 3}));
}

// In the row with "open", the derived walk finds "d"; the keyword walk finds "a" and then stops at
// the second opening mark, which has no closing one. In the last row the derived walk ends without
// a text, yet the keyword walk still starts from the top of the page and finds "k".
TEST(HarvestMarkedTexts, DerivedWordsThenKeywords) {
  const std::string key = idm_test::kKeyOpen, endKey = idm_test::kKeyClose;
  const std::string drv = idm_test::kDrvOpen, endDrv = idm_test::kDrvClose;
  const std::string inf = idm_test::kInfOpen, endInf = idm_test::kInfClose;
  const struct {
    std::string html;
    std::vector<std::pair<std::string, bool>> texts;
  } cases[] = {
      {key + "k1" + endKey + drv + "d1" + endDrv + key + "<b>k2</b>" + endKey,
       {{"d1", true}, {"k1", false}, {"<b>k2</b>", false}}},
      {key + endKey + drv + endDrv, {}},                          // empty texts are not handed on
      {inf + "went" + endInf, {}},                                // inflections are not harvested
      {key + "a" + endKey + key + "open" + drv + "d" + endDrv, {{"d", true}, {"a", false}}},
      {drv + "never closed" + key + "k" + endKey, {{"k", false}}},
  };
  for (const auto& c : cases) {
    // Each row gets its own capture, since the whole list of texts is compared.
    idm_test::HarvestCapture capture;
    HarvestMarkedTexts(c.html, capture.sink());
    EXPECT_EQ(capture.texts, c.texts) << c.html;
  }
}

}  // namespace
