#include "index/full_text_index.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "dictionary/page_text.h"
#include "index/full_text_grams.h"
#include "index/index_batch.h"
#include "index/index_keys.h"
#include "index/index_merge.h"
#include "platform/scratch_file.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/fixtures/word_lists.h"
#include "tests/support/memory_dictionary.h"

namespace {

using fixtures::IndexFileBytes;
using fixtures::IndexWordEntry;
using test_support::MemoryDictionary;

// The builder as first described: one gram map for the walk, merged with
// AddToIndex whenever it has taken `flushEvery` items, and at the end.
void FlushingBuilder(CVRDictionary& dic, uint32_t n, uint32_t dicId, const std::string& folder, int flushEvery) {
  IndexWordMap map;
  uint32_t item = 0;
  if (!dic.GetItemAt(0, &item)) return;
  std::u16string text, unescaped, normal;
  std::vector<std::u16string_view> grams;
  int counter = 0;
  for (;;) {
    dic.GetPlainText(item, text);
    if (!text.empty()) {
      UnescapeHtmlWide(text, unescaped);
      NormalizeIndexText(unescaped, normal);
      MakeFullTextGrams(normal, n, FullTextGrams::kIndexWords, grams);
      for (std::u16string_view g : grams) map[std::u16string(g)].push_back(item);
      if (++counter % flushEvery == 0) {
        ASSERT_TRUE(AddToIndex(folder, dicId, map, 'z'));
        map.clear();
      }
    }
    uint32_t next;
    if (!dic.GetNextItem(item, &next)) break;
    item = next;
  }
  if (!map.empty()) {
    ASSERT_TRUE(AddToIndex(folder, dicId, map, 'z'));
  }
}

// Texts of many lines and words, some shared between items.
void FillTexts(MemoryDictionary& dic, uint32_t items) {
  for (uint32_t i = 0; i < items; ++i) {
    std::string text;
    for (uint32_t w = 0; w < 12; ++w) {
      text += WideToUtf8(fixtures::SyntheticWord((i * 7 + w * 13) % 500));
      text += w % 5 == 4 ? "\n" : " ";
    }
    if (i % 9 == 0) text += "&lt;tag&gt; &amp; &quot;q&quot;";
    if (i % 17 == 0) text.clear();  // empty items are passed over
    dic.texts[i * 3 + 1] = text;
  }
}

class FullTextIndexTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::g_scratch_write_fault = nullptr; }
  std::string Folder(const std::string& name) {
    const std::string path = temp_.Path(name);
    std::filesystem::create_directories(path);
    return path;
  }
  std::vector<IndexWordEntry> Decode(const std::string& folder) {
    std::vector<IndexWordEntry> words;
    std::string why;
    EXPECT_TRUE(fixtures::DecodeIndexFiles(fixtures::ReadIndexFiles(folder, 'z'), words, &why)) << why;
    return words;
  }
  fixtures::ScopedTempDir temp_{"full_text"};
};

TEST_F(FullTextIndexTest, GramsOfTheTextsWithTheirItems) {
  MemoryDictionary dic(7);
  dic.texts[10] = "abcde\nfg";
  dic.texts[11] = "";          // no gram
  dic.texts[12] = "x&lt;y";    // entities decoded before the grams are cut
  dic.texts[13] = "Fg";        // normalised: the same grams as item 10's "fg"
  const std::string folder = Folder("z");
  FullTextBuildStats stats;
  ASSERT_TRUE(MakeFullTextIndex(dic, 4, 7, folder, kDefaultFullTextMemory, &stats));
  EXPECT_EQ(stats.items, 3u);
  EXPECT_EQ(stats.runs, 0u);
  EXPECT_EQ(Decode(folder), (std::vector<IndexWordEntry>{
                                {u"<Y", {{7, 12}}},
                                {u"ABCD", {{7, 10}}},
                                {u"BCDE", {{7, 10}}},
                                {u"CDE", {{7, 10}}},
                                {u"DE", {{7, 10}}},
                                {u"E", {{7, 10}}},
                                {u"FG", {{7, 10}, {7, 13}}},
                                {u"G", {{7, 10}, {7, 13}}},
                                {u"X<Y", {{7, 12}}},
                                {u"Y", {{7, 12}}},
                            }));
}

TEST_F(FullTextIndexTest, NothingToAddLeavesTheFilesAlone) {
  MemoryDictionary none(1), empty(2);
  empty.texts = {{1, ""}, {2, ""}};
  const std::string folder = Folder("z");
  EXPECT_TRUE(MakeFullTextIndex(none, 4, 1, folder));
  EXPECT_TRUE(MakeFullTextIndex(empty, 4, 2, folder));
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(FullTextIndexTest, RunsOnDiskGiveTheFilesOfTheFlushingBuilder) {
  // Over an index that already holds another dictionary, for each size of
  // gram record, with and without runs: the same files.
  for (uint32_t n : {4u, 7u, 10u}) {
    MemoryDictionary other(2), dic(5);
    FillTexts(other, 40);
    FillTexts(dic, 300);
    const std::string flushing = Folder("flushing" + std::to_string(n));
    const std::string runs = Folder("runs" + std::to_string(n));
    const std::string inMemory = Folder("memory" + std::to_string(n));
    for (const std::string& f : {flushing, runs, inMemory}) FlushingBuilder(other, n, 2, f, 1000);
    FlushingBuilder(dic, n, 5, flushing, 60);

    FullTextBuildStats stats;
    ASSERT_TRUE(MakeFullTextIndex(dic, n, 5, runs, kMinFullTextMemory, &stats));
    EXPECT_GT(stats.runs, 2u) << n;
    ASSERT_TRUE(MakeFullTextIndex(dic, n, 5, inMemory, kDefaultFullTextMemory, &stats));
    EXPECT_EQ(stats.runs, 0u);
    const IndexFileBytes want = fixtures::ReadIndexFiles(flushing, 'z');
    EXPECT_EQ(fixtures::ReadIndexFiles(runs, 'z'), want) << n;
    EXPECT_EQ(fixtures::ReadIndexFiles(inMemory, 'z'), want) << n;
    Decode(runs);
  }
  // The runs had no names and are gone with the build.
  for (const auto& e : std::filesystem::recursive_directory_iterator(temp_.path())) {
    if (e.is_regular_file()) {
      EXPECT_EQ(e.path().filename().string().rfind("z_", 0), 0u) << e.path();
    }
  }
}

// The same texts walked from the last item to the first.
class BackwardDictionary : public MemoryDictionary {
 public:
  using MemoryDictionary::MemoryDictionary;
  bool GetItemAt(uint32_t index, uint32_t* itemId) override {
    if (index >= texts.size()) return false;
    *itemId = std::prev(texts.end(), index + 1)->first;
    return true;
  }
  bool GetNextItem(uint32_t itemId, uint32_t* nextId) override {
    auto it = texts.lower_bound(itemId);
    if (it == texts.begin()) return false;
    *nextId = std::prev(it)->first;
    return true;
  }
};

TEST_F(FullTextIndexTest, AWalkOutOfOrderGivesTheSameFiles) {
  // Each gram's items are gathered in the walk's order; a backward walk
  // must still give them in ascending order, in memory and from runs.
  // Item ids far apart take several bytes each as steps from the one
  // before, forward and back.
  MemoryDictionary forward(5), near(5);
  BackwardDictionary backward(5);
  FillTexts(near, 300);
  for (const auto& [id, text] : near.texts) forward.texts[id * 104729] = text;
  backward.texts = forward.texts;
  for (uint64_t memory : {kDefaultFullTextMemory, kMinFullTextMemory}) {
    const std::string a = Folder("forward" + std::to_string(memory)), b = Folder("backward" + std::to_string(memory));
    ASSERT_TRUE(MakeFullTextIndex(forward, 4, 5, a, memory));
    ASSERT_TRUE(MakeFullTextIndex(backward, 4, 5, b, memory));
    EXPECT_EQ(fixtures::ReadIndexFiles(b, 'z'), fixtures::ReadIndexFiles(a, 'z')) << memory;
  }
}

TEST_F(FullTextIndexTest, UnderABatchTheRunsWaitForItsFlush) {
  MemoryDictionary dic(5);
  FillTexts(dic, 200);
  const std::string direct = Folder("direct"), batched = Folder("batched");
  ASSERT_TRUE(MakeFullTextIndex(dic, 4, 5, direct, kMinFullTextMemory));
  IndexMergeBatch batch(batched);
  ASSERT_TRUE(MakeFullTextIndex(dic, 4, 5, batched, batch, kMinFullTextMemory));
  ASSERT_TRUE(MakeFullTextIndex(dic, 4, 5, batched, batch, kDefaultFullTextMemory));  // once more, in memory
  EXPECT_TRUE(std::filesystem::is_empty(batched));
  ASSERT_TRUE(batch.Flush());
  EXPECT_EQ(fixtures::ReadIndexFiles(batched, 'z'), fixtures::ReadIndexFiles(direct, 'z'));
}

TEST_F(FullTextIndexTest, FailuresKeepTheOldFiles) {
  const std::string folder = Folder("z");
  ASSERT_TRUE(AddToIndex(folder, 1, {{u"OLD", {1}}}, 'z'));
  const IndexFileBytes before = fixtures::ReadIndexFiles(folder, 'z');

  MemoryDictionary throwing(5);
  FillTexts(throwing, 100);
  throwing.throwAt = 3 * 60 + 1;  // a reader that throws its integer code half-way
  EXPECT_FALSE(MakeFullTextIndex(throwing, 4, 5, folder, kMinFullTextMemory));
  EXPECT_EQ(fixtures::ReadIndexFiles(folder, 'z'), before);

  MemoryDictionary dic(5);
  FillTexts(dic, 300);
  platform::g_scratch_write_fault = [](uint64_t i) { return i == 1; };
  EXPECT_FALSE(MakeFullTextIndex(dic, 4, 5, folder, kMinFullTextMemory));
  platform::g_scratch_write_fault = nullptr;
  EXPECT_EQ(fixtures::ReadIndexFiles(folder, 'z'), before);
}

}  // namespace
