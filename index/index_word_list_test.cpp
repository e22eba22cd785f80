#include "index/index_word_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "index/index_batch.h"
#include "index/index_kind.h"
#include "index/index_merge.h"
#include "index/index_progress.h"
#include "index/index_sink.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/fixtures/word_lists.h"

namespace {

struct Call {
  std::u16string word;
  uint32_t item;
};

// Words that test the order and the grouping: repeats of a word (with the
// same item again, and with items out of order), words that are prefixes of
// each other around the four units the sort packs, a zero unit, units
// above U+7FFF (which sort after ASCII), accents, katakana with the forms
// the keys fold, separators, and the empty word.
std::vector<Call> TableCalls() {
  using namespace std::string_literals;
  return {
      {u"abcde", 7},     {u"abc", 3},          {u"abcd", 4},         {u"abcdf", 9},
      {u"abcde", 2},     {u"abcde", 7},        {u"ab\0"s, 5},        {u"ab", 6},
      {u"ab\0\0\0"s, 8}, {u"\uFF21BC", 10},    {u"ABC", 11},         {u"Éclair", 12},
      {u"éclair", 13},   {u"Eclair", 14},      {u"ヴァイオリン", 15}, {u"バイオリン", 16},
      {u"ヴァイオリン", 1}, {u"ばいおりん", 17}, {u"ice-cream", 18},   {u"ice cream", 19},
      {u"", 20},         {u"", 20},            {u"ﾊﾞｲｵﾘﾝ", 21},      {u"a", 22},
      {u"\U0001F600x", 23}, {u"straße", 24},   {u"STRASSE", 25},     {u"abcde", 26},
      {u"abce", 27},     {u"abcxe", 28},
  };
}

// What the word map of the same calls holds: each word once, its items in
// the order they came, repeats kept.
IndexWordMap MapOf(const std::vector<Call>& calls) {
  IndexWordMap map;
  for (const Call& c : calls) map[c.word].push_back(c.item);
  return map;
}

IndexKeyList ListOf(const std::vector<Call>& calls) {
  IndexWordListBuilder builder;
  for (const Call& c : calls) builder.Add(c.word, c.item);
  IndexKeyList list;
  builder.Take(list);
  return list;
}

// The map of a word list, whose words must be in order and each once.
IndexWordMap ToMap(const IndexKeyList& list) {
  for (size_t i = 1; i < list.size(); ++i) EXPECT_LT(list.key(i - 1), list.key(i)) << i;
  IndexWordMap map;
  WordListToMap(list, map);
  return map;
}

TEST(IndexWordListTest, SaysWhatTheMapOfTheSameCallsSays) {
  std::vector<Call> calls = TableCalls();
  const IndexWordMap expected = MapOf(calls);
  const IndexKeyList list = ListOf(calls);
  ASSERT_EQ(list.size(), expected.size());
  EXPECT_EQ(ToMap(list), expected);

  // Already in order (a reader walking a sorted index), and in reverse.
  std::vector<Call> sorted = calls;
  std::stable_sort(sorted.begin(), sorted.end(), [](const Call& a, const Call& b) { return a.word < b.word; });
  EXPECT_EQ(ToMap(ListOf(sorted)), MapOf(sorted));
  std::vector<Call> reversed(calls.rbegin(), calls.rend());
  EXPECT_EQ(ToMap(ListOf(reversed)), MapOf(reversed));

  // Many calls: long runs of one four-unit beginning (sorted apart from
  // the rest), a word repeated many times, and a synthetic dictionary's
  // headwords and keywords.
  std::vector<Call> many;
  for (uint32_t i = 0; i < 300; ++i) many.push_back({u"inter" + std::u16string(1, char16_t(u'a' + (i * 7) % 26)) +
                                                        std::u16string(1, char16_t(0x3041 + (i * 13) % 80)), i});
  for (uint32_t i = 0; i < 100; ++i) many.push_back({u"inte", 1000 - i});
  std::vector<fixtures::SyntheticWordCall> synthetic;
  fixtures::MakeSyntheticWordCalls(5, 2000, synthetic);
  for (const auto& c : synthetic) many.push_back({c.word, c.item});
  EXPECT_EQ(ToMap(ListOf(many)), MapOf(many));

  // Words a reader put in a map join the added ones after them.
  IndexWordListBuilder builder;
  for (size_t i = 0; i < 10; ++i) builder.Add(calls[i].word, calls[i].item);
  const std::vector<Call> rest(calls.begin() + 10, calls.end());
  builder.AddMap(MapOf(rest));
  IndexKeyList mixed;
  builder.Take(mixed);
  IndexWordMap both = MapOf(std::vector<Call>(calls.begin(), calls.begin() + 10));
  for (const auto& [word, ids] : MapOf(rest)) both[word].insert(both[word].end(), ids.begin(), ids.end());
  EXPECT_EQ(ToMap(mixed), both);
  EXPECT_TRUE(builder.empty());
}

TEST(IndexWordListTest, ReversedWordsAreTheForwardWordsReversedUnderTheLimit) {
  const IndexKeyList forward = ListOf(TableCalls());
  for (size_t limit : {size_t(SIZE_MAX), size_t(5)}) {
    IndexWordMap expected;
    for (const auto& [word, ids] : MapOf(TableCalls())) {
      if (word.size() < limit) expected[std::u16string(word.rbegin(), word.rend())] = ids;
    }
    // A half-width sound mark stays after its kana, so that the reversed
    // word still reads バ where the forward one does.
    if (expected.erase(u"ﾝﾘｵｲﾞﾊ")) expected[u"ﾝﾘｵｲﾊﾞ"] = {21};
    IndexKeyList backward;
    ReverseWordList(forward, limit, backward);
    EXPECT_EQ(ToMap(backward), expected) << limit;
    // The same made from the unsorted calls, after calls already there.
    IndexWordListBuilder calls, reversed;
    for (const Call& c : TableCalls()) calls.Add(c.word, c.item);
    reversed.Add(u"zz", 99);
    calls.AddReversedTo(reversed, limit);
    expected[u"zz"] = {99};
    IndexKeyList fromCalls;
    reversed.Take(fromCalls);
    EXPECT_EQ(ToMap(fromCalls), expected) << limit;
  }
}

// A word added again right after itself, and words of its length right
// after it that differ in one unit (first, within the first four, past
// them), forward and reversed: each word once with all of its items.
TEST(IndexWordListTest, WordsAddedAgainRightAfterThemselvesKeepTheirOwnItems) {
  IndexWordListBuilder calls;
  const uint32_t two[] = {5, 6};
  calls.Add(u"ABCDEFG", 1);
  calls.Add(u"ABCDEFG", 2);
  calls.Add(u"ABCDEFH", 3);
  calls.Add(u"ABCDEFG", 4);
  calls.Add(u"ABCDEFG", two, 2);
  calls.Add(u"ABXDEFG", 7);
  calls.Add(u"", 8);
  calls.Add(u"", 9);
  calls.Add(u"ABCDEFGX", 10);
  IndexWordListBuilder reversed;
  calls.AddReversedTo(reversed, SIZE_MAX);
  IndexKeyList forward, backward;
  calls.Take(forward);
  reversed.Take(backward);
  const IndexWordMap wantForward = {{u"", {8, 9}},
                                    {u"ABCDEFG", {1, 2, 4, 5, 6}},
                                    {u"ABCDEFGX", {10}},
                                    {u"ABCDEFH", {3}},
                                    {u"ABXDEFG", {7}}};
  const IndexWordMap wantBackward = {{u"", {8, 9}},
                                     {u"GFEDCBA", {1, 2, 4, 5, 6}},
                                     {u"GFEDXBA", {7}},
                                     {u"HFEDCBA", {3}},
                                     {u"XGFEDCBA", {10}}};
  EXPECT_EQ(ToMap(forward), wantForward);
  EXPECT_EQ(ToMap(backward), wantBackward);
}

class WordListSinkTest : public ::testing::Test {
 protected:
  void TearDown() override { IndexProgressCallback = nullptr; }
  std::string Folder(const char* name) {
    const std::string path = temp_.Path(name);
    std::filesystem::create_directories(path);
    return path;
  }
  fixtures::ScopedTempDir temp_{"index_word_list"};
};

// The batch writes the files the map path writes, from a map (a call a
// word, a tick each) and from the unsorted calls (a tick a call), for the
// table and for a synthetic dictionary's words.
TEST_F(WordListSinkTest, MergingSinksWriteTheFilesOfTheMapPath) {
  std::vector<Call> synthetic;
  std::vector<fixtures::SyntheticWordCall> calls;
  fixtures::MakeSyntheticWordCalls(3, 2000, calls);
  for (auto& c : calls) synthetic.push_back({c.word, c.item});
  uint64_t ticks = 0;
  IndexProgressCallback = [&](unsigned) { ++ticks; };

  const std::vector<std::vector<Call>> sets = {TableCalls(), synthetic};
  for (size_t s = 0; s < sets.size(); ++s) {
    const std::string tag = std::to_string(s);
    const std::string byMap = Folder(("map" + tag).c_str()), batched = Folder(("batch" + tag).c_str());
    const IndexWordMap map = MapOf(sets[s]);
    for (char kind : {'f', 'b', 'k'}) {
      SCOPED_TRACE(std::string("set ") + tag + " kind " + kind);
      ASSERT_TRUE(AddToIndex(byMap, 1, map, kind));

      IndexMergeBatch batch(batched);
      ticks = 0;
      ASSERT_TRUE(batch.Add(1, kind, map));
      EXPECT_EQ(ticks, map.size());
      ASSERT_TRUE(batch.Flush());

      // The unsorted calls: keys made from them, with no sort of the
      // words, on the batch's helpers; a tick per call.
      const std::string byCalls = Folder(("calls" + tag).c_str());
      IndexMergeBatch callsBatch(byCalls);
      IndexWordListBuilder calls;
      for (const Call& c : sets[s]) calls.Add(c.word, c.item);
      ticks = 0;
      ASSERT_TRUE(callsBatch.AddWordCalls(1, kind, std::move(calls)));
      EXPECT_EQ(ticks, sets[s].size());
      ASSERT_TRUE(callsBatch.Flush());

      const fixtures::IndexFileBytes expected = fixtures::ReadIndexFiles(byMap, kind);
      EXPECT_FALSE(expected.wl.empty());
      EXPECT_EQ(fixtures::ReadIndexFiles(batched, kind), expected);
      EXPECT_EQ(fixtures::ReadIndexFiles(byCalls, kind), expected);
    }
  }
}

TEST_F(WordListSinkTest, EmptyCallsAreTakenAndAnUnknownKindRefused) {
  const std::string folder = Folder("empty");
  IndexMergeBatch batch(folder);
  EXPECT_TRUE(batch.AddWordCalls(1, 'f', IndexWordListBuilder()));
  EXPECT_TRUE(batch.empty());
  for (char kind : {'p', 'x'}) {
    IndexWordListBuilder calls;
    for (const Call& c : TableCalls()) calls.Add(c.word, c.item);
    EXPECT_FALSE(batch.AddWordCalls(1, kind, std::move(calls))) << kind;
  }
  EXPECT_TRUE(batch.Flush());
  EXPECT_TRUE(fixtures::ReadIndexFiles(folder, 'f').wl.empty());
}

}  // namespace
