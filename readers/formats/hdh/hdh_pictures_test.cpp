// The pictures of an HDH book: both stores, metafiles drawn into 24-bit BMP
// files (probed by their pixels), JPEGs as stored, and damaged stores.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "common/preferences.h"
#include "readers/base/bitmap.h"
#include "readers/formats/hdh/hdh.h"
#include "tests/support/hdh_test_support.h"
#include "tests/support/linked_file_table.h"
#include "tests/support/settings_sandbox.h"

namespace {

using hdh_test::kCode;
using hdh_test::LE32;
using hdh_test::OpenBook;

const std::string kJpeg = "\xFF\xD8\xFF\xE0 not a real JPEG \xFF\xD9";

std::optional<std::string> Media(CHDH& book, const char* mark, const char* key, const char* extension,
                                 const std::string& code = kCode) {
  return book.ReadMediaBytes(MediaRef{code, mark, key, extension});
}

// The colour at a fraction of the picture's width and height.
uint32_t Pixel(const RgbImage& image, double x, double y) {
  const uint32_t px = static_cast<uint32_t>(x * (image.width - 1));
  const uint32_t py = static_cast<uint32_t>(y * (image.height - 1));
  const uint8_t* p = &image.pixels[(static_cast<size_t>(py) * image.width + px) * 3];
  return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
}

RgbImage Bmp(const std::optional<std::string>& bytes) {
  RgbImage image;
  EXPECT_TRUE(bytes.has_value());
  if (bytes) {
    EXPECT_TRUE(DecodeBmp(ByteView(*bytes), image));
  }
  return image;
}

TEST(HdhPictures, BothStores) {
  OpenBook b(hdh_fixture::SampleBook());
  ASSERT_EQ(b.result, 0);
  CHDH& book = *b.book;
  // pict.idx picture 1: white with a red middle, twice as wide as high.
  const RgbImage e = Bmp(Media(book, "_E", "00000001", ".emf"));
  EXPECT_GT(e.width, e.height);
  EXPECT_EQ(Pixel(e, 0.05, 0.05), 0xFFFFFFu);
  EXPECT_EQ(Pixel(e, 0.5, 0.5), 0xFF0000u);
  // META.STG "I00000003": blue with a green middle.
  const RgbImage m = Bmp(Media(book, "_I", "00000003", ".emf"));
  EXPECT_EQ(m.width, m.height);
  EXPECT_EQ(Pixel(m, 0.05, 0.95), 0x0000FFu);
  EXPECT_EQ(Pixel(m, 0.5, 0.5), 0x00FF00u);
  // A JPEG as stored; an ".EMF" name is given as unpacked, not drawn.
  EXPECT_EQ(Media(book, "_J", "00000002", ".jpg"), kJpeg);
  EXPECT_EQ(Media(book, "_J", "2", ".jpg"), kJpeg);  // the id is a number
  const std::optional<std::string> raw = Media(book, "_E", "1", ".EMF");
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->substr(0, 4), std::string("\x01\0\0\0", 4));
  // Not there.
  EXPECT_FALSE(Media(book, "_E", "00000009", ".emf"));
  EXPECT_FALSE(Media(book, "_I", "00000009", ".emf"));
  EXPECT_FALSE(Media(book, "_E", "00000001", ".emf", "00000000000000000000000000000099"));
}

TEST(HdhPictures, LinkedFileTable) {
  test_support::SettingsSandbox sandbox;
  std::filesystem::create_directories(GetPreferencePathUtf8(kPrefTemp));
  const std::string elsewhere = sandbox.Path("elsewhere");
  std::filesystem::create_directories(elsewhere);
  OpenBook b(hdh_fixture::SampleBook());
  ASSERT_EQ(b.result, 0);
  test_support::ExpectLinkedFileTable(*b.book, "_J00000002.jpg", elsewhere);
}

TEST(HdhPictures, UnreadableMetafileIsAGreySquare) {
  hdh_fixture::Book fixture = hdh_fixture::SampleBook();
  fixture.pictures.push_back({5, "no metafile"});
  OpenBook b(fixture);
  ASSERT_EQ(b.result, 0);
  const RgbImage grey = Bmp(Media(*b.book, "_E", "5", ".emf"));
  EXPECT_EQ(grey.width, 32u);
  EXPECT_EQ(Pixel(grey, 0.5, 0.5), 0xC0C0C0u);
}

TEST(HdhPictures, DamagedPictureStore) {
  const hdh_fixture::Book fixture = hdh_fixture::SampleBook();
  const std::string packed = hdh_fixture::Pack(kJpeg, fixture.tables, hdh_fixture::Ring::kPicture);
  auto index = [](uint32_t count, uint32_t id, uint32_t offset, uint32_t size) {
    return std::string("PIDX") + LE32(count) + LE32(id) + LE32(offset) + LE32(size);
  };
  const uint32_t size = static_cast<uint32_t>(packed.size());
  struct Case {
    const char* name;
    std::string idx;
    std::string dat;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"whole", index(1, 2, 0, size), "12345678" + packed, kJpeg},
      {"count 0", index(0, 2, 0, size), "12345678" + packed, std::nullopt},
      {"count past the file", index(1000000, 2, 0, size), "12345678" + packed, kJpeg},
      {"negative count", index(0x80000000, 2, 0, size), "12345678" + packed, std::nullopt},
      // A length past the file (or past 16 MB) is held to what is there.
      {"length past the file", index(1, 2, 0, 0xFFFFFFFF), "12345678" + packed, kJpeg},
      {"offset past the file", index(1, 2, 0xFFFFFF00, size), "12345678" + packed, std::nullopt},
      // A short read decodes what was read; the rest of the picture is zero.
      {"cut short", index(1, 2, 0, size), "12345678" + packed.substr(0, 8),
       std::nullopt},
      {"under the head", index(1, 2, 0, 4), "12345678" + packed, std::nullopt},
      {"index cut in a record", index(1, 2, 0, size).substr(0, 14), "12345678" + packed, std::nullopt},
  };
  for (const Case& c : cases) {
    OpenBook b(fixture);
    b.Replace("pict.idx", c.idx);
    b.Replace("pict.dat", c.dat);
    const std::optional<std::string> got = Media(*b.book, "_J", "2", ".jpg");
    if (std::string(c.name) == "cut short") {
      ASSERT_TRUE(got) << c.name;
      EXPECT_EQ(got->size(), kJpeg.size());
      EXPECT_NE(*got, kJpeg);
      continue;
    }
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST(HdhPictures, DamagedMetaStorage) {
  const hdh_fixture::Book fixture = hdh_fixture::SampleBook();
  OpenBook b(fixture);
  ASSERT_EQ(b.result, 0);
  const std::string good = b.dir.Read("META.STG");
  for (const std::string& bytes : {good.substr(0, good.size() / 2), good.substr(0, 600), std::string("no storage"),
                                   std::string()}) {
    b.Replace("META.STG", bytes);
    EXPECT_FALSE(Media(*b.book, "_I", "00000003", ".emf")) << bytes.size();
  }
  // A stream too short for its head.
  b.Replace("META.STG", hdh_fixture::MakeCompoundFile({{"I00000003", "abc"}}));
  EXPECT_FALSE(Media(*b.book, "_I", "00000003", ".emf"));
  std::filesystem::remove(b.dir.Path("META.STG"));
  EXPECT_FALSE(Media(*b.book, "_I", "00000003", ".emf"));
}

}  // namespace
