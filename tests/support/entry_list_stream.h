// Entry lists read from and written to streams, for tests and benchmarks
// that walk an index file front to back (the engine reads them in place,
// through EntryList over mapped bytes). One list is a u32 pair count, then
// the pairs (u32 dictionary id, u32 item id), little-endian.
#pragma once

#include <algorithm>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "common/byte_view.h"
#include "dictionary/search_result.h"
#include "dictionary/vr_dictionary.h"  // VRDicEntry
#include "index/entry_list.h"

namespace entry_list_stream_detail {

// Pairs read per chunk, so that a damaged count cannot force a huge
// allocation before the bytes have proved to exist.
inline constexpr size_t kPairChunk = 512;

template <typename Keep>
void ReadListFiltered(std::istream& in, std::vector<VRDicEntry>& list, Keep keep) {
  list.clear();
  uint8_t head[EntryList::kCountBytes];
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return;
  uint32_t m = *EntryList::Count(ByteView(head, sizeof head));
  std::vector<uint8_t> chunk(kPairChunk * EntryList::kPairBytes);
  while (m > 0) {
    const size_t n = std::min<size_t>(m, kPairChunk);
    in.read(reinterpret_cast<char*>(chunk.data()), std::streamsize(n * EntryList::kPairBytes));
    // Only whole pairs count.
    const EntryList pairs = EntryList::OfPairs(ByteView(chunk.data(), static_cast<size_t>(in.gcount())));
    pairs.ForEach([&](uint32_t dic, uint32_t item) {
      const VRDicEntry e{dic, item};
      if (keep(e)) list.push_back(e);
    });
    if (pairs.size() < n) {
      in.setstate(std::ios::failbit);  // the pairs end before the count
      return;
    }
    m -= static_cast<uint32_t>(n);
  }
}

}  // namespace entry_list_stream_detail

// Empties list, then reads one entry list at the stream's position. A failed
// count read leaves the list empty; when the pairs end early, only whole
// pairs are kept and the stream is left failed.
inline void ReadDicEntryList(std::istream& in, std::vector<VRDicEntry>& list) {
  entry_list_stream_detail::ReadListFiltered(in, list, [](const VRDicEntry&) { return true; });
}

// As ReadDicEntryList, leaving out the pairs of one dictionary.
inline void ReadEntryListExcept(std::istream& in, std::vector<VRDicEntry>& list, uint32_t dictionaryId) {
  entry_list_stream_detail::ReadListFiltered(in, list,
                                             [dictionaryId](const VRDicEntry& e) { return e.dicId != dictionaryId; });
}

// Reads one entry list at the stream's position and appends {headword,
// dictionary, item} for each pair whose dictionary is in dicIds. False,
// nothing appended, when the list cannot be read whole.
inline bool ReadEntryList(std::istream& in, const std::u16string& headword, const std::vector<uint32_t>& dicIds,
                          std::vector<VRSearchResultItem>& out) {
  try {
    std::vector<VRDicEntry> list;
    ReadDicEntryList(in, list);
    if (in.fail()) return false;
    for (const VRDicEntry& e : list) {
      if (std::find(dicIds.begin(), dicIds.end(), e.dicId) != dicIds.end()) {
        out.push_back(VRSearchResultItem{headword, e.dicId, e.itemId});
      }
    }
    return true;
  } catch (...) {
    return false;
  }
}

// Sorts the list, removes repeated pairs (the list keeps that form) and
// writes it with one write: u32 count, then the pairs.
inline std::ostream& WriteEntryList(std::ostream& out, std::vector<VRDicEntry>& list) {
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
  std::string buffer;
  ByteWriter w(buffer);
  EntryList::Encode(w, list.data(), list.size());
  return out.write(buffer.data(), std::streamsize(buffer.size()));
}

// Appends (dictionaryId, id) for each item id, in order.
inline void AppendDicEntries(std::vector<VRDicEntry>& list, uint32_t dictionaryId,
                             const std::vector<uint32_t>& itemIds) {
  for (uint32_t id : itemIds) list.push_back({dictionaryId, id});
}
