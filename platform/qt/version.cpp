#include "platform/qt/version.h"

#include <cctype>
#include <cstring>
#include <string_view>

#include "platform/file.h"

#ifndef VR_VERSION
#error "VR_VERSION is set by the build"
#endif

namespace platform::qt {

namespace {

// The marker and the version behind it, kept in the file even though
// nothing but ProgramVersion reads it.
#define VR_VERSION_MARKER "@(#)Quillmarsh version "
[[gnu::used]] const char kMarkedVersion[] = VR_VERSION_MARKER VR_VERSION;
constexpr std::string_view kMarker = VR_VERSION_MARKER;
constexpr size_t kMaxVersionChars = 32;
constexpr size_t kChunk = 1 << 16;

}  // namespace

const char* ProgramVersion() { return kMarkedVersion + kMarker.size(); }

bool ReadProgramVersion(const std::string& programFile, std::string& version) {
  platform::File file;
  if (!file.OpenExact(programFile)) return false;
  const int64_t size = file.Size();
  // Chunks overlap by the marker and version length, so that a marker
  // across a chunk boundary is still found.
  const size_t overlap = kMarker.size() + kMaxVersionChars;
  std::string buffer(kChunk + overlap, '\0');
  for (int64_t at = 0; at < size; at += int64_t(kChunk)) {
    const size_t got = file.ReadAt(uint64_t(at), buffer.data(), buffer.size());
    if (got == 0) return false;
    const std::string_view bytes(buffer.data(), got);
    for (size_t pos = bytes.find(kMarker); pos != std::string_view::npos; pos = bytes.find(kMarker, pos + 1)) {
      // The marker alone (the search text in this very file) has no digit
      // after it.
      std::string_view rest = bytes.substr(pos + kMarker.size());
      size_t n = 0;
      while (n < rest.size() && n < kMaxVersionChars && rest[n] != '\0' &&
             (std::isdigit(static_cast<unsigned char>(rest[n])) || rest[n] == '.'))
        ++n;
      if (n > 0 && std::isdigit(static_cast<unsigned char>(rest[0]))) {
        version.assign(rest.substr(0, n));
        return true;
      }
    }
  }
  return false;
}

}  // namespace platform::qt
