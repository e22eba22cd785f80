#include "userdic/binary_dic_index.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "index/index_progress.h"
#include "index/index_sink.h"
#include "readers/base/index_words.h"
#include "tests/fixtures/probe_trees.h"
#include "tests/fixtures/user_dic_fixture.h"
#include "tests/fixtures/word_lists.h"
#include "tests/support/index_sink_support.h"

namespace {

using Words = std::vector<std::u16string>;
using Map = std::map<std::u16string, std::vector<uint32_t>>;

Words Split(const std::string& headword) {
  Words out;
  SplitHeadwordWords(headword, out);
  return out;
}

TEST(SplitHeadwordWordsTest, TrimsEachEndAndSplitsAtSpaces) {
  struct Case {
    std::string headword;
    Words words;
  };
  const std::vector<Case> cases = {
      // One word: itself and its trimmed form, in that order, even when equal.
      {"word", {u"word", u"word"}},
      {"U.S.A.", {u"U.S.A.", u"U.S.A"}},
      {"...", {u"..."}},
      // Spaces are not trimmed; a space at one end makes one part.
      {" word", {u" word", u" word"}},
      // A left parenthesis only from the start, a right one only from the end.
      {")x(", {u")x(", u")x("}},
      // Several words: each with its trimmed form, sorted, without repeats.
      {"(the) end.", {u"(the)", u"(the) end.", u"end", u"end.", u"the", u"the) end"}},
      {"a\u3000b", {u"a", u"a\u3000b", u"b"}},
      // A tab or a no-break space does not split.
      {"a\tb", {u"a\tb", u"a\tb"}},
      {"a\u00A0b", {u"a\u00A0b", u"a\u00A0b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Split(c.headword), c.words) << c.headword;

  // 261 units are cut to 256 before anything else: the last word keeps
  // only its units before the cut.
  const std::u16string x250(250, u'x');
  EXPECT_EQ(Split(std::string(250, 'x') + " abcdefghij"), (Words{u"abcde", x250, x250 + u" abcde"}));
}

class BinaryDicIndexTest : public ::testing::Test {
 protected:
  CVRBinaryDic& Write(const fixtures::BinaryDicBytes& files) {
    tree_.WriteFile("bd/data.vrb", files.data);
    tree_.WriteFile("bd/entry.dat", files.entries);
    dic_ = std::make_unique<CVRBinaryDic>("bin", tree_.Path("bd/data.vrb"), "00112233445566778899AABBCCDDEEFF",
                                          5, "");
    return *dic_;
  }
  void Collect(bool headToKeyword = true) {
    auto words = test_support::CollectedWords(
        [&](IndexWordCollector& w) { CollectBinaryDicIndexWords(*dic_, w, headToKeyword); });
    forward_ = words['f'];
    keyword_ = words['k'];
  }
  Map Of(const IndexWordMap& m) { return Map(m.begin(), m.end()); }

  fixtures::ProbeTree tree_;
  std::unique_ptr<CVRBinaryDic> dic_;
  IndexWordMap forward_, keyword_;
};

TEST_F(BinaryDicIndexTest, KeysAndHeadwordWordsOfEveryItem) {
  const std::u16string key256(256, u'k');
  Write(fixtures::BinaryDicFiles("t", {
                                          {{"apple", "Apple"}, {"fruit"}, "apple pie", "b"},
                                          {{}, {"fruit", "fruit"}, "pear", "b"},
                                          {{"apple", std::string(300, 'k'), ""}, {}, "x", "b"},
                                          {{"\xE3\x83\xB4\xE3\x82\xA1\xE3\x82\xA4\xE3\x82\xAA\xE3\x83\xAA\xE3\x83\xB3",
                                            "caf\xC3\xA9", "applesauce"},
                                           {"Caf\xC3\xA9"},
                                           "\xE3\x83\xB4\xE3\x82\xA1\xE3\x82\xA4\xE3\x82\xAA\xE3\x83\xAA\xE3\x83\xB3",
                                           "b"},
                                      }));
  const std::u16string violin = u"\u30F4\u30A1\u30A4\u30AA\u30EA\u30F3";
  int ticks = 0;
  IndexProgressCallback = [&](unsigned interval) {
    EXPECT_EQ(interval, 1000u);
    ++ticks;
  };
  Collect();
  IndexProgressCallback = nullptr;
  EXPECT_EQ(ticks, 4);
  // Keys as they stand (no case folding), cut to 256 units; an empty key is a word.
  EXPECT_EQ(Of(forward_), (Map{{u"", {2}},
                               {u"Apple", {0}},
                               {u"apple", {0, 2}},
                               {u"applesauce", {3}},
                               {u"caf\u00E9", {3}},
                               {key256, {2}},
                               {violin, {3}}}));
  // An item without forward keys still gives keywords; a word twice in one
  // item gets that item twice (the merge writes it once).
  EXPECT_EQ(Of(keyword_), (Map{{u"Caf\u00E9", {3}},
                               {u"apple", {0}},
                               {u"apple pie", {0}},
                               {u"fruit", {0, 1, 1}},
                               {u"pear", {1, 1}},
                               {u"pie", {0}},
                               {u"x", {2, 2}},
                               {violin, {3, 3}}}));
  // Backward words: every forward word shorter than 256 units, reversed.
  test_support::RecordingSink sink;
  ASSERT_TRUE(dic_->MakeIndex(sink, {}));
  EXPECT_EQ(Of(sink.words['b']), (Map{{u"", {2}},
                                      {u"ecuaselppa", {3}},
                                      {u"elppA", {0}},
                                      {u"elppa", {0, 2}},
                                      {u"\u00E9fac", {3}},
                                      {u"\u30F3\u30EA\u30AA\u30A4\u30A1\u30F4", {3}}}));
  // With the option cleared the headwords stay out of the keywords.
  Collect(false);
  EXPECT_EQ(Of(keyword_), (Map{{u"Caf\u00E9", {3}}, {u"fruit", {0, 1, 1}}}));
}

TEST_F(BinaryDicIndexTest, ABadItemIsSkippedAndTheRestStillCount) {
  const std::vector<VRTextItem> items = {{{"one"}, {}, "h", "b"}, {{"two"}, {}, "h", "b"}, {{"three"}, {}, "h", "b"},
                                         {{"four"}, {}, "h", "b"}, {{"five"}, {}, "h", "b"}};
  fixtures::BinaryDicBytes files = fixtures::BinaryDicFiles("t", items);
  // Item 1: a record whose key count runs past its bytes.
  VRTextItem lying = items[1];
  std::string record = fixtures::BinaryDicRecord(lying);
  record[0] = '\x7F';
  std::string stream = fixtures::ZlibStream(record);
  const uint32_t offset1 = static_cast<uint32_t>(files.data.size());
  files.data += stream.substr(4);
  files.entries.replace(14, 14, fixtures::BinaryDicEntry(offset1, static_cast<uint32_t>(stream.size() - 4),
                                                          static_cast<uint32_t>(record.size()), stream[2], stream[3]));
  // Item 2: stored bytes that do not inflate.
  files.entries[28 + 12] ^= 0x55;
  // Item 3: an offset past the end of data.vrb.
  files.entries.replace(42, 4, std::string("\xF0\xFF\xFF\x0F", 4));
  // A short record at the end of entry.dat is no item.
  files.entries += "short";
  Write(files);
  Collect();
  EXPECT_EQ(Of(forward_), (Map{{u"five", {4}}, {u"one", {0}}}));
}

TEST_F(BinaryDicIndexTest, MissingFilesGiveNoWords) {
  dic_ = std::make_unique<CVRBinaryDic>("bin", tree_.Path("none/data.vrb"), "00112233445566778899AABBCCDDEEFF", 5, "");
  Collect();
  EXPECT_TRUE(forward_.empty());
  EXPECT_TRUE(keyword_.empty());
}

TEST_F(BinaryDicIndexTest, MergesTheThreeKinds) {
  Write(fixtures::BinaryDicFiles("t", {{{"Tea"}, {"drink"}, "green tea", "b"}}));
  const std::string index = tree_.Path("index");
  std::filesystem::create_directories(index);
  IndexMakeOptions options;
  options.headToKeyword = true;
  ASSERT_TRUE(MakeIndexNow(*dic_, index, options));
  for (char kind : {'f', 'b', 'k'}) {
    std::vector<fixtures::IndexWordEntry> words;
    ASSERT_TRUE(fixtures::DecodeIndexFiles(fixtures::ReadIndexFiles(index, kind), words));
    ASSERT_FALSE(words.empty()) << kind;
    for (const auto& w : words) EXPECT_EQ(w.pairs, (std::vector<VRDicEntry>{{5, 0}})) << kind;
  }
  std::vector<fixtures::IndexWordEntry> backward;
  fixtures::DecodeIndexFiles(fixtures::ReadIndexFiles(index, 'b'), backward);
  EXPECT_EQ(backward.front().word, u"AET");
}

}  // namespace
