#include "readers/eb/epwing_probe.h"

#include <algorithm>

#include "common/byte_view.h"
#include "common/japanese.h"
#include "platform/file.h"
#include "readers/eb/ebxa_probe.h"

namespace {

constexpr size_t kHeaderSize = 16;
constexpr size_t kTitleOffset = 2;
constexpr size_t kTitleSize = 80;
constexpr size_t kDirectoryOffset = 82;
constexpr size_t kNameSize = 8;
constexpr size_t kFontNamesOffset = 100;
constexpr size_t kFontNameCount = 8;

std::string TrimmedName(ByteView entry, size_t offset) {
  std::string name(entry.Sub(offset, kNameSize)->AsString());
  TrimTrailingSpaces(name);
  return name;
}

}  // namespace

int ReadEpwingCatalogs(const char* path, std::vector<EPCatalogsData>& out) {
  if (path == nullptr) return 0;
  platform::File file;
  if (!file.Open(path)) return 0;
  uint8_t header[kHeaderSize];
  if (!file.ReadExactAt(0, header, sizeof header)) return 0;
  const size_t count = header[1];  // header byte 1: the sub-book count
  const size_t first = out.size();
  for (size_t i = 0; i < count; ++i) {
    EPCatalogsData data;
    if (!file.ReadExactAt(kHeaderSize + kEpwingCatalogEntrySize * i, data.entry.data(),
                          kEpwingCatalogEntrySize)) {
      return 0;
    }
    const ByteView entry(data.entry.data(), data.entry.size());
    // Title: 80 bytes of JIS X 0208; when byte 81 is zero it ends at its
    // first zero byte, otherwise all 80 bytes belong to it.
    std::string_view title = entry.Sub(kTitleOffset, kTitleSize)->AsString();
    if (data.entry[kTitleOffset + kTitleSize - 1] == 0) title = title.substr(0, title.find('\0'));
    data.title = std::string(title);
    JisToSjis(data.title);
    data.directory = TrimmedName(entry, kDirectoryOffset);
    for (size_t f = 0; f < kFontNameCount; ++f) {
      data.fontFileNames.push_back(TrimmedName(entry, kFontNamesOffset + kNameSize * f));
    }
    out.push_back(std::move(data));
  }
  // The extension entries follow, one per sub-book; books without them
  // keep all-zero extensions.
  for (size_t i = 0; i < count; ++i) {
    EPCatalogsData& data = out[first + i];
    const uint64_t offset = kHeaderSize + kEpwingCatalogEntrySize * (count + i);
    const size_t got = file.ReadAt(offset, data.extension.data(), kEpwingCatalogEntrySize);
    if (got != kEpwingCatalogEntrySize) {
      std::fill(data.extension.begin() + static_cast<std::ptrdiff_t>(got), data.extension.end(), 0);
      return 0;
    }
  }
  return static_cast<int>(count);
}

void GetHonmonFileName(const EPCatalogsData& subBook, std::string& name) {
  // Extension entry bytes 4..11: the text file's name, padded.
  name.assign(reinterpret_cast<const char*>(subBook.extension.data()) + 4, 8);
  TrimTrailingSpaces(name);
  if (name.empty()) name = "HONMON";
}
