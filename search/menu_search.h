// The menu search (the menu entries of the chosen dictionaries, sorted by
// headword) and the random entry.
#pragma once

#include <cstdint>
#include <vector>

#include "dictionary/search_result.h"

class DictionaryRegistry;

// Menu hits are sorted by headword (WStringLess).
bool HeadwordLess(const VRSearchResultItem& a, const VRSearchResultItem& b);

// The process-wide random numbers of the random entry: non-negative 31-bit
// integers. The viewer seeds them with the time when its window is built.
void SeedSearchRandom(uint32_t seed);
uint32_t NextSearchRandom();

class MenuSearcher {
 public:
  explicit MenuSearcher(const DictionaryRegistry& registry) : registry_(registry) {}

  // The menu entries of the chosen dictionaries, appended and sorted by
  // headword; returns the size of `results`.
  int MenuSearch(const std::vector<uint32_t>& dicIds, std::vector<VRSearchResultItem>& results) const;
  // One random entry of one randomly drawn chosen dictionary, headword
  // "random". False when nothing was appended (also for a dictionary that
  // offers no item navigation).
  bool RandomSearch(const std::vector<uint32_t>& dicIds, std::vector<VRSearchResultItem>& results) const;

 private:
  const DictionaryRegistry& registry_;
};
