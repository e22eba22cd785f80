/*
 * Writes small data files into a temporary folder, runs ImportJammingFiles over them and compares
 * the finished items, so reading, sign parsing and conversion to HTML are checked as one chain.
 * Import turns readable strings into files and returns the items; Check compares these with rows
 * of Expected. The same texts go through as Shift-JIS and as UTF-8 and must give equal items.
 */
#include "userdic/jamming_import.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fixtures/sjis_text.h"
#include "tests/fixtures/temp_dir.h"
#include "userdic/import_text.h"

namespace {

using Strings = std::vector<std::string>;

// The body is given as plain lines, each ended by CR LF; Check adds the break tags and the
// paragraph frame. Keys stand in their normalised form: upper case, keyword keys sorted and
// without repeats.
struct Expected {
  std::string headword, body;
  Strings forward, keyword;
};

class JammingImportTest : public ::testing::Test {
 protected:
  // The files (readable text, written as Shift-JIS unless utf8) in order.
  std::vector<VRTextItem> Import(const std::vector<std::string>& files, bool utf8 = false) {
    std::vector<std::string> paths;
    for (size_t i = 0; i < files.size(); ++i) {
      paths.push_back(dir_.Write("DATA/" + std::to_string(i) + ".txt", utf8 ? files[i] : fixtures::ToSjis(files[i])));
    }
    std::vector<VRTextItem> items;
    EXPECT_TRUE(ImportJammingFiles(paths, items));
    return items;
  }
  static void Check(const std::vector<VRTextItem>& items, const std::vector<Expected>& expected) {
    // A wrong count ends Check here, before the loop could index past the end of expected; the
    // calling test goes on.
    ASSERT_EQ(items.size(), expected.size());
    for (size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i].headword, expected[i].headword) << i;
      std::string body = expected[i].body;
      LineBreaksToBr(body);
      EXPECT_EQ(items[i].body, "<p>\r\n" + body + "</p>\r\n") << i;
      EXPECT_EQ(items[i].forwardKeys, expected[i].forward) << i;
      EXPECT_EQ(items[i].keywordKeys, expected[i].keyword) << i;
    }
  }
  fixtures::ScopedTempDir dir_{"vr_jamming"};
};

// A sign line whose key is empty or not closed gives neither a key nor body text. The bare sign in
// the second file pushes the second "apple" and leaves the open item without a headword, so "■b"
// finds nothing to push and names that same item: "x" ends up in the body of "b".
TEST_F(JammingImportTest, SignsOpenHeadwordsAndKeys) {
  const std::vector<std::string> files = {
      "before the first headword\r\n"
      "■apple\r\n"
      "△APPLE▽ignored\r\n"
      "□fruit□\r\n"
      "□red□\r\n"
      "□fruit□\r\n"
      "a red fruit\r\n"
      "△no end\r\n"
      "□no end\r\n"
      "△▽\r\n"
      "□□\r\n"
      "\r\n"
      " ■not a headword\n"
      "▽a body line\r"
      "■apple\r\n",
      // Lines before the second file's first headword belong to the item before.
      "carried over\r\n"
      "■\r\n"
      "x\r\n"
      "■b\r\n"
      "y",
  };
  Check(Import(files), {
                           {"apple", "before the first headword\r\na red fruit\r\n ■not a headword\r\n▽a body line\r\n",
                            {"APPLE"}, {"FRUIT", "RED"}},
                           {"apple", "carried over\r\n", {}, {}},
                           {"b", "x\r\ny\r\n", {}, {}},
                       });
  // The same data saved as UTF-8.
  Check(Import(files, true), {
                                 {"apple",
                                  "before the first headword\r\na red fruit\r\n ■not a headword\r\n▽a body line\r\n",
                                  {"APPLE"}, {"FRUIT", "RED"}},
                                 {"apple", "carried over\r\n", {}, {}},
                                 {"b", "x\r\ny\r\n", {}, {}},
                             });
}

TEST_F(JammingImportTest, EmptyListsMissingFilesAndLongLines) {
  std::vector<VRTextItem> items;
  EXPECT_TRUE(ImportJammingFiles({}, items));
  EXPECT_TRUE(ImportJammingFiles({dir_.Path("missing.txt")}, items));
  EXPECT_TRUE(items.empty());
  // An item is pushed only once it has a headword, so text and a key without one give no item.
  EXPECT_TRUE(Import({"only\r\n△KEY▽\r\n"}).empty());

  // A line of 300,000 bytes: 204,799 bytes, then the rest as a line of its own.
  const std::string longLine(300000, 'z');
  const std::vector<VRTextItem> one = Import({"■w\r\n" + longLine + "\r\n"});
  ASSERT_EQ(one.size(), 1u);
  const std::string first(204799, 'z'), rest(95201, 'z');
  EXPECT_TRUE(one[0].body == "<p>\r\n" + first + "<br />\r\n" + rest + "<br />\r\n</p>\r\n");
}

}  // namespace
