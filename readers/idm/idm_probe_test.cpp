/*
 * Checks the probe, the type table and the field names from outside: folder trees are written,
 * DetectIDMType is run on their paths, and results are compared with plain type numbers, so a
 * reordered enum fails here. Hand-written cases pin single paths and refusals, while generated
 * trees run through the whole table. Each detection case gets a tree of its own, so a file left by
 * one can't decide another.
 */
#include "readers/idm/idm_probe.h"

#include <gtest/gtest.h>

#include "tests/fixtures/idm_archive.h"
#include "tests/fixtures/probe_trees.h"

namespace {

using fixtures::NameCase;
using fixtures::ProbeTree;

TEST(DetectIDMType, TitlesByFolderAndDecisiveFile) {
  struct Case {
    const char* folder;      // relative to the tree
    const char* below;       // the file written below it
    bool found;
    // 14 stands for kIdmNoType: the types run from 0 to 13, and the count after them doubles as
    // "none".
    uint32_t type;
  };
  // The oald8.app path ends in "oald8.data" like the row after it, yet is refused for lying inside
  // the application bundle. The glossary folder has the right ending too, but the file that would
  // decide it is absent.
  const Case cases[] = {
      {"Dic/OALD7", "/data/entry/files.skn/CONTENT.tda", true, 0},
      {"Dic/OALD7_2008", "/data/entry/files.skn/CONTENT.tda", false, 14},  // no block table
      {"Dic/OALD7_2008", "/data/entry/files.skn/CONTENT.tda.tdz", true, 9},
      {"Dic/CALD2", "/data/entry/files.skn/CONTENT.tda", false, 14},  // folder name in capitals
      {"Dic/cald2", "/data/entry/files.skn/CONTENT.tda", true, 6},
      {"LDOCE5", "/ldoce5.data/fs.skn/files.skn/CONTENT.tda", true, 4},
      {"x/oald8.app/Contents/oald8.data", "/fs.skn/files.skn/CONTENT.tda", false, 14},
      {"x/oald8.data", "/fs.skn/files.skn/CONTENT.tda", true, 10},
      {"Cambridge Grammar of English/data/chapter.skn", "/files.skn/CONTENT.tda", true, 12},
      {"Cambridge Grammar of English/data/glossary.skn", "/other", false, 14},
      {"Dic/Oxford Learner's Thesaurus", "/olt1.data/fs.skn/files.skn/CONTENT.tda", true, 1},
  };
  for (const Case& c : cases) {
    ProbeTree t;
    t.WriteFile(std::string(c.folder) + c.below, "content");
    std::string title = "kept", content;
    // 99 is no type number, so a probe that fails without writing *type is caught.
    uint32_t type = 99;
    EXPECT_EQ(DetectIDMType(t.Path(c.folder).c_str(), title, content, &type), c.found) << c.folder;
    EXPECT_EQ(type, c.type) << c.folder;
    if (c.found) {
      EXPECT_EQ(title, GetIdmTypeRow(c.type)->displayTitle);
      // The decisive file comes back as a full path, the folder as passed plus the part below it.
      EXPECT_EQ(content, t.Path(c.folder) + c.below);
    } else {
      EXPECT_EQ(title, "kept");
    }
  }
  // A trailing separator is never recognised; names below in any case.
  ProbeTree t;
  fixtures::MakeIdmTree(t, "OALD7", "/data", "/entry/files.skn", NameCase::kUpper);
  std::string title, content;
  EXPECT_TRUE(DetectIDMType(t.Path("OALD7").c_str(), title, content, nullptr));
  // The tree is the one just recognised, so the added "/" alone causes the refusal.
  EXPECT_FALSE(DetectIDMType((t.Path("OALD7") + "/").c_str(), title, content, nullptr));
  EXPECT_EQ(GetIdmTypeRow(14), nullptr);
  EXPECT_STREQ(GetIdmTypeRow(12)->displayTitle, "CAMBRIDGE GRAMMER OF ENGLISH - Chapters");
}

}  // namespace

namespace {

// The two fields part ways for types 4, 6 and 10; numbers outside the table, here 14 and -1, fall
// back to "TITLE" for both.
TEST(IdmFieldNames, TitleAndHeadwordFieldsByType) {
  const struct {
    int type;
    const char* title;
    const char* headword;
  } cases[] = {
      {0, "TITLE", "TITLE"},         {1, "TITLE", "TITLE"},     {2, "TEXTTITLE", "TEXTTITLE"},
      {4, "TITLE", "TEXTTITLE"},     {5, "TEXTTITLE", "TEXTTITLE"}, {6, "CONTENT", "TITLE"},
      {7, "TITLE", "TITLE"},         {8, "CONTENT", "CONTENT"}, {9, "TITLE", "TITLE"},
      {10, "TITLE", "TEXTTITLE"},    {11, "CONTENT", "CONTENT"}, {13, "CONTENT", "CONTENT"},
      {14, "TITLE", "TITLE"},        {-1, "TITLE", "TITLE"},
  };
  for (const auto& c : cases) {
    // Both strings start filled, which shows that the name replaces the old content and isn't
    // appended.
    std::string title = "old", headword = "old";
    GetTitleFieldName(c.type, title);
    GetHeadwordFieldName(c.type, headword);
    EXPECT_EQ(title, c.title) << c.type;
    EXPECT_EQ(headword, c.headword) << c.type;
  }
}

TEST(DetectIDMType, GeneratedTreesOfEveryType) {
  // Each type's tree as the fixture generator lays it out: detected as its
  // type (type 3 never; type 9 needs its block table).
  for (uint32_t type = 0; type < kIdmTypeCount; ++type) {
    ProbeTree t;
    const std::string root = t.Path("root");
    const fixtures::IdmTitleTree tree = fixtures::IdmTitleTreeOf(root, type);
    fixtures::IdmArchivePlan setup;
    setup.fields.push_back(fixtures::IdmField{.name = "CONTENT", .values = {"x"}, .compressed = type == 9});
    fixtures::WriteIdmArchive(tree.entryArchive, setup);
    std::string title, content;
    uint32_t found = 99;
    // The archive was written at tree.entryArchive but the probe gets tree.source, so it must find
    // its own way down.
    const bool detected = DetectIDMType(tree.source.c_str(), title, content, &found);
    EXPECT_EQ(detected, type != 3) << type;
    EXPECT_EQ(found, type == 3 ? kIdmNoType : type) << type;
  }
}

}  // namespace
