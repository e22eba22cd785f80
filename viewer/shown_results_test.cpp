/*
 * Checks the rerun rule, the rerun itself, the hit and list comparisons, the page lookup and the
 * notes on closed dictionaries. FixedBackend stands in for the search engine with canned hits and
 * a call counter, so the expected order and the number of searches are known. Records builds
 * usable list records, which single tests then spoil in one field to make them unusable. Page
 * tests write real files into a temporary folder, because the marker lookup reads from disk.
 */
#include "viewer/shown_results.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/fixtures/temp_dir.h"
#include "tests/support/search_test_support.h"

namespace {

using search_test::W;

NormalSearchRequest Normal(bool fullText, bool incremental) {
  NormalSearchRequest r;
  r.input = u"じ";
  r.fullText = fullText;
  r.incremental = incremental;
  return r;
}

// The first field is a filled forward search, which is not long, so the second field alone decides
// whether the request is.
CustomSearchRequest Custom(int kind, const std::u16string& text) {
  CustomSearchRequest r;
  r.fields = {{kCustomForward, false, u"じ"}, {kind, false, text}};
  return r;
}

TEST(ShownResultsTest, WhichSearchesRunAgain) {
  using Kind = ShownSearch::Kind;
  // Each row goes through RunsAgainAfterChange; the name is printed on failure to tell which row
  // broke.
  const struct {
    const char* name;
    ShownSearch shown;
    bool again;
  } cases[] = {
      {"nothing listed", {Kind::kNone, {}, {}, u""}, false},
      {"menu or random", {Kind::kOther, {}, {}, u""}, false},
      {"normal", {Kind::kNormal, Normal(false, false), {}, u"じ"}, true},
      {"full text", {Kind::kNormal, Normal(true, false), {}, u"じ"}, false},
      {"incremental, full-text button down", {Kind::kNormal, Normal(true, true), {}, u"じ"}, true},
      {"custom forward and backward", {Kind::kCustom, {}, Custom(kCustomBackward, u"しょ"), u""}, true},
      {"custom partial", {Kind::kCustom, {}, Custom(kCustomPartial, u"しょ"), u""}, false},
      {"custom full text", {Kind::kCustom, {}, Custom(kCustomFullText, u"しょ"), u""}, false},
      {"custom partial left empty", {Kind::kCustom, {}, Custom(kCustomPartial, u""), u""}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(RunsAgainAfterChange(c.shown), c.again) << c.name;
}

// Answers every forward search with the same hits, in (dictionary, item) order.
class FixedBackend : public SearchBackend {
 public:
  int Search(const std::u16string&, char kind, bool, const std::vector<uint32_t>& ids,
             std::vector<VRSearchResultItem>& hits) override {
    // Counted before the kind is looked at, so a search that yields no hits still shows in the
    // counter.
    ++searches;
    if (kind != 'f') return 0;
    // Hits of dictionaries outside ids are dropped, which lets a test see which dictionaries were
    // passed to the engine.
    for (const VRSearchResultItem& h : answer)
      if (std::find(ids.begin(), ids.end(), h.dicId) != ids.end()) hits.push_back(h);
    return static_cast<int>(hits.size());
  }
  int SearchWithEndingAdjustment(const std::u16string& q, char kind, bool exact, bool,
                                 const std::vector<uint32_t>& ids, std::vector<VRSearchResultItem>& hits) override {
    // The ending adjustment is ignored, so a request gets the same answer whichever of the two
    // methods it comes through.
    return Search(q, kind, exact, ids, hits);
  }
  int FullTextSearch(const std::u16string&, const std::vector<uint32_t>&, uint32_t,
                     std::vector<VRSearchResultItem>&) override {
    return 0;
  }
  // じてん stands before じしょ here, which is not the display order, so a rerun that skipped the sort
  // would fail the test.
  std::vector<VRSearchResultItem> answer = {{u"じてん", 1, 4}, {u"じしょ", 1, 9}, {u"じしょ", 2, 3}};
  int searches = 0;
};

// Status "OK" with the forward index switched on makes a record usable; changing either one is how
// the tests below turn a record into one that cannot be opened.
std::vector<VRDicListDBItem> Records(std::initializer_list<uint32_t> ids) {
  std::vector<VRDicListDBItem> list;
  for (uint32_t id : ids) {
    VRDicListDBItem r;
    r.id = id;
    r.status = "OK";
    r.useForwardIndex = 1;
    list.push_back(r);
  }
  return list;
}

using Hit = std::tuple<std::string, uint32_t, uint32_t>;
std::vector<Hit> Hits(const std::vector<VRSearchResultItem>& hits) {
  std::vector<Hit> out;
  for (const auto& h : hits) out.emplace_back(search_test::N(h.headword), h.dicId, h.itemId);
  return out;
}

TEST(ShownResultsTest, TheSearchRunsAgainInDisplayOrder) {
  FixedBackend engine;
  ShownSearch shown{ShownSearch::Kind::kNormal, Normal(false, false), {}, u"じ"};
  // By headword; one headword's hits in the order of the chosen dictionaries.
  SearchRunAgain again = RunShownSearchAgain(engine, Records({1, 2}), {2, 1}, shown);
  EXPECT_EQ(again.normal, NormalSearchOutcome::kDone);
  // Both じしょ hits precede じてん, and dictionary 2 comes first between them because the chosen order
  // is {2, 1}.
  EXPECT_EQ(Hits(again.hits), (std::vector<Hit>{{"じしょ", 2, 3}, {"じしょ", 1, 9}, {"じてん", 1, 4}}));
  // A dictionary no longer chosen (or listed) is not searched.
  again = RunShownSearchAgain(engine, Records({1}), {1, 2}, shown);
  EXPECT_EQ(Hits(again.hits), (std::vector<Hit>{{"じしょ", 1, 9}, {"じてん", 1, 4}}));

  shown = {ShownSearch::Kind::kCustom, {}, Custom(kCustomForward, u"しょ"), u""};
  // Both fields are forward searches and get the same three hits, so combining them with kAnd
  // still leaves three, and each field counts 3.
  shown.custom.combine = CustomCombine::kAnd;
  again = RunShownSearchAgain(engine, Records({1, 2}), {1, 2}, shown);
  EXPECT_TRUE(again.custom.evaluated);
  EXPECT_EQ(again.custom.fieldCounts, (std::vector<std::optional<int>>{3, 3}));
  EXPECT_EQ(again.hits.size(), 3u);

  // What cannot run again asks the engine nothing.
  engine.searches = 0;
  // The variable still holds three hits from the custom search, so the empty list below shows that
  // the result was made anew.
  again = RunShownSearchAgain(engine, Records({1, 2}), {1, 2}, {ShownSearch::Kind::kOther, {}, {}, u""});
  EXPECT_TRUE(again.hits.empty());
  EXPECT_EQ(engine.searches, 0);
}

TEST(ShownResultsTest, SameHitsComparesOrderHeadwordDictionaryAndItem) {
  const std::vector<VRSearchResultItem> a = {{u"a", 1, 1}, {u"b", 2, 1}};
  EXPECT_TRUE(SameHits(a, a));
  EXPECT_TRUE(SameHits({}, {}));
  // Each list differs from the first in one respect: order, length, dictionary, item, then
  // headword.
  for (const std::vector<VRSearchResultItem>& other : std::vector<std::vector<VRSearchResultItem>>{
           {{u"b", 2, 1}, {u"a", 1, 1}}, {{u"a", 1, 1}}, {{u"a", 1, 1}, {u"b", 3, 1}}, {{u"a", 1, 1}, {u"b", 2, 2}},
           {{u"a", 1, 1}, {u"c", 2, 1}}})
    EXPECT_FALSE(SameHits(a, other));
}

TEST(ShownResultsTest, DictionariesGoneAreThoseTheNewListNoLongerOpens) {
  // Of these four, 1 stays, 2 is missing from the new list and 3 is listed but unusable. 4 was
  // unusable before, so it is not reported although the new list could open it, and 5 is new. That
  // leaves {2, 3}, in the order of the old list.
  std::vector<VRDicListDBItem> before = Records({1, 2, 3, 4});
  before[3].status = "未作成";  // never opened
  std::vector<VRDicListDBItem> after = Records({1, 3, 4, 5});
  after[1].useForwardIndex = 0;  // 3: no use left, no longer opened
  std::vector<uint32_t> ids;
  for (const VRDicListDBItem& r : DictionariesGone(before, after)) ids.push_back(r.id);
  EXPECT_EQ(ids, (std::vector<uint32_t>{2, 3}));
  // Record 4 is unusable on both sides and still not reported, since only records usable before
  // can go.
  EXPECT_TRUE(DictionariesGone(before, before).empty());
}

TEST(ShownResultsTest, APageShowsTheDictionariesOfItsEntries) {
  fixtures::ScopedTempDir dir;
  const std::string pages = dir.path() + "/h";
  const std::string history = dir.Write("h/20240101120000.html", "<html><body><!-- VRCE_00000003_00000014 -->");
  const std::string unmarked = dir.Write("h/20240101120001.html", "<html><body><p>x</p>");
  // Carries a marker for dictionary 3 just as the history page does, so only its folder can be the
  // reason it is rejected.
  const std::string elsewhere = dir.Write("other/20240101120002.html", "<!-- VRCE_00000003_00000001 -->");
  ShownPages shown;
  // This file is never written to disk, so its answers can come only from the recorded entries.
  const std::string composed = pages + "/20240101120009.html";
  // Dictionary 2 is only in the middle entry, which catches a lookup that stops at the first one.
  shown.Record(composed, {VRMergedDicEntry{1, 10, {}}, VRMergedDicEntry{2, 5, {}}, VRMergedDicEntry{1, 11, {}}});
  const struct {
    std::string path;
    std::vector<VRDicListDBItem> gone;
    bool shows;
  } cases[] = {
      {composed, Records({2}), true},  // not only its first entry's
      {composed, Records({1}), true},
      {composed, Records({3}), false},
      {history, Records({3}), true},   // by its marker
      {history, Records({1, 2}), false},
      {unmarked, Records({1, 2, 3}), false},
      {elsewhere, Records({3}), false},  // not a page of the page folder
      {pages + "/missing.html", Records({3}), false},
  };
  for (const auto& c : cases) EXPECT_EQ(shown.ShowsAny(c.path, c.gone, pages), c.shows) << c.path;
  // A page composed again under the same name shows what it holds now.
  shown.Record(composed, {VRMergedDicEntry{3, 1, {}}});
  // The second Record replaced the entries instead of adding to them, so dictionaries 1 and 2 no
  // longer count.
  EXPECT_FALSE(shown.ShowsAny(composed, Records({1, 2}), pages));
  EXPECT_TRUE(shown.ShowsAny(composed, Records({3}), pages));
}

// What a page says of the dictionaries of its entries that are closed: a
// title from the list where it stays (it cannot be used now), from the
// records that left the list where it was removed, none where neither
// knows it; a title left empty stands as its file's name.
TEST(ShownResultsTest, NotesNameTheClosedDictionariesAndWhyTheyAreClosed) {
  DictionaryRegistry open;
  // Only dictionary 1 is open, so it gets no note; the others each take a different way to theirs.
  open.Set(1, std::make_unique<search_test::FakeDictionary>(1));
  std::vector<VRDicListDBItem> list = Records({1, 2, 3});
  list[1].displayName = "索引作成中";
  list[1].status = "未作成";
  // Record 3 keeps its usable status: its note comes from not being open, whatever the list says
  // of it. With no display name, the title falls back to the file name, mine.html.
  list[2].displayName = "";
  list[2].sourcePath = "/u/mine.html";
  std::map<uint32_t, VRDicListDBItem> left;
  // 4 is known only from the records that left, and 5 from nowhere, so 5 is noted as removed with
  // an empty title.
  left[4] = Records({4})[0];
  left[4].displayName = "削除済み";
  const std::vector<GoneDictionaryNote> notes = NotesOfClosedDictionaries({1, 2, 3, 4, 5}, open, list, left);
  EXPECT_EQ(notes, (std::vector<GoneDictionaryNote>{
                       {"索引作成中", false}, {"mine.html", false}, {"削除済み", true}, {"", true}}));
  EXPECT_TRUE(NotesOfClosedDictionaries({1}, open, list, left).empty());
  // The caption of the page that says so names the first.
  EXPECT_EQ(DictionaryGoneCaption(notes), u"使用不可：索引作成中");
  // The removed flag of the first note changes the wording, and a removed dictionary without a
  // title gets a general caption.
  EXPECT_EQ(DictionaryGoneCaption({{"削除済み", true}}), u"削除：削除済み");
  EXPECT_EQ(DictionaryGoneCaption({{"", true}}), u"削除された辞書");
}

}  // namespace
