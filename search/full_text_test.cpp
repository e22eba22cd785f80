#include <gtest/gtest.h>

#include <filesystem>

#include "dictionary/page_text.h"
#include "index/full_text_index.h"
#include "index/full_text_positions.h"
#include "index/index_files.h"
#include "index/index_keys.h"
#include "index/index_merge.h"
#include "platform/atomic_file.h"
#include "tests/support/memory_dictionary.h"
#include "search/search_engine.h"
#include "tests/support/search_test_support.h"
#include "tests/fixtures/temp_dir.h"
#include "userdic/text_dic.h"
#include "userdic/text_dic_format.h"

namespace {

using search_test::FakeDictionary;
using search_test::Row;
using search_test::Rows;
using search_test::W;

// The full-text words of one dictionary's entries as the manager cuts
// them: from every position of every line of the unescaped, normalised
// text, n units or up to the line's end.
IndexWordMap NgramMap(const std::map<uint32_t, std::string>& texts, size_t n) {
  IndexWordMap map;
  for (const auto& [item, text] : texts) {
    std::u16string unescaped, normal;
    UnescapeHtmlWide(W(text), unescaped);
    NormalizeIndexText(unescaped, normal);
    size_t lineStart = 0;
    while (lineStart <= normal.size()) {
      size_t lineEnd = normal.find(u'\n', lineStart);
      if (lineEnd == std::u16string::npos) lineEnd = normal.size();
      for (size_t i = lineStart; i < lineEnd; ++i) {
        auto& ids = map[normal.substr(i, std::min(n, lineEnd - i))];
        if (ids.empty() || ids.back() != item) ids.push_back(item);
      }
      lineStart = lineEnd + 1;
    }
  }
  return map;
}

class FullTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto dic = std::make_unique<FakeDictionary>(1);
    dic->texts = {
        {1, "なつやすみの宿題"},
        {2, "なつやす and つやすみ apart"},  // every 4-gram of なつやすみ, not in a row
        {3, "Fish &amp; Chips"},
        {4, "first line\nsecond line"},
        {5, "a summer holiday: なつやすみ"},
        {6, "aaaaaaaaaaaa"},
    };
    dic_ = dic.get();
    ASSERT_TRUE(AddToIndex(folder_.path(), 1, NgramMap(dic->texts, 4), 'z'));
    registry_.Set(1, std::move(dic));
    engine_.Init(folder_.path());
  }
  void TearDown() override {
    SearchAbortCallback = nullptr;
    LongSearchProgressCallback = nullptr;
  }

  // A text user dictionary, id 70, with one item whose body is なつやすみ.
  CVRTextDic* AddUserDictionary() {
    std::vector<VRTextItem> items(1);
    items[0].forwardKeys = {"user"};
    items[0].headword = "user";
    items[0].body = "<p>なつやすみ</p>";
    std::string id;
    const std::string path = folder_.Path("user.html");
    EXPECT_TRUE(WriteTextDicFile("user", path.c_str(), items, id, true));
    auto owned = std::make_unique<CVRTextDic>("user", path, id, 70, folder_.path());
    CVRTextDic* user = owned.get();
    registry_.Set(70, std::move(owned));
    return user;
  }

  std::vector<Row> FullText(const std::string& query, uint32_t n, const std::vector<uint32_t>& ids = {1}) {
    std::vector<VRSearchResultItem> out;
    const int count = engine_.FullTextSearch(W(query), ids, n, out);
    EXPECT_EQ(count, static_cast<int>(out.size()));
    return Rows(out);
  }

  fixtures::ScopedTempDir folder_{"fulltext"};
  DictionaryRegistry registry_;
  CVRSearchEngine engine_{registry_};
  FakeDictionary* dic_ = nullptr;
};

TEST_F(FullTextTest, FindsTextsHoldingTheQuery) {
  struct Case {
    const char* query;
    int textsRead;  // candidates verified against their text
    std::vector<Row> hits;
  } cases[] = {
      {"なつ", 0, {{"なつ", 1, 1}, {"なつ", 1, 2}, {"なつ", 1, 5}}},   // short: prefix, no check
      {"なつやす", 0, {{"なつやす", 1, 1}, {"なつやす", 1, 2}, {"なつやす", 1, 5}}},
      {"なつやすみ", 3, {{"なつやすみ", 1, 1}, {"なつやすみ", 1, 5}}},  // 2 holds the n-grams apart
      {"fish & chips", 1, {{"FISH & CHIPS", 1, 3}}},                   // entity unescaped first
      {"LINE\nSECOND", 0, {}},                                         // a line break is in no word
      {"aaaaaaa", 1, {{"AAAAAAA", 1, 6}}},                              // one distinct 4-gram
      {"summer vacation", 0, {}},                                      // an n-gram without hits
      {"", 0, {}},
  };
  for (const Case& c : cases) {
    dic_->plainTextCalls = 0;
    EXPECT_EQ(FullText(c.query, 4), c.hits) << c.query;
    EXPECT_EQ(dic_->plainTextCalls, c.textsRead) << c.query;
  }
  EXPECT_TRUE(dic_->sawPlainTextMode);
  EXPECT_FALSE(dic_->plainTextMode);
}

TEST_F(FullTextTest, GramLengthIsKeptInTheBuildableRange) {
  // 0 or 2 would cut the query into pieces the index never holds; they are
  // read as 4. 50 is read as 10: a 10-unit query is one prefix lookup.
  for (uint32_t n : {0u, 2u, 4u}) EXPECT_EQ(FullText("なつやすみ", n).size(), 2u) << n;
  fixtures::ScopedTempDir tens("fulltext10");
  ASSERT_TRUE(AddToIndex(tens.path(), 1, NgramMap(dic_->texts, 10), 'z'));
  CVRSearchEngine engine(registry_);
  engine.Init(tens.path());
  for (uint32_t n : {10u, 50u}) {
    dic_->plainTextCalls = 0;
    std::vector<VRSearchResultItem> out;
    engine.FullTextSearch(u"SUMMER HOL", {1}, n, out);
    EXPECT_EQ(Rows(out), (std::vector<Row>{{"SUMMER HOL", 1, 5}})) << n;
    EXPECT_EQ(dic_->plainTextCalls, 0) << n;
  }
}

TEST_F(FullTextTest, AbortEndsVerificationAndSkipsTextDictionaries) {
  AddUserDictionary();

  EXPECT_EQ(FullText("なつやすみ", 4, {1, 70}),
            (std::vector<Row>{{"なつやすみ", 1, 1}, {"なつやすみ", 1, 5}, {"なつやすみ", 70, 0}}));
  SearchAbortCallback = [] { return true; };
  EXPECT_EQ(FullText("なつやすみ", 4, {1, 70}), (std::vector<Row>{{"なつやすみ", 1, 1}}));
}

TEST_F(FullTextTest, EditedTextDictionaryIsSearchedAfresh) {
  // An edit leaves a text dictionary showing only "search again"; a
  // full-text search hands out fresh ids, so it must read the items.
  CVRTextDic* user = AddUserDictionary();
  for (const char* query : {"なつ", "なつやすみ"}) {  // short and long form
    user->ReplaceItem(0, user->item(0));
    ASSERT_TRUE(user->modified());
    EXPECT_EQ(FullText(query, 4, {70}), (std::vector<Row>{{query, 70, 0}})) << query;
    EXPECT_FALSE(user->modified()) << query;
  }
}

// A dictionary whose texts may be read from several threads at once.
class ConcurrentDictionary : public FakeDictionary {
 public:
  using FakeDictionary::FakeDictionary;
  bool ReadsPlainTextConcurrently() const override { return concurrent; }
  void GetPlainText(uint32_t itemId, std::u16string& out) override {
    auto it = wide.find(itemId);
    out = it == wide.end() ? std::u16string() : it->second;
  }
  bool concurrent = true;
  std::map<uint32_t, std::u16string> wide;
};

TEST(FullTextPoolTest, ManyCandidatesCheckedInParallelGiveTheSameHits) {
  // 6000 candidates that hold every 4-gram of ABCDEFG; the even ones hold
  // it in a row. Checked by the pool or one by one, the same hits.
  fixtures::ScopedTempDir folder("fulltext_pool");
  auto dic = std::make_unique<ConcurrentDictionary>(1);
  for (uint32_t i = 0; i < 6000; ++i) dic->texts[i] = i % 2 == 0 ? "x ABCDEFG y" : "ABCDE x CDEFG";
  for (const auto& [item, text] : dic->texts) dic->wide[item] = W(text);
  ASSERT_TRUE(AddToIndex(folder.path(), 1, NgramMap(dic->texts, 4), 'z'));
  ConcurrentDictionary* d = dic.get();
  DictionaryRegistry registry;
  registry.Set(1, std::move(dic));
  CVRSearchEngine engine(registry);
  engine.Init(folder.path());
  std::vector<std::vector<Row>> results;
  for (bool concurrent : {true, false}) {
    d->concurrent = concurrent;
    std::vector<VRSearchResultItem> out;
    engine.FullTextSearch(u"abcdefg", {1}, 4, out);
    results.push_back(Rows(out));
  }
  ASSERT_EQ(results[0].size(), 3000u);
  EXPECT_EQ(results[0], results[1]);
  EXPECT_EQ(results[0][1], (Row{"ABCDEFG", 1, 2}));
  EXPECT_FALSE(d->plainTextMode);
}

TEST_F(FullTextTest, StepsTheProgressBar) {
  int steps = 0;
  LongSearchProgressCallback = [&steps] { ++steps; };
  for (int i = 0; i < 10; ++i) StepLongSearchProgress(10);  // one count in ten steps the bar
  EXPECT_EQ(steps, 1);
  for (int i = 0; i < 3; ++i) StepLongSearchProgress(1);
  EXPECT_EQ(steps, 4);
  steps = 0;
  FullText("なつ", 4);  // two steps of interval 1
  EXPECT_EQ(steps, 2);
  steps = 0;
  FullText("なつやすみ", 4);  // 1 + 2 n-grams at interval 1, then 3 texts at interval 10
  EXPECT_GE(steps, 3);
  EXPECT_LE(steps, 4);
}

}  // namespace

// ---- The grams' positions ----

// A dictionary walked by the index build, counting the texts it hands out.
class WalkedDictionary : public test_support::MemoryDictionary {
 public:
  using MemoryDictionary::MemoryDictionary;
  void GetPlainText(uint32_t itemId, std::u16string& out) override {
    ++reads;
    MemoryDictionary::GetPlainText(itemId, out);
  }
  int reads = 0;
};

// The items whose unescaped, normalised text holds the normalised query,
// by a plain scan (no item for a query across lines: no index word holds
// a line break).
std::vector<uint32_t> ScanHits(const WalkedDictionary& dic, const std::string& query) {
  std::u16string q, unescaped, normal;
  NormalizeQuery(W(query), q);
  std::vector<uint32_t> hits;
  for (const auto& [item, text] : dic.texts) {
    UnescapeHtmlWide(W(text), unescaped);
    NormalizeIndexText(unescaped, normal);
    if (!q.empty() && q.find(u'\n') == std::u16string::npos && normal.find(q) != std::u16string::npos) {
      hits.push_back(item);
    }
  }
  return hits;
}

TEST(FullTextPositionsTest, HitsAreThoseOfAPlainScanWhateverTheFileIs) {
  fixtures::ScopedTempDir folder("fulltext_positions");
  auto owned = std::make_unique<WalkedDictionary>(1);
  WalkedDictionary& dic = *owned;
  dic.texts = {
      {1, "abcabcabcabc then abcabc"},               // a phrase repeated
      {2, "なつやす and つやすみ apart"},              // every gram, not in a row
      {3, "なつやすみの宿題 なつやすみ"},
      {4, "first line\nsecond line"},                // a line break between
      {5, "Fish &amp; Chips &lt;b&gt;"},             // entities
      {6, "\xF0\xA0\xAE\xB7\xE9\x87\x8E\xE5\xAE\xB6 \xF0\xA0\xAE\xB7\xE9\x87\x8E"},  // surrogate pairs
      {7, "ABCD"},                                   // exactly n units
      {8, "stra\xC3\x9F" "e and STRASSE"},           // sharp s grows into two units
      {9, "xyz abcdefg"},                            // at the item's end
      {10, "abcde x cdefg abcdefgh"},
  };
  // Enough candidates for the search pool.
  for (uint32_t i = 11; i < 6600; ++i) dic.texts[i] = i % 3 ? "abcdefg abcabc" : "abcd efg abc abc";
  ASSERT_TRUE(MakeFullTextIndex(dic, 4, 1, folder.path()));
  // The same texts indexed for a dictionary that is not registered: as in
  // the text check, it has no hits.
  ASSERT_TRUE(MakeFullTextIndex(dic, 4, 2, folder.path()));
  DictionaryRegistry registry;
  registry.Set(1, std::move(owned));
  const char* const queries[] = {
      "abcabc", "abcabcabc", "cabca", "bc then ab", "なつやすみ", "やすみの宿題", "line\nsecond", "line sec",
      "fish & chips", "& chips <b>", "\xF0\xA0\xAE\xB7\xE9\x87\x8E\xE5\xAE\xB6", "\xAE\xB7\xE9\x87\x8E",
      "ABCD", "abcde", "straße", "strasse and", "abcdefg", "bcdefgh", "xyz abcdefg", "cdefg abcd", "abc abc",
  };
  const std::string pos = IndexFilePath(folder.path(), 'z', kPositionsSuffix);
  std::string good;
  ASSERT_TRUE(platform::ReadWholeFile(pos, good));
  // The file as built, then missing, cut short, damaged in a record, and
  // left over from an index since rewritten.
  std::string damaged = good;
  for (size_t i = kPositionsHeaderBytes; i < damaged.size() / 2; i += 97) damaged[i] ^= 0x20;
  const std::vector<std::pair<std::string, std::string>> states = {
      {"built", good}, {"missing", ""}, {"cut", good.substr(0, good.size() - 9)}, {"damaged", damaged}};
  for (const auto& [name, bytes] : states) {
    std::filesystem::remove(pos);
    if (name != "missing") {
      ASSERT_TRUE(platform::WriteFileAtomically(pos, bytes));
    }
    CVRSearchEngine engine(registry);
    engine.Init(folder.path());
    int unread = 0;
    for (const char* query : queries) {
      dic.reads = 0;
      std::vector<VRSearchResultItem> out;
      engine.FullTextSearch(W(query), {1, 2}, 4, out);
      std::vector<uint32_t> items;
      for (const VRSearchResultItem& h : out) {
        if (h.dicId == 1) items.push_back(h.itemId);
        // (A query of n units or fewer is one lookup, which does not ask.)
        if (W(query).size() > 4) {
          EXPECT_EQ(h.dicId, 1u) << name << ": " << query;
        }
      }
      EXPECT_EQ(items, ScanHits(dic, query)) << name << ": " << query;
      if (dic.reads == 0) ++unread;
    }
    // With the file as built, no text is read at all.
    if (name == "built") {
      EXPECT_EQ(unread, static_cast<int>(std::size(queries)));
    } else if (name != "damaged") {
      EXPECT_LT(unread, 10) << name;
    }
  }
  // Left over from before a rewrite that wrote none: not used.
  ASSERT_TRUE(AddToIndex(folder.path(), 3, {{u"QQQQ", {1}}}, 'z'));
  ASSERT_TRUE(platform::WriteFileAtomically(pos, good));
  CVRSearchEngine engine(registry);
  engine.Init(folder.path());
  for (const char* query : queries) {
    std::vector<VRSearchResultItem> out;
    engine.FullTextSearch(W(query), {1}, 4, out);
    std::vector<uint32_t> items;
    for (const VRSearchResultItem& h : out) items.push_back(h.itemId);
    EXPECT_EQ(items, ScanHits(dic, query)) << "stale: " << query;
  }
}

// A long query's grams are every one of its places: each is looked up
// once, and the covers that the positions decide by are paired with their
// lists by halving, so the work grows with the query's length, not with
// its square. Texts of kanji in a fixed pseudo-random order; the queries
// are beginnings of them.
TEST(FullTextPositionsTest, ALongQueryCostsAboutItsLength) {
  std::u16string kanji;
  uint64_t state = 12345;
  for (int i = 0; i < 36000; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    kanji.push_back(static_cast<char16_t>(0x4E00 + (state >> 33) % 3000));
  }
  fixtures::ScopedTempDir folder("fulltext_long");
  auto owned = std::make_unique<WalkedDictionary>(1);
  owned->texts = {{1, WideToUtf8(kanji)}, {2, WideToUtf8(kanji.substr(0, 3000))}};
  ASSERT_TRUE(MakeFullTextIndex(*owned, 4, 1, folder.path()));
  DictionaryRegistry registry;
  registry.Set(1, std::move(owned));
  CVRSearchEngine engine(registry);
  engine.Init(folder.path());
  uint64_t work[2];
  const size_t units[2] = {2000, 32000};
  const std::vector<uint32_t> items[2] = {{1, 2}, {1}};
  for (int i = 0; i < 2; ++i) {
    const uint64_t before = engine.work().total();
    std::vector<VRSearchResultItem> out;
    engine.FullTextSearch(kanji.substr(0, units[i]), {1}, 4, out);
    work[i] = engine.work().total() - before;
    std::vector<uint32_t> found;
    for (const VRSearchResultItem& h : out) found.push_back(h.itemId);
    EXPECT_EQ(found, items[i]) << units[i];
  }
  // 16 times the units: at most twice as much more work.
  EXPECT_LE(work[1], 32 * work[0]) << work[0] << " and " << work[1] << " units";
}
