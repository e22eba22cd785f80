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

// One part of a split merge: the parts after the first write their lists
// to `scratch` and keep their words; the first writes the kind's files.
struct MergePart {
  OldRange range;
  std::unique_ptr<IndexPostingSource> source;
  platform::ScratchFile scratch;
  std::unique_ptr<IndexFileOutput> el;
  PartWords words;
  bool ok = false;
};

// The split merge with the later parts written apart (their lists to
// scratch files, their words kept) and copied in behind the first part's.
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
// merge's (CopiedMerge, which `keysOf` sizes); the pairs of the `replaced`
// dictionaries' old words go.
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
  return CopiedMerge(folder, kind, rewrite, parts, keysOf, replaced, tickInterval) && rewrite.Commit();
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
