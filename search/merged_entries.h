// The chosen hits merged into the entries a body page shows: one record per
// entry of one dictionary, with the sub-keys of the hits that fall into it,
// and the record's stream form (the content of the .ndat files beside the
// body pages: records back to back, no header; all numbers u32 LE).
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <vector>

#include "dictionary/dictionary_registry.h"
#include "dictionary/vr_dictionary.h"

struct VRMergedDicEntry {
  uint32_t dicId = 0;
  uint32_t entryKey = 0;
  std::vector<uint32_t> subKeys;  // ascending, without repeats, after a merge
  bool operator==(const VRMergedDicEntry&) const = default;
};

// Appends to `out` one record per entry (GetEntryKey) of each registered
// dictionary, in the order of each entry's first hit; hits of unregistered
// dictionaries are passed over.
void MergeResultEntries(const DictionaryRegistry& registry, const std::vector<VRDicEntry>& hits,
                        std::vector<VRMergedDicEntry>& out);

// Writes one record: dicId, entryKey, n, then the n sub-keys.
std::ostream& WriteMergedEntry(std::ostream& out, const VRMergedDicEntry& entry);
// Reads one record into a fresh `entry` (values are appended to subKeys).
// A record counts only when the stream has not failed afterwards. A count
// larger than the bytes left fails without allocating for it.
std::istream& ReadMergedEntry(std::istream& in, VRMergedDicEntry& entry);

// Reads a whole .ndat file; a record cut short ends the list. False when
// the file cannot be opened.
bool ReadMergedEntryFile(const std::string& path, std::vector<VRMergedDicEntry>& out);
