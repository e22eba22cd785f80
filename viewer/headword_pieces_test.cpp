#include "viewer/headword_pieces.h"

#include <gtest/gtest.h>

#include "tests/fixtures/escape_text_fixture.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/support/search_test_support.h"

namespace {

using escape_fixture::Esc;
using escape_fixture::EscData;
using escape_fixture::ScriptedReader;

HeadwordPiece Text(std::u16string text, std::u16string font = u"") {
  HeadwordPiece p;
  p.text = std::move(text);
  p.fontName = std::move(font);
  return p;
}

HeadwordPiece Picture(std::string path, bool narrow) {
  HeadwordPiece p;
  p.kind = HeadwordPiece::kPicture;
  p.picturePath = std::move(path);
  p.narrow = narrow;
  return p;
}

// A book whose raw headwords the test writes, and whose external characters
// live under the preference folder as an EB book keeps them.
class HeadwordPiecesTest : public testing::Test {
 protected:
  void SetUp() override {
    book_.narrowFolder = "../dic/BOOK/gaiji_n";
    book_.wideFolder = "../dic/BOOK/gaiji_w";
    book_.narrowTable[0xA121] = "(e)";
    book_.wideTable[0xB122] = "";  // an empty replacement is none
    picture_ = prefs_.Write("dic/BOOK/gaiji_w/B122.bmp", "BM");
  }

  std::vector<HeadwordPiece> Pieces(CVRDictionary* dic) {
    std::vector<HeadwordPiece> out;
    BuildHeadwordPieces(dic, 5, prefs_.path(), out);
    return out;
  }

  fixtures::ScopedTempDir prefs_{"prefs"};
  ScriptedReader book_;
  std::string picture_;
};

TEST_F(HeadwordPiecesTest, RawHeadwordsWalkTheirEscapes) {
  struct Case {
    std::string raw;
    std::vector<HeadwordPiece> pieces;
  } cases[] = {
      // Shift-JIS text and an escape-coded UTF-16 unit and code point.
      {"\x8E\xAB\x8F\x91" + Esc(ESC_UTF16, std::string("\xE9\x00", 2)) + Esc(ESC_UCS4, std::string("\x00\xF6\x01\x00", 4)) +
           Esc(ESC_END),
       {Text(u"辞書é\U0001F600")}},
      // A narrow external character with a replacement stays in the run; a
      // wide one with a picture splits it; one without either is "*".
      {"a" + Esc(ESC_GAIJI_NARROW, "\xA1\x21") + "b" + Esc(ESC_GAIJI_WIDE, "\xB1\x22") + "c" +
           Esc(ESC_GAIJI_WIDE, "\xB1\x23") + Esc(ESC_END),
       {Text(u"a(e)b"), Picture(picture_, false), Text(u"c"), Text(u"*")}},
      // Font runs; links, raw HTML and unknown escapes show nothing.
      {"x" + EscData(ESC_FONT_IN, 'a', "Name") + "y" + Esc(ESC_FONT_OUT) + Esc(ESC_HTML, "\x02<b") +
           EscData(ESC_LINK_OUT, 1, "zz") + Esc(0x7E) + "z" + Esc(ESC_END) + "never",
       {Text(u"x"), Text(u"y", u"Name"), Text(u"z")}},
      // An escape whose length runs past the buffer ends the walk.
      {std::string(2055, 'k') + std::string("\0\x30\xFF", 3), {Text(std::u16string(2055, u'k'))}},
  };
  for (const Case& c : cases) {
    book_.headword = c.raw;
    EXPECT_EQ(Pieces(&book_), c.pieces) << c.raw;
  }
  EXPECT_EQ(book_.lastHeadwordCapacity, kRawHeadwordBufferSize);

  // A book without Shift-JIS text reads single bytes as code page 1252; a
  // buffer the reader leaves empty shows nothing.
  book_.shiftJis = false;
  book_.headword = "caf\xE9";
  EXPECT_EQ(Pieces(&book_), std::vector<HeadwordPiece>{Text(u"café")});
  book_.headword.clear();
  EXPECT_TRUE(Pieces(&book_).empty());

  // The reader may put another picture in place of the folder's.
  book_.shiftJis = true;
  book_.pictureOverride = picture_;
  book_.headword = Esc(ESC_GAIJI_NARROW, "\xC0\x01");
  EXPECT_EQ(Pieces(&book_), std::vector<HeadwordPiece>{Picture(picture_, true)});
}

TEST_F(HeadwordPiecesTest, DamagedHeadwordsNeverReachPastTheBuffer) {
  // Random bytes dense with escapes and their codes, up to and past the
  // buffer's size; the walk stays inside and yields text or pictures only.
  uint32_t x = 12345;
  auto next = [&x] { return x = x * 1664525u + 1013904223u; };
  const uint8_t codes[] = {0x00, 0x01, 0x20, 0x21, 0x2A, 0x2D, 0x2F, 0x30, 0x31, 0x32, 0x05, 0x35, 0xFF};
  for (int round = 0; round < 300; ++round) {
    std::string raw(next() % (kRawHeadwordBufferSize + 100), '\0');
    for (char& c : raw) c = static_cast<char>(next() % 3 == 0 ? codes[(next() >> 8) % sizeof codes] : next() >> 24);
    book_.headword = raw;
    book_.shiftJis = round % 2 == 0;
    for (const HeadwordPiece& p : Pieces(&book_))
      EXPECT_TRUE(p.kind == HeadwordPiece::kPicture ? p.picturePath == picture_ : !p.text.empty());
  }
}

// Falls back to its UTF-8 headword, or fails outright.
class Utf8Book : public ScriptedReader {
 public:
  bool GetRawHeadWord(uint32_t, char*, size_t) override { return false; }
  void GetUTF8HeadWord(uint32_t, std::string& out) override {
    if (fail) throw 3;
    out = "a&amp;<span style=\"font-family:Face;color:red\">b</span><i>c</i>";
  }
  bool fail = false;
};

// Without a raw heading a reader writes UTF-8 text with entities instead
// (an EB book's copyright or menu item: the first line of its text); that
// text is the row, not the dictionary's UTF-8 headword.
class FirstLineBook : public Utf8Book {
 public:
  bool GetRawHeadWord(uint32_t, char* buffer, size_t capacity) override {
    std::snprintf(buffer, capacity, "%s", "Copyright &amp; &lt;notice&gt; \xE8\x91\x97");
    return false;
  }
};

TEST_F(HeadwordPiecesTest, WithoutARawHeadingTheWrittenTextShows) {
  FirstLineBook book;
  EXPECT_EQ(Pieces(&book), std::vector<HeadwordPiece>{Text(u"Copyright & <notice> \u8457")});
}

TEST_F(HeadwordPiecesTest, Utf8HeadwordsTakeTheirFontSpans) {
  // No raw headword: the UTF-8 headword, entities as they are.
  Utf8Book book;
  const std::vector<HeadwordPiece> expected = {Text(u"a&amp;"), Text(u"b", u"Face"), Text(u"c")};
  EXPECT_EQ(Pieces(&book), expected);

  // A dictionary not on the reader base.
  search_test::FakeDictionary plain(3);
  EXPECT_TRUE(Pieces(&plain).empty());

  book.fail = true;
  EXPECT_TRUE(Pieces(&book).empty());
  EXPECT_TRUE(Pieces(nullptr).empty());
}

}  // namespace
