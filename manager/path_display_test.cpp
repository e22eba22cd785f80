#include "manager/path_display.h"

#include <gtest/gtest.h>

namespace {

// One width unit per code point.
int Characters(std::string_view text) {
  int n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

TEST(ElidePathKeeping, KeepsTheNamesWhereThePathsPart) {
  const std::string path = "/home/someone/dics/EDICT-cut/edict/data/honmon";  // 46 characters
  const struct {
    size_t keepFrom;
    int width;
    const char* shown;
  } cases[] = {
      {19, 46, "/home/someone/dics/EDICT-cut/edict/data/honmon"},  // fits whole
      {19, 45, "…/someone/dics/EDICT-cut/edict/data/honmon"},
      {19, 41, "…/dics/EDICT-cut/edict/data/honmon"},
      {19, 34, "…/dics/EDICT-cut/edict/data/honmon"},
      {19, 33, "…/EDICT-cut/edict/data/honmon"},
      {19, 29, "…/EDICT-cut/edict/data/honmon"},
      // Narrower still: the kept names all the same, for the caller to cut.
      {19, 10, "…/EDICT-cut/edict/data/honmon"},
      // Kept from the last name.
      {40, 20, "…/edict/data/honmon"},
      // Nothing to keep: the whole path, for the caller to cut.
      {0, 10, "/home/someone/dics/EDICT-cut/edict/data/honmon"},
  };
  for (const auto& c : cases) EXPECT_EQ(ElidePathKeeping(path, c.keepFrom, c.width, Characters), c.shown) << c.width;
}

}  // namespace
