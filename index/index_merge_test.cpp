#include "index/index_merge.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>
#include <sstream>

#include "common/byte_view.h"
#include "index/entry_list.h"
#include "platform/atomic_file.h"
#include "platform/later_work.h"
#include "index/index_batch.h"
#include "index/index_files.h"
#include "index/word_grams.h"
#include "index/index_progress.h"
#include "tests/fixtures/fifo.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/fixtures/word_lists.h"
#include "tests/support/entry_list_stream.h"

namespace {

namespace fs = std::filesystem;
using fixtures::IndexFileBytes;
using fixtures::IndexWordEntry;

class IndexMergeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.empty()); }
  void TearDown() override {
    platform::g_atomic_write_fault = nullptr;
    g_index_commit_interrupt = nullptr;
  }

  // Every name in the folder, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<IndexWordEntry> Decode(char kind) const {
    std::vector<IndexWordEntry> words;
    std::string why;
    EXPECT_TRUE(fixtures::DecodeIndexFiles(fixtures::ReadIndexFiles(dir_, kind), words, &why)) << why;
    return words;
  }

  fixtures::ScopedTempDir temp_{"index_merge"};
  const std::string dir_ = temp_.path();
};

// A word map of many words, so that the files span several blocks.
IndexWordMap ManyWords(uint32_t seed, uint32_t count) {
  IndexWordMap m;
  for (uint32_t i = 0; i < count; ++i) m[fixtures::SyntheticWord(seed * 7 + i * 3)].push_back(i * 11 + seed);
  return m;
}

// AddToIndex with its flush split into `parts` parts whatever the size of
// the files, and the words handed over in `calls` maps (every calls-th word
// in each), whose keys the merge joins again.
bool AddToIndexInParts(const std::string& folder, uint32_t dicId, const IndexWordMap& words, char kind, unsigned parts,
                       unsigned calls) {
  IndexMergeBatch batch(folder, IndexMergeBatch::OldPairs::kKept);
  batch.SetFlushSplit(parts, 0);
  std::vector<IndexWordMap> maps(calls);
  size_t i = 0;
  for (const auto& entry : words) maps[i++ % calls].insert(entry);
  for (const IndexWordMap& map : maps) {
    if (!batch.Add(dicId, kind, map)) return false;
  }
  return batch.Flush();
}

TEST_F(IndexMergeTest, FirstCallWritesTheKeysOfTheWords) {
  IndexWordMap words{{u"e-mail", {4, 2}}, {u"email", {2, 9}}, {u"Zoo", {1, 1}}};
  ASSERT_TRUE(AddToIndex(dir_, 7, words, 'f'));
  std::vector<IndexWordEntry> want{
      {u"E-MAIL", {{7, 2}, {7, 4}}},
      {u"EMAIL", {{7, 2}, {7, 4}, {7, 9}}},
      {u"ZOO", {{7, 1}}},
  };
  EXPECT_EQ(Decode('f'), want);
  EXPECT_EQ(fixtures::ReadIndexFiles(dir_, 'f'), fixtures::EncodeIndexFiles(want));
  // No temporary file or marker is left.
  EXPECT_EQ(Names(), (std::vector<std::string>{"f_el", "f_grm", "f_wl", "f_wlt"}));
}

TEST_F(IndexMergeTest, KindsStoreKeysReversedWordsAndRawGrams) {
  // Backward words arrive reversed and get their keys; full-text words are
  // stored as given, ids sorted without repeats.
  ASSERT_TRUE(AddToIndex(dir_, 1, {{u"liam-e", {3}}}, 'b'));
  EXPECT_EQ(Decode('b'), (std::vector<IndexWordEntry>{{u"LIAM-E", {{1, 3}}}, {u"LIAME", {{1, 3}}}}));
  ASSERT_TRUE(AddToIndex(dir_, 1, {{u"ab c", {5, 2, 5}}, {u"", {1}}}, 'z'));
  EXPECT_EQ(Decode('z'), (std::vector<IndexWordEntry>{{u"", {{1, 1}}}, {u"ab c", {{1, 2}, {1, 5}}}}));
}

TEST_F(IndexMergeTest, EmptyMapTouchesNothing) {
  ASSERT_TRUE(AddToIndex(dir_, 1, {}, 'f'));
  // Nor does a kind that is not an index kind (it would name other files).
  EXPECT_FALSE(AddToIndex(dir_, 1, {{u"a", {1}}}, '/'));
  EXPECT_FALSE(RemoveDictionaryFromIndex(dir_, 1, 'p'));
  EXPECT_TRUE(Names().empty());
  ASSERT_TRUE(AddToIndex(dir_, 1, {{u"a", {1}}}, 'f'));
  fixtures::WriteIndexFiles(dir_, 'f', {fixtures::ReadIndexFiles(dir_, 'f').wl, fixtures::ReadIndexFiles(dir_, 'f').el, "stale table"});
  ASSERT_TRUE(AddToIndex(dir_, 1, {}, 'f'));
  EXPECT_EQ(fixtures::ReadIndexFiles(dir_, 'f').wlt, "stale table");
}

TEST_F(IndexMergeTest, MergesAddUp) {
  const IndexWordMap a = ManyWords(1, 900), b = ManyWords(2, 700);
  IndexWordMap both = a;
  for (const auto& [w, ids] : b) both[w].insert(both[w].end(), ids.begin(), ids.end());

  ASSERT_TRUE(AddToIndex(dir_, 5, a, 'k'));
  ASSERT_TRUE(AddToIndex(dir_, 5, b, 'k'));
  const IndexFileBytes twoCalls = fixtures::ReadIndexFiles(dir_, 'k');
  ASSERT_TRUE(AddToIndex(dir_, 5, b, 'k'));  // again: nothing changes
  EXPECT_EQ(fixtures::ReadIndexFiles(dir_, 'k'), twoCalls);
  ASSERT_TRUE(AddToIndex(dir_, 5, both, 'f'));
  EXPECT_EQ(fixtures::ReadIndexFiles(dir_, 'f'), twoCalls);
  EXPECT_GT(twoCalls.wl.size(), 4 * kWordListBlockSize);

  // Fewer items later keep the old pairs; an equal word joins both lists.
  ASSERT_TRUE(AddToIndex(dir_, 9, {{u"x", {1}}}, 'z'));
  ASSERT_TRUE(AddToIndex(dir_, 9, {{u"x", {2}}}, 'z'));
  ASSERT_TRUE(AddToIndex(dir_, 3, {{u"x", {2, 8}}}, 'z'));
  EXPECT_EQ(Decode('z'), (std::vector<IndexWordEntry>{{u"x", {{3, 2}, {3, 8}, {9, 1}, {9, 2}}}}));
}

TEST_F(IndexMergeTest, OldListsCarryOverWhateverTheirSizeAndOrder) {
  // Lists of 100,000, 200,000 and 300,000 pairs: the entry lists outgrow
  // the read buffer, one list crosses its end and one is larger than it.
  // Two lists out of order: one copied, one joined with new pairs.
  auto run = [](uint32_t dic, uint32_t count) {
    std::vector<VRDicEntry> pairs(count);
    for (uint32_t i = 0; i < count; ++i) pairs[i] = {dic, i * 3};
    return pairs;
  };
  std::vector<IndexWordEntry> old{
      {u"A", {{2, 1}, {1, 5}, {2, 1}}},
      {u"B1", run(1, 100'000)},
      {u"B2", run(1, 200'000)},
      {u"B3", run(3, 300'000)},
      {u"C", {{3, 3}, {1, 1}}},
      {u"D", {{1, 4}}},
  };
  fixtures::WriteIndexFiles(dir_, 'z', fixtures::EncodeIndexFiles(old));
  ASSERT_TRUE(AddToIndex(dir_, 2, {{u"B2", {7}}, {u"C", {9, 1}}, {u"E", {1}}}, 'z'));

  std::vector<IndexWordEntry> want = old;
  want[0].pairs = {{1, 5}, {2, 1}};
  want[2].pairs.push_back({2, 7});
  want[4].pairs = {{1, 1}, {2, 1}, {2, 9}, {3, 3}};
  want.push_back({u"E", {{2, 1}}});
  EXPECT_TRUE(fixtures::ReadIndexFiles(dir_, 'z') == fixtures::EncodeIndexFiles(want));

  // Taking dictionary 2 out again cuts its pairs from the middle and the
  // end of lists, and drops the word it alone carried.
  ASSERT_TRUE(RemoveDictionaryFromIndex(dir_, 2, 'z'));
  want[0].pairs = {{1, 5}};
  want[2].pairs.pop_back();
  want[4].pairs = {{1, 1}, {3, 3}};
  want.pop_back();
  EXPECT_TRUE(fixtures::ReadIndexFiles(dir_, 'z') == fixtures::EncodeIndexFiles(want));
}

TEST_F(IndexMergeTest, OverlongKeyLeavesNoTrace) {
  std::u16string longWord(2001, u'Q');
  ASSERT_TRUE(AddToIndex(dir_, 1, {{u"a", {1}}, {longWord, {2}}, {u"r", {3}}}, 'z'));
  ASSERT_TRUE(AddToIndex(dir_, 2, {{u"b", {4}}, {longWord, {5}}, {u"s", {6}}}, 'z'));
  EXPECT_EQ(Decode('z'), (std::vector<IndexWordEntry>{
                             {u"a", {{1, 1}}}, {u"b", {{2, 4}}}, {u"r", {{1, 3}}}, {u"s", {{2, 6}}}}));
}

TEST_F(IndexMergeTest, RemovingOneOfTwoGivesTheOtherAlone) {
  fixtures::SyntheticWordMaps one, two;
  fixtures::MakeSyntheticWordMaps(1, 3000, one);
  fixtures::MakeSyntheticWordMaps(2, 3000, two);
  for (char kind : {'f', 'b', 'k'}) {
    const IndexWordMap& a = kind == 'f' ? one.forward : kind == 'b' ? one.backward : one.keyword;
    const IndexWordMap& b = kind == 'f' ? two.forward : kind == 'b' ? two.backward : two.keyword;
    ASSERT_TRUE(AddToIndex(dir_, 2, b, kind));
    const IndexFileBytes alone = fixtures::ReadIndexFiles(dir_, kind);
    ASSERT_TRUE(AddToIndex(dir_, 1, a, kind));
    EXPECT_NE(fixtures::ReadIndexFiles(dir_, kind), alone);
    ASSERT_TRUE(RemoveDictionaryFromIndex(dir_, 1, kind));
    EXPECT_EQ(fixtures::ReadIndexFiles(dir_, kind), alone) << kind;
    // A dictionary without pairs: the same files again.
    ASSERT_TRUE(RemoveDictionaryFromIndex(dir_, 77, kind));
    EXPECT_EQ(fixtures::ReadIndexFiles(dir_, kind), alone) << kind;
    ASSERT_TRUE(RemoveDictionaryFromIndex(dir_, 2, kind));
    EXPECT_EQ(fixtures::ReadIndexFiles(dir_, kind), IndexFileBytes{});
  }
  EXPECT_EQ(Names().size(), 9u);
}

TEST_F(IndexMergeTest, RemovalRepairsAndDropsWords) {
  // Old files written by hand: a list holding a pair twice and unsorted,
  // a word whose pairs all belong to dictionary 4, a word with no pairs.
  std::vector<IndexWordEntry> old{
      {u"A", {{4, 1}}},
      {u"B", {{2, 1}, {4, 2}, {2, 1}}},
      {u"C", {}},
      {u"D", {{3, 3}}},
  };
  fixtures::WriteIndexFiles(dir_, 'z', fixtures::EncodeIndexFiles(old));
  ASSERT_TRUE(RemoveDictionaryFromIndex(dir_, 4, 'z'));
  EXPECT_EQ(Decode('z'), (std::vector<IndexWordEntry>{{u"B", {{2, 1}}}, {u"D", {{3, 3}}}}));

  // A kind without files ends with three empty ones.
  ASSERT_TRUE(RemoveDictionaryFromIndex(dir_, 4, 'k'));
  EXPECT_EQ(fixtures::ReadIndexFiles(dir_, 'k'), IndexFileBytes{});
  EXPECT_TRUE(fs::exists(dir_ + "/k_wlt"));
}

TEST_F(IndexMergeTest, DamagedOldFilesFailAndStayAsTheyWere) {
  const std::vector<IndexWordEntry> good{{u"A", {{1, 1}}}, {u"B", {{1, 2}, {2, 1}}}, {u"C", {{2, 2}}}};
  const IndexFileBytes base = fixtures::EncodeIndexFiles(good);
  auto with = [&](auto change) {
    IndexFileBytes f = base;
    change(f);
    return f;
  };
  auto setU32 = [](std::string& s, size_t pos, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[pos + i] = char(v >> (8 * i));
  };
  struct Case {
    const char* name;
    IndexFileBytes files;
    bool wlMissing = false, elMissing = false;
  } cases[] = {
      {"entry lists missing", base, false, true},
      {"word list missing", base, true, false},
      {"entry lists empty", with([](IndexFileBytes& f) { f.el.clear(); })},
      {"entry lists cut short", with([](IndexFileBytes& f) { f.el.resize(f.el.size() - 3); })},
      {"entry lists too long", with([](IndexFileBytes& f) { f.el += "xxxx"; })},
      {"huge pair count", with([&](IndexFileBytes& f) { setU32(f.el, 0, 0xFFFFFFF0u); })},
      {"count past the end", with([&](IndexFileBytes& f) { setU32(f.el, 12, 3); })},
      {"word list cut short", with([](IndexFileBytes& f) { f.wl.resize(4000); })},
      {"word list not whole blocks", with([](IndexFileBytes& f) { f.wl += "x"; })},
      {"words out of order", with([](IndexFileBytes& f) { f.wl[4] = 'Z'; })},
      {"offset out of step", with([](IndexFileBytes& f) { f.wl[18] = 9; })},
      {"block count wrong", with([](IndexFileBytes& f) { f.wl[0] = 2; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* f : {"/f_wl", "/f_el", "/f_wlt"}) fs::remove(dir_ + f);
    fixtures::WriteIndexFiles(dir_, 'f', c.files);
    if (c.wlMissing) fs::remove(dir_ + "/f_wl");
    if (c.elMissing) fs::remove(dir_ + "/f_el");
    const IndexFileBytes before = fixtures::ReadIndexFiles(dir_, 'f');
    const auto namesBefore = Names();
    EXPECT_FALSE(AddToIndex(dir_, 3, {{u"b", {1}}}, 'f'));
    EXPECT_EQ(fixtures::ReadIndexFiles(dir_, 'f'), before);
    // Also when the words give no key to add (spaces only).
    EXPECT_FALSE(AddToIndex(dir_, 3, {{u"  ", {1}}}, 'f'));
    EXPECT_EQ(fixtures::ReadIndexFiles(dir_, 'f'), before);
    EXPECT_FALSE(RemoveDictionaryFromIndex(dir_, 1, 'f'));
    EXPECT_EQ(fixtures::ReadIndexFiles(dir_, 'f'), before);
    EXPECT_EQ(Names(), namesBefore);
  }
}

TEST_F(IndexMergeTest, FailedWriteAtAnyPointKeepsTheOldFiles) {
  fixtures::SyntheticWordMaps maps;
  fixtures::MakeSyntheticWordMaps(3, 2000, maps);
  ASSERT_TRUE(AddToIndex(dir_, 3, maps.keyword, 'k'));
  fixtures::MakeSyntheticWordMaps(4, 2000, maps);
  const IndexFileBytes before = fixtures::ReadIndexFiles(dir_, 'k');
  const auto namesBefore = Names();

  // Fail the n-th write of the operation, for every n until it succeeds.
  for (int op = 0; op < 2; ++op) {
    bool succeeded = false;
    for (uint64_t failAt = 0; !succeeded && failAt < 100; ++failAt) {
      int64_t first = -1;
      platform::g_atomic_write_fault = [&](uint64_t index) {
        if (first < 0) first = int64_t(index);
        return index - uint64_t(first) == failAt;
      };
      succeeded = op == 0 ? AddToIndex(dir_, 4, maps.keyword, 'k') : RemoveDictionaryFromIndex(dir_, 3, 'k');
      platform::g_atomic_write_fault = nullptr;
      if (!succeeded) {
        SCOPED_TRACE(failAt);
        EXPECT_EQ(fixtures::ReadIndexFiles(dir_, 'k'), before);
        EXPECT_EQ(Names(), namesBefore);
      }
    }
    ASSERT_TRUE(succeeded);
    // Undo for the next operation.
    fixtures::WriteIndexFiles(dir_, 'k', before);
  }
}

TEST_F(IndexMergeTest, InterruptedCommitRecoversToOldOrNew) {
  ASSERT_TRUE(AddToIndex(dir_, 1, ManyWords(1, 500), 'f'));
  const IndexFileBytes oldFiles = fixtures::ReadIndexFiles(dir_, 'f');
  ASSERT_TRUE(AddToIndex(dir_, 2, ManyWords(2, 500), 'f'));
  const IndexFileBytes newFiles = fixtures::ReadIndexFiles(dir_, 'f');

  for (int step = 0; step <= 4; ++step) {
    SCOPED_TRACE(step);
    fixtures::WriteIndexFiles(dir_, 'f', oldFiles);
    g_index_commit_interrupt = [step](int s) { return s == step; };
    EXPECT_FALSE(AddToIndex(dir_, 2, ManyWords(2, 500), 'f'));
    g_index_commit_interrupt = nullptr;
    EXPECT_EQ(IndexCommitPending(dir_, 'f'), step >= 1);
    ASSERT_TRUE(RecoverIndexFiles(dir_, 'f'));
    EXPECT_EQ(fixtures::ReadIndexFiles(dir_, 'f'), step == 0 ? oldFiles : newFiles);
    EXPECT_EQ(Names(), (std::vector<std::string>{"f_el", "f_grm", "f_wl", "f_wlt"}));
  }
  // The next merge finishes a pending commit itself before it reads.
  fixtures::WriteIndexFiles(dir_, 'f', oldFiles);
  g_index_commit_interrupt = [](int s) { return s == 2; };
  EXPECT_FALSE(AddToIndex(dir_, 2, ManyWords(2, 500), 'f'));
  g_index_commit_interrupt = nullptr;
  ASSERT_TRUE(AddToIndex(dir_, 2, ManyWords(2, 500), 'f'));
  EXPECT_EQ(fixtures::ReadIndexFiles(dir_, 'f'), newFiles);
}

TEST_F(IndexMergeTest, AnInterruptedFirstRewriteIsFinishedOrUndoneByTheNextMerge) {
  // The kind had no files before: once its marker is down, the next merge
  // must find the words of the finished commit, not an empty kind.
  const std::vector<IndexWordEntry> both{{u"APPLE", {{1, 4}}}, {u"BEAR", {{2, 7}}}};
  const std::vector<IndexWordEntry> second{{u"BEAR", {{2, 7}}}};
  for (int step = 0; step <= 5; ++step) {
    SCOPED_TRACE(step);
    for (const std::string& name : Names()) fs::remove(dir_ + "/" + name);
    g_index_commit_interrupt = [step](int s) { return s == step; };
    EXPECT_FALSE(AddToIndex(dir_, 1, {{u"apple", {4}}}, 'k'));
    g_index_commit_interrupt = nullptr;
    ASSERT_TRUE(AddToIndex(dir_, 2, {{u"bear", {7}}}, 'k'));
    EXPECT_EQ(Decode('k'), step == 0 ? second : both);
    EXPECT_EQ(Names(), (std::vector<std::string>{"k_el", "k_grm", "k_wl", "k_wlt"}));
  }
}

TEST_F(IndexMergeTest, AtTheMarkerOnlyTheFilesItInstallsAreThere) {
  // When the marker is made, the temporaries there are exactly what
  // recovery would install: a gram table whose write failed is gone.
  auto clear = [&] {
    for (const std::string& name : Names()) fs::remove(dir_ + "/" + name);
  };
  uint64_t writes = 0;
  platform::g_atomic_write_fault = [&](uint64_t) { return ++writes, false; };
  ASSERT_TRUE(AddToIndex(dir_, 1, ManyWords(1, 300), 'k'));
  platform::g_atomic_write_fault = nullptr;
  struct Case {
    bool failGramWrite;
    std::vector<std::string> atMarker, after;
  } cases[] = {
      {false, {"k_COMMIT_", "k_TEMP_EL_", "k_TEMP_GRM_", "k_TEMP_WLT_", "k_TEMP_WL_"}, {"k_el", "k_grm", "k_wl", "k_wlt"}},
      {true, {"k_COMMIT_", "k_TEMP_EL_", "k_TEMP_WLT_", "k_TEMP_WL_"}, {"k_el", "k_wl", "k_wlt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failGramWrite);
    clear();
    uint64_t n = 0;
    // The gram table's is the last write of the run.
    platform::g_atomic_write_fault = [&](uint64_t) { return ++n == writes && c.failGramWrite; };
    std::vector<std::string> atMarker;
    g_index_commit_interrupt = [&](int step) {
      if (step == 1) atMarker = Names();
      return false;
    };
    EXPECT_TRUE(AddToIndex(dir_, 1, ManyWords(1, 300), 'k'));
    platform::g_atomic_write_fault = nullptr;
    g_index_commit_interrupt = nullptr;
    EXPECT_EQ(atMarker, c.atMarker);
    EXPECT_EQ(Names(), c.after);
  }
}

TEST_F(IndexMergeTest, RecoveryListsTheFilesItLeavesTheKind) {
  using L = IndexKindListing;
  const unsigned all = (1u << L::kFileCount) - 1;
  struct Case {
    const char* name;
    std::vector<std::string> files, folders;
    unsigned shown;  // bit per IndexKindListing::File, by hand
    std::vector<std::string> left;
  } cases[] = {
      {"nothing", {}, {}, 0, {}},
      {"another kind's files only", {"b_wl", "b_el", "z_pos"}, {}, 0, {"b_el", "b_wl", "z_pos"}},
      {"every final file", {"f_el", "f_wl", "f_wlt", "f_pos", "f_grm"}, {}, all,
       {"f_el", "f_grm", "f_pos", "f_wl", "f_wlt"}},
      {"temporaries of an abandoned rewrite go",
       {"f_el", "f_wl", "f_wlt", "f_TEMP_WL_", "f_TEMP_EL_.tmp12_3", "f_COMMIT_.tmp7_1"}, {}, 0b00111,
       {"f_el", "f_wl", "f_wlt"}},
      {"a pending commit of a first rewrite is finished",
       {"f_TEMP_EL_", "f_TEMP_WL_", "f_TEMP_WLT_", "f_TEMP_GRM_", "f_COMMIT_"}, {}, 0b10111,
       {"f_el", "f_grm", "f_wl", "f_wlt"}},
      {"a name that is a folder is shown", {"f_wl"}, {"f_pos"}, 0b01010, {"f_pos", "f_wl"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : Names()) fs::remove_all(dir_ + "/" + name);
    for (const std::string& f : c.files) std::ofstream(dir_ + "/" + f) << "x";
    for (const std::string& f : c.folders) fs::create_directory(dir_ + "/" + f);
    IndexKindListing listing;
    ASSERT_TRUE(RecoverIndexFiles(dir_, 'f', &listing));
    unsigned shown = 0;
    for (unsigned i = 0; i < L::kFileCount; ++i) shown |= listing.Shows(L::File(i)) ? 1u << i : 0;
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(Names(), c.left);
  }
  // No folder: nothing to do, and nothing known.
  IndexKindListing listing;
  ASSERT_TRUE(RecoverIndexFiles(dir_ + "/none", 'f', &listing));
  for (unsigned i = 0; i < L::kFileCount; ++i) EXPECT_TRUE(listing.Shows(L::File(i)));
}

// The kind's gram table file must be the table of its word list as it is
// now: the bytes a table made from that list and written for it gives.
void ExpectGramTableOfWordList(const std::string& dir, char kind) {
  SCOPED_TRACE(kind);
  std::string wl, grm;
  ASSERT_TRUE(platform::ReadWholeFile(IndexFilePath(dir, kind, kWordListSuffix), wl));
  ASSERT_TRUE(platform::ReadWholeFile(IndexFilePath(dir, kind, kWordGramsSuffix), grm));
  const platform::FileIdentity stamp = platform::FileIdentityOf(IndexFilePath(dir, kind, kWordListSuffix));
  ASSERT_TRUE(stamp.exists());
  WordGramTable built, read;
  ASSERT_TRUE(built.Build(ByteView(std::string_view(wl)), [](const std::function<void(unsigned)>& task) { task(0); }));
  EXPECT_TRUE(read.Open(ByteView(std::string_view(grm)), ByteView(std::string_view(wl)), stamp));
  fixtures::ScopedTempDir other("gram_table");
  {
    platform::AtomicFile file(other.Path("grm"));
    ASSERT_TRUE(file.Open());
    IndexFileOutput out(file);
    ASSERT_TRUE(built.Write(out, stamp) && out.Flush() && file.Commit());
  }
  std::string want;
  ASSERT_TRUE(platform::ReadWholeFile(other.Path("grm"), want));
  EXPECT_TRUE(grm == want);
}

TEST_F(IndexMergeTest, EveryRewriteLeavesTheGramTableOfItsWordList) {
  // A build, a merge, a merge split in parts, a batch with a replaced
  // dictionary, a removal.
  ASSERT_TRUE(AddToIndex(dir_, 1, ManyWords(1, 900), 'f'));
  ExpectGramTableOfWordList(dir_, 'f');
  ASSERT_TRUE(AddToIndex(dir_, 2, ManyWords(2, 900), 'f'));
  ExpectGramTableOfWordList(dir_, 'f');
  ASSERT_TRUE(AddToIndexInParts(dir_, 3, ManyWords(3, 900), 'f', 3, 2));
  ExpectGramTableOfWordList(dir_, 'f');
  {
    IndexMergeBatch batch(dir_);
    batch.Replace(1, "fk");
    ASSERT_TRUE(batch.Add(1, 'f', ManyWords(4, 600)));
    ASSERT_TRUE(batch.Add(5, 'k', ManyWords(5, 600)));
    ASSERT_TRUE(batch.Add(6, 'b', ManyWords(6, 600)));
    ASSERT_TRUE(batch.Flush());
  }
  ExpectGramTableOfWordList(dir_, 'f');
  ExpectGramTableOfWordList(dir_, 'k');
  ASSERT_TRUE(RemoveDictionaryFromIndex(dir_, 2, 'f'));
  ExpectGramTableOfWordList(dir_, 'f');
  // Only the kinds that partial match reads have one.
  EXPECT_FALSE(fs::exists(IndexFilePath(dir_, 'b', kWordGramsSuffix)));
  // A kind left without words has no table: the old one goes.
  for (uint32_t d : {1u, 3u}) ASSERT_TRUE(RemoveDictionaryFromIndex(dir_, d, 'f'));
  EXPECT_EQ(fs::file_size(IndexFilePath(dir_, 'f', kWordListSuffix)), 0u);
  EXPECT_FALSE(fs::exists(IndexFilePath(dir_, 'f', kWordGramsSuffix)));
}

// Rewrites of lists long enough for the writers to feed their blocks to
// the gram table's helpers: each table is made from what they hashed, and
// is still the table of the word list the rewrite ends with. A build, a
// merge, a merge split in parts (written in place), a batch split with a
// replaced dictionary (its later parts copied in), a removal.
TEST_F(IndexMergeTest, BigRewritesMakeTheGramTableOfWhatTheirWritersFed) {
  auto fromFeeds = [start = g_word_grams_blocks_from_feeds.load()]() mutable {
    const uint64_t now = g_word_grams_blocks_from_feeds;
    return now - std::exchange(start, now);
  };
  const std::vector<std::pair<const char*, std::function<bool()>>> rewrites = {
      {"build", [&] { return AddToIndex(dir_, 1, ManyWords(1, 12000), 'f'); }},
      {"merge", [&] { return AddToIndex(dir_, 2, ManyWords(2, 12000), 'f'); }},
      {"split merge", [&] { return AddToIndexInParts(dir_, 3, ManyWords(3, 12000), 'f', 3, 2); }},
      {"batch",
       [&] {
         IndexMergeBatch batch(dir_);
         batch.SetFlushSplit(3, 1);  // split in parts, whatever the size
         batch.Replace(1, "f");
         return batch.Add(1, 'f', ManyWords(4, 12000)) && batch.Flush();
       }},
      {"removal", [&] { return RemoveDictionaryFromIndex(dir_, 2, 'f'); }},
  };
  for (const auto& [name, rewrite] : rewrites) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(rewrite());
    EXPECT_GT(fs::file_size(IndexFilePath(dir_, 'f', kWordListSuffix)), 80 * kWordListBlockSize);
    ExpectGramTableOfWordList(dir_, 'f');
    EXPECT_GT(fromFeeds(), 64u);
  }
}

TEST_F(IndexMergeTest, AnInterruptedCommitLeavesTheTableOfTheWordListItEndsWith) {
  ASSERT_TRUE(AddToIndex(dir_, 1, ManyWords(1, 500), 'k'));
  for (int step = 0; step <= 5; ++step) {
    SCOPED_TRACE(step);
    g_index_commit_interrupt = [step](int s) { return s == step; };
    EXPECT_FALSE(AddToIndex(dir_, 10 + step, ManyWords(10 + step, 300), 'k'));
    g_index_commit_interrupt = nullptr;
    ASSERT_TRUE(RecoverIndexFiles(dir_, 'k'));
    ExpectGramTableOfWordList(dir_, 'k');
    EXPECT_EQ(Names(), (std::vector<std::string>{"k_el", "k_grm", "k_wl", "k_wlt"}));
  }
}

TEST_F(IndexMergeTest, ReplacedFilesAreNotKeptOpen) {
  // The commit holds the old files through its renames and closes them on
  // the clean-up thread: once that has run, no descriptor of the process
  // points into the folder any more (a replaced file kept open would keep
  // its disk space for good).
  ASSERT_TRUE(AddToIndex(dir_, 1, ManyWords(1, 500), 'f'));
  ASSERT_TRUE(AddToIndex(dir_, 2, ManyWords(2, 500), 'f'));
  ASSERT_TRUE(AddToIndex(dir_, 3, ManyWords(3, 500), 'f'));
  platform::WaitForLaterWork();
  const std::string folder = fs::canonical(dir_).string() + "/";
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const std::string target = fs::read_symlink(e.path(), ec).string();
    EXPECT_NE(target.rfind(folder, 0), 0u) << target;
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"f_el", "f_grm", "f_wl", "f_wlt"}));
}

TEST(EntryListTest, ReadAndWriteLists) {
  std::vector<VRDicEntry> list{{2, 5}, {1, 9}, {2, 5}, {1, 3}};
  std::ostringstream out;
  WriteEntryList(out, list);
  EXPECT_EQ(list, (std::vector<VRDicEntry>{{1, 3}, {1, 9}, {2, 5}}));
  EXPECT_EQ(out.str().size(), 4u + 3 * 8);

  std::istringstream in(out.str() + out.str());
  std::vector<VRDicEntry> got{{7, 7}};
  ReadDicEntryList(in, got);
  EXPECT_EQ(got, list);
  ReadEntryListExcept(in, got, 1);
  EXPECT_EQ(got, (std::vector<VRDicEntry>{{2, 5}}));
  ReadDicEntryList(in, got);  // nothing left
  EXPECT_TRUE(got.empty());
  EXPECT_TRUE(in.fail());

  // A count far beyond the bytes: only whole pairs, a failed stream, and no
  // allocation of the count's size.
  std::string damaged = out.str();
  damaged[0] = char(0xFF), damaged[1] = char(0xFF), damaged[2] = char(0xFF), damaged[3] = char(0x7F);
  damaged.pop_back();
  std::istringstream bad(damaged);
  ReadDicEntryList(bad, got);
  EXPECT_EQ(got, (std::vector<VRDicEntry>{{1, 3}, {1, 9}}));
  EXPECT_TRUE(bad.fail());

  std::vector<VRDicEntry> appended{{1, 1}};
  AppendDicEntries(appended, 4, {3, 2, 3});
  EXPECT_EQ(appended, (std::vector<VRDicEntry>{{1, 1}, {4, 3}, {4, 2}, {4, 3}}));
}

TEST_F(IndexMergeTest, APipeInPlaceOfAnIndexFileFailsAtOnce) {
  // Each file a merge or a removal reads, replaced by a named pipe: the
  // call fails without waiting for a writer, and leaves the pipe alone.
  for (const char* suffix : {"_wl", "_el"}) {
    SCOPED_TRACE(suffix);
    ASSERT_TRUE(AddToIndex(dir_, 1, ManyWords(1, 300), 'f'));
    const std::string path = IndexFilePath(dir_, 'f', suffix);
    ASSERT_TRUE(fixtures::MakeFifo(path));
    fixtures::HangGuard guard;
    EXPECT_FALSE(AddToIndex(dir_, 2, ManyWords(2, 300), 'f'));
    EXPECT_FALSE(RemoveDictionaryFromIndex(dir_, 1, 'f'));
    EXPECT_TRUE(fs::is_fifo(path));
    fs::remove(path);
    for (const char* other : {"_wl", "_el", "_wlt"}) fs::remove(IndexFilePath(dir_, 'f', other));
  }
}

TEST_F(IndexMergeTest, ParallelKindsGiveTheFilesOfSequentialMerges) {
  // Old indexes in two folders alike; then one dictionary's three kinds
  // merged one after another into the first, all at once (one batch, its
  // kinds side by side) into the second.
  fixtures::ScopedTempDir other("index_merge_parallel");
  const IndexWordMap forward = ManyWords(3, 900), backward = ManyWords(4, 700), keyword = ManyWords(5, 1200);
  for (const std::string& dir : {dir_, other.path()}) {
    for (char kind : {'f', 'b', 'k'}) ASSERT_TRUE(AddToIndex(dir, 1, ManyWords(kind, 800), kind));
  }
  unsigned ticks = 0, sequentialTicks = 0;
  bool otherThread = false;
  const std::thread::id caller = std::this_thread::get_id();
  IndexProgressCallback = [&](unsigned) {
    ++ticks;
    otherThread |= std::this_thread::get_id() != caller;
  };
  ASSERT_TRUE(AddToIndex(dir_, 2, forward, 'f'));
  ASSERT_TRUE(AddToIndex(dir_, 2, backward, 'b'));
  ASSERT_TRUE(AddToIndex(dir_, 2, keyword, 'k'));
  sequentialTicks = ticks;
  ticks = 0;
  auto allAtOnce = [&](uint32_t dicId, IndexMergeBatch& batch) {
    for (const auto& [words, kind] : {std::pair{&forward, 'f'}, std::pair{&backward, 'b'}, std::pair{&keyword, 'k'}}) {
      EXPECT_TRUE(batch.Add(dicId, kind, *words));
    }
    return batch.Flush();
  };
  {
    IndexMergeBatch batch(other.path(), IndexMergeBatch::OldPairs::kKept);
    ASSERT_TRUE(allAtOnce(2, batch));
  }
  IndexProgressCallback = nullptr;
  for (char kind : {'f', 'b', 'k'}) EXPECT_EQ(fixtures::ReadIndexFiles(other.path(), kind), fixtures::ReadIndexFiles(dir_, kind)) << kind;
  EXPECT_EQ(ticks, sequentialTicks);  // every tick, handed on by the calling thread
  EXPECT_FALSE(otherThread);

  // One kind's damaged old files fail that kind alone; the others commit.
  const IndexFileBytes damagedB{fixtures::ReadIndexFiles(dir_, 'b').wl.substr(0, 5000), fixtures::ReadIndexFiles(dir_, 'b').el,
                                fixtures::ReadIndexFiles(dir_, 'b').wlt};
  fixtures::WriteIndexFiles(dir_, 'b', damagedB);
  const IndexFileBytes oldF = fixtures::ReadIndexFiles(dir_, 'f');
  {
    IndexMergeBatch batch(dir_, IndexMergeBatch::OldPairs::kKept);
    EXPECT_FALSE(allAtOnce(3, batch));
    EXPECT_EQ(batch.failedKind(), 'b');
  }
  EXPECT_EQ(fixtures::ReadIndexFiles(dir_, 'b'), damagedB);
  EXPECT_NE(fixtures::ReadIndexFiles(dir_, 'f'), oldF);
  EXPECT_EQ(Names().size(), 11u);  // no temporary left behind (f and k have a gram table)
}

TEST_F(IndexMergeTest, MergeSplitByBlocksGivesTheFilesOfTheWholeMerge) {
  // Each case merges the same words into the same old files twice: whole,
  // on the calling thread alone, and split at the given word-list blocks
  // with the keys made in parts. The files must be equal byte for byte, and
  // the progress must tick as often, from the calling thread only.
  fixtures::ScopedTempDir other("index_merge_split");
  // Full-text words are stored as given, so a 2000-unit word fills a block
  // on its own: a part of one block is a part of one word.
  auto longWord = [](char16_t c) { return std::u16string(kMaxIndexWordLength, c); };
  auto oneWordBlocks = [&](std::u16string_view letters) {
    std::vector<IndexWordEntry> words;
    uint32_t item = 1;
    for (char16_t c : letters) words.push_back({longWord(c), {{1, item++}}});
    return fixtures::EncodeIndexFiles(words);
  };
  fixtures::ScopedTempDir build("index_merge_split_old");
  ASSERT_TRUE(AddToIndex(build.path(), 1, ManyWords(1, 3000), 'f', 1));
  ASSERT_TRUE(AddToIndex(build.path(), 2, ManyWords(9, 2000), 'f', 1));
  const IndexFileBytes manyBlocks = fixtures::ReadIndexFiles(build.path(), 'f');
  const uint64_t blocks = manyBlocks.wl.size() / kWordListBlockSize;
  ASSERT_GT(blocks, 20u);
  // The same files with the dictionary that the cases add (5) in them
  // already: its pairs that are there are not written twice, so parts come
  // out shorter than their plans and are moved together.
  ASSERT_TRUE(AddToIndex(build.path(), 5, ManyWords(2, 2500), 'f', 1));
  const IndexFileBytes withFive = fixtures::ReadIndexFiles(build.path(), 'f');
  // Old lists out of order or with a pair twice are put right as they are
  // copied, and so come out shorter too.
  IndexFileBytes unordered;
  {
    std::vector<IndexWordEntry> words;
    const std::vector<std::vector<VRDicEntry>> lists{{{1, 1}}, {{1, 4}, {1, 2}}, {{1, 3}, {1, 3}}, {{2, 1}, {1, 9}}};
    for (size_t i = 0; i < lists.size(); ++i) words.push_back({longWord(char16_t(u'A' + 2 * i)), lists[i]});
    unordered = fixtures::EncodeIndexFiles(words);
  }

  struct Case {
    const char* name;
    char kind;
    IndexFileBytes old;
    IndexWordMap words;
    std::vector<uint64_t> splits;
    unsigned keyParts;
  } cases[] = {
      {"halves, keys in three parts", 'f', manyBlocks, ManyWords(2, 2500), {blocks / 2}, 3},
      {"many parts, one of them one block", 'f', manyBlocks, ManyWords(3, 4000), {3, 4, blocks / 3, blocks - 1}, 2},
      {"blocks out of range and unordered are passed over", 'f', manyBlocks, ManyWords(4, 300), {blocks + 5, 0, 7, 7, 2}, 1},
      {"new words only in the first part", 'z', oneWordBlocks(u"MNOP"), {{u"A", {3}}, {u"B", {1, 2}}}, {1, 2, 3}, 1},
      {"new words only after the old", 'z', oneWordBlocks(u"MNOP"), {{u"Q", {3}}, {u"R", {4}}}, {1, 2, 3}, 2},
      {"new words equal to the parts' first words", 'z', oneWordBlocks(u"MNOP"),
       {{longWord(u'N'), {7}}, {longWord(u'P'), {1, 8}}, {u"O", {2}}}, {1, 3}, 2},
      {"an overlong new word in a later part", 'z', oneWordBlocks(u"MNOP"),
       {{longWord(u'N') + u"x", {7}}, {std::u16string(kMaxIndexWordLength + 1, u'O'), {2}}, {u"Z", {5}}}, {2}, 1},
      {"one-word parts, no new words in the middle", 'z', oneWordBlocks(u"ACEG"), {{u"B", {9}}, {u"H", {9}}}, {1, 2, 3}, 1},
      {"pairs of the dictionary there already", 'f', withFive, ManyWords(2, 3000), {blocks / 4, blocks / 2, blocks - 2}, 3},
      {"old lists out of order or with repeats", 'z', unordered, {{longWord(u'C'), {7}}, {u"D", {1}}, {u"H", {2}}}, {1, 2, 3}, 1},
  };
  unsigned ticks = 0;
  bool otherThread = false;
  const std::thread::id caller = std::this_thread::get_id();
  IndexProgressCallback = [&](unsigned) {
    ++ticks;
    otherThread |= std::this_thread::get_id() != caller;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixtures::WriteIndexFiles(dir_, c.kind, c.old);
    fixtures::WriteIndexFiles(other.path(), c.kind, c.old);
    ticks = 0;
    ASSERT_TRUE(AddToIndex(dir_, 5, c.words, c.kind, 1));
    const unsigned wholeTicks = ticks;
    ticks = 0;
    ASSERT_TRUE(AddToIndexInParts(other.path(), 5, c.words, c.kind, static_cast<unsigned>(c.splits.size() + 1),
                                  c.keyParts));
    EXPECT_EQ(fixtures::ReadIndexFiles(other.path(), c.kind), fixtures::ReadIndexFiles(dir_, c.kind));
    EXPECT_EQ(ticks, wholeTicks);
    EXPECT_EQ(fs::directory_iterator(other.path()) == fs::directory_iterator(), false);
    for (const auto& e : fs::directory_iterator(other.path())) {
      EXPECT_EQ(e.path().filename().string().find("TEMP"), std::string::npos);
    }
  }
  IndexProgressCallback = nullptr;
  EXPECT_FALSE(otherThread);

  // Damage that only the seam between two parts shows fails the split
  // merge as it fails the whole one, and keeps the old files: words out of
  // order across it, and entry lists whose offsets do not join up there.
  std::vector<IndexWordEntry> crossed{{longWord(u'A'), {{1, 1}}}, {longWord(u'C'), {{1, 2}}},
                                      {longWord(u'B'), {{1, 3}}}, {longWord(u'D'), {{1, 4}}}};
  IndexFileBytes seamGap = oneWordBlocks(u"ABCD");
  seamGap.el.insert(24, 4, '\0');  // four bytes between the lists of blocks 1 and 2
  for (uint64_t b = 2; b < 4; ++b) seamGap.wl[b * kWordListBlockSize + 2 + 2 + 2 * kMaxIndexWordLength] += 4;
  for (const IndexFileBytes& damaged : {fixtures::EncodeIndexFiles(crossed), seamGap}) {
    fixtures::WriteIndexFiles(other.path(), 'z', damaged);
    EXPECT_FALSE(AddToIndexInParts(other.path(), 6, {{u"E", {1}}}, 'z', 2, 1));
    EXPECT_EQ(fixtures::ReadIndexFiles(other.path(), 'z'), damaged);
    fixtures::WriteIndexFiles(dir_, 'z', damaged);
    EXPECT_FALSE(AddToIndex(dir_, 6, {{u"E", {1}}}, 'z', 1));
  }
}

TEST_F(IndexMergeTest, WordCallsGiveTheFilesOfTheirMaps) {
  // Words given as unsorted calls (ids in any order, repeats kept) merge as
  // the map of the same words does, on one thread or several.
  fixtures::ScopedTempDir other("index_merge_word_list");
  fixtures::SyntheticWordMaps maps;
  fixtures::MakeSyntheticWordMaps(2, 20'000, maps);
  IndexWordMap unsorted{{u"b c", {5, 2, 5}}, {u"Zoo", {9}}, {u"zoo", {1, 9, 1}}};
  for (const auto& [kind, map] : std::vector<std::pair<char, const IndexWordMap*>>{
           {'k', &maps.keyword}, {'f', &unsorted}, {'z', &unsorted}}) {
    SCOPED_TRACE(kind);
    for (unsigned threads : {1u, 4u}) {
      for (const std::string& dir : {dir_, other.path()}) {
        for (const char* f : {"_wl", "_el", "_wlt"}) fs::remove(IndexFilePath(dir, kind, f));
        ASSERT_TRUE(AddToIndex(dir, 1, ManyWords(7, 3000), kind, 1));
      }
      unsigned ticks = 0, mapTicks = 0;
      IndexProgressCallback = [&](unsigned) { ++ticks; };
      ASSERT_TRUE(AddToIndex(dir_, 2, *map, kind, 1));
      mapTicks = ticks;
      ticks = 0;
      // The same words as calls, a call a word, last word first, its ids as
      // they were given.
      IndexWordListBuilder calls;
      for (auto it = map->rbegin(); it != map->rend(); ++it) calls.Add(it->first, it->second.data(), it->second.size());
      IndexMergeBatch batch(other.path(), IndexMergeBatch::OldPairs::kKept);
      batch.SetFlushSplit(threads);
      ASSERT_TRUE(batch.AddWordCalls(2, kind, std::move(calls)));
      ASSERT_TRUE(batch.Flush());
      IndexProgressCallback = nullptr;
      EXPECT_EQ(fixtures::ReadIndexFiles(other.path(), kind), fixtures::ReadIndexFiles(dir_, kind)) << threads;
      EXPECT_EQ(ticks, mapTicks);
    }
  }
}

TEST(EntryListDecoderTest, ListsMustLieWholeInsideTheirBytes) {
  std::string bytes;
  ByteWriter w(bytes);
  const std::vector<VRDicEntry> pairs{{1, 9}, {2, 3}, {2, 4}};
  EntryList::Encode(w, pairs.data(), pairs.size());  // offset 0
  w.U32LE(0);                                        // an empty list at 28
  w.U32LE(5);                                        // a count past the end at 32
  w.U32LE(1);
  const ByteView view(bytes);
  struct Case {
    uint64_t offset;
    bool whole;
    size_t size;
  } cases[] = {{0, true, 3}, {28, true, 0}, {32, false, 0}, {30, false, 0}, {40, false, 0}, {~0ull, false, 0}};
  for (const Case& c : cases) {
    const std::optional<EntryList> list = EntryList::At(view, c.offset);
    ASSERT_EQ(list.has_value(), c.whole) << c.offset;
    if (list) {
      EXPECT_EQ(list->size(), c.size) << c.offset;
    }
  }
  const EntryList list = *EntryList::At(view, 0);
  std::vector<VRDicEntry> got;
  list.AppendTo(got);
  EXPECT_EQ(got, pairs);
  EXPECT_TRUE(list.StrictlyIncreasing());
  EXPECT_EQ(list.FirstFrom(2), 1u);
  EXPECT_EQ(list.FirstFrom(3), 3u);
  EXPECT_EQ(list.byteSize(), 28u);
  EXPECT_EQ(EntryList::OfPairs(ByteView(bytes.data() + 4, 20)).size(), 2u);  // whole pairs only
}

}  // namespace
