#include "index/word_grams.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "index/index_file_stamp.h"
#include "index/index_files.h"  // IndexFileOutput
#include "index/leb128.h"
#include "platform/large_pages.h"
#include "platform/thread_budget.h"

namespace {

// Word-list blocks per piece of the parallel build, and the parts the
// buckets fall into by their top bits.
constexpr uint64_t kPieceBlocks = 16;
constexpr int kPartBits = 8;
constexpr size_t kParts = size_t{1} << kPartBits;
// The bucket counts a table may have (log2).
constexpr int kMinBits = 10, kMaxBits = 23;
// The ordinals of a table are 32-bit: a list with more words or postings
// is scanned instead.
constexpr uint64_t kMaxCount = UINT32_MAX;

constexpr uint8_t kHeadMagic[8] = {'V', 'R', 'G', 'R', 'A', 'M', '\r', '\n'};
constexpr uint8_t kTailMagic[8] = {'G', 'R', 'A', 'M', 'E', 'N', 'D', '\n'};
constexpr uint32_t kVersion = 2;
constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// An array of n values left unfilled, backed by large pages where the
// system has them (it is filled once, at random places).
template <typename T>
std::unique_ptr<T[]> Unfilled(size_t n) {
  std::unique_ptr<T[]> array(new T[n]);
  platform::AdviseLargePages(array.get(), n * sizeof(T));
  return array;
}

// An array of n values left unfilled, in pages of the usual size: for the
// arrays the assembly fills part by part, in its cache, which large pages
// do not speed up, while a large page the system has to find anew may cost
// milliseconds on its own (seen on virtual machines).
template <typename T>
std::unique_ptr<T[]> UnfilledSmallPages(size_t n) {
  return std::unique_ptr<T[]>(new T[n]);
}

inline uint64_t GramHash(const char16_t* units) {
  const uint64_t key = uint64_t{units[0]} | uint64_t{units[1]} << 16 | uint64_t{units[2]} << 32;
  return key * 0x9E3779B97F4A7C15ull;
}

inline uint32_t BucketOf(const char16_t* units, int bits) { return static_cast<uint32_t>(GramHash(units) >> (64 - bits)); }

// The bucket count of a list's table (log2): one bucket for 16 to 32
// units of the list, up to 8 M. That is about one a distinct gram of a
// real dictionary's words, fewer than one of a generated one's, so a
// bucket lists one gram or two (the caller tests every word anyway), while
// the starts take a quarter of the postings' room or less: a smaller file
// for the index run to write and sync, and fewer pages to map for the
// first query.
int BitsFor(size_t listBytes) {
  int bits = kMinBits;
  while (bits < kMaxBits && (uint64_t{1} << bits) < listBytes / 64) ++bits;
  return bits;
}

// Runs body(i) for i in [0, count) on the runner's threads; a call that
// fails (or throws) sets `failed`, and the calls not yet begun are skipped.
template <typename Body>
void ForEachOn(const GramTableRunner& runOnAll, std::atomic<bool>& failed, uint64_t count, Body&& body) {
  std::atomic<uint64_t> next{0};
  runOnAll([&](unsigned) {
    for (;;) {
      if (failed.load(std::memory_order_relaxed)) return;
      const uint64_t c = next.fetch_add(1);
      if (c >= count) return;
      try {
        if (!body(c)) failed = true;
      } catch (...) {
        failed = true;
      }
    }
  });
}

// Tables of at most this many buckets (log2) have the distinct buckets of
// a long word found by marks (WordBuckets).
constexpr int kMarkedBits = 16;

// The distinct buckets of a word's grams into out (room for one per unit),
// in no set order; their number.
size_t WordBuckets(std::u16string_view word, int bits, uint32_t* out) {
  if (word.size() < WordGramTable::kGramUnits) return 0;
  const size_t grams = word.size() - WordGramTable::kGramUnits + 1;
  if (grams > 32 && bits <= kMarkedBits) {
    // Marks in a bit a bucket, cleared again before the return: a sort of
    // the buckets of every long word cost a small table more than the rest
    // of its walk.
    thread_local uint64_t marked[(size_t{1} << kMarkedBits) / 64] = {};
    size_t kept = 0;
    for (size_t i = 0; i < grams; ++i) {
      const uint32_t v = BucketOf(word.data() + i, bits);
      uint64_t& w = marked[v >> 6];
      const uint64_t bit = uint64_t{1} << (v & 63);
      out[kept] = v;
      kept += (w & bit) == 0;
      w |= bit;
    }
    for (size_t j = 0; j < kept; ++j) marked[out[j] >> 6] = 0;
    return kept;
  }
  if (grams > 32) {
    for (size_t i = 0; i < grams; ++i) out[i] = BucketOf(word.data() + i, bits);
    std::sort(out, out + grams);
    return static_cast<size_t>(std::unique(out, out + grams) - out);
  }
  // Few (most words): each kept unless an earlier one is the same, tested
  // without branches.
  size_t kept = 0;
  for (size_t i = 0; i < grams; ++i) {
    const uint32_t v = BucketOf(word.data() + i, bits);
    bool seen = false;
    for (size_t j = 0; j < kept; ++j) seen |= out[j] == v;
    out[kept] = v;
    kept += !seen;
  }
  return kept;
}

// A bucket's ordinals from its posting bytes, one at a time. A gap that
// runs past the bucket's bytes or does not fit 32 bits, or an ordinal
// not below `words`, is damage (a forged file): Next then says false and
// damaged() true.
class GapReader {
 public:
  GapReader(const uint8_t* from, const uint8_t* to, uint32_t words) : p_(from), end_(to), words_(words) {}
  bool Next(uint32_t& ordinal) {
    if (p_ >= end_) return false;  // (never past the end: a gap that would run on is damage)
    uint64_t gap;
    if (!GetLeb128<32>(p_, end_, gap)) return Damaged();
    const uint64_t value = next_ + gap;
    if (value >= words_) return Damaged();
    ordinal = static_cast<uint32_t>(value);
    next_ = value + 1;
    return true;
  }
  bool damaged() const { return damaged_; }

 private:
  bool Damaged() {
    damaged_ = true;
    p_ = end_;
    return false;
  }
  const uint8_t* p_;
  const uint8_t* end_;
  uint64_t next_ = 0;
  uint32_t words_;
  bool damaged_ = false;
};

// Keeps the ordinals of `a` (ascending) that the bucket's bytes also list in
// out; false when the bytes are damaged.
bool Intersect(const std::vector<uint32_t>& a, GapReader b, std::vector<uint32_t>& out) {
  out.clear();
  uint32_t y;
  if (a.empty() || !b.Next(y)) return !b.damaged();
  for (uint32_t x : a) {
    while (y < x) {
      if (!b.Next(y)) return !b.damaged();
    }
    if (y == x) out.push_back(x);
  }
  return true;
}

// The sizes of a table's file, from its header's counts (each below 2^32,
// so nothing overflows).
struct FileShape {
  uint64_t words = 0, postings = 0, postingBytes = 0;
  int bits = 0;
  uint64_t buckets() const { return uint64_t{1} << bits; }
  uint64_t chunks() const { return (words + WordGramTable::kChunkRecords - 1) / WordGramTable::kChunkRecords; }
  uint64_t recordsAt() const { return WordGramTable::kHeaderBytes; }
  uint64_t startsAt() const { return recordsAt() + 4 * words; }
  uint64_t postingsAt() const { return startsAt() + 4 * (buckets() + 1); }
  uint64_t checksAt() const { return postingsAt() + postingBytes; }
  uint64_t checkCount() const { return chunks() + kParts; }
  uint64_t trailerAt() const { return checksAt() + 8 * checkCount(); }
  uint64_t size() const { return trailerAt() + WordGramTable::kTrailerBytes; }
};

// The header's counts and the layout they give, whatever their bounds;
// false only where no layout can be worked out from them (fewer bucket bits
// than the parts take, or counts whose arrays no size could hold).
bool LayoutOf(const uint8_t* header, FileShape& shape) {
  const uint32_t bits = LoadU32LE(header + 16);
  shape.postingBytes = LoadU32LE(header + 20);
  shape.words = LoadU64LE(header + 24);
  shape.postings = LoadU64LE(header + 32);
  if (bits < kPartBits || bits > 32 || shape.words > kMaxCount) return false;
  shape.bits = static_cast<int>(bits);
  return true;
}

// The header's counts; false when they are out of bounds.
bool ShapeOf(const uint8_t* header, FileShape& shape) {
  // Header: magic, version, gram units, bits, posting bytes, words, postings.
  if (std::memcmp(header, kHeadMagic, 8) != 0 || LoadU32LE(header + 8) != kVersion ||
      LoadU32LE(header + 12) != WordGramTable::kGramUnits || !LayoutOf(header, shape)) {
    return false;
  }
  if (shape.bits < kMinBits || shape.bits > kMaxBits || shape.words == 0 || shape.words > kMaxCount ||
      shape.postings > kMaxCount) {
    return false;
  }
  // Each ordinal takes one byte to five.
  if (shape.postingBytes < shape.postings || shape.postingBytes > 5 * shape.postings) return false;
  return true;
}

uint64_t Combine(uint64_t a, uint64_t b) { return (a ^ (b * 0x9E3779B97F4A7C15ull)) * 0xFF51AFD7ED558CCDull; }

const uint8_t* Bytes(const uint32_t* p) { return reinterpret_cast<const uint8_t*>(p); }

// The check of records [c * kChunkRecords, ...) of a table's records.
uint64_t ChunkCheck(const uint32_t* records, uint64_t words, uint64_t c) {
  const uint64_t from = c * WordGramTable::kChunkRecords;
  const uint64_t n = std::min<uint64_t>(WordGramTable::kChunkRecords, words - from);
  return IndexBytesCheck(Bytes(records + from), 4 * n);
}

// The check of part p: its buckets' starts and the posting bytes from its
// first bucket's start to the next part's. False (nothing to check) when
// those starts are out of order or past the posting bytes.
bool PartCheck(const uint32_t* starts, const uint8_t* postings, uint64_t postingBytes, int bits, uint64_t p,
               uint64_t& check) {
  const int lowBits = bits - kPartBits;
  const uint64_t first = p << lowBits, end = (p + 1) << lowBits;
  const uint32_t begin = starts[first], stop = starts[end];
  if (begin > stop || stop > postingBytes) return false;
  check = Combine(IndexBytesCheck(Bytes(starts + first), 4 * (end - first)),
                  IndexBytesCheck(postings + begin, size_t{stop - begin}));
  return true;
}

// The check of a part just made: of its buckets' starts and of its n
// posting bytes.
uint64_t MadePartCheck(const uint32_t* partStarts, size_t partBuckets, const uint8_t* partPostings, size_t n) {
  return Combine(IndexBytesCheck(Bytes(partStarts), 4 * partBuckets), IndexBytesCheck(partPostings, n));
}

// The trailer's check: of the header and of the checks.
uint64_t HeaderCheck(const uint8_t* header, const uint8_t* checks, uint64_t count) {
  return Combine(IndexBytesCheck(header, WordGramTable::kHeaderBytes), IndexBytesCheck(checks, 8 * count));
}

// A file's header for a table of that shape made of the word list of that
// stamp.
void MakeHeader(const FileShape& shape, const platform::FileIdentity& wordListStamp, uint8_t (&header)[WordGramTable::kHeaderBytes]) {
  std::memset(header, 0, sizeof header);
  std::memcpy(header, kHeadMagic, 8);
  StoreU32LE(header + 8, kVersion);
  StoreU32LE(header + 12, WordGramTable::kGramUnits);
  StoreU32LE(header + 16, static_cast<uint32_t>(shape.bits));
  StoreU32LE(header + 20, static_cast<uint32_t>(shape.postingBytes));
  StoreU64LE(header + 24, shape.words);
  StoreU64LE(header + 32, shape.postings);
  PutIndexFileStamp(header + 40, wordListStamp);
}

// The checks (8 bytes each, as the file keeps them) with the trailer after
// them, which closes the file.
std::vector<uint8_t> ChecksAndTrailer(const uint8_t* header, const std::vector<uint64_t>& checks) {
  std::vector<uint8_t> out(8 * checks.size() + WordGramTable::kTrailerBytes);
  for (size_t i = 0; i < checks.size(); ++i) StoreU64LE(out.data() + 8 * i, checks[i]);
  uint8_t* const trailer = out.data() + 8 * checks.size();
  StoreU64LE(trailer, HeaderCheck(header, out.data(), checks.size()));
  std::memcpy(trailer + 8, kTailMagic, 8);
  return out;
}

// Every check of a table, in the file's order; false when a part's starts
// are out of order.
bool FillChecks(const uint32_t* records, const uint32_t* starts, const uint8_t* postings, const FileShape& shape,
                std::vector<uint64_t>& checks) {
  checks.assign(shape.checkCount(), 0);
  for (uint64_t c = 0; c < shape.chunks(); ++c) checks[c] = ChunkCheck(records, shape.words, c);
  for (uint64_t p = 0; p < kParts; ++p) {
    if (!PartCheck(starts, postings, shape.postingBytes, shape.bits, p, checks[shape.chunks() + p])) return false;
  }
  return true;
}

}  // namespace

void WordGramTable::Clear() {
  wordList_ = ByteView();
  file_ = ByteView();
  records_ = starts_ = nullptr;
  postings_ = nullptr;
  owned_records_.reset();
  owned_starts_.reset();
  owned_postings_.reset();
  partChecked_.clear();
  chunkChecked_.clear();
  checks_.clear();
  words_ = 0;
  postingCount_ = 0;
  postingBytes_ = 0;
  bits_ = 0;
  built_ = false;
}

bool WordGramTable::Build(ByteView wordList, const GramTableRunner& runOnAll, bool forFile, WordGramFeed* feed) {
  Clear();
  const uint64_t blocks = WordListBlockCount(wordList);
  if (blocks == 0 || wordList.size() > kMaxCount) return false;
  if (feed) {
    try {
      if (Assemble(wordList, runOnAll, forFile, *feed, nullptr, nullptr)) return true;
    } catch (...) {  // out of memory: as without the feed
    }
    Clear();
  }
  try {
    // The buckets fall into 256 parts by their top bits, so that each
    // part's buckets can be counted and filled by one thread in its own
    // cache.
    const int bits = BitsFor(wordList.size());
    const size_t buckets = size_t{1} << bits;
    const int lowBits = bits - kPartBits;
    const uint32_t lowMask = (1u << lowBits) - 1;
    const uint64_t pieces = (blocks + kPieceBlocks - 1) / kPieceBlocks;
    std::vector<uint32_t> pieceWords(pieces, 0);
    // Per piece and part: the postings the piece gives the part, then where
    // its first one goes.
    std::vector<uint32_t> placed(pieces * kParts, 0);
    std::atomic<bool> failed{false};

    auto forEach = [&](uint64_t count, auto&& body) { ForEachOn(runOnAll, failed, count, body); };

    // The walk: each piece's words, their buckets (kept for the filling
    // below, so that no word is hashed twice), and its postings per part.
    // Each piece keeps them in its own slot of one array, as many as its
    // blocks can hold (a gram per unit, a record per 10 bytes): memory of a
    // slot not used is never touched. A list shorter than a piece has its
    // one slot as long as the list (a small one then makes no large
    // allocation).
    const uint64_t slotBlocks = std::min<uint64_t>(blocks, kPieceBlocks);
    const size_t slotBuckets = slotBlocks * ((kWordListBlockSize - 4) / 2);
    const size_t slotWords = slotBlocks * ((kWordListBlockSize - 4) / 10);
    const std::unique_ptr<uint32_t[]> keptBuckets = Unfilled<uint32_t>(pieces * slotBuckets);
    const std::unique_ptr<uint32_t[]> keptOffsets = Unfilled<uint32_t>(pieces * slotWords);
    const std::unique_ptr<uint16_t[]> keptCounts = Unfilled<uint16_t>(pieces * slotWords);
    forEach(pieces, [&](uint64_t c) {
      uint32_t* const counts = &placed[c * kParts];
      uint32_t* b = keptBuckets.get() + c * slotBuckets;
      uint32_t* offsets = keptOffsets.get() + c * slotWords;
      uint16_t* wordCounts = keptCounts.get() + c * slotWords;
      const uint32_t* const bEnd = b + slotBuckets;
      uint32_t n = 0;
      std::u16string scratch;
      bool whole = true;
      const uint64_t from = c * kPieceBlocks;
      ForEachWordListBlock(wordList, from, std::min(blocks, from + kPieceBlocks), [&](uint64_t, const WordListBlock* block) {
        if (!block) return whole = false;
        WordListBlock::Cursor records = block->Records();
        WordListRecord record;
        while (records.Next(record)) {
          const std::u16string_view word = record.Word(scratch);
          // Never past the slot (the bounds above hold for whole blocks).
          if (n == slotWords || word.size() > static_cast<size_t>(bEnd - b)) return whole = false;
          const size_t k = WordBuckets(word, bits, b);
          offsets[n] = static_cast<uint32_t>(record.units.data() - 2 - wordList.data());
          wordCounts[n] = static_cast<uint16_t>(k);
          ++n;
          for (size_t i = 0; i < k; ++i) ++counts[b[i] >> lowBits];
          b += k;
        }
        return whole = !records.damaged();
      });
      pieceWords[c] = n;
      return whole;
    });
    if (failed) return false;
    std::vector<uint32_t> pieceBase(pieces);
    uint64_t words = 0;
    for (uint64_t c = 0; c < pieces; ++c) {
      pieceBase[c] = static_cast<uint32_t>(words);
      words += pieceWords[c];
      if (words > kMaxCount) return false;
    }
    // Parts in order, and in each the pieces in order: a part's postings
    // come by ordinal.
    std::vector<uint32_t> partStart(kParts + 1);
    uint64_t total = 0;
    for (size_t p = 0; p < kParts; ++p) {
      partStart[p] = static_cast<uint32_t>(total);
      for (uint64_t c = 0; c < pieces; ++c) {
        const uint32_t n = placed[c * kParts + p];
        placed[c * kParts + p] = static_cast<uint32_t>(total);
        total += n;
      }
      if (total > kMaxCount) return false;
    }
    partStart[kParts] = static_cast<uint32_t>(total);
    owned_records_ = Unfilled<uint32_t>(words);
    owned_starts_ = Unfilled<uint32_t>(buckets + 1);
    uint32_t* const records = owned_records_.get();
    uint32_t* const starts = owned_starts_.get();
    // The ordinals by part and bucket, before they are put as gaps.
    const std::unique_ptr<uint32_t[]> ordinals = Unfilled<uint32_t>(total);
    uint32_t* const postings = ordinals.get();
    words_ = static_cast<uint32_t>(words);
    postingCount_ = total;
    const std::unique_ptr<uint16_t[]> low = Unfilled<uint16_t>(total);  // each posting's bucket within its part

    // The filling: each word's ordinal put in the parts of its buckets.
    forEach(pieces, [&](uint64_t c) {
      uint32_t* next = &placed[c * kParts];
      const uint32_t* b = keptBuckets.get() + c * slotBuckets;
      const uint32_t* offsets = keptOffsets.get() + c * slotWords;
      const uint16_t* wordCounts = keptCounts.get() + c * slotWords;
      uint32_t ordinal = pieceBase[c];
      for (uint32_t w = 0; w < pieceWords[c]; ++w, ++ordinal) {
        records[ordinal] = offsets[w];
        for (const uint32_t* end = b + wordCounts[w]; b != end; ++b) {
          const uint32_t at = next[*b >> lowBits]++;
          postings[at] = ordinal;
          low[at] = static_cast<uint16_t>(*b & lowMask);
        }
      }
      return true;
    });
    if (failed) {
      Clear();
      return false;
    }
    // Each part sorted by bucket, keeping the order of ordinals (a
    // counting sort), which gives the buckets' starts, and the bytes of its
    // gaps counted while its ordinals are in the cache.
    const uint64_t chunkCount = chunks();
    if (forFile) checks_.assign(chunkCount + kParts, 0);
    std::vector<uint64_t> partBytes(kParts + 1, 0);
    // The part's gaps, bucket by bucket: bucket(k) before bucket k's (its
    // start still read), gap(g) for each of them.
    auto eachGap = [&](uint64_t p, auto&& bucket, auto&& gap) {
      const uint32_t from = partStart[p], to = partStart[p + 1];
      const uint32_t* partStarts = &starts[p << lowBits];
      uint32_t at = from;
      for (size_t k = 0; k <= lowMask; ++k) {
        const uint32_t end = k < lowMask ? partStarts[k + 1] : to;
        bucket(k);
        for (uint32_t next = 0; at < end; ++at) {
          gap(postings[at] - next);
          next = postings[at] + 1;
        }
      }
    };
    forEach(kParts, [&](uint64_t p) {
      const uint32_t from = partStart[p], to = partStart[p + 1];
      // No posting: no bucket to sort, no gap (a small list has many such
      // parts); its starts are made with the bytes below.
      if (from == to) return true;
      uint32_t* partStarts = &starts[p << lowBits];
      std::fill(partStarts, partStarts + (size_t{1} << lowBits), 0);
      for (uint32_t i = from; i < to; ++i) ++partStarts[low[i]];
      uint32_t at = from;
      for (size_t k = 0; k <= lowMask; ++k) {
        const uint32_t n = partStarts[k];
        partStarts[k] = at;
        at += n;
      }
      // The part's postings moved out of the way (on the stack when few,
      // as every part of a small list is), then placed by their buckets,
      // the starts serving as the places to put them: each ends as the
      // next bucket's start, so they are shifted back after.
      constexpr size_t kOnStack = 256;
      uint32_t onStack[kOnStack];
      std::unique_ptr<uint32_t[]> onHeap;
      uint32_t* part = onStack;
      if (to - from > kOnStack) part = (onHeap = UnfilledSmallPages<uint32_t>(to - from)).get();
      std::copy(postings + from, postings + to, part);
      for (uint32_t i = from; i < to; ++i) postings[partStarts[low[i]]++] = part[i - from];
      std::copy_backward(partStarts, partStarts + lowMask, partStarts + lowMask + 1);
      partStarts[0] = from;
      uint64_t n = 0;
      eachGap(p, [](size_t) {}, [&](uint32_t g) { n += Leb128Bytes(g); });
      partBytes[p + 1] = n;
      return true;
    });
    if (failed) {
      Clear();
      return false;
    }
    for (size_t p = 0; p < kParts; ++p) partBytes[p + 1] += partBytes[p];
    if (partBytes[kParts] > kMaxCount) {
      Clear();
      return false;
    }
    postingBytes_ = static_cast<size_t>(partBytes[kParts]);
    owned_postings_ = Unfilled<uint8_t>(postingBytes_);
    uint8_t* const bytes = owned_postings_.get();
    // Each part's gaps put straight in their place once the parts' sizes
    // are known (a buffer a part cost an allocation each, most of the
    // build of a small list), its starts made offsets in those bytes;
    // then, for the file, its check.
    forEach(kParts, [&](uint64_t p) {
      uint32_t* partStarts = &starts[p << lowBits];
      const auto base = static_cast<uint32_t>(partBytes[p]);
      if (partStart[p] == partStart[p + 1]) {
        std::fill(partStarts, partStarts + (size_t{1} << lowBits), base);
      } else {
        uint8_t* out = bytes + base;
        eachGap(p, [&](size_t k) { partStarts[k] = static_cast<uint32_t>(out - bytes); },
                [&](uint32_t g) { out = PutLeb128(out, g); });
      }
      if (forFile) {
        checks_[chunkCount + p] = MadePartCheck(partStarts, size_t{1} << lowBits, bytes + partBytes[p],
                                                static_cast<size_t>(partBytes[p + 1] - partBytes[p]));
      }
      return true;
    });
    if (forFile) {
      forEach(chunkCount, [&](uint64_t c) {
        checks_[c] = ChunkCheck(records, words, c);
        return true;
      });
    }
    starts[buckets] = static_cast<uint32_t>(postingBytes_);
    if (failed) {
      Clear();
      return false;
    }
    TakeMade(wordList, bits);
    return true;
  } catch (...) {  // out of memory: the scan does without
    Clear();
    return false;
  }
}

// ---- The feed ----

std::atomic<uint64_t> g_word_grams_blocks_from_feeds{0};

namespace {

// A gram's hash as the feed keeps it: its top bits, as many as the largest
// table uses (a table of fewer buckets drops the lowest of them); the part
// of its bucket is its top kPartBits whatever the table's size.
constexpr int kHashBits = kMaxBits;
constexpr int kHashPartShift = kHashBits - kPartBits;
// Blocks hashed together (a helper's run): at most this many, so that a
// run's words (at most 341 a block) fit the entries' bits below.
constexpr uint64_t kRunBlocks = 64;
// An entry of a run's part: the word's place in the run above the gram's
// hash bits below the part's (the part is where the entry lies).
constexpr uint32_t kLowHashMask = (uint32_t{1} << kHashPartShift) - 1;
constexpr uint32_t kMaxRunWords = uint32_t{1} << (32 - kHashPartShift);

}  // namespace

struct WordGramFeed::Run {
  uint64_t first = 0, count = 0;     // its blocks in the list
  // The blocks as fed until a helper has hashed them (none for blocks read
  // from the list); then only their check is kept, and the memory goes to
  // the next runs.
  std::unique_ptr<uint8_t[]> owned;
  const uint8_t* bytes = nullptr;
  size_t room = 0;  // blocks owned can hold
  uint64_t check = 0;  // IndexBytesCheck of the blocks as fed
  std::vector<uint32_t> records;      // where each word's record lies in the list
  // Its grams, by part (from partStart[p]): the word's place in the run
  // << kHashPartShift | the gram's hash bits below the part's, in word
  // order (4 bytes a gram: the feed holds about twice the list in them).
  std::unique_ptr<uint32_t[]> entries;
  uint32_t partStart[kParts + 1] = {};
  bool whole = false;   // every block decoded (and lies below 4 GiB)
  bool reread = false;  // hashed from the list at the build: what was fed was not its bytes

  // Its words' records and grams, from its bytes.
  void Hash() {
    std::vector<uint32_t> hashes, owners;
    hashes.reserve(count * (kWordListBlockSize / 2));
    owners.reserve(count * (kWordListBlockSize / 2));
    records.clear();
    std::u16string scratch;
    uint32_t counts[kParts] = {};
    bool ok = (first + count) * kWordListBlockSize <= kMaxCount;
    const ByteView all(bytes, count * kWordListBlockSize);
    uint32_t w = 0;
    ForEachWordListBlock(all, 0, ok ? count : 0, [&](uint64_t, const WordListBlock* block) {
      if (!block) return ok = false;
      WordListBlock::Cursor cursor = block->Records();
      WordListRecord record;
      while (cursor.Next(record)) {
        if (w == kMaxRunWords) return ok = false;  // cannot be with kRunBlocks blocks
        records.push_back(static_cast<uint32_t>(first * kWordListBlockSize + (record.units.data() - 2 - bytes)));
        const std::u16string_view word = record.Word(scratch);
        for (size_t i = 0; i + WordGramTable::kGramUnits <= word.size(); ++i) {
          const uint32_t h = static_cast<uint32_t>(GramHash(word.data() + i) >> (64 - kHashBits));
          hashes.push_back(h);
          owners.push_back(w);
          ++counts[h >> kHashPartShift];
        }
        ++w;
      }
      return ok = !cursor.damaged();
    });
    uint32_t at = 0;
    for (size_t p = 0; p < kParts; ++p) {
      partStart[p] = at;
      at += counts[p];
    }
    partStart[kParts] = at;
    entries.reset(new uint32_t[hashes.size()]);
    uint32_t next[kParts];
    std::memcpy(next, partStart, sizeof next);
    for (size_t i = 0; i < hashes.size(); ++i) {
      entries[next[hashes[i] >> kHashPartShift]++] = owners[i] << kHashPartShift | (hashes[i] & kLowHashMask);
    }
    whole = ok;
  }
};

struct WordGramFeed::Helpers {
  std::mutex mutex;
  std::condition_variable wake, idle;
  std::vector<std::unique_ptr<Run>> runs;  // every run fed
  std::deque<Run*> waiting;
  std::unique_ptr<Run> open;  // blocks fed one by one, gathered into a run
  size_t busy = 0;
  bool stop = false;
  bool finished = false;  // grown is no longer called
  std::vector<std::thread> threads;
  std::function<void(uint64_t)> grown;  // OnRunHashed's
  std::mutex growing;                   // one call of grown at a time
  // Buffers of hashed runs of kRunBlocks, for the next runs: memory the
  // writer has touched before is much quicker to copy into than new.
  std::vector<std::unique_ptr<uint8_t[]>> spare;

  void Work() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return stop || !waiting.empty(); });
      if (waiting.empty()) return;
      Run* run = waiting.front();
      waiting.pop_front();
      ++busy;
      const bool grow = grown && !finished;
      lock.unlock();
      try {
        run->Hash();
        run->check = IndexBytesCheck(run->bytes, run->count * kWordListBlockSize);
      } catch (...) {
        run->whole = false;
      }
      if (grow && run->whole) {
        // Its records, its grams at a byte and a half each (most gaps take
        // one byte; a word's repeats are dropped later), and an eighth of
        // its bytes of bucket starts (a table has at most one bucket per
        // 32 bytes of its list).
        const uint64_t bytes = 4 * run->records.size() + 3 * uint64_t{run->partStart[kParts]} / 2 +
                               run->count * kWordListBlockSize / 8;
        try {
          std::lock_guard<std::mutex> one(growing);
          grown(bytes);
        } catch (...) {  // only less of the file made ahead
        }
      }
      lock.lock();
      run->bytes = nullptr;
      try {
        if (run->room == kRunBlocks) spare.push_back(std::move(run->owned));
      } catch (...) {  // freed instead
      }
      run->owned.reset();
      --busy;
      if (waiting.empty() && busy == 0) idle.notify_all();
    }
  }
};

namespace {

// Helpers beside the writer: a few, as the merge's own parts take most
// cores.
unsigned FeedHelpers() {
  return std::clamp(platform::UsableCores() / 4, 1u, 3u);
}

}  // namespace

WordGramFeed::WordGramFeed() : helpers_(std::make_unique<Helpers>()) {}

WordGramFeed::~WordGramFeed() {
  {
    std::lock_guard<std::mutex> lock(helpers_->mutex);
    helpers_->stop = true;
    helpers_->waiting.clear();
  }
  helpers_->wake.notify_all();
  for (std::thread& t : helpers_->threads) t.join();
}

// Under the lock.
void WordGramFeed::Queue(std::unique_ptr<Run> run) {
  Helpers& h = *helpers_;
  // Kept first: a run that never gets to a helper stays unhashed (not whole),
  // and the build reads its blocks from the list.
  h.runs.push_back(std::move(run));
  h.waiting.push_back(h.runs.back().get());
  if (h.threads.size() < FeedHelpers() && h.threads.size() < h.waiting.size() + h.busy) {
    try {
      h.threads.emplace_back([&h] { h.Work(); });
    } catch (...) {  // no thread to be had: those started do the work
    }
  }
  if (h.threads.empty()) {
    h.waiting.pop_back();
    return;
  }
  h.wake.notify_one();
}

void WordGramFeed::Feed(uint64_t first, const uint8_t* blocks, size_t count) {
  if (count == 0) return;
  Helpers& h = *helpers_;
  std::lock_guard<std::mutex> lock(h.mutex);
  if (h.stop) return;
  // Nothing may leave for the writer (it feeds from a destructor too): blocks
  // that cannot be taken for want of memory are read from the list instead.
  try {
    // Into runs of at most kRunBlocks: a writer's blocks that follow each
    // other fill the open run first.
    while (count > 0) {
      Run* open = h.open.get();
      if (open && open->first + open->count != first) {
        Queue(std::move(h.open));
        open = nullptr;
      }
      if (!open) {
        auto run = std::make_unique<Run>();
        run->first = first;
        if (!h.spare.empty()) {
          run->owned = std::move(h.spare.back());
          h.spare.pop_back();
          run->room = kRunBlocks;
        } else {
          // Until a run has been queued, the open run holds only what was
          // fed and grows by doubling: a list too short to fill one is never
          // hashed from what it fed (Finish drops it), and the small lists of
          // most commits then take a block's memory, not a run's.
          run->room = h.runs.empty() ? std::bit_ceil(std::min<uint64_t>(count, kRunBlocks)) : kRunBlocks;
          run->owned.reset(new uint8_t[run->room * kWordListBlockSize]);
        }
        run->bytes = run->owned.get();
        h.open = std::move(run);
        open = h.open.get();
      } else if (open->count == open->room) {
        const size_t room = static_cast<size_t>(std::bit_ceil(std::min<uint64_t>(open->count + count, kRunBlocks)));
        std::unique_ptr<uint8_t[]> bigger(new uint8_t[room * kWordListBlockSize]);
        std::memcpy(bigger.get(), open->owned.get(), open->count * kWordListBlockSize);
        open->owned = std::move(bigger);
        open->bytes = open->owned.get();
        open->room = room;
      }
      const size_t n = static_cast<size_t>(std::min<uint64_t>(count, open->room - open->count));
      std::memcpy(open->owned.get() + open->count * kWordListBlockSize, blocks, n * kWordListBlockSize);
      open->count += n;
      first += n;
      blocks += n * kWordListBlockSize;
      count -= n;
      if (open->count == kRunBlocks) Queue(std::move(h.open));
    }
  } catch (...) {
    h.open.reset();
  }
}

void WordGramFeed::Finish() {
  Helpers& h = *helpers_;
  std::unique_lock<std::mutex> lock(h.mutex);
  // A list too short to have started a helper is read at the build.
  if (h.open && h.threads.empty()) h.open.reset();
  try {
    if (h.open) Queue(std::move(h.open));
  } catch (...) {
    h.open.reset();
  }
  h.idle.wait(lock, [&] { return h.waiting.empty() && h.busy == 0; });
  h.finished = true;
}

void WordGramFeed::OnRunHashed(std::function<void(uint64_t tableBytes)> grown) {
  std::lock_guard<std::mutex> lock(helpers_->mutex);
  helpers_->grown = std::move(grown);
}

namespace {

// Steps of work that every participant of one runner call goes through in
// turn, so that no thread is started per step: a step's items are shared
// out, a participant that finds none left waits until the last one is done,
// and the thread that finishes it runs the step's `after` first, alone.
// A failed item (or after) sets `failed`; the items left are then skipped.
class Steps {
 public:
  explicit Steps(std::atomic<bool>& failed) : failed_(failed) {}

  template <typename Body, typename After>
  void Do(size_t step, uint64_t count, Body&& body, After&& after) {
    State& s = states_[step];
    // One item more than asked, done by whoever takes it, so that a step of
    // no items has a last one too.
    for (;;) {
      const uint64_t c = s.next.fetch_add(1);
      if (c > count) break;
      if (c < count && !failed_.load(std::memory_order_relaxed)) Guard([&] { return body(c); });
      if (s.done.fetch_add(1) == count) {
        if (!failed_) Guard([&] { return after(); });
        s.ready.store(1);
        s.ready.notify_all();
      }
    }
    s.ready.wait(0);
  }

 private:
  struct State {
    std::atomic<uint64_t> next{0}, done{0};
    std::atomic<uint32_t> ready{0};
  };
  template <typename Fn>
  void Guard(Fn&& fn) {
    try {
      if (!fn()) failed_ = true;
    } catch (...) {
      failed_ = true;
    }
  }
  std::atomic<bool>& failed_;
  State states_[4];
};

}  // namespace

bool WordGramTable::Assemble(ByteView wordList, const GramTableRunner& runOnAll, bool forFile, WordGramFeed& feed,
                             const WordGramFileOut* file, const platform::FileIdentity* wordListStamp) {
  // Straight to the file: its checks are made on the way.
  forFile = forFile || file;
  using Run = WordGramFeed::Run;
  const uint64_t blocks = WordListBlockCount(wordList);
  const int bits = BitsFor(wordList.size());
  const size_t buckets = size_t{1} << bits;
  const int lowBits = bits - kPartBits;
  const size_t partBuckets = size_t{1} << lowBits;
  const uint32_t lowMask = static_cast<uint32_t>(partBuckets - 1);
  const int dropBits = kHashBits - bits;  // of the hash bits kept, those below this table's buckets
  // The runs fed, in list order, each taken where it follows the one before
  // (the blocks between them read from the list), and checked below to hold
  // the list's very bytes.
  std::vector<Run*> fed;
  for (const auto& run : feed.helpers_->runs) {
    if (run->whole && run->count > 0 && run->first + run->count <= blocks) fed.push_back(run.get());
  }
  std::sort(fed.begin(), fed.end(), [](const Run* a, const Run* b) { return a->first < b->first; });
  std::vector<Run*> order, taken;
  std::vector<std::unique_ptr<Run>> read;
  uint64_t next = 0;
  auto readUpTo = [&](uint64_t to) {
    for (; next < to; next += read.back()->count) {
      read.push_back(std::make_unique<Run>());
      read.back()->first = next;
      read.back()->count = std::min(kRunBlocks, to - next);
      read.back()->bytes = wordList.data() + next * kWordListBlockSize;
      order.push_back(read.back().get());
    }
  };
  for (Run* run : fed) {
    if (run->first < next) continue;
    readUpTo(run->first);
    order.push_back(run);
    taken.push_back(run);
    next += run->count;
  }
  readUpTo(blocks);
  if (taken.empty()) return false;

  std::vector<uint64_t> runBase(order.size() + 1, 0);
  // Per part: where its posting bytes start (then its postings, counted).
  std::vector<uint64_t> partStart(kParts + 1, 0), partPostingCount(kParts, 0);
  uint32_t *records = nullptr, *starts = nullptr;
  uint8_t* postings = nullptr;
  uint64_t chunkCount = 0;
  FileShape shape;  // of the file written straight
  // A part's postings, from every run in order: each word once per bucket
  // (a word's grams that fall into one bucket are kept by the bucket's
  // last ordinal), by ascending ordinal; take(low, gap) for each, the gap
  // from one past the bucket's ordinal before (from 0 for its first).
  auto walkPart = [&](size_t p, std::vector<uint32_t>& last, auto&& take) {
    last.assign(partBuckets, UINT32_MAX);
    for (size_t r = 0; r < order.size(); ++r) {
      const Run& run = *order[r];
      const uint32_t base = static_cast<uint32_t>(runBase[r]);
      for (const uint32_t *e = run.entries.get() + run.partStart[p], *end = run.entries.get() + run.partStart[p + 1];
           e != end; ++e) {
        const uint32_t ordinal = base + (*e >> kHashPartShift);
        const uint32_t low = ((*e & kLowHashMask) >> dropBits) & lowMask;
        if (last[low] == ordinal) continue;
        const uint32_t gap = last[low] == UINT32_MAX ? ordinal : ordinal - last[low] - 1;
        last[low] = ordinal;
        take(low, gap);
      }
    }
  };
  // A range of the file written straight (none of no bytes).
  auto put = [&](const void* data, size_t n, uint64_t at) { return n == 0 || file->writeAt(data, n, at); };
  std::atomic<bool> failed{false};
  Steps steps(failed);
  runOnAll([&](unsigned) {
    // A part's posting bytes as they go to the file, when it is written straight.
    std::vector<uint8_t> partPostings;
    // The runs taken checked against the list, the others read from it.
    steps.Do(
        0, taken.size() + read.size(),
        [&](uint64_t c) {
          if (c >= taken.size()) {
            read[c - taken.size()]->Hash();
            return true;
          }
          // One whose bytes the list no longer holds (its writer changed
          // them since: the check of what was fed differs) is read from the
          // list instead.
          Run& run = *taken[c];
          const uint8_t* const inList = wordList.data() + run.first * kWordListBlockSize;
          if (IndexBytesCheck(inList, run.count * kWordListBlockSize) != run.check) {
            run.bytes = inList;
            run.reread = true;
            run.Hash();
          }
          return true;
        },
        [&] {
          // Each run's first ordinal; a block that does not decode leaves
          // the table to the build from the list, which finds the damage.
          for (size_t r = 0; r < order.size(); ++r) {
            if (!order[r]->whole) return false;
            runBase[r + 1] = runBase[r] + order[r]->records.size();
          }
          if (runBase.back() > kMaxCount) return false;
          owned_records_ = UnfilledSmallPages<uint32_t>(runBase.back());
          owned_starts_ = UnfilledSmallPages<uint32_t>(buckets + 1);
          records = owned_records_.get();
          starts = owned_starts_.get();
          words_ = static_cast<uint32_t>(runBase.back());
          return true;
        });
    // Each bucket's bytes, into its start for now; the records.
    steps.Do(
        1, kParts + order.size(),
        [&](uint64_t c) {
          if (c >= kParts) {
            const Run& run = *order[c - kParts];
            std::memcpy(records + runBase[c - kParts], run.records.data(), 4 * run.records.size());
            return true;
          }
          uint32_t* const counts = &starts[c << lowBits];
          std::fill(counts, counts + partBuckets, 0);
          std::vector<uint32_t> last;
          uint64_t n = 0;
          uint64_t bytes = 0;
          walkPart(c, last, [&](uint32_t low, uint32_t gap) {
            const size_t b = Leb128Bytes(gap);
            counts[low] += static_cast<uint32_t>(b);
            bytes += b;
            ++n;
          });
          partStart[c + 1] = bytes;
          partPostingCount[c] = n;
          return true;
        },
        [&] {
          uint64_t count = 0;
          for (size_t p = 0; p < kParts; ++p) {
            partStart[p + 1] += partStart[p];
            count += partPostingCount[p];
          }
          if (partStart[kParts] > kMaxCount || count > kMaxCount) return false;
          postingCount_ = static_cast<size_t>(count);
          postingBytes_ = static_cast<size_t>(partStart[kParts]);
          chunkCount = chunks();
          if (forFile) checks_.assign(chunkCount + kParts, 0);
          if (file) {
            // Each part's postings go from the thread that fills them to
            // their place in the file; the whole array is never made.
            shape.words = words_;
            shape.postings = postingCount_;
            shape.postingBytes = postingBytes_;
            shape.bits = bits;
            return file->size(shape.size());
          }
          owned_postings_ = UnfilledSmallPages<uint8_t>(postingBytes_);
          postings = owned_postings_.get();
          return true;
        });
    // Each part's buckets filled by ascending ordinal; for the file, the
    // checks of the parts and of the records.
    steps.Do(
        2, kParts + (forFile ? chunkCount : 0),
        [&](uint64_t c) {
          if (c >= kParts) {
            const uint64_t chunk = c - kParts;
            checks_[chunk] = ChunkCheck(records, words_, chunk);
            if (!file) return true;
            const uint64_t from = chunk * kChunkRecords, n = std::min<uint64_t>(kChunkRecords, words_ - from);
            return put(records + from, 4 * n, shape.recordsAt() + 4 * from);
          }
          uint32_t* const partStarts = &starts[c << lowBits];
          const uint32_t from = static_cast<uint32_t>(partStart[c]), to = static_cast<uint32_t>(partStart[c + 1]);
          std::vector<uint32_t> at(partBuckets), last;
          // The part's posting bytes; straight to the file, in a buffer of
          // this thread's, used again for its next part.
          if (file) partPostings.resize(to - from);
          uint8_t* const into = file ? partPostings.data() : postings + from;
          uint32_t place = from;
          for (size_t k = 0; k < partBuckets; ++k) {
            const uint32_t n = partStarts[k];
            partStarts[k] = place;
            at[k] = place - from;
            place += n;
          }
          walkPart(c, last, [&](uint32_t low, uint32_t gap) {
            at[low] = static_cast<uint32_t>(PutLeb128(into + at[low], gap) - into);
          });
          if (forFile) checks_[chunkCount + c] = MadePartCheck(partStarts, partBuckets, into, to - from);
          if (!file) return true;
          // The last part's starts end with the end mark (all posting bytes).
          if (c + 1 == kParts) partStarts[partBuckets] = static_cast<uint32_t>(postingBytes_);
          return put(partStarts, 4 * (partBuckets + (c + 1 == kParts)), shape.startsAt() + 4 * (c << lowBits)) &&
                 put(into, size_t{to - from}, shape.postingsAt() + uint64_t{from});
        },
        [] { return true; });
  });
  if (failed) return false;
  uint64_t fromFeed = 0;
  for (const Run* run : taken) fromFeed += run->reread ? 0 : run->count;
  if (file) {
    // The header, the checks and the trailer close the file; the table is
    // not kept (its postings were never whole in memory).
    uint8_t header[kHeaderBytes];
    MakeHeader(shape, *wordListStamp, header);
    const std::vector<uint8_t> tail = ChecksAndTrailer(header, checks_);
    if (!put(tail.data(), tail.size(), shape.checksAt()) || !put(header, sizeof header, 0)) return false;
    g_word_grams_blocks_from_feeds += fromFeed;
    Clear();
    return true;
  }
  g_word_grams_blocks_from_feeds += fromFeed;
  starts[buckets] = static_cast<uint32_t>(postingBytes_);
  TakeMade(wordList, bits);
  return true;
}

bool WordGramTable::WriteFromFeed(ByteView wordList, const GramTableRunner& runOnAll, WordGramFeed& feed,
                                  const platform::FileIdentity& wordListStamp, const WordGramFileOut& out) {
  Clear();
  if (!kLittleEndian || WordListBlockCount(wordList) == 0 || wordList.size() > kMaxCount) return false;
  bool written = false;
  try {
    written = Assemble(wordList, runOnAll, true, feed, &out, &wordListStamp);
  } catch (...) {  // out of memory: the caller makes the table the usual way
  }
  Clear();
  return written;
}

void WordGramTable::TakeMade(ByteView wordList, int bits) {
  records_ = owned_records_.get();
  starts_ = owned_starts_.get();
  postings_ = owned_postings_.get();
  wordList_ = wordList;
  bits_ = bits;
  // Made here: nothing to check.
  partChecked_.assign(kParts, 1);
  chunkChecked_.assign(chunks(), 1);
  built_ = true;
}

bool WordGramTable::Open(ByteView file, ByteView wordList, const platform::FileIdentity& wordListStamp) {
  Clear();
  // The arrays are read in place, as 32-bit values of this host.
  if (!kLittleEndian || file.size() < kHeaderBytes + kTrailerBytes || reinterpret_cast<uintptr_t>(file.data()) % 4 != 0) {
    return false;
  }
  const uint8_t* const p = file.data();
  FileShape shape;
  if (!ShapeOf(p, shape) || shape.size() != file.size()) return false;
  // The word list it was written for: size, inode and modification time.
  if (!IndexFileStampNames(p + 40, wordListStamp) || wordList.size() != static_cast<uint64_t>(wordListStamp.size) ||
      WordListBlockCount(wordList) == 0 || wordList.size() > kMaxCount) {
    return false;
  }
  // Trailer: the check of the header and the checks, then the end magic.
  const uint8_t* const tail = p + shape.trailerAt();
  if (std::memcmp(tail + 8, kTailMagic, 8) != 0 ||
      LoadU64LE(tail) != HeaderCheck(p, p + shape.checksAt(), shape.checkCount())) {
    return false;
  }
  const uint32_t* starts = reinterpret_cast<const uint32_t*>(p + shape.startsAt());
  // The first bucket starts the postings, the end mark closes them.
  if (starts[0] != 0 || starts[shape.buckets()] != shape.postingBytes) return false;
  records_ = reinterpret_cast<const uint32_t*>(p + shape.recordsAt());
  starts_ = starts;
  postings_ = p + shape.postingsAt();
  file_ = file;
  wordList_ = wordList;
  words_ = static_cast<uint32_t>(shape.words);
  postingCount_ = static_cast<size_t>(shape.postings);
  postingBytes_ = static_cast<size_t>(shape.postingBytes);
  bits_ = shape.bits;
  partChecked_.assign(kParts, 0);
  chunkChecked_.assign(chunks(), 0);
  built_ = true;
  return true;
}

bool WordGramTable::Write(IndexFileOutput& out, const platform::FileIdentity& wordListStamp) const {
  if (!built_ || !kLittleEndian) return false;
  FileShape shape;
  shape.words = words_;
  shape.postings = postingCount_;
  shape.postingBytes = postingBytes_;
  shape.bits = bits_;
  uint8_t header[kHeaderBytes];
  MakeHeader(shape, wordListStamp, header);
  std::vector<uint64_t> made;
  if (checks_.size() != shape.checkCount() && !FillChecks(records_, starts_, postings_, shape, made)) return false;
  const std::vector<uint8_t> tail = ChecksAndTrailer(header, made.empty() ? checks_ : made);
  out.Append(header, sizeof header);
  out.Append(records_, 4 * size_t{words_});
  out.Append(starts_, 4 * (buckets() + 1));
  out.Append(postings_, postingBytes_);
  out.Append(tail.data(), tail.size());
  return out.good();
}

bool WordGramTable::Restamp(std::string& file, const platform::FileIdentity& wordListStamp, bool reseal) {
  uint8_t* const p = reinterpret_cast<uint8_t*>(file.data());
  // The layout alone, so that a header whose counts are out of bounds can
  // be sealed too.
  FileShape shape;
  if (file.size() < kHeaderBytes + kTrailerBytes || !LayoutOf(p, shape) || shape.size() != file.size()) return false;
  PutIndexFileStamp(p + 40, wordListStamp);
  if (reseal) {
    // Copied to aligned memory: the string's bytes may lie anywhere.
    std::vector<uint32_t> values((shape.postingsAt() - shape.recordsAt()) / 4);
    std::memcpy(values.data(), p + shape.recordsAt(), 4 * values.size());
    const uint32_t* records = values.data();
    const uint32_t* starts = records + shape.words;
    const uint8_t* postings = p + shape.postingsAt();
    for (uint64_t c = 0; c < shape.chunks(); ++c) StoreU64LE(p + shape.checksAt() + 8 * c, ChunkCheck(records, shape.words, c));
    for (uint64_t part = 0; part < kParts; ++part) {
      uint64_t check;
      if (PartCheck(starts, postings, shape.postingBytes, shape.bits, part, check)) {
        StoreU64LE(p + shape.checksAt() + 8 * (shape.chunks() + part), check);
      }
    }
  }
  StoreU64LE(p + shape.trailerAt(), HeaderCheck(p, p + shape.checksAt(), shape.checkCount()));
  return true;
}

bool WordGramTable::VerifyPart(uint32_t part) {
  if (partChecked_[part]) return true;
  FileShape shape;
  if (!ShapeOf(file_.data(), shape)) return false;
  uint64_t check;
  if (!PartCheck(starts_, postings_, postingBytes_, bits_, part, check) ||
      check != LoadU64LE(file_.data() + shape.checksAt() + 8 * (shape.chunks() + part))) {
    return false;
  }
  partChecked_[part] = 1;
  return true;
}

bool WordGramTable::VerifyChunk(uint32_t chunk) {
  if (chunkChecked_[chunk]) return true;
  FileShape shape;
  if (!ShapeOf(file_.data(), shape) ||
      ChunkCheck(records_, words_, chunk) != LoadU64LE(file_.data() + shape.checksAt() + 8 * uint64_t{chunk})) {
    return false;
  }
  chunkChecked_[chunk] = 1;
  return true;
}

bool WordGramTable::Record(uint32_t ordinal, WordListRecord& out) const {
  if (ordinal >= words_) return false;
  // The record must lie whole in a block of the list, its end mark after it.
  const uint64_t at = records_[ordinal];
  const uint64_t inBlock = at % kWordListBlockSize;
  if (inBlock < 2 || (at / kWordListBlockSize + 1) * kWordListBlockSize > wordList_.size()) return false;
  const uint8_t* p = wordList_.data() + at;
  const size_t length = LoadU16LE(p);
  if (length > kMaxIndexWordLength || inBlock + 2 + 2 * length + 8 + 2 > kWordListBlockSize) return false;
  out.units = ByteView(p + 2, 2 * length);
  out.offset = LoadU64LE(p + 2 + 2 * length);
  return true;
}

GramLookup WordGramTable::Candidates(const std::vector<std::u16string_view>& runs, size_t limit,
                                     std::vector<uint32_t>& out, std::vector<uint32_t>& spare) {
  if (!built_) return GramLookup::kScan;
  const int lowBits = bits_ - kPartBits;
  // Each gram's bucket as its posting bytes; the fewest bytes are about the
  // fewest words.
  std::vector<std::span<const uint8_t>> lists;
  for (std::u16string_view run : runs) {
    for (size_t i = 0; i + kGramUnits <= run.size(); ++i) {
      const uint32_t b = BucketOf(run.data() + i, bits_);
      if (!VerifyPart(b >> lowBits)) return GramLookup::kDamaged;
      const uint32_t from = starts_[b], to = starts_[b + 1];
      if (from > to || to > postingBytes_) return GramLookup::kDamaged;
      lists.push_back(std::span<const uint8_t>(postings_ + from, to - from));
    }
  }
  if (lists.empty()) return GramLookup::kScan;
  std::sort(lists.begin(), lists.end(), [](const auto& a, const auto& b) {
    return a.size() != b.size() ? a.size() < b.size() : a.data() < b.data();
  });
  // Every ordinal names a word (the lists narrowed below keep a subset);
  // a gap of five bytes at most.
  auto reader = [&](std::span<const uint8_t> list) { return GapReader(list.data(), list.data() + list.size(), words_); };
  out.clear();
  GapReader first = reader(lists[0]);
  for (uint32_t x; first.Next(x);) {
    if (out.size() == limit) return GramLookup::kScan;
    out.push_back(x);
  }
  if (first.damaged()) return GramLookup::kDamaged;
  // A few more lists narrow the candidates while they are many; each list
  // of the same bucket is the same list.
  int taken = 1;
  for (size_t k = 1; k < lists.size() && taken < 3 && out.size() > 32; ++k) {
    if (lists[k].data() == lists[k - 1].data()) continue;
    if (!Intersect(out, reader(lists[k]), spare)) return GramLookup::kDamaged;
    out.swap(spare);
    ++taken;
  }
  // The records the caller will read.
  uint32_t last = UINT32_MAX;
  for (uint32_t x : out) {
    const uint32_t chunk = x / kChunkRecords;
    if (chunk != last && !VerifyChunk(chunk)) return GramLookup::kDamaged;
    last = chunk;
  }
  return GramLookup::kListed;
}

size_t WordGramTable::memoryBytes() const {
  if (!built_) return 0;
  return (size_t{words_} + buckets() + 1) * sizeof(uint32_t) + postingBytes_;
}

uint64_t WordGramTable::fileBytes() const {
  if (!built_) return 0;
  FileShape shape;
  shape.words = words_;
  shape.postings = postingCount_;
  shape.postingBytes = postingBytes_;
  shape.bits = bits_;
  return shape.size();
}
