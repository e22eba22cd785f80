#include "index/index_batch.h"

#include <algorithm>
#include <tuple>
#include <functional>
#include <system_error>
#include <utility>

#include "index/index_files.h"
#include "index/index_key_words.h"
#include "index/index_kind.h"
#include "index/word_grams.h"
#include "index/index_progress.h"
#include "platform/file.h"
#include "platform/thread_budget.h"

namespace {

// The bytes of a kind's files that its merge reads and writes anew. A kind
// with a gram table counts its word list three times: its commit makes,
// writes and syncs the table of the new list too (every word hashed, a
// file about half the list), so its merge gets a bigger share of the threads,
// finishes ahead of the kinds without one, and makes its table while they
// still merge. (Twice left one of eight threads idle by rounding in an
// index of a million entries, and the forward kind then ended last.)
uint64_t KindFileBytes(const std::string& folder, char kind) {
  auto size = [&](const char* suffix) {
    return platform::RegularFileSize(IndexFilePath(folder, kind, suffix)).value_or(0);
  };
  const uint64_t wordList = size(kWordListSuffix);
  const bool table = KindHasWordGrams(kind) && g_index_word_grams_on;
  return size(kEntryListSuffix) + (table ? 3 : 1) * wordList;
}

void AddUnique(std::vector<uint32_t>& ids, uint32_t id) {
  if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

// A word list's ids of each word sorted and each once, in place: the
// postings of words kept as they are (the full-text kind's).
void SortIdsOfWords(IndexKeyList& words) {
  uint32_t to = 0;
  for (IndexKeyList::Key& key : words.keys) {
    uint32_t* first = words.ids.data() + key.idPos;
    uint32_t* last = first + key.idCount;
    std::sort(first, last);
    last = std::unique(first, last);
    // Moved down to where the words before end, never past where it reads.
    if (to != key.idPos) std::copy(first, last, words.ids.data() + to);
    key.idPos = to;
    key.idCount = static_cast<uint32_t>(last - first);
    to += key.idCount;
  }
  words.ids.resize(to);
}

// Keys between two marks of a packed entry.
constexpr size_t kMarkKeys = 128;

template <typename Mark>
void Pack(const IndexKeyList& keys, std::vector<char16_t>& units, std::vector<uint32_t>& counts,
          std::vector<Mark>& marks) {
  size_t unitCount = 0, countCount = 0;
  for (size_t i = 0; i < keys.size(); ++i) {
    unitCount += keys.key(i).size();
    countCount += 2 + keys.idCount(i);
  }
  units.resize(unitCount);
  counts.resize(countCount);
  marks.clear();
  marks.reserve(keys.size() / kMarkKeys + 1);
  char16_t* u = units.data();
  uint32_t* c = counts.data();
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i % kMarkKeys == 0) {
      marks.push_back(Mark{static_cast<uint32_t>(u - units.data()), static_cast<uint32_t>(c - counts.data())});
    }
    const std::u16string_view key = keys.key(i);
    const uint32_t m = keys.idCount(i);
    u = std::copy(key.begin(), key.end(), u);
    *c++ = static_cast<uint32_t>(key.size());
    *c++ = m;
    c = std::copy(keys.idsOf(i), keys.idsOf(i) + m, c);
  }
}

// The keys of one packed entry, front to back.
class PackedSource : public IndexPostingSource {
 public:
  PackedSource(uint32_t dicId, const std::vector<char16_t>& units, const std::vector<uint32_t>& counts)
      : u_(units.data()), c_(counts.data()), end_(counts.data() + counts.size()), group_{dicId, nullptr, 0} {}
  bool Next(std::u16string_view& key, std::span<const PostingGroup>& groups) override {
    if (c_ == end_) return false;
    const uint32_t length = c_[0];
    group_.count = c_[1];
    group_.ids = c_ + 2;
    c_ += 2 + group_.count;
    key = std::u16string_view(u_, length);
    u_ += length;
    groups = std::span<const PostingGroup>(&group_, 1);
    return true;
  }

 private:
  const char16_t* u_;
  const uint32_t* c_;
  const uint32_t* end_;
  PostingGroup group_;
};

// A merge's key order, taken mostly on the keys' first eight units, first
// highest, zero after the end: two numbers that settle most comparisons.
inline void SetKeyPrefix(std::u16string_view key, uint64_t prefix[2]) {
  prefix[0] = prefix[1] = 0;
  for (size_t u = 0; u < 8; ++u) prefix[u / 4] = prefix[u / 4] << 16 | (u < key.size() ? key[u] : 0);
}
// Two keys compared given their prefixes (negative, zero, positive). Zero
// units pad the prefixes, so equal prefixes leave the rest of the keys,
// then their lengths, to decide (a shorter key is then a prefix).
inline int CompareKeys(std::u16string_view x, const uint64_t px[2], std::u16string_view y, const uint64_t py[2]) {
  if (px[0] != py[0]) return px[0] < py[0] ? -1 : 1;
  if (px[1] != py[1]) return px[1] < py[1] ? -1 : 1;
  if (x.size() > 8 && y.size() > 8) {
    const int c = x.substr(8).compare(y.substr(8));
    if (c != 0) return c;
  }
  if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
  return 0;
}

// The keys of packed entries merged key by key: a tree of losers over each
// entry's next key, read where the entry holds it. Each key taken out is
// compared once a level on the way up, where a heap compares about twice,
// and nothing of an entry is copied. The entries come in dictionary order
// and a tie goes to the earlier, so a key's groups come out in dictionary
// order, those of a dictionary with several entries next to each other
// (then joined).
class PackedMerge : public IndexPostingSource {
 public:
  // The keys of an entry from the one whose text starts at u and whose
  // count at c, up to the one whose count is at end.
  struct Run {
    uint32_t dicId;
    const char16_t* u;
    const uint32_t* c;
    const uint32_t* end;
  };
  explicit PackedMerge(std::vector<Run> runs) : runs_(std::move(runs)) {
    while (leaves_ < runs_.size()) leaves_ *= 2;
    heads_.resize(leaves_);
    for (size_t i = 0; i < leaves_; ++i) Load(i);
    // The winners of each subtree, from the leaves up; each node keeps the
    // loser of its match.
    std::vector<uint32_t> winners(2 * leaves_);
    for (size_t i = 0; i < leaves_; ++i) winners[leaves_ + i] = static_cast<uint32_t>(i);
    losers_.assign(leaves_, 0);
    for (size_t n = leaves_ - 1; n >= 1; --n) {
      const uint32_t a = winners[2 * n], b = winners[2 * n + 1];
      const bool bFirst = Before(b, a);
      winners[n] = bFirst ? b : a;
      losers_[n] = bFirst ? a : b;
    }
    losers_[0] = winners[1];
  }

  bool Next(std::u16string_view& key, std::span<const PostingGroup>& groups) override {
    uint32_t w = losers_[0];
    if (heads_[w].done) return false;
    // The key stays where its entry holds it, so it outlives the runs' moving on.
    const Head top = heads_[w];
    groups_.clear();
    do {
      Run& run = runs_[w];
      const uint32_t length = run.c[0], count = run.c[1];
      groups_.push_back(PostingGroup{run.dicId, run.c + 2, count});
      run.u += length;
      run.c += 2 + count;
      Load(w);
      Replay(w);
      w = losers_[0];
    } while (Same(heads_[w], top));
    joiner_.Join(groups_);
    key = std::u16string_view(top.key, top.length);
    groups = groups_;
    return true;
  }

 private:
  struct Head {
    uint64_t prefix[2];  // the first eight units, first highest, zero after the end
    const char16_t* key;
    uint32_t length;
    bool done;  // the run has no keys left (or is a leaf no run has)
  };

  void Load(size_t i) {
    Head& h = heads_[i];
    h.done = i >= runs_.size() || runs_[i].c == runs_[i].end;
    if (h.done) return;
    h.key = runs_[i].u;
    h.length = runs_[i].c[0];
    SetKeyPrefix(View(h), h.prefix);
  }
  static std::u16string_view View(const Head& h) { return std::u16string_view(h.key, h.length); }
  // a's key before b's (an earlier run first among equals); runs with no
  // keys left come last.
  bool Before(uint32_t a, uint32_t b) const {
    const Head& x = heads_[a];
    const Head& y = heads_[b];
    if (x.done || y.done) return !x.done;
    const int c = CompareKeys(View(x), x.prefix, View(y), y.prefix);
    return c != 0 ? c < 0 : a < b;
  }
  static bool Same(const Head& x, const Head& y) {
    return !x.done && CompareKeys(View(x), x.prefix, View(y), y.prefix) == 0;
  }
  // Run i moved on: its new key plays the losers on the way to the top.
  void Replay(uint32_t i) {
    uint32_t w = i;
    for (size_t n = (leaves_ + i) / 2; n >= 1; n /= 2) {
      if (Before(losers_[n], w)) std::swap(losers_[n], w);
    }
    losers_[0] = w;
  }

  std::vector<Run> runs_;
  size_t leaves_ = 1;  // the runs, and as many more leaves as make a power of two
  std::vector<Head> heads_;
  std::vector<uint32_t> losers_;  // [0] the winner
  std::vector<PostingGroup> groups_;
  PostingGroupJoiner joiner_;
};

// The keys of fewer calls than this are made at once on the calling thread:
// a helper thread for them costs more than they do (a small dictionary's
// words, or a fuzz input's).
constexpr size_t kFewCalls = 4096;

// Key making of this many entries at a time (a usable core each, at least
// four, at most eight); one more waits for the oldest.
constexpr size_t kLeastKeyJobs = 4;
constexpr size_t kMostKeyJobs = std::max<size_t>(platform::kMostThreads, kLeastKeyJobs);
size_t KeyJobs() { return std::max<size_t>(platform::ThreadBudget(), kLeastKeyJobs); }

}  // namespace

// ---- PackedRanges ----

// The packed entries of one kind as postings that a split merge reads from
// any word on. The entries are in dictionary order.
class PackedRanges : public IndexPostingRanges {
 public:
  using Entry = IndexMergeBatch::Entry;
  explicit PackedRanges(std::vector<const Entry*> entries) : entries_(std::move(entries)) {}

  IndexPostingsSize Before(std::u16string_view word) const override {
    IndexPostingsSize size;
    for (const Entry* e : entries_) {
      // To the first mark not before the word: near enough for parts of
      // equal work.
      const size_t m = FirstMarkNotBefore(*e, word);
      if (m == e->marks.size()) {
        Add(size, AllOf(*e));
      } else {
        const uint64_t keys = uint64_t(m) * kMarkKeys;
        Add(size, SizeOf(keys, e->marks[m].unit, e->marks[m].count - 2 * keys));
      }
    }
    return size;
  }
  IndexPostingsSize Total() const override {
    IndexPostingsSize size;
    for (const Entry* e : entries_) Add(size, AllOf(*e));
    return size;
  }

  std::vector<std::u16string> SplitWords(unsigned parts) const override {
    // Every mark's word, weighed by the bytes up to the next mark, sorted:
    // the words where the running weight passes each part's share.
    struct Sample {
      std::u16string_view word;
      uint64_t bytes;
    };
    std::vector<Sample> samples;
    uint64_t total = 0;
    for (const Entry* e : entries_) {
      const IndexPostingsSize all = AllOf(*e);
      for (size_t m = 0; m < e->marks.size(); ++m) {
        const bool last = m + 1 == e->marks.size();
        const uint64_t keys = last ? e->keys - m * kMarkKeys : kMarkKeys;
        const uint64_t units = (last ? all.units : e->marks[m + 1].unit) - e->marks[m].unit;
        const uint64_t counts = (last ? e->counts.size() : e->marks[m + 1].count) - e->marks[m].count;
        samples.push_back(Sample{KeyAt(*e, e->marks[m]), SizeOf(keys, units, counts - 2 * keys).bytes});
        total += samples.back().bytes;
      }
    }
    std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.word < b.word; });
    std::vector<std::u16string> words;
    uint64_t sum = 0;
    unsigned next = 1;
    for (const Sample& sample : samples) {
      if (next >= parts) break;
      if (sum >= total / parts * next) {
        if (words.empty() || words.back() < sample.word) words.emplace_back(sample.word);
        while (next < parts && sum >= total / parts * next) ++next;
      }
      sum += sample.bytes;
    }
    return words;
  }

  std::unique_ptr<IndexPostingSource> Range(const std::u16string* from, const std::u16string* to) override {
    std::vector<PackedMerge::Run> runs;
    runs.reserve(entries_.size());
    for (const Entry* e : entries_) {
      const Position begin = from ? Seek(*e, *from) : Position{e->units.data(), e->counts.data()};
      const Position end = to ? Seek(*e, *to) : Position{nullptr, e->counts.data() + e->counts.size()};
      if (begin.c != end.c) runs.push_back(PackedMerge::Run{e->dicId, begin.u, begin.c, end.c});
    }
    return std::make_unique<PackedMerge>(std::move(runs));
  }

 private:
  struct Position {
    const char16_t* u;
    const uint32_t* c;
  };
  static std::u16string_view KeyAt(const Entry& e, const Entry::Mark& mark) {
    return std::u16string_view(e.units.data() + mark.unit, e.counts[mark.count]);
  }
  // The first mark whose key is not before the word (marks.size() if none).
  static size_t FirstMarkNotBefore(const Entry& e, std::u16string_view word) {
    size_t lo = 0, hi = e.marks.size();
    while (lo < hi) {
      const size_t mid = lo + (hi - lo) / 2;
      if (KeyAt(e, e.marks[mid]) < word) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return lo;
  }
  // Where the first key not before the word starts (the end if none).
  static Position Seek(const Entry& e, std::u16string_view word) {
    const size_t m = FirstMarkNotBefore(e, word);
    Position at{e.units.data(), e.counts.data()};
    if (m > 0) at = Position{e.units.data() + e.marks[m - 1].unit, e.counts.data() + e.marks[m - 1].count};
    const uint32_t* end = e.counts.data() + e.counts.size();
    while (at.c != end && std::u16string_view(at.u, at.c[0]) < word) {
      at.u += at.c[0];
      at.c += 2 + at.c[1];
    }
    return at;
  }
  // keys keys of `units` units with `ids` ids: their word records (2 bytes
  // a unit and 10 more) and entry lists (4 bytes and 8 an id).
  static IndexPostingsSize SizeOf(uint64_t keys, uint64_t units, uint64_t ids) {
    return IndexPostingsSize{keys, units, 2 * units + 14 * keys + 8 * ids};
  }
  static IndexPostingsSize AllOf(const Entry& e) {
    return SizeOf(e.keys, e.units.size(), e.counts.size() - 2 * e.keys);
  }
  static void Add(IndexPostingsSize& to, const IndexPostingsSize& more) {
    to.keys += more.keys;
    to.units += more.units;
    to.bytes += more.bytes;
  }

  std::vector<const Entry*> entries_;
};

// ---- IndexMergeBatch ----

IndexMergeBatch::IndexMergeBatch(std::string indexFolder, OldPairs oldPairs)
    : folder_(std::move(indexFolder)), oldPairs_(oldPairs) {
  keyJobs_.reserve(kMostKeyJobs);  // a key job's push cannot fail with its thread running
}

IndexMergeBatch::~IndexMergeBatch() { WaitForKeys(); }

void IndexMergeBatch::Held(uint32_t dicId) {
  if (oldPairs_ == OldPairs::kReplaced) AddUnique(dictionaries_, dicId);
}

void IndexMergeBatch::Count(char kind, uint64_t items) {
  if (kind == kIndexForward) handed_.forwardItems += items;
  handed_.anyWord = handed_.anyWord || items > 0;
}

bool IndexMergeBatch::AddPostings(uint32_t dicId, char kind, std::unique_ptr<IndexPostingSource> source,
                                  size_t memoryBytes) {
  handed_.anyWord = handed_.anyWord || source != nullptr;
  if (!source || IndexFileKindSlot(kind) < 0) return false;
  AddSource(dicId, kind, std::move(source), memoryBytes);
  return true;
}

IndexMergeBatch::Entry& IndexMergeBatch::NewEntry(uint32_t dicId, char kind) {
  Held(dicId);
  auto entry = std::make_unique<Entry>();
  entry->dicId = dicId;
  entry->kind = kind;
  entries_.push_back(std::move(entry));
  return *entries_.back();
}

bool IndexMergeBatch::Add(uint32_t dicId, char kind, const IndexWordMap& words) {
  if (IndexFileKindSlot(kind) < 0) return false;
  IndexWordListBuilder calls;
  calls.AddMap(words);
  return AddWordCalls(dicId, kind, std::move(calls));
}

bool IndexMergeBatch::AddWordCalls(uint32_t dicId, char kind, IndexWordListBuilder&& calls) {
  Count(kind, calls.items());
  if (IndexFileKindSlot(kind) < 0) return false;
  if (calls.empty()) return true;
  Words flat;
  flat.calls = std::make_unique<IndexWordListBuilder>(std::move(calls));
  // Once per call: how many distinct words they hold is known only once
  // they are sorted, on the helper.
  const size_t handed = flat.calls->calls();
  for (size_t i = 0; i < handed; ++i) StepMainProgress(1000);
  StartKeys(NewEntry(dicId, kind), std::move(flat), handed);
  return true;
}

bool IndexMergeBatch::AddSharedWordCalls(uint32_t dicId, char kind, std::shared_ptr<const IndexWordListBuilder> calls,
                                         std::optional<size_t> reversedBelow) {
  if (!calls) return false;
  if (kind == kIndexFullText) return IndexSink::AddSharedWordCalls(dicId, kind, std::move(calls), reversedBelow);
  // The backward kind made of the forward calls counts no forward item twice.
  Count(reversedBelow ? char{kIndexBackward} : kind, calls->items());
  if (IndexFileKindSlot(kind) < 0) return false;
  const size_t handed = reversedBelow ? calls->CallsShorterThan(*reversedBelow) : calls->calls();
  if (handed == 0) return true;
  for (size_t i = 0; i < handed; ++i) StepMainProgress(1000);
  Words shared;
  shared.shared = std::move(calls);
  shared.reversedBelow = reversedBelow;
  StartKeys(NewEntry(dicId, kind), std::move(shared), handed);
  return true;
}

size_t IndexMergeBatch::Words::memoryBytes() const {
  if (calls) return calls->memoryBytes();
  return shared ? shared->memoryBytes() : 0;
}

void IndexMergeBatch::StartKeys(Entry& entry, Words words, size_t calls) {
  Entry* e = &entry;
  // The pushes below cannot fail: room for the key jobs was made at the start.
  e->bytes = words.memoryBytes();
  memory_ += e->bytes;
  if (calls < kFewCalls) {
    MakeKeys(*e, words);
    return;
  }
  if (keyJobs_.size() >= KeyJobs()) {
    keyJobs_.front().thread.join();
    keyJobs_.erase(keyJobs_.begin());
  }
  auto held = std::make_unique<Words>(std::move(words));
  Words* w = held.get();
  std::thread thread;
  try {
    thread = std::thread([this, e, w] { MakeKeys(*e, *w); });
  } catch (const std::system_error&) {
    MakeKeys(*e, *w);  // no thread to be had: made here
    return;
  }
  keyJobs_.push_back(KeyJob{e, std::move(held), std::move(thread)});
}

void IndexMergeBatch::MakeKeys(Entry& entry, Words& words) {
  // Nothing may leave a helper thread: running out of memory fails the
  // entry's kind at the flush.
  size_t bytes = 0;
  try {
    IndexKeyList keys;
    if (entry.kind == kIndexFullText) {
      // Full-text words are their own keys.
      words.calls->Take(keys);
      SortIdsOfWords(keys);
    } else if (words.shared && words.reversedBelow) {
      IndexWordListBuilder reversed;
      words.shared->AddReversedTo(reversed, *words.reversedBelow);
      words.shared.reset();  // the other kind may still hold them
      MakeIndexKeyListOfCalls(reversed, keys);
    } else if (words.shared) {
      MakeIndexKeyListOfCalls(*words.shared, keys);
    } else {
      MakeIndexKeyListOfCalls(*words.calls, keys);
    }
    words = Words();
    Pack(keys, entry.units, entry.counts, entry.marks);
    entry.keys = keys.size();
    bytes = entry.packedBytes();
  } catch (...) {
    entry.failed = true;
    entry.units = std::vector<char16_t>();
    entry.counts = std::vector<uint32_t>();
    entry.marks.clear();
    entry.keys = 0;
  }
  // Added before the copy's bytes go, so the count never dips below what is held.
  memory_ += bytes;
  memory_ -= entry.bytes;
  entry.bytes = bytes;
}

void IndexMergeBatch::WaitForKeys() {
  for (KeyJob& job : keyJobs_) job.thread.join();
  keyJobs_.clear();
}

void IndexMergeBatch::AddSource(uint32_t dicId, char kind, std::unique_ptr<IndexPostingSource> source,
                                size_t memoryBytes) {
  Held(dicId);
  if (IndexFileKindSlot(kind) < 0 || !source) return;
  auto entry = std::make_unique<Entry>();
  entry->dicId = dicId;
  entry->kind = kind;
  entry->source = std::move(source);
  entry->bytes = memoryBytes;
  memory_ += memoryBytes;
  entries_.push_back(std::move(entry));
}

void IndexMergeBatch::Replace(uint32_t dicId, std::string_view kinds) {
  AddUnique(dictionaries_, dicId);
  for (char kind : kinds) {
    if (IndexFileKindSlot(kind) >= 0) replaced_.emplace_back(dicId, kind);
  }
}

void IndexMergeBatch::Discard(uint32_t dicId) {
  WaitForKeys();
  std::erase_if(entries_, [&](const std::unique_ptr<Entry>& e) {
    if (e->dicId != dicId) return false;
    memory_ -= e->bytes;
    return true;
  });
}

bool IndexMergeBatch::empty() const { return entries_.empty() && dictionaries_.empty(); }

void IndexMergeBatch::Clear() {
  WaitForKeys();
  entries_.clear();
  replaced_.clear();
  dictionaries_.clear();
  memory_ = 0;
}

bool IndexMergeBatch::Flush() {
  failedKind_ = 0;
  WaitForKeys();
  // What each kind has to do: its entries, in dictionary order so that the
  // groups of one key mostly come out already in order.
  struct KindJob {
    char kind;
    std::vector<const Entry*> entries;
    bool keysMade = true;
    bool packed = true;  // every entry packed: the merge can be split
    uint64_t work = 0;   // old files' and new keys' bytes
    unsigned parts = 1;
    bool ok = false;
  };
  std::vector<std::unique_ptr<KindJob>> jobs;
  for (char kind : kIndexFileKinds) {
    std::vector<const Entry*> ofKind;
    for (const auto& e : entries_) {
      if (e->kind == kind) ofKind.push_back(e.get());
    }
    const bool forced = std::any_of(replaced_.begin(), replaced_.end(),
                                    [&](const std::pair<uint32_t, char>& r) { return r.second == kind; });
    if (ofKind.empty() && !forced) continue;
    std::stable_sort(ofKind.begin(), ofKind.end(), [](const Entry* a, const Entry* b) { return a->dicId < b->dicId; });
    auto job = std::make_unique<KindJob>();
    job->kind = kind;
    job->keysMade = std::none_of(ofKind.begin(), ofKind.end(), [](const Entry* e) { return e->failed; });
    job->packed = std::none_of(ofKind.begin(), ofKind.end(), [](const Entry* e) { return e->source != nullptr; });
    job->entries = std::move(ofKind);
    if (job->packed) job->work = KindFileBytes(folder_, kind) + PackedRanges(job->entries).Total().bytes;
    jobs.push_back(std::move(job));
  }
  // The threads shared by the kinds' work, so that they finish together: a
  // big kind's merge is split into more parts.
  const unsigned threads = flushThreads_ ? flushThreads_ : platform::ThreadBudget();
  std::vector<uint64_t> shareWork;
  for (const auto& job : jobs) shareWork.push_back(job->work);
  const std::vector<unsigned> shares = ShareFlushThreads(threads, shareWork);
  for (size_t i = 0; i < jobs.size(); ++i) {
    if (jobs[i]->packed) jobs[i]->parts = shares[i];
  }
  auto run = [this](KindJob& job) {
    // Nothing may leave a helper thread: running out of memory is this
    // kind's failure.
    if (!job.keysMade) return;
    try {
      if (job.packed) {
        PackedRanges ranges(job.entries);
        job.ok = MergePostingRangesIntoIndex(folder_, job.kind, ranges, dictionaries_, job.parts, minPartBytes_);
        return;
      }
      std::vector<PackedSource> packed;
      std::vector<IndexPostingSource*> sources;
      packed.reserve(job.entries.size());
      for (const Entry* e : job.entries) {
        if (e->source) {
          sources.push_back(e->source.get());
        } else {
          packed.emplace_back(e->dicId, e->units, e->counts);
          sources.push_back(&packed.back());
        }
      }
      MergedPostingSource merged(sources);
      job.ok = MergePostingsIntoIndex(folder_, job.kind, merged, dictionaries_);
    } catch (...) {
      job.ok = false;
    }
  };

  // Kinds whose work together is less than one part's are rewritten one
  // after another on the calling thread: threads for them cost more than
  // their merges do (a small dictionary's, or a fuzz input's).
  uint64_t work = 0;
  bool small = minPartBytes_ > 0;
  for (const auto& job : jobs) {
    small = small && job->packed;
    work += job->work;
  }
  if (small && work < minPartBytes_) {
    for (auto& job : jobs) run(*job);
  } else {
    std::vector<std::function<void()>> kindJobs;
    for (auto& job : jobs) kindJobs.push_back([&run, j = job.get()] { run(*j); });
    RunSideBySide(kindJobs);
  }
  bool ok = true;
  for (char kind : kIndexFileKinds) {
    for (const auto& job : jobs) {
      if (job->kind == kind && !job->ok && ok) {
        failedKind_ = kind;
        ok = false;
      }
    }
  }
  Clear();
  return ok;
}

std::vector<unsigned> ShareFlushThreads(unsigned threads, std::span<const uint64_t> work) {
  using Wide = unsigned __int128;  // bytes times threads, exactly
  std::vector<unsigned> parts(work.size(), 1);
  std::vector<size_t> split;  // the kinds with work, in their order
  Wide all = 0;
  for (size_t i = 0; i < work.size(); ++i) {
    if (work[i] > 0) {
      split.push_back(i);
      all += work[i];
    }
  }
  // The kinds merged whole keep their one thread; the others share the rest
  // in proportion to their work, rounded down, each keeping at least one.
  const size_t whole = work.size() - split.size();
  if (split.empty() || threads <= work.size()) return parts;
  const Wide budget = threads - whole;
  size_t given = work.size();
  for (size_t i : split) {
    parts[i] = std::max<unsigned>(1, static_cast<unsigned>(budget * work[i] / all));
    given += parts[i] - 1;
  }
  // A kind raised to one can leave too many: one back at a time from the
  // kind with the most parts for its work.
  while (given > threads) {
    size_t most = work.size();
    for (size_t i : split) {
      if (parts[i] > 1 && (most == work.size() || Wide(parts[i]) * work[most] > Wide(parts[most]) * work[i])) most = i;
    }
    --parts[most];
    --given;
  }
  // The threads left go to the largest remainders (the first of equals).
  std::stable_sort(split.begin(), split.end(),
                   [&](size_t a, size_t b) { return budget * work[a] % all > budget * work[b] % all; });
  for (size_t k = 0; given < threads; ++k, ++given) ++parts[split[k % split.size()]];
  return parts;
}

// ---- MergedPostingSource ----

MergedPostingSource::MergedPostingSource(std::vector<IndexPostingSource*> sources)
    : sources_(std::move(sources)), current_(sources_.size()) {
  for (size_t i = 0; i < sources_.size(); ++i) Advance(i);
}

bool MergedPostingSource::Later(size_t a, size_t b) const {
  const Current& x = current_[a];
  const Current& y = current_[b];
  const int c = CompareKeys(x.key, x.prefix, y.key, y.prefix);
  return c != 0 ? c > 0 : a > b;
}

void MergedPostingSource::Advance(size_t i) {
  Current& c = current_[i];
  if (!sources_[i]->Next(c.key, c.groups)) return;
  SetKeyPrefix(c.key, c.prefix);
  heap_.push_back(i);
  std::push_heap(heap_.begin(), heap_.end(), [this](size_t a, size_t b) { return Later(a, b); });
}

bool MergedPostingSource::Next(std::u16string_view& key, std::span<const PostingGroup>& groups) {
  // The sources whose key went out last time move on only now: their views
  // had to stay valid until this call.
  for (size_t i : emitted_) Advance(i);
  emitted_.clear();
  if (heap_.empty()) return false;
  auto later = [this](size_t a, size_t b) { return Later(a, b); };
  const size_t top = heap_.front();
  key = current_[top].key;
  groups_.clear();
  while (!heap_.empty() && current_[heap_.front()].prefix[0] == current_[top].prefix[0] &&
         current_[heap_.front()].prefix[1] == current_[top].prefix[1] && current_[heap_.front()].key == key) {
    const size_t i = heap_.front();
    std::pop_heap(heap_.begin(), heap_.end(), later);
    heap_.pop_back();
    emitted_.push_back(i);
  }
  // The sources in their own order, so that groups of one dictionary keep
  // the order their sources were given in.
  std::sort(emitted_.begin(), emitted_.end());
  for (size_t i : emitted_) groups_.insert(groups_.end(), current_[i].groups.begin(), current_[i].groups.end());
  auto byDic = [](const PostingGroup& a, const PostingGroup& b) { return a.dicId < b.dicId; };
  if (!std::is_sorted(groups_.begin(), groups_.end(), byDic)) std::stable_sort(groups_.begin(), groups_.end(), byDic);

  joiner_.Join(groups_);
  groups = groups_;
  return true;
}

bool MergedPostingSource::failed() const {
  return std::any_of(sources_.begin(), sources_.end(), [](const IndexPostingSource* s) { return s->failed(); });
}

// ---- PostingGroupJoiner ----

void PostingGroupJoiner::Join(std::vector<PostingGroup>& groups) {
  bool repeats = false;
  for (size_t g = 1; g < groups.size() && !repeats; ++g) repeats = groups[g].dicId == groups[g - 1].dicId;
  if (!repeats) return;
  joined_.clear();
  joinedStarts_.clear();
  joinedPositions_.clear();
  // (start in joined_, count, start in joinedStarts_ or SIZE_MAX) per output group
  std::vector<std::tuple<size_t, size_t, size_t>> spans;
  out_.clear();
  for (size_t g = 0; g < groups.size();) {
    size_t h = g + 1;
    while (h < groups.size() && groups[h].dicId == groups[g].dicId) ++h;
    if (h == g + 1) {
      out_.push_back(groups[g]);
      spans.emplace_back(SIZE_MAX, 0, SIZE_MAX);
      g = h;
      continue;
    }
    const size_t start = joined_.size();
    const bool positions = std::all_of(groups.begin() + static_cast<std::ptrdiff_t>(g),
                                       groups.begin() + static_cast<std::ptrdiff_t>(h),
                                       [](const PostingGroup& p) { return p.posStarts != nullptr; });
    if (!positions) {
      for (size_t t = g; t < h; ++t) joined_.insert(joined_.end(), groups[t].ids, groups[t].ids + groups[t].count);
      std::sort(joined_.begin() + static_cast<std::ptrdiff_t>(start), joined_.end());
      joined_.erase(std::unique(joined_.begin() + static_cast<std::ptrdiff_t>(start), joined_.end()), joined_.end());
      spans.emplace_back(start, joined_.size() - start, SIZE_MAX);
    } else {
      // Each id with the positions of the one group that has it.
      taken_.clear();
      for (size_t t = g; t < h; ++t) {
        for (size_t b = 0; b < groups[t].count; ++b) {
          taken_.push_back(Taken{groups[t].ids[b], static_cast<uint32_t>(t), static_cast<uint32_t>(b)});
        }
      }
      std::sort(taken_.begin(), taken_.end(), [](const Taken& a, const Taken& b) { return a.id < b.id; });
      const size_t starts = joinedStarts_.size();
      for (size_t i = 0; i < taken_.size();) {
        size_t j = i + 1;
        while (j < taken_.size() && taken_[j].id == taken_[i].id) ++j;
        joined_.push_back(taken_[i].id);
        joinedStarts_.push_back(static_cast<uint32_t>(joinedPositions_.size()));
        // An id in two groups is left without positions (not known).
        if (j == i + 1) {
          const std::span<const uint32_t> p = groups[taken_[i].group].PositionsOf(taken_[i].at);
          joinedPositions_.insert(joinedPositions_.end(), p.begin(), p.end());
        }
        i = j;
      }
      joinedStarts_.push_back(static_cast<uint32_t>(joinedPositions_.size()));
      spans.emplace_back(start, joined_.size() - start, starts);
    }
    out_.push_back(PostingGroup{groups[g].dicId, nullptr, 0});
    g = h;
  }
  for (size_t g = 0; g < out_.size(); ++g) {
    const auto [at, count, starts] = spans[g];
    if (at == SIZE_MAX) continue;
    out_[g].ids = joined_.data() + at;
    out_[g].count = count;
    if (starts != SIZE_MAX) {
      out_[g].posStarts = joinedStarts_.data() + starts;
      out_[g].positions = joinedPositions_.data();
    }
  }
  groups.swap(out_);
}
