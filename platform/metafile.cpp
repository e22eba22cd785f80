/*
 * Turns metafile bytes into packed RGB rows in stages: check the record chain, convert to SVG,
 * load and measure it, draw it on a cairo surface, then repack the pixels. A stage that fails ends
 * the call with no result, and owning pointers release what the earlier stages made.
 */
#include "platform/metafile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <cairo.h>
#include <emf2svg.h>
#include <librsvg/rsvg.h>

namespace platform {

namespace {

constexpr uint32_t kEmrHeader = 1;
constexpr uint32_t kEmrEof = 14;
constexpr size_t kHeaderBytes = 88;  // the smallest EMR_HEADER record

uint32_t U32(std::string_view b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;  // little-endian hosts only, as the rest of the suite
}

// The record chain before a library sees it: a header record with the " EMF"
// signature first, every record at least 8 bytes, a multiple of 4 and inside
// the bytes, ending with EMR_EOF.
bool IsWellFormedMetafile(std::string_view emf) {
  // The length test comes first because U32 checks no bounds and offset 40 is read here.
  if (emf.size() < kHeaderBytes || U32(emf, 0) != kEmrHeader || U32(emf, 40) != 0x464D4520) return false;
  size_t at = 0;
  while (at + 8 <= emf.size()) {
    const uint32_t type = U32(emf, at);
    const uint32_t size = U32(emf, at + 4);
    // A size of at least 8 keeps the walk moving. Comparing with the bytes left, instead of adding
    // size to at, cannot overflow: at 88 of 200 bytes, a size above 112 is refused.
    if (size < 8 || size % 4 != 0 || size > emf.size() - at) return false;
    if (type == kEmrEof) return true;
    at += size;
  }
  return false;
}

struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};

}  // namespace

std::optional<MetafilePixels> RenderMetafile(std::string_view emf, uint32_t maxSide) {
  if (!IsWellFormedMetafile(emf) || maxSide == 0) return std::nullopt;
  // The converter takes a mutable pointer, so it gets a copy of the caller's view.
  std::string contents(emf);
  char* svgOut = nullptr;
  size_t svgLength = 0;
  // No namespace prefix: the library would keep the prefix it makes.
  generatorOptions options{};
  options.nameSpace = nullptr;
  options.verbose = false;
  options.emfplus = true;
  options.svgDelimiter = true;
  if (!emf2svg(contents.data(), contents.size(), &svgOut, &svgLength, &options) || svgOut == nullptr) {
    std::free(svgOut);
    return std::nullopt;
  }
  std::unique_ptr<char, FreeDeleter> svg(svgOut);

  GError* error = nullptr;
  RsvgHandle* handle =
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.get()), svgLength, &error);
  if (error) g_error_free(error);
  if (handle == nullptr) return std::nullopt;
  std::unique_ptr<RsvgHandle, void (*)(gpointer)> owned(handle, g_object_unref);
  gdouble w = 0, h = 0;
  // Written as !(w >= 1) so that a NaN is refused too.
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) || !(w >= 1) || !(h >= 1)) return std::nullopt;
  MetafilePixels out;
  // The limit is applied before the cast, so a huge width cannot overflow it. Each side is limited
  // alone: 80 by 40 with maxSide 10 gives 10 by 10.
  out.width = static_cast<uint32_t>(std::min<double>(std::ceil(w), maxSide));
  out.height = static_cast<uint32_t>(std::min<double>(std::ceil(h), maxSide));

  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(out.width), static_cast<int>(out.height));
  std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> ownedSurface(surface, cairo_surface_destroy);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  cairo_t* cr = cairo_create(surface);
  std::unique_ptr<cairo_t, void (*)(cairo_t*)> ownedCr(cr, cairo_destroy);
  // A new image surface starts as zeros, which is black in this format; undrawn parts must be
  // white.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  const RsvgRectangle viewport{0, 0, static_cast<double>(out.width), static_cast<double>(out.height)};
  // error is still null here, since the loader sets it only when it returns no handle.
  if (!rsvg_handle_render_document(handle, cr, &viewport, &error)) {
    if (error) g_error_free(error);
    return std::nullopt;
  }
  // Pending drawing must reach the image memory before it is read directly.
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
  for (uint32_t y = 0; y < out.height; ++y) {
    // Rows are stride bytes apart, which may exceed 4 * width; the output rows have no padding.
    const uint8_t* row = data + static_cast<size_t>(y) * static_cast<size_t>(stride);
    uint8_t* dst = out.rgb.data() + static_cast<size_t>(y) * out.width * 3;
    for (uint32_t x = 0; x < out.width; ++x) {
      uint32_t px;
      // Each pixel is a native 32-bit value with red in bits 16 to 23, so 0x00FF8000 becomes FF,
      // 80, 00.
      std::memcpy(&px, row + 4 * x, 4);
      dst[3 * x] = static_cast<uint8_t>(px >> 16);
      dst[3 * x + 1] = static_cast<uint8_t>(px >> 8);
      dst[3 * x + 2] = static_cast<uint8_t>(px);
    }
  }
  return out;
}

}  // namespace platform
