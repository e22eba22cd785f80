/*
 * Pins down what the reader base does when a subclass overrides nothing, and how its
 * non-virtual-looking helpers lean on the overridable ones. A plain CDictionary is built directly,
 * so each call on it reaches the inert defaults. Where call order or buffer sizes matter, a
 * ScriptedReader takes its place: the test sets its modes or heading, then reads back what the
 * base asked of it. Buffers and output arguments are filled with marker values first, so an
 * unwanted write shows up.
 */
#include "readers/base/dictionary_base.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/fixtures/escape_text_fixture.h"

using escape_fixture::End;
using escape_fixture::ScriptedReader;

namespace {

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";

TEST(CDictionaryDefaults, AnswerWithNothing) {
  CDictionary dic("Name", kCode, 3, "/nonexistent");
  EXPECT_EQ(dic.textRules, EscapeTextRules{});
  EXPECT_FALSE(dic.StopPredicate);
  EXPECT_TRUE(dic.KeptItemIds.empty());
  EXPECT_EQ(dic.displayName, "Name");
  EXPECT_EQ(dic.id, 3u);

  // Unlike the abstract dictionary (true, true, false): no search mode, no index.
  EXPECT_FALSE(dic.SupportsForwardIndex());
  EXPECT_FALSE(dic.SupportsBackwardIndex());
  EXPECT_FALSE(dic.SupportsKeywordIndex());
  EXPECT_FALSE(dic.HasMenu());
  for (int code : {0, -1, -2, -3, -8, -16, -100}) EXPECT_FALSE(dic.SupportsSearchMode(code));

  EXPECT_EQ(dic.GetGaijiFolder(true), nullptr);
  EXPECT_EQ(dic.GetGaijiFolder(false), nullptr);
  std::string path = "keep";
  EXPECT_FALSE(dic.GetGaijiPicture(0x2421, path));
  EXPECT_EQ(path, "keep");
  EXPECT_TRUE(dic.IsShiftJisText());
  EXPECT_TRUE(dic.UsesRawHeadword(1));
  EXPECT_EQ(dic.FindGaijiReplacement(0x2421, true), nullptr);
  EXPECT_FALSE(dic.EntryNeedsHeading(0));

  int32_t position[2];
  dic.EntryToPosition(5, position);
  EXPECT_EQ(position[0], 0);
  EXPECT_EQ(position[1], 5);
  // -7 is a marker: both searches must return false and also leave the caller's position as it
  // was.
  int32_t out[2] = {-7, -7};
  EXPECT_FALSE(dic.FindEntryStart(position, out));
  EXPECT_FALSE(dic.FindNextEntry(position, out));
  EXPECT_EQ(out[0], -7);
  EXPECT_EQ(out[1], -7);

  char buffer[8];
  // The 'q' fill tells "wrote nothing" from "wrote an empty text": TranslateText must leave it,
  // while ReadEntryText must replace the first two bytes.
  std::memset(buffer, 'q', sizeof buffer);
  EXPECT_EQ(dic.TranslateText(position, position, nullptr, buffer, 0), 0);
  EXPECT_EQ(buffer[0], 'q');
  // ReadEntryText leaves an empty text behind a reader that writes nothing.
  EXPECT_EQ(dic.ReadEntryText(5, buffer, sizeof buffer), 0);
  EXPECT_EQ(std::string(buffer, 2), End());
  // Filled again so that the end mark left by ReadEntryText cannot satisfy the check on
  // GetRawHeadWord.
  std::memset(buffer, 'q', sizeof buffer);
  EXPECT_TRUE(dic.GetRawHeadWord(5, buffer, sizeof buffer));
  EXPECT_EQ(std::string(buffer, 2), End());

  GaijiGlyph glyph;
  dic.GetGaijiGlyph(glyph, 0xA1, 0x21, true);
  EXPECT_EQ(glyph.width, 0);
  EXPECT_EQ(glyph.bitmap, nullptr);

  std::string html = "x";
  dic.MakeLinkHtml(ByteView(), html);
  dic.MakeMediaHtml(ByteView(), html);
  EXPECT_EQ(html, "x[Link][Multimedia Data]");
}

TEST(CDictionaryDefaults, IndexQueriesAskSearchModes) {
  struct Case {
    std::vector<int> supported;
    bool forward, backward, keyword;
  };
  // -3 answers the forward index and -4 the backward one; any one of -5, -6 and -7 is enough for
  // the keyword index.
  const Case cases[] = {
      {{-3}, true, false, false}, {{-4}, false, true, false}, {{-5}, false, false, true},
      {{-6}, false, false, true}, {{-7}, false, false, true},
  };
  for (const Case& c : cases) {
    ScriptedReader reader;
    reader.supportedModes = c.supported;
    EXPECT_EQ(reader.SupportsForwardIndex(), c.forward);
    EXPECT_EQ(reader.SupportsBackwardIndex(), c.backward);
    // Drops the modes recorded by the forward and backward queries, so the list compared below
    // holds the keyword query alone.
    reader.askedModes.clear();
    EXPECT_EQ(reader.SupportsKeywordIndex(), c.keyword);
    // All three are asked, even when the first answer is already true.
    EXPECT_EQ(reader.askedModes, (std::vector<int>{-5, -6, -7}));
  }
}

TEST(CDictionaryDefaults, RawHeadwordIsBoundedByTheCallersBuffer) {
  ScriptedReader reader;
  reader.headword = std::string(50, 'h');
  char buffer[17];
  // The array has one byte more than the capacity passed on; this guard at index 16 changes if a
  // 50-byte heading runs past its 16 bytes.
  buffer[16] = '!';
  EXPECT_TRUE(reader.GetRawHeadWord(2, buffer, 16));
  EXPECT_EQ(reader.lastHeadwordCapacity, 16u);
  EXPECT_EQ(buffer[16], '!');
}

TEST(CDictionaryDefaults, SearchRequestOptions) {
  CDictionary dic("Name", kCode, 3, "/nonexistent");
  CSearchInfo request;
  request.foldAccents = true;
  request.toKatakana = true;
  request.ignoreSymbols = false;
  EXPECT_TRUE(dic.FoldsAccents(request));
  EXPECT_FALSE(dic.GetSearchOptionB(request));
  EXPECT_TRUE(dic.GetSearchOptionC(request));
  EXPECT_FALSE(dic.IgnoresSymbols(request));

  struct Case {
    int language;
    bool kanaVariants;
    std::string key;
    bool kana;
  };
  // Keys are Shift-JIS bytes. In the katakana case the trail byte 0x4A is also ASCII 'J', so the
  // kana is found only if 0x83 0x4A is read as a pair.
  const Case cases[] = {
      {'e', true, "\x82\xA0", false},          // English key: never
      {'j', false, "\x82\xA0", false},         // option off
      {'j', true, "\x8A\xBF\x8E\x9A", false},  // kanji only
      {'j', true, "\x81\x5B", true},           // the long-vowel mark
      {'j', true, "ab\x83\x4A", true},         // a katakana after single bytes
      {'j', true, "", false},
  };
  for (const Case& c : cases) {
    request.language = c.language;
    request.kanaVariants = c.kanaVariants;
    request.key = c.key;
    EXPECT_EQ(dic.IsKanaKeySearch(request), c.kana) << c.key;
  }
}

}  // namespace
