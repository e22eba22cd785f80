// The form in which one fuzz input carries a whole SRD folder: sections of
// a file number byte, a 32-bit little-endian length and that many bytes (a
// length past the end takes what is left). The file number picks a name
// of kSrdFuzzFiles (modulo their count); a later section of the same file
// replaces an earlier one.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace srd_fuzz {

inline constexpr const char* kSrdFuzzFiles[] = {
    "en.dat", "id.dat", "main.txt", "miden.txt", "midtr.txt", "rnoff.dat", "tr.dat",
    "img.dat", "srdra.bnd", "srdq3.bnd"};
inline constexpr size_t kSrdFuzzFileCount = std::size(kSrdFuzzFiles);

inline std::string Pack(const std::map<std::string, std::string>& files) {
  std::string out;
  for (size_t i = 0; i < kSrdFuzzFileCount; ++i) {
    const auto it = files.find(kSrdFuzzFiles[i]);
    if (it == files.end()) continue;
    out += static_cast<char>(i);
    const auto n = static_cast<uint32_t>(it->second.size());
    for (int b = 0; b < 4; ++b) out += static_cast<char>(n >> (8 * b));
    out += it->second;
  }
  return out;
}

// The files of an input, by their number in kSrdFuzzFiles: the bytes of
// each (views into the input), none for a file the input has not.
using SrdFuzzFiles = std::array<std::optional<std::string_view>, kSrdFuzzFileCount>;

inline SrdFuzzFiles Unpack(std::string_view in) {
  SrdFuzzFiles files;
  while (in.size() >= 5) {
    const size_t file = static_cast<uint8_t>(in[0]) % kSrdFuzzFileCount;
    uint32_t n = 0;
    for (int b = 0; b < 4; ++b) n |= uint32_t{static_cast<uint8_t>(in[1 + b])} << (8 * b);
    in.remove_prefix(5);
    const size_t take = std::min<size_t>(n, in.size());
    files[file] = in.substr(0, take);
    in.remove_prefix(take);
  }
  return files;
}

}  // namespace srd_fuzz
