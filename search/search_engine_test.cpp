#include "search/search_engine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include "common/string_utils.h"
#include "platform/atomic_file.h"
#include "index/index_files.h"
#include "tests/support/entry_list_stream.h"
#include "tests/support/search_test_support.h"
#include "tests/fixtures/fifo.h"
#include "tests/fixtures/temp_dir.h"
#include "userdic/text_dic.h"
#include "userdic/text_dic_format.h"

namespace {

using search_test::AddWords;
using search_test::AddWordsTogether;
using search_test::N;
using search_test::Row;
using search_test::Rows;
using search_test::W;
using search_test::Words;

std::vector<Row> Find(CVRSearchEngine& engine, const std::string& query, char kind, bool exact,
                      const std::vector<uint32_t>& ids) {
  std::vector<VRSearchResultItem> hits;
  const int n = engine.Search(W(query), kind, exact, ids, hits);
  EXPECT_EQ(n, static_cast<int>(hits.size())) << query;
  return Rows(hits);
}

std::string Reversed(const std::string& word) {
  std::u16string w = W(word);
  ReverseWideString(w);
  return N(w);
}

// "W0000" .. "W2999": some twenty blocks of the forward word list, item i
// under the i-th word.
Words ManyWords(uint32_t count, const char* prefix = "W") {
  Words words;
  char buf[32];
  for (uint32_t i = 0; i < count; ++i) {
    std::snprintf(buf, sizeof buf, "%s%04u", prefix, i);
    words[buf] = {i};
  }
  return words;
}

TEST(PrefixRelationTest, ComparePrefix) {
  struct Case {
    const char16_t* query;
    const char16_t* word;
    PrefixRelation rel;
  } cases[] = {
      {u"BAN", u"BAM", kWordBeforeQuery},      {u"BAN", u"BA", kWordPrefixOfQuery},
      {u"BAN", u"BAN", kWordEqualsQuery},      {u"BAN", u"BANANA", kQueryPrefixOfWord},
      {u"BAN", u"BAO", kWordAfterQuery},       {u"BAN", u"", kWordPrefixOfQuery},
      {u"A", u"\uFF21", kWordAfterQuery},      {u"\uFF21", u"A", kWordBeforeQuery},  // unsigned units
      {u"", u"", kWordEqualsQuery},
  };
  for (const Case& c : cases) EXPECT_EQ(ComparePrefix(c.query, c.word), c.rel) << N(c.query) << "/" << N(c.word);
}

class SearchEngineTest : public ::testing::Test {
 protected:
  // A text user dictionary of the items as dictionary `id`, beside a
  // dictionary 1 of the index files.
  void AddTextDictionary(uint32_t id, const std::vector<VRTextItem>& items) {
    std::string code;
    const std::string path = folder_.Path("user.html");
    ASSERT_TRUE(WriteTextDicFile("user", path.c_str(), items, code, true));
    registry_.Set(id, std::make_unique<CVRTextDic>("user", path, code, id, folder_.path()));
    registry_.Set(1, std::make_unique<search_test::FakeDictionary>(1));
  }

  fixtures::ScopedTempDir folder_{"engine"};
  DictionaryRegistry registry_;
};

TEST_F(SearchEngineTest, LooksUpEachKind) {
  AddWordsTogether(folder_.path(),
                   {{1, 'f',
                     {{"ba", {1}}, {"ban", {2}}, {"banana", {3}}, {"band", {4}}, {"bao", {5}}, {"abbey", {6}},
                      {"Café", {7}}, {"cafe", {8}}}},
                    {2, 'f', {{"ban", {20}}, {"band", {21}}}},
                    {1, 'b',
                     {{Reversed("running"), {10}}, {Reversed("sing"), {11}}, {Reversed("ring"), {12}},
                      {Reversed("ink"), {13}}}},
                    {1, 'k', {{"apple pie", {30}}}}});
  CVRSearchEngine engine(registry_);
  ASSERT_TRUE(engine.Init(folder_.path()));

  struct Case {
    const char* query;
    char kind;
    bool exact;
    std::vector<uint32_t> ids;
    std::vector<Row> hits;
  } cases[] = {
      {"ban", 'f', false, {1, 2},
       {{"BAN", 1, 2}, {"BANANA", 1, 3}, {"BAND", 1, 4}, {"BAN", 2, 20}, {"BAND", 2, 21}}},
      {"ban", 'f', true, {2, 1}, {{"BAN", 1, 2}, {"BAN", 2, 20}}},
      {"ＢＡＮ", 'f', true, {2}, {{"BAN", 2, 20}}},       // normalised like the keys
      {"b", 'f', false, {9}, {}},                         // not a chosen dictionary
      {"ban", 'f', false, {}, {}},
      {"caf", 'f', false, {1}, {{"CAFE", 1, 7}, {"CAFE", 1, 8}}},  // item 7 once, first word
      {"aa", 'f', false, {1}, {}},
      {"zzz", 'f', false, {1}, {}},
      {"ing", 'b', false, {1}, {{"RUNNING", 1, 10}, {"SING", 1, 11}, {"RING", 1, 12}}},
      {"ring", 'b', true, {1}, {{"RING", 1, 12}}},
      {"apple", 'k', false, {1}, {{"APPLE PIE", 1, 30}}},
      {"apple", 'f', false, {1}, {}},
      {"ban", 'z', false, {1}, {}},  // no full-text index
      {"ban", 'x', false, {1}, {}},
      {"", 'f', false, {1}, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Find(engine, c.query, c.kind, c.exact, c.ids), c.hits) << c.query << " " << c.kind << c.exact;
}

TEST_F(SearchEngineTest, AWordTypedAsTheBookShowsItMeetsTheWordAsTheBookFilesIt) {
  // Words as an EPWING book's index gives them: its ideographic comma in
  // half-width form, the code page 932 readings of minus and wave dash,
  // the marks its maker leaves out of words gone; and half-width katakana
  // and signs as other dictionaries hold them.
  AddWords(folder_.path(), 1,
           {{"少年よ､大志を抱け", {1}}, {"ＣＤＲＯＭ", {2}}, {"あぼ～ん", {3}}, {"カラム", {4}}, {"ｶﾞﾗｽ", {5}},
            {"アイラブ", {7}}, {"Ｘ－ｍａｓ", {8}}},
           'f');
  AddWords(folder_.path(), 1, {{Reversed("少年よ､大志を抱け"), {1}}, {Reversed("ガラス"), {5}}}, 'b');
  AddWords(folder_.path(), 1, {{"１０￠", {6}}, {"ａ∥ｂ", {9}}}, 'k');
  CVRSearchEngine engine(registry_);
  ASSERT_TRUE(engine.Init(folder_.path()));
  struct Case {
    const char* query;
    char kind;
    bool exact;
    std::vector<Row> hits;
  } cases[] = {
      {"少年よ、大志を抱け", 'f', true, {{"少年よ、大志を抱け", 1, 1}}},
      {"少年よ、", 'f', false, {{"少年よ、大志を抱け", 1, 1}}},
      {"少年よ､大志を抱け", 'f', true, {{"少年よ、大志を抱け", 1, 1}}},
      {"、大志を抱け", 'b', false, {{"少年よ、大志を抱け", 1, 1}}},
      {"ＣＤ−ＲＯＭ", 'f', true, {{"CDROM", 1, 2}}},  // minus sign U+2212
      {"CD-ROM", 'f', true, {{"CDROM", 1, 2}}},
      {"ＣＤ−", 'f', false, {{"CDROM", 1, 2}}},
      {"Ｘ−ｍａｓ", 'f', true, {{"X-MAS", 1, 8}}},
      {"あぼ〜ん", 'f', true, {{"あぼ~ん", 1, 3}}},  // wave dash U+301C
      {"ｱﾎﾞ〜ﾝ", 'f', true, {}},                     // katakana is not hiragana here
      {"ｶﾗﾑ", 'f', true, {{"カラム", 1, 4}}},
      {"ｶﾗ", 'f', false, {{"カラム", 1, 4}}},
      {"ガラス", 'f', true, {{"ガラス", 1, 5}}},
      {"ｶﾞﾗｽ", 'b', true, {{"ガラス", 1, 5}}},
      {"ﾗｽ", 'b', false, {{"ガラス", 1, 5}}},
      {"アイ・ラブ", 'f', true, {{"アイラブ", 1, 7}}},
      {"アイ･ラブ", 'f', true, {{"アイラブ", 1, 7}}},
      {"10¢", 'k', true, {{"10¢", 1, 6}}},
      {"ａ‖ｂ", 'k', true, {{"A∥B", 1, 9}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Find(engine, c.query, c.kind, c.exact, {1}), c.hits) << c.query << " " << c.kind << c.exact;
}

TEST_F(SearchEngineTest, BlockRangesAgreeWithEveryWord) {
  const Words words = ManyWords(3000);
  AddWords(folder_.path(), 1, words, 'f');
  CVRSearchEngine engine(registry_);
  ASSERT_TRUE(engine.Init(folder_.path()));
  ASSERT_GT(engine.forwardFirstWords.size(), 10u);

  // Keys at and around every block boundary, prefixes reaching over many
  // blocks, and keys before and after every word.
  std::set<std::string> queries = {"A", "W", "W1", "W29", "W2999", "W30", "X", "W0000", "V"};
  for (const std::u16string& row : engine.forwardFirstWords) {
    const std::string r = N(row);
    for (size_t len = 1; len <= r.size(); ++len) queries.insert(r.substr(0, len));
    queries.insert(r + "0");
  }
  for (const std::string& q : queries) {
    for (bool exact : {false, true}) {
      std::vector<Row> expected;
      for (const auto& [w, ids] : words)
        if (exact ? w == q : w.compare(0, q.size(), q) == 0) expected.emplace_back(w, 1, ids[0]);
      EXPECT_EQ(Find(engine, q, 'f', exact, {1}), expected) << q << " exact " << exact;
    }
  }
}

TEST_F(SearchEngineTest, RereadsTheTableWhenTheIndexChanges) {
  AddWords(folder_.path(), 1, ManyWords(3000, "M"), 'f');
  CVRSearchEngine engine(registry_);
  ASSERT_TRUE(engine.Init(folder_.path()));
  EXPECT_EQ(Find(engine, "M2500", 'f', true, {1, 2}), (std::vector<Row>{{"M2500", 1, 2500}}));

  // The manager rebuilds the index: words before every old one move the old
  // words into later blocks than the table read at start says.
  AddWords(folder_.path(), 2, ManyWords(3000, "A"), 'f');
  EXPECT_EQ(Find(engine, "M2500", 'f', true, {1, 2}), (std::vector<Row>{{"M2500", 1, 2500}}));
  EXPECT_EQ(Find(engine, "A2999", 'f', true, {1, 2}), (std::vector<Row>{{"A2999", 2, 2999}}));
  EXPECT_EQ(Find(engine, "M2", 'f', false, {1}).size(), 1000u);
}

TEST_F(SearchEngineTest, LooksAtTheFilesOncePerUserQuery) {
  AddWords(folder_.path(), 1, ManyWords(3000, "M"), 'f');
  CVRSearchEngine engine(registry_);
  ASSERT_TRUE(engine.Init(folder_.path()));
  engine.BeginQuery();
  EXPECT_EQ(Find(engine, "M2500", 'f', true, {1, 2}).size(), 1u);

  // A rewrite in the middle of a query is not looked for: its searches go
  // on over the version they began with, whole.
  AddWords(folder_.path(), 2, ManyWords(3000, "A"), 'f');
  EXPECT_EQ(Find(engine, "M2500", 'f', true, {1, 2}), (std::vector<Row>{{"M2500", 1, 2500}}));
  EXPECT_TRUE(Find(engine, "A2999", 'f', true, {1, 2}).empty());

  // The next query sees it.
  engine.BeginQuery();
  EXPECT_EQ(Find(engine, "A2999", 'f', true, {1, 2}), (std::vector<Row>{{"A2999", 2, 2999}}));
  EXPECT_EQ(Find(engine, "M2500", 'f', true, {1, 2}), (std::vector<Row>{{"M2500", 1, 2500}}));
}

TEST_F(SearchEngineTest, AWatchedFolderTellsTheQueriesOfARewrite) {
  AddWords(folder_.path(), 1, ManyWords(3000, "M"), 'f');
  CVRSearchEngine engine(registry_);
  ASSERT_TRUE(engine.Init(folder_.path()));
  ASSERT_TRUE(engine.WatchIndexFolder());
  engine.BeginQuery();
  EXPECT_EQ(Find(engine, "M2500", 'f', true, {1, 2}).size(), 1u);
  engine.BeginQuery();  // nothing changed: the files are not looked at
  EXPECT_EQ(Find(engine, "M2500", 'f', true, {1, 2}).size(), 1u);

  // The notices come from the watch's own thread: a later query sees them.
  AddWords(folder_.path(), 2, ManyWords(3000, "A"), 'f');
  bool seen = false;
  for (int tries = 0; tries < 500 && !seen; ++tries) {
    engine.BeginQuery();
    seen = Find(engine, "A2999", 'f', true, {1, 2}).size() == 1;
    if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(seen);
  EXPECT_EQ(Find(engine, "M2500", 'f', true, {1, 2}), (std::vector<Row>{{"M2500", 1, 2500}}));
}

TEST_F(SearchEngineTest, RebuildsAMissingOrForeignTable) {
  AddWords(folder_.path(), 1, ManyWords(3000), 'f');
  const std::string table = IndexFilePath(folder_.path(), 'f', "_wlt");
  std::string good;
  ASSERT_TRUE(platform::ReadWholeFile(table, good));
  struct Case {
    const char* what;
    bool present;
    std::string content;
  } cases[] = {
      {"missing", false, ""},
      {"empty", true, ""},
      {"one row short", true, good.substr(0, good.size() - 12)},  // rows are "Wnnnn": 12 bytes
      {"cut inside a row", true, good.substr(0, good.size() - 3)},
      {"rows out of order", true, good.substr(12) + good.substr(0, 12)},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(table);
    if (c.present) std::ofstream(table, std::ios::binary) << c.content;
    CVRSearchEngine engine(registry_);
    engine.Init(folder_.path());
    EXPECT_EQ(Find(engine, "W2999", 'f', true, {1}), (std::vector<Row>{{"W2999", 1, 2999}})) << c.what;
    EXPECT_EQ(Find(engine, "W15", 'f', false, {1}).size(), 100u) << c.what;
  }
}

TEST_F(SearchEngineTest, TableOfAPendingRewriteIsNotTrusted) {
  // Between the renames of a rewrite the old table (here one of as many
  // blocks, so it looks whole) still lies beside the new word list.
  fixtures::ScopedTempDir old("old");
  AddWords(old.path(), 1, ManyWords(3000, "A"), 'f');
  AddWords(folder_.path(), 1, ManyWords(3000, "M"), 'f');
  const std::string table = IndexFilePath(folder_.path(), 'f', "_wlt");
  std::filesystem::copy_file(IndexFilePath(old.path(), 'f', "_wlt"), table,
                             std::filesystem::copy_options::overwrite_existing);
  std::ofstream(IndexFilePath(folder_.path(), 'f', "_COMMIT_")) << "commit\n";
  CVRSearchEngine engine(registry_);
  engine.Init(folder_.path());
  EXPECT_EQ(Find(engine, "M2500", 'f', true, {1}), (std::vector<Row>{{"M2500", 1, 2500}}));
}

// The mappings of files in folder that were deleted or replaced while mapped.
std::vector<std::string> StaleMaps(const std::string& folder) {
  std::ifstream maps("/proc/self/maps");
  std::vector<std::string> stale;
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find(folder) != std::string::npos && line.find("(deleted)") != std::string::npos) stale.push_back(line);
  }
  return stale;
}

TEST_F(SearchEngineTest, MappedIndexFollowsTheCommitProtocol) {
  // A rewrite that adds the A words stops after each step of its commit,
  // as a crash would leave it. A running engine keeps the old pair of maps
  // until the word list is replaced, then maps the new files; a new engine
  // reads the new files as soon as the marker says they are complete. The
  // old words are found throughout, the new ones never half.
  struct Case {
    int stopAt;  // commit step the rewrite stops after; -1: it completes
    bool runningSeesNew, freshSeesNew;
  } cases[] = {{0, false, false}, {1, false, true}, {2, false, true}, {3, true, true}, {4, true, true}, {-1, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stopAt);
    fixtures::ScopedTempDir folder("commit");
    AddWords(folder.path(), 1, ManyWords(3000, "M"), 'f');
    CVRSearchEngine running(registry_);
    ASSERT_TRUE(running.Init(folder.path()));
    EXPECT_EQ(Find(running, "M2500", 'f', true, {1, 2}), (std::vector<Row>{{"M2500", 1, 2500}}));

    g_index_commit_interrupt = [&](int step) { return step == c.stopAt; };
    IndexWordMap added;
    for (const auto& [word, ids] : ManyWords(3000, "A")) added[W(word)] = ids;
    EXPECT_EQ(AddToIndex(folder.path(), 2, added, 'f'), c.stopAt == -1);
    g_index_commit_interrupt = nullptr;
    CVRSearchEngine fresh(registry_);
    fresh.Init(folder.path());
    for (auto [engine, seesNew] : {std::pair{&running, c.runningSeesNew}, std::pair{&fresh, c.freshSeesNew}}) {
      EXPECT_EQ(Find(*engine, "M2500", 'f', true, {1, 2}), (std::vector<Row>{{"M2500", 1, 2500}}));
      EXPECT_EQ(Find(*engine, "A2999", 'f', true, {1, 2}).size(), seesNew ? 1u : 0u);
      EXPECT_EQ(Find(*engine, "A", 'f', false, {1, 2}).size(), seesNew ? 3000u : 0u);
    }
    // Once the rewrite is finished (or, stopped before its marker, given
    // up), both read the files that stand, and no map of a replaced file is
    // left.
    ASSERT_TRUE(RecoverIndexFiles(folder.path(), 'f'));
    for (CVRSearchEngine* engine : {&running, &fresh}) {
      EXPECT_EQ(Find(*engine, "A2999", 'f', true, {1, 2}).size(), c.stopAt == 0 ? 0u : 1u);
    }
    EXPECT_EQ(StaleMaps(folder.path()), std::vector<std::string>{});
  }

  // A replacement that is damaged gives the failure (no hits), never a
  // crash; a whole one after it is read again.
  fixtures::ScopedTempDir folder("commit_damaged");
  AddWords(folder.path(), 1, ManyWords(3000, "M"), 'f');
  CVRSearchEngine engine(registry_);
  engine.Init(folder.path());
  const std::string wl = IndexFilePath(folder.path(), 'f', "_wl");
  const std::string el = IndexFilePath(folder.path(), 'f', "_el");
  std::string goodWl, goodEl;
  ASSERT_TRUE(platform::ReadWholeFile(wl, goodWl));
  ASSERT_TRUE(platform::ReadWholeFile(el, goodEl));
  struct Damage {
    const char* what;
    std::string wl, el;
  } damages[] = {
      {"word list of garbage", std::string(goodWl.size(), '\x5A'), goodEl},
      {"entry lists cut to a count", goodWl, goodEl.substr(0, 4)},
      {"word list cut inside block 1", goodWl.substr(0, 4096 + 100), goodEl},
      {"whole again", goodWl, goodEl},
  };
  for (const Damage& d : damages) {
    ASSERT_TRUE(platform::WriteFileAtomically(el, d.el));
    ASSERT_TRUE(platform::WriteFileAtomically(wl, d.wl));
    const bool whole = d.wl == goodWl && d.el == goodEl;
    EXPECT_EQ(Find(engine, "M2500", 'f', true, {1}).size(), whole ? 1u : 0u) << d.what;
    std::vector<VRSearchResultItem> partial;
    engine.PartialMatchSearch(u"M25", 'p', {1}, partial);
    EXPECT_EQ(partial.size(), whole ? 100u : 0u) << d.what;
  }
}

TEST_F(SearchEngineTest, FirstRewriteOfAKindIsReadFromItsMarkerOn) {
  // The kind has no files yet: stopped after its marker, the rewrite's new
  // files lie under their temporary names, or some under their final ones.
  for (int stopAt : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(stopAt);
    fixtures::ScopedTempDir folder("first_commit");
    g_index_commit_interrupt = [&](int step) { return step == stopAt; };
    IndexWordMap added;
    for (const auto& [word, ids] : ManyWords(3000, "A")) added[W(word)] = ids;
    EXPECT_FALSE(AddToIndex(folder.path(), 2, added, 'f'));
    g_index_commit_interrupt = nullptr;
    CVRSearchEngine fresh(registry_);
    fresh.Init(folder.path());
    EXPECT_EQ(Find(fresh, "A2999", 'f', true, {2}).size(), stopAt == 0 ? 0u : 1u);
    EXPECT_EQ(Find(fresh, "A", 'f', false, {2}).size(), stopAt == 0 ? 0u : 3000u);
  }
}

TEST_F(SearchEngineTest, AKindMadeAfterTheSetUpIsFoundByTheNextQuery) {
  // Set up while the keyword kind has no files; another writer then makes
  // them: the next query finds its words.
  AddWords(folder_.path(), 1, ManyWords(100, "M"), 'f');
  CVRSearchEngine engine(registry_);
  ASSERT_TRUE(engine.Init(folder_.path()));
  engine.BeginQuery();
  EXPECT_TRUE(Find(engine, "K0099", 'k', true, {2}).empty());
  AddWords(folder_.path(), 2, ManyWords(100, "K"), 'k');
  engine.BeginQuery();
  EXPECT_EQ(Find(engine, "K0099", 'k', true, {2}), (std::vector<Row>{{"K0099", 2, 99}}));
  EXPECT_EQ(Find(engine, "M0099", 'f', true, {1}), (std::vector<Row>{{"M0099", 1, 99}}));
}

TEST_F(SearchEngineTest, DamagedFilesGiveFewerHitsNeverACrash) {
  const Words words = ManyWords(3000);
  AddWords(folder_.path(), 1, words, 'f');
  const std::string wl = IndexFilePath(folder_.path(), 'f', "_wl");
  const std::string el = IndexFilePath(folder_.path(), 'f', "_el");
  const std::string wlt = IndexFilePath(folder_.path(), 'f', "_wlt");
  std::string goodWl, goodEl, goodWlt;
  ASSERT_TRUE(platform::ReadWholeFile(wl, goodWl));
  ASSERT_TRUE(platform::ReadWholeFile(el, goodEl));
  ASSERT_TRUE(platform::ReadWholeFile(wlt, goodWlt));
  auto patch = [](std::string s, size_t at, std::string bytes) { return s.replace(at, bytes.size(), bytes); };
  struct Case {
    const char* what;
    std::string wl, el, wlt;
  } cases[] = {
      {"word list cut inside block 1", goodWl.substr(0, 4096 + 100), goodEl, goodWlt},
      {"word list with a tail", goodWl + "tail", goodEl, goodWlt},
      {"entry lists cut in half", goodWl, goodEl.substr(0, goodEl.size() / 2), goodWlt},
      {"word count past the block", patch(goodWl, 0, "\xFF\xFF"), goodEl, goodWlt},
      {"word length past the block", patch(goodWl, 2, "\xFF\x7F"), goodEl, goodWlt},
      {"word length over 2000", patch(goodWl, 4096 + 2, std::string("\xD1\x07", 2)), goodEl, goodWlt},
      {"entry count past the file", goodWl, patch(goodEl, 0, "\xFF\xFF\xFF\xFF"), goodWlt},
      {"entry offset past the file", patch(goodWl, 2 + 2 + 10, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"), goodEl, goodWlt},
      {"table of garbage", goodWl, goodEl, std::string(777, '\xEE')},
      {"no entry lists", goodWl, "", goodWlt},
  };
  for (const Case& c : cases) {
    std::ofstream(wl, std::ios::binary | std::ios::trunc) << c.wl;
    std::ofstream(el, std::ios::binary | std::ios::trunc) << c.el;
    std::ofstream(wlt, std::ios::binary | std::ios::trunc) << c.wlt;
    CVRSearchEngine engine(registry_);
    engine.Init(folder_.path());
    std::vector<VRSearchResultItem> partial;
    engine.PartialMatchSearch(u"9", 'p', {1}, partial);
    std::vector<Row> found = Rows(partial);
    for (const char* q : {"W", "W2999", "W0001", "W1"}) {
      for (const Row& r : Find(engine, q, 'f', false, {1})) found.push_back(r);
    }
    for (const Row& r : found) EXPECT_TRUE(words.count(std::get<0>(r))) << c.what << ": " << std::get<0>(r);
  }
}

TEST_F(SearchEngineTest, APipeInPlaceOfAnIndexFileGivesNoHitsAtOnce) {
  // A named pipe where an index file belongs is never opened for reading
  // (that would wait for a writer): the word list or entry lists count as
  // missing, and a table that is a pipe is made again from the word list.
  struct Case {
    const char* suffix;
    size_t hits;
  } cases[] = {{"_wl", 0}, {"_el", 0}, {"_wlt", 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suffix);
    fixtures::ScopedTempDir folder("pipe");
    AddWords(folder.path(), 1, ManyWords(3000), 'f');
    ASSERT_TRUE(fixtures::MakeFifo(IndexFilePath(folder.path(), 'f', c.suffix)));
    fixtures::HangGuard guard;
    CVRSearchEngine engine(registry_);
    engine.Init(folder.path());
    EXPECT_EQ(Find(engine, "W15", 'f', false, {1}).size(), c.hits);
    std::vector<VRSearchResultItem> partial;
    EXPECT_EQ(engine.PartialMatchSearch(u"W15", 'p', {1}, partial), static_cast<int>(c.hits));
  }
}

TEST_F(SearchEngineTest, AsksTextDictionariesDirectly) {
  std::vector<VRTextItem> items(2);
  items[0].forwardKeys = {"banjo"};
  items[0].keywordKeys = {"music"};
  items[0].headword = "banjo";
  items[0].body = "<p>an instrument</p>";
  items[1].forwardKeys = {"cello"};
  items[1].headword = "cello";
  items[1].body = "<p>another</p>";
  AddTextDictionary(50, items);

  AddWords(folder_.path(), 1, {{"ban", {2}}}, 'f');
  AddWords(folder_.path(), 50, {{"bank", {9}}}, 'f');  // pairs the text dictionary never wrote
  CVRSearchEngine engine(registry_);
  engine.Init(folder_.path());

  EXPECT_EQ(Find(engine, "ban", 'f', false, {50, 1}), (std::vector<Row>{{"BAN", 1, 2}, {"BANJO", 50, 0}, {"BANK", 50, 9}}));
  // Only text dictionaries chosen: the index is not read at all.
  EXPECT_EQ(Find(engine, "ban", 'f', false, {50}), (std::vector<Row>{{"BANJO", 50, 0}}));
  EXPECT_EQ(Find(engine, "mus", 'k', false, {50}), (std::vector<Row>{{"MUSIC", 50, 0}}));

  EXPECT_TRUE(IsAllTextDictionaries(registry_, {}));
  EXPECT_TRUE(IsAllTextDictionaries(registry_, {50, 50}));
  EXPECT_FALSE(IsAllTextDictionaries(registry_, {50, 1}));
  EXPECT_FALSE(IsAllTextDictionaries(registry_, {77}));
}

// A word typed with ゔ finds the katakana word by its hiragana keys, in the
// index files (whose backward keys are made of the reversed word) and in a
// text dictionary (which matches the end of its forward keys), by exact,
// prefix, backward and partial search, in both forms of the lookup.
TEST_F(SearchEngineTest, AWordTypedWithTheHiraganaVuFindsItsKatakanaWord) {
  std::vector<VRTextItem> items(1);
  items[0].forwardKeys = {"キャラヴァン"};
  items[0].headword = "キャラヴァン";
  items[0].body = "<p>caravan</p>";
  AddTextDictionary(50, items);
  AddWords(folder_.path(), 1, {{"ヴァイオリン", {2}}, {"アドヴァンス", {3}}}, 'f');
  AddWords(folder_.path(), 1, {{Reversed("キャラヴァン"), {4}}, {Reversed("ヴァン"), {5}}}, 'b');
  CVRSearchEngine engine(registry_);
  ASSERT_TRUE(engine.Init(folder_.path()));
  struct Case {
    const char* query;
    char kind;
    bool exact;
    std::vector<std::pair<uint32_t, uint32_t>> hits;
  } cases[] = {
      {"ゔぁいおりん", 'f', true, {{1, 2}}},
      {"ゔぁい", 'f', false, {{1, 2}}},
      {"あどゔ", 'f', false, {{1, 3}}},
      {"きゃらゔ", 'f', false, {{50, 0}}},
      {"ゔぁん", 'b', false, {{1, 4}, {1, 5}, {50, 0}}},
      {"ゔぁん", 'b', true, {{1, 5}}},
      {"きゃらゔぁん", 'b', true, {{1, 4}, {50, 0}}},
      // Partial match, a part of a word that may go on.
      {"ゔぁい", 'p', false, {{1, 2}}},
      {"らゔ", 'p', false, {{50, 0}}},
  };
  for (const Case& c : cases) {
    std::vector<VRSearchResultItem> found;
    engine.Search(W(c.query), c.kind, c.exact, {1, 50}, found);
    SearchHits compact;
    engine.Search(W(c.query), c.kind, c.exact, {1, 50}, compact);
    std::vector<VRSearchResultItem> compactFound;
    compact.AppendTo(compactFound);
    for (const auto* hits : {&found, &compactFound}) {
      std::vector<std::pair<uint32_t, uint32_t>> ids;
      for (const VRSearchResultItem& h : *hits) ids.emplace_back(h.dicId, h.itemId);
      EXPECT_EQ(ids, c.hits) << c.query << " " << c.kind << c.exact;
    }
  }
  // With ending adjustment (and no letter correction) as well.
  std::vector<VRSearchResultItem> adjusted;
  engine.SearchWithEndingAdjustment(W("ゔぁいおりん"), 'f', true, false, {1, 50}, adjusted);
  EXPECT_EQ(Rows(adjusted), (std::vector<Row>{{"ばいおりん", 1, 2}}));
}

// The compact form of the lookup finds what the list form finds, the word
// filed without the query's separators included.
TEST_F(SearchEngineTest, TheCompactLookupAlsoTakesTheKeyWithoutSeparators) {
  AddWords(folder_.path(), 1, {{"ＣＤＲＯＭ", {2}}, {"アイラブ", {7}}, {"cd-rom drive", {3}}, {"x-mas", {8}}}, 'f');
  // (A word with separators is filed with and without them.)
  CVRSearchEngine engine(registry_);
  ASSERT_TRUE(engine.Init(folder_.path()));
  struct Case {
    const char* query;
    bool exact;
    std::vector<Row> hits;
  } cases[] = {
      {"CD-ROM", true, {{"CDROM", 1, 2}}},
      {"cd-rom", false, {{"CDROM", 1, 2}, {"CD-ROM DRIVE", 1, 3}}},
      {"アイ・ラブ", true, {{"アイラブ", 1, 7}}},
      {"cd rom", true, {{"CDROM", 1, 2}}},
      {"x-mas", true, {{"X-MAS", 1, 8}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Find(engine, c.query, 'f', c.exact, {1}), c.hits) << c.query;
    SearchHits hits;
    EXPECT_EQ(engine.Search(W(c.query), 'f', c.exact, {1}, hits), static_cast<int>(c.hits.size())) << c.query;
    std::vector<VRSearchResultItem> items;
    hits.AppendTo(items);
    EXPECT_EQ(Rows(items), c.hits) << c.query;
  }
}

// A query costs its length at most: beyond the longest word an index holds
// nothing is found, and is not folded or looked up, and ending adjustment
// folds each text once and halves towards the longest beginning that finds
// anything. The work of a query of 32,000 units is held against that of
// one of 2,000, with the same hits.
TEST_F(SearchEngineTest, ALongQueryCostsNoMoreThanTheLongestWordItCouldFind) {
  AddWords(folder_.path(), 1, {{"quartz", {1}}, {"quail", {2}}}, 'f');
  AddWords(folder_.path(), 1, {{"quartz", {4}}}, 'k');
  AddWords(folder_.path(), 1, {{Reversed("quiz"), {5}}}, 'b');
  CVRSearchEngine engine(registry_);
  ASSERT_TRUE(engine.Init(folder_.path()));
  // Each unit of the query the letter Q, or every second one a space or a
  // hyphen.
  auto query = [](size_t units, char16_t between) {
    std::u16string q(units, u'Q');
    if (between != 0) {
      for (size_t i = 1; i < units; i += 2) q[i] = between;
    }
    return q;
  };
  struct Case {
    const char* what;
    char16_t between;
    std::function<void(const std::u16string&, std::vector<VRSearchResultItem>&)> search;
    std::vector<Row> hits;
  } cases[] = {
      {"ending f", 0,
       [&](const std::u16string& q, auto& hits) { engine.SearchWithEndingAdjustment(q, 'f', false, true, {1}, hits); },
       {{"QUARTZ", 1, 1}, {"QUAIL", 1, 2}}},
      {"ending k", 0,
       [&](const std::u16string& q, auto& hits) { engine.SearchWithEndingAdjustment(q, 'k', false, false, {1}, hits); },
       {{"QUARTZ", 1, 4}}},
      {"ending f exact", 0,
       [&](const std::u16string& q, auto& hits) { engine.SearchWithEndingAdjustment(q, 'f', true, true, {1}, hits); },
       {}},
      {"ending f, words", u' ',
       [&](const std::u16string& q, auto& hits) { engine.SearchWithEndingAdjustment(q, 'f', false, true, {1}, hits); },
       {{"QUARTZ", 1, 1}, {"QUAIL", 1, 2}}},
      {"ending f, hyphens", u'-',
       [&](const std::u16string& q, auto& hits) { engine.SearchWithEndingAdjustment(q, 'f', false, false, {1}, hits); },
       {{"QUARTZ", 1, 1}, {"QUAIL", 1, 2}}},
      {"f", 0, [&](const std::u16string& q, auto& hits) { engine.Search(q, 'f', false, {1}, hits); }, {}},
      {"f, hyphens", u'-', [&](const std::u16string& q, auto& hits) { engine.Search(q, 'f', false, {1}, hits); }, {}},
      {"b", 0, [&](const std::u16string& q, auto& hits) { engine.Search(q, 'b', false, {1}, hits); }, {}},
      {"k exact", 0, [&](const std::u16string& q, auto& hits) { engine.Search(q, 'k', true, {1}, hits); }, {}},
  };
  for (const Case& c : cases) {
    uint64_t work[2];
    for (int i = 0; i < 2; ++i) {
      const uint64_t before = engine.work().total();
      std::vector<VRSearchResultItem> hits;
      c.search(query(i == 0 ? 2000 : 32000, c.between), hits);
      work[i] = engine.work().total() - before;
      EXPECT_EQ(Rows(hits), c.hits) << c.what << " " << i;
    }
    EXPECT_GT(work[0], 0u) << c.what;
    EXPECT_LE(work[1], 3 * work[0]) << c.what << ": " << work[0] << " and " << work[1] << " units";
  }
}

TEST(ReadEntryListTest, ReadsTheChosenPairs) {
  auto list = [](std::initializer_list<uint32_t> v) {
    std::string s;
    for (uint32_t x : v)
      for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((x >> (8 * i)) & 0xFF));
    return s;
  };
  struct Case {
    const char* what;
    std::string bytes;
    bool ok;
    std::vector<Row> hits;
  } cases[] = {
      {"two chosen of three", list({3, 1, 10, 2, 20, 1, 11}), true, {{"W", 1, 10}, {"W", 1, 11}}},
      {"empty list", list({0}), true, {}},
      {"cut short", list({2, 1, 10, 1}), false, {}},
      {"no count", std::string("\1\0", 2), false, {}},
      {"huge count", list({0xFFFFFFFF, 1, 10}), false, {}},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.bytes);
    std::vector<VRSearchResultItem> out;
    EXPECT_EQ(ReadEntryList(in, u"W", {1, 3}, out), c.ok) << c.what;
    EXPECT_EQ(Rows(out), c.hits) << c.what;
  }
}

}  // namespace
