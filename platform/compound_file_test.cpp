// Streams of compound files through the libgsf wrapper: good files, and
// files cut short, with a cyclic sector chain or with sectors past the end.
#include "platform/compound_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/fixtures/hdh_book.h"
#include "tests/fixtures/temp_dir.h"

namespace {

uint32_t U32(const std::string& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
void SetU32(std::string& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

TEST(CompoundFile, ReadsStreamsByName) {
  fixtures::ScopedTempDir dir;
  const std::string big(10000, 'b');  // past the small-stream limit
  const std::string path =
      dir.Write("META.STG", hdh_fixture::MakeCompoundFile({{"I00000001", "one"}, {"I00000002", big}, {"empty", ""}}));
  EXPECT_EQ(platform::ReadCompoundFileStream(path, "I00000001", 1 << 20), "one");
  EXPECT_EQ(platform::ReadCompoundFileStream(path, "I00000002", 1 << 20), big);
  EXPECT_EQ(platform::ReadCompoundFileStream(path, "empty", 1 << 20), "");
  EXPECT_FALSE(platform::ReadCompoundFileStream(path, "I0000000", 1 << 20));   // names compare whole
  EXPECT_FALSE(platform::ReadCompoundFileStream(path, "i00000001", 1 << 20));  // and exactly
  EXPECT_FALSE(platform::ReadCompoundFileStream(path, "I00000002", 9999));    // larger than allowed
  EXPECT_FALSE(platform::ReadCompoundFileStream(dir.Path("missing"), "I00000001", 1 << 20));
  // Found whatever the letter case of its name.
  EXPECT_EQ(platform::ReadCompoundFileStream(dir.Path("meta.stg"), "I00000001", 1 << 20), "one");
}

TEST(CompoundFile, DamagedFiles) {
  fixtures::ScopedTempDir dir;
  const std::string good =
      hdh_fixture::MakeCompoundFile({{"I00000001", std::string(5000, 'x')}, {"I00000002", "small"}});
  ASSERT_GE(good.size(), 1024u);
  const uint32_t directory = U32(good, 0x30);  // first directory sector
  const uint32_t fat = U32(good, 0x4C);        // first FAT sector
  std::string cyclic = good;
  SetU32(cyclic, (fat + 1) * 512 + 4 * directory, directory);  // the directory chain points at itself
  std::string pastEnd = good;
  SetU32(pastEnd, 0x30, 0x00FFFFF0);  // a directory far past the end
  std::string bigFat = good;
  SetU32(bigFat, 0x2C, 0x7FFFFFFF);  // a count of FAT sectors no file holds
  std::string streamPastEnd = good;
  // The first stream's start sector (directory entry 1, at byte 116 of it).
  SetU32(streamPastEnd, (directory + 1) * 512 + 128 + 116, 0x00FFFF00);
  const std::string cases[] = {good.substr(0, good.size() / 2), good.substr(0, 700), cyclic, pastEnd, bigFat,
                               streamPastEnd, std::string(512, '\xD0'), std::string()};
  for (const std::string& bytes : cases) {
    const std::string path = dir.Write("damaged.stg", bytes);
    const auto one = platform::ReadCompoundFileStream(path, "I00000001", 1 << 20);
    if (one) {
      EXPECT_EQ(one->size(), 5000u);
    }
    platform::ReadCompoundFileStream(path, "I00000002", 1 << 20);
  }
}

}  // namespace
