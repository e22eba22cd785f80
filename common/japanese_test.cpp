/*
 * Checks the Shift-JIS kana, width and JIS conversions against expectations that mostly come from
 * iconv or from Unicode order, not from the code under test. Sjis turns readable UTF-8 literals
 * into bytes; Code and Codes pack such bytes into the 16-bit codes that the per-character
 * functions take. Small tables pin single cases and edges, while loops over the two kana lists or
 * over byte ranges cover whole sets. The tests share only constant data, so they can run in any
 * order.
 */
#include "common/japanese.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/encoding.h"

namespace {

// Shift-JIS bytes of a UTF-8 literal, converted by the C library (not by
// the code under test), so that cases read as the kana they are about.
std::string Sjis(const std::string& utf8) {
  // iconv_open takes the target encoding first and the source second.
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // ADD_FAILURE records the error without returning, so it works in a function with a result;
    // the ASSERT macros need a void one.
    ADD_FAILURE() << "iconv has no CP932";
    return {};
  }
  // iconv advances a non-const char pointer through its input, hence the copy.
  std::string in = utf8;
  // A character takes at most two bytes in CP932, so twice the UTF-8 length is ample, and the
  // extra 4 keep the buffer non-empty for an empty text.
  std::string out(in.size() * 2 + 4, '\0');
  char* ip = in.data();
  char* op = out.data();
  size_t il = in.size();
  size_t ol = out.size();
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) ADD_FAILURE() << utf8;
  iconv_close(cd);
  // iconv lowers ol by the bytes it writes. For "か", 3 bytes in give a buffer of 10; ol ends at 8,
  // so 2 bytes are kept.
  out.resize(out.size() - ol);
  return out;
}

// The code of one two-byte character, lead byte high: "あ" is 0x82 0xA0 and gives 0x82A0. Text of
// another length fails the test and gives 0.
uint16_t Code(const std::string& utf8) {
  const std::string s = Sjis(utf8);
  EXPECT_EQ(s.size(), 2u) << utf8;
  return s.size() == 2 ? static_cast<uint16_t>((static_cast<unsigned char>(s[0]) << 8) |
                                               static_cast<unsigned char>(s[1]))
                       : 0;
}

// The two-byte codes of a Shift-JIS string of two-byte characters.
std::vector<uint16_t> Codes(const std::string& utf8) {
  const std::string s = Sjis(utf8);
  std::vector<uint16_t> codes;
  // Written as i + 1 < size so that an empty string cannot wrap below zero and an odd last byte is
  // never read as half a pair. One single-byte character would shift every pair after it.
  for (size_t i = 0; i + 1 < s.size(); i += 2) {
    codes.push_back(static_cast<uint16_t>((static_cast<unsigned char>(s[i]) << 8) |
                                          static_cast<unsigned char>(s[i + 1])));
  }
  return codes;
}

// U+3041 to U+3093 without a gap. The first 83 entries of kAllKatakana follow the same order, and
// FullToHalfWidthChar compares both lists with one expected string, so neither may be reordered
// alone.
const char kAllHiragana[] =
    "ぁあぃいぅうぇえぉおかがきぎくぐけげこごさざしじすずせぜそぞただちぢっつづてでとどなにぬねの"
    "はばぱひびぴふぶぷへべぺほぼぽまみむめもゃやゅゆょよらりるれろゎわゐゑをん";
// The last three, ヴヵヶ, have no partner in kAllHiragana, so tests that pair the lists treat them
// apart.
const char kAllKatakana[] =
    "ァアィイゥウェエォオカガキギクグケゲコゴサザシジスズセゼソゾタダチヂッツヅテデトドナニヌネノ"
    "ハバパヒビピフブプヘベペホボポマミムメモャヤュユョヨラリルレロヮワヰヱヲンヴヵヶ";

// An empty text is all kana, as nothing in it fails the test, yet contains none. The raw byte
// cases check that the walk stays in step with lead bytes: 0x88 0x82 0xA0 holds the bytes of あ
// (0x82 0xA0), but not on a character boundary.
TEST(Japanese, ClassTestsOnSjisText) {
  const struct {
    std::string text;
    bool allKana;
    bool containsKana;
  } cases[] = {
      {"", true, false},
      {Sjis("カナー"), true, true},
      {Sjis("ー"), true, true},
      {Sjis("漢字"), false, false},
      {Sjis("漢かな"), false, true},
      {Sjis("ｶﾅ"), false, false},  // half-width katakana are single bytes
      {Sjis("かな") + "a", false, true},  // odd length
      {std::string("ab\0", 3) + Sjis("か"), false, false},  // stops at NUL
      // 0x82 followed by a byte that cannot trail is one byte on its own.
      {"\x82\x0A" + Sjis("あ"), false, true},
      // Byte walk pairs 0x88 0x82 (a kanji), so the 0xA0 after it stands alone.
      {"\x88\x82\xA0", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsAllKana(c.text), c.allKana) << c.text;
    EXPECT_EQ(ContainsKana(c.text), c.containsKana) << c.text;
  }
  EXPECT_TRUE(IsAllKana(Sjis(kAllHiragana) + Sjis(kAllKatakana)));
}

// Full-width letters shrink from two bytes to one and both widths become capitals, while
// full-width digits stay: "ａＢc１" goes from 7 bytes to 5.
TEST(Japanese, FullWidthLettersToUpperAscii) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {Sjis("ａＢc１"), "ABC" + Sjis("１")},
      {Sjis("漢ｚＺ"), Sjis("漢") + "ZZ"},
      {Sjis("ｶﾅa"), Sjis("ｶﾅ") + "A"},
      {"x\x82", "X\x82"},  // a lead byte at the very end stays
      {"", ""},
  };
  // Taken by value because the function rewrites its argument in place.
  for (auto c : cases) {
    FullWidthLettersToUpperAscii(c.in);
    EXPECT_EQ(c.in, c.out);
  }
}

// Takes the ends of the digit, capital and small ranges and codes just outside the letters, such
// as 0x8280 before ａ and 0x829B after ｚ. Letter case is kept here.
TEST(Japanese, FullWidthAlnumToAsciiChar) {
  const struct {
    uint16_t code;
    char ascii;
  } cases[] = {
      {0x8260, 'A'}, {0x8279, 'Z'}, {0x8281, 'a'}, {0x829A, 'z'}, {0x824F, '0'},
      {0x8258, '9'}, {0x825F, 0},   {0x8280, 0},   {0x829B, 0},   {0x8140, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(FullWidthAlnumToAsciiChar(c.code), c.ascii) << c.code;
}

// Two JIS rows share one lead byte. Row 0x24 gives (0x24 - 0x21) / 2 + 0x81 = 0x82, and as an even
// row its cell 0x22 gives 0x22 + 0x7E = 0xA0. Odd rows add 0x1F and skip 0x7F: cell 0x60 becomes
// 0x80. Lead bytes after 0x9F go on at 0xE0, which the row 0x5F case pins.
TEST(Japanese, JisAndShiftJisArithmetic) {
  const struct {
    unsigned char j1, j2, s1, s2;
  } cases[] = {
      {0x24, 0x22, 0x82, 0xA0},  // あ
      {0x5F, 0x21, 0xE0, 0x40},
      {0x21, 0x21, 0x81, 0x40},
      {0x30, 0x21, 0x88, 0x9F},  // 亜
      {0x25, 0x60, 0x83, 0x80},  // ム: odd row, cell 0x60
      {0x7E, 0x7E, 0xEF, 0xFC},
  };
  for (const auto& c : cases) {
    unsigned char a = c.j1, b = c.j2;
    JisToSjisChar(a, b);
    EXPECT_EQ(a, c.s1);
    EXPECT_EQ(b, c.s2);
    // a and b now hold the Shift-JIS pair, so this call undoes the one above.
    SjisToJisChar(a, b);
    EXPECT_EQ(a, c.j1);
    EXPECT_EQ(b, c.j2);
  }
  // Every JIS character maps to a valid Shift-JIS pair and back.
  for (int row = 0x21; row <= 0x7E; ++row) {
    for (int cell = 0x21; cell <= 0x7E; ++cell) {
      unsigned char a = static_cast<unsigned char>(row), b = static_cast<unsigned char>(cell);
      JisToSjisChar(a, b);
      // ASSERT stops at the first bad pair; with 94 * 94 = 8836 pairs, one wrong offset would
      // otherwise flood the log.
      ASSERT_TRUE(IsSjisLeadByte(a) && IsSjisTrailByte(b)) << row << "," << cell;
      SjisToJisChar(a, b);
      ASSERT_EQ(a, row);
      ASSERT_EQ(b, cell);
    }
  }
  std::string text = "\x24\x22\x24\x24\x30";  // あい and a stray byte
  // Pairs keep their size and the odd last byte is left as it is: 2 + 2 + 1 = 5.
  EXPECT_EQ(JisToSjis(text), 5u);  // callers take the length from it
  EXPECT_EQ(text, Sjis("あい") + "\x30");
  SjisToJis(text);
  EXPECT_EQ(text, "\x24\x22\x24\x24\x30");
}

// ヴ has no hiragana of its own here and becomes the two characters う゛, so the text grows; the way
// back has to merge them and shrink it.
TEST(Japanese, KatakanaAndHiraganaStrings) {
  const struct {
    std::string katakana;
    std::string hiragana;
    bool reversible;
  } cases[] = {
      {Sjis("ヴァ"), Sjis("う゛ぁ"), true},
      {Sjis("カタカナ漢"), Sjis("かたかな漢"), true},
      {Sjis("ムンヲ"), Sjis("むんを"), true},
      {Sjis("ヴヴア"), Sjis("う゛う゛あ"), true},
      {Sjis("ヵヶー"), Sjis("ヵヶー"), true},
      {Sjis("ウ") + "x", Sjis("う") + "x", true},
      {Sjis("ウ゛"), Sjis("う゛"), false},  // katakana ウ゛ was never merged
  };
  for (const auto& c : cases) {
    std::string s = c.katakana;
    KatakanaToHiragana(s);
    EXPECT_EQ(s, c.hiragana);
    // ウ゛ and ヴ both become う゛, which returns as ヴ, so the ウ゛ case can only be checked one way.
    if (c.reversible) {
      HiraganaToKatakana(s);
      EXPECT_EQ(s, c.katakana);
    }
  }
  // う without a mark after it must stay a plain ウ, whether another kana follows or the text ends.
  std::string s = Sjis("うう");
  HiraganaToKatakana(s);
  EXPECT_EQ(s, Sjis("ウウ"));
  s = Sjis("かう");
  HiraganaToKatakana(s);
  EXPECT_EQ(s, Sjis("カウ"));
  // Three merges in a row cut 12 bytes to 6; the final 0x01 shows that the rest of the text moves
  // up intact.
  s = Sjis("う゛う゛う゛") + "\x01";
  HiraganaToKatakana(s);
  EXPECT_EQ(s, Sjis("ヴヴヴ") + "\x01");
}

TEST(Japanese, KanaCharConversionsFollowUnicodeOrder) {
  // Hiragana and katakana stand 0x60 apart in Unicode; the Shift-JIS
  // offsets must land on the same characters.
  for (const uint16_t k : Codes(kAllKatakana)) {
    uint16_t code = k;
    // A value that is no valid answer, so a call that leaves mark unwritten is caught.
    uint16_t mark = 0xFFFF;
    KatakanaToHiraganaChar(code, mark);
    if (k == Code("ヴ")) {
      EXPECT_EQ(code, Code("う"));
      EXPECT_EQ(mark, Code("゛"));
    } else if (k == Code("ヵ") || k == Code("ヶ")) {
      EXPECT_EQ(code, k);
      EXPECT_EQ(mark, 0);
    } else {
      // Compared in Unicode because the Shift-JIS distance is not constant: trail byte 0x7F is
      // skipped, so ミ - み is 0x837E - 0x82DD = 0xA1 but ム - む is 0x8380 - 0x82DE = 0xA2.
      EXPECT_EQ(Cp932ToUtf16(code) + 0x60, Cp932ToUtf16(k)) << std::hex << k;
      EXPECT_EQ(mark, 0);
    }
  }
  for (const uint16_t h : Codes(kAllHiragana)) {
    uint16_t code = h;
    EXPECT_FALSE(HiraganaToKatakanaChar(code, 0));
    EXPECT_EQ(Cp932ToUtf16(code), Cp932ToUtf16(h) + 0x60) << std::hex << h;
  }
  uint16_t code = Code("う");
  // The result tells whether the following mark was used up: true for う゛, false for a kanji, which
  // also stays unchanged.
  EXPECT_TRUE(HiraganaToKatakanaChar(code, Code("゛")));
  EXPECT_EQ(code, Code("ヴ"));
  code = Code("漢");
  EXPECT_FALSE(HiraganaToKatakanaChar(code, Code("゛")));
  EXPECT_EQ(code, Code("漢"));
}

TEST(Japanese, AsciiToFullWidthChar) {
  // Every byte with a full-width form, in byte order.
  const struct {
    unsigned char first, last;
    const char* full;
  } ranges[] = {
      {0x20, 0x2F, "　！”＃＄％＆’（）＊＋，－．／"},
      {0x30, 0x39, "０１２３４５６７８９"},
      {0x3A, 0x40, "：；＜＝＞？＠"},
      {0x41, 0x5A, "ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ"},
      {0x5B, 0x60, "［￥］＾＿｀"},
      {0x61, 0x7A, "ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚ"},
      {0x7B, 0x7E, "｛｜｝～"},
      {0xA1, 0xDF,
       "。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテト"
       "ナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜"},
  };
  std::vector<bool> hasForm(256, false);
  for (const auto& r : ranges) {
    const std::vector<uint16_t> codes = Codes(r.full);
    // Must be an ASSERT: codes[c - r.first] below would run past the end of a short list. 0x20 to
    // 0x2F, for example, needs 16 codes.
    ASSERT_EQ(codes.size(), static_cast<size_t>(r.last - r.first + 1)) << r.full;
    for (int c = r.first; c <= r.last; ++c) {
      hasForm[c] = true;
      EXPECT_EQ(AsciiToFullWidthChar(static_cast<unsigned char>(c), 0), codes[c - r.first])
          << std::hex << c;
    }
  }
  for (int c = 0; c < 256; ++c) {
    if (!hasForm[c]) {
      // Passing a voiced mark shows that it cannot give a form to a byte that has none.
      EXPECT_EQ(AsciiToFullWidthChar(static_cast<unsigned char>(c), 0xDE), 0) << c;
    }
  }

  // Composition with a following mark; every other kana ignores the mark.
  const std::string voicedBase = Sjis("ｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾊﾋﾌﾍﾎｳ");
  const std::vector<uint16_t> voiced = Codes("ガギグゲゴザジズゼゾダヂヅデドバビブベボヴ");
  const std::string semiBase = Sjis("ﾊﾋﾌﾍﾎ");
  const std::vector<uint16_t> semi = Codes("パピプペポ");
  for (int c = 0xA1; c <= 0xDF; ++c) {
    const unsigned char b = static_cast<unsigned char>(c);
    const uint16_t plain = AsciiToFullWidthChar(b, 0);
    // Half-width kana are one byte each, so a byte position here is also the index of the composed
    // kana: ｶ at 0 gives ガ, ｳ at 20 gives ヴ.
    const size_t v = voicedBase.find(static_cast<char>(c));
    const size_t s = semiBase.find(static_cast<char>(c));
    EXPECT_EQ(AsciiToFullWidthChar(b, 0xDE), v == std::string::npos ? plain : voiced[v]) << c;
    EXPECT_EQ(AsciiToFullWidthChar(b, 0xDF), s == std::string::npos ? plain : semi[s]) << c;
    EXPECT_EQ(AsciiToFullWidthChar(b, 'x'), plain);
  }
  EXPECT_EQ(AsciiToFullWidthChar('a', 0xDE), 0x8281);
}

// The first byte is returned and the second goes out by reference. It is a mark for a split kana
// (ガ is 0xB6 0xDE), the trail byte for a code without a half-width form (漢 stays 0x8A 0xBF), and 0
// when one byte is enough.
TEST(Japanese, FullToHalfWidthChar) {
  const struct {
    uint16_t code;
    unsigned char first, second;
  } cases[] = {
      {Code("ガ"), 0xB6, 0xDE}, {Code("ポ"), 0xCE, 0xDF}, {Code("ヴ"), 0xB3, 0xDE},
      {Code("ウ"), 0xB3, 0},    {Code("ー"), 0x2D, 0},    {Code("漢"), 0x8A, 0xBF},
      {Code("“"), 0x22, 0},     {Code("〈"), 0x3C, 0},    {Code("〕"), 0x5D, 0},
      {Code("￣"), 0x7E, 0},    {Code("―"), 0x2D, 0},     {Code("′"), 0x27, 0},
      {Code("ヮ"), 0xDC, 0},    {Code("ヰ"), 0xB2, 0},    {Code("ヱ"), 0xB4, 0},
      {Code("ヵ"), 0xB6, 0},    {Code("ヶ"), 0xB9, 0},    {Code("÷"), 0x81, 0x80},
      {Code("α"), 0x83, 0xBF},  {0x837F, 0x83, 0x7F},     {Code("ｚ"), 'z', 0},
  };
  for (const auto& c : cases) {
    unsigned char second = 0x55;
    EXPECT_EQ(FullToHalfWidthChar(c.code >> 8, c.code & 0xFF, second), c.first) << std::hex << c.code;
    EXPECT_EQ(second, c.second) << std::hex << c.code;
  }

  // Every hiragana, and its katakana, against the half-width spelling.
  const std::string expected = Sjis(
      "ｧｱｨｲｩｳｪｴｫｵｶｶﾞｷｷﾞｸｸﾞｹｹﾞｺｺﾞｻｻﾞｼｼﾞｽｽﾞｾｾﾞｿｿﾞﾀﾀﾞﾁﾁﾞｯﾂﾂﾞﾃﾃﾞﾄﾄﾞﾅﾆﾇﾈﾉ"
      "ﾊﾊﾞﾊﾟﾋﾋﾞﾋﾟﾌﾌﾞﾌﾟﾍﾍﾞﾍﾟﾎﾎﾞﾎﾟﾏﾐﾑﾒﾓｬﾔｭﾕｮﾖﾗﾘﾙﾚﾛﾜﾜｲｴｦﾝ");
  // Half-width kana exist only as katakana, so both lists give the same spelling. The comparison
  // of kana with kAllHiragana below is one of addresses, which works because the loop holds the
  // arrays' own pointers.
  for (const char* kana : {kAllHiragana, kAllKatakana}) {
    std::string half;
    for (const uint16_t code : Codes(kana)) {
      unsigned char second = 0;
      half += static_cast<char>(FullToHalfWidthChar(code >> 8, code & 0xFF, second));
      if (second != 0) half += static_cast<char>(second);
    }
    // The katakana list ends with ヴヵヶ.
    EXPECT_EQ(half, kana == kAllHiragana ? expected : expected + Sjis("ｳﾞｶｹ"));
  }

  // Back and forth through AsciiToFullWidthChar, marks included; only ｰ
  // comes back as the hyphen-minus.
  for (int c = 0x20; c <= 0xDF; ++c) {
    for (const unsigned char mark : {0, 0xDE, 0xDF}) {
      const uint16_t full = AsciiToFullWidthChar(static_cast<unsigned char>(c), mark);
      if (full == 0) continue;
      unsigned char second = 0x55;
      EXPECT_EQ(FullToHalfWidthChar(full >> 8, full & 0xFF, second), c == 0xB0 ? 0x2D : c) << c;
      // A mark comes back only if it was merged: ｶ with 0xDE became ガ and splits again, while ｱ
      // with 0xDE was plain ア and yields 0.
      const bool composed = full != AsciiToFullWidthChar(static_cast<unsigned char>(c), 0);
      EXPECT_EQ(second, composed ? mark : 0) << c;
    }
  }
}

// KanaVowel maps hiragana only and returns other codes, katakana included, unchanged; ん is its own
// vowel. SmallKanaToNormal enlarges small kana and also strips marks, so ぽ gives ほ, and it turns
// the katakana ヴ into う.
TEST(Japanese, KanaVowelAndSmallKanaToNormal) {
  const struct {
    const char* kana;
    const char* vowel;
    const char* normal;
  } cases[] = {
      {"か", "あ", "か"}, {"っ", "う", "つ"}, {"を", "お", "を"}, {"ん", "ん", "ん"},
      {"カ", "カ", "カ"}, {"ゐ", "い", "ゐ"}, {"ゎ", "あ", "わ"}, {"ぽ", "お", "ほ"},
      {"ぱ", "あ", "は"}, {"ぢ", "い", "ち"}, {"づ", "う", "つ"}, {"ゃ", "あ", "や"},
      {"ぉ", "お", "お"}, {"ゑ", "え", "ゑ"}, {"漢", "漢", "漢"}, {"ー", "ー", "ー"},
      {"ヴ", "ヴ", "う"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KanaVowel(Code(c.kana)), Code(c.vowel)) << c.kana;
    EXPECT_EQ(SmallKanaToNormal(Code(c.kana)), Code(c.normal)) << c.kana;
  }
  // A reduced kana keeps its vowel, takes no half-width mark and is final.
  const std::vector<uint16_t> vowels = Codes("あいうえおん");
  for (const uint16_t h : Codes(kAllHiragana)) {
    const uint16_t plain = SmallKanaToNormal(h);
    EXPECT_EQ(KanaVowel(plain), KanaVowel(h)) << std::hex << h;
    EXPECT_NE(std::find(vowels.begin(), vowels.end(), KanaVowel(h)), vowels.end());
    // A second pass changes nothing, so reducing a text that is already reduced does no harm.
    EXPECT_EQ(SmallKanaToNormal(plain), plain);
    unsigned char mark = 0;
    FullToHalfWidthChar(plain >> 8, plain & 0xFF, mark);
    EXPECT_EQ(mark, 0) << std::hex << h;
  }
}

}  // namespace
