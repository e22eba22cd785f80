/*
 * Checks how hits are merged into entry records and how those records survive being written and
 * read back. The merge runs on fake dictionaries with chosen entry keys and sub-keys. The stream
 * test compares exact bytes first, then reads whole, shortened and otherwise unreadable files.
 */
#include "search/merged_entries.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/search_test_support.h"
#include "tests/fixtures/fifo.h"
#include "tests/fixtures/temp_dir.h"

namespace {

using search_test::FakeDictionary;

TEST(MergedEntriesTest, MergesHitsIntoEntries) {
  // Dictionary 1 keeps the default entry keys; in dictionary 2 items 10, 11
  // and 12 fall into entry 500 and item 20 into entry 600 (also the key of
  // dictionary 3's item 30, which must stay separate).
  DictionaryRegistry registry;
  registry.Set(1, std::make_unique<FakeDictionary>(1));
  auto eb = std::make_unique<FakeDictionary>(2);
  // Each item maps to its entry key and sub-key. Items 10 and 12 share both, so their sub-key 300
  // must appear once; 0xFFFFFFFF would sort before 1 if sub-keys were compared as signed numbers.
  eb->entries = {{10, {500, 300}}, {11, {500, 100}}, {12, {500, 300}}, {20, {600, 0xFFFFFFFF}},
                 {21, {600, 1}}};
  registry.Set(2, std::move(eb));
  auto other = std::make_unique<FakeDictionary>(3);
  other->entries = {{30, {600, 7}}};
  registry.Set(3, std::move(other));

  struct Case {
    const char* what;
    std::vector<VRDicEntry> hits;
    std::vector<VRMergedDicEntry> merged;
  } cases[] = {
      {"default keys", {{1, 4}, {1, 3}}, {{1, 4, {0}}, {1, 3, {0}}}},
      {"same hit twice", {{1, 4}, {1, 4}}, {{1, 4, {0}}}},
      {"sub-keys sorted once", {{2, 10}, {2, 11}, {2, 12}}, {{2, 500, {100, 300}}}},
      {"order of first hits", {{2, 10}, {1, 5}, {2, 11}}, {{2, 500, {100, 300}}, {1, 5, {0}}}},
      {"same key, two dictionaries", {{2, 20}, {3, 30}}, {{2, 600, {0xFFFFFFFF}}, {3, 600, {7}}}},
      {"unregistered skipped", {{2, 10}, {99, 1}, {2, 11}}, {{2, 500, {100, 300}}}},
      {"unsigned order", {{2, 20}, {2, 21}}, {{2, 600, {1, 0xFFFFFFFF}}}},
      {"nothing registered", {{98, 1}, {99, 2}}, {}},
  };
  // The merge appends to its output, so each case starts with an empty list.
  for (const Case& c : cases) {
    std::vector<VRMergedDicEntry> out;
    MergeResultEntries(registry, c.hits, out);
    EXPECT_EQ(out, c.merged) << c.what;
  }
  EXPECT_EQ(registry.size(), 3u);  // lookups add nothing
}

TEST(MergedEntriesTest, StreamFormRoundTrip) {
  // The last record has no sub-keys and so takes only the 12 bytes of its three leading numbers.
  const std::vector<VRMergedDicEntry> records = {{7, 9, {0}}, {7, 12, {3, 4}}, {0xFFFFFFFF, 1, {}}};
  std::ostringstream out(std::ios::binary);
  for (const auto& r : records) WriteMergedEntry(out, r);
  const std::string bytes = out.str();
  // The length is given because the text holds zero bytes, which would otherwise end it early. One
  // sub-key makes 16 bytes and two make 20, together 36.
  const std::string expectedStart(
      "\x07\0\0\0\x09\0\0\0\x01\0\0\0\0\0\0\0"
      "\x07\0\0\0\x0C\0\0\0\x02\0\0\0\x03\0\0\0\x04\0\0\0",
      36);
  ASSERT_EQ(bytes.size(), 36u + 12u);
  EXPECT_EQ(bytes.substr(0, 36), expectedStart);

  fixtures::ScopedTempDir folder("ndat");
  // A record cut short is dropped whole. At 36 + 10 bytes the third record ends within its count;
  // at 16 + 16 the second announces two sub-keys but holds one, so only the first record is read.
  struct Case {
    const char* what;
    std::string content;
    std::vector<VRMergedDicEntry> read;
  } cases[] = {
      {"whole", bytes, records},
      {"empty file", "", {}},
      {"cut inside the last record", bytes.substr(0, 36 + 10), {records[0], records[1]}},
      {"cut inside sub-keys", bytes.substr(0, 16 + 16), {records[0]}},
      // A count far beyond the file: fails at the end of the data.
      {"huge count", std::string("\1\0\0\0\2\0\0\0\xFF\xFF\xFF\x7F\5\0\0\0", 16), {}},
  };
  for (const Case& c : cases) {
    const std::string path = folder.Path("page.ndat");
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // it is read. Opening it also truncates the previous case's file.
    std::ofstream(path, std::ios::binary) << c.content;
    std::vector<VRMergedDicEntry> read;
    // Damaged content still returns true; only the list is shorter.
    ASSERT_TRUE(ReadMergedEntryFile(path, read)) << c.what;
    EXPECT_EQ(read, c.read) << c.what;
  }
  std::vector<VRMergedDicEntry> none;
  EXPECT_FALSE(ReadMergedEntryFile(folder.Path("missing.ndat"), none));
  // A named pipe is refused at once, never waited on.
  ASSERT_TRUE(fixtures::MakeFifo(folder.Path("pipe.ndat")));
  fixtures::HangGuard guard;
  EXPECT_FALSE(ReadMergedEntryFile(folder.Path("pipe.ndat"), none));
}

}  // namespace
