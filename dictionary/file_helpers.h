// Plain file work on narrow (UTF-8) paths for the dictionary layer and the
// readers. Failures are results (false, null, -1, empty); nothing throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/byte_view.h"

// True when a regular file (not a folder, pipe or device) exists at the
// path, found in another letter case too.
bool FileExistsA(const char* path);

// The path of an existing regular file, found in any letter case (or with a
// ";1" suffix) as it is on disk; nothing when there is none.
std::optional<std::string> FindRegularFile(const std::string& path);

// The whole regular file (found in another letter case too) in a new
// buffer, or null when it cannot be opened or read, or does not fit in
// memory. *outSize is the buffer length: the file size, plus 1 for the added
// zero byte when addNul is set. An empty file gives a non-null buffer of
// length 0 (or 1 holding 0).
std::unique_ptr<char[]> ReadWholeFile(const char* path, uint64_t* outSize, bool addNul);

// The file's size, or -1 when it cannot be opened or is not a regular file.
int64_t GetFileSizeA(const char* path);

// Replaces every "/" by "\" in place; returns the same string.
std::string& SlashToBackslash(std::string& text);

// Upper bound of the output of InflateBuffer unless the caller gives one.
inline constexpr uint64_t kInflateDefaultMaxOutput = 256ull << 20;

// Inflates one complete zlib stream (header, deflate data, Adler-32).
// outputEstimate is the expected inflated size (0: unknown); the buffer
// starts there, bounded by what the input can inflate to, and doubles as
// needed. Returns the new buffer and sets *outLength to the inflated length
// (the added zero byte with addNul is not counted). Null, *outLength 0, when
// the stream is damaged or truncated or would inflate beyond maxOutput.
// Bytes after the end of the stream are ignored.
std::unique_ptr<char[]> InflateBuffer(const void* input, uint64_t inputLength,
                                      uint64_t outputEstimate, bool addNul,
                                      uint64_t* outLength,
                                      uint64_t maxOutput = kInflateDefaultMaxOutput);

// The same into a string (emptied first); false on any failure above.
bool InflateBuffer(ByteView input, uint64_t outputEstimate, std::string& out,
                   uint64_t maxOutput = kInflateDefaultMaxOutput);

// Bare names of every entry of a folder (files and subfolders, hidden ones
// too), without "." and "..", in the file system's order. names is emptied
// first and stays empty when the folder cannot be listed.
void ListFolderNames(const char* folder, std::vector<std::string>& names);
