// The data files of the replaceable transforms. Some commercial formats
// scramble their data with transforms that are not public; each reader keeps
// its transform as one replaceable function or table, and the table is read
// from a file of its own under the user's data folder when it is there:
//   $XDG_DATA_HOME/quillmarsh/transforms/<name>
// where XDG_DATA_HOME defaults to ~/.local/share (a relative value is
// ignored). Without the file the reader leaves its bytes as they are.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The path of the transform file `fileName`.
std::string TransformFilePath(std::string_view fileName);

// The file's bytes when it is a regular file of exactly `size` bytes;
// nothing when it is missing, unreadable or of another size.
std::optional<std::string> ReadTransformFile(const std::string& path, size_t size);

// One transform file, read once per path: the engine runs on one thread,
// and a table is asked for once per scrambled record, so the file is read
// again only when XDG_DATA_HOME names another folder (tests do that).
class TransformFileCache {
 public:
  TransformFileCache(std::string_view fileName, size_t size) : fileName_(fileName), size_(size) {}
  // The table's bytes (exactly `size` of them), or null without a usable file.
  const std::string* Get();

 private:
  std::string fileName_;
  size_t size_;
  std::string path_;
  std::optional<std::string> bytes_;
  bool tried_ = false;
};
