#include "search/search_index.h"

#include <algorithm>
#include <type_traits>

#include "common/byte_view.h"
#include "common/string_utils.h"
#include "platform/atomic_file.h"
#include "platform/folder_watch.h"
#include "index/index_files.h"
#include "index/index_keys.h"
#include "index/index_kind.h"
#include "index/entry_list.h"
#include "index/word_list_block.h"
#include "search/search_files.h"
#include "search/search_scratch.h"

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

namespace {
// The kinds that look a key up without its separators as well.
bool JoinsSeparators(char kind) { return kind == kIndexForward || kind == kIndexBackward || kind == kIndexKeyword; }
}  // namespace

bool QueryKeyOf(std::u16string_view query, char kind, std::u16string& key, SearchWork& work) {
  if (kind == kIndexFullText) {
    if (query.size() > kMaxIndexWordLength) return false;
    key.assign(query);
    return true;
  }
  if (!JoinsSeparators(kind)) {
    work.unitsFolded += query.size();
    NormalizeQuery(query, key);
    return true;
  }
  size_t folded = 0;
  const bool within = NormalizeQueryWithin(query, kMaxIndexWordLength, key, &folded);
  work.unitsFolded += folded;
  return within;
}

void HiraganaVuKeysOf(std::u16string_view query, std::u16string_view key, char kind, bool exact,
                      std::vector<std::u16string>& out) {
  out.clear();
  if (kind == kIndexFullText) return;
  if (kind == kIndexBackward) {
    AppendHiraganaVuKeys(query, key, true, !exact, out);
    AppendHiraganaVuKeys(query, key, false, false, out);
  } else {
    AppendHiraganaVuKeys(query, key, false, !exact || IsPartialMatchKind(kind), out);
  }
}

void QueryBeginningsOf(std::u16string_view query, char kind, QueryBeginnings& out, SearchWork& work) {
  if (kind == kIndexFullText) {
    const size_t units = std::min(query.size(), kMaxIndexWordLength);
    out.folded.assign(query.substr(0, units));
    out.lasts = out.folded;
    out.ends.clear();
    for (size_t i = 1; i <= units; ++i) out.ends.push_back(static_cast<uint32_t>(i));
    out.whole = units == query.size();
    return;
  }
  FoldQueryBeginnings(query, JoinsSeparators(kind) ? kMaxIndexWordLength : SIZE_MAX, out);
  work.unitsFolded += out.units();
}

bool KeyCanBeFound(size_t units, size_t kept, char kind) {
  return units <= kMaxIndexWordLength || (JoinsSeparators(kind) && kept >= 1 && kept <= kMaxIndexWordLength);
}

// ---- Files of one index kind ----

namespace {
constexpr uint64_t kNothingSeen = UINT64_MAX;  // no change count seen yet
}  // namespace

SearchIndex::SearchIndex(const DictionaryRegistry& registry)
    : registry_(&registry), kinds_(new KindState[4]), scratch_(new Scratch) {}

SearchIndex::~SearchIndex() = default;

SearchIndex::KindState* SearchIndex::StateOf(char kind) const {
  const int slot = IndexFileKindSlot(kind);
  return slot < 0 ? nullptr : &kinds_[slot];
}

bool SearchIndex::HasKind(char kind) const { return StateOf(kind) != nullptr; }

const IndexKindMaps& SearchIndex::maps(char kind) const { return StateOf(kind)->maps; }

std::vector<std::u16string>* SearchIndex::FirstWords(char kind) {
  switch (kind) {
    case kIndexForward: return &forwardFirstWords;
    case kIndexBackward: return &backwardFirstWords;
    case kIndexKeyword: return &keywordFirstWords;
    case kIndexFullText: return &fullTextFirstWords;
    default: return nullptr;
  }
}

bool SearchIndex::Init(const std::string& indexFolder) {
  folder = indexFolder;
  if (watch_ && !watch_->Start(folder)) watch_.reset();
  watchSeen_ = kNothingSeen;
  bool any = false;
  for (char kind : kIndexFileKinds) {
    StateOf(kind)->wordListPath = IndexFilePath(folder, kind, kWordListSuffix);
    if (ReloadTable(kind)) any = true;
  }
  return any;
}

bool SearchIndex::ReloadTable(char kind) {
  KindState& st = *StateOf(kind);
  st.tableRead = true;
  std::vector<std::u16string>& table = *FirstWords(kind);
  table.clear();
  // The maps follow the commit protocol: while a rewrite waits for its
  // renames they hold its new files, and the table is made from that word
  // list (the table file may still be the old one although it looks whole).
  // The word list the table belongs to is looked at before the table is
  // read: the mapped one is the final word list as the map's own check saw
  // it there last.
  if (st.maps.Map(folder, kind)) {
    const ByteView wordList = st.maps.wordList();
    if (st.maps.fromPendingCommit()) {
      st.tableWordList = platform::FileIdentityOf(st.wordListPath);
      RebuildFirstWordTable(wordList, table);
      return true;
    }
    st.tableWordList = st.maps.wordListMap().identity();
    return LoadTable(kind, &wordList, table);
  }
  // The kind has no files (mostly): the maps looked at the word list, then
  // for the marker, as is done here otherwise; a failed look costs more
  // than an open (tmpfs keeps no note of a missing name).
  if (st.maps.foundNoKind()) {
    st.tableWordList = platform::FileIdentity{};
    return LoadTable(kind, nullptr, table, &st.tableWordList);
  }
  st.tableWordList = platform::FileIdentityOf(st.wordListPath);
  if (IndexCommitPending(folder, kind)) return RebuildFirstWordTable(st.wordListPath, table);
  return LoadTable(kind, nullptr, table, &st.tableWordList);
}

bool SearchIndex::LoadFirstWordTable(char kind, std::vector<std::u16string>& table) {
  return LoadTable(kind, nullptr, table);
}

bool SearchIndex::LoadTable(char kind, const ByteView* wordList, std::vector<std::u16string>& table,
                            const platform::FileIdentity* wordListSeen) {
  // The word list's path only when no map of it is given.
  const std::string wlPath = wordList ? std::string() : IndexFilePath(folder, kind, kWordListSuffix);
  const int64_t wlSize = wordList       ? static_cast<int64_t>(wordList->size())
                         : wordListSeen ? wordListSeen->size
                                        : platform::FileIdentityOf(wlPath).size;  // -1 when missing
  std::vector<std::u16string> rows;
  std::string bytes;
  bool read = platform::ReadWholeFile(IndexFilePath(folder, kind, kFirstWordTableSuffix), bytes);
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
  if (wordList) {
    RebuildFirstWordTable(*wordList, rows);
  } else if (!RebuildFirstWordTable(wlPath, rows)) {
    return false;
  }
  table.insert(table.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
  return true;
}

void SearchIndex::BeginQuery() {
  // With a watch that saw no change since the last look, the files of the
  // last query are still the ones in the folder: the kinds stay looked at.
  if (watch_ && watch_->active() && query_ != 0) {
    const uint64_t seen = watch_->changes();
    if (seen == watchSeen_) return;
    watchSeen_ = seen;
  } else if (watch_) {
    watchSeen_ = watch_->changes();
  }
  ++query_;
}

bool SearchIndex::WatchFolder() {
  if (!watch_) watch_ = std::make_unique<platform::FolderWatch>();
  // A change made before the watch began is not in its count: the next
  // query looks all the same.
  watchSeen_ = kNothingSeen;
  if (folder.empty() || watch_->Start(folder)) return true;
  watch_.reset();
  return false;
}

bool SearchIndex::Prepare(char kind) {
  KindState* st = StateOf(kind);
  if (!st || folder.empty()) return false;  // no folder given: no index
  // Within a user query the files were looked at by its first search.
  if (query_ != 0 && st->lookedInQuery == query_ && st->tableRead) return st->maps.isOpen();
  st->lookedInQuery = query_;
  // The manager may have rebuilt the index since the table was read: a
  // table of other files would send the lookup to the wrong blocks. Every
  // rewrite of a kind puts a new word list in place (with its entry lists
  // and table), so the word list alone tells that all must be read anew;
  // one look at it per search keeps the lookup cheap. The maps held until
  // then stay a consistent pair of the old version. Within a user query
  // the first search looks for all (BeginQuery).
  const platform::FileIdentity wl = platform::FileIdentityOf(st->wordListPath);
  if (!st->tableRead || !(wl == st->tableWordList)) {
    ReloadTable(kind);
  } else if (!st->maps.isOpen() && wl.exists()) {
    st->maps.Map(folder, kind);  // the entry lists may have come since
  }
  return st->maps.isOpen();
}

// ---- Lookup ----

template <typename OnWord>
void SearchIndex::ScanWords(char kind, std::u16string_view comparisonKey, int limit, OnWord&& onWord) {
  const std::vector<std::u16string>& table = *FirstWords(kind);
  // The rows are in word order, so "relation at least kWordEqualsQuery"
  // (the row is not before the key) and "relation at least the limit" (the
  // row lies beyond every hit) each hold from some row on: both ends are
  // found by halving.
  auto rel = [&](std::u16string_view row) { return static_cast<int>(ComparePrefix(comparisonKey, row)); };
  const auto rowI =
      std::partition_point(table.begin(), table.end(), [&](const auto& r) { return rel(r) < kWordEqualsQuery; });
  const auto rowJ = std::partition_point(rowI, table.end(), [&](const auto& r) { return rel(r) < limit; });
  const uint64_t i = static_cast<uint64_t>(rowI - table.begin());
  const uint64_t j = static_cast<uint64_t>(rowJ - table.begin());
  // The block before row i may hold hits after its first word, unless the
  // lookup is exact and row i is the key itself.
  const bool startsAtRow = limit == kQueryPrefixOfWord && rowI != table.end() && rel(*rowI) == kWordEqualsQuery;
  const uint64_t first = i > 0 && !startsAtRow ? i - 1 : i;
  const uint64_t last = j > first ? j - 1 : j;

  std::u16string& scratch = scratch_->units;
  ForEachWordListBlock(StateOf(kind)->maps.wordList(), first, last + 1, [&](uint64_t b, const WordListBlock* block) {
    if (!block) return false;
    // Words are compared with the key only in the first and the last
    // block; between them the order makes every word a hit.
    const bool compare = b == first || b == last;
    WordListBlock::Cursor records = block->Records();
    WordListRecord record;
    for (uint32_t index = 0; records.Next(record); ++index) {
      const std::u16string_view word = record.Word(scratch);
      if (compare) {
        const int r = rel(word);
        if (r < kWordEqualsQuery) continue;
        if (r >= limit) return false;
      }
      if constexpr (std::is_invocable_v<OnWord, std::u16string_view, uint64_t, uint64_t, uint32_t>) {
        if (!onWord(word, record.offset, b, index)) return false;
      } else {
        if (!onWord(word, record.offset)) return false;
      }
    }
    return !records.damaged();
  });
}

int SearchIndex::SearchKey(std::u16string_view key, char kind, bool exact, const std::vector<uint32_t>& dicIds,
                           const std::vector<VRSearchResultItem>* prior, SearchHits& hits) {
  Scratch& s = *scratch_;
  work.unitsLookedUp += key.size();
  HitCollector& collector = s.collector;
  collector.Begin(hits);
  if (prior) {
    for (const VRSearchResultItem& h : *prior) collector.AddItem(h);
  }
  if (!AllText(dicIds) && Prepare(kind)) {
    std::u16string_view comparisonKey = key;
    if (kind == kIndexBackward) {
      // Copied, then reversed in place: assign() from reverse iterators
      // builds a temporary string, an allocation a lookup.
      s.comparisonKey.assign(key);
      ReverseWideString(s.comparisonKey);
      comparisonKey = s.comparisonKey;
    }
    s.chosen.Reset(dicIds);
    const ByteView entryLists = StateOf(kind)->maps.entryLists();
    ScanWords(kind, comparisonKey, ScanLimit(exact), [&](std::u16string_view word, uint64_t offset) {
      // A list that does not lie whole in the file ends the lookup.
      const std::optional<EntryList> list = EntryList::At(entryLists, offset);
      if (!list) return false;
      constexpr uint32_t kNoWord = UINT32_MAX;
      uint32_t wordIndex = kNoWord;
      list->ForEach([&](uint32_t dic, uint32_t item) {
        if (!s.chosen.Has(dic)) return;
        if (wordIndex == kNoWord) {
          if (kind == kIndexBackward) {  // hits carry the word in reading order
            s.word.assign(word);
            ReverseWideString(s.word);
            wordIndex = collector.Word(s.word);
          } else {
            wordIndex = collector.Word(word);
          }
        }
        collector.Add(dic, item, wordIndex);
      });
      return true;
    });
  }
  s.direct.clear();
  SearchDirectTargets(key, kind, exact, dicIds, s.direct);
  for (const VRSearchResultItem& h : s.direct) collector.AddItem(h);
  collector.Finish();
  return static_cast<int>(hits.size());
}

std::optional<EntryList> SearchIndex::ExactList(std::u16string_view key, char kind) {
  work.unitsLookedUp += key.size();
  std::optional<EntryList> found;
  const ByteView entryLists = StateOf(kind)->maps.entryLists();
  ScanWords(kind, key, ScanLimit(true), [&](std::u16string_view, uint64_t offset) {
    found = EntryList::At(entryLists, offset);
    return false;  // words are distinct: the first equal one is the only one
  });
  return found;
}

std::optional<EntryList> SearchIndex::ExactList(std::u16string_view key, char kind, uint64_t& block,
                                               uint32_t& index) {
  work.unitsLookedUp += key.size();
  std::optional<EntryList> found;
  const ByteView entryLists = StateOf(kind)->maps.entryLists();
  ScanWords(kind, key, ScanLimit(true), [&](std::u16string_view, uint64_t offset, uint64_t b, uint32_t i) {
    found = EntryList::At(entryLists, offset);
    block = b;
    index = i;
    return false;
  });
  return found;
}

const FullTextPositionsFile* SearchIndex::FullTextPositions() {
  KindState& st = *StateOf(kIndexFullText);
  const IndexKindMaps& m = st.maps;
  if (!m.isOpen()) return nullptr;
  if (st.positionsFor != m.id()) {
    st.positionsFor = m.id();
    const platform::MappedFile& pos = m.positionsMap();
    if (!pos.IsOpen() ||
        !st.positions.Open(ByteView(pos.data(), pos.size()), m.wordList().size() / kWordListBlockSize,
                           m.entryListsMap().identity(), m.wordListMap().identity())) {
      st.positions = FullTextPositionsFile();
    }
  }
  return st.positions.isOpen() ? &st.positions : nullptr;
}

int SearchIndex::LookupPairs(const std::u16string& key, char kind, bool exact,
                             const std::vector<uint32_t>& dicIds, std::vector<uint64_t>& pairs) {
  pairs.clear();
  if (key.empty()) return 0;
  work.unitsLookedUp += key.size();
  bool sorted = true;
  if (!AllText(dicIds) && Prepare(kind)) {
    ChosenIds& chosen = scratch_->chosen;
    chosen.Reset(dicIds);
    const ByteView entryLists = StateOf(kind)->maps.entryLists();
    ScanWords(kind, key, ScanLimit(exact), [&](std::u16string_view, uint64_t offset) {
      const std::optional<EntryList> list = EntryList::At(entryLists, offset);
      if (!list) return false;
      list->ForEach([&](uint32_t dic, uint32_t item) {
        if (!chosen.Has(dic)) return;
        const uint64_t p = static_cast<uint64_t>(dic) << 32 | item;
        if (!pairs.empty() && p <= pairs.back()) sorted = false;
        pairs.push_back(p);
      });
      return true;
    });
  }
  // The text dictionaries are asked as in every lookup. They hold no words
  // of the full-text kind, but being searched hands out fresh item ids and
  // so ends the "search again" state an edit left them in; their own
  // full-text pass would otherwise read only that request.
  std::vector<VRSearchResultItem>& direct = scratch_->direct;
  direct.clear();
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

void SearchIndex::SearchDirectTargets(std::u16string_view key, char kind, bool exact,
                                      const std::vector<uint32_t>& dicIds,
                                      std::vector<VRSearchResultItem>& results) {
  std::u16string owned;
  for (uint32_t id : dicIds) {
    if (CVRDictionary* target = DirectSearchTarget(registry_->Find(id))) {
      if (owned.empty()) owned.assign(key);
      target->SearchIndexKeys(owned, kind, exact, results);
    }
  }
}
