#include "index/index_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "index/index_progress.h"
#include "platform/atomic_file.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/fixtures/word_lists.h"

namespace {

using fixtures::IndexWordEntry;

// Writes words through CWordListWriter; entry lists are left out (the
// offsets are just numbers here).
struct Written {
  std::string wl, wlt;
};
Written WriteWords(const std::vector<std::u16string>& words, std::vector<bool>* added = nullptr) {
  std::ostringstream wl, wlt;
  {
    CWordListWriter writer(wl, wlt);
    uint64_t offset = 0;
    for (const auto& w : words) {
      bool ok = writer.AddWord(w, offset);
      if (added) added->push_back(ok);
      offset += 4;
    }
  }  // the destructor flushes the last block
  return {wl.str(), wlt.str()};
}

std::vector<std::u16string> ReadWords(const std::string& wl, bool* damaged = nullptr) {
  std::istringstream in(wl);
  CWordListReader reader(in);
  std::vector<std::u16string> out;
  std::u16string w;
  uint64_t offset;
  while (reader.ReadWord(w, offset)) out.push_back(w);
  if (damaged) *damaged = reader.damaged();
  return out;
}

// The words of the fixture encoding, with an empty list each.
fixtures::IndexFileBytes Reference(const std::vector<std::u16string>& words) {
  std::vector<IndexWordEntry> entries;
  for (const auto& w : words) entries.push_back({w, {}});
  return fixtures::EncodeIndexFiles(entries);
}

std::u16string Word(char16_t first, size_t length) {
  std::u16string w(length, u'x');
  w[0] = first;
  return w;
}

TEST(IndexFilesTest, OutputWritesInRunsOfItsCapacity) {
  // Small appends, runs filled in place and a piece longer than the
  // buffer: the file holds every byte in order, and the file gets as few
  // writes as a buffer of the whole capacity gives (full runs, then the
  // rest), whatever the buffer started as.
  fixtures::ScopedTempDir dir("index_output");
  platform::AtomicFile file(dir.Path("out"));
  ASSERT_TRUE(file.Open());
  uint64_t writes = 0;
  platform::g_atomic_write_fault = [&](uint64_t) {
    ++writes;
    return false;
  };
  std::string expected;
  {
    IndexFileOutput out(file, 10000);
    for (int i = 0; i < 25; ++i) {
      const std::string piece(1000, static_cast<char>('a' + i));
      out.Append(piece.data(), piece.size());
      expected += piece;
    }
    EXPECT_EQ(writes, 2u);  // two full runs; 5,000 bytes wait
    std::memset(out.Room(6000), 'R', 6000);
    out.Advance(6000);
    expected += std::string(6000, 'R');
    EXPECT_EQ(writes, 3u);  // 5,000 + 6,000 did not fit: the 5,000 went
    const std::string big(25000, 'B');
    out.Append(big.data(), big.size());
    expected += big;
    EXPECT_EQ(writes, 5u);  // the 6,000, then the big piece straight
    out.Append("z", 1);
    expected += "z";
    EXPECT_TRUE(out.Flush());
    EXPECT_EQ(writes, 6u);
    EXPECT_EQ(out.size(), expected.size());
  }
  platform::g_atomic_write_fault = nullptr;
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(dir.Read("out"), expected);
}

TEST(IndexFilesTest, AppendIndexFileNameJoinsKindAndSuffix) {
  std::string path = "/pref/index";
  AppendIndexFileName(path, 'f', "_TEMP_WL_");
  EXPECT_EQ(path, "/pref/index/f_TEMP_WL_");
  EXPECT_EQ(IndexFilePath("/i", 'z', "_wlt"), "/i/z_wlt");
}

// Ten-unit words in increasing order.
std::vector<std::u16string> TenUnitWords(int n) {
  std::vector<std::u16string> out;
  for (int i = 0; i < n; ++i) {
    std::u16string w = u"word";
    std::string digits = std::to_string(100000 + i);
    for (size_t d = 0; d < 6; ++d) w.push_back(char16_t(digits[d]));
    out.push_back(w);
  }
  return out;
}

TEST(IndexFilesTest, BlocksMatchTheLayoutByteForByte) {
  struct Case {
    const char* name;
    std::vector<std::u16string> words;
    size_t blocks;
  } cases[] = {
      {"empty writer", {}, 0},
      {"empty word", {u"", u"a"}, 1},
      // 2 + 4010 + 82 = 4094: the 36-unit word fills the block exactly.
      {"36 after 2000", {Word(u'a', 2000), Word(u'b', 36), Word(u'c', 1)}, 2},
      {"37 after 2000", {Word(u'a', 2000), Word(u'b', 37)}, 2},
      {"136 ten-unit words", TenUnitWords(136), 1},
      {"137 ten-unit words", TenUnitWords(137), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Written got = WriteWords(c.words);
    auto want = Reference(c.words);
    EXPECT_EQ(got.wl, want.wl);
    EXPECT_EQ(got.wlt, want.wlt);
    EXPECT_EQ(got.wl.size(), c.blocks * kWordListBlockSize);
    EXPECT_EQ(ReadWords(got.wl), c.words);
  }
  // 36 units after a 2000-unit word: no padding at all before the next block.
  Written full = WriteWords({Word(u'a', 2000), Word(u'b', 36)});
  EXPECT_EQ(full.wl.size(), kWordListBlockSize);
  EXPECT_EQ(uint8_t(full.wl[4094]), 0xFF);
  EXPECT_EQ(uint8_t(full.wl[4095]), 0xFF);
}

TEST(IndexFilesTest, FlushTicksOncePerTableUnitAndPerWord) {
  unsigned ticks = 0;
  IndexProgressCallback = [&](unsigned interval) { ticks += interval == 1000 ? 1 : 100; };
  WriteWords({u"ab", u"c", u"d"});
  IndexProgressCallback = nullptr;
  EXPECT_EQ(ticks, 2u + 3u);
}

TEST(IndexFilesTest, WordsOverTwoThousandUnitsAreDropped) {
  std::vector<bool> added;
  Written got = WriteWords({Word(u'a', 2000), Word(u'b', 2001), Word(u'c', 3)}, &added);
  EXPECT_EQ(added, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(ReadWords(got.wl), (std::vector<std::u16string>{Word(u'a', 2000), Word(u'c', 3)}));
}

TEST(IndexFilesTest, ReaderFollowsBlocksAndStopsAtTheEnd) {
  std::vector<std::u16string> words;
  for (int i = 0; i < 300; ++i) words.push_back(u"w" + std::u16string(1, char16_t(0x4E00 + i)));
  Written got = WriteWords(words);
  ASSERT_EQ(got.wl.size(), 2 * kWordListBlockSize);
  std::istringstream in(got.wl);
  CWordListReader reader(in);
  std::u16string w;
  uint64_t offset = 0;
  for (size_t i = 0; i < words.size(); ++i) {
    ASSERT_TRUE(reader.ReadWord(w, offset));
    EXPECT_EQ(w, words[i]);
    EXPECT_EQ(offset, 4 * i);
  }
  EXPECT_FALSE(reader.ReadWord(w, offset));
  EXPECT_TRUE(w.empty());
  EXPECT_FALSE(reader.damaged());

  std::istringstream empty("");
  CWordListReader none(empty);
  EXPECT_TRUE(empty.fail());  // visible before the first ReadWord
  EXPECT_FALSE(none.ReadWord(w, offset));
  EXPECT_FALSE(none.damaged());
}

TEST(IndexFilesTest, DamagedBlocksEndTheWalkSafely) {
  const std::string good = WriteWords({u"alpha", u"beta", u"gamma"}).wl;
  auto patched = [&](size_t pos, std::initializer_list<uint8_t> bytes) {
    std::string s = good;
    for (uint8_t b : bytes) s[pos++] = char(b);
    return s;
  };
  struct Case {
    const char* name;
    std::string wl;
    size_t wordsBefore;  // words the reader hands out before it stops
  } cases[] = {
      {"cut short", good.substr(0, 4000), 0},
      {"count zero", patched(0, {0, 0}), 0},
      {"count too high", patched(0, {4, 0}), 0},
      {"count too low", patched(0, {2, 0}), 0},
      {"length past the block", patched(2, {0xD0, 0x07}), 0},
      {"length over 2000", patched(2, {0xD1, 0x07}), 0},
      {"no end mark", patched(2 + 3 * 10 + 2 * 14, {0, 0}), 0},
      {"second block cut", good + std::string(100, 'x'), 3},
      {"second block garbage", good + std::string(4096, '\xFF'), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool damaged = false;
    EXPECT_EQ(ReadWords(c.wl, &damaged).size(), c.wordsBefore);
    EXPECT_TRUE(damaged);
  }
}

}  // namespace
