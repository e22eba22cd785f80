#include "userdic/user_dic_info.h"

#include <gtest/gtest.h>

#include <filesystem>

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
      // A long head is read: up to 64 KiB.
      {std::string(1020, ' ') + "<title>far</title>", "far", ""},
      {std::string(65530, ' ') + "<title>too far</title>", "", ""},
      {"<meta name=\"author\" content=\"" + std::string(70000, 'a'), "", nullptr},
  };
  for (const auto& c : cases) {
    ReadUserDicInfo(dir.Write("case.html", c.text).c_str(), title, author);
    EXPECT_EQ(title, c.title);
    if (c.author) EXPECT_EQ(author, c.author);
    else EXPECT_EQ(author.size(), 65536u - 29u);  // up to the end of the window
  }
  ReadUserDicInfo(dir.Path("missing").c_str(), title, author);
  EXPECT_EQ(title, "");
  EXPECT_EQ(author, "");
}

}  // namespace

namespace {

const char* const kId = "0123456789ABCDEF0123456789ABCDEF";

TEST(WriteUserDicInfo, RewritesOnlyTheTwoElements) {
  fixtures::ScopedTempDir dir("vr_udinfo");
  const std::string file = fixtures::TextDicFileBytes("A", kId, {});
  const std::string path = dir.Write("dic.html", file);
  ASSERT_TRUE(WriteUserDicInfo(path.c_str(), "B", "C"));
  std::string expected = file;
  const std::string emptyAuthor = "<meta name=\"author\" content=\"\" />";
  expected.replace(expected.find(emptyAuthor), emptyAuthor.size(), "<meta name=\"author\" content=\"C\" />");
  expected.replace(expected.find("<title>A</title>"), 16, "<title>B</title>");
  EXPECT_EQ(dir.Read("dic.html"), expected);
  std::string title, author;
  ReadUserDicInfo(path.c_str(), title, author);
  EXPECT_EQ(title, "B");
  EXPECT_EQ(author, "C");

  // Texts that would cut their elements short are escaped, and read back whole.
  const std::string odd = "</title> & \"<b>\" />";
  ASSERT_TRUE(WriteUserDicInfo(path.c_str(), odd.c_str(), odd.c_str()));
  const std::string once = dir.Read("dic.html");
  EXPECT_NE(once.find("<title>&lt;/title&gt; &amp; &quot;&lt;b&gt;&quot; /&gt;</title>\r\n"), std::string::npos);
  ReadUserDicInfo(path.c_str(), title, author);
  EXPECT_EQ(title, odd);
  EXPECT_EQ(author, odd);
  // A second save of the same texts changes no byte; an empty title stays an element.
  ASSERT_TRUE(WriteUserDicInfo(path.c_str(), odd.c_str(), odd.c_str()));
  EXPECT_EQ(dir.Read("dic.html"), once);
  ASSERT_TRUE(WriteUserDicInfo(path.c_str(), "", ""));
  EXPECT_NE(dir.Read("dic.html").find("<title></title>\r\n"), std::string::npos);
}

TEST(WriteUserDicInfo, MissingElementsAndFailures) {
  fixtures::ScopedTempDir dir("vr_udinfo");
  const struct {
    std::string before, after;
  } cases[] = {
      // Neither element: both go in front of "</head>", on its line.
      {"<head>\r\n</head>\r\n<body>",
       "<head>\r\n<title>T</title><meta name=\"author\" content=\"W\" /></head>\r\n<body>"},
      // An unclosed title stays; the new element goes in front of it.
      {"<head><title>old</head>",
       "<head><title>T</title><title>old<meta name=\"author\" content=\"W\" /></head>"},
      // An author meta without "/>" stays likewise.
      {"<head><meta name=\"author\" content=\"x\"></head>",
       "<head><meta name=\"author\" content=\"W\" /><meta name=\"author\" content=\"x\"><title>T</title></head>"},
  };
  for (const auto& c : cases) {
    const std::string path = dir.Write("case.html", c.before);
    ASSERT_TRUE(WriteUserDicInfo(path.c_str(), "T", "W"));
    EXPECT_EQ(dir.Read("case.html"), c.after);
  }
  // No place for the elements, an empty file, a missing file: false, nothing written.
  for (const std::string text : {"<html><body>x</body></html>", ""}) {
    const std::string path = dir.Write("none.html", text);
    EXPECT_FALSE(WriteUserDicInfo(path.c_str(), "T", "W"));
    EXPECT_EQ(dir.Read("none.html"), text);
  }
  EXPECT_FALSE(WriteUserDicInfo(dir.Path("missing.html").c_str(), "T", "W"));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("missing.html")));
  // A file left over with the temporary's name is replaced and then takes the dictionary's name.
  const std::string path = dir.Write("dic.html", "<head><title>a</title></head>");
  dir.Write("dic.html_TMP", "left over");
  ASSERT_TRUE(WriteUserDicInfo(path.c_str(), "b", ""));
  EXPECT_EQ(dir.Read("dic.html"), "<head><title>b</title><meta name=\"author\" content=\"\" /></head>");
  EXPECT_FALSE(std::filesystem::exists(dir.Path("dic.html_TMP")));
}

}  // namespace
