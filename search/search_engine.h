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
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/dictionary_registry.h"
#include "index/full_text_grams.h"
#include "search/ending_adjustment.h"
#include "search/full_text.h"
#include "search/hit_order.h"
#include "search/menu_search.h"
#include "search/partial_match.h"
#include "search/search_hits.h"
#include "search/search_index.h"

// The n-gram lengths the full-text index can be built with:
// kMinFullTextGram, kMaxFullTextGram (index/full_text_grams.h).

// The searches are classes of their own, over one SearchIndex of the
// shared index files: PartialMatchSearcher, FullTextSearcher,
// EndingAdjuster and MenuSearcher; the engine holds one of each and is the
// one face the programs see.
class CVRSearchEngine {
  // First, so that the public fields below can name their data.
  SearchIndex index_;
  PartialMatchSearcher partial_;
  FullTextSearcher fullText_;
  EndingAdjuster ending_;
  MenuSearcher menu_;
  // Reused by every lookup.
  std::u16string key_;
  std::u16string joined_;
  std::vector<std::u16string> vuKeys_;
  SearchHits hits_;
  // True when the key without its separators (into joined_) is a second
  // key to look up: it differs and fits an index word.
  bool JoinedKeyToLookUp(std::u16string_view key);

 public:
  // The key without its separators, the second key a lookup of f, b or k
  // makes; false when the key has none (or nothing else).
  static bool JoinedKey(std::u16string_view key, std::u16string& joined);
  // Search by a key already in its kind's form: its hits, after those
  // `results` holds, and the size.
  int LookupKey(std::u16string_view key, char kind, bool exact, const std::vector<uint32_t>& dicIds,
                std::vector<VRSearchResultItem>& results);
  // The units the searches folded and looked up so far.
  const SearchWork& work() const { return index_.work; }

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
  // Begins a user query (all the searches one request of the user makes):
  // the index files are looked at once per kind in it, so that the manager's
  // rewrites are seen at the next query without a system call per lookup.
  // Until it is first called, every search looks.
  void BeginQuery();
  // Has the queries trust the index folder's change notices: a query then
  // looks at the files only when something in the folder changed. For a
  // program that never writes the index; false when the folder cannot be
  // watched (queries then look as without it).
  bool WatchIndexFolder();

  // Loads <indexFolder>/<kind>_wlt into `table`. When the table is missing
  // or does not describe the word list (a row per block, in order), it is
  // rebuilt from the first words of the word list's blocks. False when
  // neither gives a table.
  bool LoadFirstWordTable(char kind, std::vector<std::u16string>& table);

  // Looks the query up in one index kind over the chosen dictionaries.
  // Kinds f, b, k take the normalised query (b compares it reversed), and
  // when it holds key separators that query without them as well, z the
  // query unchanged; p and P go to PartialMatchSearch. A key longer than
  // any index word, with or without its separators, finds nothing (not in
  // the text dictionaries either) and is folded only so far. `results`
  // must be empty. Returns the number of hits.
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
  // The partial match's searcher, to compare its ways of reading the index
  // (gram table or every word) and tell what it holds.
  PartialMatchSearcher& partialMatcher() { return partial_; }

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
  // ever shorter beginnings of the query (the longest that finds anything,
  // found in a few lookups). Appends to `hits`; returns its size.
  int SearchWithEndingAdjustment(const std::u16string& query, char kind, bool exact,
                                 bool letterCorrection, const std::vector<uint32_t>& dicIds,
                                 std::vector<VRSearchResultItem>& hits);
  // Fills irregularForms from irregularFormsFile unless it holds entries;
  // false only when the file cannot be read.
  bool LoadIrregularForms();

  std::string& indexFolder;  // the index's own
  // 4096 bytes. Blocks are now read in place from the word list's map;
  // the buffer stays for callers that read a block of their own.
  std::unique_ptr<uint8_t[]> blockBuffer;
  // The first-word tables of the index kinds (the index's own).
  std::vector<std::u16string>& forwardFirstWords;
  std::vector<std::u16string>& backwardFirstWords;
  std::vector<std::u16string>& keywordFirstWords;
  std::vector<std::u16string>& fullTextFirstWords;
  // res/001.dat beside the program; set by the main window after Init
  // (the ending adjuster's own).
  std::string& irregularFormsFile;
  std::map<std::string, std::vector<std::string>>& irregularForms;
};
