#include "readers/base/bitmap.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <string>

#include "tests/fixtures/bmp_writer.h"
#include "tests/fixtures/le_bytes.h"
#include "tests/support/jpeg_decode.h"

namespace {

using fixtures::BmpCompression;
using fixtures::BmpOptions;
using fixtures::BmpPixels;
using fixtures::MakeTestPixels;
using fixtures::WriteBmp;

// A channel as a mask of `bits` bits keeps it: the writer drops the low
// bits, the decoder scales back to 0..255.
uint8_t Through(uint8_t v, uint32_t mask) {
  if (mask == 0) return 0;
  const int bits = std::popcount(mask);
  if (bits >= 8) return v;
  const uint32_t q = v >> (8 - bits), max = (1u << bits) - 1;
  return static_cast<uint8_t>((q * 255 + max / 2) / max);
}

void ExpectPixels(const RgbImage& img, const BmpPixels& px, const BmpOptions& o,
                  const std::string& name) {
  ASSERT_EQ(img.width, px.width) << name;
  ASSERT_EQ(img.height, px.height) << name;
  uint32_t rm = 0xFF0000, gm = 0xFF00, bm = 0xFF;
  if (o.bitCount == 16) rm = 0x7C00, gm = 0x03E0, bm = 0x001F;
  if (o.compression == BmpCompression::kBitfields) rm = o.redMask, gm = o.greenMask, bm = o.blueMask;
  const bool exact = o.bitCount != 16 && o.compression != BmpCompression::kBitfields;
  for (uint32_t y = 0; y < px.height; ++y) {
    for (uint32_t x = 0; x < px.width; ++x) {
      const uint32_t c = px.At(x, y);
      const uint8_t r = c >> 16, g = (c >> 8) & 0xFF, b = c & 0xFF;
      const uint8_t* p = img.pixels.data() + (size_t{y} * img.width + x) * 3;
      const uint8_t er = exact ? r : Through(r, rm), eg = exact ? g : Through(g, gm),
                    eb = exact ? b : Through(b, bm);
      ASSERT_EQ(p[0], er) << name << " at " << x << "," << y;
      ASSERT_EQ(p[1], eg) << name << " at " << x << "," << y;
      ASSERT_EQ(p[2], eb) << name << " at " << x << "," << y;
    }
  }
}

TEST(BitmapTest, DecodesEveryFormTheWriterMakes) {
  struct Case {
    const char* name;
    uint32_t colours;
    BmpOptions options;
  };
  const Case cases[] = {
      {"1 bit", 2, {.bitCount = 1}},
      {"4 bits", 16, {.bitCount = 4}},
      {"8 bits", 256, {.bitCount = 8}},
      {"16 bits 5-5-5", 0, {.bitCount = 16}},
      {"24 bits", 0, {.bitCount = 24}},
      {"32 bits", 0, {.bitCount = 32}},
      {"RLE8", 200, {.bitCount = 8, .compression = BmpCompression::kRle8}},
      {"RLE4", 16, {.bitCount = 4, .compression = BmpCompression::kRle4}},
      {"16 bits 5-6-5 fields", 0,
       {.bitCount = 16, .compression = BmpCompression::kBitfields, .redMask = 0xF800,
        .greenMask = 0x07E0, .blueMask = 0x001F}},
      {"32 bits fields, blue high", 0,
       {.bitCount = 32, .compression = BmpCompression::kBitfields, .redMask = 0x000000FF,
        .greenMask = 0x0000FF00, .blueMask = 0xFF000000}},
      {"32 bits fields in a V5 header", 0,
       {.bitCount = 32, .compression = BmpCompression::kBitfields, .infoHeaderSize = 124,
        .redMask = 0x3FF00000, .greenMask = 0x000FFC00, .blueMask = 0x000003FF}},
      {"top-down 24 bits", 0, {.bitCount = 24, .topDown = true}},
      {"top-down 8 bits", 256, {.bitCount = 8, .topDown = true}},
      {"core header 24 bits", 0, {.bitCount = 24, .coreHeader = true}},
      {"core header 4 bits", 16, {.bitCount = 4, .coreHeader = true}},
      {"core header 1 bit", 2, {.bitCount = 1, .coreHeader = true}},
      {"V4 header 8 bits", 256, {.bitCount = 8, .infoHeaderSize = 108}},
  };
  // Odd widths test the row padding and the partial last byte.
  for (const Case& c : cases) {
    for (auto [w, h] : {std::pair{1u, 1u}, {13u, 7u}, {64u, 3u}, {301u, 5u}}) {
      const BmpPixels px = MakeTestPixels(w, h, c.colours, w + h);
      RgbImage img;
      ASSERT_TRUE(DecodeBmp(ByteView(WriteBmp(px, c.options)), img)) << c.name << " " << w;
      ExpectPixels(img, px, c.options, std::string(c.name) + " " + std::to_string(w));
    }
  }
}

TEST(BitmapTest, RleSkipsAndMissingPaletteEntries) {
  // 4 x 3 RLE8: bottom row "1 1", a move of (1, 1), then one pixel, then
  // the end of the bitmap. Skipped pixels keep palette entry 0; index 5 has
  // no palette entry and is black.
  const std::string rle = std::string("\x02\x01\x00\x02\x01\x01\x01\x05\x00\x01", 10);
  std::string file = "BM";
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) file += static_cast<char>(v >> (8 * i)); };
  auto u16 = [&](uint16_t v) { file += static_cast<char>(v); file += static_cast<char>(v >> 8); };
  u32(14 + 40 + 8 + rle.size());
  u32(0);
  u32(14 + 40 + 8);
  u32(40), u32(4), u32(3), u16(1), u16(8), u32(1), u32(rle.size()), u32(0), u32(0), u32(2), u32(0);
  file += std::string("\x10\x20\x30\x00\x40\x50\x60\x00", 8);  // entries 0 and 1 (BGR)
  file += rle;
  RgbImage img;
  ASSERT_TRUE(DecodeBmp(ByteView(file), img));
  auto at = [&](uint32_t x, uint32_t y) {
    const uint8_t* p = img.pixels.data() + (y * 4 + x) * 3;
    return uint32_t{p[0]} << 16 | p[1] << 8 | p[2];
  };
  EXPECT_EQ(at(0, 2), 0x605040u);  // bottom row: two pixels of entry 1
  EXPECT_EQ(at(1, 2), 0x605040u);
  EXPECT_EQ(at(2, 2), 0x302010u);  // entry 0
  EXPECT_EQ(at(3, 1), 0x000000u);  // index 5: black
  EXPECT_EQ(at(0, 0), 0x302010u);
}

TEST(BitmapTest, RefusesHostileAndUnsupportedBitmaps) {
  const std::string good = WriteBmp(MakeTestPixels(8, 4, 0), BmpOptions{.bitCount = 24});
  auto patched = [&](size_t at, std::string bytes) {
    std::string f = good;
    f.replace(at, bytes.size(), bytes);
    return f;
  };
  auto le = [](uint32_t v) { return fixtures::LeU32(v); };
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"not BM", patched(0, "MB")},
      {"cut in the header", good.substr(0, 30)},
      {"pixel data cut short", good.substr(0, good.size() - 1)},
      {"pixel offset past the end", patched(10, le(100000))},
      {"header size 64", patched(14, le(64))},
      {"header past the end", patched(14, le(0x7FFFFFF0))},
      {"zero width", patched(18, le(0))},
      {"negative width", patched(18, le(0xFFFFFFF8))},
      {"zero height", patched(22, le(0))},
      {"height INT_MIN", patched(22, le(0x80000000))},
      {"huge", patched(18, le(40000))},
      {"too many pixels", patched(18, le(32768)) .replace(22, 4, le(32768))},
      {"planes 2", patched(26, "\x02\x00")},
      {"bit count 2", patched(28, "\x02\x00")},
      {"bit count 0", patched(28, std::string("\x00\x00", 2))},
      {"JPEG inside", patched(30, le(4))},
      {"PNG inside", patched(30, le(5))},
      {"RLE8 with 24 bits", patched(30, le(1))},
      {"bit fields with 24 bits", patched(30, le(3))},
  };
  for (const Case& c : cases) {
    RgbImage img;
    img.width = 77;
    EXPECT_FALSE(DecodeBmp(ByteView(c.bytes), img)) << c.name;
    EXPECT_EQ(img.width, 77u) << c.name;
  }
  // Masks that are not one run of bits, and RLE rows top-down.
  const BmpPixels px = MakeTestPixels(4, 4, 16);
  RgbImage img;
  EXPECT_FALSE(DecodeBmp(ByteView(WriteBmp(MakeTestPixels(4, 4, 0),
                                           BmpOptions{.bitCount = 32,
                                                      .compression = BmpCompression::kBitfields,
                                                      .redMask = 0xF0F00000,
                                                      .greenMask = 0xFF00,
                                                      .blueMask = 0xFF})),
                         img));
  EXPECT_FALSE(DecodeBmp(
      ByteView(WriteBmp(px, BmpOptions{.bitCount = 8, .compression = BmpCompression::kRle8,
                                       .topDown = true})),
      img));
}

TEST(BitmapTest, JpegOfAPictureDecodesNearTheSource) {
  // A smooth picture: JPEG keeps it within a few levels.
  RgbImage src;
  src.width = 40;
  src.height = 24;
  for (uint32_t y = 0; y < src.height; ++y) {
    for (uint32_t x = 0; x < src.width; ++x) {
      src.pixels.push_back(static_cast<uint8_t>(x * 6));
      src.pixels.push_back(static_cast<uint8_t>(y * 10));
      src.pixels.push_back(static_cast<uint8_t>(128 + x - y));
    }
  }
  std::string jpeg;
  ASSERT_TRUE(EncodeJpeg(src, kPictureJpegQuality, jpeg));
  ASSERT_GT(jpeg.size(), 4u);
  EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
  EXPECT_NE(jpeg.find("\xFF\xC0"), std::string::npos);  // baseline frame
  RgbImage back;
  bool progressive = true;
  ASSERT_TRUE(test_support::DecodeJpeg(jpeg, back, &progressive));
  EXPECT_FALSE(progressive);
  ASSERT_EQ(back.width, src.width);
  ASSERT_EQ(back.height, src.height);
  EXPECT_LT(test_support::MeanDifference(src, back), 3.0);

  RgbImage bad;
  EXPECT_FALSE(EncodeJpeg(bad, 90, jpeg));
  bad.width = 2;
  bad.height = 2;
  bad.pixels.resize(5);
  EXPECT_FALSE(EncodeJpeg(bad, 90, jpeg));
}

// The 1-bit file byte for byte, as the BMP layout gives it: a 14-byte file
// header, a 40-byte info header, two colour-table entries (B, G, R, 0), then
// the rows bottom-up, each padded to four bytes; a row the data lack is black.
TEST(BitmapTest, MonochromeBmpBytes) {
  const std::string rows("\xC0\x40\xFF\xC0", 4);  // two rows of 10 pixels; the third missing
  const std::string expected(
      "BM" "\x4A\x00\x00\x00" "\x00\x00\x00\x00" "\x3E\x00\x00\x00"  // size 74, pixels at 62
      "\x28\x00\x00\x00" "\x0A\x00\x00\x00" "\x03\x00\x00\x00"      // 40-byte header, 10 x 3
      "\x01\x00" "\x01\x00" "\x00\x00\x00\x00" "\x0C\x00\x00\x00"    // 1 plane, 1 bit, none, 12 bytes
      "\x13\x0B\x00\x00" "\x13\x0B\x00\x00"                            // 2835 dots a metre each way
      "\x02\x00\x00\x00" "\x00\x00\x00\x00"                            // two colours used
      "\x00\x00\x00\x00" "\xFF\xFF\xFF\x00"                            // black, white
      "\x00\x00\x00\x00" "\xFF\xC0\x00\x00" "\xC0\x40\x00\x00",     // rows 3, 2, 1
      74);
  EXPECT_EQ(EncodeMonochromeBmp(10, 3, ByteView(std::string_view(rows))), expected);
  // A row of 32 pixels needs no padding; 0 x 0 is the headers alone.
  const std::string wide("\x12\x34\x56\x78", 4);
  const std::string one = EncodeMonochromeBmp(32, 1, ByteView(std::string_view(wide)));
  ASSERT_EQ(one.size(), 66u);
  EXPECT_EQ(one.substr(62), wide);
  EXPECT_EQ(EncodeMonochromeBmp(0, 0, ByteView()).size(), 62u);
}

}  // namespace

// 24-bit BMP files of RGB pixels: read back by the decoder, rows padded to
// four bytes, and nothing for an empty, oversized or mismatched image.
TEST(EncodeRgbBmp, RoundTripsAndRefusals) {
  RgbImage image;
  image.width = 3;  // 9 bytes a row, padded to 12
  image.height = 2;
  image.pixels = {255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const std::string bmp = EncodeRgbBmp(image);
  ASSERT_EQ(bmp.size(), 14u + 40u + 2 * 12u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(static_cast<uint8_t>(bmp[28]), 24);  // bits per pixel
  // The last row first, blue-green-red.
  EXPECT_EQ(bmp.substr(54, 3), std::string("\x03\x02\x01", 3));
  RgbImage back;
  ASSERT_TRUE(DecodeBmp(ByteView(bmp), back));
  EXPECT_EQ(back.width, 3u);
  EXPECT_EQ(back.height, 2u);
  EXPECT_EQ(back.pixels, image.pixels);

  RgbImage wide;
  wide.width = kMaxRgbBmpSide + 1;
  wide.height = 1;
  wide.pixels.assign(size_t{wide.width} * 3, 0);
  EXPECT_TRUE(EncodeRgbBmp(wide).empty());
  EXPECT_TRUE(EncodeRgbBmp(RgbImage{}).empty());
  image.pixels.pop_back();
  EXPECT_TRUE(EncodeRgbBmp(image).empty());
}
