// The orders of the search engine and the groupings of its hits for the
// result lists: WStringLess (words and headwords), ResultItemLess (hit sets),
// the display order by headword, and the by-dictionary and by-word rows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/search_result.h"


// One row of the by-dictionary result list: positions in the flat hit vector.
struct VREachDicListItem {
  uint32_t dicId = 0;
  std::vector<uint32_t> indices;
  bool expanded = false;
};

// One row of the by-word result list: positions in the flat hit vector.
struct VREachWordListItem {
  std::u16string headword;
  std::vector<uint32_t> indices;
  bool expanded = false;
};

// Unsigned code units from the start; a proper prefix first; no locale.
bool WStringLess(std::u16string_view a, std::u16string_view b);

// By dicId, then itemId, both unsigned. The headword takes no part.
bool ResultItemLess(const VRSearchResultItem& a, const VRSearchResultItem& b);

// Display order: by headword (WStringLess), within a headword by the position
// of the hit's dictionary among chosenDicIds, then in the given order. Hits
// of dictionaries that are not chosen are dropped. Returns 0.
int SortResultsByHeadword(const std::vector<uint32_t>& chosenDicIds,
                          std::vector<VRSearchResultItem>& hits);

// The hits of one headword put into the order of chosenDicIds (stable within
// one dictionary); hits of other dictionaries are dropped.
void OrderByChosenDictionaries(const std::vector<uint32_t>& chosenDicIds,
                               std::vector<VRSearchResultItem>& hits);

// rows = one row per chosen dictionary that has hits, in chosen order.
void GroupResultsByDictionary(const std::vector<VRSearchResultItem>& hits,
                              const std::vector<uint32_t>& chosenDicIds,
                              std::vector<VREachDicListItem>& rows);

// rows = one row per run of neighbouring hits with the same headword.
void GroupResultsByWord(const std::vector<VRSearchResultItem>& hits,
                        std::vector<VREachWordListItem>& rows);
