// What a viewer window shows, kept so that it can follow the manager while
// it runs: the search behind the result lists, run again on the new index
// files when the dictionary list or the index folder changes (or cleared
// where running it again is no good), and the dictionaries whose entries
// each page shows, so that no page of a dictionary that went stays on show.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dictionary/dic_list.h"
#include "dictionary/search_result.h"
#include "search/merged_entries.h"
#include "dictionary/dictionary_registry.h"
#include "viewer/page_composer.h"
#include "viewer/search_driver.h"

// Searches that take long enough to show the long-search panel: a normal
// search with the full-text button down (not the incremental one), a custom
// search with a filled partial-match or full-text field.
bool TakesLong(const NormalSearchRequest& request);
bool TakesLong(const CustomSearchRequest& request);

struct ShownSearch {
  enum class Kind {
    kNone,    // the lists show nothing
    kNormal,  // `normal` filled them
    kCustom,  // `custom` filled them
    kOther,   // a menu or random search
  };
  Kind kind = Kind::kNone;
  NormalSearchRequest normal;
  CustomSearchRequest custom;
  std::u16string query;  // what the page of no hits names
};

// Whether a change of the dictionaries or their index files runs the search
// again. A random search cannot be repeated and a menu search lists no
// index, and a long search is not started behind the user's back: their
// lists are cleared instead.
bool RunsAgainAfterChange(const ShownSearch& shown);

// The search once more: its hits in display order, and what the counts show.
// The words it records are not asked for.
struct SearchRunAgain {
  NormalSearchOutcome normal = NormalSearchOutcome::kEmptyInput;  // kNormal
  CustomSearchResult custom;                                      // kCustom
  std::vector<VRSearchResultItem> hits;
};
SearchRunAgain RunShownSearchAgain(SearchBackend& engine, const std::vector<VRDicListDBItem>& dicList,
                                   const std::vector<uint32_t>& chosenIds, const ShownSearch& shown);

// The same hits (headword, dictionary, item) in the same order.
bool SameHits(const std::vector<VRSearchResultItem>& a, const std::vector<VRSearchResultItem>& b);

// The dictionaries of the records usable in `before` (as the window opened
// them) that `after` no longer lets it open.
std::vector<VRDicListDBItem> DictionariesGone(const std::vector<VRDicListDBItem>& before,
                                              const std::vector<VRDicListDBItem>& after);

// The entries of the pages a window composed, by page file.
class ShownPages {
 public:
  void Record(const std::string& pagePath, const std::vector<VRMergedDicEntry>& entries);

  // The dictionaries whose entries the page at the local path shows, in
  // the order of their first entries: for a page the window composed, its
  // entries'; for another page of the page folder (from the history, or
  // another window's), its first entry's, by its marker. None for anything
  // else a tab shows (the pages dictionaries make open in the default
  // browser).
  std::vector<uint32_t> DictionariesOf(const std::string& path, const std::string& pageFolder) const;
  // Whether that page shows an entry of one of the dictionaries.
  bool ShowsAny(const std::string& path, const std::vector<VRDicListDBItem>& dictionaries,
                const std::string& pageFolder) const;
  // Whether the page at the path is one the window composed of these entries.
  bool Shows(const std::string& path, const std::vector<VRMergedDicEntry>& entries) const;

 private:
  std::map<std::string, std::vector<VRMergedDicEntry>> pages_;
};

// What a page says of the dictionaries of `ids` that are not open (not in
// `open`), in order: each with its title (as shown, ShownTitle) from the
// list the window has now, where it stays but cannot be used, or from
// `left`, the records that left that list since the window opened, where it
// was removed; a dictionary known to neither counts as removed, without a
// title.
std::vector<GoneDictionaryNote> NotesOfClosedDictionaries(const std::vector<uint32_t>& ids,
                                                          const DictionaryRegistry& open,
                                                          const std::vector<VRDicListDBItem>& list,
                                                          const std::map<uint32_t, VRDicListDBItem>& left);
