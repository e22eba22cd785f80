/*
 * Checks accent folding, upper-casing and full-width reading for UTF-16 text, single code page
 * 1252 bytes and narrow strings. Wide cases are written in UTF-8 and pass through Utf8ToWide and
 * WideToUtf8, while byte cases give raw values. Several outputs start with stale text or 0x55, so
 * that a missing or unwanted write shows. The tests share no state.
 */
#include "common/latin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/encoding.h"

namespace {

using namespace std::string_literals;

// Small letters fold only from U+0100 up, so in "Łódź" the ź (U+017A) becomes Z while ó (U+00F3)
// stays. Ligatures lengthen the text: "ÆRØSKØBING" goes from 10 units to 11.
TEST(Latin, FoldLatinAccents) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"ÆRØSKØBING", "AEROSKOBING"},
      {"Łódź", "LódZ"},            // small Latin-1 ó is left to the caller
      {"ß Þ × ¿ ſ", "ß Þ × ¿ ſ"},
      {"ÿŸ", "ÿY"},
      {"ı", "I"},
      {"ĲĳŒœ", "IJIJOEOE"},
      {"ĸŉĀžÝ", "KNAZY"},
      {"ÀÅÇÐÑÒÖØÙÜ", "AACDNOOOUU"},
      {"かなÉ漢", "かなE漢"},
      {"", ""},
  };
  for (const auto& c : cases) {
    // Old content must be replaced, not appended to.
    std::u16string out = u"stale";
    FoldLatinAccents(Utf8ToWide(c.in), out);
    EXPECT_EQ(WideToUtf8(out), c.out) << c.in;
  }
  std::u16string same = Utf8ToWide("Été");
  // Input and output are the same string, which takes the function's copying branch; without the
  // copy, resizing out would alter the text still being read.
  FoldLatinAccents(same, same);
  EXPECT_EQ(WideToUtf8(same), "Eté");
}

// ÿ stays because the usual step of 0x20 would turn 0xFF into 0xDF, which is ß; its real capital,
// U+0178, lies outside Latin-1.
TEST(Latin, ToUpperLatin1Wide) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"abcé", "ABCÉ"}, {"ÿµ÷ß", "ÿµ÷ß"}, {"àöøþ", "ÀÖØÞ"}, {"Zz{", "ZZ{"}, {"", ""},
  };
  for (const auto& c : cases) {
    std::u16string text = Utf8ToWide(c.in);
    // Comparing addresses proves that the result is the argument itself, not a copy.
    EXPECT_EQ(&ToUpperLatin1Wide(text), &text);
    EXPECT_EQ(WideToUtf8(text), c.out) << c.in;
  }
}

// Folding expects capitals: 0xE9 (é) stays as it is, but its upper case 0xC9 folds to E. The two
// upper-casing functions differ on 0xF0 (ð), which only ToUpperLatin1 changes, to 0xD0.
TEST(Latin, Cp1252ByteTables) {
  // One row per telling byte: ToUpperAccentedChar, IsAccentedLetter,
  // FoldLatin1Accent (letter, second) and ToUpperLatin1.
  const struct {
    unsigned char byte, upper, accented, fold, second, upperName;
  } rows[] = {
      {'A', 'A', 0, 'A', 0, 'A'},           {'a', 'a', 0, 'a', 0, 'A'},
      {0x8A, 0x8A, 0x8A, 'S', 0, 0x8A},     {0x8C, 0x8C, 0x8C, 'O', 'E', 0x8C},
      {0x8E, 0x8E, 0, 0x8E, 0, 0x8E},       {0x9A, 0x8A, 0x9A, 0x9A, 0, 0x8A},
      {0x9C, 0x8C, 0x9C, 0x9C, 0, 0x8C},    {0x9E, 0x9E, 0, 0x9E, 0, 0x9E},
      {0x9F, 0x9F, 0x9F, 'Y', 0, 0x9F},     {0xA0, 0xA0, 0, 0xA0, 0, 0xA0},
      {0xC0, 0xC0, 0xC0, 'A', 0, 0xC0},     {0xC5, 0xC5, 0xC5, 'A', 0, 0xC5},
      {0xC6, 0xC6, 0xC6, 'A', 'E', 0xC6},   {0xD0, 0xD0, 0xD0, 'D', 0, 0xD0},
      {0xD7, 0xD7, 0, 0xD7, 0, 0xD7},       {0xD8, 0xD8, 0xD8, 'O', 0, 0xD8},
      {0xDD, 0xDD, 0xDD, 0xDD, 0, 0xDD},    {0xDE, 0xDE, 0xDE, 'P', 0, 0xDE},
      {0xDF, 0xDF, 0xDF, 'S', 'S', 0xDF},   {0xE0, 0xC0, 0xE0, 0xE0, 0, 0xC0},
      {0xE9, 0xC9, 0xE9, 0xE9, 0, 0xC9},    {0xF0, 0xF0, 0xF0, 0xF0, 0, 0xD0},
      {0xF1, 0xD1, 0xF1, 0xF1, 0, 0xD1},    {0xF7, 0xF7, 0, 0xF7, 0, 0xF7},
      {0xFE, 0xDE, 0xFE, 0xFE, 0, 0xDE},    {0xFF, 0x9F, 0xFF, 0xFF, 0, 0x9F},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(ToUpperAccentedChar(r.byte), r.upper) << int(r.byte);
    EXPECT_EQ(IsAccentedLetter(r.byte), r.accented) << int(r.byte);
    unsigned char second = 0x55;
    EXPECT_EQ(FoldLatin1Accent(r.byte, second), r.fold) << int(r.byte);
    EXPECT_EQ(second, r.second) << int(r.byte);
    // ToUpperLatin1 reads up to a zero byte, so the single byte needs a terminator.
    const char in[2] = {static_cast<char>(r.byte), 0};
    std::string name;
    ToUpperLatin1(in, name);
    EXPECT_EQ(name, std::string(1, static_cast<char>(r.upperName))) << int(r.byte);
  }
  for (int b = 0; b < 256; ++b) {
    const unsigned char c = static_cast<unsigned char>(b);
    EXPECT_EQ(PassLatin1Char(c), c);
    EXPECT_EQ(NbspToSpace(c), c == 0xA0 ? 0x20 : c);
    // An upper-cased accented letter is still an accented letter.
    const unsigned char upper = ToUpperAccentedChar(c);
    if (upper != c) {
      EXPECT_EQ(IsAccentedLetter(upper), upper) << b;
    }
  }
}

TEST(Latin, NarrowUpperCase) {
  std::string out = "key:";
  // The literal is split because a hex escape takes all hex digits that follow, and the e would
  // become part of it.
  ToUpperLatin1("stra\xDF" "e", out);  // cp1252 straße
  EXPECT_EQ(out, "key:STRA\xDF" "E");  // appends; ß stays
  ToUpperLatin1(nullptr, out);
  EXPECT_EQ(out, "key:STRA\xDF" "E");

  // Unlike ToUpperLatin1, this clears out first, so "key:" is gone. Bytes above 0x7F pass
  // unchanged, which keeps the UTF-8 é whole.
  ToUpperAscii("abc\xC3\xA9z", out);  // UTF-8 abcéz
  EXPECT_EQ(out, "ABC\xC3\xA9Z");
  ToUpperAscii("", out);
  EXPECT_EQ(out, "");
}

// The ASCII byte comes from the third byte: after EF BC it is 0xA1 - 0x60 = 0x41, after EF BD it
// is 0x80 - 0x20 = 0x60. The cases take both ends of each range, their neighbours and cut
// sequences.
TEST(Latin, FullWidthToAscii) {
  const struct {
    std::string bytes;
    unsigned char ascii;
  } cases[] = {
      {"\xEF\xBC\xA1", 0x41}, {"\xEF\xBD\x80", 0x60}, {"\xEF\xBD\x9E", 0x7E},
      {"\xEF\xBC\x81", 0x21}, {"\xEF\xBC\xBF", 0x5F}, {"\xEF\xBD\x9F", 0},
      {"\xEF\xBC\x80", 0},    {"\xE3\x80\x80", 0},    {"\xEF\xBE\x81", 0},
      {"\xEF\xBC", 0},        {"\xEF", 0},            {"", 0},
      {"\xEF\xBC\xA1xyz", 0x41},
  };
  for (const auto& c : cases) {
    unsigned char out = 0x55;
    EXPECT_EQ(FullWidthToAscii(c.bytes.c_str(), out), c.ascii);
    // On failure out must keep its old value.
    EXPECT_EQ(out, c.ascii ? c.ascii : 0x55);
    // The bounded form on an exact-size copy: nothing past its end is read.
    const std::vector<char> exact(c.bytes.begin(), c.bytes.end());
    out = 0x55;
    // For the empty case data() may be null; the range is then empty and the result 0.
    EXPECT_EQ(FullWidthToAscii(exact.data(), exact.data() + exact.size(), out), c.ascii);
    EXPECT_EQ(out, c.ascii ? c.ascii : 0x55);
  }
}

}  // namespace
