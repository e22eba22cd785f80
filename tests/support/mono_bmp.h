// The head of a 1-bit picture file as the suite writes one, spelled out
// from the BMP layout for the tests that check such files byte for byte:
// the file header, a 40-byte information header (rows bottom-up, no
// compression, 72 dots per inch, two colours) and the colour table, black
// then white. The rows follow it, the bottom row first, each padded to a
// multiple of 4 bytes.
#pragma once

#include <cstdint>
#include <string>

namespace test_support {

inline std::string MonoBmpHead(uint32_t width, uint32_t height) {
  auto u32 = [](uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  const uint32_t rowBytes = (width + 31) / 32 * 4;
  const uint32_t pixels = rowBytes * height;
  return "BM" + u32(62 + pixels) + u32(0) + u32(62) + u32(40) + u32(width) + u32(height) +
         std::string("\x01\x00\x01\x00", 4) + u32(0) + u32(pixels) + u32(2835) + u32(2835) + u32(2) + u32(0) +
         u32(0x000000) + u32(0xFFFFFF);
}

}  // namespace test_support
