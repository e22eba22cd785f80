// Decoding JPEG files in tests, to check what the engine wrote.
#pragma once

#include <jpeglib.h>

#include <string>

#include "readers/base/bitmap.h"

namespace test_support {

// Decodes a whole JPEG file into RGB pixels; progressive tells whether it
// has several scans. False when libjpeg does not take the header.
inline bool DecodeJpeg(const std::string& jpeg, RgbImage& out, bool* progressive = nullptr) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  if (progressive) *progressive = jpeg_has_multiple_scans(&cinfo);
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  out.width = cinfo.output_width;
  out.height = cinfo.output_height;
  out.pixels.resize(size_t{out.width} * out.height * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out.pixels.data() + size_t{cinfo.output_scanline} * out.width * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// Mean absolute difference of two pictures of the same size, per channel.
inline double MeanDifference(const RgbImage& a, const RgbImage& b) {
  if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 1e9;
  double total = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    total += a.pixels[i] > b.pixels[i] ? a.pixels[i] - b.pixels[i] : b.pixels[i] - a.pixels[i];
  }
  return total / static_cast<double>(a.pixels.size());
}

}  // namespace test_support
