#include "dictionary/browse_order.h"

#include <algorithm>
#include <optional>

#include "common/byte_view.h"
#include "dictionary/vr_dictionary.h"
#include "platform/atomic_file.h"
#include "platform/file.h"

namespace {

// Largest divmap.dat loaded into memory (64 M items): anything bigger is not
// a map this suite wrote, and must not make us allocate without limit.
constexpr uint64_t kMaxDivMapBytes = 256ull << 20;

}  // namespace

std::string DivMapPath(const std::string& dataDir) {
  // An object without a working folder (the sub-books of an encyclopedia set)
  // has no map; the bare name would land in whatever the current folder is.
  if (dataDir.empty()) return std::string();
  if (dataDir.back() == '/') return dataDir + kDivMapFileName;
  return dataDir + "/" + kDivMapFileName;
}

bool WriteDivMap(const std::string& dataDir, std::vector<uint32_t>& values) {
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());

  std::string bytes;
  bytes.reserve(values.size() * 4);
  ByteWriter out(bytes);
  for (uint32_t v : values) out.U32LE(v);
  const std::string path = DivMapPath(dataDir);
  return !path.empty() && platform::WriteFileAtomically(path, bytes);
}

bool ReadDivMapRange(const std::string& dataDir, uint32_t index, uint32_t* start,
                     uint32_t* length) {
  return ReadDivMapRange(platform::File(DivMapPath(dataDir)), index, start, length);
}

bool ReadDivMapRange(const platform::File& file, uint32_t index, uint32_t* start, uint32_t* length) {
  uint8_t raw[8];
  // Values index and index+1: 8 bytes at index*4 (64-bit offset, no wrap).
  if (!file.ReadExactAt(uint64_t{index} * 4, raw, sizeof raw)) return false;
  ByteView view(raw, sizeof raw);
  uint32_t first = *view.U32LE(0);
  uint32_t next = *view.U32LE(4);
  if (start) *start = first;
  if (length) *length = next - first;
  return true;
}

// ---- base navigation of CVRDictionary ----

uint32_t CVRDictionary::GetItemCount() {
  if (navigationMode == kNavigateNone) throw kNavigationNotOffered;
  // Read from the file system on every call: a reader may rewrite the map.
  std::optional<uint64_t> size = platform::RegularFileSize(DivMapPath(dataDir));
  if (!size || *size < 4) return 0;
  uint64_t count = *size / 4 - 1;
  return count > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(count);
}

bool CVRDictionary::GetItemAt(uint32_t index, uint32_t* itemId) {
  switch (navigationMode) {
    case kNavigateByNumber:
      if (index >= GetItemCount()) return false;
      if (itemId) *itemId = index;
      return true;
    case kNavigateByDivMap:
      return GetDivMapItem(index, itemId);
    default:
      throw kNavigationNotOffered;
  }
}

bool CVRDictionary::GetPrevItem(uint32_t itemId, uint32_t* prevId) {
  switch (navigationMode) {
    case kNavigateByNumber: return StepItem(itemId, true, prevId);
    case kNavigateByDivMap: return FindPrevInDivMap(itemId, prevId);
    default: throw kNavigationNotOffered;
  }
}

bool CVRDictionary::GetNextItem(uint32_t itemId, uint32_t* nextId) {
  switch (navigationMode) {
    case kNavigateByNumber: return StepItem(itemId, false, nextId);
    case kNavigateByDivMap: return FindNextInDivMap(itemId, nextId);
    default: throw kNavigationNotOffered;
  }
}

bool CVRDictionary::StepItem(uint32_t index, bool backward, uint32_t* out) {
  if (backward) {
    if (index == 0) return false;
    if (out) *out = index - 1;
    return true;
  }
  if (uint64_t{index} + 1 >= GetItemCount()) return false;
  if (out) *out = index + 1;
  return true;
}

bool CVRDictionary::LoadDivMap() {
  if (divMapImage) return true;
  // The index run's own file in the working folder, under this very name:
  // nothing to resolve (a walk of the path for each look when it is missing).
  // Asked again at every step while the map is missing: a look at the name
  // costs less than an open that fails.
  const std::string path = DivMapPath(dataDir);
  if (!platform::RegularFileSize(path)) return false;
  platform::File file;
  file.OpenExact(path);
  const int64_t size = file.SizeWhenOpened();
  if (size < 0 || static_cast<uint64_t>(size) > kMaxDivMapBytes) return false;
  auto image = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(size));
  // A file that changed size under us is taken as far as it could be read.
  const uint32_t imageSize = static_cast<uint32_t>(file.ReadAt(0, image.get(), static_cast<size_t>(size)));

  // Every whole 4-byte value; a 1-3 byte remainder is no value.
  ByteView view(image.get(), imageSize);
  const uint32_t n = imageSize / 4;
  std::vector<uint32_t> values(n);
  for (uint32_t i = 0; i < n; ++i) values[i] = *view.U32LE(uint64_t{i} * 4);

  // The item values are positions 0..n-2 (the last value is the end value).
  // Lookups want the first position of a value, as a scan from the start
  // would find it. The writer stores increasing values, which are their own
  // index; any other order gets a sorted (value, first position) table.
  const uint32_t items = n ? n - 1 : 0;
  bool increasing = true;
  for (uint32_t i = 1; i < items && increasing; ++i) increasing = values[i - 1] < values[i];
  std::vector<std::pair<uint32_t, uint32_t>> index;
  bool unique = true;
  if (!increasing) {
    index.resize(items);
    for (uint32_t i = 0; i < items; ++i) index[i] = {values[i], i};
    std::sort(index.begin(), index.end());
    unique = std::adjacent_find(index.begin(), index.end(), [](auto& a, auto& b) {
               return a.first == b.first;
             }) == index.end();
  }

  divMapImage = std::move(image);
  divMapSize = imageSize;
  divMapValues_ = std::move(values);
  divMapIndex_ = std::move(index);
  divMapItems_ = items;
  divMapSorted_ = increasing;
  divMapUnique_ = unique;
  divMapCursor_ = 0;
  return true;
}

bool CVRDictionary::ReplaceDivMap(std::vector<uint32_t>& values) {
  if (!WriteDivMap(dataDir, values)) return false;
  divMapImage.reset();
  divMapSize = 0;
  divMapValues_.clear();
  divMapIndex_.clear();
  divMapItems_ = 0;
  divMapCursor_ = 0;
  return true;
}

bool CVRDictionary::FindDivMapPosition(uint32_t itemId, uint32_t* position) {
  // Walking the browse order asks for the neighbour of the value handed out
  // last; that needs no search when values are unique.
  if (divMapUnique_ && divMapCursor_ < divMapItems_ && divMapValues_[divMapCursor_] == itemId) {
    *position = divMapCursor_;
    return true;
  }
  if (divMapSorted_) {
    auto end = divMapValues_.begin() + divMapItems_;
    auto it = std::lower_bound(divMapValues_.begin(), end, itemId);
    if (it == end || *it != itemId) return false;
    *position = static_cast<uint32_t>(it - divMapValues_.begin());
    return true;
  }
  auto it = std::lower_bound(divMapIndex_.begin(), divMapIndex_.end(),
                             std::pair<uint32_t, uint32_t>{itemId, 0});
  if (it == divMapIndex_.end() || it->first != itemId) return false;
  *position = it->second;
  return true;
}

bool CVRDictionary::GetDivMapItem(uint32_t index, uint32_t* value) {
  if (!LoadDivMap()) return false;
  if (index >= divMapItems_) return false;  // the end value is no item
  if (value) *value = divMapValues_[index];
  divMapCursor_ = index;
  return true;
}

bool CVRDictionary::FindPrevInDivMap(uint32_t itemId, uint32_t* prevId) {
  if (!LoadDivMap()) return false;
  uint32_t pos = 0;
  if (!FindDivMapPosition(itemId, &pos) || pos == 0) return false;
  if (prevId) *prevId = divMapValues_[pos - 1];
  divMapCursor_ = pos - 1;
  return true;
}

bool CVRDictionary::FindNextInDivMap(uint32_t itemId, uint32_t* nextId) {
  if (!LoadDivMap()) return false;
  uint32_t pos = 0;
  if (!FindDivMapPosition(itemId, &pos)) return false;
  // pos is an item position (at most n-2), so value pos+1 exists.
  uint32_t next = divMapValues_[pos + 1];
  if (next == kDivMapEndMark) return false;  // the item after it is the end
  if (nextId) *nextId = next;
  divMapCursor_ = pos + 1;
  return true;
}
