#include "readers/base/bitmap.h"

#include <algorithm>
#include <array>
#include <bit>

namespace {

// Compression values of the info header.
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;

bool IsInfoHeaderSize(uint32_t size) {
  return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

// One colour channel given by a bit-field mask: its place and width.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;

  // False for a mask whose set bits are not one run; a zero mask is a
  // channel that is always 0.
  bool Set(uint32_t m) {
    mask = m;
    if (m == 0) return true;
    shift = std::countr_zero(m);
    bits = std::popcount(m);
    return (m >> shift) == (bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1);
  }
  // The channel of a pixel scaled to 0..255.
  uint8_t Of(uint32_t pixel) const {
    if (mask == 0) return 0;
    const uint32_t v = (pixel & mask) >> shift;
    if (bits >= 8) return static_cast<uint8_t>(v >> (bits - 8));
    const uint32_t max = (1u << bits) - 1;
    return static_cast<uint8_t>((v * 255 + max / 2) / max);
  }
};

struct Header {
  uint32_t width = 0;
  uint32_t height = 0;
  bool topDown = false;
  uint16_t bitCount = 0;
  uint32_t compression = kBiRgb;
  uint32_t colorsUsed = 0;
  size_t paletteEntrySize = 4;  // 3 for the core header
  size_t afterHeader = 0;       // where the masks or the palette begin
  Channel red, green, blue;
};

// Reads and checks the two headers (and the masks); false for anything this
// decoder does not take.
bool ReadHeader(ByteView file, Header& h) {
  if (file.size() < kFileHeaderSize + kCoreHeaderSize) return false;
  if (file.data()[0] != 'B' || file.data()[1] != 'M') return false;
  const uint32_t headerSize = *file.U32LE(14);
  if (!file.Fits(kFileHeaderSize, headerSize)) return false;
  uint16_t planes = 0;
  if (headerSize == kCoreHeaderSize) {
    h.width = *file.U16LE(18);
    h.height = *file.U16LE(20);
    planes = *file.U16LE(22);
    h.bitCount = *file.U16LE(24);
    h.paletteEntrySize = 3;
    if (h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8 && h.bitCount != 24) return false;
  } else if (IsInfoHeaderSize(headerSize)) {
    const auto width = static_cast<int32_t>(*file.U32LE(18));
    const auto height = static_cast<int32_t>(*file.U32LE(22));
    planes = *file.U16LE(26);
    h.bitCount = *file.U16LE(28);
    h.compression = *file.U32LE(30);
    h.colorsUsed = *file.U32LE(46);
    if (width <= 0 || height == 0 || height == INT32_MIN) return false;
    h.width = static_cast<uint32_t>(width);
    h.topDown = height < 0;
    h.height = static_cast<uint32_t>(height < 0 ? -height : height);
  } else {
    return false;
  }
  if (planes != 1) return false;
  if (h.width == 0 || h.height == 0 || h.width > kMaxBitmapSide || h.height > kMaxBitmapSide ||
      uint64_t{h.width} * h.height > kMaxBitmapPixels) {
    return false;
  }
  h.afterHeader = kFileHeaderSize + headerSize;

  switch (h.compression) {
    case kBiRgb:
      if (h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8 && h.bitCount != 16 &&
          h.bitCount != 24 && h.bitCount != 32) {
        return false;
      }
      if (h.bitCount == 16) {
        h.red.Set(0x7C00), h.green.Set(0x03E0), h.blue.Set(0x001F);
      } else if (h.bitCount == 32) {
        h.red.Set(0xFF0000), h.green.Set(0xFF00), h.blue.Set(0xFF);
      }
      return true;
    case kBiRle8:
      return h.bitCount == 8 && !h.topDown;
    case kBiRle4:
      return h.bitCount == 4 && !h.topDown;
    case kBiBitfields: {
      if (h.bitCount != 16 && h.bitCount != 32) return false;
      // The plain info header is followed by the three masks; the longer
      // headers hold them at the same place, inside the header.
      const size_t at = kFileHeaderSize + 40;
      if (!file.Fits(at, 12)) return false;
      if (headerSize == 40) h.afterHeader += 12;
      return h.red.Set(*file.U32LE(at)) && h.green.Set(*file.U32LE(at + 4)) &&
             h.blue.Set(*file.U32LE(at + 8));
    }
    default:
      return false;
  }
}

// The palette entries present in the file, up to what the bit count can
// index; missing entries stay black.
std::array<Rgb, 256> ReadPalette(ByteView file, const Header& h) {
  std::array<Rgb, 256> palette{};
  const size_t most = size_t{1} << h.bitCount;
  size_t count = h.colorsUsed != 0 ? std::min<size_t>(h.colorsUsed, most) : most;
  const size_t room = h.afterHeader <= file.size() ? file.size() - h.afterHeader : 0;
  count = std::min(count, room / h.paletteEntrySize);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = file.data() + h.afterHeader + i * h.paletteEntrySize;
    palette[i] = Rgb{e[2], e[1], e[0]};
  }
  return palette;
}

void Put(RgbImage& img, uint32_t x, uint32_t y, Rgb c) {
  uint8_t* p = img.pixels.data() + (size_t{y} * img.width + x) * 3;
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
}

bool DecodeUncompressed(ByteView data, const Header& h, const std::array<Rgb, 256>& palette,
                        RgbImage& img) {
  const uint64_t stride = (uint64_t{h.width} * h.bitCount + 31) / 32 * 4;
  if (!data.Fits(0, stride * h.height)) return false;
  for (uint32_t r = 0; r < h.height; ++r) {
    const uint8_t* row = data.data() + r * stride;
    const uint32_t y = h.topDown ? r : h.height - 1 - r;
    for (uint32_t x = 0; x < h.width; ++x) {
      Rgb c;
      switch (h.bitCount) {
        case 1:
          c = palette[(row[x / 8] >> (7 - x % 8)) & 1];
          break;
        case 4:
          c = palette[(row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF];
          break;
        case 8:
          c = palette[row[x]];
          break;
        case 16: {
          const uint32_t v = row[x * 2] | row[x * 2 + 1] << 8;
          c = Rgb{h.red.Of(v), h.green.Of(v), h.blue.Of(v)};
          break;
        }
        case 24:
          c = Rgb{row[x * 3 + 2], row[x * 3 + 1], row[x * 3]};
          break;
        default: {  // 32
          const uint8_t* p = row + size_t{x} * 4;
          const uint32_t v = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
          c = Rgb{h.red.Of(v), h.green.Of(v), h.blue.Of(v)};
          break;
        }
      }
      Put(img, x, y, c);
    }
  }
  return true;
}

// RLE8 and RLE4 streams, bottom row first. A stream without its end mark
// ends where its bytes end; pixels past a row's end are dropped.
void DecodeRle(ByteView data, const Header& h, std::vector<uint8_t>& indices) {
  const bool four = h.bitCount == 4;
  const uint8_t* d = data.data();
  const size_t n = data.size();
  uint32_t x = 0, line = 0;  // line 0 is the bottom row
  auto put = [&](uint8_t index) {
    if (x < h.width) indices[size_t{h.height - 1 - line} * h.width + x] = index;
    ++x;
  };
  size_t i = 0;
  while (i + 1 < n && line < h.height) {
    const uint8_t a = d[i], b = d[i + 1];
    i += 2;
    if (a > 0) {  // a run of a pixels
      for (uint32_t k = 0; k < a && x < h.width; ++k) {
        put(four ? static_cast<uint8_t>(k % 2 == 0 ? b >> 4 : b & 0xF) : b);
      }
      continue;
    }
    if (b == 0) {  // end of line
      x = 0;
      ++line;
    } else if (b == 1) {  // end of bitmap
      break;
    } else if (b == 2) {  // move right and up
      if (i + 1 >= n) break;
      x += d[i];
      line += d[i + 1];
      i += 2;
    } else {  // b pixels given one by one, padded to a 16-bit boundary
      const size_t bytes = four ? (b + 1u) / 2 : b;
      if (bytes > n - i) break;
      for (uint32_t k = 0; k < b && x < h.width; ++k) {
        const uint8_t byte = d[i + (four ? k / 2 : k)];
        put(four ? static_cast<uint8_t>(k % 2 == 0 ? byte >> 4 : byte & 0xF) : byte);
      }
      i += bytes + (bytes % 2);
    }
  }
}

}  // namespace

bool DecodeBmp(ByteView file, RgbImage& out) {
  Header h;
  if (!ReadHeader(file, h)) return false;
  const uint32_t pixelOffset = *file.U32LE(10);
  const auto data = file.From(pixelOffset);
  if (!data) return false;
  const std::array<Rgb, 256> palette =
      h.bitCount <= 8 ? ReadPalette(file, h) : std::array<Rgb, 256>{};

  RgbImage img;
  img.width = h.width;
  img.height = h.height;
  img.pixels.assign(size_t{h.width} * h.height * 3, 0);
  if (h.compression == kBiRle8 || h.compression == kBiRle4) {
    std::vector<uint8_t> indices(size_t{h.width} * h.height, 0);
    DecodeRle(*data, h, indices);
    for (size_t i = 0; i < indices.size(); ++i) {
      Put(img, static_cast<uint32_t>(i % h.width), static_cast<uint32_t>(i / h.width),
          palette[indices[i]]);
    }
  } else if (!DecodeUncompressed(*data, h, palette, img)) {
    return false;
  }
  out = std::move(img);
  return true;
}

namespace {

// The file and info headers of an uncompressed bottom-up BMP whose colour
// table of `colours` entries follows them.
void WriteBmpHeaders(ByteWriter& w, uint32_t width, uint32_t height, uint16_t bits, uint32_t colours,
                     uint32_t imageSize) {
  const uint32_t headers = 14 + 40 + 4 * colours;
  w.Bytes("BM", 2);
  w.U32LE(headers + imageSize);
  w.U32LE(0);  // reserved
  w.U32LE(headers);
  w.U32LE(40);
  w.U32LE(width);
  w.U32LE(height);  // positive: the last row first
  w.U16LE(1);       // planes
  w.U16LE(bits);    // bits per pixel
  w.U32LE(0);       // no compression
  w.U32LE(imageSize);
  w.U32LE(2835);  // 72 dots per inch
  w.U32LE(2835);
  w.U32LE(colours);  // colours used
  w.U32LE(0);
}

}  // namespace

std::string EncodeMonochromeBmp(uint32_t width, uint32_t height, ByteView rows) {
  const uint32_t stride = (width + 7) / 8;
  const uint32_t padded = (stride + 3) / 4 * 4;
  const uint32_t imageSize = padded * height;
  std::string file;
  ByteWriter w(file);
  WriteBmpHeaders(w, width, height, 1, 2, imageSize);
  w.U32LE(0x00000000);  // black
  w.U32LE(0x00FFFFFF);  // white
  for (uint32_t y = height; y-- > 0;) {
    const auto row = rows.Sub(uint64_t{y} * stride, stride);
    if (row) {
      w.Bytes(*row);
    } else {
      w.Zeros(stride);
    }
    w.Zeros(padded - stride);
  }
  return file;
}

std::string EncodeRgbBmp(const RgbImage& image) {
  if (image.width == 0 || image.height == 0 || image.width > kMaxRgbBmpSide || image.height > kMaxRgbBmpSide ||
      image.pixels.size() != uint64_t{image.width} * image.height * 3)
    return {};
  const uint32_t stride = image.width * 3;
  const uint32_t padded = (stride + 3) / 4 * 4;
  const uint32_t imageSize = padded * image.height;
  std::string file;
  file.reserve(14 + 40 + imageSize);
  ByteWriter w(file);
  WriteBmpHeaders(w, image.width, image.height, 24, 0, imageSize);
  std::string row(padded, '\0');
  for (uint32_t y = image.height; y-- > 0;) {
    const uint8_t* src = image.pixels.data() + uint64_t{y} * stride;
    for (uint32_t x = 0; x < image.width; ++x) {
      // Stored blue, green, red.
      row[3 * x] = static_cast<char>(src[3 * x + 2]);
      row[3 * x + 1] = static_cast<char>(src[3 * x + 1]);
      row[3 * x + 2] = static_cast<char>(src[3 * x]);
    }
    w.Bytes(row.data(), row.size());
  }
  return file;
}
