// Reading streams of OLE compound files (structured storage), through
// libgsf: a well-kept reader of the format, so that no parser of our own
// meets these files. No GLib type leaves this wrapper.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The whole first stream named `name` (UTF-8, compared exactly) among the
// elements of the root storage of the compound file at path (found as
// File::Open finds it). Nothing when the file is missing or not a readable
// compound file, when no stream has that name, when the stream is larger
// than maxSize or when it cannot be read in full.
std::optional<std::string> ReadCompoundFileStream(const std::string& path, std::string_view name,
                                                  uint64_t maxSize);

}  // namespace platform
