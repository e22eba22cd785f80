/*
 * Writes short word lists to a file, imports them and compares the finished items, after decoding
 * to UTF-8, upper-casing of the keys and conversion of the text to paragraphs. The first test
 * covers the splitting into lines and fields, the second the choice of encoding against a
 * byte-order mark, the third the two optional outputs that hint at a wrong choice. Expected
 * strings are UTF-8 whatever the input's encoding.
 */
#include "userdic/tsv_import.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fixtures/sjis_text.h"
#include "tests/fixtures/temp_dir.h"

namespace {

using Strings = std::vector<std::string>;

// UTF-8 text to UTF-16 bytes in either order.
std::string Utf16(const std::u16string& text, bool bigEndian) {
  std::string out;
  // Units are split as they stand and no mark is added; callers put it in front. For é (00E9) the
  // bytes are E9 00 in little-endian order and 00 E9 in big-endian order.
  for (char16_t unit : text) {
    const char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
    // The braces matter: with parentheses, std::string(hi, lo) would mean hi copies of the
    // character lo.
    out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

class TsvImportTest : public ::testing::Test {
 protected:
  // A failed import is reported here but does not stop the test, so callers check the size before
  // they index. Repeated calls use the same file name.
  std::vector<VRTextItem> Import(const std::string& bytes, TextEncoding encoding) {
    std::vector<VRTextItem> items;
    EXPECT_TRUE(ImportTabSeparatedText(dir_.Write("list.txt", bytes).c_str(), items, encoding));
    return items;
  }
  fixtures::ScopedTempDir dir_{"vr_tsv"};
};

TEST_F(TsvImportTest, OneItemPerLineWithATab) {
  // Eight lines, ended by CR LF, LF, a lone CR or the end of the file. The empty one and the one
  // without a tab give nothing, which leaves six items.
  const std::string text =
      "apple\tりんご & 林檎\r\n"
      "a\tb\tc\n"
      "\tno headword\r"
      "ends\t\r\n"
      "\r\n"
      "no tab here\r\n"
      "apple\tagain\r\n"
      "last\tline";
  const std::vector<VRTextItem> items = Import(fixtures::ToSjis(text), Cp932);
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[0].headword, "apple");
  // The importer first copies the headword into the key; the upper-casing comes with the later
  // conversion and leaves the headword itself alone.
  EXPECT_EQ(items[0].forwardKeys, Strings{"APPLE"});
  EXPECT_TRUE(items[0].keywordKeys.empty());
  // The <br /> comes from the line end the importer appends to each text.
  EXPECT_EQ(items[0].body, "<p>\r\nりんご &amp; 林檎<br />\r\n</p>\r\n");
  EXPECT_EQ(items[1].body, "<p>\r\nb\tc<br />\r\n</p>\r\n");  // further tabs are text
  // A line that starts with a tab still counts: its headword and its one key are both empty.
  EXPECT_EQ(items[2].headword, "");
  EXPECT_EQ(items[2].forwardKeys, Strings{""});
  EXPECT_EQ(items[3].body, "<p>\r\n<br />\r\n</p>\r\n");
  EXPECT_EQ(items[4].body, "<p>\r\nagain<br />\r\n</p>\r\n");  // repeats stay
  EXPECT_EQ(items[5].headword, "last");

  // A zero byte before the tab: no tab; in the text: the text ends there.
  const std::vector<VRTextItem> zeros = Import(std::string("x\0y\tz\nk\tv\0w\n", 12), Utf8);
  // The length 12 is passed because the string would otherwise end at its first zero byte. In the
  // second line the appended line end falls after the zero, so the text has no <br />.
  ASSERT_EQ(zeros.size(), 1u);
  EXPECT_EQ(zeros[0].body, "<p>\r\nv</p>\r\n");

  std::vector<VRTextItem> none;
  EXPECT_FALSE(ImportTabSeparatedText(dir_.Path("missing.txt").c_str(), none, Cp932));
  // An empty file can be opened, so it succeeds with no items, unlike the missing one above.
  EXPECT_TRUE(Import("", Cp932).empty());
}

TEST_F(TsvImportTest, ThreeEncodingsWithAndWithoutAByteOrderMark) {
  const std::string utf8 = "caf\xC3\xA9\tcr\xC3\xA8me br\xC3\xBBl\xC3\xA9\r\n\xE8\xBE\x9E\xE6\x9B\xB8\tdictionary\r\n";
  struct Case {
    const char* name;
    std::string bytes;
    TextEncoding chosen;
  };
  // The rows share their first line so that one set of expectations serves them. Code page 1252
  // has no kanji, so its row lacks the second line, hence the size check in the loop.
  const std::vector<Case> cases = {
      {"Shift-JIS", fixtures::ToSjis("café\tcrème brûlé\r\n辞書\tdictionary\r\n"), Cp932},
      {"code page 1252", "caf\xE9\tcr\xE8me br\xFBl\xE9\r\n", Cp1252},
      {"UTF-8", utf8, Utf8},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8, Utf8},
      // A mark decides over the choice: the file says what it is.
      {"UTF-8 with its mark, chosen as Shift-JIS", "\xEF\xBB\xBF" + utf8, Cp932},
      {"UTF-16LE", "\xFF\xFE" + Utf16(u"café\tcrème brûlé\r\n辞書\tdictionary\r\n", false), Cp932},
      {"UTF-16BE", "\xFE\xFF" + Utf16(u"café\tcrème brûlé\r\n辞書\tdictionary\r\n", true), Utf8},
  };
  for (const Case& c : cases) {
    const std::vector<VRTextItem> items = Import(c.bytes, c.chosen);
    ASSERT_FALSE(items.empty()) << c.name;
    // Shift-JIS has no é: the table's "?" stands for it.
    const bool sjis = std::string(c.name) == "Shift-JIS";
    EXPECT_EQ(items[0].headword, sjis ? "caf?" : "caf\xC3\xA9") << c.name;
    // The é keeps its case in the key while the ASCII letters around it are raised.
    EXPECT_EQ(items[0].forwardKeys, Strings{sjis ? "CAF?" : "CAF\xC3\xA9"}) << c.name;
    EXPECT_EQ(items[0].body, sjis ? "<p>\r\ncr?me br?l?<br />\r\n</p>\r\n"
                                  : "<p>\r\ncr\xC3\xA8me br\xC3\xBBl\xC3\xA9<br />\r\n</p>\r\n")
        << c.name;
    if (items.size() > 1) {
      EXPECT_EQ(items[1].headword, "辞書") << c.name;
      EXPECT_EQ(items[1].forwardKeys, Strings{"辞書"}) << c.name;
    }
  }
}

// Shift-JIS and code page 1252 decode most UTF-8 text without one failure
// (into other characters): UTF-8 read in either is told apart from the count.
TEST_F(TsvImportTest, Utf8TextReadInAnotherEncodingIsToldApart) {
  const std::string utf8 = "猫\tcat\r\n犬\tdog";
  // The count is 0 in each row, so the flag alone separates the wrong choices. It stays false when
  // the file is read as UTF-8, when the text is pure ASCII, or when one line is not valid UTF-8.
  const struct {
    const char* name;
    std::string bytes;
    TextEncoding chosen;
    size_t undecodable;
    bool readsAsUtf8;
  } cases[] = {
      {"UTF-8 as Shift-JIS", utf8, Cp932, 0, true},
      {"UTF-8 as code page 1252", utf8, Cp1252, 0, true},
      {"UTF-8 as UTF-8", utf8, Utf8, 0, false},
      {"UTF-8 with its mark, chosen as Shift-JIS", "\xEF\xBB\xBF" + utf8, Cp932, 0, false},
      {"Shift-JIS as Shift-JIS", fixtures::ToSjis(utf8), Cp932, 0, false},
      {"ASCII as Shift-JIS", "cat\tneko\r\n", Cp932, 0, false},
      // One Shift-JIS line (猫 is 94 4C, no UTF-8) among UTF-8 ones.
      {"mixed", utf8 + "\r\n" + fixtures::ToSjis("猫\tneko"), Cp932, 0, false},
  };
  for (const auto& c : cases) {
    std::vector<VRTextItem> items;
    // Both outputs start at values the row does not expect, so one left unwritten fails.
    size_t undecodable = 99;
    bool readsAsUtf8 = !c.readsAsUtf8;
    ASSERT_TRUE(ImportTabSeparatedText(dir_.Write("list.txt", c.bytes).c_str(), items, c.chosen, {}, &undecodable,
                                       &readsAsUtf8));
    EXPECT_EQ(undecodable, c.undecodable) << c.name;
    EXPECT_EQ(readsAsUtf8, c.readsAsUtf8) << c.name;
  }
}

}  // namespace
