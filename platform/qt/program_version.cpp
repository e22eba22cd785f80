#include "platform/qt/program_version.h"

#include <algorithm>
#include <string_view>

#include "platform/file.h"

namespace platform {

namespace {

// The start of the mark, put together at run time so that the reading code
// does not carry the mark's own text.
std::string MarkStart() { return std::string("<<VR") + "VERSION:"; }

constexpr uint64_t kChunkSize = 1u << 20;
constexpr size_t kMaxMarkSize = 256;  // the longest mark this reader accepts

std::string FieldOf(std::string_view mark, std::string_view name) {
  const size_t at = mark.find(name);
  if (at == std::string_view::npos) return std::string();
  const std::string_view rest = mark.substr(at + name.size());
  return std::string(rest.substr(0, rest.find(';')));
}

}  // namespace

std::optional<ProgramVersion> ReadProgramVersion(const std::string& programPath) {
  File file;
  if (!file.Open(programPath)) return std::nullopt;
  const std::string start = MarkStart();
  const int64_t size = file.Size();
  std::string chunk;
  // Chunks overlap by the longest mark, so a mark across a boundary is found.
  for (uint64_t offset = 0; size > 0 && offset < static_cast<uint64_t>(size);
       offset += kChunkSize) {
    chunk.resize(kChunkSize + kMaxMarkSize);
    chunk.resize(file.ReadAt(offset, chunk.data(), chunk.size()));
    const size_t at = chunk.find(start);
    if (at == std::string::npos) continue;
    const std::string_view rest = std::string_view(chunk).substr(at + start.size());
    const size_t end = rest.find(">>");
    if (end == std::string_view::npos || end > kMaxMarkSize) return std::nullopt;
    const std::string_view mark = rest.substr(0, end);
    return ProgramVersion{FieldOf(mark, "ProductVersion="), FieldOf(mark, "FileVersion=")};
  }
  return std::nullopt;
}

}  // namespace platform
