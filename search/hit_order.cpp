#include "search/hit_order.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <unordered_map>

bool WStringLess(std::u16string_view a, std::u16string_view b) {
  // char16_t is unsigned, so the standard comparison is the code-unit order
  // with a proper prefix first.
  return a.compare(b) < 0;
}

bool ResultItemLess(const VRSearchResultItem& a, const VRSearchResultItem& b) {
  if (a.dicId != b.dicId) return a.dicId < b.dicId;
  return a.itemId < b.itemId;
}

namespace {

constexpr uint32_t kNotChosen = UINT32_MAX;

// The position of each chosen dictionary id in the chosen order (its first
// position, should an id be chosen twice), found once per call instead of
// a scan of the chosen ids per headword.
class ChosenRanks {
 public:
  explicit ChosenRanks(const std::vector<uint32_t>& chosenDicIds) {
    ranks_.reserve(chosenDicIds.size());
    for (uint32_t i = 0; i < chosenDicIds.size(); ++i) ranks_.emplace(chosenDicIds[i], i);
  }
  uint32_t Of(uint32_t dicId) const {
    auto it = ranks_.find(dicId);
    return it == ranks_.end() ? kNotChosen : it->second;
  }

 private:
  std::unordered_map<uint32_t, uint32_t> ranks_;
};

// A hit's place in the display order: its position in `hits` and the rank
// of its dictionary.
struct Slot {
  uint32_t rank;
  uint32_t index;
};

// Slots of the hits of chosen dictionaries, in the order of `hits`.
std::vector<Slot> ChosenSlots(const ChosenRanks& ranks, const std::vector<VRSearchResultItem>& hits) {
  std::vector<Slot> slots;
  slots.reserve(hits.size());
  for (size_t i = 0; i < hits.size(); ++i) {
    const uint32_t rank = ranks.Of(hits[i].dicId);
    if (rank != kNotChosen) slots.push_back({rank, static_cast<uint32_t>(i)});
  }
  return slots;
}

void TakeInSlotOrder(const std::vector<Slot>& slots, std::vector<VRSearchResultItem>& hits) {
  std::vector<VRSearchResultItem> ordered;
  ordered.reserve(slots.size());
  for (const Slot& s : slots) ordered.push_back(std::move(hits[s.index]));
  hits.swap(ordered);
}

}  // namespace

// For each chosen id in order, the hits of that dictionary in the order of
// the list: a stable sort by the rank of the hit's dictionary.
void OrderByChosenDictionaries(const std::vector<uint32_t>& chosenDicIds,
                               std::vector<VRSearchResultItem>& hits) {
  std::vector<Slot> slots = ChosenSlots(ChosenRanks(chosenDicIds), hits);
  std::stable_sort(slots.begin(), slots.end(), [](const Slot& a, const Slot& b) { return a.rank < b.rank; });
  TakeInSlotOrder(slots, hits);
}

// Headword first, then the rank of the dictionary, and the given order
// within both (the sort is stable): the order that grouping the hits by
// headword and ordering each group by the chosen dictionaries gives,
// without building a group per headword.
int SortResultsByHeadword(const std::vector<uint32_t>& chosenDicIds,
                          std::vector<VRSearchResultItem>& hits) {
  std::vector<Slot> slots = ChosenSlots(ChosenRanks(chosenDicIds), hits);
  std::stable_sort(slots.begin(), slots.end(), [&hits](const Slot& a, const Slot& b) {
    const int c = hits[a.index].headword.compare(hits[b.index].headword);
    if (c != 0) return c < 0;
    return a.rank < b.rank;
  });
  TakeInSlotOrder(slots, hits);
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
