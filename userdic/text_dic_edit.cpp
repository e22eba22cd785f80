#include <algorithm>
#include <numeric>
#include <string_view>

#include "dictionary/dic_list.h"
#include "userdic/text_dic.h"
#include "userdic/text_dic_cache.h"
#include "userdic/user_dic_info.h"

namespace {

// The key an item is ordered by: its first forward key, or the empty key for
// an item without forward keys (written by other means than the editor).
std::string_view OrderKey(const VRTextItem& item) {
  return item.forwardKeys.empty() ? std::string_view() : std::string_view(item.forwardKeys[0]);
}

// Byte order (std::string_view compares as unsigned char): first forward key,
// then headword.
bool ItemLess(const VRTextItem& a, const VRTextItem& b) {
  const int byKey = OrderKey(a).compare(OrderKey(b));
  if (byKey != 0) return byKey < 0;
  return std::string_view(a.headword) < std::string_view(b.headword);
}

}  // namespace

std::vector<uint32_t> CVRTextDic::SortItems() {
  // Items and their caches move together: sort a permutation, then apply it.
  std::vector<uint32_t> order(items_.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return ItemLess(items_[a], items_[b]); });
  std::vector<VRTextItem> items;
  std::vector<ItemCache> caches;
  items.reserve(items_.size());
  caches.reserve(caches_.size());
  for (uint32_t from : order) {
    items.push_back(std::move(items_[from]));
    caches.push_back(std::move(caches_[from]));
  }
  items_ = std::move(items);
  caches_ = std::move(caches);
  index_.reset();
  return order;
}

void CVRTextDic::UnsortItems(const std::vector<uint32_t>& order) {
  std::vector<VRTextItem> items(items_.size());
  std::vector<ItemCache> caches(caches_.size());
  for (size_t i = 0; i < order.size(); ++i) {
    items[order[i]] = std::move(items_[i]);
    caches[order[i]] = std::move(caches_[i]);
  }
  items_ = std::move(items);
  caches_ = std::move(caches);
  index_.reset();
}

uint32_t CVRTextDic::FindItem(const VRTextItem& item) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i] == item) return static_cast<uint32_t>(i);
  }
  return 0;
}

// `item` may be one of the dictionary's own items (an editor duplicating a
// row): sorting moves the list, so the item is searched for by a copy.
std::optional<uint32_t> CVRTextDic::AddItem(const VRTextItem& item) {
  const VRTextItem added = item;
  const bool wasModified = modified_;
  modified_ = true;
  items_.push_back(added);
  caches_.emplace_back();
  const std::vector<uint32_t> order = SortItems();
  if (!Save()) {
    // The list as the file has it: what the editor and the searches show
    // is what a restart would read.
    UnsortItems(order);
    items_.pop_back();
    caches_.pop_back();
    modified_ = wasModified;
    return std::nullopt;
  }
  return FindItem(added);
}

uint32_t CVRTextDic::ReplaceItem(uint32_t index, const VRTextItem& item) {
  if (index >= items_.size()) return static_cast<uint32_t>(items_.size());
  std::vector<uint32_t> order;
  return ReplaceSorted(index, item, order);
}

std::optional<uint32_t> CVRTextDic::ReplaceItemAndSave(uint32_t index, const VRTextItem& item) {
  if (index >= items_.size()) return std::nullopt;
  const bool wasModified = modified_;
  VRTextItem old = items_[index];
  std::vector<uint32_t> order;
  const uint32_t row = ReplaceSorted(index, item, order);
  if (!Save()) {
    UnsortItems(order);
    items_[index] = std::move(old);
    caches_[index] = ItemCache();
    modified_ = wasModified;
    return std::nullopt;
  }
  return row;
}

uint32_t CVRTextDic::ReplaceSorted(uint32_t index, const VRTextItem& item, std::vector<uint32_t>& order) {
  const VRTextItem replacement = item;
  modified_ = true;
  items_[index] = replacement;
  caches_[index] = ItemCache();
  order = SortItems();
  return FindItem(replacement);
}

bool CVRTextDic::RemoveItem(uint32_t index) {
  if (index >= items_.size()) return true;
  const bool wasModified = modified_;
  modified_ = true;
  VRTextItem removed = std::move(items_[index]);
  ItemCache removedCache = std::move(caches_[index]);
  items_.erase(items_.begin() + index);
  caches_.erase(caches_.begin() + index);
  index_.reset();
  if (!Save()) {
    items_.insert(items_.begin() + index, std::move(removed));
    caches_.insert(caches_.begin() + index, std::move(removedCache));
    modified_ = wasModified;
    return false;
  }
  return true;
}

bool CVRTextDic::Save() {
  std::string id = code;
  // The list holds a long title cut short: the file keeps the whole of it.
  // Read now, not when the file was opened: a retitle by the manager since
  // then gave the file a title of which the list holds only the start.
  std::string fileTitle, author;
  ReadUserDicInfo(filePath_.c_str(), fileTitle, author);
  const std::string& title =
      fileTitle != displayName && FitDicListText(fileTitle) == displayName ? fileTitle : displayName;
  lastSaveSucceeded_ = WriteTextDicFile(title.c_str(), filePath_.c_str(), items_, id, false);
  return lastSaveSucceeded_;
}
