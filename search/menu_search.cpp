/*
 * Collects menu entries from several dictionaries into one sorted list and draws random entries.
 * Both draws behind a random entry, first the dictionary and then the position, use one generator
 * shared by the whole process.
 */
#include "search/menu_search.h"

#include <algorithm>
#include <random>

#include "dictionary/dictionary_registry.h"
#include "search/hit_order.h"

namespace {

std::minstd_rand& Generator() {
  // Until SeedSearchRandom is called, each run yields the same sequence.
  static std::minstd_rand generator(1);
  return generator;
}

}  // namespace

void SeedSearchRandom(uint32_t seed) { Generator().seed(seed == 0 ? 1 : seed); }

uint32_t NextSearchRandom() { return static_cast<uint32_t>(Generator()()) & 0x7FFFFFFFu; }

bool HeadwordLess(const VRSearchResultItem& a, const VRSearchResultItem& b) {
  return WStringLess(a.headword, b.headword);
}

int MenuSearcher::MenuSearch(const std::vector<uint32_t>& dicIds, std::vector<VRSearchResultItem>& results) const {
  for (uint32_t id : dicIds) {
    CVRDictionary* dic = registry_.Find(id);
    if (!dic) continue;
    try {
      dic->GetMenuItems(results);
    } catch (...) {
      // A reader whose menu cannot be read offers none.
    }
  }
  // The sort covers entries already in results too. Being stable, it keeps equal headwords in the
  // order of dicIds.
  std::stable_sort(results.begin(), results.end(), HeadwordLess);
  return static_cast<int>(results.size());
}

bool MenuSearcher::RandomSearch(const std::vector<uint32_t>& dicIds, std::vector<VRSearchResultItem>& results) const {
  if (dicIds.empty()) return false;
  const uint32_t id = dicIds[NextSearchRandom() % dicIds.size()];
  CVRDictionary* dic = registry_.Find(id);
  if (!dic) return false;
  uint32_t itemId = 0;
  try {
    // A signed count, as the dictionaries report it.
    const int32_t count = static_cast<int32_t>(dic->GetItemCount());
    // A count of zero or below, such as 0xFFFFFFFF read as -1, asks for position 0 and leaves the
    // refusal to GetItemAt.
    const uint32_t index = count <= 0 ? 0 : NextSearchRandom() % static_cast<uint32_t>(count);
    if (!dic->GetItemAt(index, &itemId)) return false;
  } catch (...) {
    // A dictionary without item navigation (code 100) has no random entry.
    return false;
  }
  results.push_back(VRSearchResultItem{u"random", id, itemId});
  return true;
}
