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

TEST(DistinguishingPart, TheNameNearestTheBookWhereThePathsPart) {
  const struct {
    const char* path;
    std::vector<std::string> others;
    bool widened;
    const char* part;
  } cases[] = {
      {"/d/EDICT/edict/data/honmon", {"/d/EDICT-cut/edict/data/honmon"}, false, "EDICT"},
      // Paths that part near the root too: the folder by the book tells them apart.
      {"/home/alice/dics/EDICT/edict/data/honmon", {"/mnt/usb/dics/EDICT-2024/edict/data/honmon"}, false, "EDICT"},
      {"/mnt/usb1/EDICT", {"/mnt/usb2/EDICT", "/home/me/EDICT"}, false, "usb1"},
      // Of several, the one most like it decides; widened, down to where it
      // parts from the others.
      {"/d/a/x/book", {"/d/b/x/book", "/d/a/y/book"}, false, "a"},
      {"/d/a/x/book", {"/d/b/x/book", "/d/a/y/book"}, true, "a/x"},
      {"/d/a/y/book", {"/d/a/x/book", "/d/b/x/book"}, true, "y"},
      // The file names themselves differ.
      {"/d/honmon", {"/d/honmon2"}, false, "honmon"},
      // One path is the end of the other: what the longer has more, or the
      // shorter's first name.
      {"/x/a/book", {"/a/book"}, false, "x"},
      {"/a/book", {"/x/a/book"}, false, "a"},
      // Its own path is passed over; no other path: its last name.
      {"/d/a/book", {"/d/a/book"}, false, "book"},
      {"/d/a/book", {}, false, "book"},
      // Empty names (doubled or trailing slashes) count for nothing.
      {"/d/EDICT/", {"/d//EDICT-cut"}, false, "EDICT"},
      {"book", {"other"}, false, "book"},
      {"", {"other"}, false, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DistinguishingPart(c.path, c.others, c.widened), c.part) << c.path << " " << c.widened;
  }
}

VRDicListDBItem Item(const char* name, const char* path) {
  VRDicListDBItem i;
  i.displayName = name;
  i.sourcePath = path;
  return i;
}

TEST(DistinguishingNames, OnlyTitlesThatCollideGetTheirPart) {
  const std::vector<VRDicListDBItem> list = {
      Item("ＥＤＩＣＴ和英辞典", "/d/EDICT/edict/data/honmon"),
      Item("英和", "/d/EIWA/data/honmon"),
      Item("ＥＤＩＣＴ和英辞典", "/d/EDICT-cut/edict/data/honmon"),
      Item("ＥＤＩＣＴ和英辞典", "/e/EDICT/edict/data/honmon"),
  };
  EXPECT_EQ(DistinguishingNames(list), (std::vector<std::string>{
                                           "ＥＤＩＣＴ和英辞典（d）",
                                           "英和",
                                           "ＥＤＩＣＴ和英辞典（EDICT-cut）",
                                           "ＥＤＩＣＴ和英辞典（e）",
                                       }));
  EXPECT_EQ(DistinguishingParts(list), (std::vector<std::string>{"d", "", "EDICT-cut", "e"}));
  EXPECT_TRUE(DistinguishingNames({}).empty());
}

TEST(DistinguishingNames, PartsThatWouldStillBeAlikeShowMoreOfTheirPaths) {
  // Each path's most alike twin parts from it two folders up, which leaves
  // "a" twice and "b" twice: those show the folders down to the next difference.
  const std::vector<VRDicListDBItem> list = {
      Item("名称未設定", "/u/a/x/名称未設定.html"),
      Item("名称未設定", "/u/b/x/名称未設定.html"),
      Item("名称未設定", "/u/a/y/名称未設定.html"),
      Item("名称未設定", "/u/b/y/名称未設定.html"),
      Item("名称未設定", "/u/c/z/名称未設定.html"),
  };
  EXPECT_EQ(DistinguishingParts(list), (std::vector<std::string>{"a/x", "b/x", "a/y", "b/y", "z"}));
}

}  // namespace

namespace {

TEST(ShownTitle, ATitleOrTheLastNameOfItsPath) {
  const struct {
    const char* title;
    const char* path;
    const char* shown;
  } cases[] = {
      {"私の辞書", "/d/mine.html", "私の辞書"},
      {" 私の辞書 ", "/d/mine.html", " 私の辞書 "},  // a title is kept as written
      {"", "/d/userdic/mine.html", "mine.html"},
      {"  \t", "/d/userdic/mine.html", "mine.html"},
      {"\xE3\x80\x80", "/d/userdic/mine.html", "mine.html"},  // an ideographic space
      {"", "/books/EDICT/", "EDICT"},
      {"", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ShownTitle(c.title, c.path), c.shown) << c.title << " / " << c.path;
}

}  // namespace
