#include "platform/mapped_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string Bytes(const platform::MappedFile& m) {
  return std::string(reinterpret_cast<const char*>(m.data()), m.size());
}

// A file read into memory (at most the limit) and one mapped (above it)
// give the same bytes and identity, and both keep the version they were
// made from when the name is given another file.
TEST(MappedFileTest, ASmallFileReadGivesWhatItsMapGives) {
  const fs::path dir = fs::temp_directory_path() / ("vr_mapped_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "f").string();
  struct Case {
    std::string text;
    size_t copyUpTo;
  };
  const Case cases[] = {
      {"", 64},             // empty: open, no bytes
      {"abc", 3},           // exactly the limit: read
      {"abcd", 3},          // above it: mapped
      {std::string(5000, 'x') + "end", 1 << 16},
  };
  for (const Case& c : cases) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    platform::MappedFile copied, mapped;
    ASSERT_TRUE(copied.Open(path, c.copyUpTo)) << c.text.size();
    ASSERT_TRUE(mapped.Open(path));
    EXPECT_EQ(Bytes(copied), c.text);
    EXPECT_EQ(Bytes(mapped), c.text);
    EXPECT_EQ(copied.inode(), static_cast<uint64_t>(st.st_ino));
    EXPECT_EQ(copied.device(), mapped.device());
    EXPECT_EQ(copied.mtimeNs(), mapped.mtimeNs());
    // Replaced by rename: both stay on the old version; moved, the bytes go along.
    const std::string other = (dir / "g").string();
    std::ofstream(other, std::ios::binary) << "new";
    ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
    platform::MappedFile moved(std::move(copied));
    EXPECT_EQ(Bytes(moved), c.text);
    EXPECT_FALSE(copied.IsOpen());
    EXPECT_EQ(Bytes(mapped), c.text);
    moved.Close();
    EXPECT_FALSE(moved.IsOpen());
    EXPECT_EQ(moved.size(), 0u);
  }
  platform::MappedFile missing;
  EXPECT_FALSE(missing.Open((dir / "none").string(), 64));
  EXPECT_FALSE(missing.Open(dir.string(), 64));  // a folder
  fs::remove_all(dir);
}

}  // namespace
