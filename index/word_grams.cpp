#include "index/word_grams.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "index/index_files.h"  // IndexFileOutput
#include "platform/large_pages.h"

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
constexpr uint32_t kVersion = 1;
constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// An array of n values left unfilled, backed by large pages where the
// system has them (it is filled once, at random places).
template <typename T>
std::unique_ptr<T[]> Unfilled(size_t n) {
  std::unique_ptr<T[]> array(new T[n]);
  platform::AdviseLargePages(array.get(), n * sizeof(T));
  return array;
}

inline uint64_t GramHash(const char16_t* units) {
  const uint64_t key = uint64_t{units[0]} | uint64_t{units[1]} << 16 | uint64_t{units[2]} << 32;
  return key * 0x9E3779B97F4A7C15ull;
}

inline uint32_t BucketOf(const char16_t* units, int bits) { return static_cast<uint32_t>(GramHash(units) >> (64 - bits)); }

// The distinct buckets of a word's grams into out (room for one per unit),
// in no set order; their number.
size_t WordBuckets(std::u16string_view word, int bits, uint32_t* out) {
  if (word.size() < WordGramTable::kGramUnits) return 0;
  const size_t grams = word.size() - WordGramTable::kGramUnits + 1;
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

// Keeps the ordinals of `a` that are also in `b` (both ascending) in out. A
// list much longer than the other is searched by halving from where the
// last ordinal was found.
void Intersect(const std::vector<uint32_t>& a, std::span<const uint32_t> b, std::vector<uint32_t>& out) {
  out.clear();
  if (b.size() > 16 * a.size()) {
    auto from = b.begin();
    for (uint32_t x : a) {
      from = std::lower_bound(from, b.end(), x);
      if (from == b.end()) break;
      if (*from == x) out.push_back(x);
    }
    return;
  }
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
}

// The sizes of a table's file, from its header's counts (each below 2^32,
// so nothing overflows).
struct FileShape {
  uint64_t words = 0, postings = 0;
  int bits = 0;
  uint64_t buckets() const { return uint64_t{1} << bits; }
  uint64_t chunks() const { return (words + WordGramTable::kChunkRecords - 1) / WordGramTable::kChunkRecords; }
  uint64_t recordsAt() const { return WordGramTable::kHeaderBytes; }
  uint64_t startsAt() const { return recordsAt() + 4 * words; }
  uint64_t postingsAt() const { return startsAt() + 4 * (buckets() + 1); }
  uint64_t checksAt() const { return postingsAt() + 4 * postings; }
  uint64_t checkCount() const { return chunks() + kParts; }
  uint64_t trailerAt() const { return checksAt() + 8 * checkCount(); }
  uint64_t size() const { return trailerAt() + WordGramTable::kTrailerBytes; }
};

// The header's counts; false when they are out of bounds.
bool ShapeOf(const uint8_t* header, FileShape& shape) {
  // Header: magic, version, gram units, bits, zero, words, postings.
  if (std::memcmp(header, kHeadMagic, 8) != 0 || LoadU32LE(header + 8) != kVersion ||
      LoadU32LE(header + 12) != WordGramTable::kGramUnits || LoadU32LE(header + 20) != 0) {
    return false;
  }
  const uint32_t bits = LoadU32LE(header + 16);
  shape.words = LoadU64LE(header + 24);
  shape.postings = LoadU64LE(header + 32);
  if (bits < kMinBits || bits > kMaxBits || shape.words == 0 || shape.words > kMaxCount || shape.postings > kMaxCount) {
    return false;
  }
  shape.bits = static_cast<int>(bits);
  return true;
}

void PutStamp(uint8_t* p, const IndexFileStamp& s) {
  StoreU64LE(p, s.size);
  StoreU64LE(p + 8, s.inode);
  StoreU64LE(p + 16, static_cast<uint64_t>(s.mtimeNs));
}

uint64_t Combine(uint64_t a, uint64_t b) { return (a ^ (b * 0x9E3779B97F4A7C15ull)) * 0xFF51AFD7ED558CCDull; }

const uint8_t* Bytes(const uint32_t* p) { return reinterpret_cast<const uint8_t*>(p); }

// The check of records [c * kChunkRecords, ...) of a table's records.
uint64_t ChunkCheck(const uint32_t* records, uint64_t words, uint64_t c) {
  const uint64_t from = c * WordGramTable::kChunkRecords;
  const uint64_t n = std::min<uint64_t>(WordGramTable::kChunkRecords, words - from);
  return IndexBytesCheck(Bytes(records + from), 4 * n);
}

// The check of part p: its buckets' starts and the postings from its first
// bucket's start to the next part's. False (nothing to check) when those
// starts are out of order or past the postings.
bool PartCheck(const uint32_t* starts, const uint32_t* postings, uint64_t postingCount, int bits, uint64_t p,
               uint64_t& check) {
  const int lowBits = bits - kPartBits;
  const uint64_t first = p << lowBits, end = (p + 1) << lowBits;
  const uint32_t begin = starts[first], stop = starts[end];
  if (begin > stop || stop > postingCount) return false;
  check = Combine(IndexBytesCheck(Bytes(starts + first), 4 * (end - first)),
                  IndexBytesCheck(Bytes(postings + begin), 4 * size_t{stop - begin}));
  return true;
}

// The trailer's check: of the header and of the checks.
uint64_t HeaderCheck(const uint8_t* header, const uint8_t* checks, uint64_t count) {
  return Combine(IndexBytesCheck(header, WordGramTable::kHeaderBytes), IndexBytesCheck(checks, 8 * count));
}

// Writes every check of a table into `checks` (8 bytes each); false when
// a part's starts are out of order.
bool FillChecks(const uint32_t* records, const uint32_t* starts, const uint32_t* postings, const FileShape& shape,
                uint8_t* checks) {
  for (uint64_t c = 0; c < shape.chunks(); ++c) StoreU64LE(checks + 8 * c, ChunkCheck(records, shape.words, c));
  for (uint64_t p = 0; p < kParts; ++p) {
    uint64_t check;
    if (!PartCheck(starts, postings, shape.postings, shape.bits, p, check)) return false;
    StoreU64LE(checks + 8 * (shape.chunks() + p), check);
  }
  return true;
}

}  // namespace

void WordGramTable::Clear() {
  wordList_ = ByteView();
  file_ = ByteView();
  records_ = starts_ = postings_ = nullptr;
  owned_records_.reset();
  owned_starts_.reset();
  owned_postings_.reset();
  partChecked_.clear();
  chunkChecked_.clear();
  checks_.clear();
  words_ = 0;
  postingCount_ = 0;
  bits_ = 0;
  built_ = false;
}

bool WordGramTable::Build(ByteView wordList, const GramTableRunner& runOnAll, bool forFile) {
  Clear();
  const uint64_t blocks = WordListBlockCount(wordList);
  if (blocks == 0 || wordList.size() > kMaxCount) return false;
  try {
    // One bucket for about every eight units of the list, up to 8 M. The
    // buckets fall into 256 parts by their top bits, so that each part's
    // buckets can be counted and filled by one thread in its own cache.
    int bits = kMinBits;
    while (bits < kMaxBits && (uint64_t{1} << bits) < wordList.size() / 16) ++bits;
    const size_t buckets = size_t{1} << bits;
    const int lowBits = bits - kPartBits;
    const uint32_t lowMask = (1u << lowBits) - 1;
    const uint64_t pieces = (blocks + kPieceBlocks - 1) / kPieceBlocks;
    std::vector<uint32_t> pieceWords(pieces, 0);
    // Per piece and part: the postings the piece gives the part, then where
    // its first one goes.
    std::vector<uint32_t> placed(pieces * kParts, 0);
    std::atomic<bool> failed{false};

    // Runs body(i) for i in [0, count) on the pool's threads; a call that
    // fails (or throws) fails the build.
    auto forEach = [&](uint64_t count, auto&& body) {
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
    };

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
    owned_postings_ = Unfilled<uint32_t>(total);
    owned_starts_ = Unfilled<uint32_t>(buckets + 1);
    uint32_t* const records = owned_records_.get();
    uint32_t* const postings = owned_postings_.get();
    uint32_t* const starts = owned_starts_.get();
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
    // counting sort), which gives the buckets' starts; then, for the
    // file, its check.
    const uint64_t chunkCount = chunks();
    if (forFile) checks_.assign(chunkCount + kParts, 0);
    forEach(kParts, [&](uint64_t p) {
      const uint32_t from = partStart[p], to = partStart[p + 1];
      uint32_t* partStarts = &starts[p << lowBits];
      if (from == to) {
        // No posting: every bucket starts where the part does, and there is
        // nothing to sort (a small list has many such parts).
        std::fill(partStarts, partStarts + (size_t{1} << lowBits), from);
      } else {
        std::fill(partStarts, partStarts + (size_t{1} << lowBits), 0);
        for (uint32_t i = from; i < to; ++i) ++partStarts[low[i]];
        uint32_t at = from;
        for (size_t k = 0; k <= lowMask; ++k) {
          const uint32_t n = partStarts[k];
          partStarts[k] = at;
          at += n;
        }
        std::vector<uint32_t> part(postings + from, postings + to);
        std::vector<uint32_t> next(partStarts, partStarts + (size_t{1} << lowBits));
        for (uint32_t i = from; i < to; ++i) postings[next[low[i]]++] = part[i - from];
      }
      // Its check, of its starts and its postings, as the file keeps it.
      if (forFile) {
        const uint64_t ofStarts = IndexBytesCheck(Bytes(partStarts), 4 * (size_t{1} << lowBits));
        checks_[chunkCount + p] = Combine(ofStarts, IndexBytesCheck(Bytes(postings + from), 4 * size_t{to - from}));
      }
      return true;
    });
    if (forFile) {
      forEach(chunkCount, [&](uint64_t c) {
        checks_[c] = ChunkCheck(records, words, c);
        return true;
      });
    }
    starts[buckets] = static_cast<uint32_t>(total);
    if (failed) {
      Clear();
      return false;
    }
    records_ = records;
    starts_ = starts;
    postings_ = postings;
    wordList_ = wordList;
    bits_ = bits;
    // Made here: nothing to check.
    partChecked_.assign(kParts, 1);
    chunkChecked_.assign(chunks(), 1);
    built_ = true;
    return true;
  } catch (...) {  // out of memory: the scan does without
    Clear();
    return false;
  }
}

bool WordGramTable::Open(ByteView file, ByteView wordList, const IndexFileStamp& wordListStamp) {
  Clear();
  // The arrays are read in place, as 32-bit values of this host.
  if (!kLittleEndian || file.size() < kHeaderBytes + kTrailerBytes || reinterpret_cast<uintptr_t>(file.data()) % 4 != 0) {
    return false;
  }
  const uint8_t* const p = file.data();
  FileShape shape;
  if (!ShapeOf(p, shape) || shape.size() != file.size()) return false;
  // The word list it was written for: size, inode and modification time.
  if (LoadU64LE(p + 40) != wordListStamp.size || LoadU64LE(p + 48) != wordListStamp.inode ||
      static_cast<int64_t>(LoadU64LE(p + 56)) != wordListStamp.mtimeNs || wordList.size() != wordListStamp.size ||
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
  if (starts[0] != 0 || starts[shape.buckets()] != shape.postings) return false;
  records_ = reinterpret_cast<const uint32_t*>(p + shape.recordsAt());
  starts_ = starts;
  postings_ = reinterpret_cast<const uint32_t*>(p + shape.postingsAt());
  file_ = file;
  wordList_ = wordList;
  words_ = static_cast<uint32_t>(shape.words);
  postingCount_ = static_cast<size_t>(shape.postings);
  bits_ = shape.bits;
  partChecked_.assign(kParts, 0);
  chunkChecked_.assign(chunks(), 0);
  built_ = true;
  return true;
}

bool WordGramTable::Write(IndexFileOutput& out, const IndexFileStamp& wordListStamp) const {
  if (!built_ || !kLittleEndian) return false;
  FileShape shape;
  shape.words = words_;
  shape.postings = postingCount_;
  shape.bits = bits_;
  uint8_t header[kHeaderBytes] = {};
  std::memcpy(header, kHeadMagic, 8);
  StoreU32LE(header + 8, kVersion);
  StoreU32LE(header + 12, kGramUnits);
  StoreU32LE(header + 16, static_cast<uint32_t>(bits_));
  StoreU64LE(header + 24, words_);
  StoreU64LE(header + 32, postingCount_);
  PutStamp(header + 40, wordListStamp);
  std::vector<uint8_t> checks(8 * shape.checkCount());
  if (checks_.size() == shape.checkCount()) {
    for (size_t i = 0; i < checks_.size(); ++i) StoreU64LE(checks.data() + 8 * i, checks_[i]);
  } else if (!FillChecks(records_, starts_, postings_, shape, checks.data())) {
    return false;
  }
  uint8_t trailer[kTrailerBytes];
  StoreU64LE(trailer, HeaderCheck(header, checks.data(), shape.checkCount()));
  std::memcpy(trailer + 8, kTailMagic, 8);
  out.Append(header, sizeof header);
  out.Append(records_, 4 * size_t{words_});
  out.Append(starts_, 4 * (buckets() + 1));
  out.Append(postings_, 4 * postingCount_);
  out.Append(checks.data(), checks.size());
  out.Append(trailer, sizeof trailer);
  return out.good();
}

bool WordGramTable::Restamp(std::string& file, const IndexFileStamp& wordListStamp, bool reseal) {
  uint8_t* const p = reinterpret_cast<uint8_t*>(file.data());
  FileShape shape;
  if (file.size() < kHeaderBytes + kTrailerBytes || !ShapeOf(p, shape) || shape.size() != file.size()) return false;
  PutStamp(p + 40, wordListStamp);
  if (reseal) {
    // Copied to aligned memory: the string's bytes may lie anywhere.
    std::vector<uint32_t> values((shape.checksAt() - shape.recordsAt()) / 4);
    std::memcpy(values.data(), p + shape.recordsAt(), 4 * values.size());
    const uint32_t* records = values.data();
    const uint32_t* starts = records + shape.words;
    const uint32_t* postings = starts + shape.buckets() + 1;
    for (uint64_t c = 0; c < shape.chunks(); ++c) StoreU64LE(p + shape.checksAt() + 8 * c, ChunkCheck(records, shape.words, c));
    for (uint64_t part = 0; part < kParts; ++part) {
      uint64_t check;
      if (PartCheck(starts, postings, shape.postings, shape.bits, part, check)) {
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
  if (!PartCheck(starts_, postings_, postingCount_, bits_, part, check) ||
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
  std::vector<std::span<const uint32_t>> lists;
  for (std::u16string_view run : runs) {
    for (size_t i = 0; i + kGramUnits <= run.size(); ++i) {
      const uint32_t b = BucketOf(run.data() + i, bits_);
      if (!VerifyPart(b >> lowBits)) return GramLookup::kDamaged;
      const uint32_t from = starts_[b], to = starts_[b + 1];
      if (from > to || to > postingCount_) return GramLookup::kDamaged;
      lists.push_back(std::span<const uint32_t>(postings_ + from, to - from));
    }
  }
  if (lists.empty()) return GramLookup::kScan;
  std::sort(lists.begin(), lists.end(), [](const auto& a, const auto& b) {
    return a.size() != b.size() ? a.size() < b.size() : a.data() < b.data();
  });
  if (lists[0].size() > limit) return GramLookup::kScan;
  out.assign(lists[0].begin(), lists[0].end());
  // Every ordinal names a word (the lists narrowed below keep a subset).
  if (fromFile()) {
    for (uint32_t x : out) {
      if (x >= words_) return GramLookup::kDamaged;
    }
  }
  // A few more lists narrow the candidates while they are many; each list
  // of the same bucket is the same list.
  int taken = 1;
  for (size_t k = 1; k < lists.size() && taken < 3 && out.size() > 32; ++k) {
    if (lists[k].data() == lists[k - 1].data()) continue;
    Intersect(out, lists[k], spare);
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
  return (size_t{words_} + buckets() + 1 + postingCount_) * sizeof(uint32_t);
}
