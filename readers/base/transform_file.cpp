/*
 * Locates a fixed-size table file in the user's data folder, checks its length and keeps the
 * result for repeated calls.
 */
#include "readers/base/transform_file.h"

#include <cstdlib>

#include "platform/file.h"
#include "platform/path.h"

std::string TransformFilePath(std::string_view fileName) {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  std::string base = (xdg && xdg[0] == '/') ? std::string(xdg)
                                            : platform::HomeFolder() + "/.local/share";
  return base + "/quillmarsh/transforms/" + std::string(fileName);
}

std::optional<std::string> ReadTransformFile(const std::string& path, size_t size) {
  if (!platform::IsRegularFile(path)) return std::nullopt;
  std::string bytes;
  uint64_t fileSize = 0;
  // One byte more than wanted tells a longer file from the right one.
  if (!platform::ReadFileStart(path, size + 1, bytes, fileSize)) return std::nullopt;
  if (fileSize != size || bytes.size() != size) return std::nullopt;
  return bytes;
}

const std::string* TransformFileCache::Get() {
  const std::string path = TransformFilePath(fileName_);
  // A failed read counts as tried too, so a file added later at the same path goes unnoticed until
  // the path changes.
  if (!tried_ || path != path_) {
    bytes_ = ReadTransformFile(path, size_);
    path_ = path;
    tried_ = true;
  }
  // Points into bytes_, so a later call that reads again can invalidate it.
  return bytes_ ? &*bytes_ : nullptr;
}
