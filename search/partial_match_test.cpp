#include "search/partial_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "index/full_text_positions.h"
#include "index/index_files.h"
#include "index/word_grams.h"
#include "platform/atomic_file.h"
#include "index/word_list_block.h"
#include "search/search_engine.h"
#include "tests/fixtures/word_gram_file.h"
#include "tests/fixtures/word_lists.h"
#include "tests/support/search_test_support.h"
#include "tests/fixtures/temp_dir.h"
#include "userdic/text_dic.h"
#include "userdic/text_dic_format.h"

namespace {

using search_test::AddWords;
using search_test::N;
using search_test::Row;
using search_test::Rows;
using search_test::W;
using search_test::Words;

TEST(PartialMatchTest, BuildsPatterns) {
  struct Case {
    std::u16string query;
    std::u16string units;
    std::vector<bool> literal;
    bool wildcard;
  } cases[] = {
      {u"AB", u"AB", {false, false}, false},
      {u"A*B?", u"A*B?", {false, false, false, false}, true},
      {u"A\uFF0AB\uFF1F", u"A*B?", {false, false, false, false}, true},  // full-width wildcards
      {u"\\*", u"*", {true}, false},
      {u"\u00A5?", u"?", {true}, false},
      {u"\uFFE5\\", u"\\", {true}, false},
      {u"\uFF3C\uFF3C", u"\uFF3C", {true}, false},
      {u"A\\*B*", u"A*B*", {false, true, false, false}, true},
      {u"AB\\", u"AB", {false, false}, false},  // trailing escape dropped
      {u"\\", u"", {}, false},
  };
  for (const Case& c : cases) {
    PartialPattern p;
    BuildPartialPattern(c.query, p);
    EXPECT_EQ(p.units, c.units) << N(c.query);
    EXPECT_EQ(p.literal, c.literal) << N(c.query);
    EXPECT_EQ(p.wildcard, c.wildcard) << N(c.query);
  }
}

TEST(PartialMatchTest, MatchesWords) {
  struct Case {
    std::u16string query;
    std::u16string word;
    bool match;
  } cases[] = {
      {u"AN", u"BANANA", true},       {u"AN", u"BAD", false},
      {u"", u"ANYTHING", true},       {u"*", u"", true},
      {u"B*A", u"BANANA", true},      {u"B*N", u"BANANA", false},
      {u"?AN*", u"BANANA", true},     {u"??", u"ABC", false},
      {u"*N?N*", u"BANANA", true},    {u"A*A*A", u"ABACA", true},
      // An escaped wildcard stands for itself, also beside real wildcards.
      {u"\\*", u"A*B", true},         {u"\\*", u"AB", false},
      {u"A\\*B*", u"A*BC", true},     {u"A\\*B*", u"AXBC", false},
      {u"*\\?", u"WHY?", true},       {u"*\\?", u"WHY", false},
  };
  for (const Case& c : cases) {
    PartialPattern p;
    BuildPartialPattern(c.query, p);
    EXPECT_EQ(MatchPartialPattern(p, c.word), c.match) << N(c.query) << " / " << N(c.word);
  }
}

class PartialMatchSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AddWords(folder_.path(), 1, {{"banana", {1}}, {"bandana", {2}}, {"cabana", {3}}, {"a*b", {4}}, {"ana", {5}}},
             'f');
    AddWords(folder_.path(), 2, {{"anagram", {7}}, {"nana", {7}}}, 'f');
    AddWords(folder_.path(), 1, {{"piano", {9}}}, 'k');
    engine_.Init(folder_.path());
  }
  void TearDown() override { SearchAbortCallback = nullptr; }

  std::vector<Row> Partial(const std::u16string& query, char kind, const std::vector<uint32_t>& ids) {
    std::vector<VRSearchResultItem> out;
    const int n = engine_.Search(query, kind, false, ids, out);
    EXPECT_EQ(n, static_cast<int>(out.size()));
    return Rows(out);
  }

  fixtures::ScopedTempDir folder_{"partial"};
  DictionaryRegistry registry_;
  CVRSearchEngine engine_{registry_};
};

TEST_F(PartialMatchSearchTest, ScansTheWholeWordList) {
  struct Case {
    std::u16string query;
    char kind;
    std::vector<uint32_t> ids;
    std::vector<Row> hits;
  } cases[] = {
      {u"ana", 'p', {1, 2},
       {{"BANANA", 1, 1}, {"BANDANA", 1, 2}, {"CABANA", 1, 3}, {"ANA", 1, 5}, {"ANAGRAM", 2, 7}}},
      {u"*", 'p', {1}, {{"BANANA", 1, 1}, {"BANDANA", 1, 2}, {"CABANA", 1, 3}, {"A*B", 1, 4}, {"ANA", 1, 5}}},
      {u"\\*", 'p', {1, 2}, {{"A*B", 1, 4}}},
      {u"?ana", 'p', {2}, {{"NANA", 2, 7}}},  // item 7 under one matching word only
      {u"\uFF0Aana", 'p', {2}, {{"NANA", 2, 7}}},
      {u"an", 'P', {1}, {{"PIANO", 1, 9}}},
      {u"an", 'k', {1}, {}},  // keyword lookup by prefix, not partial
      {u"xyz", 'p', {1, 2}, {}},
      {u"ana", 'p', {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Partial(c.query, c.kind, c.ids), c.hits) << N(c.query) << c.kind;
}

TEST_F(PartialMatchSearchTest, AbortKeepsHitsSoFar) {
  int polls = 0;
  SearchAbortCallback = [&polls] { return ++polls >= 2; };  // stop after the second word
  std::vector<VRSearchResultItem> out;
  engine_.PartialMatchSearch(u"A", 'p', {1, 2}, out);
  // Word-list order: A*B, ANA, ANAGRAM, ...: the first two words were tested.
  EXPECT_EQ(Rows(out), (std::vector<Row>{{"A*B", 1, 4}, {"ANA", 1, 5}}));
}

TEST_F(PartialMatchSearchTest, TextDictionariesAfterTheScan) {
  std::vector<VRTextItem> items(4);
  items[0].forwardKeys = {"havana"};
  items[0].headword = "havana";
  items[1].forwardKeys = {"a*bc"};
  items[1].headword = "a*bc";
  items[2].forwardKeys = {"axbc"};
  items[2].headword = "axbc";
  items[3].forwardKeys = {"axbd", "a*bd"};  // the literal star only in its second key
  items[3].headword = "zz";
  std::string id;
  const std::string path = folder_.Path("user.html");
  ASSERT_TRUE(WriteTextDicFile("user", path.c_str(), items, id, true));
  registry_.Set(60, std::make_unique<CVRTextDic>("user", path, id, 60, folder_.path()));
  // Items in file order: HAVANA 0, A*BC 1, AXBC 2, AXBD 3.
  EXPECT_EQ(Partial(u"vana", 'p', {60, 1}), (std::vector<Row>{{"HAVANA", 60, 0}}));
  EXPECT_EQ(Partial(u"?ana", 'p', {60}), (std::vector<Row>{}));
  EXPECT_EQ(Partial(u"*ana", 'p', {1, 60}).size(), 5u);
  // An escaped star stays a star in the text dictionary too.
  EXPECT_EQ(Partial(u"a\\*b*", 'p', {60, 1}), (std::vector<Row>{{"A*B", 1, 4}, {"A*BC", 60, 1}, {"A*BD", 60, 3}}));
  EXPECT_EQ(Partial(u"a*b*", 'p', {60}), (std::vector<Row>{{"A*BC", 60, 1}, {"AXBC", 60, 2}, {"AXBD", 60, 3}}));
}

}  // namespace

// ---- The gram table against the scan ----

// The hits of a query over dictionaries 1 to 3 by the gram table and by the
// scan of every word, which must agree, from an engine that reads the
// folder afresh; `grams` tells whether the table was used.
std::vector<Row> FreshGramsAndScan(const std::string& folder, const std::u16string& query, bool& grams) {
  DictionaryRegistry registry;
  CVRSearchEngine engine(registry);
  engine.Init(folder);
  std::vector<VRSearchResultItem> byGrams, byScan;
  engine.Search(query, 'p', false, {1, 2, 3}, byGrams);
  grams = engine.partialMatcher().usedWordGrams();
  engine.partialMatcher().UseWordGrams(false);
  engine.Search(query, 'p', false, {1, 2, 3}, byScan);
  EXPECT_EQ(Rows(byGrams), Rows(byScan)) << N(query);
  return Rows(byGrams);
}

// A forward index of several blocks: words of ASCII, kana and kanji
// syllables in three dictionaries that share some words.
class PartialMatchGramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const char* const syllables[] = {"ka", "ro", "mi", "tsu", "ne", "ana", "be", "shi", "po", "gu",
                                            "ze", "ya", "ki", "ru", "あ", "か", "さ", "な", "ん", "ア",
                                            "カ", "ー", "ノ", "ド", "漢", "字", "辞", "書", "語", "本"};
    uint32_t seed = 12345;
    auto next = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) & 0x7FFF;
    };
    Words dics[3];
    for (uint32_t i = 0; i < 1500; ++i) {
      std::string w;
      const uint32_t n = 1 + next() % 9;
      for (uint32_t k = 0; k < n; ++k) w += syllables[next() % 30];
      dics[i % 3][w].push_back(i);
      if (i % 7 == 0) dics[(i + 1) % 3][w].push_back(i + 10000);  // shared with another dictionary
    }
    dics[0]["a*b"] = {20000};
    dics[0]["a*bana"] = {20001};
    dics[1]["漢字辞書"] = {20002};
    dics[1]["アカーノ"] = {20003};
    dics[2]["xana"] = {20004};
    for (uint32_t d = 0; d < 3; ++d) AddWords(folder_.path(), d + 1, dics[d], 'f');
    engine_.Init(folder_.path());
    ASSERT_GE(engine_.forwardFirstWords.size(), 4u);  // several blocks
  }

  // The hits by the gram table and by the scan of every word, which must be
  // the same; `grams` tells whether the table was used.
  std::vector<Row> Both(const std::u16string& query, const std::vector<uint32_t>& ids, bool& grams) {
    std::vector<VRSearchResultItem> byGrams, byScan;
    engine_.partialMatcher().UseWordGrams(true);
    engine_.Search(query, 'p', false, ids, byGrams);
    grams = engine_.partialMatcher().usedWordGrams();
    engine_.partialMatcher().UseWordGrams(false);
    engine_.Search(query, 'p', false, ids, byScan);
    EXPECT_FALSE(engine_.partialMatcher().usedWordGrams());
    engine_.partialMatcher().UseWordGrams(true);
    EXPECT_EQ(Rows(byGrams), Rows(byScan)) << N(query);
    return Rows(byGrams);
  }

  fixtures::ScopedTempDir folder_{"partial_grams"};
  DictionaryRegistry registry_;
  CVRSearchEngine engine_{registry_};
};

TEST_F(PartialMatchGramTest, GivesTheScansHitsInItsOrder) {
  struct Case {
    std::u16string query;
    bool grams;  // read through the table
    bool hits;   // finds something
  } cases[] = {
      {u"a", false, true},          {u"ka", false, true},             // too short for a gram
      {u"ana", true, true},         {u"tsune", true, true},           // three units, longer
      {u"kaana", true, true},       {u"xyz", true, false},            // nowhere
      {u"漢字辞", true, true},      {u"かさな", true, true},          // kanji, kana
      {u"アカー", true, true},      {u"ana*", true, true},            // katakana; wildcard with a run
      {u"*tsu?e*", true, true},     {u"?ana", true, true},
      {u"ka*ro", false, true},      {u"*", false, true},              // no run of three
      {u"a\\*b*", true, true},      {u"\\*bana", true, true},         // escaped star in the run
      {u"ｋａｒｏ", true, true},    {u"roｎｅ", true, true},          // full-width letters normalised
      {u"kanezzro", true, false},
  };
  for (const Case& c : cases) {
    bool grams = false;
    const std::vector<Row> rows = Both(c.query, {1, 2, 3}, grams);
    EXPECT_EQ(grams, c.grams) << N(c.query);
    EXPECT_EQ(!rows.empty(), c.hits) << N(c.query);
  }
  // Some dictionaries only.
  bool grams = false;
  EXPECT_FALSE(Both(u"ana", {2}, grams).empty());
  EXPECT_TRUE(grams);
  EXPECT_TRUE(Both(u"ana", {}, grams).empty());
}

TEST_F(PartialMatchGramTest, FindsTheWordsAtBlockEdges) {
  // Each block's first word and the word before it (the last of the block
  // before), whole and by three units from their middle and end.
  fixtures::IndexKeyPairs keys;
  ASSERT_TRUE(fixtures::ReadIndexKeys(folder_.path(), 'f', keys));
  std::vector<std::u16string> list;
  for (const auto& [word, pairs] : keys) list.push_back(W(word));
  std::sort(list.begin(), list.end());  // the word list's order, by code units
  std::vector<std::u16string> words;
  for (const std::u16string& row : engine_.forwardFirstWords) {
    const auto at = std::lower_bound(list.begin(), list.end(), row);
    ASSERT_TRUE(at != list.end() && *at == row);
    words.push_back(row);
    if (at != list.begin()) words.push_back(*(at - 1));
  }
  for (const std::u16string& w : words) {
    if (w.find(u'*') != std::u16string::npos) continue;  // a pattern, not the word
    bool grams = false;
    EXPECT_FALSE(Both(w, {1, 2, 3}, grams).empty()) << N(w);
    if (w.size() < 3) continue;
    EXPECT_TRUE(grams) << N(w);
    EXPECT_FALSE(Both(w.substr(w.size() - 3), {1, 2, 3}, grams).empty()) << N(w);
    Both(w.substr(w.size() / 3, 3), {1, 3}, grams);
  }
}

TEST_F(PartialMatchGramTest, FollowsAWordListChangedAfterTheTable) {
  bool grams = false;
  EXPECT_TRUE(Both(u"zqzq", {1, 2, 3, 4}, grams).empty());
  EXPECT_TRUE(grams);
  AddWords(folder_.path(), 4, {{"bezqzqro", {5}}, {"zqzq", {6}}}, 'f');
  engine_.BeginQuery();
  EXPECT_EQ(Both(u"zqzq", {1, 2, 3, 4}, grams), (std::vector<Row>{{"BEZQZQRO", 4, 5}, {"ZQZQ", 4, 6}}));
  EXPECT_TRUE(grams);
}

TEST_F(PartialMatchGramTest, DamagedFilesGiveTheScansHits) {
  std::vector<VRSearchResultItem> whole;
  engine_.Search(u"ana", 'p', false, {1, 2, 3}, whole);
  ASSERT_GT(whole.size(), 20u);
  // An entry list cut short: the index part ends at the first word whose
  // list is gone, by either way.
  {
    const std::string el = IndexFilePath(folder_.path(), 'f', kEntryListSuffix);
    std::filesystem::resize_file(el, std::filesystem::file_size(el) / 2);
    bool grams = false;
    EXPECT_LT(FreshGramsAndScan(folder_.path(), u"ana", grams).size(), whole.size());
    EXPECT_TRUE(grams);
  }
  // A record of the third block that runs past its block: no table is made,
  // and the scan ends there.
  {
    const std::string wl = IndexFilePath(folder_.path(), 'f', kWordListSuffix);
    std::fstream f(wl, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(2 * kWordListBlockSize + 2);
    const char length[2] = {'\xA0', '\x0F'};  // 4000 units
    f.write(length, 2);
    f.close();
    DictionaryRegistry registry;
    CVRSearchEngine engine(registry);
    engine.Init(folder_.path());
    std::vector<VRSearchResultItem> hits;
    engine.Search(u"ana", 'p', false, {1, 2, 3}, hits);
    EXPECT_FALSE(engine.partialMatcher().usedWordGrams());
    EXPECT_EQ(engine.partialMatcher().gramTableBytes(), 0u);
    for (const VRSearchResultItem& h : hits) EXPECT_LT(h.headword, engine.forwardFirstWords[2]) << N(h.headword);
  }
}

TEST_F(PartialMatchGramTest, TheIndexRunsTableFileGivesTheHitsOfTheTableMadeInMemory) {
  // The hits of queries by a fresh engine, and whether they were read
  // through the gram table file (rather than a table made in memory).
  const std::vector<std::u16string> queries = {u"ana", u"漢字辞", u"*tsu?e*", u"kaana", u"かさな"};
  auto fresh = [&](bool& fromFile) {
    DictionaryRegistry registry;
    CVRSearchEngine engine(registry);
    engine.Init(folder_.path());
    std::vector<std::vector<Row>> rows;
    fromFile = true;
    for (const std::u16string& q : queries) {
      std::vector<VRSearchResultItem> hits;
      engine.BeginQuery();
      engine.Search(q, 'p', false, {1, 2, 3}, hits);
      EXPECT_TRUE(engine.partialMatcher().usedWordGrams()) << N(q);
      fromFile = fromFile && engine.partialMatcher().usedWordGramFile();
      rows.push_back(Rows(hits));
    }
    return rows;
  };
  // The same hits by the scan of every word.
  std::vector<std::vector<Row>> scanned;
  engine_.partialMatcher().UseWordGrams(false);
  for (const std::u16string& q : queries) {
    std::vector<VRSearchResultItem> hits;
    engine_.Search(q, 'p', false, {1, 2, 3}, hits);
    scanned.push_back(Rows(hits));
  }
  bool fromFile = false;
  EXPECT_EQ(fresh(fromFile), scanned);
  EXPECT_TRUE(fromFile);

  const std::string path = IndexFilePath(folder_.path(), 'f', kWordGramsSuffix);
  std::string good;
  ASSERT_TRUE(platform::ReadWholeFile(path, good));
  // Damaged inside (one byte in every 97 of its arrays), stale (the word
  // list rewritten as it was, a new file of the same bytes) or missing:
  // the table is made in memory, with the same hits.
  std::string damaged = good;
  for (size_t at = WordGramTable::kHeaderBytes; at + 8 * 300 < damaged.size(); at += 97) damaged[at] ^= 0x20;
  ASSERT_TRUE(platform::WriteFileAtomically(path, damaged));
  EXPECT_EQ(fresh(fromFile), scanned);
  EXPECT_FALSE(fromFile);
  ASSERT_TRUE(platform::WriteFileAtomically(path, good));
  EXPECT_EQ(fresh(fromFile), scanned);
  EXPECT_TRUE(fromFile);
  const std::string wl = IndexFilePath(folder_.path(), 'f', kWordListSuffix);
  std::string list;
  ASSERT_TRUE(platform::ReadWholeFile(wl, list));
  ASSERT_TRUE(platform::WriteFileAtomically(wl, list));
  EXPECT_EQ(fresh(fromFile), scanned);
  EXPECT_FALSE(fromFile);
  std::filesystem::remove(path);
  EXPECT_EQ(fresh(fromFile), scanned);
  EXPECT_FALSE(fromFile);
}

// The index run's table file forged out of a bound where a query reads it
// (every check made to fit): the search refuses the file and answers with
// the hits of the table made in memory. Families of words hold the grams
// QZ?, one of which suits every forgery (tests/fixtures/word_gram_file.h).
TEST(PartialMatchGramForgeryTest, AFileOutOfItsBoundsGivesTheHitsOfTheTableMadeInMemory) {
  fixtures::ScopedTempDir folder("partial_forged");
  const std::u16string families = u"XYVUTS";
  // Items: the gram's three-unit word 1, the next gram's 2, the word of
  // both 3 and A before it 4, the twelve others 10 to 21; each family its
  // hundred.
  Words words;
  for (size_t f = 0; f < families.size(); ++f) {
    const std::string c(1, static_cast<char>(families[f] + 0x20));  // lower case: the keys are capitals
    const uint32_t base = static_cast<uint32_t>(100 * f);
    words["qz" + c] = {base + 1};
    words["z" + c + "w"] = {base + 2};
    words["qz" + c + "w"] = {base + 3};
    words["aqz" + c + "w"] = {base + 4};
    for (char a = 'a'; a < 'a' + 12; ++a) words["qz" + c + a + a] = {base + 10 + static_cast<uint32_t>(a - 'a')};
  }
  for (int i = 0; i < 600; ++i) words["fill" + std::to_string(100000 + i * 7) + "qq"] = {5000u + i};
  words["0\u07E0"] = {4999};  // first in the list: a unit that reads as a length of 2016
  AddWords(folder.path(), 1, words, 'f');

  const std::string gramsPath = IndexFilePath(folder.path(), 'f', kWordGramsSuffix);
  const std::string listPath = IndexFilePath(folder.path(), 'f', kWordListSuffix);
  std::string good;
  ASSERT_TRUE(platform::ReadWholeFile(gramsPath, good));
  const fixtures::IndexFileBytes files = fixtures::ReadIndexFiles(folder.path(), 'f');
  std::vector<fixtures::IndexWordEntry> list;
  ASSERT_TRUE(fixtures::DecodeIndexFiles(files, list));
  auto ordinal = [&](const std::u16string& w) {
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].word == w) return static_cast<uint32_t>(i);
    return UINT32_MAX;
  };
  fixtures::GramFileLayout layout;
  ASSERT_TRUE(layout.Read(good));
  size_t family = families.size(), bucket = 0;
  for (size_t f = 0; f < families.size() && family == families.size(); ++f) {
    bucket = layout.BucketListing(good, ordinal(std::u16string(u"QZ") + families[f]));
    if (layout.SuitsEveryForgery(good, bucket, layout.BucketListing(good, ordinal(std::u16string(u"Z") + families[f] + u"W"))))
      family = f;
  }
  ASSERT_LT(family, families.size());
  const std::string c(1, static_cast<char>(families[family]));
  const uint32_t base = static_cast<uint32_t>(100 * family);
  // The hits, written out: every word that holds the gram, and the two
  // that hold it and W.
  std::vector<Row> gramHits = {{"QZ" + c, 1, base + 1}, {"QZ" + c + "W", 1, base + 3}, {"AQZ" + c + "W", 1, base + 4}};
  for (char a = 'A'; a < 'A' + 12; ++a) gramHits.push_back({"QZ" + c + a + a, 1, base + 10 + static_cast<uint32_t>(a - 'A')});
  const std::vector<Row> bothHits = {{"QZ" + c + "W", 1, base + 3}, {"AQZ" + c + "W", 1, base + 4}};
  const std::u16string gram = W("qz" + c), both = W("qz" + c + "w");

  // A fresh engine's hits of the query, and whether they came through the
  // file.
  auto search = [&](const std::u16string& query, bool& fromFile) {
    DictionaryRegistry registry;
    CVRSearchEngine engine(registry);
    engine.Init(folder.path());
    std::vector<VRSearchResultItem> hits;
    engine.Search(query, 'p', false, {1}, hits);
    EXPECT_TRUE(engine.partialMatcher().usedWordGrams());
    fromFile = engine.partialMatcher().usedWordGramFile();
    return Rows(hits);
  };
  bool fromFile = false;
  EXPECT_EQ(search(gram, fromFile), gramHits);
  EXPECT_TRUE(fromFile);
  EXPECT_EQ(search(both, fromFile), bothHits);
  EXPECT_TRUE(fromFile);

  const platform::FileIdentity stamp = platform::FileIdentityOf(listPath);
  ASSERT_TRUE(stamp.exists());
  for (fixtures::GramForgery forgery : fixtures::kGramForgeries) {
    SCOPED_TRACE(fixtures::GramForgeryName(forgery));
    std::string bytes = good;
    ASSERT_TRUE(fixtures::ForgeGramFile(bytes, layout, forgery, bucket, ordinal(W("QZ" + c)), files.wl));
    ASSERT_TRUE(WordGramTable::Restamp(bytes, stamp, true));
    ASSERT_TRUE(platform::WriteFileAtomically(gramsPath, bytes));
    // The query that reads the forged bytes: the gram alone reads its
    // bucket and the records it lists; with the next gram, the bucket's
    // bounds are looked at.
    const bool bounds = forgery == fixtures::GramForgery::kStartAfterEnd ||
                        forgery == fixtures::GramForgery::kEndPastPostings ||
                        forgery == fixtures::GramForgery::kPartStartAfterNext;
    EXPECT_EQ(search(bounds ? both : gram, fromFile), bounds ? bothHits : gramHits);
    EXPECT_FALSE(fromFile);
  }
}

TEST(PartialMatchGramPiecesTest, ManyCandidatesGiveTheScansHitsInOrder) {
  // Enough words holding the query that their check is split into pieces
  // for the pool's threads; then an entry list cut short, so that a piece
  // in the middle ends the index part.
  fixtures::ScopedTempDir folder{"partial_pieces"};
  Words dics[3];
  for (uint32_t i = 0; i < 24000; ++i) {
    std::string w = "w" + std::to_string(100000 + (i * 7919u) % 90000u);
    if (i % 5 == 0) w += "ana";
    dics[i % 3][w + "x"].push_back(i);
  }
  for (uint32_t d = 0; d < 3; ++d) AddWords(folder.path(), d + 1, dics[d], 'f');
  bool grams = false;
  EXPECT_EQ(FreshGramsAndScan(folder.path(), u"ana", grams).size(), 4800u);
  EXPECT_TRUE(grams);
  const std::string el = IndexFilePath(folder.path(), 'f', kEntryListSuffix);
  std::filesystem::resize_file(el, std::filesystem::file_size(el) * 3 / 5);
  const size_t cut = FreshGramsAndScan(folder.path(), u"ana", grams).size();
  EXPECT_TRUE(grams);
  EXPECT_GT(cut, 0u);
  EXPECT_LT(cut, 4800u);
}
