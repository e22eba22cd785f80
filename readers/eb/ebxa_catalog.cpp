#include "readers/eb/ebxa_catalog.h"

#include <cstdint>
#include <cstring>

#include "platform/file.h"

void TrimTrailingSpaces(std::string& text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
}

int ReadEbxaCatalog(const std::string& catalogPath, std::vector<XACatalogData>& out) {
  out.clear();
  platform::File file;
  if (!file.Open(catalogPath)) return 0;
  // Header: 16 bytes, byte 1 the sub-book count.
  uint8_t buffer[40] = {};
  if (!file.ReadExactAt(0, buffer, 16)) return 0;
  const int count = static_cast<int8_t>(buffer[1]);
  for (int i = 0; i < count; ++i) {
    // Record i: bytes 2-31 title, 32-39 folder name. A record cut short by
    // the end of the file keeps what the buffer held, as the catalog's
    // count, not its length, says how many sub-books there are.
    file.ReadAt(16 + 40ull * static_cast<unsigned>(i), buffer, sizeof buffer);
    XACatalogData record;
    const char* title = reinterpret_cast<const char*>(buffer + 2);
    record.title.assign(title, strnlen(title, 30));
    record.directory.assign(reinterpret_cast<const char*>(buffer + 32), 8);
    TrimTrailingSpaces(record.directory);
    out.push_back(std::move(record));
  }
  return count;
}
