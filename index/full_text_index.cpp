#include "index/full_text_index.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "common/byte_view.h"
#include "dictionary/page_text.h"
#include "dictionary/vr_dictionary.h"
#include "index/full_text_grams.h"
#include "index/index_batch.h"
#include "index/index_keys.h"
#include "index/index_kind.h"
#include "index/index_merge.h"
#include "index/index_sink.h"
#include "index/index_progress.h"
#include "index/leb128.h"
#include "platform/large_pages.h"
#include "platform/scratch_file.h"

namespace {

// A gram as W 64-bit words of code units, four to a word, first unit
// highest, unused units zero; then the gram's length and a number (its
// place in the gram table) in one word. Comparing the words in order gives
// the order of the index files: zero padding sorts below every unit, and
// the length breaks the tie between a gram and the same gram with zero
// units after it.
template <size_t W>
struct GramRecord {
  uint64_t k[W];
  uint64_t tail;  // length << 32 | number

  uint32_t number() const { return static_cast<uint32_t>(tail); }
  uint32_t length() const { return static_cast<uint32_t>(tail >> 32); }

  static GramRecord Of(std::u16string_view gram, uint32_t number) {
    GramRecord r{};
    for (size_t i = 0; i < gram.size(); ++i) r.k[i / 4] |= uint64_t(gram[i]) << (48 - 16 * (i % 4));
    r.tail = uint64_t(gram.size()) << 32 | number;
    return r;
  }
  void Units(char16_t* out) const {
    for (uint32_t i = 0, n = length(); i < n; ++i) out[i] = static_cast<char16_t>(k[i / 4] >> (48 - 16 * (i % 4)));
  }
};

// Sorts records by gram: a radix sort by the gram's length, then its units
// from the last to the first, a whole 16-bit unit per pass, skipping every
// digit that is the same in all records. A text uses few distinct units in
// each place of a gram, so a pass over 65,536 buckets touches few of them.
// The grams must be distinct (the tails' low words are not looked at).
// `scratch` takes as many records as `records`.
template <size_t W>
void SortByGram(std::vector<GramRecord<W>>& records, std::vector<GramRecord<W>>& scratch) {
  using Record = GramRecord<W>;
  const size_t n = records.size();
  constexpr size_t kUnits = 4 * W;
  constexpr size_t kUnitValues = size_t(1) << 16;
  auto length = [](const Record& r) -> size_t { return static_cast<uint8_t>(r.tail >> 32); };
  auto unit = [](const Record& r, size_t u) -> size_t { return static_cast<uint16_t>(r.k[u / 4] >> (48 - 16 * (u % 4))); };
  std::vector<size_t> lengthCounts(256, 0), unitCounts(kUnits * kUnitValues, 0);
  for (const Record& r : records) {
    ++lengthCounts[length(r)];
    for (size_t u = 0; u < kUnits; ++u) ++unitCounts[u * kUnitValues + unit(r, u)];
  }
  scratch.resize(n);
  Record* from = records.data();
  Record* to = scratch.data();
  auto pass = [&](size_t* counts, size_t values, auto&& digit) {
    if (std::any_of(counts, counts + values, [n](size_t k) { return k == n; })) return;  // one value: nothing moves
    size_t sum = 0;
    for (size_t v = 0; v < values; ++v) {
      const size_t here = counts[v];
      counts[v] = sum;
      sum += here;
    }
    for (size_t i = 0; i < n; ++i) to[counts[digit(from[i])]++] = from[i];
    std::swap(from, to);
  };
  pass(lengthCounts.data(), lengthCounts.size(), length);
  for (size_t u = kUnits; u-- > 0;) {
    pass(unitCounts.data() + u * kUnitValues, kUnitValues, [&unit, u](const Record& r) { return unit(r, u); });
  }
  if (from != records.data()) std::copy(from, from + n, records.data());
}

// The grams of a stretch of the walk, each with the items that hold it and
// where in each item's text it stands.
// Each gram's items are gathered as the walk reaches them: a table of the
// distinct grams (open addressing), and per gram a chain of slices in one
// byte pool, growing from 16 to 256 bytes, that holds (LEB128) per item its
// step from the one before (times two, plus one) and the first position,
// then (times two) each further position in that item. The walk's items
// come in order as a rule, so each gram's items come out in order without
// a sort, and a step takes a byte or two. Only the distinct grams are sorted, at Finish. The
// buffers keep their memory from one stretch to the next, so it is first
// touched once: on a loaded machine first touches cost more than the rest.
template <size_t W>
class GramBuffer {
 public:
  using Record = GramRecord<W>;

  explicit GramBuffer(uint64_t memoryLimit) : limit_(std::max(memoryLimit, kMinFullTextMemory)) {
    // Room for the most a stretch can hold; the memory is taken as it is
    // written.
    const size_t pool = static_cast<size_t>(std::min<uint64_t>(limit_, kMaxPool));
    const size_t distinct = static_cast<size_t>(std::min<uint64_t>(limit_ / kDistinctBytes, kMaxGrams));
    pool_.reserve(pool);
    sorted_.reserve(distinct);
    scratch_.reserve(distinct);
    platform::AdviseLargePages(pool_.data(), pool);
    platform::AdviseLargePages(sorted_.data(), distinct * sizeof(Record));
    platform::AdviseLargePages(scratch_.data(), distinct * sizeof(Record));
    Rehash(kMinSlots);
  }

  bool empty() const { return distinct_ == 0; }
  // Whether an item of up to `grams` grams still fits in the memory bound
  // (it always does in an empty buffer, an item is never split, unless it
  // is too large for the buffer's 32-bit places and counts). Each gram of
  // an item puts at most two numbers (5 bytes each) in its gram's chain: a
  // new gram takes a first slice; a chain takes a new slice when its slice
  // is full, the first one counted in `reserved_` when the slice before
  // has less room than a number left, the later ones (a gram many times
  // in one item) no larger than three times the bytes that filled the
  // slice before.
  bool Fits(size_t grams) const {
    const uint64_t g = gathered_ + grams, d = distinct_ + grams;
    const uint64_t pool = pool_.size() + reserved_ + grams * kOccurrenceBytes;
    if (g > kMaxGrams || pool > kMaxPool) return false;
    return empty() || pool + d * kDistinctBytes + SlotsFor(d) * sizeof(Entry) <= limit_;
  }

  // Gathers the grams of one item (the walk's next), at most `grams` of
  // them. They are looked up a few ahead of their turn, so that the
  // table's memory is on its way when it is needed.
  // forEachGram(add) calls add(gram, position) for each, in text order.
  template <typename Grams>
  void AddItem(uint32_t item, size_t grams, Grams&& forEachGram) {
    if (SlotsFor(distinct_ + grams) > table_.size()) Rehash(SlotsFor(distinct_ + grams));
    keys_.clear();
    forEachGram([&](std::u16string_view gram, uint32_t position) {
      Key key;
      key.r = Record::Of(gram, 0);
      key.home = Home(key.r.k, static_cast<uint32_t>(gram.size()));
      key.position = position;
      keys_.push_back(key);
    });
    // The table's slot 16 grams ahead; then 8 ahead, where the slot holds
    // the gram (as a rule), the end of its chain.
    constexpr size_t kAhead = 16, kPoolAhead = 8;
    const size_t n = keys_.size();
    for (size_t i = 0; i < std::min(kAhead, n); ++i) __builtin_prefetch(&table_[keys_[i].home], 1);
    for (size_t i = 0; i < n; ++i) {
      if (i + kAhead < n) __builtin_prefetch(&table_[keys_[i + kAhead].home], 1);
      if (i + kPoolAhead < n) {
        const Entry& e = table_[keys_[i + kPoolAhead].home];
        if (e.lengthCount != 0) __builtin_prefetch(pool_.data() + e.at, 1);
      }
      Add(keys_[i], item);
    }
  }

  // Orders the distinct grams. Then size(), Gram(i) and Items(i).
  void Finish() {
    sorted_.clear();
    for (size_t s = 0; s < table_.size(); ++s) {
      const Entry& e = table_[s];
      if (e.lengthCount == 0) continue;
      Record r;
      std::copy(e.k, e.k + W, r.k);
      r.tail = uint64_t(e.lengthCount & kLengthMask) << 32 | s;
      sorted_.push_back(r);
    }
    SortByGram(sorted_, scratch_);
  }
  size_t size() const { return sorted_.size(); }
  const Record& Gram(size_t i) const { return sorted_[i]; }
  // The items of gram i, ascending, without repeats, and the positions of
  // the gram in each: those of items[t] are positions[starts[t]] up to
  // positions[starts[t + 1]]. False (starts and positions empty) when the
  // positions cannot be told apart (a walk out of order).
  bool Items(size_t i, std::vector<uint32_t>& items, std::vector<uint32_t>& starts,
             std::vector<uint32_t>& positions) const {
    const Entry& e = table_[sorted_[i].number()];
    const uint32_t count = e.lengthCount >> kLengthBits;
    items.resize(count);
    starts.resize(count + 1);
    positions.clear();
    const uint8_t* pool = pool_.data();
    uint32_t at = e.head, end = e.head + kFirstSlice - 4, level = 0, item = 0;
    // A slice's last four bytes lead to the next slice.
    auto byte = [&](uint8_t& b) {
      if (at == end) {
        at = LoadU32LE(pool + end);
        level = std::min(level + 1, kTopLevel);
        end = at + (kFirstSlice << level) - 4;
      }
      b = pool[at++];
      return true;
    };
    auto next = [&] {
      uint64_t v = 0;
      TakeLeb128(byte, v);  // our own bytes: always whole
      return v;
    };
    // The chain ends where the next number would go.
    for (uint32_t t = 0; at != e.at;) {
      const uint64_t v = next();
      if (v & 1) {
        item += static_cast<uint32_t>(v >> 1);
        items[t] = item;
        starts[t++] = static_cast<uint32_t>(positions.size());
        positions.push_back(static_cast<uint32_t>(next()));
      } else {
        positions.push_back(static_cast<uint32_t>(v >> 1));
      }
    }
    starts[count] = static_cast<uint32_t>(positions.size());
    // A walk out of order (rare) leaves the items unsorted, or an item
    // twice: their positions are then not kept.
    if (!std::is_sorted(items.begin(), items.end(), std::less_equal<uint32_t>())) {
      std::sort(items.begin(), items.end());
      items.erase(std::unique(items.begin(), items.end()), items.end());
      starts.clear();
      positions.clear();
      return false;
    }
    return true;
  }

  // Empty again, for the walk's next stretch; the memory is kept.
  void Clear() {
    pool_.clear();
    sorted_.clear();
    distinct_ = gathered_ = reserved_ = 0;
    std::fill(table_.begin(), table_.end(), Entry{});
  }
  // The memory goes.
  void Release() {
    pool_ = {};
    sorted_ = {};
    scratch_ = {};
    table_ = {};
  }

 private:
  // One distinct gram: its units as in Record, the item it was last
  // gathered for, its count of items << kLengthBits | its length, and its
  // chain of slices: where it begins, where the next byte goes, where the
  // current slice's bytes end (the next slice's place follows, 4 bytes)
  // and that slice's level. A count of zero: a free slot of the table.
  struct alignas(32) Entry {
    uint64_t k[W];
    uint32_t last;
    uint32_t lengthCount;
    uint32_t head, at, end, level;
  };
  static constexpr uint32_t kLengthBits = 4;
  static constexpr uint32_t kLengthMask = (1u << kLengthBits) - 1;
  static_assert(kMaxFullTextGram <= kLengthMask);
  // A gram's count has the bits above its length.
  static constexpr uint64_t kMaxGrams = (uint64_t(1) << (32 - kLengthBits)) - 1;
  // Slices of 16 << level bytes, the last four the next slice's place.
  // An entry's level has kReserved when its next slice is counted in
  // reserved_.
  static constexpr uint32_t kFirstSlice = 16;
  static constexpr uint32_t kTopLevel = 4;
  static constexpr uint32_t kLevelMask = 0xFF, kReserved = 0x100;
  static constexpr uint32_t kMaxSlice = kFirstSlice << kTopLevel;
  // The most one gram of an item can add to the pool (see Fits).
  static constexpr uint64_t kOccurrenceBytes = kFirstSlice + kMaxSlice + 3 * 10;
  // Pool places are 32-bit.
  static constexpr uint64_t kMaxPool = uint64_t(UINT32_MAX) - kMaxSlice;
  // Memory per distinct gram (its record to sort and the sort's scratch),
  // besides its slices and the table.
  static constexpr uint64_t kDistinctBytes = 2 * sizeof(Record);
  static constexpr size_t kMinSlots = 64;

  // The table's size for d distinct grams: at most half full.
  static size_t SlotsFor(uint64_t d) {
    size_t slots = kMinSlots;
    while (slots < 2 * d) slots *= 2;
    return slots;
  }
  // The table's slot where a gram's search begins.
  size_t Home(const uint64_t* k, uint32_t length) const {
    uint64_t h = length * 0x9E3779B97F4A7C15ull;
    for (size_t i = 0; i < W; ++i) h = (h ^ k[i]) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h >> (64 - slotBits_));
  }

  void Rehash(size_t slots) {
    std::vector<Entry> old = std::move(table_);
    table_.assign(slots, Entry{});
    slotBits_ = static_cast<uint32_t>(std::countr_zero(slots));
    const size_t mask = slots - 1;
    for (const Entry& e : old) {
      if (e.lengthCount == 0) continue;
      size_t s = Home(e.k, e.lengthCount & kLengthMask);
      while (table_[s].lengthCount != 0) s = (s + 1) & mask;
      table_[s] = e;
    }
  }

  // Put at the end of a slice.
  [[gnu::noinline]] void PutAcross(Entry& e, uint64_t v) {
    EmitLeb128(v, [&](uint8_t b) {
      if (e.at == e.end) {
        const uint32_t level = std::min((e.level & kLevelMask) + 1, kTopLevel);
        if (e.level & kReserved) reserved_ -= kFirstSlice << level;
        e.level = level;
        const uint32_t next = NewSlice(level);
        StoreU32LE(pool_.data() + e.end, next);
        e.at = next;
        e.end = next + (kFirstSlice << level) - 4;
      }
      pool_[e.at++] = b;
    });
  }

  uint32_t NewSlice(uint32_t level) {
    const size_t at = pool_.size();
    pool_.resize(at + (kFirstSlice << level));
    return static_cast<uint32_t>(at);
  }
  // Appends v to the entry's chain: at once where the slice has room for
  // five bytes and v takes no more (nearly always: steps and positions
  // fit 33 bits), else a byte at a time on into the next slice.
  void Put(Entry& e, uint64_t v) {
    constexpr uint64_t kFiveBytes = uint64_t{1} << 35;  // values below take five bytes at most
    if (e.end - e.at >= 5 && v < kFiveBytes) [[likely]] {
      e.at = static_cast<uint32_t>(PutLeb128(pool_.data() + e.at, v) - pool_.data());
    } else {
      PutAcross(e, v);
    }
    if (e.end - e.at < 5 && !(e.level & kReserved)) {
      e.level |= kReserved;
      reserved_ += kFirstSlice << std::min((e.level & kLevelMask) + 1, kTopLevel);
    }
  }

  // A gram of an item, and its slot in the table.
  struct Key {
    Record r;
    size_t home;
    uint32_t position;
  };
  void Add(const Key& gram, uint32_t item) {
    const Record& key = gram.r;
    const uint32_t length = key.length();
    const size_t mask = table_.size() - 1;
    for (size_t s = gram.home;; s = (s + 1) & mask) {
      Entry& e = table_[s];
      if (e.lengthCount == 0) {
        std::copy(key.k, key.k + W, e.k);
        e.last = item;
        e.lengthCount = 1u << kLengthBits | length;
        e.head = e.at = NewSlice(0);
        e.end = e.head + kFirstSlice - 4;
        e.level = 0;
        Put(e, uint64_t(item) << 1 | 1);
        Put(e, gram.position);
        ++distinct_;
        ++gathered_;
        return;
      }
      if ((e.lengthCount & kLengthMask) != length || !std::equal(key.k, key.k + W, e.k)) continue;
      if (e.last != item) {
        Put(e, uint64_t(item - e.last) << 1 | 1);  // modulo 2^32 when the walk goes back
        Put(e, gram.position);
        e.last = item;
        e.lengthCount += 1u << kLengthBits;
        ++gathered_;
      } else {
        Put(e, uint64_t(gram.position) << 1);  // the gram again in the same item
      }
      return;
    }
  }

  uint64_t limit_;
  uint64_t distinct_ = 0, gathered_ = 0;  // grams, (gram, item) pairs
  uint64_t reserved_ = 0;                  // bytes of slices to come (see Fits)
  std::vector<uint8_t> pool_;              // the slices
  std::vector<Entry> table_;
  std::vector<Key> keys_;  // of the item being gathered
  std::vector<Record> sorted_, scratch_;   // the distinct grams, sorted at Finish
  uint32_t slotBits_ = 0;
};

// ---- Runs on disk ----
// A run: the distinct grams of one buffer in order, each as
//   u8 length L, L units (u16, little-endian), u32 count m, m item ids
//   (u32, ascending), u32 count of positions P (kUnknownPositions: none
//   kept), then when known m counts (u32, the positions of each item) and
//   the P positions (u32).

constexpr uint32_t kUnknownPositions = UINT32_MAX;

constexpr size_t kRunReadBuffer = size_t(256) << 10;

// Writes the buffer (finished) as a run.
template <size_t W>
bool WriteRun(const GramBuffer<W>& grams, platform::ScratchFile& file) {
  uint8_t head[1 + 2 * kMaxFullTextGram + 4];
  std::vector<uint8_t> ids;
  std::vector<uint32_t> items, starts, positions;
  char16_t units[4 * W];
  for (size_t i = 0; i < grams.size(); ++i) {
    const GramRecord<W>& gram = grams.Gram(i);
    const bool known = grams.Items(i, items, starts, positions);
    const uint32_t length = gram.length();
    gram.Units(units);
    ByteWriter w(head, sizeof head);
    w.U8(static_cast<uint8_t>(length));
    for (uint32_t u = 0; u < length; ++u) w.U16LE(units[u]);
    w.U32LE(static_cast<uint32_t>(items.size()));
    const size_t m = items.size();
    ids.resize(4 * m + 4 + (known ? 4 * (m + positions.size()) : 0));
    uint8_t* p = ids.data();
    for (size_t t = 0; t < m; ++t, p += 4) StoreU32LE(p, items[t]);
    StoreU32LE(p, known ? static_cast<uint32_t>(positions.size()) : kUnknownPositions);
    p += 4;
    if (known) {
      for (size_t t = 0; t < m; ++t, p += 4) StoreU32LE(p, starts[t + 1] - starts[t]);
      for (uint32_t v : positions) {
        StoreU32LE(p, v);
        p += 4;
      }
    }
    if (!file.Append(head, 1 + 2 * length + 4) || !file.Append(ids.data(), ids.size())) return false;
  }
  return file.Finish();
}

// Reads one run back, gram by gram, as postings of one dictionary.
class RunReader : public IndexPostingSource {
 public:
  RunReader(const platform::ScratchFile& file, uint32_t dicId) : file_(file), group_{dicId, nullptr, 0} {}

  bool Next(std::u16string_view& key, std::span<const PostingGroup>& groups) override {
    if (failed_ || pos_ == file_.size()) return false;
    uint8_t length;
    if (!Read(&length, 1) || length == 0 || length > kMaxFullTextGram) return Fail();
    uint8_t units[2 * kMaxFullTextGram];
    if (!Read(units, 2u * length)) return Fail();
    key_.resize(length);
    for (size_t i = 0; i < length; ++i) key_[i] = static_cast<char16_t>(LoadU16LE(units + 2 * i));
    uint8_t count[4];
    if (!Read(count, 4)) return Fail();
    const uint32_t m = LoadU32LE(count);
    // Item ids: four bytes each, all of them still in the run.
    if (m == 0 || m > (file_.size() - pos_) / 4) return Fail();
    ids_.resize(m);
    for (uint32_t i = 0; i < m; ++i) {
      if (!Read(count, 4)) return Fail();
      ids_[i] = LoadU32LE(count);
    }
    if (!Read(count, 4)) return Fail();
    const uint32_t total = LoadU32LE(count);
    group_.posStarts = group_.positions = nullptr;
    if (total != kUnknownPositions) {
      // Counts and positions: four bytes each, all of them still in the run.
      if (uint64_t(m) + total > (file_.size() - pos_) / 4) return Fail();
      starts_.resize(m + 1);
      starts_[0] = 0;
      for (uint32_t i = 0; i < m; ++i) {
        if (!Read(count, 4)) return Fail();
        const uint64_t end = uint64_t(starts_[i]) + LoadU32LE(count);
        if (end > total) return Fail();
        starts_[i + 1] = static_cast<uint32_t>(end);
      }
      if (starts_[m] != total) return Fail();
      positions_.resize(total);
      for (uint32_t i = 0; i < total; ++i) {
        if (!Read(count, 4)) return Fail();
        positions_[i] = LoadU32LE(count);
      }
      group_.posStarts = starts_.data();
      group_.positions = positions_.data();
    }
    key = key_;
    group_.ids = ids_.data();
    group_.count = ids_.size();
    groups = std::span<const PostingGroup>(&group_, 1);
    return true;
  }
  bool failed() const override { return failed_; }

 private:
  bool Fail() {
    failed_ = true;
    return false;
  }
  bool Read(void* out, size_t n) {
    auto* p = static_cast<uint8_t*>(out);
    while (n > 0) {
      if (begin_ == end_) {
        if (buffer_.empty()) buffer_.resize(kRunReadBuffer);
        const size_t got = file_.ReadAt(pos_, buffer_.data(), buffer_.size());
        if (got == 0) return false;
        begin_ = 0;
        end_ = got;
      }
      const size_t take = std::min(n, end_ - begin_);
      std::memcpy(p, buffer_.data() + begin_, take);
      begin_ += take;
      pos_ += take;
      p += take;
      n -= take;
    }
    return true;
  }

  const platform::ScratchFile& file_;
  std::vector<uint8_t> buffer_;
  size_t begin_ = 0, end_ = 0;
  uint64_t pos_ = 0;  // of the next byte handed out
  std::u16string key_;
  std::vector<uint32_t> ids_, starts_, positions_;
  PostingGroup group_;
  bool failed_ = false;
};

// The runs of one build merged into one source; owns them.
class RunsSource : public IndexPostingSource {
 public:
  RunsSource(std::vector<std::unique_ptr<platform::ScratchFile>> runs, uint32_t dicId) : runs_(std::move(runs)) {
    std::vector<IndexPostingSource*> sources;
    for (const auto& run : runs_) {
      readers_.push_back(std::make_unique<RunReader>(*run, dicId));
      sources.push_back(readers_.back().get());
    }
    merged_ = std::make_unique<MergedPostingSource>(std::move(sources));
  }
  bool Next(std::u16string_view& key, std::span<const PostingGroup>& groups) override {
    return merged_->Next(key, groups);
  }
  bool failed() const override { return merged_->failed(); }

 private:
  std::vector<std::unique_ptr<platform::ScratchFile>> runs_;
  std::vector<std::unique_ptr<RunReader>> readers_;
  std::unique_ptr<MergedPostingSource> merged_;
};

template <size_t W>
class BufferSource : public IndexPostingSource {
 public:
  BufferSource(const GramBuffer<W>& grams, uint32_t dicId) : grams_(grams), group_{dicId, nullptr, 0} {}
  bool Next(std::u16string_view& key, std::span<const PostingGroup>& groups) override {
    if (next_ >= grams_.size()) return false;
    const GramRecord<W>& gram = grams_.Gram(next_);
    const bool known = grams_.Items(next_, items_, starts_, positions_);
    ++next_;
    group_.posStarts = known ? starts_.data() : nullptr;
    group_.positions = known ? positions_.data() : nullptr;
    char16_t units[4 * W];
    gram.Units(units);
    key_.assign(units, gram.length());
    key = key_;
    group_.ids = items_.data();
    group_.count = items_.size();
    groups = std::span<const PostingGroup>(&group_, 1);
    return true;
  }

 private:
  const GramBuffer<W>& grams_;
  size_t next_ = 0;
  std::u16string key_;
  std::vector<uint32_t> items_, starts_, positions_;
  PostingGroup group_;
};

template <size_t W>
bool Build(CVRDictionary& dictionary, uint32_t n, uint32_t dictionaryId, const std::string& indexFolder,
           IndexSink& sink, uint64_t memoryLimit, FullTextBuildStats& stats) {
  GramBuffer<W> grams(memoryLimit);
  std::vector<std::unique_ptr<platform::ScratchFile>> runs;

  // The buffer, sorted, as one more run on disk (counted in the stats
  // unless it is the one run of grams that fitted their memory).
  auto spill = [&](bool counted) {
    grams.Finish();
    auto run = std::make_unique<platform::ScratchFile>();
    if (!run->Create(indexFolder) || !WriteRun(grams, *run)) return false;
    runs.push_back(std::move(run));
    grams.Clear();
    if (counted) ++stats.runs;
    return true;
  };

  uint32_t item = 0;
  if (!dictionary.GetItemAt(0, &item)) return true;
  std::u16string text, unescaped, normal;
  // A walk can visit at most every item id once; one that goes on longer
  // goes round in a circle.
  for (uint64_t steps = 0;; ++steps) {
    if (steps > UINT32_MAX) return false;
    dictionary.GetPlainText(item, text);
    const bool counted = !text.empty();
    if (counted) {
      UnescapeHtmlWide(text, unescaped);
      NormalizeIndexText(unescaped, normal);
      // A text of L units has at most L grams. One too large for even an
      // empty buffer fails the build.
      if (!grams.Fits(normal.size()) && (grams.empty() || !spill(true) || !grams.Fits(normal.size()))) return false;
      grams.AddItem(item, normal.size(), [&](auto&& add) {
        ForEachFullTextGram(normal, n, FullTextGrams::kIndexWords, [&](std::u16string_view g) {
          add(g, static_cast<uint32_t>(g.data() - normal.data()));
          ++stats.grams;
        });
      });
      ++stats.items;
    }
    uint32_t next = 0;
    if (!dictionary.GetNextItem(item, &next)) break;
    item = next;
    if (counted) StepMainProgress(25);
  }

  if (runs.empty() && grams.empty()) return true;  // no gram at all
  if (!grams.empty() && !spill(!runs.empty())) return false;
  grams.Release();  // the memory goes before the merge
  return sink.AddPostings(dictionaryId, kIndexFullText, std::make_unique<RunsSource>(std::move(runs), dictionaryId), 0);
}

}  // namespace

bool MakeFullTextIndex(CVRDictionary& dictionary, uint32_t n, uint32_t dictionaryId, const std::string& indexFolder,
                       IndexSink& sink, uint64_t memoryLimit, FullTextBuildStats* stats) {
  FullTextBuildStats local;
  FullTextBuildStats& s = stats ? *stats : local;
  s = FullTextBuildStats();
  n = ClampFullTextGram(n);
  // Readers throw (integer codes among them) and memory can run out: either
  // is this dictionary's failure, and what the runs held goes with them.
  try {
    if (n <= 4) return Build<1>(dictionary, n, dictionaryId, indexFolder, sink, memoryLimit, s);
    if (n <= 8) return Build<2>(dictionary, n, dictionaryId, indexFolder, sink, memoryLimit, s);
    return Build<3>(dictionary, n, dictionaryId, indexFolder, sink, memoryLimit, s);
  } catch (...) {
    return false;
  }
}

bool MakeFullTextIndex(CVRDictionary& dictionary, uint32_t n, uint32_t dictionaryId, const std::string& indexFolder,
                       uint64_t memoryLimit, FullTextBuildStats* stats) {
  // A batch of this one dictionary, written as the index run writes it.
  IndexMergeBatch batch(indexFolder);
  return MakeFullTextIndex(dictionary, n, dictionaryId, indexFolder, batch, memoryLimit, stats) && batch.Flush();
}
