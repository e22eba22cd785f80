// Metafiles drawn through the libemf2svg and librsvg wrapper, probed by
// their pixels; damaged record chains are refused before any library sees
// them.
#include "platform/metafile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "tests/fixtures/hdh_book.h"

namespace {

uint32_t Pixel(const platform::MetafilePixels& p, double x, double y) {
  const uint32_t px = static_cast<uint32_t>(x * (p.width - 1));
  const uint32_t py = static_cast<uint32_t>(y * (p.height - 1));
  const uint8_t* c = &p.rgb[(static_cast<size_t>(py) * p.width + px) * 3];
  return static_cast<uint32_t>(c[0]) << 16 | static_cast<uint32_t>(c[1]) << 8 | c[2];
}

TEST(Metafile, DrawnAtItsOwnSize) {
  const std::string emf = hdh_fixture::MakeMetafile(80, 40, 0xFFFFFF, 0x0000FF);
  const auto pixels = platform::RenderMetafile(emf, 4096);
  ASSERT_TRUE(pixels);
  EXPECT_NEAR(static_cast<double>(pixels->width) / pixels->height, 2.0, 0.2);
  EXPECT_EQ(pixels->rgb.size(), size_t{pixels->width} * pixels->height * 3);
  EXPECT_EQ(Pixel(*pixels, 0.05, 0.1), 0xFFFFFFu);
  EXPECT_EQ(Pixel(*pixels, 0.5, 0.5), 0x0000FFu);
  EXPECT_EQ(Pixel(*pixels, 0.95, 0.9), 0xFFFFFFu);
  // Held to the largest side asked for.
  const auto small = platform::RenderMetafile(emf, 10);
  ASSERT_TRUE(small);
  EXPECT_LE(small->width, 10u);
  EXPECT_LE(small->height, 10u);
}

TEST(Metafile, DamagedRecordsAreRefused) {
  const std::string emf = hdh_fixture::MakeMetafile(20, 20, 0xFFFFFF, 0x000000);
  std::string noEnd = emf.substr(0, emf.size() - 20);
  std::string pastEnd = emf;
  const uint32_t huge = 0x7FFFFFF0;
  std::memcpy(pastEnd.data() + 4, &huge, 4);  // the header record's size
  std::string odd = emf;
  const uint32_t seven = 7;
  std::memcpy(odd.data() + 4, &seven, 4);
  for (const std::string& bytes : {std::string(), emf.substr(0, 80), noEnd, pastEnd, odd, std::string(200, '\0')}) {
    EXPECT_FALSE(platform::RenderMetafile(bytes, 4096)) << bytes.size();
  }
  // Records damaged inside a well-formed chain: drawn or refused, never a fault.
  std::mt19937 random(5);
  for (int round = 0; round < 40; ++round) {
    std::string damaged = emf;
    for (int n = 0; n < 4; ++n) damaged[88 + random() % (damaged.size() - 88)] = static_cast<char>(random());
    platform::RenderMetafile(damaged, 256);
  }
}

}  // namespace
