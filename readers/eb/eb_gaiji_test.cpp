// External characters: fonts, the code grid, glyphs, folders, replacement
// files, and raw book text to UTF-16.
#include <gtest/gtest.h>

#include "common/encoding.h"
#include "readers/eb/ebxa.h"
#include "tests/fixtures/eb_book.h"
#include "tests/support/eb_test_support.h"

namespace {

using namespace eb_fixture;

// Glyph n starts with the byte n * 16, so a bitmap's first byte tells which glyph it is: glyph 4
// gives 0x40. The value wraps at 256.
uint8_t Pattern(int index, int byte) { return static_cast<uint8_t>(index * 16 + byte); }

TEST(EbGaiji, EndCodesFollowTheCodeGrid) {
  struct Case {
    bool single;
    uint16_t first;
    int count;
    uint16_t end;
  };
  // The end code is the one after the last character. A double-byte row has the 94 codes 0x21 to
  // 0x7E, so 94 characters from 0xA121 end at 0xA221, and so does one at 0xA17E. With single-byte
  // text the count is simply added: 0xA100 + 300 = 0xA22C.
  const Case cases[] = {{false, 0xA121, 94, 0xA221}, {false, 0xA121, 62, 0xA15F}, {false, 0xA121, 0, 0xA121},
                        {false, 0xA17E, 1, 0xA221},  {true, 0xA100, 300, 0xA22C}};
  for (const Case& c : cases) {
    CEBXA book("t", "c", 1, "/nonexistent");
    book.SetSingleByteText(c.single);
    EBGaijiInfo font;
    font.firstCode = c.first;
    font.count = c.count;
    book.gaiji.ComputeGaijiEnd(font);
    EXPECT_EQ(font.endCode, c.end) << std::hex << c.first << " " << std::dec << c.count;
  }
  CEBXA book("t", "c", 1, "/nonexistent");
  book.gaiji.narrowFont.firstCode = 0xA17E;
  book.gaiji.narrowFont.count = 1;
  book.gaiji.ComputeGaijiEnd(book.gaiji.narrowFont);
  EXPECT_TRUE(book.gaiji.IsGaijiCode(0xA1, 0x7E, true));
  EXPECT_FALSE(book.gaiji.IsGaijiCode(0xA1, 0x7D, true));
  EXPECT_FALSE(book.gaiji.IsGaijiCode(0xA2, 0x21, true));
  EXPECT_FALSE(book.gaiji.IsGaijiCode(0xA1, 0x7E, false));  // no wide font
  // The grid follows the single-byte flag set afterwards.
  book.SetSingleByteText(true);
  // Setting the flag works out the stored font's end again without a call to ComputeGaijiEnd:
  // 0xA17E + 1 is now 0xA17F, where the 94-code row gave 0xA221.
  EXPECT_EQ(book.gaiji.narrowFont.endCode, 0xA17F);
}

TEST(EbGaiji, FontsGlyphsFoldersAndReplacements) {
  fixtures::ScopedTempDir dir;
  BookBuilder b;
  b.AddArea(0xF1, MakeFont(16, 16, 0xA121, 100, Pattern));
  b.AddArea(0xF2, MakeFont(8, 16, 0xA121, 3, Pattern));
  b.AddArea(0x00, std::string(10, '\x21'));
  // Of two records for one code the later wins. An empty text is an entry of its own: the lookup
  // gives a pointer to it, not the null of a code without a record.
  dir.Write("z_gaiji.zgai", MakeGaijiReplaceFile({{0xA121, "one"}, {0xA121, "two"}, {0xA122, ""}}));
  dir.Write("h_gaiji.hgai", MakeGaijiReplaceFile({{0xA121, "\xC3\xA9"}}));
  auto book = eb_test::OpenBook(dir, b.Build());

  EXPECT_EQ(book->gaiji.wideFont.width, 16);
  EXPECT_EQ(book->gaiji.wideFont.count, 100);
  EXPECT_EQ(book->gaiji.wideFont.endCode, 0xA221 + 6);
  GaijiGlyph g;
  book->GetGaijiGlyph(g, 0xA1, 0x25, false);
  ASSERT_NE(g.bitmap, nullptr);
  // 0xA125 has index 4 and a 16 x 16 glyph takes 32 bytes: 4 * 32 = 128. 0xA221 comes after the 94
  // codes of the first row, hence 94 * 32 = 3008 below.
  EXPECT_EQ(g.bitmap - book->gaiji.wideFont.bitmap.data(), 128);
  EXPECT_EQ(g.bitmap[0], static_cast<uint8_t>(Pattern(4, 0)));  // stored complemented, read back
  book->GetGaijiGlyph(g, 0xA2, 0x21, false);
  EXPECT_EQ(g.bitmap - book->gaiji.wideFont.bitmap.data(), 3008);
  // g still points at the last glyph found, so the lookup has to clear the bitmap for a code it
  // does not find.
  book->GetGaijiGlyph(g, 0xA9, 0x21, false);  // outside the font
  EXPECT_EQ(g.bitmap, nullptr);

  // Width 8: every byte followed by a zero byte.
  EXPECT_EQ(book->gaiji.narrowFont.bitmap.size(), 2u * 16 * 3);
  // A row of 8 dots is widened to two bytes, so narrow glyphs also take 32 bytes and the third
  // starts at 64.
  book->GetGaijiGlyph(g, 0xA1, 0x23, true);
  ASSERT_NE(g.bitmap, nullptr);
  EXPECT_EQ(g.bitmap - book->gaiji.narrowFont.bitmap.data(), 64);
  EXPECT_EQ(g.bitmap[0], Pattern(2, 0));
  EXPECT_EQ(g.bitmap[1], 0);

  EXPECT_STREQ(book->GetGaijiFolder(false), "../dic/TESTCODE/z_gaiji");
  EXPECT_STREQ(book->GetGaijiFolder(true), "../dic/TESTCODE/h_gaiji");
  ASSERT_NE(book->FindGaijiReplacement(0xA121, false), nullptr);
  EXPECT_EQ(*book->FindGaijiReplacement(0xA121, false), "two");
  EXPECT_EQ(*book->FindGaijiReplacement(0xA122, false), "");
  EXPECT_EQ(book->FindGaijiReplacement(0xA123, false), nullptr);
  EXPECT_EQ(*book->FindGaijiReplacement(0xA121, true), "\xC3\xA9");
}

TEST(EbGaiji, DamagedFontsAndReplacementFiles) {
  fixtures::ScopedTempDir dir;
  // A count far beyond the glyphs the area holds: cut to what is there.
  BookBuilder b;
  std::string font = MakeFont(16, 16, 0xA121, 10, Pattern);
  font.replace(12, 2, U16BE(60000));
  b.AddArea(0xF1, font);
  b.AddEntry({0xF2, 900, 5000, 0});  // pages past the file: zeros, no font
  b.AddArea(0x00, "x");
  dir.Write("h_gaiji.hgai", MakeGaijiReplaceFile({{1, "a"}}));
  auto book = eb_test::OpenBook(dir, b.Build());
  // The limit is the glyph bytes the area holds, not the 10 glyphs made: 2048 bytes at 32 each
  // give 64.
  EXPECT_EQ(book->gaiji.wideFont.count, 2048 / 32);
  EXPECT_EQ(book->gaiji.narrowFont.count, 0);
  EXPECT_FALSE(book->gaiji.IsGaijiCode(0, 0, true));
  EXPECT_TRUE(book->gaiji.narrowReplacements.empty());  // no font, no table

  // The map starts filled and is used again for each case, so a load must drop what it held even
  // when the file gives no record.
  std::map<uint32_t, std::string> map = {{5, "old"}};
  const std::string marker = "VOCABRINE_EB_GAIJI_REPLACE_INFO_1.0";
  struct Case {
    std::string bytes;
    size_t size;
  };
  // After the marker each record is a little-endian u32 code, a length byte and the text. Reading
  // ends at the first record cut short and keeps the whole ones before it, so the fourth case
  // gives 2; a different marker gives none.
  const Case cases[] = {
      {marker, 0},
      {marker + U32LE(0xA121), 0},                                    // 39 bytes: no length byte
      {marker + U32LE(0xA121) + "\x03" + "ab", 0},                    // cut text
      {MakeGaijiReplaceFile({{1, "a"}, {2, "bb"}}) + U32LE(3) + "\x05", 2},
      {"VOCABRINE_EB_GAIJI_REPLACE_INFO_1.1" + U32LE(1) + "\x01" + "a", 0},
      {"short", 0},
  };
  for (const Case& c : cases) {
    LoadGaijiReplaceFile(dir.Write("r.hgai", c.bytes), map);
    EXPECT_EQ(map.size(), c.size);
  }
  LoadGaijiReplaceFile(dir.Path("missing"), map);
  EXPECT_TRUE(map.empty());
}

TEST(EbTextToWide, JisKeysExternalCharactersAndSingleBytes) {
  CEBXA book("t", "c", 1, "/nonexistent");
  book.gaiji.narrowFont.firstCode = 0xA121;
  book.gaiji.narrowFont.count = 62;
  book.gaiji.ComputeGaijiEnd(book.gaiji.narrowFont);
  book.gaiji.narrowReplacements[0xA121] = "\xC3\xA9";
  struct Case {
    std::string text;
    std::u16string wide;
  };
  // Full-width letters, digits and the space are narrowed to ASCII. A pair without a character is
  // shown as hex in brackets, 0x2F21 by its Shift-JIS code 0x8840 and 0x1F0A as it stands; a lone
  // last byte is paired with zero. A code of the font gives its replacement text, or its own hex
  // when there is none.
  const Case cases[] = {
      {"\x24\x22", u"\u3042"},          {"\x30\x21", u"\u4E9C"},         {"\x23\x41", u"A"},
      {"\x23\x31", u"1"},               {"\x21\x21", u" "},              {"\x21\x22", u"\uFF64"},
      {"\x21\x3C", u"\u30FC"},          {"\x21\x2B", u"\u309B"},         {"\x2F\x21", u"[8840]"},
      {"\x1F\x0A", u"[1F0A]"},          {"\x24\x22\x24", u"\u3042[2400]"}, {"\xA1\x21", u"\u00E9"},
      {"\xA1\x22", u"[A122]"},          {"", u""},
  };
  for (const Case& c : cases) {
    std::u16string out = u"stale";
    book.gaiji.ConvertTextToWide(out, reinterpret_cast<const unsigned char*>(c.text.data()), static_cast<int>(c.text.size()));
    EXPECT_EQ(out, c.wide) << c.text;
  }
  std::u16string out;
  book.gaiji.ConvertTextToWide(out, reinterpret_cast<const unsigned char*>("x"), -3);
  EXPECT_EQ(out, u"");
  book.SetSingleByteText(true);
  book.gaiji.ConvertTextToWide(out, reinterpret_cast<const unsigned char*>("A\xE9"), 2);
  EXPECT_EQ(out, u"A\u00E9");
}

}  // namespace

namespace {

// A whole generated book through the reader base: divided into items,
// every item rendered, external characters as pictures or as the user's
// replacement text.
TEST(EbBookPages, EveryItemRendersWithItsExternalCharacters) {
  for (bool replaced : {false, true}) {
    fixtures::ScopedTempDir dir;
    if (replaced) dir.Write("z_gaiji.zgai", MakeGaijiReplaceFile({{0xA121, "\xE2\x98\x85"}}));  // ★
    const SampleBook sample = MakeSampleBook(40);
    auto book = eb_test::OpenBook(dir, sample.stream);
    const DivisionMapResult r = book->WriteDivisionMap({}, dir.path(), 1);
    ASSERT_TRUE(r.items && r.written);
    // One item per entry, the menu's and the copyright page.
    ASSERT_GE(book->GetItemCount(), 40u);
    const auto entries = SampleEntries(40);
    size_t pictures = 0, stars = 0;
    for (uint32_t i = 0; i < 40; ++i) {
      uint32_t item = 0;
      // The entries are the last 40 items: with 42 items, entry 0 is item 2. The check for at
      // least 40 above keeps the unsigned index from wrapping.
      ASSERT_TRUE(book->GetItemAt(i + book->GetItemCount() - 40, &item));
      EXPECT_EQ(item, sample.entryPositions[i]);
      std::string heading, html;
      book->GetHTML(item, {}, true, 20, heading, html);
      std::string utf8;
      CodePageToUtf8(entries[i].heading, utf8, Cp932);
      EXPECT_NE(html.find("<b>" + utf8 + "</b>"), std::string::npos) << html;
      if (html.find("../dic/TESTCODE/z_gaiji/A121.bmp") != std::string::npos) ++pictures;
      if (html.find("\xE2\x98\x85") != std::string::npos) ++stars;
      std::u16string plain;
      book->GetPlainText(item, plain);
      const std::u16string wide = Utf8ToWide(utf8);
      EXPECT_EQ(plain.substr(0, wide.size()), wide);
    }
    // Each run must show one form and none of the other: a replacement text takes the picture's
    // place rather than standing beside it.
    EXPECT_GT(replaced ? stars : pictures, 0u);
    EXPECT_EQ(replaced ? pictures : stars, 0u);
  }
}

TEST(EbGaijiPictures, GlyphSizesCheckedAgainstTheFont) {
  // A zero bit is a dot, so 0x7F puts a single one at the top left; a glyph of ones alone is blank
  // and gives no picture.
  uint8_t bytes[4] = {0x7F, 0xFF, 0xFF, 0xFF};
  EB_Gaiji g{16, 2, bytes, 0xA121, 4};
  EXPECT_FALSE(GaijiGlyphBmp(g).empty());
  g.height = 3;  // rows past the glyph's bytes
  EXPECT_TRUE(GaijiGlyphBmp(g).empty());
  g = {12, 2, bytes, 0xA121, 3};  // 12 dots: rows of 2 bytes, 4 > 3
  EXPECT_TRUE(GaijiGlyphBmp(g).empty());
  g = {16, 2, nullptr, 0xA121, 0};  // a range without bitmaps
  EXPECT_TRUE(GaijiGlyphBmp(g).empty());
  uint8_t blank[4] = {0xFF, 0xFF, 0xFF, 0xF0};  // 12 dots wide: the low bits are padding
  g = {12, 2, blank, 0xA121, 4};
  EXPECT_TRUE(GaijiGlyphBmp(g).empty());
}

}  // namespace
