#include "search/hit_order.h"

#include <algorithm>
#include <map>

bool WStringLess(std::u16string_view a, std::u16string_view b) {
  // char16_t is unsigned, so the standard comparison is the code-unit order
  // with a proper prefix first.
  return a.compare(b) < 0;
}

bool ResultItemLess(const VRSearchResultItem& a, const VRSearchResultItem& b) {
  if (a.dicId != b.dicId) return a.dicId < b.dicId;
  return a.itemId < b.itemId;
}

void OrderByChosenDictionaries(const std::vector<uint32_t>& chosenDicIds,
                               std::vector<VRSearchResultItem>& hits) {
  std::vector<VRSearchResultItem> ordered;
  ordered.reserve(hits.size());
  for (size_t c = 0; c < chosenDicIds.size(); ++c) {
    uint32_t id = chosenDicIds[c];
    // An id chosen twice must not copy its hits twice.
    if (std::find(chosenDicIds.begin(), chosenDicIds.begin() + c, id) != chosenDicIds.begin() + c) continue;
    for (VRSearchResultItem& h : hits) {
      if (h.dicId == id) ordered.push_back(h);
    }
  }
  hits.swap(ordered);
}

int SortResultsByHeadword(const std::vector<uint32_t>& chosenDicIds,
                          std::vector<VRSearchResultItem>& hits) {
  std::map<std::u16string, std::vector<VRSearchResultItem>> byHeadword;
  for (VRSearchResultItem& h : hits) byHeadword[h.headword].push_back(std::move(h));
  hits.clear();
  for (auto& [headword, group] : byHeadword) {
    OrderByChosenDictionaries(chosenDicIds, group);
    for (VRSearchResultItem& h : group) hits.push_back(std::move(h));
  }
  return 0;
}

void GroupResultsByDictionary(const std::vector<VRSearchResultItem>& hits,
                              const std::vector<uint32_t>& chosenDicIds,
                              std::vector<VREachDicListItem>& rows) {
  rows.clear();
  std::map<uint32_t, std::vector<uint32_t>> positions;
  for (size_t i = 0; i < hits.size(); ++i) positions[hits[i].dicId].push_back(static_cast<uint32_t>(i));
  for (uint32_t id : chosenDicIds) {
    auto it = positions.find(id);
    if (it == positions.end() || it->second.empty()) continue;
    // A dictionary chosen twice still gets one row.
    rows.push_back({id, std::move(it->second), false});
    positions.erase(it);
  }
}

void GroupResultsByWord(const std::vector<VRSearchResultItem>& hits, std::vector<VREachWordListItem>& rows) {
  rows.clear();
  if (hits.empty()) return;
  VREachWordListItem row{hits[0].headword, {0}, false};
  for (size_t i = 1; i < hits.size(); ++i) {
    if (hits[i].headword == row.headword) {
      row.indices.push_back(static_cast<uint32_t>(i));
    } else {
      rows.push_back(std::move(row));
      row = VREachWordListItem{hits[i].headword, {static_cast<uint32_t>(i)}, false};
    }
  }
  rows.push_back(std::move(row));
}
