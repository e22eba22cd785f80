/*
 * Checks the two comparisons, the display sort and the row groupings on small hand-written hit
 * lists, then on 500 generated hits. Describe flattens a list into one string, so a single
 * comparison covers headword, dictionary, item and order together. The groupings run on the sorted
 * list because their indices are positions in it. The last test rebuilds the expected order the
 * slow way, one group per headword and one pass per dictionary, and compares it with the sort.
 */
#include "search/hit_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

std::vector<VRSearchResultItem> Hits(std::initializer_list<VRSearchResultItem> list) { return list; }

// Each headword unit is cut to its low byte, which is enough to tell this file's headwords apart:
// U+FF41 comes out as 'A', while the other generated letters stay within 'a' to 'g'.
std::string Describe(const std::vector<VRSearchResultItem>& hits) {
  std::string s;
  for (const auto& h : hits) {
    for (char16_t c : h.headword) s.push_back(char(c));
    s += "/" + std::to_string(h.dicId) + "/" + std::to_string(h.itemId) + " ";
  }
  return s;
}

TEST(HitOrderTest, WStringLessIsCodeUnitOrder) {
  // Units are compared, not code points: the lone surrogate 0xD800 sorts before U+E000, although a
  // surrogate pair stands for a code point above it.
  struct Case {
    std::u16string a, b;
    bool less;
  } cases[] = {
      {u"", u"", false}, {u"", u"a", true},      {u"a", u"", false},       {u"AB", u"ABC", true},
      {u"B", u"a", true}, {u"Z", u"\u00C9", true}, {u"\u3042", u"\u30A2", true}, {u"\u30A2", u"\uFF41", true},
      {std::u16string(1, char16_t(0xD800)), u"\uE000", true}, {u"\uFFFF", std::u16string(1, char16_t(0xD800)), false}, {u"abc", u"abc", false},
  };
  for (const Case& c : cases) EXPECT_EQ(WStringLess(c.a, c.b), c.less);
}

TEST(HitOrderTest, ResultItemLessIgnoresHeadwords) {
  EXPECT_TRUE(ResultItemLess({u"x", 1, 9}, {u"a", 2, 0}));
  EXPECT_FALSE(ResultItemLess({u"a", 2, 0}, {u"x", 1, 9}));
  EXPECT_FALSE(ResultItemLess({u"a", 0xFFFFFFFF, 1}, {u"b", 1, 1}));  // unsigned
  EXPECT_FALSE(ResultItemLess({u"a", 3, 4}, {u"b", 3, 4}));
  EXPECT_FALSE(ResultItemLess({u"b", 3, 4}, {u"a", 3, 4}));
}

TEST(HitOrderTest, SortAndGroupForDisplay) {
  auto hits = Hits({{u"b", 3, 1}, {u"a", 7, 5}, {u"a", 3, 2}, {u"b", 7, 4}, {u"a", 7, 1}, {u"a", 9, 1}});
  EXPECT_EQ(SortResultsByHeadword({7, 3}, hits), 0);
  // Item 5 stays before item 1: the order the search gave; dictionary 9 is gone.
  EXPECT_EQ(Describe(hits), "a/7/5 a/7/1 a/3/2 b/7/4 b/3/1 ");

  // The row present beforehand must vanish, since the grouping clears its output first. Dictionary
  // 5 is chosen but has no hits, so two rows remain.
  std::vector<VREachDicListItem> dicRows{{1, {1}, true}};
  GroupResultsByDictionary(hits, {7, 3, 5}, dicRows);
  ASSERT_EQ(dicRows.size(), 2u);
  EXPECT_EQ(dicRows[0].dicId, 7u);
  EXPECT_EQ(dicRows[0].indices, (std::vector<uint32_t>{0, 1, 3}));
  EXPECT_EQ(dicRows[1].dicId, 3u);
  EXPECT_EQ(dicRows[1].indices, (std::vector<uint32_t>{2, 4}));
  EXPECT_FALSE(dicRows[0].expanded);

  std::vector<VREachWordListItem> wordRows;
  GroupResultsByWord(hits, wordRows);
  ASSERT_EQ(wordRows.size(), 2u);
  EXPECT_EQ(wordRows[0].headword, u"a");
  EXPECT_EQ(wordRows[0].indices, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(wordRows[1].indices, (std::vector<uint32_t>{3, 4}));

  // A dictionary not chosen is in no row; an id chosen twice gives one row
  // and does not copy hits.
  auto twice = Hits({{u"a", 9, 1}, {u"a", 7, 2}});
  // The index is 1, not 0: positions count the hits of dictionaries that are not chosen too.
  GroupResultsByDictionary(twice, {7, 7}, dicRows);
  ASSERT_EQ(dicRows.size(), 1u);
  EXPECT_EQ(dicRows[0].indices, (std::vector<uint32_t>{1}));
  SortResultsByHeadword({7, 7}, twice);
  EXPECT_EQ(Describe(twice), "a/7/2 ");
}

TEST(HitOrderTest, GroupingEdgeCases) {
  std::vector<VREachWordListItem> rows;
  // 'A' is 0x41 and 'a' is 0x61, so the capitalised word moves to the front, and the two spellings
  // stay separate rows.
  auto cased = Hits({{u"apple", 1, 1}, {u"Apple", 1, 2}});
  SortResultsByHeadword({1}, cased);
  GroupResultsByWord(cased, rows);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].headword, u"Apple");

  // Only neighbours are joined, so the second "a" opens a third row; one row per headword needs
  // sorted hits.
  auto unsorted = Hits({{u"a", 1, 1}, {u"b", 1, 2}, {u"a", 1, 3}});
  GroupResultsByWord(unsorted, rows);
  EXPECT_EQ(rows.size(), 3u);

  std::vector<VRSearchResultItem> none;
  SortResultsByHeadword({1}, none);
  EXPECT_TRUE(none.empty());
  // The three rows of the previous call are still here, so this shows that clearing comes before
  // the early return on empty hits.
  GroupResultsByWord(none, rows);
  EXPECT_TRUE(rows.empty());
  std::vector<VREachDicListItem> dicRows{{1, {}, false}};
  GroupResultsByDictionary(none, {1}, dicRows);
  EXPECT_TRUE(dicRows.empty());
}

// The hits of each chosen dictionary in turn, in the order of `hits` (an id
// chosen twice counts once).
std::vector<VRSearchResultItem> ReferenceByDictionary(const std::vector<uint32_t>& chosen,
                                                      const std::vector<VRSearchResultItem>& hits) {
  std::vector<uint32_t> seen;
  std::vector<VRSearchResultItem> out;
  for (uint32_t id : chosen) {
    if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
    seen.push_back(id);
    for (const auto& h : hits) {
      if (h.dicId == id) out.push_back(h);
    }
  }
  return out;
}

TEST(HitOrderTest, DisplayOrderMatchesGroupingByHeadword) {
  // Many hits over few headwords and dictionaries, some not chosen, one id
  // chosen twice, items in no particular order.
  std::vector<VRSearchResultItem> hits;
  // A fixed seed and wrapping unsigned arithmetic give the same hits on every run.
  uint32_t x = 12345;
  for (int i = 0; i < 500; ++i) {
    x = x * 1103515245u + 12345u;
    // Seven letters, with or without the suffix, give at most 14 headwords, so groups are large
    // and ties within a dictionary are common.
    std::u16string headword(1, char16_t(u'a' + (x >> 8) % 7));
    if (x % 3 == 0) headword.push_back(u'\uFF41');
    hits.push_back({headword, (x >> 12) % 9, (x >> 4) % 50});
  }
  // The repeated 5 keeps its first rank, 0; hits of 1, 3, 4 and 6 must be dropped.
  const std::vector<uint32_t> chosen{5, 0, 8, 5, 2, 7};

  // Reference: group by headword, then each group by dictionary.
  std::map<std::u16string, std::vector<VRSearchResultItem>> groups;
  // The map iterates in code-unit order, as the sort does, and appending keeps the given order
  // inside each group.
  for (const auto& h : hits) groups[h.headword].push_back(h);
  std::vector<VRSearchResultItem> want;
  for (const auto& [headword, group] : groups) {
    for (auto& h : ReferenceByDictionary(chosen, group)) want.push_back(h);
  }
  auto sorted = hits;
  EXPECT_EQ(SortResultsByHeadword(chosen, sorted), 0);
  EXPECT_EQ(Describe(sorted), Describe(want));

  auto byDictionary = hits;
  OrderByChosenDictionaries(chosen, byDictionary);
  EXPECT_EQ(Describe(byDictionary), Describe(ReferenceByDictionary(chosen, hits)));
}

}  // namespace
