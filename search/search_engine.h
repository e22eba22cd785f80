// The viewer's search over the shared index files: lookup by forward,
// backward and keyword index (exact or by prefix), partial match over every
// index word, full-text search over the n-gram index, the menu and random
// searches, and the search with English ending adjustment. The text user
// dictionaries, which have no index files, are asked directly.
//
// Every search returns its hits in ResultItemLess order without two hits of
// one entry, and reports nothing but its hits: missing or damaged index
// files, an empty query or an abort only give fewer hits.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/dictionary_registry.h"
#include "index/full_text_grams.h"
#include "search/hit_order.h"
#include "search/search_hits.h"

class ByteView;
class EntryList;
struct PartialPattern;

// How an index word relates to a query, by code units.
enum PrefixRelation : int {
  kWordBeforeQuery = 0,  // the word sorts before the query at the first difference
  kWordPrefixOfQuery = 1,
  kWordEqualsQuery = 2,
  kQueryPrefixOfWord = 3,
  kWordAfterQuery = 4,   // the word sorts after the query at the first difference
};

inline PrefixRelation ComparePrefix(std::u16string_view query, std::u16string_view word) {
  const size_t n = query.size() < word.size() ? query.size() : word.size();
  // Four units at a time while they agree (the words of one block share
  // their beginnings), then unit by unit; char16_t compares unsigned.
  size_t i = 0;
  while (i + 4 <= n && std::memcmp(word.data() + i, query.data() + i, 8) == 0) i += 4;
  for (; i < n; ++i) {
    if (word[i] != query[i]) return word[i] < query[i] ? kWordBeforeQuery : kWordAfterQuery;
  }
  if (word.size() < query.size()) return kWordPrefixOfQuery;
  if (word.size() == query.size()) return kWordEqualsQuery;
  return kQueryPrefixOfWord;
}

// The words a lookup takes are those whose relation to the query is at
// least kWordEqualsQuery and below this limit: the equal word alone for an
// exact lookup, also every word the query begins for a prefix lookup.
inline constexpr PrefixRelation ScanLimit(bool exact) { return exact ? kQueryPrefixOfWord : kWordAfterQuery; }

// Reads one entry list at the stream's position (u32 count, then the pairs)
// and appends {headword, dictionary, item} for each pair whose dictionary is
// in dicIds. False, nothing appended, when the list cannot be read whole.
bool ReadEntryList(std::istream& entryListFile, const std::u16string& headword,
                   const std::vector<uint32_t>& dicIds, std::vector<VRSearchResultItem>& out);

// The dictionary when it is searched directly (it has no index files), else
// null (also for null).
inline CVRDictionary* DirectSearchTarget(CVRDictionary* dic) {
  return dic && dic->IsSearchedDirectly() ? dic : nullptr;
}

// True when every id names a registered text user dictionary (also for an
// empty list).
bool IsAllTextDictionaries(const std::vector<uint32_t>& dicIds);
bool IsAllTextDictionaries(const DictionaryRegistry& registry, const std::vector<uint32_t>& dicIds);

// Menu hits are sorted by headword (WStringLess).
bool HeadwordLess(const VRSearchResultItem& a, const VRSearchResultItem& b);

// The escape characters of a partial-match query: backslash, yen sign and
// their full-width forms.
bool IsPatternEscape(uint16_t c);

// Extends the candidate texts of an ending-adjusted search by one query
// word: its irregular base forms, the word itself and, for a word ending in
// "'S", the word without it; every existing candidate is combined with every
// form. The list never grows beyond maxCandidates (the first ones are kept).
void AddBaseFormCandidates(const std::string& word, std::vector<std::string>& candidates,
                           const std::map<std::string, std::vector<std::string>>& irregularForms,
                           size_t maxCandidates = static_cast<size_t>(-1));

// The process-wide random numbers of the random entry: non-negative 31-bit
// integers. The viewer seeds them with the time when its window is built.
void SeedSearchRandom(uint32_t seed);
uint32_t NextSearchRandom();

// The long-search progress: StepLongSearchProgress counts every call and
// calls the hook (the viewer's progress bar step) when the count before the
// call is a multiple of `interval`. Unset in tests and in the manager.
extern std::function<void()> LongSearchProgressCallback;
void StepLongSearchProgress(uint32_t interval);

// The n-gram lengths the full-text index can be built with:
// kMinFullTextGram, kMaxFullTextGram (index/full_text_grams.h).
// Most candidate texts one ending-adjusted search tries (before the
// letter-corrected copies, which can double them).
inline constexpr size_t kMaxEndingCandidates = 32;

class CVRSearchEngine {
 public:
  // The engine asks `registry` for the chosen dictionaries (the process's
  // registry unless a test gives another).
  CVRSearchEngine();
  explicit CVRSearchEngine(const DictionaryRegistry& registry);
  ~CVRSearchEngine();
  CVRSearchEngine(const CVRSearchEngine&) = delete;
  CVRSearchEngine& operator=(const CVRSearchEngine&) = delete;

  // Stores the index folder and loads the first-word tables of f, b, k and
  // z. True when at least one table loaded.
  bool Init(const std::string& indexFolder);
  // Loads <indexFolder>/<kind>_wlt into `table`. When the table is missing
  // or does not describe the word list (a row per block, in order), it is
  // rebuilt from the first words of the word list's blocks. False when
  // neither gives a table.
  bool LoadFirstWordTable(char kind, std::vector<std::u16string>& table);

  // Looks the query up in one index kind over the chosen dictionaries.
  // Kinds f, b, k take the normalised query (b compares it reversed), z the
  // query unchanged; p and P go to PartialMatchSearch. `results` must be
  // empty. Returns the number of hits.
  int Search(const std::u16string& query, char kind, bool exact, const std::vector<uint32_t>& dicIds,
             std::vector<VRSearchResultItem>& results);
  // The same, with the hits kept compact (replaced, in the same order). A
  // lookup then allocates nothing once the buffers have grown.
  int Search(const std::u16string& query, char kind, bool exact, const std::vector<uint32_t>& dicIds,
             SearchHits& hits);

  // Every word of the forward (p) or keyword (P) word list that contains
  // the (normalised) query, or matches it as a `*`/`?` pattern. Appends to
  // `out`, leaves it sorted and without repeats; returns its size.
  int PartialMatchSearch(const std::u16string& query, char kind, const std::vector<uint32_t>& dicIds,
                         std::vector<VRSearchResultItem>& out);
  // The same into compact hits (replaced). A long word list is scanned by
  // the search pool's threads, with the same hits in the same order.
  int PartialMatchSearch(const std::u16string& query, char kind, const std::vector<uint32_t>& dicIds,
                         SearchHits& out);

  // The entries whose text contains the query, over the z index built with
  // n-grams of n units (n is kept within 4..10). `out` must be empty.
  int FullTextSearch(const std::u16string& query, const std::vector<uint32_t>& dicIds, uint32_t n,
                     std::vector<VRSearchResultItem>& out);
  // The same into compact hits (replaced), every hit under the normalised query.
  int FullTextSearch(const std::u16string& query, const std::vector<uint32_t>& dicIds, uint32_t n,
                     SearchHits& out);
  // The index part of FullTextSearch; 0 when it stops early.
  int SearchFullTextIndex(const std::u16string& query, const std::vector<uint32_t>& dicIds, uint32_t n,
                          std::vector<VRSearchResultItem>& out);

  // The menu entries of the chosen dictionaries, sorted by headword.
  int MenuSearch(const std::vector<uint32_t>& dicIds, std::vector<VRSearchResultItem>& results);
  // One random entry of one randomly drawn chosen dictionary, headword
  // "random". False when nothing was appended (also for a dictionary that
  // offers no item navigation).
  bool RandomSearch(const std::vector<uint32_t>& dicIds, std::vector<VRSearchResultItem>& results);

  // Search (kind f or k) that also finds the base forms of English words:
  // irregular forms, possessive 's, inflection endings and, without exact,
  // ever shorter beginnings of the query. Appends to `hits`; returns its size.
  int SearchWithEndingAdjustment(const std::u16string& query, char kind, bool exact,
                                 bool letterCorrection, const std::vector<uint32_t>& dicIds,
                                 std::vector<VRSearchResultItem>& hits);
  // Fills irregularForms from irregularFormsFile unless it holds entries;
  // false only when the file cannot be read.
  bool LoadIrregularForms();

  std::string indexFolder;
  // 4096 bytes. Blocks are now read in place from the word list's map;
  // the buffer stays for callers that read a block of their own.
  std::unique_ptr<uint8_t[]> blockBuffer;
  std::vector<std::u16string> forwardFirstWords;
  std::vector<std::u16string> backwardFirstWords;
  std::vector<std::u16string> keywordFirstWords;
  std::vector<std::u16string> fullTextFirstWords;
  // res/001.dat beside the program; set by the main window after Init.
  std::string irregularFormsFile;
  std::map<std::string, std::vector<std::string>> irregularForms;

 private:
  struct KindState;
  KindState* StateOf(char kind);
  std::vector<std::u16string>* TableOf(char kind);
  // Reads the kind's first-word table anew and forgets its open entry
  // lists; false when no table could be had.
  bool ReloadTable(char kind);
  // Re-reads the kind's table when its index files changed since it was
  // read, and (re)opens the word list and entry lists. False when either
  // file cannot be used.
  bool PrepareKind(char kind);
  // Loads the kind's table for the word list mapped now (wordList) or, when
  // none is mapped (null), for the word list at its path.
  bool LoadTable(char kind, const ByteView* wordList, std::vector<std::u16string>& table);
  // Calls onWord(word, entry-list offset) for each word of the kind's word
  // list whose relation to comparisonKey is at least kWordEqualsQuery and
  // below limit, in word order, the word as stored and viewed in place;
  // stops when onWord returns false. PrepareKind must have succeeded.
  template <typename OnWord>
  void ScanWords(char kind, std::u16string_view comparisonKey, int limit, OnWord&& onWord);
  // The index and text-dictionary hits of a lookup by a normalised key,
  // after the `prior` hits (may be null), sorted and without repeats.
  int SearchKey(std::u16string_view key, char kind, bool exact, const std::vector<uint32_t>& dicIds,
                const std::vector<VRSearchResultItem>* prior, SearchHits& hits);
  // The chosen (dictionary id << 32 | item id) pairs of the words that equal
  // (exact) or begin with the key, sorted and without repeats: Search
  // without the headwords, for the full-text lookups.
  int LookupPairs(const std::u16string& key, char kind, bool exact, const std::vector<uint32_t>& dicIds,
                  std::vector<uint64_t>& pairs);
  // The full-text index part into compact pairs (sorted, no repeats); the
  // normalised query in q. False when it stopped early.
  bool FullTextPairs(const std::u16string& query, const std::vector<uint32_t>& dicIds, uint32_t n,
                     std::u16string& q, std::vector<uint64_t>& pairs);
  // A partial-match search after the `prior` hits (may be null).
  int PartialMatchInto(const std::u16string& query, char kind, const std::vector<uint32_t>& dicIds,
                       const std::vector<VRSearchResultItem>* prior, SearchHits& out);
  // The partial-match hits of the index, in word-list order.
  void ScanPartial(const PartialPattern& pattern, char kind, const std::vector<uint32_t>& dicIds,
                   class HitCollector& collector);
  // The entry list stored under exactly `key` in the kind's index (its
  // pairs in place); nothing when no word equals key or its list is damaged.
  // PrepareKind must have succeeded.
  std::optional<EntryList> ExactList(std::u16string_view key, char kind);
  // The text dictionaries' partial-match hits, appended.
  void SearchPartialDirect(const PartialPattern& pattern, char kind, const std::vector<uint32_t>& dicIds,
                           std::vector<VRSearchResultItem>& out);
  void SearchDirectTargets(std::u16string_view key, char kind, bool exact, const std::vector<uint32_t>& dicIds,
                           std::vector<VRSearchResultItem>& results);

  struct Scratch;
  const DictionaryRegistry* registry_;
  std::unique_ptr<KindState[]> kinds_;  // f, b, k, z
  std::unique_ptr<Scratch> scratch_;    // buffers reused by every search
};
