// The shared index files as every search reads them: per index kind (f, b,
// k, z) the first-word table and the word list and entry lists mapped
// whole, read anew when the manager has rewritten them; the lookup of a key
// over them; and the text user dictionaries, which have no index files and
// are asked directly. The partial-match and full-text searches build on it.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/dictionary_registry.h"
#include "search/search_hits.h"

namespace platform {
class FolderWatch;
struct FileIdentity;
}
class ByteView;
class EntryList;
class FullTextPositionsFile;
class IndexKindMaps;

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

// The dictionary when it is searched directly (it has no index files), else
// null (also for null).
inline CVRDictionary* DirectSearchTarget(CVRDictionary* dic) {
  return dic && dic->IsSearchedDirectly() ? dic : nullptr;
}

// True when every id names a registered text user dictionary (also for an
// empty list).
bool IsAllTextDictionaries(const std::vector<uint32_t>& dicIds);
bool IsAllTextDictionaries(const DictionaryRegistry& registry, const std::vector<uint32_t>& dicIds);

// What the searches of one index have done, counted in code units: the
// units of queries folded into keys (and of keys stripped of their
// separators), and the units of the keys looked up in the index (and one a
// comparison where the full-text search finds a gram among the query's
// own). For the tests that tell how a search's work grows with its query.
struct SearchWork {
  uint64_t unitsFolded = 0;
  uint64_t unitsLookedUp = 0;
  uint64_t total() const { return unitsFolded + unitsLookedUp; }
};

struct QueryBeginnings;

// The key a query of the kind is looked up by: NormalizeQuery's form (for z
// the query itself). False when a lookup can find nothing under it: for f,
// b and k a key that holds more units other than separators than an index
// word can (kMaxIndexWordLength), which is then folded only so far. The
// units folded are counted in `work`.
bool QueryKeyOf(std::u16string_view query, char kind, std::u16string& key, SearchWork& work);
// The keys besides QueryKeyOf's `key` that a query typed with the hiragana
// vu is looked up by (AppendHiraganaVuKeys), into `out` (replaced): f and k
// read forward, prefix unless exact; b reversed as its index keys are
// made, and forward as the text dictionaries match the ends of their words;
// the partial kinds forward, as a part of a word that may go on. None for z.
void HiraganaVuKeysOf(std::u16string_view query, std::u16string_view key, char kind, bool exact,
                      std::vector<std::u16string>& out);
// The keys of every beginning of the query at once (QueryBeginnings), as
// far as QueryKeyOf folds; for z each beginning is its own key.
void QueryBeginningsOf(std::u16string_view query, char kind, QueryBeginnings& out, SearchWork& work);
// Whether a lookup of the kind can find anything under a key of `units`
// units, `kept` of them other than separators: the key fits an index word
// or, for f, b and k, which look the key up without its separators too,
// that form does. (For the partial kinds a pattern is taken to fit when it
// is no longer than an index word, though one with wildcards may match
// shorter words.)
bool KeyCanBeFound(size_t units, size_t kept, char kind);

class SearchIndex {
 public:
  explicit SearchIndex(const DictionaryRegistry& registry);
  ~SearchIndex();
  SearchIndex(const SearchIndex&) = delete;
  SearchIndex& operator=(const SearchIndex&) = delete;

  const DictionaryRegistry& registry() const { return *registry_; }
  // True when every chosen id names a text dictionary (the index files
  // then have nothing to give).
  bool AllText(const std::vector<uint32_t>& dicIds) const { return IsAllTextDictionaries(*registry_, dicIds); }

  // Stores the index folder and loads the first-word tables of f, b, k and
  // z. True when at least one table loaded.
  bool Init(const std::string& indexFolder);
  // Loads <folder>/<kind>_wlt into `table`, or rebuilds it from the word
  // list's blocks when it is missing or does not describe the word list.
  bool LoadFirstWordTable(char kind, std::vector<std::u16string>& table);

  // Begins a user query: from here to the next BeginQuery each kind's files
  // are looked at once, at their first search, not at every search (a
  // system call costs more than a lookup). Until BeginQuery is first
  // called, every search looks.
  void BeginQuery();
  // Lets BeginQuery skip even that look while the folder's change notices
  // tell that nothing in it changed since the last one (the viewer, which
  // never writes the index, uses it). False when the folder cannot be
  // watched; queries then look as without it.
  bool WatchFolder();

  // Re-reads the kind's table when its index files changed since it was
  // read, and (re)opens the word list and entry lists. False when either
  // file cannot be used (also for a kind without index files).
  bool Prepare(char kind);
  // The kind's maps and first-word table (f, b, k or z); Prepare must have
  // succeeded for the maps to be open.
  const IndexKindMaps& maps(char kind) const;
  std::vector<std::u16string>* FirstWords(char kind);
  bool HasKind(char kind) const;

  // The index and text-dictionary hits of a lookup by a normalised key,
  // after the `prior` hits (may be null), sorted and without repeats.
  int SearchKey(std::u16string_view key, char kind, bool exact, const std::vector<uint32_t>& dicIds,
                const std::vector<VRSearchResultItem>* prior, SearchHits& hits);
  // The chosen (dictionary id << 32 | item id) pairs of the words that equal
  // (exact) or begin with the key, sorted and without repeats: SearchKey
  // without the headwords.
  int LookupPairs(const std::u16string& key, char kind, bool exact, const std::vector<uint32_t>& dicIds,
                  std::vector<uint64_t>& pairs);
  // The entry list stored under exactly `key` in the kind's index (its
  // pairs in place); nothing when no word equals key or its list is
  // damaged. Prepare must have succeeded.
  std::optional<EntryList> ExactList(std::u16string_view key, char kind);
  // The same, and where the word stands in the word list: its block and
  // its place in the block (for the full-text positions).
  std::optional<EntryList> ExactList(std::u16string_view key, char kind, uint64_t& block, uint32_t& index);
  // The full-text positions file of the z files mapped now, checked to
  // describe them; null when there is none that does. Prepare must have
  // succeeded.
  const FullTextPositionsFile* FullTextPositions();
  // The text dictionaries' hits of a lookup, appended.
  void SearchDirectTargets(std::u16string_view key, char kind, bool exact, const std::vector<uint32_t>& dicIds,
                           std::vector<VRSearchResultItem>& results);

  std::string folder;
  SearchWork work;
  std::vector<std::u16string> forwardFirstWords;
  std::vector<std::u16string> backwardFirstWords;
  std::vector<std::u16string> keywordFirstWords;
  std::vector<std::u16string> fullTextFirstWords;

 private:
  struct KindState;
  struct Scratch;
  KindState* StateOf(char kind) const;
  // Reads the kind's first-word table anew and forgets its open entry
  // lists; false when no table could be had.
  bool ReloadTable(char kind);
  // Loads the kind's table for the word list mapped now (wordList) or, when
  // none is mapped (null), for the word list at its path (as wordListSeen
  // saw it just before, when given).
  bool LoadTable(char kind, const ByteView* wordList, std::vector<std::u16string>& table,
                 const platform::FileIdentity* wordListSeen = nullptr);
  // Calls onWord(word, entry-list offset) for each word of the kind's word
  // list whose relation to comparisonKey is at least kWordEqualsQuery and
  // below limit, in word order, the word as stored and viewed in place;
  // stops when onWord returns false. Prepare must have succeeded.
  template <typename OnWord>
  void ScanWords(char kind, std::u16string_view comparisonKey, int limit, OnWord&& onWord);

  const DictionaryRegistry* registry_;
  std::unique_ptr<KindState[]> kinds_;  // f, b, k, z
  std::unique_ptr<Scratch> scratch_;    // buffers reused by every lookup
  // The user query under way (0: none yet, every search looks), and the
  // folder's change count when the files were last looked at.
  uint64_t query_ = 0;
  std::unique_ptr<platform::FolderWatch> watch_;
  uint64_t watchSeen_ = UINT64_MAX;
};
