// Pictures that dictionaries store as Windows bitmaps (BMP files), decoded
// by our own reader into plain RGB pixels, and those pixels encoded as JPEG
// files for entry pages. Used by every reader whose pictures are bitmaps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/byte_view.h"

// Decoded pixels: rows from top to bottom, three bytes (red, green, blue)
// per pixel, no padding.
struct RgbImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;
};

// Largest bitmap taken: a side of at most this many pixels and at most
// kMaxBitmapPixels in all (about 100 MB of RGB). Dictionary pictures are far
// smaller; a header that claims more is refused rather than allocated.
inline constexpr uint32_t kMaxBitmapSide = 32768;
inline constexpr uint64_t kMaxBitmapPixels = 1u << 25;

// Decodes a whole BMP file: the "BM" file header, then a core header (12
// bytes: 1, 4, 8 or 24 bits, uncompressed) or an info header (40 bytes, or
// the 52, 56, 108 and 124-byte forms that extend it): 1, 4, 8, 16, 24 or 32
// bits uncompressed, 8 bits RLE8, 4 bits RLE4, 16 or 32 bits with bit-field
// masks (contiguous ones); rows bottom-up or top-down (a negative height;
// not with RLE). Everything else is refused: other compressions (JPEG, PNG
// inside a BMP), other bit counts, planes other than 1, dimensions beyond
// the limits above, pixel data or a header past the end of the bytes.
// Palette indices without a palette entry give black; pixels an RLE
// stream skips or never reaches keep palette entry 0. False, out
// untouched, on refusal.
bool DecodeBmp(ByteView file, RgbImage& out);

// A 1-bit BMP file (bottom-up rows, a two-entry colour table of black and
// white) of rows given top row first, (width + 7) / 8 bytes each, the
// leftmost pixel in the most significant bit, a set bit white. Rows the
// data do not hold are black.
std::string EncodeMonochromeBmp(uint32_t width, uint32_t height, ByteView rows);

// The largest side EncodeRgbBmp writes.
inline constexpr uint32_t kMaxRgbBmpSide = 4096;

// A 24-bit BMP file (bottom-up rows, no colour table) of the pixels; empty
// for an empty image, a side over kMaxRgbBmpSide or pixels that do not
// match the size.
std::string EncodeRgbBmp(const RgbImage& image);

// JPEG quality of the pictures written for entry pages.
inline constexpr int kPictureJpegQuality = 90;

// Encodes the pixels as a baseline JPEG file (three colour components, not
// progressive) with libjpeg's default settings at the given quality.
// False for an empty image, pixels that do not match the size, a side over
// JPEG's limit of 65500, or a libjpeg error.
bool EncodeJpeg(const RgbImage& image, int quality, std::string& out);
