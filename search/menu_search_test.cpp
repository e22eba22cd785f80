/*
 * Runs the menu search and the random entry through CVRSearchEngine against fake dictionaries held
 * in a registry. The fakes supply menus and item counts and record the positions asked of them, so
 * results can be checked against the actual draws.
 */
#include <gtest/gtest.h>

#include "search/search_engine.h"
#include "tests/support/search_test_support.h"

namespace {

using search_test::FakeDictionary;
using search_test::Row;
using search_test::Rows;

TEST(MenuSearchTest, CollectsAndSortsMenus) {
  DictionaryRegistry registry;
  auto a = std::make_unique<FakeDictionary>(1);
  // Item 5 stands before item 4 under the same headword, so a sort that also compared item ids
  // would fail the cases.
  a->menu = {{"目次", 5}, {"付録", 6}, {"目次", 4}};
  auto b = std::make_unique<FakeDictionary>(2);
  b->menu = {{"目次", 9}, {"Appendix", 1}};
  registry.Set(1, std::move(a));
  registry.Set(2, std::move(b));
  registry.Set(3, std::make_unique<FakeDictionary>(3));  // no menu
  CVRSearchEngine engine(registry);

  // An id given twice contributes its menu twice. Id 3 has an empty menu and 77 is not registered,
  // and neither adds a hit.
  struct Case {
    std::vector<uint32_t> ids;
    std::vector<Row> hits;
  } cases[] = {
      // Equal headwords keep the order of the ids, then the dictionary's order.
      {{2, 1}, {{"Appendix", 2, 1}, {"付録", 1, 6}, {"目次", 2, 9}, {"目次", 1, 5}, {"目次", 1, 4}}},
      {{1, 1}, {{"付録", 1, 6}, {"付録", 1, 6}, {"目次", 1, 5}, {"目次", 1, 4}, {"目次", 1, 5}, {"目次", 1, 4}}},
      {{3, 77}, {}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    std::vector<VRSearchResultItem> hits;
    EXPECT_EQ(engine.MenuSearch(c.ids, hits), static_cast<int>(c.hits.size()));
    EXPECT_EQ(Rows(hits), c.hits);
  }
}

TEST(MenuSearchTest, RandomEntry) {
  DictionaryRegistry registry;
  auto five = std::make_unique<FakeDictionary>(1);
  five->itemCount = 5;
  // The registry takes ownership below, so this pointer is kept to read askedPositions later. It
  // stays usable while the registry holds the dictionary.
  FakeDictionary* fiveRaw = five.get();
  auto empty = std::make_unique<FakeDictionary>(2);
  FakeDictionary* emptyRaw = empty.get();
  auto noNav = std::make_unique<FakeDictionary>(3);
  noNav->noNavigation = true;
  registry.Set(1, std::move(five));
  registry.Set(2, std::move(empty));
  registry.Set(3, std::move(noNav));
  CVRSearchEngine engine(registry);
  // A fixed seed makes the draws repeatable.
  SeedSearchRandom(12345);

  std::vector<VRSearchResultItem> hits;
  EXPECT_FALSE(engine.RandomSearch({}, hits));
  for (int i = 0; i < 20; ++i) {
    hits.clear();
    ASSERT_TRUE(engine.RandomSearch({1}, hits));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].headword, u"random");
    EXPECT_EQ(hits[0].dicId, 1u);
    // The fake's item id is 1000 plus the position, so position 3 must come back as 1003.
    EXPECT_EQ(hits[0].itemId, 1000 + fiveRaw->askedPositions.back());
    EXPECT_LT(fiveRaw->askedPositions.back(), 5u);
  }
  // Cleared so that the last emptiness check covers all the refused calls that follow.
  hits.clear();
  EXPECT_FALSE(engine.RandomSearch({2}, hits));  // count 0: position 0 asked and refused
  EXPECT_EQ(emptyRaw->askedPositions, std::vector<uint32_t>{0});
  EXPECT_FALSE(engine.RandomSearch({3}, hits));   // navigation not offered: no exception
  EXPECT_FALSE(engine.RandomSearch({77}, hits));  // not registered
  EXPECT_TRUE(hits.empty());

  for (int i = 0; i < 100; ++i) EXPECT_LE(NextSearchRandom(), 0x7FFFFFFFu);
}

}  // namespace
