#include "readers/idm/idm_probe.h"

#include <gtest/gtest.h>

#include "tests/fixtures/probe_trees.h"

namespace {

using fixtures::NameCase;
using fixtures::ProbeTree;

TEST(DetectIDMType, TitlesByFolderAndDecisiveFile) {
  struct Case {
    const char* folder;      // relative to the tree
    const char* below;       // the file written below it
    bool found;
    uint32_t type;
  };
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
    uint32_t type = 99;
    EXPECT_EQ(DetectIDMType(t.Path(c.folder).c_str(), title, content, &type), c.found) << c.folder;
    EXPECT_EQ(type, c.type) << c.folder;
    if (c.found) {
      EXPECT_EQ(title, GetIdmTypeRow(c.type)->displayTitle);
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
  EXPECT_FALSE(DetectIDMType((t.Path("OALD7") + "/").c_str(), title, content, nullptr));
  EXPECT_EQ(GetIdmTypeRow(14), nullptr);
  EXPECT_STREQ(GetIdmTypeRow(12)->displayTitle, "CAMBRIDGE GRAMMER OF ENGLISH - Chapters");
}

}  // namespace
