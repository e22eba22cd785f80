// One search hit, as every dictionary and the search engine hand it on.
#pragma once

#include <cstdint>
#include <string>

// One search hit: the word it was found under, the dictionary and the item.
struct VRSearchResultItem {
  std::u16string headword;
  uint32_t dicId = 0;
  uint32_t itemId = 0;
};
