#include "search/word_grams.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "platform/large_pages.h"
#include "search/search_pool.h"

namespace {

// Word-list blocks per piece of the parallel build, and the parts the
// buckets fall into by their top bits.
constexpr uint64_t kPieceBlocks = 16;
constexpr int kPartBits = 8;
constexpr size_t kParts = size_t{1} << kPartBits;
// The ordinals of a table are 32-bit: a list with more words or postings
// is scanned instead.
constexpr uint64_t kMaxCount = UINT32_MAX;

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

// The distinct buckets of a word's grams, sorted, into out (room for one
// per unit); their number.
size_t WordBuckets(std::u16string_view word, int bits, uint32_t* out) {
  if (word.size() < WordGramTable::kGramUnits) return 0;
  size_t n = 0;
  for (size_t i = 0; i + WordGramTable::kGramUnits <= word.size(); ++i) out[n++] = BucketOf(word.data() + i, bits);
  std::sort(out, out + n);
  return static_cast<size_t>(std::unique(out, out + n) - out);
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

}  // namespace

void WordGramTable::Clear() {
  wordList_ = ByteView();
  records_.reset();
  starts_.reset();
  postings_.reset();
  words_ = 0;
  postingCount_ = 0;
  bits_ = 0;
  built_ = false;
}

bool WordGramTable::Build(ByteView wordList) {
  Clear();
  const uint64_t blocks = WordListBlockCount(wordList);
  if (blocks == 0 || wordList.size() > kMaxCount) return false;
  try {
    // One bucket for about every eight units of the list, up to 8 M. The
    // buckets fall into 256 parts by their top bits, so that each part's
    // buckets can be counted and filled by one thread in its own cache.
    int bits = 10;
    while (bits < 23 && (uint64_t{1} << bits) < wordList.size() / 16) ++bits;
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
      SearchPool::Shared().RunOnAll([&](unsigned) {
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
    // Walks the piece's words with their buckets; false at a damaged block.
    auto walk = [&](uint64_t c, auto&& onWord) {
      std::u16string scratch;
      uint32_t wordBuckets[kMaxIndexWordLength];
      bool whole = true;
      const uint64_t from = c * kPieceBlocks;
      ForEachWordListBlock(wordList, from, std::min(blocks, from + kPieceBlocks), [&](uint64_t, const WordListBlock* block) {
        if (!block) return whole = false;
        WordListBlock::Cursor records = block->Records();
        WordListRecord record;
        while (records.Next(record)) {
          const size_t n = WordBuckets(record.Word(scratch), bits, wordBuckets);
          if (!onWord(record, wordBuckets, n)) return whole = false;
        }
        return whole = !records.damaged();
      });
      return whole;
    };

    // First walk: each piece's words, and its postings per part.
    forEach(pieces, [&](uint64_t c) {
      uint32_t* counts = &placed[c * kParts];
      return walk(c, [&](const WordListRecord&, const uint32_t* b, size_t n) {
        ++pieceWords[c];
        for (size_t i = 0; i < n; ++i) ++counts[b[i] >> lowBits];
        return true;
      });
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
    records_ = Unfilled<uint32_t>(words);
    postings_ = Unfilled<uint32_t>(total);
    starts_ = Unfilled<uint32_t>(buckets + 1);
    words_ = static_cast<uint32_t>(words);
    postingCount_ = total;
    const std::unique_ptr<uint16_t[]> low = Unfilled<uint16_t>(total);  // each posting's bucket within its part

    // Second walk: the same words, each ordinal put in its parts.
    forEach(pieces, [&](uint64_t c) {
      uint32_t* next = &placed[c * kParts];
      uint32_t ordinal = pieceBase[c];
      const uint32_t end = ordinal + pieceWords[c];
      return walk(c, [&](const WordListRecord& record, const uint32_t* b, size_t n) {
        if (ordinal >= end) return false;  // not the words of the first walk
        records_[ordinal] = static_cast<uint32_t>(record.units.data() - 2 - wordList.data());
        for (size_t i = 0; i < n; ++i) {
          const uint32_t p = b[i] >> lowBits;
          const uint32_t at = next[p]++;
          if (at >= partStart[p + 1]) return false;
          postings_[at] = ordinal;
          low[at] = static_cast<uint16_t>(b[i] & lowMask);
        }
        ++ordinal;
        return true;
      });
    });
    if (failed) {
      Clear();
      return false;
    }
    // Each part sorted by bucket, keeping the order of ordinals (a
    // counting sort), which gives the buckets' starts.
    forEach(kParts, [&](uint64_t p) {
      const uint32_t from = partStart[p], to = partStart[p + 1];
      uint32_t* starts = &starts_[p << lowBits];
      std::fill(starts, starts + (size_t{1} << lowBits), 0);
      for (uint32_t i = from; i < to; ++i) ++starts[low[i]];
      uint32_t at = from;
      for (size_t k = 0; k <= lowMask; ++k) {
        const uint32_t n = starts[k];
        starts[k] = at;
        at += n;
      }
      std::vector<uint32_t> part(postings_.get() + from, postings_.get() + to);
      std::vector<uint32_t> next(starts, starts + (size_t{1} << lowBits));
      for (uint32_t i = from; i < to; ++i) postings_[next[low[i]]++] = part[i - from];
      return true;
    });
    starts_[buckets] = static_cast<uint32_t>(total);
    if (failed) {
      Clear();
      return false;
    }
    wordList_ = wordList;
    bits_ = bits;
    built_ = true;
    return true;
  } catch (...) {  // out of memory: the scan does without
    Clear();
    return false;
  }
}

WordListRecord WordGramTable::Record(uint32_t ordinal) const {
  // The record was checked whole when the table was made.
  const uint8_t* p = wordList_.data() + records_[ordinal];
  const size_t length = LoadU16LE(p);
  WordListRecord record;
  record.units = ByteView(p + 2, 2 * length);
  record.offset = LoadU64LE(p + 2 + 2 * length);
  return record;
}

std::span<const uint32_t> WordGramTable::Bucket(const char16_t* gram) const {
  const uint32_t b = BucketOf(gram, bits_);
  return std::span<const uint32_t>(postings_.get() + starts_[b], starts_[b + 1] - starts_[b]);
}

bool WordGramTable::Candidates(const std::vector<std::u16string_view>& runs, size_t limit, std::vector<uint32_t>& out,
                               std::vector<uint32_t>& spare) const {
  if (!built_) return false;
  std::vector<std::span<const uint32_t>> lists;
  for (std::u16string_view run : runs) {
    for (size_t i = 0; i + kGramUnits <= run.size(); ++i) lists.push_back(Bucket(run.data() + i));
  }
  if (lists.empty()) return false;
  std::sort(lists.begin(), lists.end(), [](const auto& a, const auto& b) {
    return a.size() != b.size() ? a.size() < b.size() : a.data() < b.data();
  });
  if (lists[0].size() > limit) return false;
  out.assign(lists[0].begin(), lists[0].end());
  // A few more lists narrow the candidates while they are many; each list
  // of the same bucket is the same list.
  int taken = 1;
  for (size_t k = 1; k < lists.size() && taken < 3 && out.size() > 32; ++k) {
    if (lists[k].data() == lists[k - 1].data()) continue;
    Intersect(out, lists[k], spare);
    out.swap(spare);
    ++taken;
  }
  return true;
}

size_t WordGramTable::memoryBytes() const {
  if (!built_) return 0;
  return (size_t{words_} + (size_t{1} << bits_) + 1 + postingCount_) * sizeof(uint32_t);
}
