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
int CEBXA::ReadEntryText(uint32_t itemId, char* buffer, int capacity) {
  if (!itemMapLoaded) LoadItemMap();
  int32_t start[2];
  int32_t end[2] = {0, 0};
  const auto it = std::lower_bound(itemMap.begin(), itemMap.end(), itemId,
                                   [](const auto& item, uint32_t p) { return item.first < p; });
  if (it == itemMap.end()) {
    EntryToPosition(itemId, start);
    FindNextEntry(start, end);
    return TranslateText(start, end, nullptr, buffer, capacity);
  }
  const auto item = it->first > itemId && it != itemMap.begin() ? std::prev(it) : it;
  EntryToPosition(item->first, start);
  EntryToPosition(item->second, end);
  // The requested spot inside the item gets the page's anchor; the offset
  // is for this translation only.
  const size_t kept = KeptItemIds.size();
  if (item->first < itemId) KeptItemIds.push_back(itemId - item->first);
  const int result = TranslateText(start, end, nullptr, buffer, capacity);
  KeptItemIds.resize(kept);
  return result;
}
