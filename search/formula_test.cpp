#include "search/formula.h"

#include <gtest/gtest.h>

#include "tests/support/search_test_support.h"

namespace {

using search_test::Row;
using search_test::Rows;

using Set = std::vector<VRSearchResultItem>;

Set Hits(const char* word, std::initializer_list<std::pair<uint32_t, uint32_t>> ids) {
  Set s;
  for (auto [d, i] : ids) s.push_back(VRSearchResultItem{search_test::W(word), d, i});
  return s;
}

// Cuts a formula written as text: a capital letter is that operand's set,
// "N" an operand token without a set, every other character but a space an
// operator or parenthesis token.
std::vector<VRLogicalOperationElement> Tokens(const char* text, std::map<char, Set>& sets) {
  std::vector<VRLogicalOperationElement> out;
  for (const char* p = text; *p; ++p) {
    if (*p == ' ') continue;
    if (*p == 'N') {
      out.emplace_back(nullptr, 0);
    } else if (*p >= 'A' && *p <= 'Z') {
      out.emplace_back(&sets[*p], 0);
    } else {
      out.emplace_back(nullptr, *p);
    }
  }
  return out;
}

TEST(FormulaTest, TokenPriority) {
  EXPECT_EQ(VRLogicalOperationElement(nullptr, '&').priority, 1);
  EXPECT_EQ(VRLogicalOperationElement(nullptr, '|').priority, 1);
  EXPECT_EQ(VRLogicalOperationElement(nullptr, '(').priority, 0);
  EXPECT_EQ(VRLogicalOperationElement(nullptr, '^').priority, 0);
}

TEST(FormulaTest, EvaluatesFormulas) {
  // A = {1/1, 1/2, 2/5}, B = {1/2, 2/5, 3/1} (B's 1/2 under another word),
  // C = {1/2, 3/1}.
  std::map<char, Set> sets;
  sets['A'] = Hits("a", {{1, 1}, {1, 2}, {2, 5}});
  sets['B'] = Hits("b", {{1, 2}, {2, 5}, {3, 1}});
  sets['C'] = Hits("c", {{1, 2}, {3, 1}});
  const std::vector<Row> kUnchanged = {{"old", 9, 9}};
  struct Case {
    const char* formula;
    bool ok;
    std::vector<Row> hits;
  } cases[] = {
      {"A", true, {{"a", 1, 1}, {"a", 1, 2}, {"a", 2, 5}}},
      {"((A))", true, {{"a", 1, 1}, {"a", 1, 2}, {"a", 2, 5}}},
      {"A&A", true, {{"a", 1, 1}, {"a", 1, 2}, {"a", 2, 5}}},
      {"A|A", true, {{"a", 1, 1}, {"a", 1, 2}, {"a", 2, 5}}},
      {"A&B", true, {{"a", 1, 2}, {"a", 2, 5}}},
      {"B&A", true, {{"b", 1, 2}, {"b", 2, 5}}},
      {"A|B", true, {{"a", 1, 1}, {"a", 1, 2}, {"a", 2, 5}, {"b", 3, 1}}},
      {"B|A", true, {{"a", 1, 1}, {"b", 1, 2}, {"b", 2, 5}, {"b", 3, 1}}},
      // & and | bind equally, left to right; parentheses bind tighter.
      {"A|B&C", true, {{"a", 1, 2}, {"b", 3, 1}}},       // (A|B)&C
      {"C&B|A", true, {{"a", 1, 1}, {"c", 1, 2}, {"a", 2, 5}, {"c", 3, 1}}},  // (C&B)|A
      {"A&(B|C)", true, {{"a", 1, 2}, {"a", 2, 5}}},
      {"A|B)&C", true, {{"a", 1, 2}, {"b", 3, 1}}},      // unbalanced: (A|B)&C
      {"(A&B", true, {{"a", 1, 2}, {"a", 2, 5}}},
      // Postfix and prefix order evaluate too: the operator waits.
      {"A B &", true, {{"a", 1, 2}, {"a", 2, 5}}},
      {"& A B", true, {{"a", 1, 2}, {"a", 2, 5}}},
      // Failures: hits keep their old content unless exactly one set is left.
      {"A&B C", false, kUnchanged},
      {"", false, kUnchanged},
      {"&", false, kUnchanged},
      {"A&", false, {{"a", 1, 1}, {"a", 1, 2}, {"a", 2, 5}}},
      {"&A", false, {{"a", 1, 1}, {"a", 1, 2}, {"a", 2, 5}}},
      {"A^B", false, kUnchanged},
      {"A B^C", false, {{"a", 1, 1}, {"a", 1, 2}, {"a", 2, 5}}},  // ^ takes B and C, A is left
      {"A&N", false, {{"a", 1, 1}, {"a", 1, 2}, {"a", 2, 5}}},  // no set: an operator of priority 0
  };
  for (const Case& c : cases) {
    Set hits = Hits("old", {{9, 9}});
    auto formula = Tokens(c.formula, sets);
    EXPECT_EQ(EvaluateFormula(formula, hits), c.ok) << c.formula;
    EXPECT_EQ(Rows(hits), c.hits) << c.formula;
  }
  EXPECT_EQ(Rows(sets['A']), (std::vector<Row>{{"a", 1, 1}, {"a", 1, 2}, {"a", 2, 5}}));  // inputs only read
}

TEST(FormulaTest, ResultMayBeOneOfTheOperands) {
  Set a = Hits("a", {{1, 1}, {2, 2}});
  Set b = Hits("b", {{2, 2}});
  std::vector<VRLogicalOperationElement> f = {{&a, 0}, {nullptr, '&'}, {&b, 0}};
  ASSERT_TRUE(EvaluateFormula(f, a));
  EXPECT_EQ(Rows(a), (std::vector<Row>{{"a", 2, 2}}));
  std::vector<VRLogicalOperationElement> single = {{&b, 0}};
  ASSERT_TRUE(EvaluateFormula(single, b));
  EXPECT_EQ(Rows(b), (std::vector<Row>{{"b", 2, 2}}));
}

TEST(FormulaTest, SortAndUniqueKeepsFirstOfEachEntry) {
  Set s = {{u"x", 2, 1}, {u"y", 1, 7}, {u"z", 2, 1}, {u"w", 1, 7}, {u"v", 0xFFFFFFFF, 0}};
  SortAndUniqueHits(s);
  EXPECT_EQ(Rows(s), (std::vector<Row>{{"y", 1, 7}, {"x", 2, 1}, {"v", 0xFFFFFFFF, 0}}));
}

}  // namespace
