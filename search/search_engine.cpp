#include "search/search_engine.h"

#include <algorithm>

#include "common/byte_view.h"
#include "common/string_utils.h"
#include "platform/atomic_file.h"
#include "index/index_files.h"
#include "index/index_kind.h"
#include "index/index_keys.h"
#include "index/entry_list.h"
#include "index/word_list_block.h"
#include "search/search_files.h"

// ---- Free helpers ----

PrefixRelation ComparePrefix(const std::u16string& query, const std::u16string& word) {
  const size_t n = std::min(query.size(), word.size());
  for (size_t i = 0; i < n; ++i) {
    const uint16_t q = static_cast<uint16_t>(query[i]);
    const uint16_t w = static_cast<uint16_t>(word[i]);
    if (w < q) return kWordBeforeQuery;
    if (w > q) return kWordAfterQuery;
  }
  if (word.size() < query.size()) return kWordPrefixOfQuery;
  if (word.size() == query.size()) return kWordEqualsQuery;
  return kQueryPrefixOfWord;
}

bool ReadEntryList(std::istream& entryListFile, const std::u16string& headword,
                   const std::vector<uint32_t>& dicIds, std::vector<VRSearchResultItem>& out) {
  try {
    uint8_t head[EntryList::kCountBytes];
    if (!entryListFile.read(reinterpret_cast<char*>(head), sizeof head)) return false;
    // Pairs are read in bounded chunks and kept until the list is whole,
    // so a damaged count costs no more memory than the file holds.
    std::vector<VRSearchResultItem> found;
    std::vector<uint8_t> chunk;
    uint32_t left = *EntryList::Count(ByteView(head, sizeof head));
    while (left > 0) {
      const uint32_t take = std::min<uint32_t>(left, 8192);
      chunk.resize(static_cast<size_t>(take) * EntryList::kPairBytes);
      if (!entryListFile.read(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(chunk.size())))
        return false;
      EntryList::OfPairs(ByteView(chunk.data(), chunk.size())).ForEach([&](uint32_t dic, uint32_t item) {
        if (std::find(dicIds.begin(), dicIds.end(), dic) != dicIds.end())
          found.push_back(VRSearchResultItem{headword, dic, item});
      });
      left -= take;
    }
    out.insert(out.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    return true;
  } catch (...) {
    return false;
  }
}

bool IsAllTextDictionaries(const DictionaryRegistry& registry, const std::vector<uint32_t>& dicIds) {
  for (uint32_t id : dicIds) {
    CVRDictionary* dic = registry.Find(id);
    if (!DirectSearchTarget(dic)) return false;
  }
  return true;
}

bool IsAllTextDictionaries(const std::vector<uint32_t>& dicIds) {
  return IsAllTextDictionaries(DictionaryRegistry::Instance(), dicIds);
}

bool HeadwordLess(const VRSearchResultItem& a, const VRSearchResultItem& b) {
  return WStringLess(a.headword, b.headword);
}

// ---- Files of one index kind ----

CVRSearchEngine::CVRSearchEngine() : CVRSearchEngine(DictionaryRegistry::Instance()) {}

CVRSearchEngine::CVRSearchEngine(const DictionaryRegistry& registry)
    : registry_(&registry), kinds_(new KindState[4]) {}

CVRSearchEngine::~CVRSearchEngine() = default;

CVRSearchEngine::KindState* CVRSearchEngine::StateOf(char kind) {
  const int slot = IndexFileKindSlot(kind);
  return slot < 0 ? nullptr : &kinds_[slot];
}

std::vector<std::u16string>* CVRSearchEngine::TableOf(char kind) {
  switch (kind) {
    case kIndexForward: return &forwardFirstWords;
    case kIndexBackward: return &backwardFirstWords;
    case kIndexKeyword: return &keywordFirstWords;
    case kIndexFullText: return &fullTextFirstWords;
    default: return nullptr;
  }
}

bool CVRSearchEngine::Init(const std::string& folder) {
  indexFolder = folder;
  if (!blockBuffer) blockBuffer.reset(new uint8_t[kWordListBlockSize]);
  bool any = false;
  for (char kind : kIndexFileKinds) {
    if (ReloadTable(kind)) any = true;
  }
  return any;
}

bool CVRSearchEngine::ReloadTable(char kind) {
  KindState& st = *StateOf(kind);
  const std::string wlPath = IndexFilePath(indexFolder, kind, "_wl");
  st.tableWordList = FileIdentity::Of(wlPath);
  st.tableRead = true;
  st.entryLists.Close();
  std::vector<std::u16string>& table = *TableOf(kind);
  table.clear();
  // While a rewrite of the kind waits for its last renames, the table may
  // still be the old one although it looks whole; the new word list (its
  // entry lists are renamed before it) is then the only thing to trust.
  if (IndexCommitPending(indexFolder, kind)) return RebuildFirstWordTable(wlPath, table);
  return LoadFirstWordTable(kind, table);
}

bool CVRSearchEngine::LoadFirstWordTable(char kind, std::vector<std::u16string>& table) {
  const std::string wlPath = IndexFilePath(indexFolder, kind, "_wl");
  const int64_t wlSize = FileIdentity::Of(wlPath).size;  // -1 when missing
  std::vector<std::u16string> rows;
  std::string bytes;
  bool read = platform::ReadWholeFile(IndexFilePath(indexFolder, kind, "_wlt"), bytes);
  if (read) read = ParseFirstWordTable(bytes, rows);
  // The table is trusted only when it describes the word list that is
  // there now: one row per block, rows in increasing order. A table left
  // over from another build, cut short or missing is made again from the
  // blocks themselves, so that no word past block 0 is lost.
  const bool matches = wlSize >= 0 && static_cast<uint64_t>(wlSize) % kWordListBlockSize == 0 &&
                       rows.size() == static_cast<uint64_t>(wlSize) / kWordListBlockSize &&
                       StrictlyIncreasing(rows);
  if (read && (matches || wlSize < 0)) {
    table.insert(table.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    return true;
  }
  if (wlSize <= 0) return read;
  rows.clear();
  if (!RebuildFirstWordTable(wlPath, rows)) return false;
  table.insert(table.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
  return true;
}

bool CVRSearchEngine::PrepareKind(char kind) {
  KindState* st = StateOf(kind);
  if (!st || indexFolder.empty()) return false;  // no folder given: no index
  const std::string wlPath = IndexFilePath(indexFolder, kind, "_wl");
  const FileIdentity wl = FileIdentity::Of(wlPath);
  // The manager may have rebuilt the index since the table was read: a
  // table of other files would send the lookup to the wrong blocks. Every
  // rewrite of a kind puts a new word list in place (with its entry lists
  // and table), so the word list alone tells that all must be read anew;
  // one look at it per search keeps the lookup cheap.
  if (!st->tableRead || !(wl == st->tableWordList)) ReloadTable(kind);
  if (!blockBuffer) blockBuffer.reset(new uint8_t[kWordListBlockSize]);
  if (!st->wordList.Open(wlPath, wl)) return false;
  if (st->entryLists.isOpen()) return true;
  const std::string elPath = IndexFilePath(indexFolder, kind, "_el");
  return st->entryLists.Open(elPath, FileIdentity::Of(elPath));
}

// ---- Lookup ----

namespace {

// The chosen dictionaries, asked once for every pair of every entry list
// read: a small hash set, and the answer for the last id kept (the pairs of
// one list come grouped by dictionary).
class ChosenIds {
 public:
  explicit ChosenIds(const std::vector<uint32_t>& ids) {
    size_t size = 8;
    while (size < ids.size() * 2) size *= 2;
    mask_ = size - 1;
    slots_.assign(size, 0);
    for (uint32_t id : ids) {
      size_t at = Hash(id);
      while (slots_[at] != 0 && slots_[at] != uint64_t{id} + 1) at = (at + 1) & mask_;
      slots_[at] = uint64_t{id} + 1;  // 0 marks an empty slot
    }
  }
  bool Has(uint32_t id) {
    if (id == lastId_ && haveLast_) return lastAnswer_;
    size_t at = Hash(id);
    bool found = false;
    while (slots_[at] != 0) {
      if (slots_[at] == uint64_t{id} + 1) {
        found = true;
        break;
      }
      at = (at + 1) & mask_;
    }
    lastId_ = id;
    lastAnswer_ = found;
    haveLast_ = true;
    return found;
  }

 private:
  size_t Hash(uint32_t id) const { return static_cast<size_t>((id * 0x9E3779B1u) >> 7) & mask_; }

  std::vector<uint64_t> slots_;
  size_t mask_ = 0;
  uint32_t lastId_ = 0;
  bool lastAnswer_ = false;
  bool haveLast_ = false;
};

}  // namespace

void CVRSearchEngine::ScanWords(char kind, const std::u16string& comparisonKey, int limit,
                                const std::function<bool(std::u16string& word, uint64_t offset)>& onWord) {
  const std::vector<std::u16string>& table = *TableOf(kind);
  // The rows are in word order, so "relation of at least kWordEqualsQuery"
  // (the row is not before the key) and "relation at least the limit" (the row lies beyond
  // every hit) each hold from some row on: both ends are found by halving.
  auto rel = [&](const std::u16string& row) { return static_cast<int>(ComparePrefix(comparisonKey, row)); };
  const auto rowI = std::partition_point(table.begin(), table.end(), [&](const auto& r) { return rel(r) < kWordEqualsQuery; });
  const auto rowJ = std::partition_point(rowI, table.end(), [&](const auto& r) { return rel(r) < limit; });
  const uint64_t i = static_cast<uint64_t>(rowI - table.begin());
  const uint64_t j = static_cast<uint64_t>(rowJ - table.begin());
  const uint64_t first = i > 0 ? i - 1 : 0;
  const uint64_t last = j > first ? j - 1 : j;

  KindState& st = *StateOf(kind);
  std::u16string word, scratch;
  st.scan.ForEach(st.wordList.file(), st.wordList.size(), first, last, [&](uint64_t b, ByteView bytes) {
    const std::optional<WordListBlock> block = WordListBlock::Decode(bytes);
    if (!block) return false;
    // Words are compared with the key only in the first and the last
    // block; between them the order makes every word a hit.
    const bool compare = b == first || b == last;
    WordListBlock::Cursor records = block->Records();
    WordListRecord record;
    while (records.Next(record)) {
      word.assign(record.Word(scratch));
      if (compare) {
        const int r = rel(word);
        if (r < kWordEqualsQuery) continue;
        if (r >= limit) return false;
      }
      if (!onWord(word, record.offset)) return false;
    }
    return true;
  });
}

namespace {

// Gathers the hits of one lookup compactly (entry ids with a reference to
// their word in one text pool), so that the sort and the removal of
// repeated entries move small records, and a hit's headword is copied out
// only for the hits that stay.
class HitCollector {
 public:
  // Whatever `results` holds already stays in front of the new hits.
  explicit HitCollector(std::vector<VRSearchResultItem>& results) { others_.swap(results); }

  void BeginWord(const std::u16string& word) {
    words_.push_back(WordRef{static_cast<uint32_t>(pool_.size()), static_cast<uint32_t>(word.size())});
    pool_ += word;
  }
  void Add(uint32_t dic, uint32_t item) {
    hits_.push_back(Hit{static_cast<uint64_t>(dic) << 32 | item, static_cast<uint32_t>(words_.size() - 1)});
  }
  size_t size() const { return hits_.size(); }
  void DropFrom(size_t n) { hits_.resize(n); }
  // Where the text dictionaries append their hits.
  std::vector<VRSearchResultItem>& others() { return others_; }

  // Sorts by id; among equal ids the order of finding stays. Many hits
  // (a prefix over many words) are sorted by radix, one pass for each
  // 11-bit digit in which the ids differ (usually three: the item's low
  // digits and the dictionary); few by comparison.
  template <typename Key>
  static void SortKeys(std::vector<Key>& keys) {
    if (keys.size() < 256) {
      std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.id != b.id ? a.id < b.id : a.pos < b.pos; });
      return;
    }
    uint64_t any = 0, all = ~uint64_t{0};
    for (const Key& k : keys) {
      any |= k.id;
      all &= k.id;
    }
    constexpr int kBits = 11;
    constexpr uint64_t kMask = (1u << kBits) - 1;
    std::vector<Key> spare(keys.size());
    std::vector<uint32_t> counts(kMask + 2);
    for (int shift = 0; shift < 64; shift += kBits) {
      if ((((any ^ all) >> shift) & kMask) == 0) continue;  // the same digit in every id
      std::fill(counts.begin(), counts.end(), 0);
      for (const Key& k : keys) ++counts[((k.id >> shift) & kMask) + 1];
      for (size_t d = 1; d < counts.size(); ++d) counts[d] += counts[d - 1];
      for (const Key& k : keys) spare[counts[(k.id >> shift) & kMask]++] = k;
      keys.swap(spare);
    }
  }

  // Puts the hits, in (dictionary, item) order with the first of each
  // entry kept, into results; hits found earlier come first among equals.
  void Finish(size_t othersBefore, std::vector<VRSearchResultItem>& results) {
    struct Key {
      uint64_t id;
      uint32_t pos;   // order of finding: earlier hits first
      uint32_t from;  // index of the hit, or of the other hit (high bit)
    };
    constexpr uint32_t kOther = 0x80000000u;
    std::vector<Key> keys;
    keys.reserve(others_.size() + hits_.size());
    auto otherKey = [&](size_t i) {
      return Key{static_cast<uint64_t>(others_[i].dicId) << 32 | others_[i].itemId, 0, static_cast<uint32_t>(i) | kOther};
    };
    for (size_t i = 0; i < othersBefore; ++i) keys.push_back(otherKey(i));
    for (size_t i = 0; i < hits_.size(); ++i) keys.push_back(Key{hits_[i].id, 0, static_cast<uint32_t>(i)});
    for (size_t i = othersBefore; i < others_.size(); ++i) keys.push_back(otherKey(i));
    bool ordered = true;
    for (size_t i = 0; i < keys.size(); ++i) {
      keys[i].pos = static_cast<uint32_t>(i);
      if (i > 0 && keys[i - 1].id >= keys[i].id) ordered = false;
    }
    if (!ordered) SortKeys(keys);
    results.clear();
    results.reserve(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
      if (i > 0 && keys[i].id == keys[i - 1].id) continue;
      if (keys[i].from & kOther) {
        results.push_back(std::move(others_[keys[i].from & ~kOther]));
      } else {
        const Hit& h = hits_[keys[i].from];
        const WordRef& w = words_[h.word];
        results.push_back(VRSearchResultItem{pool_.substr(w.start, w.length), static_cast<uint32_t>(h.id >> 32),
                                             static_cast<uint32_t>(h.id)});
      }
    }
  }

 private:
  struct WordRef {
    uint32_t start, length;
  };
  struct Hit {
    uint64_t id;
    uint32_t word;
  };
  std::u16string pool_;
  std::vector<WordRef> words_;
  std::vector<Hit> hits_;
  std::vector<VRSearchResultItem> others_;
};

}  // namespace

int CVRSearchEngine::Search(const std::u16string& query, char kind, bool exact,
                            const std::vector<uint32_t>& dicIds, std::vector<VRSearchResultItem>& results) {
  std::u16string key;
  if (kind == kIndexFullText) {
    key = query;
  } else {
    NormalizeQuery(query, key);
  }
  if (key.empty()) return 0;
  if (IsPartialMatchKind(kind)) return PartialMatchSearch(key, kind, dicIds, results);
  if (!StateOf(kind)) return 0;

  HitCollector collector(results);
  const size_t othersBefore = collector.others().size();
  if (!IsAllTextDictionaries(*registry_, dicIds) && PrepareKind(kind)) {
    std::u16string comparisonKey = key;
    if (kind == kIndexBackward) ReverseWideString(comparisonKey);
    ChosenIds chosen(dicIds);
    EntryListReader lists(StateOf(kind)->entryLists);
    ScanWords(kind, comparisonKey, ScanLimit(exact), [&](std::u16string& word, uint64_t offset) {
      if (kind == kIndexBackward) ReverseWideString(word);  // hits carry the word in reading order
      collector.BeginWord(word);
      const size_t before = collector.size();
      const bool whole = lists.ForEachPair(offset, [&](uint32_t dic, uint32_t item) {
        if (chosen.Has(dic)) collector.Add(dic, item);
      });
      if (!whole) collector.DropFrom(before);
      return whole;
    });
  }
  SearchDirectTargets(key, kind, exact, dicIds, collector.others());
  collector.Finish(othersBefore, results);
  return static_cast<int>(results.size());
}

int CVRSearchEngine::LookupPairs(const std::u16string& key, char kind, bool exact,
                                 const std::vector<uint32_t>& dicIds, std::vector<uint64_t>& pairs) {
  pairs.clear();
  if (key.empty()) return 0;
  bool sorted = true;
  if (!IsAllTextDictionaries(*registry_, dicIds) && PrepareKind(kind)) {
    ChosenIds chosen(dicIds);
    EntryListReader lists(StateOf(kind)->entryLists);
    ScanWords(kind, key, ScanLimit(exact), [&](std::u16string&, uint64_t offset) {
      const size_t before = pairs.size();
      const bool whole = lists.ForEachPair(offset, [&](uint32_t dic, uint32_t item) {
        if (!chosen.Has(dic)) return;
        const uint64_t p = static_cast<uint64_t>(dic) << 32 | item;
        if (!pairs.empty() && p <= pairs.back()) sorted = false;
        pairs.push_back(p);
      });
      if (!whole) pairs.resize(before);
      return whole;
    });
  }
  // The text dictionaries are asked as in every lookup. They hold no words
  // of the full-text kind, but being searched hands out fresh item ids and
  // so ends the "search again" state an edit left them in; their own
  // full-text pass would otherwise read only that request.
  std::vector<VRSearchResultItem> direct;
  SearchDirectTargets(key, kind, exact, dicIds, direct);
  for (const VRSearchResultItem& h : direct) {
    pairs.push_back(static_cast<uint64_t>(h.dicId) << 32 | h.itemId);
    sorted = false;
  }
  if (!sorted) {
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  }
  return static_cast<int>(pairs.size());
}

void CVRSearchEngine::SearchDirectTargets(const std::u16string& key, char kind, bool exact,
                                          const std::vector<uint32_t>& dicIds,
                                          std::vector<VRSearchResultItem>& results) {
  for (uint32_t id : dicIds) {
    if (CVRDictionary* target = DirectSearchTarget(registry_->Find(id)))
      target->SearchIndexKeys(key, kind, exact, results);
  }
}
