/*
 * Checks that ReadBinaryDicTitle accepts a data file by its header and a neighbouring entry.dat,
 * and leaves the title alone when it returns false. Fixture files give the accepted case first,
 * then hand-built headers overwrite the data file while a/entry.dat stays in place. Each table
 * case presets the title to "kept", so a stray write would show.
 */
#include "userdic/binary_dic_probe.h"

#include <gtest/gtest.h>

#include "tests/fixtures/temp_dir.h"
#include "tests/fixtures/user_dic_fixture.h"

namespace {

std::string Header(std::string_view magic, std::string_view version, std::string_view title) {
  std::string out;
  for (std::string_view text : {magic, version, title}) {
    out.push_back(static_cast<char>(text.size()));
    out.append(text);
  }
  return out;
}

TEST(ReadBinaryDicTitle, HeaderAndEntryFile) {
  fixtures::ScopedTempDir dir("vr_vrb");
  const fixtures::BinaryDicBytes files = fixtures::BinaryDicFiles("英和", fixtures::SyntheticTextItems(2, 3));
  dir.Write("a/entry.dat", files.entries);
  std::string title = "kept";
  EXPECT_TRUE(ReadBinaryDicTitle(dir.Write("a/data.vrb", files.data).c_str(), title));
  EXPECT_EQ(title, "英和");

  // The cut at 25 bytes keeps 1 + 20 bytes of the first text and 1 + 3 of the second, so reading
  // the title's length byte already runs off the end.
  const struct {
    std::string data;
    bool ok;
    const char* title;
  } cases[] = {
      {Header("Vocabrine Binary Dic", "1.0", ""), true, ""},
      {Header("Vocabrine Binary Dic", "1.0", "T\0U"), true, "T"},
      {Header("vocabrine binary dic", "1.0", "T"), false, "kept"},
      {Header("Vocabrine Binary Dic", "1.1", "T"), false, "kept"},
      {Header("Vocabrine Binary Dic", "1.0", "T").substr(0, 25), false, "kept"},  // ends after the version
      {"", false, "kept"},
  };
  for (const auto& c : cases) {
    title = "kept";
    EXPECT_EQ(ReadBinaryDicTitle(dir.Write("a/data.vrb", c.data).c_str(), title), c.ok);
    EXPECT_EQ(title, c.title);
  }
  // Without entry.dat beside it, or without a folder in the path.
  title = "kept";
  EXPECT_FALSE(ReadBinaryDicTitle(dir.Write("b/data.vrb", files.data).c_str(), title));
  EXPECT_FALSE(ReadBinaryDicTitle("data.vrb", title));
  EXPECT_EQ(title, "kept");
}

}  // namespace
