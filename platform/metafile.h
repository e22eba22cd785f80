// Drawing Windows enhanced metafiles (EMF) into pixels: libemf2svg turns the
// records into SVG and librsvg (with cairo) draws that. Both are wrapped
// here, so that readers see bytes in and pixels out.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

// Rows from top to bottom, three bytes (red, green, blue) per pixel.
struct MetafilePixels {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgb;
};

// Draws the metafile at its own width and height in pixels (each side held
// to maxSide) onto white. Nothing when the bytes are not a well-formed
// metafile (a header record, records that lie within the bytes, an end
// record) or cannot be drawn.
std::optional<MetafilePixels> RenderMetafile(std::string_view emf, uint32_t maxSide);

}  // namespace platform
