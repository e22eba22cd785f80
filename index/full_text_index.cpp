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
#include "platform/large_pages.h"
#include "platform/scratch_file.h"

namespace {

// One (gram, item) pair as W 64-bit words of code units, four to a word,
// first unit highest, unused units zero; then the gram's length and the
// item id in one word. Comparing the words in order gives the order of the
// index files: zero padding sorts below every unit, and the length breaks
// the tie between a gram and the same gram with zero units after it.
template <size_t W>
struct GramRecord {
  uint64_t k[W];
  uint64_t tail;  // length << 32 | item id

  friend bool operator<(const GramRecord& a, const GramRecord& b) {
    for (size_t i = 0; i < W; ++i) {
      if (a.k[i] != b.k[i]) return a.k[i] < b.k[i];
    }
    return a.tail < b.tail;
  }
  friend bool operator==(const GramRecord& a, const GramRecord& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
  }
  bool SameGram(const GramRecord& b) const {
    for (size_t i = 0; i < W; ++i) {
      if (k[i] != b.k[i]) return false;
    }
    return (tail >> 32) == (b.tail >> 32);
  }
  uint32_t item() const { return static_cast<uint32_t>(tail); }
  uint32_t length() const { return static_cast<uint32_t>(tail >> 32); }

  static GramRecord Of(std::u16string_view gram, uint32_t item) {
    GramRecord r{};
    for (size_t i = 0; i < gram.size(); ++i) r.k[i / 4] |= uint64_t(gram[i]) << (48 - 16 * (i % 4));
    r.tail = uint64_t(gram.size()) << 32 | item;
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

// The grams of a stretch of the walk, each with the items that hold it.
// Each gram's items are gathered as the walk reaches them: a table of the
// distinct grams (open addressing over their ids) and, per gram gathered, a
// 4-byte gram id, with the items' boundaries beside. The walk's items come
// in order as a rule, so each gram's items come out in order without a
// sort; only the distinct grams are sorted, at Finish, and the items then
// move once into their grams' places. The buffers keep their memory from
// one stretch to the next, so it is first touched once.
template <size_t W>
class GramBuffer {
 public:
  using Record = GramRecord<W>;

  explicit GramBuffer(uint64_t memoryLimit) : limit_(std::max(memoryLimit, kMinFullTextMemory)) {
    // Room for the most a stretch can hold; the memory is taken as it is
    // written.
    const size_t grams = static_cast<size_t>(std::min<uint64_t>(limit_ / kGramBytes, kMaxGrams));
    const size_t distinct = static_cast<size_t>(std::min<uint64_t>(limit_ / kDistinctBytes, grams));
    ids_.reserve(grams);
    items_.reserve(grams);
    entries_.reserve(distinct);
    sorted_.reserve(distinct);
    scratch_.reserve(distinct);
    platform::AdviseLargePages(ids_.data(), grams * sizeof(uint32_t));
    platform::AdviseLargePages(items_.data(), grams * sizeof(uint32_t));
    platform::AdviseLargePages(entries_.data(), distinct * sizeof(Entry));
    platform::AdviseLargePages(sorted_.data(), distinct * sizeof(Record));
    platform::AdviseLargePages(scratch_.data(), distinct * sizeof(Record));
    Rehash(kMinSlots);
  }

  bool empty() const { return ids_.empty(); }
  // Whether an item of up to `grams` grams still fits in the memory bound
  // (it always does in an empty buffer: an item is never split).
  bool Fits(size_t grams) const {
    if (empty()) return true;
    const uint64_t g = ids_.size() + grams, d = entries_.size() + grams;
    if (g > kMaxGrams) return false;
    return g * kGramBytes + d * kDistinctBytes + SlotsFor(d) * sizeof(uint64_t) <= limit_;
  }

  // Gathers the grams of one item (the walk's next).
  template <typename Grams>
  void AddItem(uint32_t item, Grams&& forEachGram) {
    forEachGram([&](std::u16string_view gram) {
      if (entries_.size() * 2 >= slots_.size()) Rehash(slots_.size() * 2);
      Add(gram, item);
    });
    bounds_.push_back({item, static_cast<uint32_t>(ids_.size())});
  }

  // Orders the distinct grams and puts each one's items in place, in
  // ascending order without repeats. Then size(), Gram(i) and Items(i).
  void Finish() {
    sorted_.clear();
    for (size_t id = 0; id < entries_.size(); ++id) {
      Record r;
      std::copy(entries_[id].k, entries_[id].k + W, r.k);
      r.tail = uint64_t(entries_[id].lengthCount & kLengthMask) << 32 | id;
      sorted_.push_back(r);
    }
    SortByGram(sorted_, scratch_);
    // Each gram's place, in the grams' order; `last` becomes the place of
    // the gram's next item.
    uint32_t place = 0;
    for (const Record& r : sorted_) {
      Entry& e = entries_[r.item()];
      e.last = place;
      place += e.lengthCount >> kLengthBits;
    }
    items_.resize(ids_.size());
    size_t g = 0;
    for (const Bound& b : bounds_) {
      for (; g < b.end; ++g) items_[entries_[ids_[g]].last++] = b.item;
    }
    // A walk out of order (rare) leaves some grams' items unsorted, or an
    // item twice: those are put right here. `last` becomes where the
    // gram's items begin, the count how many are left.
    place = 0;
    for (const Record& r : sorted_) {
      Entry& e = entries_[r.item()];
      uint32_t count = e.lengthCount >> kLengthBits;
      uint32_t* first = items_.data() + place;
      place += count;
      if (!std::is_sorted(first, first + count, std::less_equal<uint32_t>())) {
        std::sort(first, first + count);
        count = static_cast<uint32_t>(std::unique(first, first + count) - first);
      }
      e.last = static_cast<uint32_t>(first - items_.data());
      e.lengthCount = count << kLengthBits | (e.lengthCount & kLengthMask);
    }
  }
  size_t size() const { return sorted_.size(); }
  const Record& Gram(size_t i) const { return sorted_[i]; }
  std::span<const uint32_t> Items(size_t i) const {
    const Entry& e = entries_[sorted_[i].item()];
    return {items_.data() + e.last, e.lengthCount >> kLengthBits};
  }

  // Empty again, for the walk's next stretch; the memory is kept.
  void Clear() {
    ids_.clear();
    items_.clear();
    bounds_.clear();
    entries_.clear();
    sorted_.clear();
    std::fill(slots_.begin(), slots_.end(), 0);
  }
  // The memory goes.
  void Release() {
    ids_ = {};
    items_ = {};
    bounds_ = {};
    entries_ = {};
    sorted_ = {};
    scratch_ = {};
    slots_ = {};
  }

 private:
  // One distinct gram: its units as in Record, the item it was last
  // gathered for, and its count of items << kLengthBits | its length.
  struct Entry {
    uint64_t k[W];
    uint32_t last;
    uint32_t lengthCount;
  };
  struct Bound {
    uint32_t item;
    uint32_t end;  // of the item's gram ids
  };
  static constexpr uint32_t kLengthBits = 4;
  static constexpr uint32_t kLengthMask = (1u << kLengthBits) - 1;
  static_assert(kMaxFullTextGram <= kLengthMask);
  // A gram's count has the bits above its length.
  static constexpr uint64_t kMaxGrams = (uint64_t(1) << (32 - kLengthBits)) - 1;
  // Memory per gram gathered (its id, then its item in place), and per
  // distinct gram (its entry, its record to sort and the sort's scratch),
  // besides the table's slots.
  static constexpr uint64_t kGramBytes = 2 * sizeof(uint32_t);
  static constexpr uint64_t kDistinctBytes = sizeof(Entry) + 2 * sizeof(Record);
  static constexpr size_t kMinSlots = 1024;

  // The table's size for d distinct grams: at most half full.
  static size_t SlotsFor(uint64_t d) {
    size_t slots = kMinSlots;
    while (slots < 2 * d) slots *= 2;
    return slots;
  }
  static uint64_t Hash(const uint64_t* k, uint32_t length) {
    uint64_t h = length * 0x9E3779B97F4A7C15ull;
    for (size_t i = 0; i < W; ++i) h = (h ^ k[i]) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 32);
  }
  // A slot: the gram's hash in the high word, its id + 1 in the low word
  // (zero: free). The hash's top bits choose the slot.
  size_t Home(uint64_t slot) const { return static_cast<size_t>(slot >> 32) >> (32 - slotBits_); }

  void Rehash(size_t slots) {
    std::vector<uint64_t> old = std::move(slots_);
    slots_.assign(slots, 0);
    slotBits_ = static_cast<uint32_t>(std::countr_zero(slots));
    const size_t mask = slots - 1;
    for (uint64_t slot : old) {
      if (slot == 0) continue;
      size_t s = Home(slot);
      while (slots_[s] != 0) s = (s + 1) & mask;
      slots_[s] = slot;
    }
  }

  void Add(std::u16string_view gram, uint32_t item) {
    const Record key = Record::Of(gram, 0);
    const uint32_t length = static_cast<uint32_t>(gram.size());
    const uint64_t hash = Hash(key.k, length) & ~uint64_t(0xFFFFFFFF);
    const size_t mask = slots_.size() - 1;
    for (size_t s = Home(hash);; s = (s + 1) & mask) {
      const uint64_t slot = slots_[s];
      if (slot == 0) {
        const uint32_t id = static_cast<uint32_t>(entries_.size());
        Entry e;
        std::copy(key.k, key.k + W, e.k);
        e.last = item;
        e.lengthCount = 1u << kLengthBits | length;
        entries_.push_back(e);
        slots_[s] = hash | (id + 1);
        ids_.push_back(id);
        return;
      }
      if ((slot & ~uint64_t(0xFFFFFFFF)) != hash) continue;
      const uint32_t id = static_cast<uint32_t>(slot) - 1;
      Entry& e = entries_[id];
      if ((e.lengthCount & kLengthMask) != length || !std::equal(key.k, key.k + W, e.k)) continue;
      if (e.last != item) {  // a repeat within the item goes
        e.last = item;
        e.lengthCount += 1u << kLengthBits;
        ids_.push_back(id);
      }
      return;
    }
  }

  uint64_t limit_;
  std::vector<uint32_t> ids_;    // per gram gathered, the distinct gram's id
  std::vector<uint32_t> items_;  // at Finish: the items, gram by gram
  std::vector<Bound> bounds_;
  std::vector<Entry> entries_;   // by id
  std::vector<Record> sorted_, scratch_;  // the distinct grams, sorted at Finish
  std::vector<uint64_t> slots_;
  uint32_t slotBits_ = 0;
};

// ---- Runs on disk ----
// A run: the distinct grams of one buffer in order, each as
//   u8 length L, L units (u16, little-endian), u32 count m, m item ids
//   (u32, ascending).

constexpr size_t kRunReadBuffer = size_t(256) << 10;

// Writes the buffer (finished) as a run.
template <size_t W>
bool WriteRun(const GramBuffer<W>& grams, platform::ScratchFile& file) {
  uint8_t head[1 + 2 * kMaxFullTextGram + 4];
  std::vector<uint8_t> ids;
  char16_t units[4 * W];
  for (size_t i = 0; i < grams.size(); ++i) {
    const GramRecord<W>& gram = grams.Gram(i);
    const std::span<const uint32_t> items = grams.Items(i);
    const uint32_t length = gram.length();
    gram.Units(units);
    ByteWriter w(head, sizeof head);
    w.U8(static_cast<uint8_t>(length));
    for (uint32_t u = 0; u < length; ++u) w.U16LE(units[u]);
    w.U32LE(static_cast<uint32_t>(items.size()));
    ids.resize(items.size() * 4);
    for (size_t t = 0; t < items.size(); ++t) StoreU32LE(ids.data() + 4 * t, items[t]);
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
  std::vector<uint32_t> ids_;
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

// The grams of a finished buffer as postings of one dictionary.
template <size_t W>
class BufferSource : public IndexPostingSource {
 public:
  BufferSource(const GramBuffer<W>& grams, uint32_t dicId) : grams_(grams), group_{dicId, nullptr, 0} {}
  bool Next(std::u16string_view& key, std::span<const PostingGroup>& groups) override {
    if (next_ >= grams_.size()) return false;
    const GramRecord<W>& gram = grams_.Gram(next_);
    const std::span<const uint32_t> items = grams_.Items(next_);
    ++next_;
    char16_t units[4 * W];
    gram.Units(units);
    key_.assign(units, gram.length());
    key = key_;
    group_.ids = items.data();
    group_.count = items.size();
    groups = std::span<const PostingGroup>(&group_, 1);
    return true;
  }

 private:
  const GramBuffer<W>& grams_;
  size_t next_ = 0;
  std::u16string key_;
  PostingGroup group_;
};

template <size_t W>
bool Build(CVRDictionary& dictionary, uint32_t n, uint32_t dictionaryId, const std::string& indexFolder,
           IndexSink& sink, uint64_t memoryLimit, FullTextBuildStats& stats) {
  GramBuffer<W> grams(memoryLimit);
  std::vector<std::unique_ptr<platform::ScratchFile>> runs;

  // The buffer, sorted, as one more run on disk.
  auto spill = [&] {
    grams.Finish();
    auto run = std::make_unique<platform::ScratchFile>();
    if (!run->Create(indexFolder) || !WriteRun(grams, *run)) return false;
    runs.push_back(std::move(run));
    grams.Clear();
    ++stats.runs;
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
      // A text of L units has at most L grams.
      if (!grams.Fits(normal.size()) && !spill()) return false;
      grams.AddItem(item, [&](auto&& add) {
        ForEachFullTextGram(normal, n, FullTextGrams::kIndexWords, [&](std::u16string_view g) {
          add(g);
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
  if (runs.empty() && !sink.HoldsPostings()) {
    // Merged now: straight from the buffer, which outlives the merge.
    grams.Finish();
    return sink.AddPostings(dictionaryId, kIndexFullText, std::make_unique<BufferSource<W>>(grams, dictionaryId), 0);
  }
  if (!grams.empty() && !spill()) return false;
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
  MergeNowSink sink(indexFolder);
  return MakeFullTextIndex(dictionary, n, dictionaryId, indexFolder, sink, memoryLimit, stats);
}
