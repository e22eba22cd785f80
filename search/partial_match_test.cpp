#include "search/partial_match.h"

#include <gtest/gtest.h>

#include "search/search_engine.h"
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
