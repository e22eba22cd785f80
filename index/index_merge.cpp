#include "index/index_merge.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "common/byte_view.h"
#include "index/entry_list.h"
#include "index/full_text_positions.h"
#include "index/index_files.h"
#include "index/index_kind.h"
#include "index/index_progress.h"
#include "index/word_grams.h"
#include "platform/atomic_file.h"
#include "platform/file.h"
#include "platform/mapped_file.h"
#include "platform/path.h"
#include "platform/scratch_file.h"

namespace {

bool StrictlyIncreasing(const std::vector<VRDicEntry>& list) {
  for (size_t i = 1; i < list.size(); ++i) {
    if (!(list[i - 1] < list[i])) return false;
  }
  return true;
}

void SortUnique(std::vector<VRDicEntry>& list) {
  if (StrictlyIncreasing(list)) return;
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
}

// Reads a file front to back through one big buffer and knows how many
// bytes are left, so every count can be checked against them. The buffer
// is made at the first read, no larger than what is left to read then.
class BufferedInput {
 public:
  explicit BufferedInput(size_t capacity) : kCapacity(capacity) {}
  // False when the file is missing or not a regular file.
  bool Open(const std::string& path) {
    if (!file_.OpenExact(path) || file_.SizeWhenOpened() < 0) return false;
    size_ = static_cast<uint64_t>(file_.SizeWhenOpened());
    return true;
  }
  uint64_t size() const { return size_; }
  uint64_t position() const { return pos_; }
  uint64_t left() const { return size_ - pos_; }
  // Reads only the bytes [begin, end) of the file from now on (nothing read
  // yet; begin <= end <= size()).
  void Window(uint64_t begin, uint64_t end) {
    pos_ = begin;
    size_ = end;
  }

  // The next n bytes, in place where they lie whole in the buffer (else
  // gathered into `spill`); valid until the next read. Nothing (and
  // nothing consumed) when they are not there or cannot be read.
  std::optional<ByteView> Take(size_t n, std::vector<uint8_t>& spill) {
    if (n > left()) return std::nullopt;
    if (!buffer_) {
      // Every later read lies within what is left now.
      allocated_ = static_cast<size_t>(std::min<uint64_t>(kCapacity, left()));
      buffer_.reset(new uint8_t[allocated_]);
    }
    if (n > end_ - begin_ && n <= allocated_) {
      // Move the rest to the front and fill up behind it.
      std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
      while (end_ < n) {
        const size_t got = file_.ReadAt(pos_ + end_, buffer_.get() + end_, allocated_ - end_);
        if (got == 0) return std::nullopt;
        end_ += got;
      }
    }
    if (n <= end_ - begin_) {
      const uint8_t* p = buffer_.get() + begin_;
      begin_ += n;
      pos_ += n;
      return ByteView(p, n);
    }
    // Longer than the buffer: read past it.
    spill.resize(n);
    const size_t buffered = end_ - begin_;
    std::memcpy(spill.data(), buffer_.get() + begin_, buffered);
    if (!file_.ReadExactAt(pos_ + buffered, spill.data() + buffered, n - buffered)) return std::nullopt;
    begin_ = end_ = 0;
    pos_ += n;
    return ByteView(spill.data(), n);
  }

 private:
  const size_t kCapacity;
  platform::File file_;
  uint64_t size_ = 0;
  uint64_t pos_ = 0;  // of the byte at begin_
  std::unique_ptr<uint8_t[]> buffer_;  // not cleared
  size_t allocated_ = 0;               // bytes of buffer_
  size_t begin_ = 0, end_ = 0;
};

// A part of a kind's old files, for a merge split in parts: the word-list
// blocks [firstBlock, endBlock) and the entry lists [elBegin, elEnd) their
// words point into; every word of it comes before `before` (the first word
// of the next part), unless it is the last part.
struct OldRange {
  uint64_t firstBlock = 0, endBlock = 0;
  uint64_t elBegin = 0, elEnd = 0;
  std::optional<std::u16string> before;
};

// The old word list and entry lists of a kind, read in step and checked as
// they go: block layout, strictly increasing words, each stored offset equal
// to where its list really starts, counts within the bytes left, and both
// files ending together.
class OldIndex {
 public:
  enum Step { kDamaged = -1, kEnd = 0, kWord = 1 };

  // False when the pair of files cannot be used: one of them missing (the
  // other not) or not a regular file, a word list that is not whole
  // blocks, one file empty and the other not. With a range, only that part
  // of them is read, and it must end where the range says.
  // `listing`: the kind's files as recovery left them.
  bool Open(const std::string& folder, char kind, const OldRange* range = nullptr,
            const IndexKindListing& listing = IndexKindListing()) {
    if (!OpenWhole(folder, kind, listing)) return false;
    // A kind without files has only the empty range (a part of a split
    // merge into a kind's first index).
    if (range && !open_) return range->endBlock == 0 && range->elEnd == 0;
    if (range) {
      if (range->endBlock * kWordListBlockSize > wl_.size() || range->elEnd > el_.size() ||
          range->firstBlock > range->endBlock || range->elBegin > range->elEnd) {
        return false;
      }
      wl_.Window(range->firstBlock * kWordListBlockSize, range->endBlock * kWordListBlockSize);
      el_.Window(range->elBegin, range->elEnd);
      before_ = range->before;
    }
    return true;
  }

 private:
  enum Found { kMissing, kOpened, kUnusable };
  // Opens the file, or finds it missing (not in the listing, or no name
  // there when it cannot be opened).
  static Found OpenOld(BufferedInput& in, const std::string& path, bool shown) {
    if (!shown) return kMissing;
    if (in.Open(path)) return kOpened;
    return platform::PathExists(path) ? kUnusable : kMissing;
  }

  bool OpenWhole(const std::string& folder, char kind, const IndexKindListing& listing) {
    const Found wl = OpenOld(wl_, IndexFilePath(folder, kind, kWordListSuffix), listing.Shows(IndexKindListing::kWordList));
    const Found el =
        OpenOld(el_, IndexFilePath(folder, kind, kEntryListSuffix), listing.Shows(IndexKindListing::kEntryLists));
    if (wl == kMissing && el == kMissing) return true;  // the kind's first index
    if (wl != kOpened || el != kOpened) return false;
    if (wl_.size() % kWordListBlockSize != 0) return false;
    if ((wl_.size() == 0) != (el_.size() == 0)) return false;
    open_ = true;
    return true;
  }

 public:
  // The next old word with its list as stored (valid until the next
  // call). A list that is not strictly increasing is put right, as a
  // rewrite of it would be, and given from `repaired` instead (raw empty).
  Step NextRaw(std::u16string_view& word, std::optional<EntryList>& raw, std::vector<VRDicEntry>& repaired) {
    raw.reset();
    if (!open_) return kEnd;
    WordListRecord record;
    if (!cursor_ || !cursor_->Next(record)) {
      if (wl_.left() == 0) {
        if (el_.left() != 0) return kDamaged;  // entry lists left over
        // A part's last word must come before the next part's first.
        if (before_ && havePrevious_ && !(std::u16string_view(previous_) < *before_)) return kDamaged;
        return kEnd;
      }
      // The next block; a cut or malformed one is damage.
      const std::optional<ByteView> bytes = wl_.Take(kWordListBlockSize, spill_);
      if (bytes) block_ = WordListBlock::Decode(*bytes);
      if (!bytes || !block_ || !block_->Check()) return kDamaged;
      cursor_.emplace(*block_);
      cursor_->Next(record);
    }
    word = record.Word(decoded_);
    if (havePrevious_ && !(std::u16string_view(previous_) < word)) return kDamaged;  // words out of order
    previous_.assign(word);
    havePrevious_ = true;
    // The offset stored with a word is where its list starts: lists are
    // packed, so it must equal the end of the list before.
    if (record.offset != el_.position()) return kDamaged;
    const std::optional<ByteView> head = el_.Take(EntryList::kCountBytes, spill_);
    if (!head) return kDamaged;
    // Pair count: 8 bytes each, all of them still in the file.
    const uint32_t count = *EntryList::Count(*head);
    if (count > el_.left() / EntryList::kPairBytes) return kDamaged;
    const std::optional<ByteView> pairs = el_.Take(size_t(count) * EntryList::kPairBytes, spill_);
    if (!pairs) return kDamaged;
    const EntryList list = EntryList::OfPairs(*pairs);
    if (list.StrictlyIncreasing()) {
      raw = list;
    } else {
      repaired.clear();
      list.AppendTo(repaired);
      SortUnique(repaired);
    }
    return kWord;
  }

 private:
  bool open_ = false;
  // The word list is read block by block; the entry lists in big runs.
  BufferedInput wl_{size_t(1) << 18}, el_{size_t(1) << 20};
  std::optional<WordListBlock> block_;
  std::optional<WordListBlock::Cursor> cursor_;
  std::u16string decoded_;  // a word on a big-endian host
  std::u16string previous_;
  bool havePrevious_ = false;
  std::optional<std::u16string> before_;
  std::vector<uint8_t> spill_;
};

// The words of a part of a split merge other than the first: kept in order,
// with the offsets of their lists in the part's own entry lists, for the
// first part's writer to add after its own words.
class PartWords {
 public:
  // Room for the words of `oldBlocks` old blocks and `newKeys` new keys of
  // about `unitsEach` units, so that the lists are not copied as they grow.
  void Reserve(uint64_t oldBlocks, size_t newKeys, size_t unitsEach) {
    // A block holds at most (4096 - 4) / 12 one-unit words, or 2046 units.
    // A block holds at most 341 records (of 12 bytes and up) and 2046
    // units; memory reserved and not used is never touched.
    constexpr size_t kRecordsEach = (kWordListBlockSize - 4) / 12, kUnitsEach = (kWordListBlockSize - 4) / 2;
    units_.reserve(static_cast<size_t>(oldBlocks) * kUnitsEach + newKeys * unitsEach);
    records_.reserve(static_cast<size_t>(oldBlocks) * kRecordsEach + newKeys);
  }
  bool AddWord(std::u16string_view word, uint64_t offset) {
    if (word.size() > kMaxIndexWordLength) return false;  // as the writer
    units_.insert(units_.end(), word.begin(), word.end());
    records_.push_back(Record{static_cast<uint32_t>(word.size()), offset});
    return true;
  }
  // Adds every word to the writer, its offset moved by `shift` (where the
  // part's lists begin in the kind's entry lists).
  void AddTo(CWordListWriter& writer, uint64_t shift) const {
    size_t pos = 0;
    for (const Record& r : records_) {
      writer.AddWord(std::u16string_view(units_.data() + pos, r.length), r.offset + shift);
      pos += r.length;
    }
  }

 private:
  struct Record {
    uint32_t length;
    uint64_t offset;
  };
  std::vector<char16_t> units_;
  std::vector<Record> records_;
};

// Writes fields into the output's buffer, in runs of at most its capacity.
template <typename Fill>
void WriteRuns(IndexFileOutput& out, size_t m, size_t bytesEach, Fill fill) {
  for (size_t done = 0; done < m;) {
    const size_t n = std::min(m - done, out.capacity() / bytesEach);
    ByteWriter w(out.Room(n * bytesEach), n * bytesEach);
    fill(w, done, n);
    out.Advance(n * bytesEach);
    done += n;
  }
}

void WriteCount(IndexFileOutput& out, size_t m) {
  uint8_t count[EntryList::kCountBytes];
  StoreU32LE(count, static_cast<uint32_t>(m));
  out.Append(count, sizeof count);
}

void WriteList(IndexFileOutput& out, const VRDicEntry* pairs, size_t m) {
  WriteCount(out, m);
  WriteRuns(out, m, EntryList::kPairBytes,
            [&](ByteWriter& w, size_t from, size_t n) { EntryList::EncodePairs(w, pairs + from, n); });
}

// A list as the old file stored it (checked to be strictly increasing),
// without the pairs [skipFrom, skipTo).
void WriteRawList(IndexFileOutput& out, const EntryList& list, size_t skipFrom = 0, size_t skipTo = 0) {
  WriteCount(out, list.size() - (skipTo - skipFrom));
  const ByteView before = list.PairBytes(0, skipFrom);
  const ByteView after = list.PairBytes(skipTo, list.size());
  out.Append(before.data(), before.size());
  out.Append(after.data(), after.size());
}

// A new key's list: (dictionaryId, id) for its sorted, distinct ids.
void WriteNewList(IndexFileOutput& out, uint32_t dictionaryId, const uint32_t* ids, size_t m) {
  WriteCount(out, m);
  WriteRuns(out, m, EntryList::kPairBytes, [&](ByteWriter& w, size_t from, size_t n) {
    for (size_t i = from; i < from + n; ++i) {
      w.U32LE(dictionaryId);
      w.U32LE(ids[i]);
    }
  });
}

// merged = old (sorted, no repeats) joined with the groups (in increasing
// dictionary id), sorted, no repeats.
void JoinGroups(const std::vector<VRDicEntry>& old, std::span<const PostingGroup> groups,
                std::vector<VRDicEntry>& merged) {
  size_t total = old.size();
  for (const PostingGroup& g : groups) total += g.count;
  merged.clear();
  merged.reserve(total);
  auto a = old.begin();
  for (const PostingGroup& g : groups) {
    auto lo = std::lower_bound(a, old.end(), VRDicEntry{g.dicId, 0});
    merged.insert(merged.end(), a, lo);
    auto hi = std::partition_point(lo, old.end(), [&](const VRDicEntry& e) { return e.dicId == g.dicId; });
    size_t b = 0;
    while (lo != hi || b < g.count) {
      if (b == g.count || (lo != hi && lo->itemId < g.ids[b])) {
        merged.push_back(*lo++);
      } else {
        if (lo != hi && lo->itemId == g.ids[b]) ++lo;
        merged.push_back({g.dicId, g.ids[b++]});
      }
    }
    a = hi;
  }
  merged.insert(merged.end(), a, old.end());
}

// The dictionaries whose old pairs a rewrite drops, sorted and distinct.
class Replaced {
 public:
  explicit Replaced(std::span<const uint32_t> ids) : ids_(ids.begin(), ids.end()) {
    std::sort(ids_.begin(), ids_.end());
    ids_.erase(std::unique(ids_.begin(), ids_.end()), ids_.end());
  }
  bool empty() const { return ids_.empty(); }
  bool Has(uint32_t dicId) const { return std::binary_search(ids_.begin(), ids_.end(), dicId); }
  // The one run [lo, hi) of replaced pairs in a sorted list, when the
  // replaced pairs form at most one run (always with one replaced id).
  bool SingleRun(const EntryList& list, size_t& lo, size_t& hi) const {
    lo = hi = 0;
    if (list.empty()) return true;
    // Only the ids inside the list's own range can have pairs in it: a batch
    // replaces all of its dictionaries, and most lists hold a few of them.
    const auto first = std::lower_bound(ids_.begin(), ids_.end(), list.dicId(0));
    const auto last = std::upper_bound(first, ids_.end(), list.dicId(list.size() - 1));
    for (auto it = first; it != last; ++it) {
      const uint32_t id = *it;
      const size_t a = list.FirstFrom(id);
      const size_t b = list.FirstFrom(uint64_t(id) + 1);
      if (a == b) continue;
      if (lo != hi) return false;
      lo = a;
      hi = b;
    }
    return true;
  }

 private:
  std::vector<uint32_t> ids_;
};

// The kind letter becomes part of the file names: only the four kinds.
bool IsIndexKind(char kind) { return IndexFileKindSlot(kind) >= 0; }

}  // namespace

namespace {

// The positions file of a kind's old files, read in step with its words:
// used only when it names the entry lists and word list there now.
class OldPositions {
 public:
  void Open(const std::string& folder, char kind) {
    const platform::FileIdentity el = platform::FileIdentityOf(IndexFilePath(folder, kind, kEntryListSuffix));
    const platform::FileIdentity wl = platform::FileIdentityOf(IndexFilePath(folder, kind, kWordListSuffix));
    if (!el.exists() || !wl.exists() || !map_.Open(IndexFilePath(folder, kind, kPositionsSuffix))) return;
    if (!file_.Open(ByteView(map_.data(), map_.size()), static_cast<uint64_t>(wl.size) / kWordListBlockSize, el, wl)) {
      map_.Close();
    }
  }
  // The record of the next old word, whose list as stored has `pairs`
  // pairs (SIZE_MAX: a list that had to be repaired, whose record cannot
  // be used); nothing when there is none or it does not check out.
  std::optional<PositionsRecord> Next(size_t pairs) {
    ByteView body;
    if (!file_.isOpen() || !file_.NextBody(body) || pairs == SIZE_MAX) return std::nullopt;
    return PositionsRecord::Of(body, pairs);
  }

 private:
  platform::MappedFile map_;
  FullTextPositionsFile file_;
};

// The positions side of a merge of the full-text kind: one record per word
// written, one pair per pair of its list, from the old record or the new
// groups (unknown where neither has them).
class PositionsSide {
 public:
  PositionsSide(FullTextPositionsWriter* out, OldPositions* old) : out_(out), old_(old) {}
  bool on() const { return out_ != nullptr; }
  // Called for every old word read, so that the old records stay in step.
  void OldWord(const std::optional<EntryList>& raw) {
    record_.reset();
    if (old_) record_ = old_->Next(raw ? raw->size() : SIZE_MAX);
  }
  ByteView Old(size_t i) const { return record_ ? record_->Encoded(i) : ByteView(); }
  template <typename Words>
  void Begin(const Words& writer) {
    if constexpr (requires { writer.openBlockWords(); }) {
      out_->BeginWord(writer.openBlockWords() == 1);
    }
  }
  // The old word's list as stored, without the pairs [lo, hi).
  template <typename Words>
  void CopyOld(const Words& writer, size_t m, size_t lo, size_t hi) {
    Begin(writer);
    if (record_ && lo == hi) {
      out_->CopyWord(record_->body());
      return;
    }
    for (size_t i = 0; i < m; ++i) {
      if (i < lo || i >= hi) out_->AddEncodedPair(Old(i));
    }
    out_->EndWord();
  }
  // A list of m pairs whose positions are not known.
  template <typename Words>
  void Unknown(const Words& writer, size_t m) {
    Begin(writer);
    for (size_t i = 0; i < m; ++i) out_->AddEncodedPair(ByteView());
    out_->EndWord();
  }
  // The old pairs kept (their places in the old list in keptFrom; empty
  // when the old list was repaired) joined with the groups into merged.
  template <typename Words>
  void Joined(const Words& writer, const std::vector<VRDicEntry>& merged, const std::vector<VRDicEntry>& kept,
              const std::vector<uint32_t>& keptFrom, std::span<const PostingGroup> groups) {
    Begin(writer);
    size_t k = 0, g = 0, b = 0;
    for (const VRDicEntry& e : merged) {
      while (g < groups.size() && (groups[g].dicId < e.dicId || (groups[g].dicId == e.dicId && b == groups[g].count))) {
        ++g;
        b = 0;
      }
      const bool isNew = g < groups.size() && groups[g].dicId == e.dicId && b < groups[g].count && groups[g].ids[b] == e.itemId;
      const bool isOld = k < kept.size() && kept[k].dicId == e.dicId && kept[k].itemId == e.itemId;
      if (isNew) {
        out_->AddPair(groups[g].PositionsOf(b++));
      } else if (isOld && k < keptFrom.size()) {
        out_->AddEncodedPair(Old(keptFrom[k]));
      } else {
        out_->AddEncodedPair(ByteView());
      }
      if (isOld) ++k;
    }
    out_->EndWord();
  }
  // A new word's one group.
  template <typename Words>
  void New(const Words& writer, const PostingGroup& group) {
    Begin(writer);
    for (size_t i = 0; i < group.count; ++i) out_->AddPair(group.PositionsOf(i));
    out_->EndWord();
  }

 private:
  FullTextPositionsWriter* out_;
  OldPositions* old_;
  std::optional<PositionsRecord> record_;
};

// The merge of old words and the source's keys into the words given to
// `writer` (a CWordListWriter, or PartWords) and the lists written to `el`;
// with a positions side that is on, also the words' positions records.
// False on damage of the old files, a failed write or a bad source.
template <typename Words>
bool MergeWords(OldIndex& old, IndexPostingSource& source, const Replaced& replaced, unsigned tickInterval,
                Words& writer, IndexFileOutput& el, PositionsSide pos = PositionsSide(nullptr, nullptr)) {
  // The old word and its list stay where the reading put them (the list
  // raw, or repaired into oldList), so copying them costs one copy each.
  std::u16string_view oldWord;
  std::optional<EntryList> oldRaw;
  std::vector<VRDicEntry> oldList, kept, merged;
  std::vector<uint32_t> keptFrom;  // each kept pair's place in the old list as stored
  // The old list without the replaced dictionaries' pairs, in `kept`.
  auto keepOld = [&] {
    kept.clear();
    keptFrom.clear();
    if (oldRaw) {
      kept.reserve(oldRaw->size());
      uint32_t i = 0;
      oldRaw->ForEach([&](uint32_t dic, uint32_t item) {
        if (!replaced.Has(dic)) {
          kept.push_back({dic, item});
          if (pos.on()) keptFrom.push_back(i);
        }
        ++i;
      });
    } else {
      for (const VRDicEntry& e : oldList) {
        if (!replaced.Has(e.dicId)) kept.push_back(e);
      }
    }
  };
  // An old word the source does not carry: copied as it lies, less the
  // replaced pairs; a word left without pairs goes.
  auto copyOld = [&] {
    if (oldRaw) {
      size_t lo = 0, hi = 0;
      if (replaced.empty() || replaced.SingleRun(*oldRaw, lo, hi)) {
        if (hi - lo < oldRaw->size()) {
          if (writer.AddWord(oldWord, el.size()) && pos.on()) pos.CopyOld(writer, oldRaw->size(), lo, hi);
          WriteRawList(el, *oldRaw, lo, hi);
        }
        return;
      }
    }
    if (replaced.empty()) {
      if (writer.AddWord(oldWord, el.size()) && pos.on()) pos.Unknown(writer, oldList.size());
      WriteList(el, oldList.data(), oldList.size());
      return;
    }
    keepOld();
    if (kept.empty()) return;
    if (writer.AddWord(oldWord, el.size()) && pos.on()) pos.Joined(writer, kept, kept, keptFrom, {});
    WriteList(el, kept.data(), kept.size());
  };

  std::u16string_view newKey;
  std::span<const PostingGroup> groups;
  std::u16string previousKey;
  bool havePrevious = false, sourceBad = false;
  // The source's next key, checked to come after the one before.
  auto nextNew = [&] {
    if (!source.Next(newKey, groups)) return false;
    if (groups.empty() || (havePrevious && !(std::u16string_view(previousKey) < newKey))) {
      sourceBad = true;
      return false;
    }
    previousKey.assign(newKey);
    havePrevious = true;
    return true;
  };
  auto nextOld = [&] {
    const OldIndex::Step s = old.NextRaw(oldWord, oldRaw, oldList);
    if (s == OldIndex::kWord && pos.on()) pos.OldWord(oldRaw);
    return s;
  };

  OldIndex::Step step = nextOld();
  bool haveNew = nextNew();
  while (step == OldIndex::kWord || haveNew) {
    if (step == OldIndex::kWord && (!haveNew || oldWord < newKey)) {
      copyOld();
      step = nextOld();
    } else if (step == OldIndex::kWord && oldWord == newKey) {
      // The word gains the new entries.
      keepOld();
      JoinGroups(kept, groups, merged);
      if (writer.AddWord(oldWord, el.size()) && pos.on()) pos.Joined(writer, merged, kept, keptFrom, groups);
      WriteList(el, merged.data(), merged.size());
      step = nextOld();
      haveNew = nextNew();
    } else {
      // A new word. One too long for the word list is left out whole, list
      // included, so that words and lists stay in step.
      if (groups.size() == 1) {
        if (writer.AddWord(newKey, el.size())) {
          if (pos.on()) pos.New(writer, groups[0]);
          WriteNewList(el, groups[0].dicId, groups[0].ids, groups[0].count);
        }
      } else {
        JoinGroups({}, groups, merged);
        if (writer.AddWord(newKey, el.size())) {
          if (pos.on()) pos.Joined(writer, merged, {}, {}, groups);
          WriteList(el, merged.data(), merged.size());
        }
      }
      haveNew = nextNew();
    }
    StepMainProgress(tickInterval);
    if (step == OldIndex::kDamaged || !el.good()) return false;
  }
  // Damage found before the loop ran (nothing to add) ends here too; so
  // does a source that failed or handed out keys out of order.
  return step != OldIndex::kDamaged && !sourceBad && !source.failed() && el.good();
}

// After RecoverIndexFiles, which gave `listing`.
bool MergeSource(const std::string& indexFolder, char kind, IndexPostingSource& source,
                 const Replaced& replaced, unsigned tickInterval, const IndexKindListing& listing) {
  OldIndex old;
  if (!old.Open(indexFolder, kind, nullptr, listing)) return false;
  IndexRewrite rewrite(indexFolder, kind, listing);
  if (!rewrite.Open()) return false;
  CWordListWriter writer(rewrite.wordList(), rewrite.table());
  writer.FeedGrams(rewrite.wordGramFeed());
  // The full-text kind keeps its grams' positions beside its files.
  std::unique_ptr<FullTextPositionsWriter> positions;
  OldPositions oldPositions;
  if (kind == kIndexFullText) {
    oldPositions.Open(indexFolder, kind);
    if (rewrite.OpenPositions([&positions](const platform::FileIdentity& el, const platform::FileIdentity& wl) {
          positions->Finish(el, wl);
        })) {
      positions = std::make_unique<FullTextPositionsWriter>(*rewrite.positions());
    }
  }
  if (!MergeWords(old, source, replaced, tickInterval, writer, rewrite.entryLists(),
                  PositionsSide(positions.get(), &oldPositions))) {
    return false;
  }
  writer.FlushBlock();
  if (!rewrite.good()) return false;
  return rewrite.Commit();
}

// A source with nothing in it (a removal).
class EmptySource : public IndexPostingSource {
 public:
  bool Next(std::u16string_view&, std::span<const PostingGroup>&) override { return false; }
};

}  // namespace

bool MergePostingsIntoIndex(const std::string& indexFolder, char kind, IndexPostingSource& source,
                            std::span<const uint32_t> replaced, unsigned tickInterval) {
  if (!IsIndexKind(kind)) return false;
  // Running out of memory is this call's failure; the temporaries go with
  // the objects that own them and the old files stay.
  try {
    IndexKindListing listing;
    if (!RecoverIndexFiles(indexFolder, kind, &listing)) return false;
    return MergeSource(indexFolder, kind, source, Replaced(replaced), tickInterval, listing);
  } catch (const std::exception&) {
    return false;
  }
}

namespace {

uint64_t FileBytes(const std::string& path) { return platform::RegularFileSize(path).value_or(0); }

// Where a split merge's part begins: the first block of it, with the first
// word of that block and the offset of its list.
struct SplitPoint {
  uint64_t block;
  uint64_t offset;
  std::u16string word;
};

// The first record of block b of the word list; false when the block cannot
// be read or does not check out.
bool FirstOfBlock(const platform::File& wl, uint64_t b, std::u16string& word, uint64_t& offset) {
  uint8_t bytes[kWordListBlockSize];
  if (!wl.ReadExactAt(b * kWordListBlockSize, bytes, sizeof bytes)) return false;
  const std::optional<WordListBlock> block = WordListBlock::Decode(ByteView(bytes, sizeof bytes));
  WordListRecord record;
  if (!block || !block->Check() || !block->First(record)) return false;
  std::u16string scratch;
  word.assign(record.Word(scratch));
  offset = record.offset;
  return true;
}

// The split points at the given blocks, as far as they check out: blocks
// inside the word list whose first words and offsets increase from part to
// part, within the entry lists. A block that does not is left out (the part
// before it reads on over it, and finds any damage as an unsplit merge).
std::vector<SplitPoint> SplitPointsAt(const std::string& folder, char kind, std::vector<uint64_t> blocks) {
  std::vector<SplitPoint> points;
  if (blocks.empty()) return points;
  platform::File wl;
  if (!wl.OpenExact(IndexFilePath(folder, kind, kWordListSuffix))) return points;
  const int64_t wlSize = wl.Size();
  const uint64_t elSize = FileBytes(IndexFilePath(folder, kind, kEntryListSuffix));
  if (wlSize <= 0 || wlSize % int64_t(kWordListBlockSize) != 0) return points;
  const uint64_t count = uint64_t(wlSize) / kWordListBlockSize;
  std::sort(blocks.begin(), blocks.end());
  for (uint64_t b : blocks) {
    SplitPoint point{b, 0, {}};
    if (b == 0 || b >= count || !FirstOfBlock(wl, b, point.word, point.offset)) continue;
    if (point.offset == 0 || point.offset > elSize) continue;
    if (!points.empty() && (point.block <= points.back().block || point.offset <= points.back().offset ||
                            !(points.back().word < point.word))) {
      continue;
    }
    points.push_back(std::move(point));
  }
  return points;
}

// The bytes of a kind's old word list and entry lists: the merge's work.
uint64_t KindBytes(const std::string& folder, char kind, const IndexKindListing& listing = IndexKindListing()) {
  uint64_t bytes = 0;
  if (listing.Shows(IndexKindListing::kWordList)) bytes += FileBytes(IndexFilePath(folder, kind, kWordListSuffix));
  if (listing.Shows(IndexKindListing::kEntryLists)) bytes += FileBytes(IndexFilePath(folder, kind, kEntryListSuffix));
  return bytes;
}

// The blocks where `parts` parts of equal work begin: for each part, the
// first block with at least its share of `total` before it, counting the
// old word-list and entry-list bytes before the block and
// newBefore(the block's first word). None when a block cannot be read.
template <typename NewBefore>
std::vector<uint64_t> BlocksByWork(const platform::File& wl, uint64_t count, uint64_t total, unsigned parts,
                                   NewBefore&& newBefore) {
  std::vector<uint64_t> blocks;
  std::u16string word;
  for (unsigned i = 1; i < parts; ++i) {
    const uint64_t target = total / parts * i;
    uint64_t lo = 1, hi = count;
    while (lo < hi) {
      const uint64_t mid = lo + (hi - lo) / 2;
      uint64_t offset = 0;
      if (!FirstOfBlock(wl, mid, word, offset)) return {};
      if (mid * kWordListBlockSize + offset + newBefore(std::u16string_view(word)) < target) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    if (lo < count) blocks.push_back(lo);
  }
  return blocks;
}

// Runs job(i) for the parts 0 .. n-1 side by side (RunSideBySide); a job
// that throws has failed, and fail(i) says so.
template <typename Job, typename Fail>
void RunPartJobs(size_t n, Job job, Fail fail) {
  std::vector<std::function<void()>> jobs;
  for (size_t i = 0; i < n; ++i) {
    jobs.push_back([&, i] {
      try {
        job(i);
      } catch (...) {
        fail(i);
      }
    });
  }
  RunSideBySide(jobs);
}

// What a part of a split merge will give, found before it merges: the
// record size of each word it adds to the word list, and the bytes of its
// entry lists when none of its new pairs is in an old list already and
// every old list is in order (else fewer: PlacedMerge moves the parts
// together afterwards).
struct PartPlan {
  std::vector<uint16_t> records;
  uint64_t elBytes = 0;
  bool ok = false;
};

// The plan of a part: its old words (the word list alone) walked beside its
// keys, as MergeWords walks them. False when a block does not decode (the
// merge then goes the way that finds the damage).
bool PlanPart(const std::string& folder, char kind, const OldRange& range, IndexPostingSource& source,
              PartPlan& plan) {
  BufferedInput wl(size_t(1) << 18);
  if (!wl.Open(IndexFilePath(folder, kind, kWordListSuffix))) return false;
  if (range.endBlock * kWordListBlockSize > wl.size() || range.firstBlock > range.endBlock) return false;
  wl.Window(range.firstBlock * kWordListBlockSize, range.endBlock * kWordListBlockSize);
  plan.records.reserve(static_cast<size_t>(range.endBlock - range.firstBlock) * 200);
  plan.elBytes = range.elEnd - range.elBegin;
  auto recordOf = [](size_t length) { return static_cast<uint16_t>(2 * length + 10); };
  auto pairs = [](std::span<const PostingGroup> groups) {
    uint64_t n = 0;
    for (const PostingGroup& g : groups) n += g.count;
    return n;
  };
  std::u16string_view key;
  std::span<const PostingGroup> groups;
  bool haveKey = source.Next(key, groups);
  auto addNew = [&] {
    // A key too long for the word list is left out whole.
    if (key.size() <= kMaxIndexWordLength) {
      plan.records.push_back(recordOf(key.size()));
      plan.elBytes += EntryList::kCountBytes + EntryList::kPairBytes * pairs(groups);
    }
    haveKey = source.Next(key, groups);
  };
  std::vector<uint8_t> spill;
  std::u16string decoded;
  while (wl.left() > 0) {
    const std::optional<ByteView> bytes = wl.Take(kWordListBlockSize, spill);
    std::optional<WordListBlock> block;
    if (bytes) block = WordListBlock::Decode(*bytes);
    if (!bytes || !block || !block->Check()) return false;
    WordListBlock::Cursor cursor(*block);
    WordListRecord record;
    while (cursor.Next(record)) {
      const std::u16string_view word = record.Word(decoded);
      while (haveKey && key < word) addNew();
      plan.records.push_back(recordOf(word.size()));
      if (haveKey && key == word) {
        plan.elBytes += EntryList::kPairBytes * pairs(groups);
        haveKey = source.Next(key, groups);
      }
    }
  }
  while (haveKey) addNew();
  return !source.failed();
}

// Where a part's words and lists begin: the open block of the word list
// (its index, the bytes and records in it so far) and the offset of the
// part's first list, as the parts before it leave them.
struct PartStart {
  uint64_t block = 0;
  uint32_t used = 2, count = 0;
  uint64_t elAt = 0;
};

// Record sizes walked as CWordListWriter fills its blocks.
void FillBlocks(const std::vector<uint16_t>& records, PartStart& at) {
  for (uint16_t record : records) {
    if (at.used + record >= kWordListBlockSize) {
      ++at.block;
      at.used = 2;
      at.count = 0;
    }
    at.used += record;
    ++at.count;
  }
}

// The records of one part in a block that parts share (the block a part
// starts in when the part before ended inside it, and the block it ends
// in): put together with the other parts' records once all are done.
struct BlockPiece {
  uint64_t block = 0;
  uint32_t from = 2;  // where its records start in the block
  uint32_t count = 0;
  std::vector<uint8_t> records;
};

// Moves every entry-list offset of `count` records by -delta.
void ShiftOffsets(uint8_t* records, uint32_t count, uint64_t delta) {
  uint8_t* p = records;
  for (uint32_t i = 0; i < count; ++i) {
    const uint16_t length = LoadU16LE(p);
    uint8_t* offset = p + 2 + 2 * size_t(length);
    StoreU64LE(offset, LoadU64LE(offset) - delta);
    p = offset + 8;
  }
}

// The words of one part of a split merge, put straight into their blocks of
// the word list (CWordListWriter's layout, from where the parts before end):
// the blocks whole to the part are written at their places, the records in
// a block shared with a neighbour are kept as pieces, and the first words
// of the blocks the part starts are kept for the table. The offsets given
// are the part's own; `shift` (where its lists begin) is added.
class PlacedWords {
 public:
  PlacedWords(platform::AtomicFile& wordList, const PartStart& start, WordGramFeed* feed)
      : file_(wordList), feed_(feed), block_(start.block), used_(start.used), from_(start.used), shift_(start.elAt) {}

  bool AddWord(std::u16string_view word, uint64_t offset) {
    const size_t length = word.size();
    if (length > kMaxIndexWordLength) return false;
    const uint32_t record = static_cast<uint32_t>(2 * length + 10);
    if (used_ + record >= kWordListBlockSize) Close();
    ByteWriter out(bytes_ + used_, record);
    out.U16LE(static_cast<uint16_t>(length));
    out.UnitsLE(word);
    out.U64LE(offset + shift_);
    if (used_ == 2) table_.insert(table_.end(), bytes_ + 2, bytes_ + 4 + 2 * length);  // the block's first word
    used_ += record;
    ++count_;
    return true;
  }

  // Ends the part: its open block becomes a piece (a later part may add to
  // it) and the blocks kept for writing go out. False when a write failed.
  bool Finish() {
    if (used_ > from_) Keep();
    Write();
    return good_;
  }

  std::vector<BlockPiece>& pieces() { return pieces_; }
  const std::vector<uint8_t>& table() const { return table_; }
  // The blocks whole to this part, [first, end).
  uint64_t firstWhole() const { return firstWhole_; }
  uint64_t endWhole() const { return endWhole_; }

 private:
  // The open block is full.
  void Close() {
    if (from_ > 2) {
      // Shared with the part before (which alone fills it when not even
      // this part's first word fitted).
      if (used_ > from_) Keep();
    } else {
      StoreU16LE(bytes_, static_cast<uint16_t>(count_));
      ByteWriter tail(bytes_ + used_, kWordListBlockSize - used_);
      tail.U16LE(kWordListEndMark);
      tail.Zeros(kWordListBlockSize - used_ - 2);
      if (run_.empty()) runBlock_ = block_;
      if (endWhole_ == firstWhole_) firstWhole_ = block_;
      endWhole_ = block_ + 1;
      run_.insert(run_.end(), bytes_, bytes_ + kWordListBlockSize);
      if (IndexProgressCallback) {
        const uint16_t firstLength = LoadU16LE(bytes_ + 2);
        for (uint32_t i = 0; i < firstLength + count_; ++i) StepMainProgress(1000);
      }
      if (run_.size() >= kRunBytes) Write();
    }
    ++block_;
    used_ = from_ = 2;
    count_ = 0;
  }
  void Keep() {
    BlockPiece piece;
    piece.block = block_;
    piece.from = from_;
    piece.count = count_;
    piece.records.assign(bytes_ + from_, bytes_ + used_);
    pieces_.push_back(std::move(piece));
  }
  void Write() {
    if (run_.empty()) return;
    const uint64_t at = runBlock_ * kWordListBlockSize;
    if (good_ && !file_.WriteAt(run_.data(), run_.size(), at)) good_ = false;
    if (good_) file_.StartWriteback(at, run_.size());
    if (good_ && feed_) feed_->Feed(runBlock_, run_.data(), run_.size() / kWordListBlockSize);
    run_.clear();
  }

  static constexpr size_t kRunBytes = size_t(256) << 10;
  platform::AtomicFile& file_;
  WordGramFeed* feed_;                 // given the blocks written (none: no gram table)
  uint8_t bytes_[kWordListBlockSize];  // the open block
  uint64_t block_;                     // its index
  uint32_t used_, from_;               // its bytes used; where this part's records start in it
  uint32_t count_ = 0;                 // this part's records in it
  uint64_t shift_;
  std::vector<uint8_t> run_;  // whole blocks from runBlock_ on, to be written
  uint64_t runBlock_ = 0;
  uint64_t firstWhole_ = 0, endWhole_ = 0;
  std::vector<BlockPiece> pieces_;
  std::vector<uint8_t> table_;
  bool good_ = true;
};

// One part of a split merge.
struct MergePart {
  OldRange range;
  std::unique_ptr<IndexPostingSource> source;
  PartPlan plan;
  // Placed: the part writes its own ranges of the kind's files.
  std::unique_ptr<PlacedWords> placed;
  // Copied: the parts after the first write here; the first writes the kind's files.
  platform::ScratchFile scratch;
  std::unique_ptr<IndexFileOutput> el;
  PartWords words;
  bool ok = false;
};

// Moves the parts' lists together where some came out shorter than
// planned (a new pair already in an old list, an old list out of order),
// and the offsets of their words with them. `at` holds where each part's
// lists were put, `bytes` their real sizes.
bool CloseGaps(IndexRewrite& rewrite, std::vector<std::unique_ptr<MergePart>>& parts, const std::vector<uint64_t>& at,
               const std::vector<uint64_t>& bytes) {
  platform::AtomicFile& el = rewrite.entryListFile();
  platform::AtomicFile& wl = rewrite.wordListFile();
  std::vector<uint8_t> buffer(IndexFileOutput::kCapacity);
  uint64_t to = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    const uint64_t delta = at[i] - to;
    if (delta > 0) {
      // Front to back: the bytes go down, so none is overwritten before it is read.
      for (uint64_t done = 0; done < bytes[i];) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(buffer.size(), bytes[i] - done));
        if (!el.ReadAt(buffer.data(), n, at[i] + done) || !el.WriteAt(buffer.data(), n, to + done)) return false;
        done += n;
      }
      PlacedWords& words = *parts[i]->placed;
      for (uint64_t b = words.firstWhole(); b < words.endWhole(); ++b) {
        uint8_t block[kWordListBlockSize];
        if (!wl.ReadAt(block, sizeof block, b * kWordListBlockSize)) return false;
        ShiftOffsets(block + 2, LoadU16LE(block), delta);
        if (!wl.WriteAt(block, sizeof block, b * kWordListBlockSize)) return false;
      }
      for (BlockPiece& piece : words.pieces()) ShiftOffsets(piece.records.data(), piece.count, delta);
    }
    to += bytes[i];
  }
  return el.Truncate(to);
}

// The split merge with each part writing its own ranges of the files: the
// plans give where each part's words and lists begin, the parts merge side
// by side, and the blocks that parts share are put together at the end.
// False (nothing of it to commit) when a part fails.
bool PlacedMerge(const std::string& folder, char kind, IndexRewrite& rewrite,
                 std::vector<std::unique_ptr<MergePart>>& parts, unsigned tickInterval) {
  const size_t n = parts.size();
  std::vector<uint64_t> at(n);
  std::vector<std::unique_ptr<IndexFileOutput>> el(n);
  PartStart start;
  for (size_t i = 0; i < n; ++i) {
    MergePart& part = *parts[i];
    at[i] = start.elAt;
    part.placed = std::make_unique<PlacedWords>(rewrite.wordListFile(), start, rewrite.wordGramFeed());
    el[i] = std::make_unique<IndexFileOutput>(rewrite.entryListFile(), start.elAt, IndexFileOutput::kCapacity);
    FillBlocks(part.plan.records, start);
    start.elAt += part.plan.elBytes;
    part.plan = PartPlan();
  }
  const Replaced none({});
  RunPartJobs(
      n,
      [&](size_t i) {
        MergePart& part = *parts[i];
        OldIndex old;
        part.ok = old.Open(folder, kind, &part.range) &&
                  MergeWords(old, *part.source, none, tickInterval, *part.placed, *el[i]) && el[i]->Flush() &&
                  part.placed->Finish();
      },
      [&](size_t i) { parts[i]->ok = false; });
  std::vector<uint64_t> bytes(n);
  bool gaps = false;
  for (size_t i = 0; i < n; ++i) {
    if (!parts[i]->ok) return false;
    bytes[i] = el[i]->size();
    const uint64_t planned = (i + 1 < n ? at[i + 1] : start.elAt) - at[i];
    if (bytes[i] > planned) return false;  // cannot happen: the plan is the most a part writes
    gaps = gaps || bytes[i] < planned;
  }
  if (gaps && !CloseGaps(rewrite, parts, at, bytes)) return false;

  // The shared blocks, each put together from its pieces in part order.
  platform::AtomicFile& wl = rewrite.wordListFile();
  uint8_t block[kWordListBlockSize];
  uint64_t current = 0;
  uint32_t used = 0, count = 0;
  auto finishBlock = [&] {
    if (count == 0) return true;
    StoreU16LE(block, static_cast<uint16_t>(count));
    ByteWriter tail(block + used, kWordListBlockSize - used);
    tail.U16LE(kWordListEndMark);
    tail.Zeros(kWordListBlockSize - used - 2);
    if (IndexProgressCallback) {
      const uint16_t firstLength = LoadU16LE(block + 2);
      for (uint32_t i = 0; i < firstLength + count; ++i) StepMainProgress(1000);
    }
    count = 0;
    return wl.WriteAt(block, sizeof block, current * kWordListBlockSize);
  };
  for (const auto& part : parts) {
    for (const BlockPiece& piece : part->placed->pieces()) {
      if (count > 0 && piece.block != current && !finishBlock()) return false;
      if (count == 0) {
        current = piece.block;
        used = 2;
      }
      // The plans put the pieces of a block back to back.
      if (piece.from != used || piece.records.size() > kWordListBlockSize - 2 - used) return false;
      std::memcpy(block + used, piece.records.data(), piece.records.size());
      used += static_cast<uint32_t>(piece.records.size());
      count += piece.count;
    }
  }
  if (!finishBlock()) return false;
  for (const auto& part : parts) {
    const std::vector<uint8_t>& table = part->placed->table();
    rewrite.table().write(reinterpret_cast<const char*>(table.data()), std::streamsize(table.size()));
  }
  return rewrite.good();
}

// The split merge with the later parts written apart (their lists to
// scratch files, their words kept) and copied in behind the first part's:
// the way for old files whose blocks the plans could not read (the merge
// then finds the damage where the whole merge would).
// `keysOf(part, keys, units)` guesses a part's new keys and their units
// each, to reserve its words; the pairs of the `replaced` dictionaries'
// old words go.
template <typename KeysOf>
bool CopiedMerge(const std::string& folder, char kind, IndexRewrite& rewrite,
                 std::vector<std::unique_ptr<MergePart>>& parts, KeysOf&& keysOf, const Replaced& replaced,
                 unsigned tickInterval) {
  const size_t n = parts.size();
  CWordListWriter writer(rewrite.wordList(), rewrite.table());
  writer.FeedGrams(rewrite.wordGramFeed());
  for (size_t i = 1; i < n; ++i) {
    MergePart& part = *parts[i];
    size_t newKeys = 0, units = 0;
    keysOf(i, newKeys, units);
    part.words.Reserve(part.range.endBlock - part.range.firstBlock, newKeys, units);
    if (!part.scratch.Create(folder)) return false;
    part.el = std::make_unique<IndexFileOutput>(part.scratch);
  }
  RunPartJobs(
      n,
      [&](size_t i) {
        MergePart& part = *parts[i];
        OldIndex old;
        if (!old.Open(folder, kind, &part.range)) return;
        if (i == 0) {
          part.ok = MergeWords(old, *part.source, replaced, tickInterval, writer, rewrite.entryLists());
        } else {
          part.ok = MergeWords(old, *part.source, replaced, tickInterval, part.words, *part.el) && part.el->Flush() &&
                    part.scratch.Finish();
        }
      },
      [&](size_t i) { parts[i]->ok = false; });
  for (const auto& part : parts) {
    if (!part->ok) return false;
  }
  // The later parts behind the first: words to the writer, lists copied.
  IndexFileOutput& el = rewrite.entryLists();
  for (size_t i = 1; i < n; ++i) {
    MergePart& part = *parts[i];
    part.words.AddTo(writer, el.size());
    for (uint64_t done = 0; done < part.scratch.size();) {
      const size_t chunk = static_cast<size_t>(std::min<uint64_t>(el.capacity(), part.scratch.size() - done));
      if (part.scratch.ReadAt(done, el.Room(chunk), chunk) != chunk) return false;
      el.Advance(chunk);
      done += chunk;
    }
    parts[i].reset();
  }
  writer.FlushBlock();
  return rewrite.good();
}

// Merges new keys into the kind's files in parts side by side, one from
// each split point to the next: each part over the old words from its
// point and the keys `sourceOf(part)` gives (those from its point's word to
// the next point's), and the files come out byte for byte as the unsplit
// merge's. Each part is first planned (the sizes of the words and lists it
// will give), so that it can write its lists and words straight into
// their places (PlacedMerge); when a plan cannot be made, or old pairs of
// `replaced` dictionaries go (a word may then go whole, which no plan
// foresees), the later parts are written apart and copied in behind
// (CopiedMerge, which `keysOf` sizes).
template <typename SourceOf, typename KeysOf>
bool MergeParts(const std::string& folder, char kind, const std::vector<SplitPoint>& points, SourceOf&& sourceOf,
                KeysOf&& keysOf, const Replaced& replaced, unsigned tickInterval, const IndexKindListing& listing) {
  const size_t n = points.size() + 1;
  if (n == 1) {
    const std::unique_ptr<IndexPostingSource> source = sourceOf(0);
    return MergeSource(folder, kind, *source, replaced, tickInterval, listing);
  }

  const uint64_t blocks = FileBytes(IndexFilePath(folder, kind, kWordListSuffix)) / kWordListBlockSize;
  const uint64_t elSize = FileBytes(IndexFilePath(folder, kind, kEntryListSuffix));
  IndexRewrite rewrite(folder, kind, listing);
  if (!rewrite.Open()) return false;
  std::vector<std::unique_ptr<MergePart>> parts;
  for (size_t i = 0; i < n; ++i) {
    auto part = std::make_unique<MergePart>();
    part->range.firstBlock = i == 0 ? 0 : points[i - 1].block;
    part->range.endBlock = i + 1 == n ? blocks : points[i].block;
    part->range.elBegin = i == 0 ? 0 : points[i - 1].offset;
    part->range.elEnd = i + 1 == n ? elSize : points[i].offset;
    if (i + 1 < n) part->range.before = points[i].word;
    part->source = sourceOf(i);
    parts.push_back(std::move(part));
  }
  bool planned = false;
  if (replaced.empty()) {
    RunPartJobs(
        n,
        [&](size_t i) {
          MergePart& part = *parts[i];
          const std::unique_ptr<IndexPostingSource> source = sourceOf(i);
          part.plan.ok = PlanPart(folder, kind, part.range, *source, part.plan);
        },
        [&](size_t i) { parts[i]->plan.ok = false; });
    planned = std::all_of(parts.begin(), parts.end(), [](const auto& p) { return p->plan.ok; });
  }
  const bool merged = planned ? PlacedMerge(folder, kind, rewrite, parts, tickInterval)
                              : CopiedMerge(folder, kind, rewrite, parts, keysOf, replaced, tickInterval);
  return merged && rewrite.Commit();
}

// The split points for a merge of ranges into about `parts` parts of equal
// work: at word-list blocks where the kind has old words (each part's old
// bytes and new bytes before its first block's word), at the ranges' own
// split words where it has none.
std::vector<SplitPoint> ChooseRangePoints(const std::string& folder, char kind, const IndexPostingRanges& ranges,
                                          unsigned parts, uint64_t minPartBytes, const IndexKindListing& listing) {
  const uint64_t old = KindBytes(folder, kind, listing);
  const uint64_t total = old + ranges.Total().bytes;
  if (minPartBytes > 0) parts = static_cast<unsigned>(std::min<uint64_t>(parts, total / minPartBytes));
  if (parts < 2) return {};
  platform::File wl;
  uint64_t count = 0;
  if (wl.OpenExact(IndexFilePath(folder, kind, kWordListSuffix))) {
    count = static_cast<uint64_t>(std::max<int64_t>(wl.Size(), 0)) / kWordListBlockSize;
  }
  std::vector<SplitPoint> points;
  if (count == 0) {
    // Entry lists without words are damage, for the unsplit merge to find.
    if (old != 0) return points;
    for (std::u16string& word : ranges.SplitWords(parts)) {
      if (!points.empty() && !(points.back().word < word)) return {};
      points.push_back(SplitPoint{0, 0, std::move(word)});
    }
    return points;
  }
  std::vector<uint64_t> blocks =
      BlocksByWork(wl, count, total, parts, [&](std::u16string_view word) { return ranges.Before(word).bytes; });
  return SplitPointsAt(folder, kind, std::move(blocks));
}

}  // namespace

bool RemoveDictionaryFromIndex(const std::string& indexFolder, uint32_t dictionaryId, char kind) {
  EmptySource nothing;
  return MergePostingsIntoIndex(indexFolder, kind, nothing, std::span<const uint32_t>(&dictionaryId, 1), 10000);
}

bool MergePostingRangesIntoIndex(const std::string& indexFolder, char kind, IndexPostingRanges& ranges,
                                 std::span<const uint32_t> replaced, unsigned parts, uint64_t minPartBytes,
                                 unsigned tickInterval) {
  if (!IsIndexKind(kind)) return false;
  // Running out of memory is this call's failure; the old files stay.
  try {
    IndexKindListing listing;
    if (!RecoverIndexFiles(indexFolder, kind, &listing)) return false;
    const std::vector<SplitPoint> points = ChooseRangePoints(indexFolder, kind, ranges, parts, minPartBytes, listing);
    const size_t n = points.size() + 1;
    auto sourceOf = [&](size_t part) {
      return ranges.Range(part == 0 ? nullptr : &points[part - 1].word, part + 1 == n ? nullptr : &points[part].word);
    };
    auto keysOf = [&](size_t i, size_t& keys, size_t& units) {
      const IndexPostingsSize from = ranges.Before(points[i - 1].word);
      const IndexPostingsSize to = i + 1 == n ? ranges.Total() : ranges.Before(points[i].word);
      // The sizes are estimates: an eighth more.
      keys = static_cast<size_t>(to.keys - std::min(from.keys, to.keys));
      keys += keys / 8 + 64;
      units = static_cast<size_t>(to.units / std::max<uint64_t>(to.keys, 1)) + 1;
    };
    return MergeParts(indexFolder, kind, points, sourceOf, keysOf, Replaced(replaced), tickInterval, listing);
  } catch (const std::exception&) {
    return false;
  }
}
