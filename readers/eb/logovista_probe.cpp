#include "readers/eb/logovista_probe.h"

#include <cstdint>

#include "common/byte_view.h"
#include "common/latin.h"
#include "platform/file.h"
#include "platform/path.h"

namespace {

constexpr uint64_t kMaxIndexFileSize = 10240;
constexpr size_t kTitleLengthOffset = 12;
constexpr size_t kTitleOffset = 13;

}  // namespace

bool ReadEditionIndex(const char* path, std::string& title) {
  if (path == nullptr) return false;
  platform::File file;
  if (!file.Open(path)) return false;
  const int64_t size = file.Size();
  if (size < 0 || static_cast<uint64_t>(size) > kMaxIndexFileSize) return false;
  std::string name;
  ToUpperAscii(platform::FileNameOf(path).c_str(), name);
  if (name == "BRI2007.IDX" || name == "BRI2008.IDX" || name == "BRI2009.IDX") return false;
  std::string bytes;
  if (!file.ReadAll(bytes, kMaxIndexFileSize)) return false;
  const ByteView view(bytes);
  if (view.AsString().substr(0, 8) != "SSEDINFO") return false;
  // Offset 12: the title length; offset 13: that many title bytes. An index
  // that ends before its title is refused.
  const std::optional<uint8_t> length = view.U8(kTitleLengthOffset);
  if (!length) return false;
  const std::optional<ByteView> text = view.Sub(kTitleOffset, *length);
  if (!text) return false;
  title = std::string(text->AsString());
  return true;
}
