#include "index/entry_list.h"

#include <cstddef>
#include <cstring>

namespace {
// A pair lies in memory as it lies in the file on a little-endian host
// (u32 dictionary id, u32 item id), so whole lists move by memcpy there.
constexpr bool kRawPairs = kLittleEndianHost && sizeof(VRDicEntry) == 8 && offsetof(VRDicEntry, itemId) == 4;
}  // namespace

bool EntryList::StrictlyIncreasing() const {
  const size_t n = size();
  for (size_t i = 1; i < n; ++i) {
    if (Key(i) <= Key(i - 1)) return false;
  }
  return true;
}

size_t EntryList::FirstFrom(uint64_t dictionaryId) const {
  size_t lo = 0, hi = size();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (dicId(mid) < dictionaryId) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

void EntryList::AppendTo(std::vector<VRDicEntry>& out) const {
  const size_t n = size();
  const size_t before = out.size();
  out.resize(before + n);
  if constexpr (kRawPairs) {
    if (n) std::memcpy(static_cast<void*>(out.data() + before), pairs_.data(), n * kPairBytes);
  } else {
    for (size_t i = 0; i < n; ++i) out[before + i] = (*this)[i];
  }
}

void EntryList::Encode(ByteWriter& out, const VRDicEntry* pairs, size_t m) {
  out.U32LE(static_cast<uint32_t>(m));
  EncodePairs(out, pairs, m);
}

void EntryList::EncodePairs(ByteWriter& out, const VRDicEntry* pairs, size_t m) {
  if constexpr (kRawPairs) {
    out.Bytes(pairs, m * kPairBytes);
  } else {
    for (size_t i = 0; i < m; ++i) {
      out.U32LE(pairs[i].dicId);
      out.U32LE(pairs[i].itemId);
    }
  }
}
