/*
 * Checks the gram table against known words. The fixture sorts six chosen words and 600 fillers
 * and encodes them in that order, so a word's place in entries_ is also its ordinal. The tests
 * compare records and candidates with that list, then look at what a refused build leaves behind.
 */
#include "search/word_grams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "tests/fixtures/word_lists.h"

namespace {

// A word list of several blocks: the words named below among fillers.
class WordGramTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::u16string> words = {u"ABCD", u"XABCX", u"AB", u"ZZZ", u"漢字辞書", u"ABABAB"};
    for (int i = 0; i < 600; ++i) words.push_back(u"FILL" + Utf8ToWide(std::to_string(100000 + i * 7)) + u"QQ");
    std::sort(words.begin(), words.end());
    for (const std::u16string& w : words) entries_.push_back({w, {VRDicEntry{1, 1}}});
    files_ = fixtures::EncodeIndexFiles(entries_);
    // The damage test writes into blocks 2 and 3, so the list needs at least four.
    ASSERT_GE(files_.wl.size(), 4 * kWordListBlockSize);
  }
  uint32_t Ordinal(const std::u16string& word) const {
    for (size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].word == word) return static_cast<uint32_t>(i);
    return UINT32_MAX;
  }
  // A table keeps this view and reads records through it, so files_ must outlive the table's use.
  ByteView List() const { return ByteView(std::string_view(files_.wl)); }

  std::vector<fixtures::IndexWordEntry> entries_;
  fixtures::IndexFileBytes files_;
};

TEST_F(WordGramTableTest, ListsEveryWordInOrder) {
  WordGramTable table;
  ASSERT_TRUE(table.Build(List()));
  ASSERT_EQ(table.words(), entries_.size());
  std::u16string scratch;
  for (uint32_t i = 0; i < table.words(); ++i) EXPECT_EQ(table.Record(i).Word(scratch), entries_[i].word);
}

TEST_F(WordGramTableTest, CandidatesHoldEveryWordWithTheGrams) {
  WordGramTable table;
  ASSERT_TRUE(table.Build(List()));
  std::vector<uint32_t> out, spare;
  auto candidates = [&](std::vector<std::u16string_view> runs, size_t limit = SIZE_MAX) {
    out.clear();
    return table.Candidates(runs, limit, out, spare);
  };
  auto has = [&](const std::u16string& w) { return std::find(out.begin(), out.end(), Ordinal(w)) != out.end(); };

  ASSERT_TRUE(candidates({u"ABC"}));
  EXPECT_TRUE(std::is_sorted(out.begin(), out.end()));
  EXPECT_TRUE(has(u"ABCD"));
  EXPECT_TRUE(has(u"XABCX"));
  // Holds only while ABA and BAB hash to other buckets than ABC; a new hash or bucket count could
  // list this word too.
  EXPECT_FALSE(has(u"ABABAB"));
  // Two grams narrow the list: XABCX has no "BCD".
  ASSERT_TRUE(candidates({u"ABCD"}));
  // The shortest list is taken first and others are intersected only while more than 32 ordinals
  // remain, so the list for BCD decides alone.
  EXPECT_TRUE(has(u"ABCD"));
  // Runs of one pattern count together; a word's repeated gram lists it once.
  ASSERT_TRUE(candidates({u"BAB", u"ABA"}));
  EXPECT_EQ(std::count(out.begin(), out.end(), Ordinal(u"ABABAB")), 1);
  ASSERT_TRUE(candidates({u"辞書"}) == false);  // two units: no gram
  ASSERT_TRUE(candidates({u"字辞書"}));
  EXPECT_EQ(out, std::vector<uint32_t>{Ordinal(u"漢字辞書")});
  EXPECT_FALSE(candidates({}));
  EXPECT_FALSE(candidates({u"AB", u"ZZ"}));
  // A list longer than the limit: the caller scans instead.
  EXPECT_TRUE(candidates({u"FIL"}, entries_.size()));
  // All 606 words but the six chosen ones hold FIL; those 600 pass a limit of 606 and exceed one
  // of 100.
  EXPECT_EQ(out.size(), entries_.size() - 6);
  EXPECT_FALSE(candidates({u"FIL"}, 100));
}

TEST_F(WordGramTableTest, RefusesDamagedAndEmptyLists) {
  WordGramTable table;
  EXPECT_FALSE(table.Build(ByteView()));
  EXPECT_FALSE(table.built());
  // A block whose word count is 0, and one whose record runs past it.
  for (size_t at : {size_t{2} * kWordListBlockSize, size_t{3} * kWordListBlockSize + 2}) {
    std::string damaged = files_.wl;
    damaged[at] = '\0';
    // In the second case the bytes 00 10 read as 0x1000, a length of 4096 units.
    damaged[at + 1] = at % kWordListBlockSize == 0 ? '\0' : '\x10';
    // A good build comes first, so the refused one must also clear an earlier table.
    ASSERT_TRUE(table.Build(List()));
    EXPECT_FALSE(table.Build(ByteView(std::string_view(damaged))));
    EXPECT_FALSE(table.built());
    EXPECT_EQ(table.memoryBytes(), 0u);
    std::vector<uint32_t> out, spare;
    EXPECT_FALSE(table.Candidates({u"ABC"}, SIZE_MAX, out, spare));
  }
}

}  // namespace
