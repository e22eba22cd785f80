// The table of the three-unit grams of a word list's words, so that a
// partial-match query of three units or more reads the words that hold its
// grams instead of every word. The index run writes it beside the forward
// and keyword files (<kind>_grm) in the same commit as the word list it
// describes; the search maps it, or, where it is missing, stale or damaged,
// makes the same table in memory from the mapped word list.
//
// Grams are kept by a hash of their units, so a bucket may also list words
// of other grams; the caller tests every word it is given. Words of fewer
// than three units have no gram and are never listed (no query with a gram
// can find them). The table is made from the words as they are stored, so
// it follows whatever form the index keys have.
//
// File layout (integers little-endian):
//   header    8-byte magic, u32 version, u32 gram units (3), u32 bits (log2
//             of the bucket count), u32 posting bytes B, u64 words W, u64
//             postings P, the word list's size, inode and modification
//             time (ns)
//   records   u32[W]: the byte offset of each word's record in the word list
//   starts    u32[2^bits + 1]: where each bucket's ordinals start in the
//             posting bytes (the last one B)
//   postings  B bytes: each bucket's ordinals, ascending, as the gaps from
//             one past the one before (from 0 for the first), 7 bits a
//             byte, low first, the top bit set on every byte but a gap's
//             last. Neighbours in the list share their prefixes, so most
//             gaps take one byte: the postings take about a third of the
//             bytes that four an ordinal would, and the file less than half,
//             which is less to write and sync.
//   checks    u64 per 65,536 records, then u64 per part (the buckets fall
//             into 256 parts by their top bits): of the part's starts and
//             of its posting bytes
//   trailer   u64 check of the header and the checks, 8-byte end magic
// A file's checks are tested where a query first uses what they cover.
#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_view.h"
#include "index/full_text_positions.h"  // IndexBytesCheck
#include "index/index_kind.h"
#include "index/word_list_block.h"
#include "platform/file.h"  // FileIdentity

class IndexFileOutput;

// The kinds whose word lists partial match reads, which get a gram table.
inline constexpr bool KindHasWordGrams(char kind) { return kind == kIndexForward || kind == kIndexKeyword; }

// Runs task(k) for each participant k side by side and returns when every
// call has returned (the search's pool, or the index run's threads).
using GramTableRunner = std::function<void(const std::function<void(unsigned participant)>& task)>;

// What a lookup of a query's grams came to.
enum class GramLookup {
  kListed,   // the candidates are listed
  kScan,     // no gram, or too many words: the caller scans every word
  kDamaged,  // the table's file failed a check: the caller makes it anew
};

// The blocks of a word list as its writer finishes them, hashed into
// their grams on helper threads beside the writer, so that the table of
// the finished list (WordGramTable::Build with the feed) is left only the
// sort of the grams by bucket. The blocks are taken as they will lie in
// the file; Build uses a run of them only where the finished list holds
// those very bytes, and reads the rest from the list itself.
class WordGramFeed {
 public:
  WordGramFeed();
  ~WordGramFeed();  // waits for the helpers
  WordGramFeed(const WordGramFeed&) = delete;
  WordGramFeed& operator=(const WordGramFeed&) = delete;

  // Blocks [first, first + count) of the list (count * 4096 bytes),
  // copied. Writers may call it at once; one writer's blocks that follow
  // each other are hashed together.
  void Feed(uint64_t first, const uint8_t* blocks, size_t count);
  // Waits until every block fed so far is hashed; `grown` is not called
  // after it returns.
  void Finish();
  // Called by the helpers, one at a time, with about the bytes each run
  // they hash adds to the table file of the list, so that the caller can
  // make that much of the file ahead of the table (set before the first
  // Feed).
  void OnRunHashed(std::function<void(uint64_t tableBytes)> grown);

 private:
  friend class WordGramTable;
  struct Run;  // a run of blocks and their grams
  struct Helpers;
  void Queue(std::unique_ptr<Run> run);
  std::unique_ptr<Helpers> helpers_;
};

// Test hook: the blocks that builds took from feeds (hashed beside their
// writers), in all.
extern std::atomic<uint64_t> g_word_grams_blocks_from_feeds;

// Where a table's file is written in place, range by range (the index
// run's temporary of it): `size` once, with the file's size, before any
// write; then `writeAt` from the threads that make the table, at once, for
// ranges that do not overlap. Each false when it failed.
struct WordGramFileOut {
  std::function<bool(uint64_t fileBytes)> size;
  std::function<bool(const void* data, size_t n, uint64_t offset)> writeAt;
};

class WordGramTable {
 public:
  static constexpr size_t kGramUnits = 3;
  static constexpr size_t kHeaderBytes = 64;
  static constexpr size_t kTrailerBytes = 16;
  static constexpr uint32_t kChunkRecords = 65536;

  // Makes the table in memory over every word of the word list, the work
  // split by runOnAll. False, the table left empty, for a list the scan
  // must read itself: a damaged block (the scan ends there), a list past
  // 4 GiB, or too little memory. `forFile`: the file's checks are made
  // too, by the threads that make what they cover, for Write (which makes
  // them itself otherwise).
  // With a feed (finished), the grams it hashed of the list's blocks are
  // taken instead of hashing them again: the same table, byte for byte.
  bool Build(ByteView wordList, const GramTableRunner& runOnAll, bool forFile = false, WordGramFeed* feed = nullptr);
  // Makes the table of the list from a finished feed as Build does, and
  // writes it through `out` as the file Write would make of it for that
  // stamp, byte for byte, each part of it written by the thread that made
  // it, so that the postings are never whole in memory and the file is
  // written while the table is made. The table is left empty. False when
  // the feed cannot give the table (too little of the list fed, a block
  // that does not decode) or a write failed: the caller then builds and
  // writes the table the usual way.
  bool WriteFromFeed(ByteView wordList, const GramTableRunner& runOnAll, WordGramFeed& feed,
                     const platform::FileIdentity& wordListStamp, const WordGramFileOut& out);
  // Takes a table file's bytes as the table of wordList, whose stamp is
  // given. False, the table left empty, when the bytes are not a whole
  // table file written for that very word list (or the host is not
  // little-endian, which the file's arrays are read as).
  bool Open(ByteView file, ByteView wordList, const platform::FileIdentity& wordListStamp);
  // Writes a built table as the file for the word list of that stamp.
  // False when there is no table (or the host is not little-endian).
  bool Write(IndexFileOutput& out, const platform::FileIdentity& wordListStamp) const;
  void Clear();
  bool built() const { return built_; }
  // True when the table is a file's, read in place.
  bool fromFile() const { return !owned_records_; }

  // The words in list order: the ordinal's record, read from the word list
  // the table was made for (it must still be mapped). False, out left
  // alone, when the ordinal's record does not lie whole in one block (a
  // forged file).
  uint32_t words() const { return words_; }
  bool Record(uint32_t ordinal, WordListRecord& out) const;
  // Asks for the ordinal's record to be brought near, ahead of its Record
  // (an ordinal from Candidates).
  void Prefetch(uint32_t ordinal) const {
    __builtin_prefetch(wordList_.data() + std::min<size_t>(records_[ordinal], wordList_.size()));
  }

  // The ordinals (ascending, each below words()) of the words that may hold
  // every run's grams (each run a stretch of at least three units that a
  // matching word holds as they are), at most three lists of ordinals
  // intersected; the caller tests each word. kScan, out undefined, when no
  // run has a gram or even the shortest list is longer than `limit` words
  // (a scan is then cheaper); kDamaged when what the lookup needed of a
  // file failed its check.
  GramLookup Candidates(const std::vector<std::u16string_view>& runs, size_t limit, std::vector<uint32_t>& out,
                        std::vector<uint32_t>& spare);

  // The table's arrays (in memory, or mapped from its file), and the grams it
  // lists (one per word and distinct gram hash).
  size_t memoryBytes() const;
  // The size of the file Write makes of a built table.
  uint64_t fileBytes() const;
  size_t postings() const { return postingCount_; }

  // For tests and the fuzz target: puts the stamp into a table file's
  // header and, with `reseal`, makes every check fit the bytes as they are
  // (whatever the header's magic, version and counts, as long as a layout
  // follows from them). False when the bytes do not have the size of the
  // layout their header gives.
  static bool Restamp(std::string& file, const platform::FileIdentity& wordListStamp, bool reseal);

 private:
  // Whether a part's buckets (or a chunk of records) hold their check,
  // tested once.
  bool VerifyPart(uint32_t part);
  // Build from the feed's runs; false where none of them can be taken or a
  // block does not decode (Build then makes the table from the list alone).
  // With `file`, the table goes there as it is made (see WriteFromFeed).
  bool Assemble(ByteView wordList, const GramTableRunner& runOnAll, bool forFile, WordGramFeed& feed,
                const WordGramFileOut* file, const platform::FileIdentity* wordListStamp);
  // The arrays just made in memory become the table of the list.
  void TakeMade(ByteView wordList, int bits);
  bool VerifyChunk(uint32_t chunk);
  size_t buckets() const { return size_t{1} << bits_; }
  size_t chunks() const { return (size_t{words_} + kChunkRecords - 1) / kChunkRecords; }

  ByteView wordList_;
  ByteView file_;  // the table file's bytes, when read from one
  // The arrays, in the file or in memory; those of memory left unfilled
  // when made, so that the threads that fill them touch their memory first.
  const uint32_t* records_ = nullptr;   // byte offset of each word's record
  const uint32_t* starts_ = nullptr;    // per bucket, where its ordinals start (one past the last bucket too)
  const uint8_t* postings_ = nullptr;   // the buckets' ordinals as gaps (see the layout above)
  std::unique_ptr<uint32_t[]> owned_records_, owned_starts_;
  std::unique_ptr<uint8_t[]> owned_postings_;
  // A file's parts and record chunks whose checks held (those of memory
  // count as checked).
  std::vector<uint8_t> partChecked_, chunkChecked_;
  // A table made in memory for its file: the file's checks (per record
  // chunk, then per part); empty otherwise.
  std::vector<uint64_t> checks_;
  uint32_t words_ = 0;
  size_t postingCount_ = 0;
  size_t postingBytes_ = 0;
  int bits_ = 0;  // log2 of the bucket count
  bool built_ = false;
};
