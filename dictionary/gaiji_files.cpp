#include "dictionary/gaiji_files.h"

#include <cstdio>
#include <string_view>

#include "common/byte_view.h"
#include "platform/file.h"

namespace {

// Replacement files are small: a record per external character.
constexpr uint64_t kMaxReplaceFile = 16ull << 20;

}  // namespace

void LoadGaijiReplaceFile(const std::string& path, std::map<uint32_t, std::string>& map) {
  map.clear();
  std::string bytes;
  if (!platform::ReadFile(path, bytes, kMaxReplaceFile)) return;
  const std::string_view marker = kGaijiReplaceMarker;
  if (!std::string_view(bytes).starts_with(marker)) return;
  // Records: the code (u32 little-endian), a length byte, that many bytes of
  // UTF-8; a record cut short ends the file.
  ByteCursor cur{ByteView(bytes)};
  cur.Skip(marker.size());
  while (cur.left() >= 5) {
    const uint32_t code = cur.U32LE();
    const uint8_t length = cur.U8();
    const ByteView text = cur.Bytes(length);
    if (cur.bad()) break;
    map[code] = std::string(text.AsString());
  }
}

std::string GaijiPictureName(uint16_t code) {
  char name[16];
  std::snprintf(name, sizeof name, "%04X.bmp", static_cast<unsigned>(code));
  return name;
}
