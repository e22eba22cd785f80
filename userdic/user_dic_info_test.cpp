#include "userdic/user_dic_info.h"

#include <gtest/gtest.h>

#include "tests/fixtures/temp_dir.h"
#include "tests/fixtures/user_dic_fixture.h"

namespace {

TEST(ReadUserDicInfo, TitleAndAuthorFromTheHead) {
  fixtures::ScopedTempDir dir("vr_udinfo");
  std::string title = "x", author = "y";
  ReadUserDicInfo(dir.Write("made.html", fixtures::TextDicFileBytes("私の辞書", "0123456789ABCDEF0123456789ABCDEF", {}))
                      .c_str(),
                  title, author);
  EXPECT_EQ(title, "私の辞書");
  EXPECT_EQ(author, "");

  const struct {
    std::string text;
    const char* title;
    const char* author;
  } cases[] = {
      {"<meta name=\"author\" content=\"A \"B\" /><title>T</title>", "T", "A "},
      {"<title>open", "", ""},
      {std::string(1020, ' ') + "<title>far</title>", "", ""},  // beyond the first 1024 bytes
      {"<meta name=\"author\" content=\"" + std::string(1100, 'a'), "", nullptr},
  };
  for (const auto& c : cases) {
    ReadUserDicInfo(dir.Write("case.html", c.text).c_str(), title, author);
    EXPECT_EQ(title, c.title);
    if (c.author) EXPECT_EQ(author, c.author);
    else EXPECT_EQ(author.size(), 1024u - 29u);  // up to the end of the window
  }
  ReadUserDicInfo(dir.Path("missing").c_str(), title, author);
  EXPECT_EQ(title, "");
  EXPECT_EQ(author, "");
}

}  // namespace
