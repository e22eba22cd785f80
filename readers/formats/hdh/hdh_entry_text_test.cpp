// The escape text of HDH items: the tag scanner line by line, the 20 bytes
// never scanned, headings of "Titlez.dat", neighbouring items and the kana
// key, each written within the buffer given and ended by ESC_END.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "readers/formats/hdh/hdh.h"
#include "tests/support/hdh_test_support.h"
#include "tests/fixtures/sjis_text.h"

namespace {

using fixtures::ToSjis;
using hdh_test::LE32;
using hdh_test::OpenBook;

std::string E(uint8_t code) { return std::string{'\0', static_cast<char>(code)}; }
std::string Line(uint32_t item, uint32_t offset) { return E(0x05) + LE32(item) + LE32(offset); }
const std::string kEnd = E(0x01);

// The scan of text at {item, 0} into a buffer of `capacity` bytes followed
// by guard bytes that must stay untouched.
std::string Scan(CHDH& book, const std::string& text, size_t capacity = 4096, uint32_t item = 0) {
  std::string buffer(capacity + 16, '\x7E');
  uint32_t position[2] = {item, 0};
  book.ScanTags(position, buffer.data(), buffer.data() + capacity, text);
  EXPECT_EQ(buffer.substr(capacity), std::string(16, '\x7E')) << "written past the buffer";
  const size_t end = buffer.find(kEnd);
  return end == std::string::npos ? "(no end)" : buffer.substr(0, end + 2);
}

TEST(HdhEntryText, ScanTags) {
  OpenBook b(hdh_fixture::SampleBook());
  ASSERT_EQ(b.result, 0);
  struct Case {
    std::string text;
    std::string escape;
  };
  const std::vector<Case> cases = {
      {"<BODY><TITLE>abc</TITLE>\\ndef</BODY>",
       Line(0, 0) + E(0x03) + "abc" + E(0x04) + Line(0, 26) + "def" + Line(1000, 0) + kEnd},
      {"ab\\ncd", "ab" + Line(0, 4) + kEnd},
      {"no line break", kEnd},
      {"<A REFID=\"01234567\">see</A>\\n", E(0x27) + "see" + E(0x2A) + "\x02\x08" "01234567" + Line(0, 29) + kEnd},
      {"<A REFID=\"J12345678\">fig</A>\\n", E(0x29) + "fig" + E(0x2C) + "\x2D\x09" "J12345678" + Line(0, 30) + kEnd},
      {"<A REFID=\"A1\">x</A>y", "x" + Line(0, 19) + kEnd},
      {"<SPECIAL FNAME=\"abc\">q</SPECIAL>\\n", E(0x2D) + "j\x03" "abc" + "q" + E(0x2F) + Line(0, 34) + kEnd},
      {"</SPECIAL>x\\n", "x" + Line(0, 13) + kEnd},
      {"<FOO a=\"1\">\\n", "<FOO a=\"1\">" + Line(0, 13) + kEnd},
      {"<TOC>t</TOC><RUBI>r</RUBI><YOMI1>y</YOMI1><BIRTH>\\n", "(r) y " + Line(0, 51) + kEnd},
      {"<CR><SBREAK x><Z1></Z1><SUP></SUP><SUB></SUB></EUTITLE>\\n", Line(0, 57) + kEnd},
      {"<A REFID=\"X\"><META #I00000003>cap</A>\\n",
       "<A REFID=\"X\">" + E(0x29) + "\x90\x7D" + E(0x2C) + "\x2D\x09" "I00000003" + "cap" + Line(0, 39) + kEnd},
      {"<BOLD>b</BOLD><ITALIC>i</ITALIC>\\n", E(0x0D) + "b" + E(0x0E) + E(0x0F) + "i" + E(0x10) + Line(0, 34) + kEnd},
      // Zero bytes of the text would start escapes: left out.
      {std::string("a\0b\\n", 5), "ab" + Line(0, 5) + kEnd},
      // Tags that the end of the text cuts off end the scan there.
      {"ab\\n<A REFID=\"0123", "ab" + Line(0, 4) + kEnd},
      {"ab\\n<A REFID=\"J1234567", "ab" + Line(0, 4) + kEnd},
      {"ab\\n<META #I0", "ab" + Line(0, 4) + kEnd},
      {"ab\\n<SPECIAL FNAME=\"abc", "ab" + Line(0, 4) + kEnd},
  };
  for (const Case& c : cases) EXPECT_EQ(Scan(*b.book, c.text), c.escape) << c.text;
}

TEST(HdhEntryText, OutputBufferKeepsWholeLines) {
  OpenBook b(hdh_fixture::SampleBook());
  ASSERT_EQ(b.result, 0);
  const std::string text = "first\\nsecond line\\nthird";
  EXPECT_EQ(Scan(*b.book, text, 4096), "first" + Line(0, 7) + "second line" + Line(0, 20) + kEnd);
  // Room for the first line only: the second is dropped whole.
  EXPECT_EQ(Scan(*b.book, text, 5 + 10 + 2 + 5), "first" + Line(0, 7) + kEnd);
  EXPECT_EQ(Scan(*b.book, text, 11), kEnd);
  // A step (here a link's end and a line break) longer than the room left
  // ends the scan before it.
  EXPECT_EQ(Scan(*b.book, "first\\n<A REFID=\"A\"><A REFID=\"01234567\"></A>", 30), "first" + Line(0, 7) + kEnd);
  EXPECT_EQ(Scan(*b.book, text, 2), kEnd);
}

TEST(HdhEntryText, TranslateTextByTitleNumber) {
  OpenBook b(hdh_fixture::SampleBook());
  ASSERT_EQ(b.result, 0);
  std::string buffer(4096, '\x7E');
  const int32_t start[2] = {1, 0};  // title 1: item position 1000
  const int32_t end[2] = {0, 0};
  EXPECT_EQ(b.book->TranslateText(start, end, nullptr, buffer.data(), 4096), 2);
  const std::string expected = Line(1000, 0) + E(0x03) + ToSjis("言葉") + E(0x04) + E(0x0D) + "word" + E(0x0E) + " " +
                               ToSjis("ことのは") + Line(2000, 0) + kEnd;
  EXPECT_EQ(buffer.substr(0, expected.size()), expected);
  // A title that leads nowhere, and a tiny buffer: ESC_END alone.
  const int32_t none[2] = {7, 0};
  EXPECT_EQ(b.book->TranslateText(none, end, nullptr, buffer.data(), 4096), 0);
  EXPECT_EQ(buffer.substr(0, 2), kEnd);
  std::string small(12, '\x7E');
  b.book->TranslateText(start, end, nullptr, small.data(), 4);
  EXPECT_EQ(small.substr(0, 2), kEnd);
  EXPECT_EQ(small.substr(4), std::string(8, '\x7E'));
}

TEST(HdhEntryText, HeadingsOfTitlez) {
  OpenBook b(hdh_fixture::SampleBook());
  ASSERT_EQ(b.result, 0);
  auto heading = [&](int32_t item, int32_t offset, size_t capacity) {
    std::string buffer(capacity + 8, '\x7E');
    const int32_t at[2] = {item, offset};
    b.book->GetHeadword(at, buffer.data(), capacity);
    EXPECT_EQ(buffer.substr(capacity), std::string(8, '\x7E'));
    return buffer.substr(0, buffer.find(kEnd) + 2);
  };
  EXPECT_EQ(heading(1000, 0, 1026), ToSjis("言葉") + kEnd);
  EXPECT_EQ(heading(2999, 0, 1026), ToSjis("ＡＰＰＬＥ") + kEnd);
  EXPECT_EQ(heading(1000, 5, 1026), kEnd);
  EXPECT_EQ(heading(9000, 0, 1026), kEnd);
  // A buffer too small for the title: whole characters only.
  EXPECT_EQ(heading(2000, 0, 7), ToSjis("ＡＰ") + kEnd);
  EXPECT_EQ(heading(2000, 0, 2), kEnd);
}

TEST(HdhEntryText, NeighboursAndKanaKey) {
  OpenBook b(hdh_fixture::SampleBook());
  ASSERT_EQ(b.result, 0);
  int32_t out[2] = {-1, -1};
  const int32_t first[2] = {0, 0};
  EXPECT_FALSE(b.book->FindEntryStart(first, out));
  const int32_t fifth[2] = {5000, 3};
  EXPECT_TRUE(b.book->FindEntryStart(fifth, out));
  EXPECT_EQ(out[0], 4000);
  EXPECT_EQ(out[1], 0);
  const int32_t last[2] = {2000, 0};
  EXPECT_TRUE(b.book->FindNextEntry(last, out));
  EXPECT_EQ(out[0], 3000);
  const int32_t beyond[2] = {3000, 0};
  EXPECT_FALSE(b.book->FindNextEntry(beyond, out));

  CSearchResult key;
  key.key = ToSjis("カタカナ");
  b.book->NormalizeKanaKey(key);
  EXPECT_EQ(key.kanaKey, ToSjis("かたかな"));
  EXPECT_EQ(key.key, ToSjis("カタカナ"));
  key.key = ToSjis("ヴァー");
  b.book->NormalizeKanaKey(key);
  EXPECT_EQ(key.kanaKey, ToSjis("う゛ぁー"));
}

}  // namespace
