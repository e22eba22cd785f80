#include "index/index_merge.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <fstream>
#include <memory>

#include "index/index_files.h"
#include "index/index_progress.h"

namespace {

// A posting is stored exactly as VRDicEntry lies in memory on a
// little-endian host (u32 dictionary id, u32 item id), so lists move by
// memcpy there.
constexpr bool kRawPairs = std::endian::native == std::endian::little && sizeof(VRDicEntry) == 8;

// Pairs read per chunk (a buffer on the stack), so that a damaged count
// cannot force one huge allocation before the bytes have proved to exist.
constexpr size_t kPairChunk = 512;

inline uint32_t GetU32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void PutU32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

void DecodePairs(const uint8_t* p, size_t m, VRDicEntry* out) {
  if constexpr (kRawPairs) {
    std::memcpy(static_cast<void*>(out), p, m * 8);
  } else {
    for (size_t i = 0; i < m; ++i) out[i] = VRDicEntry{GetU32(p + 8 * i), GetU32(p + 8 * i + 4)};
  }
}
void EncodePairs(const VRDicEntry* in, size_t m, uint8_t* p) {
  if constexpr (kRawPairs) {
    std::memcpy(p, static_cast<const void*>(in), m * 8);
  } else {
    for (size_t i = 0; i < m; ++i) {
      PutU32(p + 8 * i, in[i].dicId);
      PutU32(p + 8 * i + 4, in[i].itemId);
    }
  }
}

// True when the stored pairs are strictly increasing (dictionary id, then
// item id), as every list the writer stores is.
bool PairsIncrease(const uint8_t* p, size_t m) {
  uint64_t previous = 0;
  for (size_t i = 0; i < m; ++i, p += 8) {
    const uint64_t pair = (uint64_t(GetU32(p)) << 32) | GetU32(p + 4);
    if (i > 0 && pair <= previous) return false;
    previous = pair;
  }
  return true;
}

// The position of the first stored pair whose dictionary id is at least
// `dictionaryId` (a u64, so that one past the largest id can be asked),
// in pairs known to increase.
size_t FirstPairFrom(const uint8_t* p, size_t m, uint64_t dictionaryId) {
  size_t lo = 0, hi = m;
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (GetU32(p + 8 * mid) < dictionaryId) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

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
// bytes are left, so every count can be checked against them.
class BufferedInput {
 public:
  ~BufferedInput() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Open(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return false;
    struct stat st;
    if (::fstat(fd_, &st) != 0) return false;
    size_ = static_cast<uint64_t>(st.st_size);
    return true;
  }
  uint64_t size() const { return size_; }
  uint64_t position() const { return pos_; }
  uint64_t left() const { return size_ - pos_; }

  // The next n bytes, in place where they lie whole in the buffer (else
  // gathered into `spill`); valid until the next read. Null (and nothing
  // consumed) when they are not there or cannot be read.
  const uint8_t* Take(size_t n, std::vector<uint8_t>& spill) {
    if (n > left()) return nullptr;
    if (n > end_ - begin_ && n <= kCapacity) {
      // Move the rest to the front and fill up behind it.
      std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
      while (end_ < n) {
        const ssize_t got = ReadSome(buffer_.data() + end_, kCapacity - end_);
        if (got <= 0) return nullptr;
        end_ += static_cast<size_t>(got);
      }
    }
    if (n <= end_ - begin_) {
      const uint8_t* p = buffer_.data() + begin_;
      begin_ += n;
      pos_ += n;
      return p;
    }
    spill.resize(n);
    return Read(spill.data(), n) ? spill.data() : nullptr;
  }

  // Exactly n bytes into dst; false (and nothing consumed) when they are
  // not there or cannot be read.
  bool Read(void* dst, size_t n) {
    if (n > left()) return false;
    uint8_t* out = static_cast<uint8_t*>(dst);
    while (n > 0) {
      if (begin_ == end_ && !Fill()) return false;
      size_t take = std::min(n, end_ - begin_);
      std::memcpy(out, buffer_.data() + begin_, take);
      begin_ += take;
      pos_ += take;
      out += take;
      n -= take;
    }
    return true;
  }

 private:
  static constexpr size_t kCapacity = size_t(2) << 20;
  ssize_t ReadSome(uint8_t* dst, size_t n) {
    ssize_t got;
    do {
      got = ::read(fd_, dst, n);
    } while (got < 0 && errno == EINTR);
    return got;
  }
  bool Fill() {
    const ssize_t got = ReadSome(buffer_.data(), kCapacity);
    if (got <= 0) return false;
    begin_ = 0;
    end_ = static_cast<size_t>(got);
    return true;
  }

  int fd_ = -1;
  uint64_t size_ = 0;
  uint64_t pos_ = 0;
  IndexScratchBuffer buffer_{kCapacity};
  size_t begin_ = 0, end_ = 0;
};

// The old word list and entry lists of a kind, read in step and checked as
// they go: block layout, strictly increasing words, each stored offset equal
// to where its list really starts, counts within the bytes left, and both
// files ending together.
class OldIndex {
 public:
  enum Step { kDamaged = -1, kEnd = 0, kWord = 1 };

  // False when the pair of files cannot be used: one of them missing or
  // unreadable, a word list that is not whole blocks, one file empty and
  // the other not.
  bool Open(const std::string& folder, char kind) {
    const std::string wlPath = IndexFilePath(folder, kind, "_wl");
    const std::string elPath = IndexFilePath(folder, kind, "_el");
    struct stat wst, est;
    const bool wlExists = ::stat(wlPath.c_str(), &wst) == 0;
    const bool elExists = ::stat(elPath.c_str(), &est) == 0;
    if (!wlExists && !elExists) return true;  // the kind's first index
    if (wlExists != elExists) return false;
    if (uint64_t(wst.st_size) % kWordListBlockSize != 0) return false;
    if ((wst.st_size == 0) != (est.st_size == 0)) return false;
    if (!el_.Open(elPath)) return false;
    wlBuffer_.reset(new char[kWordListBuffer]);
    wl_.rdbuf()->pubsetbuf(wlBuffer_.get(), kWordListBuffer);
    wl_.open(wlPath, std::ios::binary);
    if (!wl_.is_open()) return false;
    if (wst.st_size == 0) return true;
    reader_ = std::make_unique<CWordListReader>(wl_);
    return !reader_->damaged() && wl_.good();
  }

  // The next old word with its list as stored: m pairs of 8 bytes, in
  // place (valid until the next call). A list that is not strictly
  // increasing is put right, as a rewrite of it would be, and given from
  // `repaired` instead (raw null).
  Step NextRaw(std::u16string_view& word, const uint8_t*& raw, uint32_t& m, std::vector<VRDicEntry>& repaired) {
    raw = nullptr;
    m = 0;
    if (!reader_) return kEnd;
    uint64_t storedOffset = 0;
    if (!reader_->ReadWordView(word, storedOffset)) {
      if (reader_->damaged()) return kDamaged;
      return el_.left() == 0 ? kEnd : kDamaged;  // entry lists left over
    }
    if (havePrevious_ && !(std::u16string_view(previous_) < word)) return kDamaged;  // words out of order
    previous_.assign(word);
    havePrevious_ = true;
    // The offset stored with a word is where its list starts: lists are
    // packed, so it must equal the end of the list before.
    if (storedOffset != el_.position()) return kDamaged;
    uint8_t countBytes[4];
    if (!el_.Read(countBytes, 4)) return kDamaged;
    // Pair count: 8 bytes each, all of them still in the file.
    const uint32_t count = GetU32(countBytes);
    if (count > el_.left() / 8) return kDamaged;
    const uint8_t* pairs = el_.Take(size_t(count) * 8, spill_);
    if (!pairs) return kDamaged;
    if (PairsIncrease(pairs, count)) {
      raw = pairs;
      m = count;
    } else {
      repaired.resize(count);
      DecodePairs(pairs, count, repaired.data());
      SortUnique(repaired);
    }
    return kWord;
  }

 private:
  static constexpr size_t kWordListBuffer = 1 << 18;
  std::unique_ptr<char[]> wlBuffer_;
  std::ifstream wl_;
  std::unique_ptr<CWordListReader> reader_;
  BufferedInput el_;
  std::u16string previous_;
  bool havePrevious_ = false;
  std::vector<uint8_t> spill_;
};

void WriteList(IndexFileOutput& out, const VRDicEntry* pairs, size_t m) {
  uint8_t count[4];
  PutU32(count, static_cast<uint32_t>(m));
  out.Append(count, 4);
  if constexpr (kRawPairs) {
    out.Append(pairs, m * 8);
  } else {
    for (size_t done = 0; done < m;) {
      size_t n = std::min(m - done, size_t(IndexFileOutput::kCapacity / 8));
      EncodePairs(pairs + done, n, out.Room(n * 8));
      out.Advance(n * 8);
      done += n;
    }
  }
}

// A list as the old file stored it (checked to be strictly increasing).
void WriteRawList(IndexFileOutput& out, const uint8_t* pairs, uint32_t m) {
  uint8_t count[4];
  PutU32(count, m);
  out.Append(count, 4);
  out.Append(pairs, size_t(m) * 8);
}

// A new key's list: (dictionaryId, id) for its sorted, distinct ids.
void WriteNewList(IndexFileOutput& out, uint32_t dictionaryId, const uint32_t* ids, size_t m) {
  uint8_t count[4];
  PutU32(count, static_cast<uint32_t>(m));
  out.Append(count, 4);
  for (size_t done = 0; done < m;) {
    size_t n = std::min(m - done, size_t(IndexFileOutput::kCapacity / 8));
    uint8_t* p = out.Room(n * 8);
    for (size_t i = 0; i < n; ++i) {
      PutU32(p + 8 * i, dictionaryId);
      PutU32(p + 8 * i + 4, ids[done + i]);
    }
    out.Advance(n * 8);
    done += n;
  }
}

// merged = old list with (dictionaryId, ids) joined in, sorted, no repeats.
void JoinLists(const std::vector<VRDicEntry>& old, uint32_t dictionaryId, const uint32_t* ids, size_t m,
               std::vector<VRDicEntry>& merged) {
  merged.clear();
  merged.reserve(old.size() + m);
  auto lo = std::lower_bound(old.begin(), old.end(), VRDicEntry{dictionaryId, 0});
  auto hi = std::partition_point(lo, old.end(), [&](const VRDicEntry& e) { return e.dicId == dictionaryId; });
  merged.insert(merged.end(), old.begin(), lo);
  auto a = lo;
  size_t b = 0;
  while (a != hi || b < m) {
    if (b == m || (a != hi && a->itemId < ids[b])) {
      merged.push_back(*a++);
    } else {
      if (a != hi && a->itemId == ids[b]) ++a;
      merged.push_back({dictionaryId, ids[b++]});
    }
  }
  merged.insert(merged.end(), hi, old.end());
}

// The kind letter becomes part of the file names: only the four kinds.
bool IsIndexKind(char kind) {
  return kind == kIndexForward || kind == kIndexBackward || kind == kIndexKeyword || kind == kIndexFullText;
}

}  // namespace

void AppendDicEntries(std::vector<VRDicEntry>& list, uint32_t dictionaryId, const std::vector<uint32_t>& itemIds) {
  list.reserve(list.size() + itemIds.size());
  for (uint32_t id : itemIds) list.push_back({dictionaryId, id});
}

namespace {
template <typename Keep>
void ReadListFiltered(std::istream& in, std::vector<VRDicEntry>& list, Keep keep) {
  list.clear();
  char countBytes[4];
  if (!in.read(countBytes, 4)) return;
  uint32_t m = GetU32(reinterpret_cast<const uint8_t*>(countBytes));
  uint8_t chunk[kPairChunk * 8];
  while (m > 0) {
    const size_t n = std::min<size_t>(m, kPairChunk);
    in.read(reinterpret_cast<char*>(chunk), std::streamsize(n * 8));
    const size_t whole = static_cast<size_t>(in.gcount()) / 8;
    for (size_t i = 0; i < whole; ++i) {
      VRDicEntry e{GetU32(&chunk[8 * i]), GetU32(&chunk[8 * i + 4])};
      if (keep(e)) list.push_back(e);
    }
    if (whole < n) {
      in.setstate(std::ios::failbit);  // the pairs end before the count
      return;
    }
    m -= static_cast<uint32_t>(n);
  }
}
}  // namespace

void ReadDicEntryList(std::istream& in, std::vector<VRDicEntry>& list) {
  ReadListFiltered(in, list, [](const VRDicEntry&) { return true; });
}

void ReadEntryListExcept(std::istream& in, std::vector<VRDicEntry>& list, uint32_t dictionaryId) {
  ReadListFiltered(in, list, [dictionaryId](const VRDicEntry& e) { return e.dicId != dictionaryId; });
}

std::ostream& WriteEntryList(std::ostream& out, std::vector<VRDicEntry>& list) {
  SortUnique(list);
  std::vector<uint8_t> buffer(4 + 8 * list.size());
  PutU32(buffer.data(), static_cast<uint32_t>(list.size()));
  EncodePairs(list.data(), list.size(), buffer.data() + 4);
  return out.write(reinterpret_cast<const char*>(buffer.data()), std::streamsize(buffer.size()));
}

namespace {

bool MergeIntoIndex(const std::string& indexFolder, uint32_t dictionaryId, const IndexWordMap& words, char kind) {
  if (!RecoverIndexFiles(indexFolder, kind)) return false;

  IndexKeyList keys;
  if (kind == kIndexFullText) {
    CopyWordsAsKeyList(words, keys);
  } else {
    MakeIndexKeyList(words, keys);
  }

  OldIndex old;
  if (!old.Open(indexFolder, kind)) return false;
  IndexRewrite rewrite(indexFolder, kind);
  if (!rewrite.Open()) return false;
  IndexFileOutput& el = rewrite.entryLists();
  CWordListWriter writer(rewrite.wordList(), rewrite.table());

  // The old word and its list stay where the reading put them (the list
  // raw, or repaired into oldList), so copying them costs one copy each.
  std::u16string_view oldWord;
  const uint8_t* oldRaw;
  uint32_t oldCount;
  std::vector<VRDicEntry> oldList, merged;
  OldIndex::Step step = old.NextRaw(oldWord, oldRaw, oldCount, oldList);
  size_t k = 0;
  const size_t keyCount = keys.size();
  while (step == OldIndex::kWord || k < keyCount) {
    if (step == OldIndex::kWord && (k == keyCount || oldWord < keys.key(k))) {
      // An old word the dictionary does not carry: copied as it is.
      writer.AddWord(oldWord, el.size());
      if (oldRaw) {
        WriteRawList(el, oldRaw, oldCount);
      } else {
        WriteList(el, oldList.data(), oldList.size());
      }
      step = old.NextRaw(oldWord, oldRaw, oldCount, oldList);
    } else if (step == OldIndex::kWord && oldWord == keys.key(k)) {
      // The word gains this dictionary's entries.
      if (oldRaw) {
        oldList.resize(oldCount);
        DecodePairs(oldRaw, oldCount, oldList.data());
      }
      JoinLists(oldList, dictionaryId, keys.idsOf(k), keys.idCount(k), merged);
      writer.AddWord(oldWord, el.size());
      WriteList(el, merged.data(), merged.size());
      ++k;
      step = old.NextRaw(oldWord, oldRaw, oldCount, oldList);
    } else {
      // A new word. One too long for the word list is left out whole, list
      // included, so that words and lists stay in step.
      if (writer.AddWord(keys.key(k), el.size())) WriteNewList(el, dictionaryId, keys.idsOf(k), keys.idCount(k));
      ++k;
    }
    if (step == OldIndex::kDamaged || !el.good()) return false;
  }
  // Damage found before the loop ran (no keys to add) ends here too.
  if (step == OldIndex::kDamaged) return false;
  writer.FlushBlock();
  if (!rewrite.good()) return false;
  return rewrite.Commit();
}

bool RemoveFromIndex(const std::string& indexFolder, uint32_t dictionaryId, char kind) {
  if (!RecoverIndexFiles(indexFolder, kind)) return false;
  OldIndex old;
  if (!old.Open(indexFolder, kind)) return false;
  IndexRewrite rewrite(indexFolder, kind);
  if (!rewrite.Open()) return false;
  IndexFileOutput& el = rewrite.entryLists();
  CWordListWriter writer(rewrite.wordList(), rewrite.table());

  std::u16string_view word;
  const uint8_t* raw;
  uint32_t m;
  std::vector<VRDicEntry> list;
  OldIndex::Step step;
  while ((step = old.NextRaw(word, raw, m, list)) == OldIndex::kWord) {
    // The list is sorted, so the dictionary's pairs are one run; the rest
    // is written as it lies.
    if (raw) {
      const size_t lo = FirstPairFrom(raw, m, dictionaryId);
      const size_t hi = FirstPairFrom(raw, m, uint64_t(dictionaryId) + 1);
      if (hi - lo < m) {
        writer.AddWord(word, el.size());
        uint8_t count[4];
        PutU32(count, static_cast<uint32_t>(m - (hi - lo)));
        el.Append(count, 4);
        el.Append(raw, lo * 8);
        el.Append(raw + hi * 8, (m - hi) * 8);
      }
    } else {
      auto lo = std::lower_bound(list.begin(), list.end(), VRDicEntry{dictionaryId, 0});
      auto hi = std::partition_point(lo, list.end(), [&](const VRDicEntry& e) { return e.dicId == dictionaryId; });
      list.erase(lo, hi);
      if (!list.empty()) {
        writer.AddWord(word, el.size());
        WriteList(el, list.data(), list.size());
      }
    }
    StepMainProgress(10000);
    if (!el.good()) return false;
  }
  if (step == OldIndex::kDamaged) return false;
  writer.FlushBlock();
  if (!rewrite.good()) return false;
  return rewrite.Commit();
}

}  // namespace

bool AddToIndex(const std::string& indexFolder, uint32_t dictionaryId, const IndexWordMap& words, char kind) {
  if (!IsIndexKind(kind)) return false;
  if (words.empty()) return true;
  // Running out of memory is this call's failure; the temporaries go with
  // the objects that own them and the old files stay.
  try {
    return MergeIntoIndex(indexFolder, dictionaryId, words, kind);
  } catch (const std::exception&) {
    return false;
  }
}

bool RemoveDictionaryFromIndex(const std::string& indexFolder, uint32_t dictionaryId, char kind) {
  if (!IsIndexKind(kind)) return false;
  try {
    return RemoveFromIndex(indexFolder, dictionaryId, kind);
  } catch (const std::exception&) {
    return false;
  }
}
