#include "readers/base/index_words.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dictionary/vr_dictionary.h"
#include "index/index_batch.h"
#include "index/index_kind.h"
#include "index/index_merge.h"
#include "tests/fixtures/le_bytes.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/fixtures/word_lists.h"
#include "tests/support/index_sink_support.h"

namespace {

using namespace std::string_literals;

struct Call {
  char kind;  // 'f' or 'k'
  std::u16string word;
  uint32_t item;
};

// Headwords and keywords with repeats (the same item again, items out of
// order), accents, katakana, separators, words that are prefixes of each
// other, a zero unit and empty words.
const std::vector<Call> kTable = {
    {'f', u"abcde", 7},     {'f', u"abc", 3},         {'k', u"abc", 3},       {'f', u"abcde", 2},
    {'f', u"abcde", 7},     {'f', u"ab\0"s, 5},       {'f', u"Éclair", 12},   {'f', u"éclair", 13},
    {'k', u"Éclair", 12},   {'f', u"ヴァイオリン", 15}, {'f', u"バイオリン", 16}, {'f', u"ヴァイオリン", 1},
    {'k', u"ばいおりん", 15}, {'f', u"ice-cream", 18}, {'k', u"ice cream", 18}, {'f', u"", 20},
    {'k', u"", 20},         {'f', u"", 21},           {'f', u"straße", 24},   {'k', u"STRASSE", 24},
    {'k', u"abc", 1},       {'f', u"ABCDEFGHIJ", 30}, {'k', u"ﾊﾞｲｵﾘﾝ", 21},   {'f', u"a", 22},
    {'f', u"abce", 27},     {'f', u"abcxe", 28},
};

// The maps the calls add up to, as the collector's words used to be held:
// forward, backward (the forward words under `limit` units reversed) and
// keyword.
struct Maps {
  IndexWordMap f, b, k;
};
Maps MapsOf(const std::vector<Call>& calls, size_t limit = SIZE_MAX) {
  Maps m;
  for (const Call& c : calls) (c.kind == 'f' ? m.f : m.k)[c.word].push_back(c.item);
  for (const auto& [word, ids] : m.f) {
    if (word.size() < limit) m.b[std::u16string(word.rbegin(), word.rend())] = ids;
  }
  return m;
}

void Collect(IndexWordCollector& words, const std::vector<Call>& calls) {
  for (const Call& c : calls) {
    if (c.kind == 'f') {
      words.AddWord(c.word, c.item);
    } else {
      words.AddKeyword(c.word, c.item);
    }
  }
}

// A sink that holds what it is given gets the forward calls shared with the
// backward kind made of them (and reverses them itself); the words are the
// same.
TEST(IndexWordCollectorTest, HandsOverTheWordsTheMapsOfTheSameCallsHeld) {
  for (bool holds : {false, true}) {
    for (size_t limit : {size_t(SIZE_MAX), size_t(6)}) {
      SCOPED_TRACE(testing::Message() << "holds " << holds << ", limit " << limit);
      test_support::RecordingSink sink;
      sink.holds = holds;
      IndexWordCollector words(sink, 4);
      words.LimitReversedWords(limit);
      Collect(words, kTable);
      ASSERT_TRUE(words.HandOverAll());
      const Maps expected = MapsOf(kTable, limit);
      EXPECT_EQ(sink.kinds, (std::vector<char>{'f', 'b', 'k'}));
      EXPECT_EQ(sink.dicIds, (std::vector<uint32_t>{4, 4, 4}));
      EXPECT_EQ(sink.words['f'], expected.f);
      EXPECT_EQ(sink.words['b'], expected.b);
      EXPECT_EQ(sink.words['k'], expected.k);
      EXPECT_EQ(words.pending(kIndexForward), 0u);
      EXPECT_EQ(words.pending(kIndexKeyword), 0u);
    }
  }

  // A reader that gives its own backward words, and hands the kinds over in
  // its own order; the backward kind before the forward one.
  test_support::RecordingSink sink;
  IndexWordCollector words(sink, 5, IndexWordCollector::Backward::kGiven);
  Collect(words, kTable);
  // Its backward words added.
  words.Add(kIndexBackward, u"zyx", 9);
  words.Add(kIndexBackward, u"cba", 2);
  words.Add(kIndexBackward, u"zyx", 1);
  EXPECT_EQ(words.pending(kIndexBackward), 3u);
  ASSERT_TRUE(words.HandOver(kIndexBackward));
  EXPECT_EQ(words.pending(kIndexBackward), 0u);
  ASSERT_TRUE(words.HandOver(kIndexKeyword));
  ASSERT_TRUE(words.HandOver(kIndexForward));
  EXPECT_EQ(sink.kinds, (std::vector<char>{'b', 'k', 'f'}));
  EXPECT_EQ(sink.words['b'], (IndexWordMap{{u"cba", {2}}, {u"zyx", {9, 1}}}));
  EXPECT_EQ(sink.words['f'], MapsOf(kTable).f);
  EXPECT_EQ(sink.words['k'], MapsOf(kTable).k);
}

TEST(IndexWordCollectorTest, BackwardFirstTakesTheForwardWordsWithIt) {
  for (bool holds : {false, true}) {
    SCOPED_TRACE(holds);
    test_support::RecordingSink sink;
    sink.holds = holds;
    IndexWordCollector words(sink, 4);
    Collect(words, kTable);
    ASSERT_TRUE(words.HandOver(kIndexBackward));
    ASSERT_TRUE(words.HandOver(kIndexForward));
    EXPECT_EQ(sink.words['b'], MapsOf(kTable).b);
    EXPECT_TRUE(sink.words['f'].empty());
  }
}

// The index files through the collector and the batch are those the map
// path writes (AddToIndex of each kind's map), byte for byte.
TEST(IndexWordCollectorTest, IndexFilesEqualThoseOfTheMapPath) {
  fixtures::ScopedTempDir temp("index_words");
  std::vector<Call> calls = kTable;
  std::vector<fixtures::SyntheticWordCall> synthetic;
  fixtures::MakeSyntheticWordCalls(2, 3000, synthetic);
  for (auto& c : synthetic) calls.push_back({c.kind, c.word, c.item});
  // Backward words of every forward word, and of those under 9 units (the
  // batch reverses them on its helper threads).
  for (size_t limit : {size_t(SIZE_MAX), size_t(9)}) {
    SCOPED_TRACE(limit);
    const Maps maps = MapsOf(calls, limit);
    const std::string tag = std::to_string(limit);
    const std::string byMap = temp.Path("map" + tag), batched = temp.Path("batch" + tag);
    for (const std::string& f : {byMap, batched}) std::filesystem::create_directories(f);
    ASSERT_TRUE(AddToIndex(byMap, 2, maps.f, 'f'));
    ASSERT_TRUE(AddToIndex(byMap, 2, maps.b, 'b'));
    ASSERT_TRUE(AddToIndex(byMap, 2, maps.k, 'k'));
    {
      IndexMergeBatch batch(batched);
      IndexWordCollector words(batch, 2);
      words.LimitReversedWords(limit);
      Collect(words, calls);
      ASSERT_TRUE(words.HandOverAll());
      ASSERT_TRUE(batch.Flush());
    }
    for (char kind : {'f', 'b', 'k'}) {
      const fixtures::IndexFileBytes expected = fixtures::ReadIndexFiles(byMap, kind);
      EXPECT_FALSE(expected.wl.empty()) << kind;
      EXPECT_EQ(fixtures::ReadIndexFiles(batched, kind), expected) << kind;
    }
  }
}

// A dictionary that browsed its old order before its index run rewrote it
// browses the new one afterwards: the items come sorted without repeats,
// the end mark after them is no item.
TEST(BrowseOrderBuilderTest, TheDictionaryBrowsesTheOrderItWrote) {
  fixtures::ScopedTempDir dir("browse_builder");
  std::string old;
  for (uint32_t v : {5u, 6u, 0xFFFFFFFFu}) fixtures::PutU32(old, v);
  dir.Write("divmap.dat", old);
  CVRDictionary dic("T", "0123456789ABCDEF0123456789ABCDEF", 1, dir.path());
  dic.navigationMode = kNavigateByDivMap;
  uint32_t item = 0;
  ASSERT_TRUE(dic.GetItemAt(0, &item));
  EXPECT_EQ(item, 5u);

  BrowseOrderBuilder order;
  for (uint32_t v : {30u, 10u, 20u, 10u}) order.Add(v);
  ASSERT_TRUE(order.Write(dic));
  EXPECT_EQ(order.size(), 0u);
  std::string expected;
  for (uint32_t v : {10u, 20u, 30u, 0xFFFFFFFFu}) fixtures::PutU32(expected, v);
  EXPECT_EQ(dir.Read("divmap.dat"), expected);
  EXPECT_EQ(dic.GetItemCount(), 3u);
  ASSERT_TRUE(dic.GetItemAt(0, &item));
  EXPECT_EQ(item, 10u);
  ASSERT_TRUE(dic.GetNextItem(10, &item));
  EXPECT_EQ(item, 20u);
  ASSERT_TRUE(dic.GetPrevItem(30, &item));
  EXPECT_EQ(item, 20u);
  EXPECT_FALSE(dic.GetNextItem(30, &item));
  EXPECT_FALSE(dic.GetItemAt(3, &item));
  EXPECT_FALSE(dic.GetNextItem(5, &item));

  // Not written (the working folder is a file): the old order stays.
  CVRDictionary blocked("T", "0123456789ABCDEF0123456789ABCDEF", 2, dir.Path("divmap.dat"));
  blocked.navigationMode = kNavigateByDivMap;
  order.Add(1);
  EXPECT_FALSE(order.Write(blocked));
  EXPECT_EQ(dir.Read("divmap.dat"), expected);
}

}  // namespace
