#include "manager/registration_helpers.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/fixtures/temp_dir.h"

namespace {

TEST(GetHonmonFileName, TrimmedBodyNameOrHonmon) {
  const struct {
    const char field[9];
    const char* expected;
  } cases[] = {
      {"HONMON2 ", "HONMON2"}, {"ABCDEFGH", "ABCDEFGH"}, {"        ", "HONMON"},
      {"TEXT\0\0 \0", "TEXT"},
  };
  for (const auto& c : cases) {
    EPCatalogsData book;
    std::memcpy(book.extension.data() + 4, c.field, 8);
    std::string name = "old";
    GetHonmonFileName(book, name);
    EXPECT_EQ(name, c.expected);
  }
  EPCatalogsData zeros;  // all NUL bytes
  std::string name;
  GetHonmonFileName(zeros, name);
  EXPECT_EQ(name, "HONMON");
}

TEST(FileExistsInFolder, FindsTheNameInAnyCase) {
  fixtures::ScopedTempDir dir("vr_helpers");
  dir.Write("catalogs", "x");
  EXPECT_TRUE(FileExistsInFolder(dir.path().c_str(), "CATALOGS"));
  EXPECT_FALSE(FileExistsInFolder(dir.path().c_str(), "CATALOG"));
  dir.Write("sub/file", "x");
  EXPECT_FALSE(FileExistsInFolder(dir.path().c_str(), "sub"));  // a folder is no file
}

TEST(DefaultEBFlagByTitle, TitlesThatDivideByTheIndex) {
  const struct {
    const char* title;
    uint8_t flag;
  } cases[] = {
      {"大修館 ジーニアス英和大辞典", 0},
      {"類義語使い分け辞典", 0},
      {"ブリタニカ国際大百科事典2010", 0},
      {"ブリタニカ国際大百科事典2008", 1},  // contains "200"
      {"新 ブリタニカ国際大百科事典", 1},   // not at the start
      {"広辞苑", 1},
      {"", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(DefaultEBFlagByTitle(c.title), c.flag) << c.title;
}

}  // namespace
