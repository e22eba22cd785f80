#include "index/word_grams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/encoding.h"
#include "index/index_files.h"
#include "platform/atomic_file.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/fixtures/word_gram_file.h"
#include "tests/fixtures/word_lists.h"

namespace {

// The word list as the index run names it: size, inode and modification time.
platform::FileIdentity Stamp(uint64_t size, uint64_t inode, int64_t mtimeNs) {
  return platform::FileIdentity{0, inode, static_cast<int64_t>(size), mtimeNs};
}

void RunAlone(const std::function<void(unsigned)>& task) { task(0); }

void RunOnFour(const std::function<void(unsigned)>& task) {
  std::vector<std::thread> threads;
  for (unsigned k = 1; k < 4; ++k) threads.emplace_back(task, k);
  task(0);
  for (std::thread& t : threads) t.join();
}

// A word list of several blocks: the words named below among fillers.
class WordGramTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::u16string> words = {u"ABCD", u"XABCX", u"AB", u"ZZZ", u"漢字辞書", u"ABABAB"};
    for (int i = 0; i < 600; ++i) words.push_back(u"FILL" + Utf8ToWide(std::to_string(100000 + i * 7)) + u"QQ");
    std::sort(words.begin(), words.end());
    for (const std::u16string& w : words) entries_.push_back({w, {VRDicEntry{1, 1}}});
    files_ = fixtures::EncodeIndexFiles(entries_);
    ASSERT_GE(files_.wl.size(), 4 * kWordListBlockSize);
    kStamp = Stamp(files_.wl.size(), 77, 123456789);
  }
  uint32_t Ordinal(const std::u16string& word) const {
    for (size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].word == word) return static_cast<uint32_t>(i);
    return UINT32_MAX;
  }
  ByteView List() const { return ByteView(std::string_view(files_.wl)); }
  // The table file of the list, written as the index run writes it.
  std::string FileOf(const WordGramTable& table) const {
    platform::AtomicFile file(dir_.Path("grm"));
    EXPECT_TRUE(file.Open());
    IndexFileOutput out(file);
    EXPECT_TRUE(table.Write(out, kStamp));
    EXPECT_TRUE(out.Flush() && file.Commit());
    std::string bytes;
    EXPECT_TRUE(platform::ReadWholeFile(dir_.Path("grm"), bytes));
    return bytes;
  }
  // The candidates of a few queries, or "scan" / "damaged".
  static std::vector<std::string> Lookups(WordGramTable& table) {
    std::vector<std::string> out;
    for (std::vector<std::u16string_view> runs : std::vector<std::vector<std::u16string_view>>{
             {u"ABC"}, {u"ABCD"}, {u"BAB", u"ABA"}, {u"字辞書"}, {u"Q10"}, {u"FIL"}}) {
      std::vector<uint32_t> found, spare;
      const GramLookup r = table.Candidates(runs, SIZE_MAX, found, spare);
      std::string line = r == GramLookup::kScan ? "scan" : r == GramLookup::kDamaged ? "damaged" : "";
      if (r == GramLookup::kListed) {
        for (uint32_t o : found) line += std::to_string(o) + ",";
      }
      out.push_back(line);
    }
    return out;
  }

  platform::FileIdentity kStamp;  // of the word list, as the index run would give it
  std::vector<fixtures::IndexWordEntry> entries_;
  fixtures::IndexFileBytes files_;
  fixtures::ScopedTempDir dir_{"word_grams"};
};

TEST_F(WordGramTableTest, ListsEveryWordInOrder) {
  WordGramTable table;
  ASSERT_TRUE(table.Build(List(), RunAlone));
  ASSERT_EQ(table.words(), entries_.size());
  std::u16string scratch;
  WordListRecord record;
  for (uint32_t i = 0; i < table.words(); ++i) {
    ASSERT_TRUE(table.Record(i, record));
    EXPECT_EQ(record.Word(scratch), entries_[i].word);
  }
  EXPECT_FALSE(table.Record(table.words(), record));
}

TEST_F(WordGramTableTest, CandidatesHoldEveryWordWithTheGrams) {
  WordGramTable table;
  ASSERT_TRUE(table.Build(List(), RunOnFour));
  std::vector<uint32_t> out, spare;
  auto candidates = [&](std::vector<std::u16string_view> runs, size_t limit = SIZE_MAX) {
    out.clear();
    return table.Candidates(runs, limit, out, spare) == GramLookup::kListed;
  };
  auto has = [&](const std::u16string& w) { return std::find(out.begin(), out.end(), Ordinal(w)) != out.end(); };

  ASSERT_TRUE(candidates({u"ABC"}));
  EXPECT_TRUE(std::is_sorted(out.begin(), out.end()));
  EXPECT_TRUE(has(u"ABCD"));
  EXPECT_TRUE(has(u"XABCX"));
  EXPECT_FALSE(has(u"ABABAB"));
  // Two grams narrow the list: XABCX has no "BCD".
  ASSERT_TRUE(candidates({u"ABCD"}));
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
  EXPECT_EQ(out.size(), entries_.size() - 6);
  EXPECT_FALSE(candidates({u"FIL"}, 100));
}

TEST_F(WordGramTableTest, RefusesDamagedAndEmptyLists) {
  WordGramTable table;
  EXPECT_FALSE(table.Build(ByteView(), RunAlone));
  EXPECT_FALSE(table.built());
  // A block whose word count is 0, and one whose record runs past it.
  for (size_t at : {size_t{2} * kWordListBlockSize, size_t{3} * kWordListBlockSize + 2}) {
    std::string damaged = files_.wl;
    damaged[at] = '\0';
    damaged[at + 1] = at % kWordListBlockSize == 0 ? '\0' : '\x10';
    ASSERT_TRUE(table.Build(List(), RunAlone));
    EXPECT_FALSE(table.Build(ByteView(std::string_view(damaged)), RunOnFour));
    EXPECT_FALSE(table.built());
    EXPECT_EQ(table.memoryBytes(), 0u);
    std::vector<uint32_t> out, spare;
    EXPECT_EQ(table.Candidates({u"ABC"}, SIZE_MAX, out, spare), GramLookup::kScan);
  }
}

// Three words, five postings: "ABC" lists words 0, 1 and 2, whose gaps
// from one past the one before are 0, 0 and 0; "BCD" lists word 1 (gap 1)
// and "XAB" word 2 (gap 2): a byte each.
TEST_F(WordGramTableTest, EachGapOfTheFileTakesAByteWhenSmall) {
  entries_.clear();
  for (const char16_t* w : {u"ABC", u"ABCD", u"XABC"}) entries_.push_back({w, {VRDicEntry{1, 1}}});
  files_ = fixtures::EncodeIndexFiles(entries_);
  kStamp = Stamp(files_.wl.size(), 77, 123456789);
  WordGramTable built;
  ASSERT_TRUE(built.Build(List(), RunAlone));
  EXPECT_EQ(built.postings(), 5u);
  const std::string bytes = FileOf(built);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
  EXPECT_EQ(LoadU32LE(p + 8), 2u);   // the version
  EXPECT_EQ(LoadU32LE(p + 20), 5u);  // posting bytes
  EXPECT_EQ(LoadU64LE(p + 32), 5u);  // postings
  // Header, 3 records, 1,025 starts, 5 posting bytes, a check per record
  // chunk (1) and per part (256), the trailer.
  EXPECT_EQ(bytes.size(), 64u + 12 + 4 * 1025 + 5 + 8 * 257 + 16);
  WordGramTable read;
  ASSERT_TRUE(read.Open(ByteView(std::string_view(bytes)), List(), kStamp));
  std::vector<uint32_t> out, spare;
  ASSERT_EQ(read.Candidates({u"ABC"}, SIZE_MAX, out, spare), GramLookup::kListed);
  EXPECT_EQ(out, (std::vector<uint32_t>{0, 1, 2}));
  ASSERT_EQ(read.Candidates({u"XAB"}, SIZE_MAX, out, spare), GramLookup::kListed);
  EXPECT_EQ(out, std::vector<uint32_t>{2});
}

TEST_F(WordGramTableTest, TheFileGivesTheTableItWasWrittenFrom) {
  WordGramTable built;
  ASSERT_TRUE(built.Build(List(), RunOnFour));
  const std::string bytes = FileOf(built);
  WordGramTable read;
  ASSERT_TRUE(read.Open(ByteView(std::string_view(bytes)), List(), kStamp));
  EXPECT_TRUE(read.fromFile());
  EXPECT_FALSE(built.fromFile());
  EXPECT_EQ(read.words(), built.words());
  EXPECT_EQ(read.postings(), built.postings());
  EXPECT_EQ(Lookups(read), Lookups(built));
  EXPECT_EQ(Lookups(read)[3], std::to_string(Ordinal(u"漢字辞書")) + ",");
  WordListRecord a, b;
  for (uint32_t i = 0; i < read.words(); ++i) {
    ASSERT_TRUE(read.Record(i, a) && built.Record(i, b));
    EXPECT_EQ(a.units.data(), b.units.data());
    EXPECT_EQ(a.offset, b.offset);
  }
}

// Words of more than 32 grams take another way to their distinct buckets;
// the file is the same whatever threads made the table, and whether its
// checks were made with it or by the writing.
TEST_F(WordGramTableTest, LongWordsAreListedOncePerGramAndTheFileIsOneWhateverTheThreads) {
  entries_.clear();
  std::vector<std::u16string> words = {std::u16string(40, u'A'), u"ZAAAZ", u"Q" + std::u16string(45, u'X') + u"Y"};
  std::u16string xy;
  for (int i = 0; i < 30; ++i) xy += u"XY";
  words.push_back(xy);
  for (int i = 0; i < 300; ++i) words.push_back(u"FILL" + Utf8ToWide(std::to_string(100000 + i * 7)));
  std::sort(words.begin(), words.end());
  for (const std::u16string& w : words) entries_.push_back({w, {VRDicEntry{1, 1}}});
  files_ = fixtures::EncodeIndexFiles(entries_);
  kStamp = Stamp(files_.wl.size(), 77, 123456789);
  WordGramTable alone, four;
  ASSERT_TRUE(alone.Build(List(), RunAlone));
  ASSERT_TRUE(four.Build(List(), RunOnFour, true));
  EXPECT_EQ(FileOf(alone), FileOf(four));
  std::vector<uint32_t> out, spare;
  const std::vector<std::pair<std::u16string, std::vector<std::u16string>>> cases = {
      {u"AAA", {std::u16string(40, u'A'), u"ZAAAZ"}},
      {u"XYX", {xy}},
      {u"YXY", {xy}},
      {u"XXX", {u"Q" + std::u16string(45, u'X') + u"Y"}},
      {u"XXY", {u"Q" + std::u16string(45, u'X') + u"Y"}},
  };
  for (const auto& [query, holders] : cases) {
    ASSERT_EQ(four.Candidates({query}, SIZE_MAX, out, spare), GramLookup::kListed);
    for (const std::u16string& w : holders) {
      EXPECT_EQ(std::count(out.begin(), out.end(), Ordinal(w)), 1) << WideToUtf8(query);
    }
  }
}

// Long words one after another that share grams: each lists every gram of
// its own once, whatever the words before it had. Their distinct grams: 1
// (AAA), 2 (AAA, AAB), 2 (BAA, AAA), 3 (XYZ, YZX, ZXY) and 1 (AAA).
TEST_F(WordGramTableTest, LongWordsSharingGramsEachListTheirOwn) {
  const std::u16string a40(40, u'A'), a36b = std::u16string(36, u'A') + u"B", ba36 = u"B" + std::u16string(36, u'A');
  std::u16string xyz;
  for (int i = 0; i < 12; ++i) xyz += u"XYZ";
  const std::u16string a50(50, u'A');
  std::vector<std::u16string> words = {a40, a36b, ba36, xyz, a50};
  std::sort(words.begin(), words.end());
  entries_.clear();
  for (const std::u16string& w : words) entries_.push_back({w, {VRDicEntry{1, 1}}});
  files_ = fixtures::EncodeIndexFiles(entries_);
  kStamp = Stamp(files_.wl.size(), 77, 123456789);
  WordGramTable table;
  ASSERT_TRUE(table.Build(List(), RunAlone));
  EXPECT_EQ(table.postings(), 9u);
  std::vector<uint32_t> out, spare;
  const std::vector<std::pair<std::u16string, std::vector<std::u16string>>> cases = {
      {u"AAA", {a40, a36b, ba36, a50}}, {u"AAB", {a36b}}, {u"BAA", {ba36}}, {u"ZXY", {xyz}}, {u"YZX", {xyz}}};
  for (const auto& [query, holders] : cases) {
    ASSERT_EQ(table.Candidates({query}, SIZE_MAX, out, spare), GramLookup::kListed);
    for (const std::u16string& w : holders) {
      EXPECT_EQ(std::count(out.begin(), out.end(), Ordinal(w)), 1) << WideToUtf8(query) << " " << w.size();
    }
  }
}

TEST_F(WordGramTableTest, AFileForAnotherListOrOutOfShapeIsRefused) {
  WordGramTable built;
  ASSERT_TRUE(built.Build(List(), RunAlone));
  const std::string good = FileOf(built);
  WordGramTable read;
  auto opens = [&](const std::string& bytes, const platform::FileIdentity& stamp) {
    return read.Open(ByteView(std::string_view(bytes)), List(), stamp);
  };
  ASSERT_TRUE(opens(good, kStamp));
  // Another version of the word list: size, inode or modification time.
  EXPECT_FALSE(opens(good, Stamp(kStamp.size + 4096, kStamp.inode, kStamp.mtimeNs)));
  EXPECT_FALSE(opens(good, Stamp(kStamp.size, kStamp.inode + 1, kStamp.mtimeNs)));
  EXPECT_FALSE(opens(good, Stamp(kStamp.size, kStamp.inode, kStamp.mtimeNs + 1)));
  EXPECT_FALSE(read.built());
  // Written for a longer list: against the stamp of this one, or with a
  // stamp that agrees but this list mapped; and for an empty list.
  const platform::FileIdentity longer = Stamp(kStamp.size + 4096, kStamp.inode, kStamp.mtimeNs);
  std::string forLonger = good;
  ASSERT_TRUE(WordGramTable::Restamp(forLonger, longer, false));
  EXPECT_FALSE(opens(forLonger, kStamp));
  EXPECT_FALSE(opens(forLonger, longer));
  const platform::FileIdentity empty = Stamp(0, kStamp.inode, kStamp.mtimeNs);
  std::string forEmpty = good;
  ASSERT_TRUE(WordGramTable::Restamp(forEmpty, empty, false));
  EXPECT_FALSE(read.Open(ByteView(std::string_view(forEmpty)), ByteView(), empty));
  // Cut short anywhere, or one byte too many.
  for (size_t cut : {size_t{0}, size_t{63}, size_t{64}, good.size() / 2, good.size() - 16, good.size() - 1}) {
    EXPECT_FALSE(opens(good.substr(0, cut), kStamp)) << cut;
  }
  EXPECT_FALSE(opens(good + '\0', kStamp));
  // Header fields out of bounds, each sealed again so that only the field
  // itself is wrong: version, gram units, bucket bits, a huge word or
  // posting count.
  struct Patch {
    size_t at;
    uint64_t value;
    int bytes;
  };
  // (Version 1 is the file of four bytes an ordinal; posting bytes fewer
  // than the postings, or more than five each.)
  const uint32_t postingBytes = LoadU32LE(reinterpret_cast<const uint8_t*>(good.data() + 20));
  for (const Patch& p : {Patch{8, 1, 4}, Patch{8, 3, 4}, Patch{12, 4, 4}, Patch{16, 9, 4}, Patch{16, 24, 4},
                         Patch{20, built.postings() - 1, 4}, Patch{20, 5 * built.postings() + 1, 4},
                         Patch{20, postingBytes + 1, 4}, Patch{24, uint64_t{1} << 32, 8},
                         Patch{32, uint64_t{1} << 40, 8}, Patch{24, 0, 8}}) {
    std::string bytes = good;
    uint8_t* at = reinterpret_cast<uint8_t*>(bytes.data() + p.at);
    if (p.bytes == 4) {
      StoreU32LE(at, static_cast<uint32_t>(p.value));
    } else {
      StoreU64LE(at, p.value);
    }
    WordGramTable::Restamp(bytes, kStamp, true);
    EXPECT_FALSE(opens(bytes, kStamp)) << p.at << " " << p.value;
  }
  // A byte of the header or of a check changed: the trailer's check fails.
  for (size_t at : {size_t{44}, good.size() - 24}) {
    std::string bytes = good;
    bytes[at] ^= 0x10;
    EXPECT_FALSE(opens(bytes, kStamp)) << at;
  }
  // The postings' end mark in the starts moved.
  std::string moved = good;
  const size_t buckets = size_t{1} << LoadU32LE(reinterpret_cast<const uint8_t*>(good.data() + 16));
  const size_t startsEnd = WordGramTable::kHeaderBytes + 4 * built.words() + 4 * buckets;
  StoreU32LE(reinterpret_cast<uint8_t*>(moved.data() + startsEnd), postingBytes - 1);
  ASSERT_TRUE(WordGramTable::Restamp(moved, kStamp, true));
  EXPECT_FALSE(opens(moved, kStamp));

  // Out of bounds in a file whose size fits what its header says, sealed
  // again: the magics, the first bucket's start, a posting count that the
  // posting bytes cannot hold (more than one an ordinal, fewer than five),
  // half the buckets (bits 9: each start of the two buckets a pair was) and
  // no words at all (the records and their checks gone).
  const size_t startsAt = WordGramTable::kHeaderBytes + 4 * built.words();
  const size_t chunks = (built.words() + WordGramTable::kChunkRecords - 1) / WordGramTable::kChunkRecords;
  std::string halved = good.substr(0, startsAt);
  for (size_t b = 0; b <= buckets; b += 2) halved += good.substr(startsAt + 4 * b, 4);
  halved += good.substr(startsAt + 4 * (buckets + 1));
  StoreU32LE(reinterpret_cast<uint8_t*>(halved.data() + 16), 9);
  std::string wordless = good.substr(0, WordGramTable::kHeaderBytes);
  wordless += good.substr(startsAt, good.size() - startsAt - 8 * (256 + chunks) - 16);
  wordless += good.substr(good.size() - 8 * 256 - 16);
  StoreU64LE(reinterpret_cast<uint8_t*>(wordless.data() + 24), 0);
  struct Shaped {
    const char* what;
    std::string bytes;
  };
  std::vector<Shaped> shaped = {{"head magic", good}, {"end magic", good}, {"first start", good},
                                {"postings over bytes", good}, {"postings under a fifth", good},
                                {"bits 9", halved}, {"no words", wordless}};
  shaped[0].bytes[3] ^= 0x20;
  shaped[1].bytes[good.size() - 2] ^= 0x20;

  StoreU32LE(reinterpret_cast<uint8_t*>(shaped[2].bytes.data() + startsAt), 1);
  StoreU64LE(reinterpret_cast<uint8_t*>(shaped[3].bytes.data() + 32), postingBytes + 1);
  StoreU64LE(reinterpret_cast<uint8_t*>(shaped[4].bytes.data() + 32), postingBytes / 5 - 1);
  for (Shaped& c : shaped) {
    // The shapes but for these bounds hold: they are sealed as files of
    // their layout.
    EXPECT_TRUE(WordGramTable::Restamp(c.bytes, kStamp, true)) << c.what;
    EXPECT_FALSE(opens(c.bytes, kStamp)) << c.what;
  }
}

TEST_F(WordGramTableTest, DamageIsFoundWhereAQueryReadsIt) {
  WordGramTable built;
  ASSERT_TRUE(built.Build(List(), RunAlone));
  const std::string good = FileOf(built);
  auto value = [&](size_t at) { return LoadU32LE(reinterpret_cast<const uint8_t*>(good.data() + at)); };
  const size_t words = built.words(), postingBytes = value(20);
  const size_t starts = (size_t{1} << value(16)) + 1;  // buckets + 1
  const size_t recordsAt = WordGramTable::kHeaderBytes, startsAt = recordsAt + 4 * words;
  const size_t postingsAt = startsAt + 4 * starts;
  auto lookups = [&](const std::string& bytes) {
    WordGramTable read;
    EXPECT_TRUE(read.Open(ByteView(std::string_view(bytes)), List(), kStamp));
    return Lookups(read);
  };
  ASSERT_EQ(lookups(good), Lookups(built));
  // A posting, a bucket's start or a record offset of a word that query 1
  // ("ABCD") lists, changed after the file was written: that query says
  // so, and the others list what they listed or say so too.
  // The first byte of a gap that gives ABCD's ordinal, and its bucket: the
  // gaps read as the layout has them, 7 bits a byte, low first.
  size_t posting = SIZE_MAX, bucket = 0;
  for (size_t b = 0; b + 1 < starts && posting == SIZE_MAX; ++b) {
    uint64_t next = 0;
    for (size_t at = value(startsAt + 4 * b); at < value(startsAt + 4 * (b + 1));) {
      const size_t begin = at;
      uint64_t gap = 0;
      for (int shift = 0;; shift += 7) {
        const uint8_t byte = static_cast<uint8_t>(good[postingsAt + at++]);
        gap |= uint64_t{byte & 0x7Fu} << shift;
        if (byte < 0x80) break;
      }
      if (next + gap == Ordinal(u"ABCD")) {
        posting = begin;
        bucket = b;
        break;
      }
      next += gap + 1;
    }
  }
  ASSERT_NE(posting, SIZE_MAX);
  for (size_t at : {postingsAt + posting, startsAt + 4 * (bucket + 1), recordsAt + 4 * Ordinal(u"ABCD")}) {
    std::string bytes = good;
    bytes[at] ^= 0x01;
    const std::vector<std::string> found = lookups(bytes);
    const std::vector<std::string> want = Lookups(built);
    EXPECT_EQ(found[1], "damaged") << at;
    for (size_t q = 0; q < found.size(); ++q) {
      if (found[q] != "damaged") {
        EXPECT_EQ(found[q], want[q]) << at << " query " << q;
      }
    }
  }

  // Forged: the same changes with every check made to fit, so that the
  // file opens. Nothing is read outside the file or the word list, and what
  // a query reads out of its bounds is refused at its use: ABCD's gap, or
  // the last bytes of its bucket, made bytes that continue (a gap of more
  // than 32 bits, or one that runs on past the bucket), read whole by the
  // one of ABCD's grams whose bucket it is; the bucket's bounds
  // (looked at for every gram of a query before any posting); a record
  // placed on a block's word count, across a block's end or past the list
  // (refused when it is read, its word listed as before; "AB", word 0, has
  // no gram and is never listed). The same kinds of change at other places
  // of the postings and the starts (kElsewhere) are met or not by the
  // queries asked: nothing is said of them but that what is listed names
  // words of the list whose records lie in it. Each case says what it
  // comes to, and each has listed words checked so.
  // The bucket's bounds are neither the first start nor the end mark
  // (which the open would refuse).
  ASSERT_GT(bucket, 0u);
  ASSERT_LT(bucket + 1, starts - 1);
  ASSERT_EQ(Ordinal(u"ABABAB"), 1u);
  ASSERT_EQ(Ordinal(u"ABCD"), 2u);
  enum class Refused { kGram, kBounds, kRecord, kElsewhere };
  struct Forgery {
    size_t at;
    uint32_t value;
    Refused refused;
    uint32_t ordinal = 0;  // of the record forged
  };
  const size_t bucketEnd = value(startsAt + 4 * (bucket + 1));
  const Forgery forgeries[] = {
      {postingsAt + posting, UINT32_MAX, Refused::kGram},
      {postingsAt + bucketEnd - 4, 0x80808080u, Refused::kGram},
      {startsAt + 4 * bucket, UINT32_MAX, Refused::kBounds},
      {startsAt + 4 * (bucket + 1), static_cast<uint32_t>(postingBytes + 1), Refused::kBounds},
      {recordsAt, 0, Refused::kRecord, 0},
      {recordsAt + 4, 4095, Refused::kRecord, 1},
      {recordsAt + 8, UINT32_MAX - 1, Refused::kRecord, 2},
      {recordsAt + 12, static_cast<uint32_t>(files_.wl.size()), Refused::kRecord, 3},
      {postingsAt, UINT32_MAX, Refused::kElsewhere},
      {postingsAt + postingBytes / 2, static_cast<uint32_t>(words), Refused::kElsewhere},
      {postingsAt + postingBytes - 4, 0x80808080u, Refused::kElsewhere},
      {startsAt + 4 * (starts / 2), UINT32_MAX, Refused::kElsewhere},
      {startsAt + 4, static_cast<uint32_t>(postingBytes + 1), Refused::kElsewhere},
  };
  for (const Forgery& f : forgeries) {
    SCOPED_TRACE(f.at);
    std::string bytes = good;
    StoreU32LE(reinterpret_cast<uint8_t*>(bytes.data() + f.at), f.value);
    ASSERT_TRUE(WordGramTable::Restamp(bytes, kStamp, true));
    WordGramTable read;
    ASSERT_TRUE(read.Open(ByteView(std::string_view(bytes)), List(), kStamp));
    auto lookup = [&](std::vector<std::u16string_view> runs, std::vector<uint32_t>& out) {
      std::vector<uint32_t> spare;
      return read.Candidates(runs, SIZE_MAX, out, spare);
    };
    std::vector<uint32_t> out;
    switch (f.refused) {
      case Refused::kGram: {
        const GramLookup first = lookup({u"ABC"}, out), second = lookup({u"BCD"}, out);
        EXPECT_TRUE(first == GramLookup::kDamaged || second == GramLookup::kDamaged);
        break;
      }
      case Refused::kBounds:
        EXPECT_EQ(lookup({u"ABCD"}, out), GramLookup::kDamaged);
        break;
      case Refused::kRecord: {
        WordListRecord record;
        EXPECT_FALSE(read.Record(f.ordinal, record));
        EXPECT_EQ(lookup({u"ABCD"}, out), GramLookup::kListed);
        EXPECT_TRUE(std::find(out.begin(), out.end(), 2u) != out.end());
        EXPECT_EQ(lookup({u"BAB", u"ABA"}, out), GramLookup::kListed);
        EXPECT_TRUE(std::find(out.begin(), out.end(), 1u) != out.end());
        break;
      }
      case Refused::kElsewhere:
        break;
    }
    // Whatever else is asked lists words of the list whose records lie in it.
    size_t checked = 0;
    for (std::u16string_view run : {std::u16string_view(u"ABC"), std::u16string_view(u"FIL"), std::u16string_view(u"Q10")}) {
      const GramLookup r = lookup({run}, out);
      EXPECT_NE(r, GramLookup::kScan);
      if (r != GramLookup::kListed) continue;
      WordListRecord record;
      for (uint32_t o : out) {
        ++checked;
        ASSERT_LT(o, read.words());
        read.Prefetch(o);
        if (read.Record(o, record)) {
          EXPECT_LE(record.units.data() + record.units.size(), List().data() + List().size());
        }
      }
    }
    EXPECT_GT(checked, 0u);
  }
}

// Every bound the reading keeps, broken by a forged file of today's layout
// (the gaps) where a query reads it, every check made to fit again: the
// lookup refuses the file there (or the word's record), so that the search
// takes the table made in memory. A gram's bucket and its word are found
// from the layout (its three-unit word is listed there alone), and a
// family of words holds each gram, so that its bucket has bytes enough.
TEST_F(WordGramTableTest, EveryBoundIsKeptWhereAQueryReadsIt) {
  std::vector<std::u16string> words;
  const std::u16string families = u"XYVUTS";
  for (char16_t c : families) {
    const std::u16string gram = std::u16string(u"QZ") + c, next = std::u16string(u"Z") + c + u"W";
    words.insert(words.end(), {gram, next, gram + u"W", u"A" + gram + u"W"});
    for (char16_t a = u'A'; a < u'A' + 12; ++a) words.push_back(gram + a + a);
  }
  // First in the list: a unit that reads as a length of 2016.
  words.push_back(u"0\u07E0");
  for (int i = 0; i < 600; ++i) words.push_back(u"FILL" + Utf8ToWide(std::to_string(100000 + i * 7)) + u"QQ");
  std::sort(words.begin(), words.end());
  entries_.clear();
  for (const std::u16string& w : words) entries_.push_back({w, {VRDicEntry{1, 1}}});
  files_ = fixtures::EncodeIndexFiles(entries_);
  kStamp = Stamp(files_.wl.size(), 77, 123456789);
  // The list at the start of zeros, so that a record placed past it reads
  // as a word (where the bound is kept, it is refused).
  const std::string padded = files_.wl + std::string(2 * kWordListBlockSize, '\0');
  const ByteView list(reinterpret_cast<const uint8_t*>(padded.data()), files_.wl.size());
  WordGramTable built;
  ASSERT_TRUE(built.Build(list, RunAlone));
  const std::string good = FileOf(built);
  fixtures::GramFileLayout layout;
  ASSERT_TRUE(layout.Read(good));
  // A family whose gram's bucket has both its start and its end inside its
  // part (not part 0), and whose next gram (of the query one unit longer)
  // lies in a short bucket of its own.
  std::u16string gram;
  size_t bucket = 0;
  uint32_t ordinal = 0;
  for (char16_t c : families) {
    const std::u16string g = std::u16string(u"QZ") + c;
    const size_t b = layout.BucketListing(good, Ordinal(g));
    if (!layout.SuitsEveryForgery(good, b, layout.BucketListing(good, Ordinal(std::u16string(u"Z") + c + u"W")))) {
      continue;
    }
    gram = g;
    bucket = b;
    ordinal = Ordinal(g);
    break;
  }
  ASSERT_FALSE(gram.empty());
  for (fixtures::GramForgery forgery : fixtures::kGramForgeries) {
    SCOPED_TRACE(fixtures::GramForgeryName(forgery));
    std::string bytes = good;
    ASSERT_TRUE(fixtures::ForgeGramFile(bytes, layout, forgery, bucket, ordinal, files_.wl));
    ASSERT_TRUE(WordGramTable::Restamp(bytes, kStamp, true));
    WordGramTable read;
    ASSERT_TRUE(read.Open(ByteView(std::string_view(bytes)), list, kStamp));
    std::vector<uint32_t> out, spare;
    const std::u16string both = gram + u"W";
    if (fixtures::ForgesRecord(forgery)) {
      // Listed as before; its record refused.
      ASSERT_EQ(read.Candidates({gram}, SIZE_MAX, out, spare), GramLookup::kListed);
      ASSERT_TRUE(std::find(out.begin(), out.end(), ordinal) != out.end());
      read.Prefetch(ordinal);
      WordListRecord record;
      EXPECT_FALSE(read.Record(ordinal, record));
      continue;
    }
    // The gram alone reads its bucket whole. With the next gram, whose list
    // is short and read first, only the bucket's bounds are looked at.
    EXPECT_EQ(read.Candidates({gram}, SIZE_MAX, out, spare), GramLookup::kDamaged);
    const bool bounds = forgery == fixtures::GramForgery::kStartAfterEnd ||
                        forgery == fixtures::GramForgery::kEndPastPostings ||
                        forgery == fixtures::GramForgery::kPartStartAfterNext;
    EXPECT_EQ(read.Candidates({both}, SIZE_MAX, out, spare), bounds ? GramLookup::kDamaged : GramLookup::kListed);
  }
}

// The table made with the grams a feed hashed while the list was written is
// the one made from the list, byte for byte, however its blocks were fed:
// one by one, in runs from writers side by side (out of order, some blocks
// never fed, some fed twice, some fed with bytes the list no longer holds);
// and a list the build refuses is refused whatever was fed.
TEST_F(WordGramTableTest, TheTableOfAFeedIsTheOneOfTheList) {
  // Long words of many distinct grams (which share buckets), repeated
  // grams, words under three units, among fillers enough for the feed's
  // helpers to start.
  std::u16string many, repeats;
  for (char16_t c = u'一'; c < u'一' + 1200; ++c) many += c;
  for (int i = 0; i < 40; ++i) repeats += u"ABA";
  std::vector<std::u16string> words = {many, repeats, std::u16string(300, u'Z'), u"A", u"AB", u"ABC"};
  for (int i = 0; i < 20000; ++i) words.push_back(u"FILL" + Utf8ToWide(std::to_string(100000 + i * 13)) + u"語");
  std::sort(words.begin(), words.end());
  entries_.clear();
  for (const std::u16string& w : words) entries_.push_back({w, {VRDicEntry{1, 1}}});
  files_ = fixtures::EncodeIndexFiles(entries_);
  kStamp = Stamp(files_.wl.size(), 77, 123456789);
  const uint64_t blocks = files_.wl.size() / kWordListBlockSize;
  ASSERT_GT(blocks, 150u);
  WordGramTable plain;
  ASSERT_TRUE(plain.Build(List(), RunAlone));
  const std::string want = FileOf(plain);
  const uint8_t* const list = List().data();
  auto at = [&](uint64_t b) { return list + b * kWordListBlockSize; };
  // The list as a writer first wrote it, a unit of block 5's first word
  // changed since.
  std::string before = files_.wl;
  before[5 * kWordListBlockSize + 4] ^= 1;
  const uint8_t* const old = reinterpret_cast<const uint8_t*>(before.data());

  struct Case {
    const char* name;
    std::function<void(WordGramFeed&)> feed;
    uint64_t taken;  // blocks the build takes from the feed
  };
  const std::vector<Case> cases = {
      {"one by one", [&](WordGramFeed& f) { for (uint64_t b = 0; b < blocks; ++b) f.Feed(b, at(b), 1); }, blocks},
      {"two writers, blocks 70-74 never fed",
       [&](WordGramFeed& f) {
         std::thread a([&] { f.Feed(0, at(0), 70); });
         for (uint64_t b = blocks; b > 75;) {
           const uint64_t n = std::min<uint64_t>(7, b - 75);
           b -= n;
           f.Feed(b, at(b), n);
         }
         a.join();
       },
       blocks - 5},
      {"blocks 3-82 fed twice", [&](WordGramFeed& f) { f.Feed(0, at(0), blocks); f.Feed(3, at(3), 80); }, blocks},
      {"block 5 changed since",
       [&](WordGramFeed& f) {
         for (uint64_t b = 0; b < blocks; b += 64) f.Feed(b, old + b * kWordListBlockSize, std::min<uint64_t>(64, blocks - b));
       },
       blocks - 64},
      {"nothing", [](WordGramFeed&) {}, 0},
  };
  // The file written straight from a feed, as the index run writes it, into
  // `out`; the write at offset failAt fails.
  auto straight = [&](WordGramFeed& feed, const ByteView& wordList, std::string& out, uint64_t failAt) {
    WordGramFileOut file;
    file.size = [&](uint64_t n) {
      out.assign(n, '\0');
      return true;
    };
    file.writeAt = [&](const void* data, size_t n, uint64_t offset) {
      if (offset == failAt || offset + n > out.size()) return false;
      std::memcpy(out.data() + offset, data, n);
      return true;
    };
    WordGramTable table;
    const bool written = table.WriteFromFeed(wordList, RunOnFour, feed, kStamp, file);
    EXPECT_FALSE(table.built());
    return written;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool forFile : {false, true}) {
      WordGramFeed feed;
      c.feed(feed);
      feed.Finish();
      const uint64_t takenBefore = g_word_grams_blocks_from_feeds;
      WordGramTable table;
      ASSERT_TRUE(table.Build(List(), RunOnFour, forFile, &feed));
      EXPECT_EQ(g_word_grams_blocks_from_feeds - takenBefore, c.taken);
      EXPECT_TRUE(FileOf(table) == want);
    }
    // Straight to the file: the same bytes; nothing without a feed to take,
    // or when a write fails (the header's, written last).
    for (uint64_t failAt : {UINT64_MAX, uint64_t{0}}) {
      WordGramFeed feed;
      c.feed(feed);
      feed.Finish();
      const uint64_t takenBefore = g_word_grams_blocks_from_feeds;
      std::string out;
      EXPECT_EQ(straight(feed, List(), out, failAt), c.taken > 0 && failAt != 0);
      if (c.taken > 0 && failAt != 0) {
        EXPECT_EQ(g_word_grams_blocks_from_feeds - takenBefore, c.taken);
        EXPECT_TRUE(out == want);
      }
    }
  }
  // Damage in the list is found as without a feed, whatever was fed; damage
  // only in what was fed does not matter.
  std::string damaged = files_.wl;
  damaged[2 * kWordListBlockSize] = damaged[2 * kWordListBlockSize + 1] = '\0';
  for (bool listDamaged : {true, false}) {
    SCOPED_TRACE(listDamaged);
    WordGramFeed feed;
    feed.Feed(0, listDamaged ? list : reinterpret_cast<const uint8_t*>(damaged.data()), blocks);
    feed.Finish();
    WordGramTable table;
    const ByteView wordList = listDamaged ? ByteView(std::string_view(damaged)) : List();
    const bool built = table.Build(wordList, RunOnFour, true, &feed);
    EXPECT_EQ(built, !listDamaged);
    if (built) {
      EXPECT_TRUE(FileOf(table) == want);
    }
    std::string out;
    EXPECT_EQ(straight(feed, wordList, out, UINT64_MAX), !listDamaged);
    if (!listDamaged) {
      EXPECT_TRUE(out == want);
    }
  }
}

}  // namespace
