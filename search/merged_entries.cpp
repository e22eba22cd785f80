#include "search/merged_entries.h"

#include <algorithm>
#include <sstream>
#include <unordered_map>

#include "common/byte_view.h"
#include "platform/file.h"

namespace {

void PutU32(std::ostream& out, uint32_t v) {
  uint8_t b[4];
  StoreU32LE(b, v);
  out.write(reinterpret_cast<const char*>(b), 4);
}

bool GetU32(std::istream& in, uint32_t& v) {
  uint8_t b[4];
  if (!in.read(reinterpret_cast<char*>(b), 4)) return false;
  v = LoadU32LE(b);
  return true;
}

}  // namespace

void MergeResultEntries(const DictionaryRegistry& registry, const std::vector<VRDicEntry>& hits,
                        std::vector<VRMergedDicEntry>& out) {
  // Where each entry's record stands in out, so that a click on a group of
  // many thousand hits costs one look-up per hit.
  std::unordered_map<uint64_t, size_t> records;
  records.reserve(out.size() + hits.size());
  auto keyOf = [](uint32_t dicId, uint32_t entryKey) { return uint64_t{dicId} << 32 | entryKey; };
  for (size_t i = 0; i < out.size(); ++i) records.emplace(keyOf(out[i].dicId, out[i].entryKey), i);
  for (const VRDicEntry& hit : hits) {
    CVRDictionary* dic = registry.Find(hit.dicId);
    if (!dic) continue;
    uint32_t key = hit.itemId;
    uint32_t sub = 0;
    try {
      dic->GetEntryKey(hit.itemId, &key, &sub);
    } catch (...) {
      continue;  // a reader that cannot place the item shows nothing for it
    }
    const auto [it, added] = records.emplace(keyOf(hit.dicId, key), out.size());
    if (added) {
      out.push_back(VRMergedDicEntry{hit.dicId, key, {sub}});
    } else {
      out[it->second].subKeys.push_back(sub);
    }
  }
  for (VRMergedDicEntry& e : out) {
    std::sort(e.subKeys.begin(), e.subKeys.end());
    e.subKeys.erase(std::unique(e.subKeys.begin(), e.subKeys.end()), e.subKeys.end());
  }
}

std::ostream& WriteMergedEntry(std::ostream& out, const VRMergedDicEntry& entry) {
  PutU32(out, entry.dicId);
  PutU32(out, entry.entryKey);
  PutU32(out, static_cast<uint32_t>(entry.subKeys.size()));
  for (uint32_t v : entry.subKeys) PutU32(out, v);
  return out;
}

std::istream& ReadMergedEntry(std::istream& in, VRMergedDicEntry& entry) {
  if (!GetU32(in, entry.dicId)) return in;
  uint32_t n = 0;
  if (!GetU32(in, entry.entryKey) || !GetU32(in, n)) return in;
  // The count comes from the file: values are appended as they are read, so
  // a count beyond the file's end fails at the end instead of allocating.
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t v = 0;
    if (!GetU32(in, v)) return in;
    entry.subKeys.push_back(v);
  }
  return in;
}

bool ReadMergedEntryFile(const std::string& path, std::vector<VRMergedDicEntry>& out) {
  std::string bytes;
  if (!platform::ReadFile(path, bytes)) return false;
  std::istringstream in(std::move(bytes));
  while (in) {
    VRMergedDicEntry e;
    if (!ReadMergedEntry(in, e)) break;
    out.push_back(std::move(e));
  }
  return true;
}
