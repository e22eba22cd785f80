/*
 * Builds menus from small sets and a lookup backed by a map, then checks captions, tags and keys,
 * and what a tag resolves to. The last two tests turn to the editing of sets: the check rows of a
 * set, the ids taken from them, and where a dragged set lands.
 */
#include "viewer/dic_menu.h"

#include <gtest/gtest.h>

#include <map>

#include "viewer/dic_set_edit.h"

namespace {

// The lookup owns the names, moved into its closure, so it can outlive the argument.
DictionaryNameLookup Open(std::map<uint32_t, std::string> names) {
  return [names = std::move(names)](uint32_t id) -> std::optional<std::string> {
    auto it = names.find(id);
    if (it == names.end()) return std::nullopt;
    return it->second;
  };
}

TEST(DicMenu, CaptionsTagsAndKeysFollowTheSetsAndDictionaries) {
  const std::vector<VRDicSet> sets = {{kAllDictionariesSetName, {4, 9}}, {"mine", {9}}};
  const auto items = BuildDicMenu(sets, Open({{4, "four"}, {9, "nine"}}));
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[0].caption, u"すべての辞書(&A)");
  EXPECT_EQ(items[0].tag, 0);
  EXPECT_EQ(items[0].functionKey, 2);
  EXPECT_TRUE(items[1].separator);
  // The separator before it takes no number, so this set gets B and F3 right after set 0's A and
  // F2.
  EXPECT_EQ(items[2].caption, u"mine(&B)");
  EXPECT_EQ(items[2].tag, -1);
  EXPECT_EQ(items[2].functionKey, 3);
  EXPECT_TRUE(items[3].separator);
  EXPECT_EQ(items[4].caption, u"four(&C)");
  EXPECT_EQ(items[4].tag, 4);
  EXPECT_EQ(items[4].functionKey, 4);
  EXPECT_EQ(items[5].caption, u"nine(&D)");
  EXPECT_EQ(items[5].functionKey, 5);

  // Without further sets: one separator; ids not open get no item.
  const auto plain = BuildDicMenu({{"all", {4, 3, 9}}}, Open({{4, "four"}, {9, "nine"}}));
  ASSERT_EQ(plain.size(), 4u);
  EXPECT_TRUE(plain[1].separator);
  EXPECT_EQ(plain[2].caption, u"four(&B)");
  // Id 3 is skipped without using up a letter, so C follows B directly.
  EXPECT_EQ(plain[3].caption, u"nine(&C)");
}

TEST(DicMenu, FortyDictionariesRunOutOfKeysAndAccelerators) {
  std::vector<VRDicSet> sets = {{"all", {}}};
  std::map<uint32_t, std::string> names;
  for (uint32_t id = 1; id <= 40; ++id) {
    sets[0].ids.push_back(id);
    names[id] = "d" + std::to_string(id);
  }
  const auto items = BuildDicMenu(sets, Open(names));
  std::vector<DicMenuItem> real;
  for (const auto& i : items)
    if (!i.separator) real.push_back(i);
  // Set 0's item and 40 dictionaries. With the separator filtered out, real[n] for n from 1 is the
  // dictionary with id n.
  ASSERT_EQ(real.size(), 41u);
  // Index 0 has F2, so index 10 gets F12, the last key, and index 11 gets none.
  EXPECT_EQ(real[10].functionKey, 12);
  EXPECT_EQ(real[11].functionKey, 0);
  EXPECT_EQ(real[25].caption, u"d25(&Z)");
  // Accelerators advance by character code, so '[' comes after 'Z' and 'a' is reached at index 32,
  // the 33rd item.
  EXPECT_EQ(real[26].caption, u"d26(&[)");
  EXPECT_EQ(real[31].caption, u"d31(&`)");
  EXPECT_EQ(real[32].caption, u"d32(&a)");
  EXPECT_EQ(real[33].caption, u"d33");
}

// A name is shown as written: its ampersands are no accelerator marks, in
// the items that have one of their own and in those past the 33rd.
TEST(DicMenu, AnAmpersandOfANameIsShownAsWritten) {
  std::vector<VRDicSet> sets = {{"all", {1}}, {"A&B", {}}};
  std::map<uint32_t, std::string> names = {{1, "t-->\"<!--&amp;"}};
  for (uint32_t id = 2; id <= 40; ++id) {
    sets[0].ids.push_back(id);
    names[id] = "R&D " + std::to_string(id);
  }
  const auto items = BuildDicMenu(sets, Open(names));
  std::vector<DicMenuItem> real;
  for (const auto& i : items)
    if (!i.separator) real.push_back(i);
  // Two sets and 40 dictionaries: index 1 is "A&B", index 2 the dictionary with id 1, index 41 the
  // one with id 40.
  ASSERT_EQ(real.size(), 42u);
  EXPECT_EQ(real[1].caption, u"A&&B(&B)");
  EXPECT_EQ(real[2].caption, u"t-->\"<!--&&amp;(&C)");
  EXPECT_EQ(real[3].caption, u"R&&D 2(&D)");
  EXPECT_EQ(real[41].caption, u"R&&D 40");
  // The caption of the window takes the name itself.
  EXPECT_EQ(DicMenuItemName(sets, 1, Open(names)), u"t-->\"<!--&amp;");
  // Names looked up by tag do not pass through AsCaptionText, so the ampersand stays single here.
  EXPECT_EQ(DicMenuItemName(sets, -1, Open(names)), u"A&B");
}

TEST(DicMenu, CheckedItemSearchIdsAndNames) {
  const std::vector<VRDicSet> sets = {{"all", {4, 9}}, {"s1", {}}, {"s2", {9, 77}}};
  const auto open = Open({{4, "four"}, {9, "nine"}});
  const auto items = BuildDicMenu(sets, open);
  // The items are set 0, a separator, s1, s2, a separator, four and nine, so tag -2 is found at
  // index 3.
  EXPECT_EQ(DicMenuItemToCheck(items, -2), 3u);
  EXPECT_EQ(DicMenuItemToCheck(items, -3), 0u);  // the set is gone
  EXPECT_EQ(items[DicMenuItemToCheck(items, 9)].tag, 9);
  EXPECT_EQ(DicMenuSearchIds(sets, 0), (std::vector<uint32_t>{4, 9}));
  EXPECT_EQ(DicMenuSearchIds(sets, -2), (std::vector<uint32_t>{9, 77}));  // not-open ids stay
  EXPECT_TRUE(DicMenuSearchIds(sets, -1).empty());
  EXPECT_TRUE(DicMenuSearchIds(sets, -7).empty());
  EXPECT_EQ(DicMenuSearchIds(sets, 4), (std::vector<uint32_t>{4}));
  EXPECT_EQ(DicMenuItemName(sets, 9, open), u"nine");
  // Id 5 is unknown to the lookup, which gives an empty name.
  EXPECT_EQ(DicMenuItemName(sets, 5, open), u"");
  EXPECT_EQ(DicMenuItemName(sets, -2, open), u"s2");
  EXPECT_EQ(DicMenuItemName(sets, 0, open), u"all");
}

TEST(DicSetEdit, RowsOfASetAndWhatASaveTakes) {
  const std::vector<VRDicSet> sets = {{"all", {7, 1}}, {"s1", {}}, {"s2", {7, 3}}};
  const auto open = Open({{1, "one"}, {7, "seven"}});
  const std::vector<uint32_t> openIds = {1, 7};
  using S = DicRowState;
  // In set 0 the rows are grayed and follow the set's own order, 7 before 1.
  EXPECT_EQ(DicCheckRows(sets, 0, openIds, open),
            (std::vector<DicCheckRow>{{7, "seven", S::kGrayed}, {1, "one", S::kGrayed}}));
  // Id 3 belongs to the set but is not open, so it gets no row; the set's open ids come first,
  // then the other open ones.
  EXPECT_EQ(DicCheckRows(sets, 2, openIds, open),
            (std::vector<DicCheckRow>{{7, "seven", S::kChecked}, {1, "one", S::kUnchecked}}));
  // An empty set leaves the order to openIds, so 1 comes before 7.
  EXPECT_EQ(DicCheckRows(sets, 1, openIds, open),
            (std::vector<DicCheckRow>{{1, "one", S::kUnchecked}, {7, "seven", S::kUnchecked}}));
  // A grayed row counts as taken just like a checked one; only the unchecked id 1 is left out.
  EXPECT_EQ(IdsOfCheckedRows({{7, "", S::kGrayed}, {1, "", S::kUnchecked}, {2, "", S::kChecked}}),
            (std::vector<uint32_t>{7, 2}));
}

TEST(DicSetEdit, MovingSets) {
  // Sets 0, A, B, C: C onto A gives 0, C, A, B.
  std::vector<std::string> v = {"0", "A", "B", "C"};
  ASSERT_EQ(DicSetDropTarget(3, 1, 4), 1u);
  MoveElement(v, 3, 1);
  EXPECT_EQ(v, (std::vector<std::string>{"0", "C", "A", "B"}));
  // Set 0 keeps row 0, so a drop there aims for row 1. A set already on row 1 would not move,
  // hence no target; the one from row 2 does move.
  EXPECT_EQ(DicSetDropTarget(1, 0, 4), std::nullopt);  // row 1 onto row 0: nothing
  EXPECT_EQ(DicSetDropTarget(2, 0, 4), 1u);            // onto row 0 lands on row 1
  EXPECT_EQ(DicSetDropTarget(1, std::nullopt, 4), 3u);  // below the rows: the end
  EXPECT_EQ(DicSetDropTarget(0, 2, 4), std::nullopt);   // set 0 is never dragged
}

}  // namespace
