#include "readers/eb/ebxa_probe.h"

#include <cstdint>

#include "common/byte_view.h"
#include "platform/file.h"

namespace {

constexpr size_t kHeaderSize = 16;
constexpr size_t kRecordSize = 40;
constexpr size_t kTitleOffset = 2;
constexpr size_t kTitleSize = 30;
constexpr size_t kDirectoryOffset = 32;
constexpr size_t kDirectorySize = 8;

}  // namespace

void TrimTrailingSpaces(std::string& text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
}

int ReadEbxaCatalog(const std::string& catalogPath, std::vector<XACatalogData>& out) {
  out.clear();
  platform::File file;
  if (!file.Open(catalogPath)) return 0;
  uint8_t header[kHeaderSize];
  if (!file.ReadExactAt(0, header, sizeof header)) return 0;
  // Header byte 1: the sub-book count, read as a signed byte.
  const int count = static_cast<int8_t>(header[1]);
  for (int i = 0; i < count; ++i) {
    uint8_t record[kRecordSize];
    if (!file.ReadExactAt(kHeaderSize + kRecordSize * static_cast<uint64_t>(i), record,
                          sizeof record)) {
      break;  // the catalog ends before its count: no invented records
    }
    const ByteView view(record, sizeof record);
    XACatalogData data;
    // Title: record bytes 2..31, up to the first zero byte.
    const std::string_view title = view.Sub(kTitleOffset, kTitleSize)->AsString();
    data.title = std::string(title.substr(0, title.find('\0')));
    // Directory name: record bytes 32..39, padded with spaces or zero bytes.
    data.directory = std::string(view.Sub(kDirectoryOffset, kDirectorySize)->AsString());
    TrimTrailingSpaces(data.directory);
    out.push_back(std::move(data));
  }
  return count;
}
