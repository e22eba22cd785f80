#include "index/full_text_grams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::u16string> Grams(std::u16string_view text, uint32_t n,
                                  FullTextGrams which = FullTextGrams::kIndexWords) {
  std::vector<std::u16string_view> views;
  MakeFullTextGrams(text, n, which, views);
  return std::vector<std::u16string>(views.begin(), views.end());
}
using G = std::vector<std::u16string>;

TEST(FullTextGramsTest, IndexWordsOfEachLineEndWithItsShorterTails) {
  // Every position of a line gives the next n units, or the rest of the line.
  EXPECT_EQ(Grams(u"abcde\nfg", 4), (G{u"abcd", u"bcde", u"cde", u"de", u"e", u"fg", u"g"}));
  // A text shorter than n gives all its suffixes; one character gives itself.
  EXPECT_EQ(Grams(u"abc", 4), (G{u"abc", u"bc", u"c"}));
  EXPECT_EQ(Grams(u"x", 4), (G{u"x"}));
  // Each gram once per text.
  EXPECT_EQ(Grams(u"aaaaaa", 4), (G{u"a", u"aa", u"aaa", u"aaaa"}));
  // Line breaks at the end or in a row give nothing; a CR is an ordinary unit.
  EXPECT_EQ(Grams(u"ab\n\n\ncd\n\n", 4), (G{u"ab", u"b", u"cd", u"d"}));
  EXPECT_EQ(Grams(u"a\r\n", 4), (G{u"\r", u"a\r"}));
  EXPECT_TRUE(Grams(u"", 4).empty());
  EXPECT_TRUE(Grams(u"\n\n", 4).empty());
}

TEST(FullTextGramsTest, GramsAreSortedByCodeUnitsWithSurrogatesCut) {
  // U+20BB7 is two units; the 4-grams cut it like any other unit.
  const std::u16string text = u"x\U00020BB7yz";
  const G grams = Grams(text, 4);
  EXPECT_EQ(grams.size(), 5u);
  EXPECT_TRUE(std::is_sorted(grams.begin(), grams.end()));
  EXPECT_EQ(grams.back(), text.substr(2));  // the low surrogate alone begins the last
}

TEST(FullTextGramsTest, QueryGramsAreTheFullLengthOnesOfEachLine) {
  EXPECT_EQ(Grams(u"abcdef", 4, FullTextGrams::kQueryGrams), (G{u"abcd", u"bcde", u"cdef"}));
  EXPECT_EQ(Grams(u"abcabcab", 4, FullTextGrams::kQueryGrams), (G{u"abca", u"bcab", u"cabc"}));
  EXPECT_TRUE(Grams(u"abc", 4, FullTextGrams::kQueryGrams).empty());
  EXPECT_EQ(Grams(u"abcd\nxy", 4, FullTextGrams::kQueryGrams), (G{u"abcd"}));
}

TEST(FullTextGramsTest, LengthIsKeptWithinFourToTen) {
  EXPECT_EQ(ClampFullTextGram(0), 4u);
  EXPECT_EQ(ClampFullTextGram(-3), 4u);
  EXPECT_EQ(ClampFullTextGram(7), 7u);
  EXPECT_EQ(ClampFullTextGram(11), 10u);
  EXPECT_EQ(ClampFullTextGram(int64_t(1) << 40), 10u);
  // A length of 0 or 2 reaching the maker is 4 there too.
  EXPECT_EQ(Grams(u"abcde", 0), Grams(u"abcde", 4));
  EXPECT_EQ(Grams(u"abcdefghijklm", 99, FullTextGrams::kQueryGrams),
            (G{u"abcdefghij", u"bcdefghijk", u"cdefghijkl", u"defghijklm"}));
}

}  // namespace
