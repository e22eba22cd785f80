// The bitmap of one external character, as an EB book's loaded fonts hold it.
#pragma once

#include <cstdint>

struct GaijiGlyph {
  int32_t width = 0;
  int32_t height = 0;
  // First byte of the glyph's 1-bit rows inside the book's font; not owned,
  // valid as long as the book object.
  const uint8_t* bitmap = nullptr;
};
