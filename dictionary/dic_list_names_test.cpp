#include "dictionary/dic_list_names.h"

#include <gtest/gtest.h>

namespace {

TEST(DistinguishingPathStart, TheNameWhereThePathsPart) {
  const struct {
    const char* path;
    std::vector<std::string> others;
    size_t start;
  } cases[] = {
      // A copy beside the book: the folder names differ in the middle.
      {"/d/EDICT/edict/data/honmon", {"/d/EDICT-cut/edict/data/honmon"}, 3},
      {"/d/EDICT-cut/edict/data/honmon", {"/d/EDICT/edict/data/honmon"}, 3},
      // Of several, the one most like it decides.
      {"/d/a/x/book", {"/d/b/x/book", "/d/a/y/book", "/e/a/x/book"}, 5},
      // Its own path among the others is passed over; no other path: the last name.
      {"/d/a/book", {"/d/a/book"}, 5},
      {"/d/a/book", {}, 5},
      // It holds every name of the other and more; or the other holds it.
      {"/d/a/b", {"/d/a"}, 5},
      {"/d/a", {"/d/a/b"}, 3},
      {"book", {"other"}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(DistinguishingPathStart(c.path, c.others), c.start) << c.path;
}

TEST(DistinguishingNames, OnlyTitlesThatCollideGetTheirPart) {
  const auto item = [](const char* name, const char* path) {
    VRDicListDBItem i;
    i.displayName = name;
    i.sourcePath = path;
    return i;
  };
  const std::vector<VRDicListDBItem> list = {
      item("ＥＤＩＣＴ和英辞典", "/d/EDICT/edict/data/honmon"),
      item("英和", "/d/EIWA/data/honmon"),
      item("ＥＤＩＣＴ和英辞典", "/d/EDICT-cut/edict/data/honmon"),
      item("ＥＤＩＣＴ和英辞典", "/e/EDICT/edict/data/honmon"),
  };
  EXPECT_EQ(DistinguishingNames(list), (std::vector<std::string>{
                                           "ＥＤＩＣＴ和英辞典（EDICT）",
                                           "英和",
                                           "ＥＤＩＣＴ和英辞典（EDICT-cut）",
                                           "ＥＤＩＣＴ和英辞典（e）",
                                       }));
  EXPECT_TRUE(DistinguishingNames({}).empty());
}

}  // namespace
