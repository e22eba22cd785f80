/*
 * Checks the text conversions in two ways: against hand-written rows of input and expected output,
 * and against glibc's iconv as an independent reference over whole code tables. The code page 932
 * table is tested first, unit by unit, and the later string tests build on it, using it to pick
 * mapped codes. WideToUtf8 often produces the expected UTF-8 from an expected UTF-16 text, so a
 * fault there can also show up in the code page tests. Text is mostly compared as hex dumps, which
 * keep control bytes and lone surrogates readable in a failure report. Output strings often start
 * out as "old", so a conversion that appends instead of replacing fails.
 */
#include "common/encoding.h"
#include "common/undecodable.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using namespace std::string_literals;

std::string Hex(std::u16string_view s) {
  std::string r;
  char buf[8];
  for (char16_t u : s) {
    // Four digits, a space and the NUL take 6 of the 8 bytes, since a unit is at most 0xFFFF.
    std::snprintf(buf, sizeof buf, "%04X ", static_cast<unsigned>(u));
    r += buf;
  }
  return r;
}

std::string Hex(std::string_view s) {
  std::string r;
  char buf[8];
  for (char c : s) {
    // Without the cast, a negative char would be sign-extended, so 0x82 would print as FFFFFF82
    // and be cut off by the buffer.
    std::snprintf(buf, sizeof buf, "%02X ", static_cast<unsigned char>(c));
    r += buf;
  }
  return r;
}

// Converts with glibc iconv; "" on any failure. Used as an independent reference.
std::string IconvConvert(const char* to, const char* from, std::string_view in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return "";
  // Four output bytes per input byte leaves room for the conversions used here, such as a one-byte
  // katakana that becomes three bytes of UTF-8. The 16 extra bytes keep the buffer usable for tiny
  // inputs.
  std::string out(in.size() * 4 + 16, '\0');
  char* ip = const_cast<char*>(in.data());
  size_t il = in.size();
  char* op = out.data();
  size_t ol = out.size();
  // iconv advances both pointers and lowers both counters, so afterwards il is the input left over
  // and ol the room left over.
  const size_t rc = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1) || il != 0) return "";
  // The total room minus what is left is the number of bytes written.
  out.resize(out.size() - ol);
  return out;
}

// The byte order is named explicitly because plain "UTF-16" makes glibc put a byte order mark
// before the text, and because callers read the result straight into char16_t units.
const char* NativeUtf16() {
  return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
}

// ---- Code page 932 table ---------------------------------------------------

TEST(Cp932ToUtf16, TellingRows) {
  // The expected unit 0 stands for "unmapped". The rows sit mostly at the edges of ranges, for
  // example 0xFC4B is the last mapped code and 0xFC4C the first one past it.
  const struct {
    uint16_t code;
    char16_t unit;
  } rows[] = {
      {0x0041, u'A'},      {0x005C, 0x005C},    {0x007E, 0x007E},    {0x00A1, 0xFF61},
      {0x00DF, 0xFF9F},    {0x8140, 0x3000},    {0x82A0, 0x3042},    {0x889F, 0x4E9C},
      {0x815F, 0xFF3C},    {0x8160, 0xFF5E},    {0x8161, 0x2225},    {0x817C, 0xFF0D},
      {0x8191, 0xFFE0},    {0x8192, 0xFFE1},    {0x81CA, 0xFFE2},    {0x8740, 0x2460},
      {0xED40, 0x7E8A},    {0xFA40, 0x2170},    {0xFC4B, 0x9ED1},
      // Unmapped: NUL, the bytes the platform maps but the vendor table does
      // not, the user area, lone lead bytes, bad trails, past the last code.
      {0x0000, 0},         {0x0080, 0},         {0x00A0, 0},         {0x00FD, 0},
      {0x00FF, 0},         {0xF040, 0},         {0xF9FC, 0},         {0x0081, 0},
      {0x00E0, 0},         {0x817F, 0},         {0x813F, 0},         {0x81FD, 0},
      {0x8540, 0},         {0xFC4C, 0},         {0xFD40, 0},         {0x4141, 0},
  };
  for (const auto& r : rows) {
    // Both sides are cast so that a failure prints numbers rather than characters.
    EXPECT_EQ(static_cast<unsigned>(Cp932ToUtf16(r.code)), static_cast<unsigned>(r.unit))
        << std::hex << "code 0x" << r.code;
  }
}

TEST(Cp932ToUtf16, MapsExactlyTheVendorTableCodes) {
  int single = 0, dual = 0;
  for (unsigned code = 0; code <= 0xFFFF; ++code) {
    // A result of 0 means unmapped, so code 0 itself is skipped here and added back in the totals
    // below.
    if (Cp932ToUtf16(static_cast<uint16_t>(code)) == 0) continue;
    (code < 0x100 ? single : dual)++;
  }
  // 128 ASCII codes and the 63 half-width katakana from 0xA1 to 0xDF.
  EXPECT_EQ(single + 1, 128 + 63);  // + 1: the code 0x00 maps to U+0000
  EXPECT_EQ(dual, 7724);
  EXPECT_EQ(single + 1 + dual, 7915);
}

// Where glibc's CP932 and the vendor table differ: glibc decodes the
// user-defined area (lead bytes 0xF0 to 0xF9) to private use characters, in
// code order, as Windows' own converter does; the vendor table has no entry
// for it, so we give 0 there. Nothing else differs.
struct GlibcDifference {
  // Both ends are inclusive.
  uint16_t first, last;  // codes, one lead byte, trail 0x40..0xFC (0x7F excluded)
  char16_t glibc_first;  // glibc's unit for `first`, then one more per code
};
// One lead byte has 188 trail bytes: 63 from 0x40 to 0x7E and 125 from 0x80 to 0xFC. Each row's
// first unit is therefore 188 (0xBC) above the one before, as 0xE000 + 0xBC = 0xE0BC.
constexpr GlibcDifference kGlibcDifferences[] = {
    {0xF040, 0xF0FC, 0xE000}, {0xF140, 0xF1FC, 0xE0BC}, {0xF240, 0xF2FC, 0xE178},
    {0xF340, 0xF3FC, 0xE234}, {0xF440, 0xF4FC, 0xE2F0}, {0xF540, 0xF5FC, 0xE3AC},
    {0xF640, 0xF6FC, 0xE468}, {0xF740, 0xF7FC, 0xE524}, {0xF840, 0xF8FC, 0xE5E0},
    {0xF940, 0xF9FC, 0xE69C},
};

// glibc's unit for a code, or 0 when it decodes to anything but one unit.
char16_t GlibcCp932(iconv_t cd, unsigned code) {
  char in[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  // A code below 0x100 is passed as its low byte alone. Otherwise a zero byte would come first and
  // be decoded as a character of its own.
  char* ip = code < 0x100 ? in + 1 : in;
  size_t il = code < 0x100 ? 1 : 2;
  char16_t units[4];
  char* op = reinterpret_cast<char*>(units);
  size_t ol = sizeof units;
  // Puts the descriptor back in its initial state, so that nothing from an earlier code, possibly
  // a failed one, carries over into this one.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  const size_t rc = iconv(cd, &ip, &il, &op, &ol);
  // One unit means that all input was used and exactly two bytes were written. Two units would
  // leave only sizeof units - 4.
  const bool one_unit = rc != static_cast<size_t>(-1) && il == 0 && ol == sizeof units - 2;
  return one_unit ? units[0] : 0;
}

TEST(Cp932ToUtf16, AgreesWithGlibcOnAllCodesExceptListedDifferences) {
  iconv_t cd = iconv_open(NativeUtf16(), "CP932");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  int differences = 0;
  for (unsigned code = 0; code <= 0xFFFF; ++code) {
    const char16_t ours = Cp932ToUtf16(static_cast<uint16_t>(code));
    const char16_t glibc = GlibcCp932(cd, code);
    const unsigned trail = code & 0xFF;
    // Outside the listed ranges glibc must give the same unit as our table, and that includes
    // failing (0) wherever our table has no entry.
    char16_t expected_glibc = ours;
    for (const auto& d : kGlibcDifferences) {
      if (code >= d.first && code <= d.last && trail != 0x7F) {
        // Trail bytes above 0x7F move down by one because 0x7F is no trail byte. 0xF07E gives
        // 0xE000 + 0x3E = 0xE03E, and 0xF080 gives 0xE000 + 0x40 - 1 = 0xE03F, the next unit.
        expected_glibc = static_cast<char16_t>(d.glibc_first + (trail - 0x40) - (trail > 0x7F));
        EXPECT_EQ(ours, 0) << std::hex << "code 0x" << code;
        ++differences;
      }
    }
    EXPECT_EQ(static_cast<unsigned>(glibc), static_cast<unsigned>(expected_glibc))
        << std::hex << "code 0x" << code << " ours 0x" << unsigned(ours);
    if (HasFailure()) break;  // one report is enough
  }
  iconv_close(cd);
  EXPECT_EQ(differences, 1880);  // 10 lead bytes x 188 trail bytes
}

// ---- Code page conversions --------------------------------------------------

struct CodePageCase {
  const char* name;
  TextEncoding encoding;
  // Rows containing a NUL need the s suffix, since a plain literal would be cut at the NUL when
  // converted to std::string.
  std::string input;
  // Also the source of the expected UTF-8, through WideToUtf8.
  std::u16string expected;
};

TEST(CodePageConversion, ToWideAndToUtf8) {
  const char16_t dflt = kCp932DefaultChar;
  // A lead byte followed by something that cannot be a trail byte is replaced alone and the next
  // byte survives, while a well-formed but undefined pair is replaced as a whole by one character.
  // Literals such as "\x81" "b" are split because a hex escape would otherwise take in the b as
  // another digit.
  const CodePageCase cases[] = {
      {"sjis hiragana", Cp932, "\x82\xA0", u"あ"},
      {"sjis mix past the ASCII fast path", Cp932, "abcdefghij\x88\x9F\xB1" "k",
       u"abcdefghij亜ｱk"},
      {"sjis stops at NUL", Cp932, "a\0\x82\xA0"s, u"a"},
      {"sjis lone lead at end", Cp932, "a\x82", u"a"s + dflt},
      {"sjis lead before a non-trail keeps the next byte", Cp932, "\x82 x",
       dflt + u" x"s},
      {"sjis lead before DEL", Cp932, "\x82\x7F", dflt + u"\x7F"s},
      {"sjis unmapped pair is one character", Cp932, "\x85\x40z", dflt + u"z"s},
      {"sjis user area", Cp932, "\xF0\x40", std::u16string(1, dflt)},
      {"sjis bytes outside the vendor table", Cp932, "\x80\xA0\xFD\xFF",
       std::u16string(4, dflt)},
      {"1252 euro", Cp1252, "\x80\xE9", u"€é"},
      {"1252 undefined byte", Cp1252, "a\x81" "b", u"a?b"},
      {"936 GBK", Cp936, "\xC4\xE3\xBA\xC3", u"你好"},
      {"936 lone lead at end", Cp936, "x\xC4", u"x?"},
      {"936 lead before space", Cp936, "\x81 x", u"? x"},
      {"950 Big5", Cp950, "\xA4\xA4\xA4\xE5", u"中文"},
      {"950 undefined pair", Cp950, "\xA3\xC5" "a", u"?a"},
      {"utf8", Utf8, "\xE3\x81\x82", u"あ"},
      {"utf8 to wide stops at NUL", Utf8, "a\0b"s, u"a"},
      {"empty", Cp932, "", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string wide = u"old";
    EXPECT_TRUE(CodePageToWide(c.input, wide, c.encoding));
    EXPECT_EQ(Hex(wide), Hex(c.expected));
    // For "a\0b" the copy holds three bytes, while the expected wide text ends at the NUL.
    if (c.encoding == Utf8) continue;  // copied, see below
    std::string utf8 = "old";
    EXPECT_TRUE(CodePageToUtf8(c.input, utf8, c.encoding));
    EXPECT_EQ(Hex(utf8), Hex(WideToUtf8(c.expected)));
  }
}

TEST(CodePageConversion, Utf8IsCopiedByteForByte) {
  // Six bytes holding a NUL, an invalid lead byte and an overlong form, all of which a decoding
  // pass would have cut off or replaced.
  const std::string raw = "a\0\xFF\xC0\x80z"s;
  std::string out = "old";
  EXPECT_TRUE(CodePageToUtf8(raw, out, Utf8));
  EXPECT_EQ(out, raw);
}

TEST(CodePageConversion, UnrecognisedEncodingEmptiesAndSucceeds) {
  // The enum has int as its fixed underlying type, so casting these values to it is well defined.
  for (int value : {-1, 5, 100}) {
    std::string narrow = "old";
    std::u16string wide = u"old";
    EXPECT_TRUE(CodePageToUtf8("abc", narrow, TextEncoding(value)));
    EXPECT_TRUE(CodePageToWide("abc", wide, TextEncoding(value)));
    EXPECT_TRUE(narrow.empty()) << value;
    EXPECT_TRUE(wide.empty()) << value;
  }
}

TEST(CodePageConversion, Cp932MatchesGlibcOnWholeTable) {
  // Every mapped double-byte code in one string, converted at once, against
  // glibc (which agrees outside the user area, see above).
  std::string sjis;
  // Ends just before the user area at lead byte 0xF0, where glibc and the table differ. The mapped
  // codes from 0xFA40 up are therefore not in this string; the table tests above cover them.
  for (unsigned code = 0x8140; code <= 0xEFFC; ++code) {
    // A single unmapped code would make iconv fail and the reference come back empty.
    if (Cp932ToUtf16(static_cast<uint16_t>(code)) != 0) {
      sjis += static_cast<char>(code >> 8);
      sjis += static_cast<char>(code & 0xFF);
      // Three single-byte characters, an odd number, shift the following pairs between even and
      // odd offsets and mix ASCII and katakana into the double-byte text.
      if (code % 7 == 0) sjis += "ab\xB1";
    }
  }
  std::string utf8;
  CodePageToUtf8(sjis, utf8, Cp932);
  EXPECT_EQ(utf8, IconvConvert("UTF-8", "CP932", sjis));
}

TEST(CodePageConversion, Cp1252MatchesGlibcOnEveryByte) {
  // Every byte but NUL, each as glibc's converter gives it, the five it
  // leaves undefined as the default character; then all at once.
  std::string all;
  std::u16string expected;
  for (int b = 1; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    std::u16string glibc;
    const std::string units = IconvConvert(NativeUtf16(), "CP1252", one);
    // An empty result means that glibc refused the byte, as NUL is not among the inputs.
    if (units.empty()) {
      glibc = u"?";
    } else {
      ASSERT_EQ(units.size(), 2u) << b;
      // Makes room for one unit, which the copy then fills. The bytes are already in native order,
      // so no swapping is needed.
      glibc.assign(1, static_cast<char16_t>(0));
      std::memcpy(glibc.data(), units.data(), 2);
    }
    std::u16string wide;
    std::string utf8;
    CodePageToWide(one, wide, Cp1252);
    CodePageToUtf8(one, utf8, Cp1252);
    EXPECT_EQ(Hex(wide), Hex(glibc)) << b;
    EXPECT_EQ(Hex(utf8), Hex(WideToUtf8(glibc))) << b;
    all += one;
    expected += glibc;
  }
  std::u16string wide;
  std::string utf8;
  // The part after the NUL must not show up in either output.
  CodePageToWide(all + "\0tail"s, wide, Cp1252);
  CodePageToUtf8(all + "\0tail"s, utf8, Cp1252);
  EXPECT_EQ(wide, expected);
  EXPECT_EQ(utf8, WideToUtf8(expected));
  // Those glibc leaves undefined are the five the code page has none for.
  EXPECT_EQ(std::count(expected.begin(), expected.end(), u'?'), 1 + 5);
  // Each byte gave one unit and the loop began at 1, so byte b sits at index b - 1.
  EXPECT_EQ(expected[0x80 - 1], u'\u20AC');
  EXPECT_EQ(expected[0x9F - 1], u'\u0178');
}

// ---- UTF-8 and UTF-16 -------------------------------------------------------

TEST(Utf8ToWide, DecodesAndReplacesMalformedInput) {
  // The number of U+FFFD follows from how far a sequence could still have been valid. E3 81 is a
  // good start cut short and gives one, while in E0 80 80 the first 80 may not follow E0, so each
  // byte is replaced separately.
  const struct {
    const char* name;
    std::string input;
    std::u16string expected;
  } cases[] = {
      {"mixed", "a\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80", u"aéあ😀"},
      {"stops at NUL", "a\0b"s, u"a"},
      {"empty", "", u""},
      {"leading NUL", "\0a"s, u""},
      {"stray continuation", "a\x80" "b", u"a\uFFFDb"},
      {"overlong two bytes", "\xC0\x80", u"\uFFFD\uFFFD"},
      {"overlong three bytes", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"cut short at end", "x\xE3\x81", u"x\uFFFD"},
      {"cut short before ASCII", "\xF0\x9F\x98" "a", u"\uFFFDa"},
      {"invalid lead", "\xFF" "a", u"\uFFFDa"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string out = u"old";
    Utf8ToWide(c.input, out);
    EXPECT_EQ(Hex(out), Hex(c.expected));
  }
}

TEST(WideToUtf8, EncodesAndReplacesUnpairedSurrogates) {
  const struct {
    const char* name;
    std::u16string input;
    std::string expected;
  } cases[] = {
      {"bmp", u"aé\u3042", "a\xC3\xA9\xE3\x81\x82"},
      {"pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
      {"lone high then ASCII", u"\xD800" "a"s, "\xEF\xBF\xBD" "a"},
      {"lone high at end", u"a\xDBFF"s, "a\xEF\xBF\xBD"},
      {"lone low", u"\xDC00"s, "\xEF\xBF\xBD"},
      {"low before high", u"\xDC00\xD800"s, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"stops at zero unit", u"a\0b"s, "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = "old";
    WideToUtf8(c.input, out);
    EXPECT_EQ(Hex(out), Hex(c.expected));
  }
}

TEST(Utf8AndWide, AllScalarValuesRoundTripAndMatchGlibc) {
  std::u16string all;
  // Starts at 1 because both conversions stop at a zero unit.
  for (char32_t cp = 1; cp <= 0x10FFFF; ++cp) {
    // Surrogates are not scalar values and would come back as U+FFFD.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    if (cp < 0x10000) {
      all += static_cast<char16_t>(cp);
    } else {
      // For U+1F600 the offset is 0xF600. Its upper bits, 0x3D, give 0xD83D and its lower ten
      // bits, 0x200, give 0xDE00.
      all += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      all += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
  }
  const std::string utf8 = WideToUtf8(all);
  const std::string_view all_bytes(reinterpret_cast<const char*>(all.data()), all.size() * 2);
  // A plain truth check, so that a failure does not print strings of several million bytes.
  EXPECT_TRUE(utf8 == IconvConvert("UTF-8", NativeUtf16(), all_bytes));
  EXPECT_TRUE(Utf8ToWide(utf8) == all);
}

bool IsWellFormedUtf16(std::u16string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    // The low half of a valid pair is skipped by the increment below, so a low surrogate met here
    // has no partner.
    if (s[i] >= 0xDC00 && s[i] <= 0xDFFF) return false;
    if (s[i] >= 0xD800 && s[i] <= 0xDBFF) {
      if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) return false;
      ++i;
    }
  }
  return true;
}

TEST(Conversions, RandomBytesGiveBoundedWellFormedText) {
  // Dictionary text is untrusted: every conversion must stay inside its input
  // (checked by the sanitizer build) and give sane output for any bytes.
  uint32_t state = 12345;
  auto next = [&state] { return state = state * 1103515245u + 12345u; };
  for (int round = 0; round < 3000; ++round) {
    std::string bytes(next() % 24, '\0');
    // Takes bits 16 and up because the low bits of such a generator repeat in short cycles. In
    // every third round all bytes have the top bit set, which makes lead and trail bytes frequent
    // and rules out NULs.
    for (char& c : bytes) c = static_cast<char>((next() >> 16) | (round % 3 == 0 ? 0x80 : 0));
    // Built from a C string, so it ends at the first NUL, just where the conversions stop.
    const std::string_view until_nul(bytes.c_str());
    for (int e = 0; e <= 4; ++e) {
      std::u16string wide;
      CodePageToWide(bytes, wide, TextEncoding(e));
      // No encoding gives more units than it reads bytes: even a four-byte UTF-8 character becomes
      // only two units.
      EXPECT_LE(wide.size(), until_nul.size());
      EXPECT_TRUE(IsWellFormedUtf16(wide)) << e << ": " << Hex(bytes);
      std::string utf8;
      CodePageToUtf8(bytes, utf8, TextEncoding(e));
      if (e != Utf8) {
        EXPECT_EQ(Utf8ToWide(utf8), wide) << e << ": " << Hex(bytes);
      }
    }
    // Re-encoding decoded text is lossless from then on.
    const std::u16string once = Utf8ToWide(bytes);
    // The first decoding may have put in U+FFFD, which is itself valid text, so a second trip must
    // change nothing.
    EXPECT_EQ(Utf8ToWide(WideToUtf8(once)), once);
    std::u16string lenient;
    DecodeUtf8ToWide(bytes, lenient);
    // Measured against the full input, since this decoder goes on past NULs.
    EXPECT_LE(lenient.size(), bytes.size());
  }
}

// ---- Lenient decoder and one-unit encoder -----------------------------------

TEST(DecodeUtf8ToWide, DecodesByArithmetic) {
  // The odd rows follow from the arithmetic. F0 80 80 80 decodes to 0, and taking 0x10000 off
  // lowers the high unit by 0x40, from 0xD800 to 0xD7C0. FF BF BF BF decodes to 0x1FFFFF, which
  // leaves 0x1EFFFF, and 0xD800 + 0x7BF is 0xDFBF.
  const struct {
    const char* name;
    std::string input;
    std::u16string expected;
  } cases[] = {
      {"keeps NUL", "a\0b"s, u"a\0b"s},
      {"two bytes", "\xC3\xA9", u"é"},
      {"emoji", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
      {"first supplementary", "\xF0\x90\x80\x80", u"\xD800\xDC00"},
      {"last code point", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
      {"plane 2", "\xF0\xA0\x80\x80", u"\xD840\xDC00"},
      {"overlong NUL", "\xC0\x80", u"\0"s},
      {"encoded surrogate", "\xED\xA0\x80", u"\xD800"},
      {"overlong four bytes", "\xF0\x80\x80\x80", u"\xD7C0\xDC00"},
      {"lead 0xFF", "\xFF\xBF\xBF\xBF", u"\xDFBF\xDFFF"},
      {"stray continuation stops", "ab\x80" "cd", u"ab"},
      {"cut short stops", "a\xF0\x9F\x98", u"a"},
      {"empty", "", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string out = u"old";
    DecodeUtf8ToWide(c.input, out);
    EXPECT_EQ(Hex(out), Hex(c.expected));
  }
}

TEST(DecodeUtf8Step, AppendsAndReportsLength) {
  // The x already there must survive, as a step appends.
  std::u16string out = u"x";
  const std::string text = "\xE3\x81\x82";
  EXPECT_EQ(DecodeUtf8Step(text.data(), text.data() + 3, out), 3);
  EXPECT_EQ(out, u"xあ");
  EXPECT_EQ(DecodeUtf8Step(text.data(), text.data() + 2, out), 0);  // cut short
  EXPECT_EQ(DecodeUtf8Step(text.data() + 1, text.data() + 3, out), 0);  // continuation
  // Neither of the two stopped steps may have added anything.
  EXPECT_EQ(out, u"xあ");
}

TEST(CodePointToUtf8, WritesUnitAndNul) {
  const struct {
    char16_t unit;
    std::string expected;
  } cases[] = {
      {0x41, "\x41"},
      {0xE9, "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},
      {0x3042, "\xE3\x81\x82"},
      {0xD800, "\xED\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0, ""},
  };
  for (const auto& c : cases) {
    // Four bytes for the function, of which the longest text and its NUL use all, and a fifth as a
    // guard.
    char buf[5];
    // Filling with # makes a missing NUL visible, as the buffer holds no zero byte beforehand.
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(CodePointToUtf8(c.unit, buf), static_cast<int>(c.expected.size()));
    EXPECT_EQ(std::string(buf), c.expected) << std::hex << unsigned(c.unit);
    EXPECT_EQ(buf[4], '#');
  }
}

}  // namespace

TEST(Utf8PrefixTest, CutsOnlyBetweenCharacters) {
  const std::string kana = "\xE3\x81\x82\xE3\x81\x84";  // あい, 3 bytes each
  EXPECT_EQ(Utf8Prefix(kana, 6), kana);
  // Five bytes would end inside the second character, so the cut goes back to its first byte, at
  // 3.
  EXPECT_EQ(Utf8Prefix(kana, 5), "\xE3\x81\x82");
  EXPECT_EQ(Utf8Prefix(kana, 3), "\xE3\x81\x82");
  // Not even the first character fits, which leaves an empty prefix rather than a broken one.
  EXPECT_EQ(Utf8Prefix(kana, 2), "");
  EXPECT_EQ(Utf8Prefix("abc", 2), "ab");
  EXPECT_EQ(Utf8Prefix("", 0), "");
}

// What each encoding cannot decode, counted as the conversion meets it.
TEST(CountUndecodable, CountsWhatTheEncodingCannotRead) {
  // The count goes by failures, not bytes: an undefined pair or a cut-short sequence is one,
  // whereas FF, C0 and AF fail one by one and make three. Replacement characters that the text
  // itself contains are not counted, so searching the converted output for them would give a wrong
  // number.
  const struct {
    std::string text;
    TextEncoding encoding;
    size_t count;
  } cases[] = {
      {"plain ascii", Cp932, 0},
      {"\x8C\xA2\x82\xA2\xB1", Cp932, 0},  // 犬 い ｱ
      {"\x81\x45", Cp932, 0},              // a real ・ is no failure
      {"\x82", Cp932, 1},                  // a lead byte at the end
      {"\x82" "A", Cp932, 1},              // a lead byte before no trail byte
      {"\x85\x40", Cp932, 1},              // an undefined pair
      {"\xA0\xFD", Cp932, 2},              // undefined single bytes
      {"\xE7\x8A\xAC\x09" "dog", Utf8, 0},
      {"\xEF\xBF\xBD", Utf8, 0},           // a replacement character the text spells
      {"\xE7\x8A", Utf8, 1},               // cut short
      {"a\xFF" "b\xC0\xAF", Utf8, 3},
      {"caf\xE9 \x80", Cp1252, 0},
      {"\x81\x8D\x8F\x90\x9D", Cp1252, 5},
  };
  for (const auto& c : cases) EXPECT_EQ(CountUndecodable(c.text, c.encoding), c.count) << c.text;
}
