#include "index/full_text_index.h"

#include <algorithm>
#include <cstring>
#include <memory>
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

// ---- Runs on disk ----
// A run: the distinct grams of one buffer in order, each as
//   u8 length L, L units (u16, little-endian), u32 count m, m item ids
//   (u32, ascending).

constexpr size_t kRunReadBuffer = size_t(256) << 10;

template <size_t W>
bool WriteRun(const GramRecord<W>* records, size_t n, platform::ScratchFile& file) {
  uint8_t head[1 + 2 * kMaxFullTextGram + 4];
  std::vector<uint8_t> ids;
  char16_t units[4 * W];
  for (size_t i = 0; i < n;) {
    size_t j = i + 1;
    while (j < n && records[j].SameGram(records[i])) ++j;
    const uint32_t length = records[i].length();
    records[i].Units(units);
    ByteWriter w(head, sizeof head);
    w.U8(static_cast<uint8_t>(length));
    for (uint32_t u = 0; u < length; ++u) w.U16LE(units[u]);
    w.U32LE(static_cast<uint32_t>(j - i));
    ids.resize((j - i) * 4);
    for (size_t t = i; t < j; ++t) StoreU32LE(ids.data() + 4 * (t - i), records[t].item());
    if (!file.Append(head, 1 + 2 * length + 4) || !file.Append(ids.data(), ids.size())) return false;
    i = j;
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

// The sorted, repeat-free records of one buffer as postings of one
// dictionary.
template <size_t W>
class RecordSource : public IndexPostingSource {
 public:
  RecordSource(const GramRecord<W>* records, size_t n, uint32_t dicId)
      : records_(records), n_(n), group_{dicId, nullptr, 0} {}
  bool Next(std::u16string_view& key, std::span<const PostingGroup>& groups) override {
    if (next_ >= n_) return false;
    const size_t i = next_;
    size_t j = i + 1;
    while (j < n_ && records_[j].SameGram(records_[i])) ++j;
    char16_t units[4 * W];
    records_[i].Units(units);
    key_.assign(units, records_[i].length());
    ids_.clear();
    for (size_t t = i; t < j; ++t) ids_.push_back(records_[t].item());
    next_ = j;
    key = key_;
    group_.ids = ids_.data();
    group_.count = ids_.size();
    groups = std::span<const PostingGroup>(&group_, 1);
    return true;
  }

 private:
  const GramRecord<W>* records_;
  size_t n_;
  size_t next_ = 0;
  std::u16string key_;
  std::vector<uint32_t> ids_;
  PostingGroup group_;
};

// Sorts the records by gram, then item, and drops repeats. A stable radix
// sort by the gram (its length first, then its units from the last to the
// first, a whole 16-bit unit per pass), skipping every digit that is the
// same in all records, keeps the items of each gram in the order they were
// gathered: the walk's order, which is ascending as a rule; a gram whose
// items are not is sorted on its own. A text uses few distinct units in
// each place of a gram, so a pass over 65,536 buckets touches few of them,
// and it takes half the passes of a byte at a time. `scratch` takes as many
// records as `records`.
template <size_t W>
void SortUnique(std::vector<GramRecord<W>>& records, std::vector<GramRecord<W>>& scratch) {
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
  // Each gram's items in order; repeats (an item gathered twice) dropped.
  for (size_t i = 0; i < n;) {
    size_t j = i + 1;
    bool ordered = true;
    while (j < n && records[j].SameGram(records[i])) {
      ordered = ordered && !(records[j] < records[j - 1]);
      ++j;
    }
    if (!ordered) std::sort(records.begin() + static_cast<std::ptrdiff_t>(i), records.begin() + static_cast<std::ptrdiff_t>(j));
    i = j;
  }
  records.erase(std::unique(records.begin(), records.end()), records.end());
}

template <size_t W>
bool Build(CVRDictionary& dictionary, uint32_t n, uint32_t dictionaryId, const std::string& indexFolder,
           IndexSink& sink, uint64_t memoryLimit, FullTextBuildStats& stats) {
  using Record = GramRecord<W>;
  // The records and the sort's scratch share the memory.
  const size_t capacity = static_cast<size_t>(std::max(memoryLimit, kMinFullTextMemory) / (2 * sizeof(Record)));
  std::vector<Record> records, scratch;
  records.reserve(capacity);
  scratch.reserve(capacity);
  platform::AdviseLargePages(records.data(), capacity * sizeof(Record));
  platform::AdviseLargePages(scratch.data(), capacity * sizeof(Record));
  std::vector<std::unique_ptr<platform::ScratchFile>> runs;

  // The buffer, sorted, as one more run on disk.
  auto spill = [&] {
    SortUnique(records, scratch);
    auto run = std::make_unique<platform::ScratchFile>();
    if (!run->Create(indexFolder) || !WriteRun(records.data(), records.size(), *run)) return false;
    runs.push_back(std::move(run));
    records.clear();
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
      // A text of L units has at most L grams. Repeats within one item go
      // with the sort.
      if (records.size() + normal.size() > capacity && !records.empty() && !spill()) return false;
      const size_t before = records.size();
      ForEachFullTextGram(normal, n, FullTextGrams::kIndexWords,
                          [&](std::u16string_view g) { records.push_back(Record::Of(g, item)); });
      ++stats.items;
      stats.grams += records.size() - before;
    }
    uint32_t next = 0;
    if (!dictionary.GetNextItem(item, &next)) break;
    item = next;
    if (counted) StepMainProgress(25);
  }

  if (runs.empty() && records.empty()) return true;  // no gram at all
  if (runs.empty() && !sink.HoldsPostings()) {
    // Merged now: straight from the buffer, which outlives the merge.
    SortUnique(records, scratch);
    return sink.AddPostings(dictionaryId, kIndexFullText,
                            std::make_unique<RecordSource<W>>(records.data(), records.size(), dictionaryId), 0);
  }
  if (!records.empty() && !spill()) return false;
  records = std::vector<Record>();  // the memory goes before the merge
  scratch = std::vector<Record>();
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
