#include "viewer/result_lists.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>

#include "common/encoding.h"
#include "tests/support/search_test_support.h"
#include "tests/support/headword_dictionary.h"

namespace {

using search_test::FakeDictionary;

// Hits in display order: dictionary A (id 1) holds three, B (id 2) two; the
// dictionaries are chosen in the order B, A.
class ResultListsTest : public testing::Test {
 protected:
  void SetUp() override {
    hits_ = {{u"APPLE", 1, 10}, {u"APPLE", 2, 20}, {u"BANANA", 1, 11}, {u"CHERRY", 1, 12}, {u"CHERRY", 2, 21}};
    for (uint32_t id : {1u, 2u}) {
      auto dic = std::make_unique<FakeDictionary>(id);
      dic->displayName = id == 1 ? "A" : "";  // B has no name: its row is a group all the same
      registry_.Set(id, std::move(dic));
    }
  }

  static std::vector<ResultRow> Rows(const EachDicResultList& list) {
    std::vector<ResultRow> rows;
    for (size_t i = 0; i < list.rowCount(); ++i) rows.push_back(list.row(i));
    return rows;
  }

  static ResultRow G(uint32_t i) { return {ResultRowKind::kGroup, i}; }
  static ResultRow H(uint32_t i) { return {ResultRowKind::kHit, i}; }

  DictionaryRegistry registry_;
  std::vector<VRSearchResultItem> hits_;
};

TEST_F(ResultListsTest, ByDictionaryGroupsExpandAndCollapseBelowTheirRow) {
  std::vector<VREachDicListItem> groups;
  GroupResultsByDictionary(hits_, {2, 1}, groups);
  EachDicResultList list(groups);
  list.Fill();
  EXPECT_EQ(Rows(list), (std::vector<ResultRow>{G(0), G(1)}));
  EXPECT_TRUE(list.IsGroupRow(0));  // empty caption, still a group

  // A press right of the glyph toggles nothing.
  EXPECT_FALSE(list.Press(1, 20, 12));
  EXPECT_FALSE(list.PendingChange());

  // The glyph of A: three hit rows below it, in the group's order.
  EXPECT_TRUE(list.Press(1, 3, 12));
  EXPECT_TRUE(groups[1].expanded);
  auto change = list.PendingChange();
  ASSERT_TRUE(change);
  EXPECT_EQ(change->row, 1u);
  EXPECT_EQ(change->count, 3u);
  EXPECT_TRUE(change->expand);
  list.ApplyPendingToggle();
  EXPECT_EQ(Rows(list), (std::vector<ResultRow>{G(0), G(1), H(0), H(2), H(3)}));
  EXPECT_EQ(list.pendingToggleRow(), -1);

  // B opens above it; then A closes again, taking exactly its rows.
  ASSERT_TRUE(list.Press(0, 0, 12));
  list.ApplyPendingToggle();
  EXPECT_EQ(Rows(list), (std::vector<ResultRow>{G(0), H(1), H(4), G(1), H(0), H(2), H(3)}));
  ASSERT_TRUE(list.Press(3, 0, 12));
  EXPECT_FALSE(groups[1].expanded);
  list.ApplyPendingToggle();
  EXPECT_EQ(Rows(list), (std::vector<ResultRow>{G(0), H(1), H(4), G(1)}));

  // A hit row or no row never toggles.
  EXPECT_FALSE(list.Press(1, 0, 12));
  EXPECT_FALSE(list.Press(-1, 0, 12));
  EXPECT_FALSE(list.Press(99, 0, 12));

  // A selected group gives all its hits, a selected hit row its own; a hit
  // of a selected group that is selected as well comes twice.
  std::vector<VRDicEntry> entries;
  list.CollectEntries({0, 2, 3}, hits_, entries);
  EXPECT_EQ(entries, (std::vector<VRDicEntry>{{2, 20}, {2, 21}, {2, 21}, {1, 10}, {1, 11}, {1, 12}}));
  EXPECT_EQ(list.selection(), (std::vector<size_t>{0, 2, 3}));

  // Refilling forgets the rows, the flags and the selection.
  list.Fill();
  EXPECT_EQ(Rows(list), (std::vector<ResultRow>{G(0), G(1)}));
  EXPECT_FALSE(groups[0].expanded);
  EXPECT_TRUE(list.selection().empty());
}

TEST_F(ResultListsTest, ByWordGroupsAndTheFlatList) {
  std::vector<VREachWordListItem> groups;
  GroupResultsByWord(hits_, groups);
  EachWordResultList list(groups);
  list.Fill();
  ASSERT_EQ(list.rowCount(), 3u);
  EXPECT_EQ(list.GroupOfRow(2)->headword, u"CHERRY");
  ASSERT_TRUE(list.Press(2, 0, 10));
  list.ApplyPendingToggle();
  std::vector<VRDicEntry> entries;
  list.CollectEntries({3, 4}, hits_, entries);
  EXPECT_EQ(entries, (std::vector<VRDicEntry>{{1, 12}, {2, 21}}));

  entries.clear();
  FlatListEntries({0, 2, 99}, hits_, entries);
  EXPECT_EQ(entries, (std::vector<VRDicEntry>{{1, 10}, {1, 11}}));

  list.Clear();
  EXPECT_EQ(list.rowCount(), 0u);
  EXPECT_EQ(list.GroupOfRow(0), nullptr);
}

// The rows that hold hits chosen before the lists were filled anew: whole
// groups as their group rows when they were chosen so, else their hit rows
// with their groups opened; none (and the rows as they were) when one of
// them is not there.
TEST_F(ResultListsTest, TheRowsOfHitsChosenBeforeAreFoundAgain) {
  EXPECT_EQ(FlatListRowsOf({hits_[4], hits_[1]}, hits_), (std::vector<size_t>{1, 4}));
  EXPECT_EQ(FlatListRowsOf({{u"APPLE", 2, 99}}, hits_), std::nullopt);
  EXPECT_EQ(FlatListRowsOf({{u"BANANA", 2, 20}}, hits_), std::nullopt);  // the headword counts too
  EXPECT_EQ(FlatListRowsOf({hits_[0], hits_[0]}, hits_), std::nullopt);  // each hit once

  std::vector<VREachDicListItem> groups;
  GroupResultsByDictionary(hits_, {2, 1}, groups);  // B (hits 1, 4), then A (0, 2, 3)
  EachDicResultList list(groups);
  list.Fill();
  EXPECT_EQ(list.RowsOf({hits_[1], hits_[4]}, hits_, true), (std::vector<size_t>{0}));
  EXPECT_EQ(Rows(list), (std::vector<ResultRow>{G(0), G(1)}));
  // Hit rows: A opened below its row.
  EXPECT_EQ(list.RowsOf({hits_[2]}, hits_, false), (std::vector<size_t>{3}));
  EXPECT_EQ(Rows(list), (std::vector<ResultRow>{G(0), G(1), H(0), H(2), H(3)}));
  EXPECT_TRUE(groups[1].expanded);
  // A group that is not whole gives hit rows even when groups were chosen.
  list.Fill();
  EXPECT_EQ(list.RowsOf({hits_[1], hits_[0]}, hits_, true), (std::vector<size_t>{1, 4}));
  EXPECT_EQ(Rows(list), (std::vector<ResultRow>{G(0), H(1), H(4), G(1), H(0), H(2), H(3)}));
  list.Fill();
  EXPECT_EQ(list.RowsOf({hits_[1], {u"X", 1, 1}}, hits_, false), std::nullopt);
  EXPECT_EQ(Rows(list), (std::vector<ResultRow>{G(0), G(1)}));
}

}  // namespace

namespace {

using test_support::HeadwordDictionary;

TEST(WrittenHeadwordTest, ThePartOfTheHeadwordWhoseIndexFormIsTheKey) {
  const struct {
    std::u16string written, key;
    std::optional<std::u16string> part;
  } cases[] = {
      {u"猫カフェ【ねこカフェ】", u"猫かふぇ", u"猫カフェ"},
      {u"猫カフェ【ねこカフェ】", u"ねこかふぇ", u"ねこカフェ"},  // found by its reading
      {u"猫タワー", u"猫たわー", u"猫タワー"},
      {u"Café au lait", u"CAFEAULAIT", u"Café au lait"},
      {u"Café au lait", u"CAFÉ AU LAIT", u"Café au lait"},
      {u"ｅ－ｍａｉｌ", u"EMAIL", u"ｅ－ｍａｉｌ"},
      {u" cat", u"CAT", u"cat"},  // no leading separator
      {u"犬", u"猫", std::nullopt},
      {u"猫", u"猫かふぇ", std::nullopt},  // the headword is shorter than the key
      {u"", u"猫", std::nullopt},
      {u"猫", u"", std::nullopt},
      // Every key form of a word finds it: the vu syllables, the hiragana of
      // an input method, the minus sign of the JIS tables.
      {u"ヴァイオリン【ばいおりん】", u"ばいおりん", u"ヴァイオリン"},
      {u"ヴィーナス", u"びーなす", u"ヴィーナス"},
      {u"ゔぁいおりん", u"ばいおりん", u"ゔぁいおりん"},
      {u"ＣＤ−ＲＯＭ【シーディーロム】", u"CD-ROM", u"ＣＤ−ＲＯＭ"},
      {u"ＣＤ－ＲＯＭ", u"CDROM", u"ＣＤ－ＲＯＭ"},
      {u"ｶﾞﾗｽ･ﾄﾞｱ", u"がらすどあ", u"ｶﾞﾗｽ･ﾄﾞｱ"},
      // A part holds whole units: not one of the letters of ß, nor half a
      // syllable.
      {u"Maß", u"MAS", std::nullopt},
      {u"ヴァ", u"ぶ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(WrittenFormOfKey(c.written, c.key), c.part) << WideToUtf8(c.written);
}

TEST(WrittenHeadwordTest, AGroupShowsItsHeadwordAsWrittenOrElseItsKey) {
  DictionaryRegistry registry;
  auto dic = std::make_unique<HeadwordDictionary>(3);
  dic->heads = {{1, "猫カフェ【ねこカフェ】"}, {2, "喫茶店【きっさてん】"}, {3, "<span style=\"font-family:X;\">猫</span>タワー"}};
  registry.Set(3, std::move(dic));
  const std::vector<VRSearchResultItem> hits = {{u"猫かふぇ", 3, 1}, {u"かふぇ", 3, 2}, {u"猫たわー", 3, 3},
                                                {u"猫かふぇ", 9, 1}};
  auto group = [](const char16_t* key, std::vector<uint32_t> indices) {
    return VREachWordListItem{key, std::move(indices), false};
  };
  EXPECT_EQ(WrittenGroupHeadword(registry, group(u"猫かふぇ", {0}), hits, "/p"), u"猫カフェ");
  // A font run of the headword is no part of its letters.
  EXPECT_EQ(WrittenGroupHeadword(registry, group(u"猫たわー", {2}), hits, "/p"), u"猫タワー");
  // A keyword hit whose headword does not hold it keeps the key.
  EXPECT_EQ(WrittenGroupHeadword(registry, group(u"かふぇ", {1}), hits, "/p"), u"かふぇ");
  // The first hit of a dictionary that is not open gives nothing; the next does.
  EXPECT_EQ(WrittenGroupHeadword(registry, group(u"猫かふぇ", {3, 0}), hits, "/p"), u"猫カフェ");
}

// The list lower-cases the key it shows in place of a headword (its capitals
// are the index's), never a headword as written.
TEST(WrittenHeadwordTest, SaysWhetherTheHeadwordIsAsWrittenOrTheKey) {
  DictionaryRegistry registry;
  auto dic = std::make_unique<HeadwordDictionary>(3);
  dic->heads = {{1, "ＣＤ−ＲＯＭ【シーディーロム】"}, {2, "ヴァイオリン"}, {3, "Apple"}};
  registry.Set(3, std::move(dic));
  const std::vector<VRSearchResultItem> hits = {{u"CD-ROM", 3, 1}, {u"ばいおりん", 3, 2}, {u"FRUIT", 3, 3}};
  const struct {
    std::u16string key;
    uint32_t hit;
    std::u16string shown;
    bool written;
  } cases[] = {
      {u"CD-ROM", 0, u"ＣＤ−ＲＯＭ", true},
      {u"ばいおりん", 1, u"ヴァイオリン", true},
      {u"FRUIT", 2, u"FRUIT", false},
  };
  for (const auto& c : cases) {
    bool written = !c.written;
    EXPECT_EQ(WrittenGroupHeadword(registry, {c.key, {c.hit}, false}, hits, "/p", &written), c.shown);
    EXPECT_EQ(written, c.written) << WideToUtf8(c.key);
  }
}

}  // namespace
