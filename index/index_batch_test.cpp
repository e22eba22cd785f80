#include "index/index_batch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "index/index_kind.h"
#include "index/index_merge.h"
#include "index/index_progress.h"
#include "platform/atomic_file.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/fixtures/word_lists.h"

namespace {

using fixtures::IndexFileBytes;
using fixtures::IndexWordEntry;

constexpr char kKinds[] = {'f', 'b', 'k', 'z'};

// Synthetic dictionary d: its f, b and k words, and a few grams as z words.
struct Dic {
  uint32_t id;
  fixtures::SyntheticWordMaps maps;
  IndexWordMap grams;
  const IndexWordMap& Of(char kind) const {
    return kind == 'f' ? maps.forward : kind == 'b' ? maps.backward : kind == 'k' ? maps.keyword : grams;
  }
};
Dic MakeDic(uint32_t id, uint32_t entries) {
  Dic d{id, {}, {}};
  fixtures::MakeSyntheticWordMaps(id, entries, d.maps);
  for (const auto& [word, ids] : d.maps.forward) d.grams[word.substr(0, 4)].insert(d.grams[word.substr(0, 4)].end(), ids.begin(), ids.end());
  return d;
}

class IndexBatchTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::g_atomic_write_fault = nullptr; }
  std::string Folder(const char* name) {
    const std::string path = temp_.Path(name);
    std::filesystem::create_directories(path);
    return path;
  }
  static void AddOneAtATime(const std::string& folder, const Dic& d) {
    for (char kind : kKinds) ASSERT_TRUE(AddToIndex(folder, d.id, d.Of(kind), kind));
  }
  // Every kind of the dictionary handed to the batch.
  static void AddTo(IndexMergeBatch& batch, const Dic& d) {
    for (char kind : kKinds) ASSERT_TRUE(batch.Add(d.id, kind, d.Of(kind)));
  }
  static void ExpectSameFiles(const std::string& a, const std::string& b) {
    for (char kind : kKinds) {
      const IndexFileBytes x = fixtures::ReadIndexFiles(a, kind), y = fixtures::ReadIndexFiles(b, kind);
      EXPECT_EQ(x, y) << "kind " << kind;
      std::vector<IndexWordEntry> words;
      std::string why;
      EXPECT_TRUE(fixtures::DecodeIndexFiles(x, words, &why)) << why;
    }
  }
  fixtures::ScopedTempDir temp_{"index_batch"};
};

TEST_F(IndexBatchTest, OneRewritePerKindGivesTheFilesOfOneAtATimeMerges) {
  std::vector<Dic> dics;
  for (uint32_t id : {7u, 2u, 30u, 11u}) dics.push_back(MakeDic(id, 400));
  const std::string one = Folder("one"), batched = Folder("batched");
  // Both start from the same index of an earlier dictionary.
  const Dic earlier = MakeDic(5, 300);
  AddOneAtATime(one, earlier);
  AddOneAtATime(batched, earlier);
  std::map<char, IndexFileBytes> before;
  for (char kind : kKinds) before[kind] = fixtures::ReadIndexFiles(batched, kind);

  for (const Dic& d : dics) AddOneAtATime(one, d);

  IndexMergeBatch batch(batched);
  // A kind's words may come in several calls for one dictionary.
  for (const Dic& d : dics) {
    for (char kind : kKinds) {
      IndexWordMap firstHalf, secondHalf;
      size_t i = 0;
      for (const auto& entry : d.Of(kind)) (i++ % 2 ? secondHalf : firstHalf).insert(entry);
      ASSERT_TRUE(batch.Add(d.id, kind, firstHalf));
      ASSERT_TRUE(batch.Add(d.id, kind, secondHalf));
    }
  }
  // Nothing is written before the flush.
  for (char kind : kKinds) EXPECT_EQ(fixtures::ReadIndexFiles(batched, kind), before[kind]);
  EXPECT_GT(batch.memoryBytes(), 0u);
  ASSERT_TRUE(batch.Flush());
  EXPECT_TRUE(batch.empty());
  EXPECT_EQ(batch.memoryBytes(), 0u);
  ExpectSameFiles(one, batched);
}

TEST_F(IndexBatchTest, ABatchDroppedBeforeItsFlushWritesNothing) {
  // Its keys may still be in the making on helper threads when it goes.
  const std::string folder = Folder("dropped");
  {
    IndexMergeBatch batch(folder);
    for (uint32_t id : {3u, 4u}) AddTo(batch, MakeDic(id, 300));
  }
  for (char kind : kKinds) EXPECT_EQ(fixtures::ReadIndexFiles(folder, kind), IndexFileBytes{}) << kind;
}

TEST_F(IndexBatchTest, ReplacedDictionariesLoseTheirOldWordsInTheSamePass) {
  const Dic a = MakeDic(3, 300), b = MakeDic(4, 300), bNew = MakeDic(40, 200), c = MakeDic(9, 250);
  const std::string one = Folder("one"), batched = Folder("batched");
  for (const std::string& folder : {one, batched}) {
    AddOneAtATime(folder, a);
    AddOneAtATime(folder, b);
  }
  // One at a time: b's old words out of every kind, then its new words and c's.
  Dic rebuilt = bNew;
  rebuilt.id = b.id;
  for (char kind : kKinds) ASSERT_TRUE(RemoveDictionaryFromIndex(one, b.id, kind));
  AddOneAtATime(one, rebuilt);
  AddOneAtATime(one, c);

  IndexMergeBatch batch(batched);
  batch.Replace(b.id, "fbkz");
  AddTo(batch, rebuilt);
  AddTo(batch, c);
  ASSERT_TRUE(batch.Flush());
  ExpectSameFiles(one, batched);
}

TEST_F(IndexBatchTest, DiscardedDictionaryLeavesNoWordsButItsOldOnesStillGo) {
  const Dic a = MakeDic(3, 200), b = MakeDic(4, 200);
  const std::string one = Folder("one"), batched = Folder("batched");
  AddOneAtATime(one, a);
  AddOneAtATime(batched, b);  // an earlier build of b

  IndexMergeBatch batch(batched);
  AddTo(batch, a);
  AddTo(batch, b);  // b's build fails after its words came
  batch.Discard(b.id);
  ASSERT_TRUE(batch.Flush());
  ExpectSameFiles(one, batched);
}

TEST_F(IndexBatchTest, ReplacingAKindWithoutNewWordsStillRewritesIt) {
  const std::string folder = Folder("one");
  ASSERT_TRUE(AddToIndex(folder, 1, {{u"ABCD", {1}}}, 'z'));
  ASSERT_TRUE(AddToIndex(folder, 2, {{u"ABCD", {5}}}, 'z'));
  IndexMergeBatch batch(folder);
  batch.Replace(2, "z");
  ASSERT_TRUE(batch.Flush());
  std::vector<IndexWordEntry> words;
  ASSERT_TRUE(fixtures::DecodeIndexFiles(fixtures::ReadIndexFiles(folder, 'z'), words));
  EXPECT_EQ(words, (std::vector<IndexWordEntry>{{u"ABCD", {{1, 1}}}}));
  // An empty batch writes nothing.
  const IndexFileBytes before = fixtures::ReadIndexFiles(folder, 'z');
  ASSERT_TRUE(batch.Flush());
  EXPECT_EQ(fixtures::ReadIndexFiles(folder, 'z'), before);
}

TEST_F(IndexBatchTest, AFailedRewriteKeepsTheOldFilesAndNamesItsKind) {
  const Dic a = MakeDic(3, 200), b = MakeDic(4, 200);
  const std::string folder = Folder("one");
  AddOneAtATime(folder, a);
  std::vector<IndexFileBytes> before;
  for (char kind : kKinds) before.push_back(fixtures::ReadIndexFiles(folder, kind));

  IndexMergeBatch batch(folder);
  AddTo(batch, b);
  platform::g_atomic_write_fault = [](uint64_t) { return true; };
  EXPECT_FALSE(batch.Flush());
  platform::g_atomic_write_fault = nullptr;
  EXPECT_EQ(batch.failedKind(), 'f');
  EXPECT_TRUE(batch.empty());
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(fixtures::ReadIndexFiles(folder, kKinds[i]), before[i]);
}

// The flush's files against the format written out apart from the writer
// (fixtures::EncodeIndexFiles) of what a plain map of the postings holds:
// dictionaries sharing many words, one of them handed over in two calls,
// over old files whose dictionary 9 is built anew, merged whole and split
// in parts. Capital letters alone are their own index keys.
TEST_F(IndexBatchTest, FilesAreTheFormatOfThePostingsTheDictionariesHold) {
  auto word = [](uint32_t n) {
    std::u16string w = u"INDEXWORD";  // more than the eight units a key's prefix holds
    for (; n > 0; n /= 26) w.push_back(char16_t(u'A' + n % 26));
    return w;
  };
  using Model = std::map<std::u16string, std::set<std::pair<uint32_t, uint32_t>>>;
  // Dictionary d's words: a run of numbers overlapping the others' runs.
  auto wordsOf = [&](uint32_t d, uint32_t first, uint32_t count, Model* model) {
    IndexWordMap words;
    for (uint32_t n = first; n < first + count; ++n) {
      words[word(n)].push_back(n * 7 + d);
      if (model) (*model)[word(n)].insert({d, n * 7 + d});
    }
    return words;
  };
  auto encode = [](const Model& model) {
    std::vector<IndexWordEntry> entries;
    for (const auto& [w, pairs] : model) {
      IndexWordEntry e{w, {}};
      for (const auto& [dic, item] : pairs) e.pairs.push_back({dic, item});
      entries.push_back(std::move(e));
    }
    return fixtures::EncodeIndexFiles(entries);
  };
  for (unsigned parts : {1u, 4u}) {
    SCOPED_TRACE(parts);
    const std::string folder = Folder(("model" + std::to_string(parts)).c_str());
    Model old, expected;
    wordsOf(4, 0, 3000, &old);
    wordsOf(9, 2000, 3000, &old);
    fixtures::WriteIndexFiles(folder, 'f', encode(old));
    wordsOf(4, 0, 3000, &expected);
    IndexMergeBatch batch(folder);
    batch.SetFlushSplit(parts, 0);
    batch.Replace(9, "f");
    ASSERT_TRUE(batch.Add(3, 'f', wordsOf(3, 1000, 2500, &expected)));
    ASSERT_TRUE(batch.Add(9, 'f', wordsOf(9, 4500, 1500, &expected)));
    ASSERT_TRUE(batch.Add(5, 'f', wordsOf(5, 0, 1200, &expected)));
    ASSERT_TRUE(batch.Add(5, 'f', wordsOf(5, 1200, 2800, &expected)));
    ASSERT_TRUE(batch.Flush());
    EXPECT_TRUE(fixtures::ReadIndexFiles(folder, 'f') == encode(expected));
  }
}

// A source of fixed keys, one group each, for the merged source.
class ListSource : public IndexPostingSource {
 public:
  ListSource(uint32_t dic, std::vector<std::pair<std::u16string, std::vector<uint32_t>>> keys)
      : dic_(dic), keys_(std::move(keys)) {}
  bool Next(std::u16string_view& key, std::span<const PostingGroup>& groups) override {
    if (next_ == keys_.size()) return false;
    key = keys_[next_].first;
    group_ = {dic_, keys_[next_].second.data(), keys_[next_].second.size()};
    groups = std::span<const PostingGroup>(&group_, 1);
    ++next_;
    return true;
  }

 private:
  uint32_t dic_;
  std::vector<std::pair<std::u16string, std::vector<uint32_t>>> keys_;
  size_t next_ = 0;
  PostingGroup group_;
};

// The flush with each kind's merge split into parts side by side writes
// the files of the whole flush, with as many progress ticks: into a kind's
// first index (parts cut at the new keys) and into old files (parts cut at
// word-list blocks, one dictionary replaced), with few parts and with more
// parts than words (one-word parts, parts without new keys, split blocks
// repeated), and with words that fill a block each.
TEST_F(IndexBatchTest, FlushSplitInPartsGivesTheFilesOfTheWholeFlush) {
  struct Case {
    const char* name;
    bool old;
    unsigned threads;
    bool blockWords;
  };
  const Case cases[] = {
      {"first index, 4 parts", false, 4, false}, {"first index, 64 parts", false, 64, false},
      {"old files, 4 parts", true, 4, false},    {"old files, 64 parts", true, 64, false},
      {"a word a block, old", true, 16, true},   {"a word a block, first", false, 16, true},
  };
  uint64_t ticks = 0;
  IndexProgressCallback = [&](unsigned) { ++ticks; };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string tag = std::to_string(n++);
    const std::string whole = Folder(("whole" + tag).c_str()), split = Folder(("split" + tag).c_str());
    std::vector<Dic> dics;
    for (uint32_t id : {7u, 2u, 30u, 11u}) dics.push_back(MakeDic(id, 150));
    if (c.blockWords) {
      // Keys of 1,990 units and more: one word-list record fills a block.
      for (uint32_t i = 0; i < 24; ++i) {
        Dic& d = dics[i % dics.size()];
        d.maps.forward[std::u16string(1990 + i % 3, char16_t(u'A' + i)) + u"x"].push_back(i + 1);
      }
    }
    const Dic earlier = MakeDic(5, 300);
    if (c.old) {
      Dic blocks = MakeDic(6, 50);
      if (c.blockWords) {
        for (uint32_t i = 0; i < 30; ++i) blocks.maps.forward[std::u16string(1995, char16_t(u'B' + i)) + u"y"].push_back(i);
      }
      for (const std::string& folder : {whole, split}) {
        AddOneAtATime(folder, earlier);
        AddOneAtATime(folder, blocks);
      }
    }
    std::vector<uint64_t> flushTicks;
    for (const std::string& folder : {whole, split}) {
      IndexMergeBatch batch(folder);
      batch.SetFlushSplit(folder == whole ? 1 : c.threads, 0);
      if (c.old) {
        // Dictionary 5 rebuilt with fewer words: its old pairs go in the same pass.
        Dic rebuilt = MakeDic(50, 120);
        rebuilt.id = earlier.id;
        batch.Replace(earlier.id, "fbkz");
        AddTo(batch, rebuilt);
      }
      for (const Dic& d : dics) AddTo(batch, d);
      ticks = 0;
      ASSERT_TRUE(batch.Flush());
      flushTicks.push_back(ticks);
    }
    EXPECT_EQ(flushTicks[0], flushTicks[1]);
    ExpectSameFiles(whole, split);
  }
  IndexProgressCallback = nullptr;
}

TEST(MergedPostingSourceTest, JoinsKeysAndGroupsOfOneDictionary) {
  ListSource a(5, {{u"a", {1, 4}}, {u"c", {2}}});
  ListSource b(2, {{u"a", {9}}, {u"b", {3}}});
  ListSource c(5, {{u"a", {2, 4}}, {u"d", {1}}});
  MergedPostingSource merged({&a, &b, &c});
  using Group = std::pair<uint32_t, std::vector<uint32_t>>;
  std::vector<std::pair<std::u16string, std::vector<Group>>> got;
  std::u16string_view key;
  std::span<const PostingGroup> groups;
  while (merged.Next(key, groups)) {
    std::vector<Group> g;
    for (const PostingGroup& p : groups) g.emplace_back(p.dicId, std::vector<uint32_t>(p.ids, p.ids + p.count));
    got.emplace_back(std::u16string(key), g);
  }
  EXPECT_EQ(got, (std::vector<std::pair<std::u16string, std::vector<Group>>>{
                     {u"a", {{2, {9}}, {5, {1, 2, 4}}}},
                     {u"b", {{2, {3}}}},
                     {u"c", {{5, {2}}}},
                     {u"d", {{5, {1}}}},
                 }));
  EXPECT_FALSE(merged.failed());
}

TEST(MergedPostingSourceTest, KeysOutOfOrderFailTheMerge) {
  fixtures::ScopedTempDir temp("index_batch_order");
  ListSource bad(1, {{u"b", {1}}, {u"a", {2}}});
  EXPECT_FALSE(MergePostingsIntoIndex(temp.path(), 'z', bad));
  EXPECT_TRUE(fixtures::ReadIndexFiles(temp.path(), 'z').wl.empty());
}

}  // namespace

// Each kind's share of the flush's threads: the shares add up to the
// threads, a kind merged whole (no work to split) keeps one, the others get
// their share of the rest rounded down, at least one, and the threads left
// go to the largest remainders.
TEST(ShareFlushThreadsTest, SharesAddUpToTheThreads) {
  struct Case {
    const char* name;
    unsigned threads;
    std::vector<uint64_t> work;
    std::vector<unsigned> parts;
  };
  const Case cases[] = {
      {"three equal kinds on eight", 8, {100, 100, 100}, {3, 3, 2}},
      {"two equal and a bigger one", 8, {30, 30, 40}, {3, 2, 3}},
      {"one merged whole takes one", 8, {500, 200, 0}, {5, 2, 1}},
      {"a kind of no work beside one", 4, {0, 50}, {1, 3}},
      {"no work at all", 8, {0, 0}, {1, 1}},
      {"more kinds than threads", 2, {10, 10, 10}, {1, 1, 1}},
      {"one kind", 8, {7}, {8}},
      {"the thread left to the largest remainder", 8, {678, 412, 454}, {4, 2, 2}},
      {"small kinds raised to one", 8, {1000, 1, 1}, {6, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShareFlushThreads(c.threads, c.work), c.parts);
  }
}
