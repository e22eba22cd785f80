#include "dictionary/local_id.h"

#include <algorithm>

#include "common/byte_view.h"
#include "dictionary/file_helpers.h"
#include "platform/atomic_file.h"

namespace {

constexpr size_t kHeaderSize = 16;
constexpr size_t kCodeSize = 32;
constexpr size_t kRecordSize = kCodeSize + 4;
// Compared as a zero-terminated text: byte 10 must be zero.
constexpr std::string_view kHeader("VRIDDB 1.0\0", 11);
// Dictionary ids stay positive and below 2^31 (the viewer's menus use
// negative numbers for sets).
constexpr uint32_t kMaxId = 0x7FFFFFFF;

bool UsableId(uint32_t id) { return id >= 1 && id <= kMaxId; }

}  // namespace

std::string LocalIdPath(std::string_view prefFolder) { return std::string(prefFolder) + "/local_id"; }

bool ParseLocalIdTable(ByteView file, LocalIdTable& table) {
  table.clear();
  if (file.size() < kHeaderSize || file.AsString().substr(0, kHeader.size()) != kHeader) return false;
  // 36-byte records to the end; a shorter tail is ignored.
  ByteCursor cur(*file.From(kHeaderSize));
  while (cur.left() >= kRecordSize) {
    // The code: 32 bytes exactly as they stand, zero bytes included.
    std::string code(cur.Bytes(kCodeSize).AsString());
    table[std::move(code)] = cur.U32LE();  // a later record replaces an earlier one
  }
  return true;
}

bool SerializeLocalIdTable(const LocalIdTable& table, std::string& out) {
  out.assign(kHeader.substr(0, 10));
  out.append(kHeaderSize - out.size(), '\0');
  out.reserve(kHeaderSize + table.size() * kRecordSize);
  for (const auto& [code, id] : table) {
    // The record has room for exactly 32 code bytes; anything else would
    // shift every following record.
    if (code.size() != kCodeSize) {
      out.clear();
      return false;
    }
    out += code;
    ByteWriter(out).U32LE(id);
  }
  return true;
}

void LoadLocalIdTable(const char* prefFolder, LocalIdTable& table) {
  table.clear();
  if (!prefFolder) return;
  uint64_t size = 0;
  std::unique_ptr<char[]> buf = ReadWholeFile(LocalIdPath(prefFolder).c_str(), &size, false);
  if (!buf) return;
  ParseLocalIdTable(ByteView(buf.get(), size), table);
}

bool SaveLocalIdTable(const char* prefFolder, const LocalIdTable& table) {
  if (!prefFolder) return false;
  std::string bytes;
  if (!SerializeLocalIdTable(table, bytes)) return false;
  return platform::WriteFileAtomically(LocalIdPath(prefFolder), bytes);
}

uint32_t NewLocalId(const LocalIdTable& table, const std::vector<VRDicListDBItem>& list) {
  std::vector<uint32_t> used;
  used.reserve(table.size() + list.size());
  for (const auto& entry : table) used.push_back(entry.second);
  for (const VRDicListDBItem& item : list) used.push_back(item.id);
  std::sort(used.begin(), used.end());
  uint32_t candidate = 1;
  for (uint32_t id : used) {
    if (id < candidate) continue;
    if (id > candidate) break;
    if (candidate == kMaxId) return 0;
    ++candidate;
  }
  return candidate;
}

uint32_t AssignLocalId(LocalIdTable& table, const std::vector<VRDicListDBItem>& list,
                       const std::string& code, bool* tableChanged) {
  if (tableChanged) *tableChanged = false;
  if (!IsValidDictionaryCode(code)) return 0;
  auto found = table.find(code);
  if (found != table.end() && UsableId(found->second)) {
    // The stored id is kept unless a different listed dictionary holds it
    // (the table was lost or rebuilt while the list remained).
    const uint32_t id = found->second;
    const bool heldByOther = std::any_of(list.begin(), list.end(), [&](const VRDicListDBItem& item) {
      return item.id == id && item.code != code;
    });
    if (!heldByOther) return id;
  }
  if (found == table.end() && table.size() >= kLocalIdTableLimit) {
    // Too many remembered codes: forget all but the listed ones.
    // A listed record with an odd code keeps its place in the list but
    // has no entry: it could not be saved in a 32-byte key.
    table.clear();
    for (const VRDicListDBItem& item : list) {
      if (IsValidDictionaryCode(item.code)) table[item.code] = item.id;
    }
    if (tableChanged) *tableChanged = true;
    found = table.find(code);
    if (found != table.end() && UsableId(found->second)) return found->second;
  }
  if (found != table.end()) {
    table.erase(found);  // its id is no longer its own
    if (tableChanged) *tableChanged = true;
  }
  const uint32_t id = NewLocalId(table, list);
  if (id == 0) return 0;
  table[code] = id;
  if (tableChanged) *tableChanged = true;
  return id;
}
