#include "readers/formats/edic2/edic2_reader.h"

#include <memory>

#include "common/byte_view.h"
#include "dictionary/file_helpers.h"
#include "platform/file.h"
#include "readers/base/markup_safety.h"
#include "readers/formats/edic2/edic2_links.h"

namespace {

// config.ini is a small text and fragmens a 22-byte header with a name;
// larger files are not the product's.
constexpr uint64_t kMaxConfigSize = 16u << 20;
constexpr uint64_t kMaxFragmentsSize = 1u << 20;
constexpr size_t kFragmentsMinSize = 22;
constexpr size_t kFragmentsNameLengthAt = 20;
constexpr size_t kFragmentsNameAt = 21;
// base.map holds 15 bytes per main item; more than this is no working file.
constexpr uint64_t kMaxBaseMapSize = 1u << 30;

constexpr std::string_view kEntryStart = "<DBInfo ";
constexpr std::string_view kEntryEnd = "/>";

// The value behind `name` and a double quote inside the entry, up to the
// next quote or zero byte or the entry's end; `end` receives where it
// stopped (the closing quote). Nothing when the attribute is not there.
std::optional<std::string_view> AttributeValue(std::string_view entry, std::string_view name, size_t from,
                                               size_t* end) {
  const std::string opening = std::string(name) + "\"";
  const size_t at = entry.find(opening, from);
  if (at == std::string_view::npos) return std::nullopt;
  const size_t start = at + opening.size();
  size_t stop = entry.find_first_of(std::string_view("\"\0", 2), start);
  if (stop == std::string_view::npos) stop = entry.size();
  if (end) *end = stop;
  return entry.substr(start, stop - start);
}

// A table or container name from the data names one entry of its folder:
// no separator, and not "." or "..".
bool IsPlainName(std::string_view name) {
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos && name != "." &&
         name != "..";
}

}  // namespace

CVREDIC2::CVREDIC2(const std::string& displayName, const std::string& sourcePath, const std::string& code,
                   uint32_t id, const std::string& dataDir)
    : CVRDictionary(displayName, code, id, dataDir), sourcePath_(sourcePath) {
  navigationMode = kNavigateByNumber;
  std::string config;
  if (!platform::ReadFile(sourcePath + "/config.ini", config, kMaxConfigSize)) config.clear();
  const std::string_view c(config);
  size_t p = c.find(kEntryStart);
  while (p != std::string_view::npos) {
    // An entry runs from "<DBInfo " to the next "/>"; without one the list ends.
    const size_t close = c.find(kEntryEnd, p + kEntryStart.size());
    if (close == std::string_view::npos) break;
    const std::string_view entry = c.substr(p, close - p);
    p = c.find(kEntryStart, close);

    size_t tableEnd = 0;
    const std::optional<std::string_view> table = AttributeValue(entry, "TableName=", 0, &tableEnd);
    const std::string name(table.value_or(std::string_view()));
    if (name == "U_000" || !IsPlainName(name)) continue;
    const std::string folder = sourcePath + "/" + name;
    std::string fragments;
    if (!platform::ReadFile(folder + "/fragmens", fragments, kMaxFragmentsSize) ||
        fragments.size() < kFragmentsMinSize)
      continue;
    // Byte 20: the length of the container's name, which starts at byte 21;
    // a name longer than the file drops the table.
    const ByteView bytes(fragments);
    const std::optional<ByteView> inxName = bytes.Sub(kFragmentsNameAt, *bytes.U8(kFragmentsNameLengthAt));
    if (!inxName || !IsPlainName(inxName->AsString())) continue;
    const std::string inxPath = folder + "/" + std::string(inxName->AsString()) + ".inx";
    if (!FileExistsA(inxPath.c_str())) continue;
    // DicName is sought behind the TableName value only.
    std::string dicName;
    if (table) dicName = std::string(AttributeValue(entry, "DicName=", tableEnd, nullptr).value_or(""));
    // A name under three characters has no table number: empty digits.
    tables.push_back({name.size() > 2 ? name.substr(2, 3) : std::string(), inxPath, std::move(dicName)});
  }
  divmapFile_.Get(dataDir + "/divmap.dat", true);
  const int64_t size = divmapFile_.SizeWhenGot();
  itemCount = size > 0 ? static_cast<uint32_t>(std::min<int64_t>(size / kEdic2DivMapRecordSize, UINT32_MAX)) : 0;
}

bool CVREDIC2::LoadItem(uint32_t item, std::vector<EDIC2_ITEM_ELEMENT>& out, std::string* dicName) {
  const platform::File& divmap = divmapFile_.Get(dataDir + "/divmap.dat", true);
  if (!divmap.IsOpen()) return false;
  // The item's record: table (u16), offset and length (u32) of its body in
  // the table's container; a record cut short is no record.
  uint8_t record[kEdic2DivMapRecordSize];
  if (!divmap.ReadExactAt(uint64_t{item} * kEdic2DivMapRecordSize, record, sizeof record)) return false;
  const uint16_t table = LoadU16LE(record);
  const uint32_t offset = LoadU32LE(record + 2);
  const uint32_t length = LoadU32LE(record + 6);
  if (table >= tables.size()) return false;
  const EDIC2_INX_INFO& info = tables[table];
  if (containerFiles_.size() < tables.size()) containerFiles_.resize(tables.size());
  platform::KeptFile& kept = containerFiles_[table];
  const platform::File& inx = kept.Get(info.inxPath, false);
  if (!inx.IsOpen()) return false;
  // The body must lie inside the container before anything is allocated.
  const int64_t size = kept.SizeWhenGot();
  if (size < 0 || uint64_t{offset} + length > static_cast<uint64_t>(size)) return false;
  std::string body(length, '\0');
  if (length != 0 && !inx.ReadExactAt(offset, body.data(), length)) return false;
  const bool parsed = ParseItemElements(reinterpret_cast<const uint8_t*>(body.data()), length, out);
  if (dicName) *dicName = info.dicName;
  return parsed;
}

void CVREDIC2::GetUTF8HeadWord(uint32_t itemId, std::string& out) {
  std::vector<EDIC2_ITEM_ELEMENT> elements;
  if (!LoadItem(itemId, elements, nullptr)) {
    out = "file not found";
    return;
  }
  out = Edic2HeadwordOf(elements);
}

bool CVREDIC2::ResolveLink(const char* locator, uint32_t* itemId) {
  if (locator == nullptr || itemId == nullptr) return false;
  std::string map;
  if (!baseMapFile_.Get(dataDir + "/base.map", true).IsOpen() || !baseMapFile_.ReadAllWhenGot(map, kMaxBaseMapSize)) {
    return false;
  }
  // The page writes a key's bytes encoded; the lookup compares the bytes,
  // as zero-terminated texts over at most 11 bytes.
  const std::string key = DecodeEntryLinkLocator(locator);
  const std::string_view wanted = std::string_view(key).substr(0, key.find('\0'));
  const ByteView bytes(map);
  for (uint64_t at = 0; bytes.Fits(at, kEdic2BaseMapRecordSize); at += kEdic2BaseMapRecordSize) {
    const std::string_view stored = bytes.Sub(at, kEdic2KeySize)->AsString();
    if (Edic2KeyMatches(stored, wanted)) {
      *itemId = *bytes.U32LE(at + kEdic2KeySize);
      return true;
    }
  }
  return false;
}
