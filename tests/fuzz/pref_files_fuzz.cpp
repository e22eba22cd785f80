// The files of the preference and working folders: the dictionary list
// dic_list, the local-id table local_id and a dictionary's browse order
// divmap.dat. The same bytes are read as each of the three. What parses and
// can be written again must read back the same.
#include <cstdint>
#include <string>
#include <vector>

#include "common/byte_view.h"
#include "dictionary/browse_order.h"
#include "dictionary/dic_list.h"
#include "dictionary/local_id.h"
#include "dictionary/vr_dictionary.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr const char* kCode = "0123456789ABCDEF0123456789ABCDEF";

void DicList(ByteView bytes) {
  std::vector<VRDicListDBItem> list;
  ParseDicList(bytes, list);
  std::string again;
  if (!SerializeDicList(list, again)) return;
  std::vector<VRDicListDBItem> back;
  if (!ParseDicList(ByteView(again), back) || back != list) __builtin_trap();
  LocalIdTable table;
  AssignLocalId(table, list, kCode);
}

void LocalIds(ByteView bytes) {
  LocalIdTable table;
  ParseLocalIdTable(bytes, table);
  std::string again;
  if (!SerializeLocalIdTable(table, again)) return;
  LocalIdTable back;
  if (!ParseLocalIdTable(ByteView(again), back) || back != table) __builtin_trap();
  NewLocalId(table, {});
}

void DivMap(std::string_view bytes) {
  vr_fuzz::WriteScratchFile("dic/divmap.dat", bytes);
  const std::string dataDir = vr_fuzz::ScratchFolder() + "/dic";
  CVRDictionary dic("Fuzz", kCode, 1, dataDir);
  dic.navigationMode = kNavigateByDivMap;
  const uint32_t count = dic.GetItemCount();
  // The first items, the last ones and one past the end; each item's
  // neighbours, and values that are no item.
  for (uint32_t i = 0; i < count && i < vr_fuzz::kMaxItems; ++i) {
    for (uint32_t index : {i, count - 1 - i}) {
      uint32_t item = 0, other = 0, start = 0, length = 0;
      if (dic.GetItemAt(index, &item)) {
        dic.GetPrevItem(item, &other);
        dic.GetNextItem(item, &other);
      }
      ReadDivMapRange(dataDir, index, &start, &length);
    }
  }
  uint32_t item = 0;
  dic.GetItemAt(count, &item);
  for (uint32_t value : {0u, 1u, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
    dic.GetPrevItem(value, &item);
    dic.GetNextItem(value, &item);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ByteView bytes(data, size);
  DicList(bytes);
  LocalIds(bytes);
  DivMap(bytes.AsString());
  return 0;
}

VR_FUZZ_SEEDS(sink) {
  std::vector<VRDicListDBItem> list(3);
  const char* formats[] = {"EPWING", "VRText", "VRBinary"};
  for (size_t i = 0; i < list.size(); ++i) {
    list[i].status = i ? kDicStatusOK : kDicStatusNotBuilt;
    list[i].displayName = "辞書 " + std::to_string(i);
    list[i].formatName = formats[i];
    list[i].sourcePath = "/books/" + std::to_string(i);
    list[i].code = std::string(31, 'A') + static_cast<char>('0' + i);
    list[i].id = static_cast<uint32_t>(i + 1);
    list[i].hasForwardIndex = 1;
  }
  std::string bytes;
  SerializeDicList(list, bytes);
  sink("dic_list", bytes);
  // The older version: 13 option bytes a record.
  std::string old = bytes;
  old.replace(0, 10, "VRDLDB 1.0");
  sink("dic_list-1.0", old);

  LocalIdTable table;
  for (const VRDicListDBItem& item : list) table[item.code] = item.id;
  SerializeLocalIdTable(table, bytes);
  sink("local_id", bytes);

  // Increasing item ids and an end value; then an unordered map with repeats.
  std::string map;
  ByteWriter w(map);
  for (uint32_t v : {3u, 8u, 20u, 21u, 40u, 0xFFFFFFFFu}) w.U32LE(v);
  sink("divmap", map);
  sink("divmap-unordered", map.substr(12, 8) + map.substr(0, 12) + map.substr(0, 4) + "x");
}
