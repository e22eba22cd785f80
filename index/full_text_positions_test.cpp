#include "index/full_text_positions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "dictionary/page_text.h"
#include "index/full_text_grams.h"
#include "index/full_text_index.h"
#include "index/index_batch.h"
#include "index/index_files.h"
#include "index/index_keys.h"
#include "index/index_merge.h"
#include "index/word_list_block.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/fixtures/word_lists.h"
#include "tests/support/memory_dictionary.h"

namespace {

using test_support::MemoryDictionary;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Where a word of length up to n stands in a text as the index cuts it, by
// a plain scan: at each position of a line, the next n units or the rest
// of the line.
std::vector<uint32_t> ScanPositions(const std::string& utf8, std::u16string_view word, size_t n) {
  std::u16string unescaped, normal;
  UnescapeHtmlWide(Utf8ToWide(utf8), unescaped);
  NormalizeIndexText(unescaped, normal);
  std::vector<uint32_t> at;
  for (size_t p = 0; p < normal.size(); ++p) {
    if (normal[p] == u'\n') continue;
    size_t end = normal.find(u'\n', p);
    if (end == std::u16string::npos) end = normal.size();
    if (std::u16string_view(normal).substr(p, std::min(n, end - p)) == word) at.push_back(static_cast<uint32_t>(p));
  }
  return at;
}

// The words of the z word list with their block and place in it.
struct Place {
  uint64_t block;
  uint32_t index;
};
std::vector<Place> PlacesOf(const std::string& wl) {
  std::vector<Place> places;
  for (uint64_t b = 0; b * kWordListBlockSize < wl.size(); ++b) {
    const auto block = WordListBlock::Decode(ByteView(wl.data() + b * kWordListBlockSize, kWordListBlockSize));
    if (!block) break;
    WordListBlock::Cursor cursor(*block);
    WordListRecord record;
    for (uint32_t i = 0; cursor.Next(record); ++i) places.push_back(Place{b, i});
  }
  return places;
}

class FullTextPositionsTest : public ::testing::Test {
 protected:
  std::string Folder(const std::string& name) {
    const std::string path = temp_.Path(name);
    std::filesystem::create_directories(path);
    return path;
  }
  static platform::FileIdentity Stamp(const std::string& folder, const char* suffix) {
    return platform::FileIdentityOf(IndexFilePath(folder, 'z', suffix));
  }
  // Opens the folder's positions file over `bytes` (its own when empty).
  static bool Open(const std::string& folder, const std::string& bytes, FullTextPositionsFile& file) {
    const auto el = Stamp(folder, kEntryListSuffix), wl = Stamp(folder, kWordListSuffix);
    if (!el.exists() || !wl.exists()) return false;
    return file.Open(ByteView(bytes.data(), bytes.size()), wl.size / kWordListBlockSize, el, wl);
  }

  // Every pair's positions in the folder's positions file are those of a
  // plain scan of its item's text; the pairs of the dictionaries in
  // `unknown` have none. Both the walk front to back and the look-up by
  // block find each record.
  void ExpectPositions(const std::string& folder, size_t n, const std::map<uint32_t, const MemoryDictionary*>& dics,
                       const std::set<uint32_t>& unknown = {}) {
    const std::string bytes = ReadFile(IndexFilePath(folder, 'z', kPositionsSuffix));
    FullTextPositionsFile file;
    ASSERT_TRUE(Open(folder, bytes, file));
    std::vector<fixtures::IndexWordEntry> words;
    const fixtures::IndexFileBytes files = fixtures::ReadIndexFiles(folder, 'z');
    ASSERT_TRUE(fixtures::DecodeIndexFiles(files, words));
    const std::vector<Place> places = PlacesOf(files.wl);
    ASSERT_EQ(places.size(), words.size());
    std::vector<uint32_t> got;
    size_t checked = 0;
    for (size_t w = 0; w < words.size(); ++w) {
      ByteView body;
      ASSERT_TRUE(file.NextBody(body)) << w;
      const std::optional<ByteView> byPlace = file.Body(places[w].block, places[w].index);
      ASSERT_TRUE(byPlace);
      EXPECT_EQ(byPlace->data(), body.data());
      const std::optional<PositionsRecord> record = PositionsRecord::Of(body, words[w].pairs.size());
      ASSERT_TRUE(record) << w;
      EXPECT_FALSE(PositionsRecord::Of(body, words[w].pairs.size() + 1));  // the pair count is checked
      // Backwards, so that each pair is reached from the skip table.
      for (size_t i = words[w].pairs.size(); i-- > 0;) {
        const VRDicEntry pair = words[w].pairs[i];
        if (unknown.count(pair.dicId)) {
          EXPECT_FALSE(record->Positions(i, got));
          continue;
        }
        ASSERT_TRUE(record->Positions(i, got)) << WideToUtf8(words[w].word) << " " << pair.itemId ;
        EXPECT_EQ(got, ScanPositions(dics.at(pair.dicId)->texts.at(pair.itemId), words[w].word, n))
            << WideToUtf8(words[w].word) << " " << pair.itemId;
        ++checked;
      }
    }
    ByteView rest;
    EXPECT_FALSE(file.NextBody(rest));
    EXPECT_GT(checked, 0u);
  }

  fixtures::ScopedTempDir temp_{"full_text_positions"};
};

// Texts with repeated phrases, line breaks, entities, surrogate pairs and
// sharp s, and many items so that long lists use their skip tables.
void FillTexts(MemoryDictionary& dic, uint32_t items, uint32_t seed) {
  const char* const pieces[] = {"abcabcabc ", "なつやすみ", "x &amp; y ", "line\nend ", "\xF0\xA0\xAE\xB7野家 ",
                                ("stra\xC3\x9F" "e "), "ABCD", "q"};
  for (uint32_t i = 0; i < items; ++i) {
    std::string text;
    for (uint32_t k = 0; k < 3 + (i + seed) % 5; ++k) text += pieces[(i * 3 + k * 5 + seed) % 8];
    dic.texts[i * 2 + 1] = text;
  }
}

TEST_F(FullTextPositionsTest, TheBuildKeepsEveryPositionOfEveryPair) {
  for (uint32_t n : {4u, 7u}) {
    for (uint64_t memory : {kDefaultFullTextMemory, kMinFullTextMemory}) {
      MemoryDictionary dic(5);
      FillTexts(dic, 1000, 0);
      const std::string folder = Folder("build" + std::to_string(n) + "_" + std::to_string(memory));
      FullTextBuildStats stats;
      ASSERT_TRUE(MakeFullTextIndex(dic, n, 5, folder, memory, &stats));
      EXPECT_EQ(stats.runs > 0, memory == kMinFullTextMemory);
      SCOPED_TRACE(folder);
      ExpectPositions(folder, n, {{5, &dic}});
    }
  }
}

TEST_F(FullTextPositionsTest, MergesBatchesAndRemovalsKeepThem) {
  MemoryDictionary a(5), b(2), c(9);
  FillTexts(a, 300, 0);
  FillTexts(b, 200, 3);
  FillTexts(c, 50, 6);
  const std::string folder = Folder("merge");
  ASSERT_TRUE(MakeFullTextIndex(a, 4, 5, folder));
  ASSERT_TRUE(MakeFullTextIndex(b, 4, 2, folder, kMinFullTextMemory));  // merged with a's, from runs
  ExpectPositions(folder, 4, {{5, &a}, {2, &b}});

  // Words given as a map have no positions: c's pairs are unknown, the
  // others keep theirs.
  IndexWordMap words;
  for (const auto& [item, text] : c.texts) {
    std::u16string unescaped, normal;
    UnescapeHtmlWide(Utf8ToWide(text), unescaped);
    NormalizeIndexText(unescaped, normal);
    ForEachFullTextGram(normal, 4, FullTextGrams::kIndexWords,
                        [&, item = item](std::u16string_view g) { words[std::u16string(g)].push_back(item); });
  }
  ASSERT_TRUE(AddToIndex(folder, 9, words, 'z', 1));
  ExpectPositions(folder, 4, {{5, &a}, {2, &b}}, {9});

  // The batch replaces a's pairs with a new build of it.
  FillTexts(a, 300, 1);
  {
    IndexMergeBatch batch(folder);
    batch.Replace(5, "z");
    ASSERT_TRUE(MakeFullTextIndex(a, 4, 5, folder, batch, kMinFullTextMemory));
    ASSERT_TRUE(batch.Flush());
  }
  ExpectPositions(folder, 4, {{5, &a}, {2, &b}}, {9});

  ASSERT_TRUE(RemoveDictionaryFromIndex(folder, 2, 'z'));
  ExpectPositions(folder, 4, {{5, &a}}, {9});
}

TEST_F(FullTextPositionsTest, AFileForOtherFilesOrDamagedIsNotUsed) {
  MemoryDictionary a(5), b(2);
  FillTexts(a, 300, 0);
  FillTexts(b, 20, 3);
  const std::string folder = Folder("stale");
  ASSERT_TRUE(MakeFullTextIndex(a, 4, 5, folder));
  const std::string posPath = IndexFilePath(folder, 'z', kPositionsSuffix);
  const std::string good = ReadFile(posPath);
  FullTextPositionsFile file;
  ASSERT_TRUE(Open(folder, good, file));

  // Cut short anywhere, or with its trailer's numbers out of place.
  for (size_t cut : {size_t(0), size_t(15), good.size() / 2, good.size() - 73, good.size() - 1}) {
    EXPECT_FALSE(Open(folder, good.substr(0, cut), file)) << cut;
  }
  auto patched = [&](size_t from, uint64_t v) {
    std::string bytes = good;
    StoreU64LE(reinterpret_cast<uint8_t*>(bytes.data() + from), v);
    return bytes;
  };
  const size_t tail = good.size() - kPositionsTrailerBytes;
  EXPECT_FALSE(Open(folder, patched(tail, UINT64_MAX), file));               // a huge block count
  EXPECT_FALSE(Open(folder, patched(tail + 8, good.size()), file));          // anchors past the end
  EXPECT_FALSE(Open(folder, patched(tail - 8, good.size() * 2), file));      // a record past the end

  // A byte changed inside a record: that record fails its check.
  std::vector<fixtures::IndexWordEntry> words;
  ASSERT_TRUE(fixtures::DecodeIndexFiles(fixtures::ReadIndexFiles(folder, 'z'), words));
  std::string flipped = good;
  flipped[kPositionsHeaderBytes + 3] ^= 0x01;
  ASSERT_TRUE(Open(folder, flipped, file));
  ByteView body;
  ASSERT_TRUE(file.NextBody(body));
  EXPECT_FALSE(PositionsRecord::Of(body, words[0].pairs.size()));
  // A huge length at the first record ends the walk.
  std::string huge = good;
  std::memset(huge.data() + kPositionsHeaderBytes, 0xFF, 9);
  ASSERT_TRUE(Open(folder, huge, file));
  EXPECT_FALSE(file.NextBody(body));
  EXPECT_FALSE(file.Body(0, 0));

  // A rewrite that writes no positions file (a merge split in parts, or a
  // program that does not know the file) leaves the old one naming other
  // files: the old one put back after a rewrite.
  IndexWordMap words2 = {{u"ZZZZ", {1}}};
  ASSERT_TRUE(AddToIndex(folder, 8, words2, 'z'));
  WriteFile(posPath, good);
  EXPECT_FALSE(Open(folder, good, file));
  // The next merge does not take positions from it: the old pairs are
  // unknown, the new ones known.
  ASSERT_TRUE(MakeFullTextIndex(b, 4, 2, folder));
  ExpectPositions(folder, 4, {{2, &b}}, {5, 8});
}

TEST_F(FullTextPositionsTest, TheCommitInstallsOrDropsTheFile) {
  MemoryDictionary a(5);
  FillTexts(a, 50, 0);
  const std::string folder = Folder("commit");
  ASSERT_TRUE(MakeFullTextIndex(a, 4, 5, folder));
  const std::string posPath = IndexFilePath(folder, 'z', kPositionsSuffix);
  ASSERT_TRUE(std::filesystem::exists(posPath));
  // Stopped after its marker, before any rename: the recovery finishes
  // every rename, the positions file's included.
  g_index_commit_interrupt = [](int step) { return step == 1; };
  ASSERT_FALSE(RemoveDictionaryFromIndex(folder, 7, 'z'));
  g_index_commit_interrupt = nullptr;
  EXPECT_TRUE(std::filesystem::exists(IndexFilePath(folder, 'z', kTempPositionsSuffix)));
  ASSERT_TRUE(RecoverIndexFiles(folder, 'z'));
  EXPECT_FALSE(std::filesystem::exists(IndexFilePath(folder, 'z', kTempPositionsSuffix)));
  ExpectPositions(folder, 4, {{5, &a}});
  // A removal that leaves the kind with no words still writes a file.
  ASSERT_TRUE(RemoveDictionaryFromIndex(folder, 5, 'z'));
  FullTextPositionsFile file;
  EXPECT_TRUE(Open(folder, ReadFile(posPath), file));
}

}  // namespace
