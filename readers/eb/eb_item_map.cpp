// The viewer's side of "divmap.dat": the book's items and the navigation
// through them.
#include <algorithm>

#include "common/byte_view.h"
#include "platform/file.h"
#include "readers/eb/ebxa.h"

namespace {

// Our own file, but a damaged one must not take the memory: 32 M items.
constexpr uint64_t kMaxDivisionMapBytes = 256ull << 20;

}  // namespace

void CEBXA::LoadItemMap() {
  itemMapLoaded = true;
  itemMap.clear();
  std::string bytes;
  if (!platform::ReadFile(dataDir + "/" + kDivisionMapFile, bytes, kMaxDivisionMapBytes)) return;
  // 8-byte records: start, end (u32 little-endian); a later record with the
  // same start replaces the end; a cut record at the end is ignored.
  std::map<uint32_t, uint32_t> items;
  ByteCursor cur{ByteView(bytes)};
  while (cur.left() >= 8) {
    const uint32_t start = cur.U32LE();
    items[start] = cur.U32LE();
  }
  itemMap.assign(items.begin(), items.end());
}

namespace {

using ItemMap = std::vector<std::pair<uint32_t, uint32_t>>;

ItemMap::const_iterator FirstNotBelow(const ItemMap& map, uint32_t position) {
  return std::lower_bound(map.begin(), map.end(), position,
                          [](const auto& item, uint32_t p) { return item.first < p; });
}

}  // namespace

uint32_t CEBXA::GetItemCount() {
  if (!itemMapLoaded) LoadItemMap();
  return static_cast<uint32_t>(itemMap.size());
}

bool CEBXA::GetItemAt(uint32_t index, uint32_t* itemId) {
  if (!itemMapLoaded) LoadItemMap();
  if (index >= itemMap.size()) return false;
  if (itemId) *itemId = itemMap[index].first;
  return true;
}

bool CEBXA::GetPrevItem(uint32_t itemId, uint32_t* prevId) {
  if (!itemMapLoaded) LoadItemMap();
  const auto it = FirstNotBelow(itemMap, itemId);
  if (it == itemMap.begin()) return false;
  if (prevId) *prevId = std::prev(it)->first;
  return true;
}

bool CEBXA::GetNextItem(uint32_t itemId, uint32_t* nextId) {
  if (!itemMapLoaded) LoadItemMap();
  const auto it = std::upper_bound(itemMap.begin(), itemMap.end(), itemId,
                                   [](uint32_t p, const auto& item) { return p < item.first; });
  if (it == itemMap.end()) return false;
  if (nextId) *nextId = it->first;
  return true;
}

bool CEBXA::IsBeforeNextItemStart(uint32_t position) {
  if (!itemMapLoaded) LoadItemMap();
  const auto it = FirstNotBelow(itemMap, position);
  return it != itemMap.end() && it->first > position;
}
