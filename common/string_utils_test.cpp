/*
 * Checks the text helpers mostly by running tables of inputs and expected results through one
 * loop, with the failing row's text or number added to the message. The cases centre on the edges:
 * empty input, an embedded NUL, values out of range, overlapping delimiters and reused output
 * buffers. Functions that fill a caller's container are handed one with old content, so a missing
 * clear shows up as an extra entry. Two cases use large inputs, where a slow algorithm would show
 * as a very long run instead of a wrong value.
 */
#include "common/string_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;
using WideStrings = std::vector<std::u16string>;

// The first difference is at index 2, so a count of 2 passes and 3 fails. The last two calls use
// differing bytes to prove that a zero or negative count compares nothing.
TEST(BytesEqualTest, ComparesExactlyNBytes) {
  EXPECT_TRUE(BytesEqual("abc", "abd", 2));
  EXPECT_FALSE(BytesEqual("abc", "abd", 3));
  EXPECT_FALSE(BytesEqual("Abc", "abc", 1));
  EXPECT_TRUE(BytesEqual("x", "y", 0));
  EXPECT_TRUE(BytesEqual("x", "y", -5));
}

TEST(ParseInt32Test, Table) {
  struct Case {
    std::string text;
    int base;
    int32_t expected;
  };
  // The rows beyond 32 bits show clamping rather than wrapping: FFFFFFFF is 4294967295 and becomes
  // INT32_MAX, not -1. A prefix without digits, such as "0X", gives 0. In base 10 "0x12" is also
  // 0, because reading stops at the x.
  const Case cases[] = {
      {"0000002A", 16, 42},         {"000F4240", 16, 1000000},  {"", 16, 0},
      {" \t0x1f", 16, 31},          {"0X", 16, 0},              {"0xg", 16, 0},
      {"-1", 16, -1},               {"+ff", 16, 255},           {"FFFFFFFF", 16, INT32_MAX},
      {"-80000001", 16, INT32_MIN}, {"12zz", 16, 0x12},         {"00000012", 10, 12},
      {"0000012x", 10, 12},         {"x12", 10, 0},             {"99999999999", 10, INT32_MAX},
      {"0x12", 10, 0},              {"-0", 10, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseInt32(c.text, c.base), c.expected) << c.text;
}

TEST(EndsWithTest, Table) {
  struct Case {
    std::string text, suffix;
    bool expected;
  };
  // The row with a NUL passes its length, 5, because a std::string built from the bare literal
  // would already end at "ab" and never test the cut.
  const Case cases[] = {
      {"abc", "bc", true},
      {"bc", "abc", false},   // text shorter than suffix
      {"Abc", "abc", false},  // case counts
      {"abc", "", true},
      {"", "", true},
      {"ing", "ing", true},
      {std::string("ab\0bc", 5), "bc", false},  // read up to the first NUL only
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EndsWith(c.text, c.suffix), c.expected) << c.text << " / " << c.suffix;
  }
  EXPECT_TRUE(EndsWith("walking", "ing"));  // plain C strings
}

TEST(EraseAllTest, Table) {
  struct Case {
    std::string text, what, expected;
  };
  // In "aabb" the match at index 1 is removed and the outer a and b join into a new "ab". A loop
  // that searched again from the start would wrongly return an empty string.
  const Case cases[] = {
      {"<e.word>", "<e.", "word>"},
      {"a\nb\n\nc", "\n", "abc"},
      {"aabb", "ab", "ab"},  // what the removal joins up stays
      {"abab", "ab", ""},
      {"xyz", "q", "xyz"},
      {"xyz", "", "xyz"},
      {"", "a", ""},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EraseAll(text, c.what);
    EXPECT_EQ(text, c.expected) << c.text << " / " << c.what;
  }
  // Linear: a long text full of matches.
  std::string big;
  // This makes 800000 bytes with 200000 matches. Moving the whole tail down at each removal would
  // cost quadratic time.
  for (int i = 0; i < 200000; ++i) big += "x<b.";
  EraseAll(big, "<b.");
  EXPECT_EQ(big, std::string(200000, 'x'));
}

TEST(ReverseTest, BytesAndDoubleByteCharsAndWideUnits) {
  std::string s;
  ReverseBytes(s);
  EXPECT_EQ(s, "");
  s = "abc";
  ReverseBytes(s);
  EXPECT_EQ(s, "cba");

  // Shift-JIS あい (82A0 82A2) gives いあ, each pair intact.
  s = "\x82\xA0\x82\xA2";
  // A plain byte reversal would give A2 82 A0 82, which breaks both characters. Moving whole pairs
  // gives 82 A2 82 A0.
  ReverseDoubleByteChars(s);
  EXPECT_EQ(s, "\x82\xA2\x82\xA0");
  s = "\x82\xA0\x82\xA2\x82\xA4";
  ReverseDoubleByteChars(s);
  EXPECT_EQ(s, "\x82\xA4\x82\xA2\x82\xA0");
  // Odd length: pairs from the end, the unpaired first byte last.
  s = "xABCD";
  ReverseDoubleByteChars(s);
  EXPECT_EQ(s, "CDABx");

  // A surrogate pair comes out swapped, as stored backward keys expect.
  std::u16string w = u"a\U0001F600b";
  // Four units are a, D83D, DE00 and b. The expected value below is built unit by unit because the
  // swapped pair DE00 D83D is no valid character to write as one escape.
  ASSERT_EQ(w.size(), 4u);
  ReverseWideString(w);
  EXPECT_EQ(w, (std::u16string{u'b', char16_t(0xDE00), char16_t(0xD83D), u'a'}));
}

TEST(StripControlCharsTest, DropsLowControlsStopsAtNul) {
  std::string out = "old";
  // The literal is split before the d because a hex escape takes in every hex digit that follows,
  // so \x1Fd would be one escape. The length 13 keeps the NUL and the e in the input. Bytes 0x80
  // and 0xFF must survive, though they are negative where char is signed and would fail a signed
  // test against 0x20.
  StripControlChars(std::string("a\tb\r\nc\x7F\x80\xFF\x1F" "d\0e", 13), out);
  EXPECT_EQ(out, "abc\x7F\x80\xFF" "d");

  std::string same = "x\ny";
  // Here the input view points into the output's own buffer, so clearing the output before reading
  // would lose the text.
  StripControlChars(same, same);  // output may be the input
  EXPECT_EQ(same, "xy");
}

TEST(SplitStringTest, Table) {
  struct Case {
    std::string text, delimiter;
    Strings expected;
  };
  // In "a,,,b" the first two commas form the delimiter and the third starts the next field, giving
  // ",b". The last row is cut at the NUL to "a|b", so the c never becomes a field.
  const Case cases[] = {
      {", a, , b, ", ", ", {"a", "b"}},  // leading, trailing and repeated delimiters
      {"a,,,b", ",,", {"a", ",b"}},      // left to right, no overlap
      {"", ", ", {}},
      {"abc", "|", {"abc"}},
      {"x || y||z", "||", {"x ", " y", "z"}},
      {"abc", "", {"abc"}},  // empty delimiter does not split
      {std::string("a|b\0|c", 6), "|", {"a", "b"}},
  };
  for (const Case& c : cases) {
    Strings out = {"stale"};
    EXPECT_EQ(SplitString(c.text, c.delimiter, out), static_cast<int>(c.expected.size()))
        << c.text;
    EXPECT_EQ(out, c.expected) << c.text;
  }
}

// Unlike ParseInt32, no prefix, sign or white space is accepted, and ffffffff keeps its full
// unsigned value instead of being clamped. A rejected text is told apart from a valid zero by the
// empty optional.
TEST(ParseHexU32Test, OnlyOneToEightDigits) {
  const std::pair<std::string_view, std::optional<uint32_t>> cases[] = {
      {"0000000A", 0xA},   {"ffffffff", 0xFFFFFFFFu}, {"1a", 0x1A},
      {"", std::nullopt},  {"123456789", std::nullopt},  // nine digits
      {"0x1A", std::nullopt}, {" 1A", std::nullopt}, {"1A ", std::nullopt}, {"-1", std::nullopt},
      {"1G", std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(ParseHexU32(text), value) << text;
}

TEST(SplitWideAtSpacesTest, SplitsAtBothSpacesWithoutEmptyWords) {
  WideStrings out = {u"stale"};
  SplitWideAtSpaces(u"\u3000 ab \u3000\u3000 cd\u3000", out);
  EXPECT_EQ(out, (WideStrings{u"ab", u"cd"}));
  SplitWideAtSpaces(u"", out);
  EXPECT_TRUE(out.empty());
  // The tab before the space is a word of its own, and the tab between x and y stays inside its
  // word.
  SplitWideAtSpaces(u"\t x\ty", out);  // only the two spaces separate
  EXPECT_EQ(out, (WideStrings{u"\t", u"x\ty"}));

  Strings utf8 = {"stale"};
  SplitWideAtSpacesToUtf8(u" 日本\u3000語 ", utf8);
  EXPECT_EQ(utf8, (Strings{"日本", "語"}));
}

TEST(WildcardMatchTest, Table) {
  struct Case {
    std::u16string pattern, text;
    bool expected;
  };
  // Several rows fail if a star settles for its first fit. For "*ab" on "aab" the star first takes
  // nothing, a matches, then b meets the second a; the star must grow by one unit and the match
  // restart at index 1.
  const Case cases[] = {
      {u"", u"", true},
      {u"", u"a", false},
      {u"*", u"", true},
      {u"*", u"anything", true},
      {u"**", u"", true},
      {u"?", u"a", true},
      {u"?", u"", false},
      {u"?", u"ab", false},
      {u"a*", u"abc", true},
      {u"a*", u"bac", false},
      {u"*c", u"abc", true},
      {u"a*c", u"abcbc", true},
      {u"a*c", u"abcb", false},
      {u"a?c", u"abc", true},
      {u"*?c", u"c", false},
      {u"*?c", u"xc", true},
      {u"ab", u"abc", false},
      {u"A", u"a", false},
      // A star's literal must be tried at earlier places too.
      {u"*a*b*", u"aba", true},
      {u"*a*b*", u"abab", true},
      {u"*a*b*", u"bba", false},
      {u"*ab", u"aab", true},
      {u"a*b*c", u"abxbyc", true},
      {u"*a?", u"ab", true},
      {u"*a?", u"aab", true},
      {u"*a?", u"aba", false},
      {u"?*?", u"x", false},
      {u"日*語", u"日本語", true},
      {u"a*", u"*", false},
      {u"\\*", u"\\x", true},  // no escape character
      // Code units, not code points: an astral character is two units.
      {u"?", u"\U0001F600", false},
      {u"??", u"\U0001F600", true},
  };
  // Rows are reported by index, as the UTF-16 texts are not directly readable in a narrow message.
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(WildcardMatch(cases[i].pattern, cases[i].text), cases[i].expected) << "row " << i;
  }
}

TEST(WildcardMatchTest, EscapedUnitsStandForThemselves) {
  struct Case {
    std::u16string pattern;
    std::vector<bool> literal;
    std::u16string text;
    bool expected;
  };
  // Flags run parallel to the pattern units. In the first row only the star at index 1 is literal,
  // so "a*bc" matches with the last star taking c, while "axbc" fails on the x.
  const Case cases[] = {
      {u"a*b*", {false, true, false, false}, u"a*bc", true},
      {u"a*b*", {false, true, false, false}, u"axbc", false},
      {u"*?", {false, true}, u"why?", true},
      {u"*?", {false, true}, u"why", false},
      {u"*", {true}, u"*", true},
      {u"*", {true}, u"", false},
      {u"a*", {}, u"abc", true},       // no flags: the plain match
      {u"a*?", {false}, u"abc", true},  // units past the flags are not escaped
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(WildcardMatch(cases[i].pattern, cases[i].text, cases[i].literal), cases[i].expected) << "row " << i;
  }
}

TEST(WildcardMatchTest, ManyStarsOnLongTextStaysFast) {
  // Exponential backtracking would not finish; the two-pointer walk does.
  const std::u16string text(20000, u'a');
  // The text has no b, so the match must fail after trying its options; ten a's between stars give
  // plain backtracking a huge number of ways to place them.
  EXPECT_FALSE(WildcardMatch(u"*a*a*a*a*a*a*a*a*a*a*b", text));
  EXPECT_TRUE(WildcardMatch(u"*a*a*a*a*a*a*a*a*a*a*", text));
}

TEST(UpToNul, EmptyViewWithoutData) {
  // A default view has a null data pointer, which must not reach memchr even with length 0.
  EXPECT_TRUE(UpToNul(std::string_view()).empty());
  EXPECT_EQ(UpToNul(std::string_view("ab\0c", 4)), "ab");
}

}  // namespace
