#include "userdic/user_dic_body.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "readers/base/markup_safety.h"
#include "tests/fixtures/fifo.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/support/hostile_markup.h"

namespace {

TEST(UserDicBody, FormattingWebLinksAndPicturesBesideTheDictionaryStay) {
  const struct {
    const char* body;
    const char* html;
  } cases[] = {
      {"<p>x<br />y</p>", "<p>x<br />y</p>"},
      {"<p><img src=\"pic.png\" alt=\"p\" /></p>", "<p><img src=\"file:///dics/my%20folder/pic.png\" alt=\"p\" /></p>"},
      {"<img src=\"../../etc/x.png\" />", ""},
      {"<img src='pic.png' />", ""},  // not a source the prefix makes a file of
      {"<a href=\"http://a.example/?q=1&amp;r\">w</a>", "<a href=\"http://a.example/?q=1&amp;r\">w</a>"},
      {"<a href=\"VRL_00000001_x\" class=\"c\">w</a>", "<a class=\"c\">w</a>"},
      {"<a href=\"file:///etc/passwd\">w</a>", "<a>w</a>"},
      {"<embed src=\"s.wav\" /><p style=\"color:red\" onclick=\"x\">t</p>", "<p style=\"color:red\">t</p>"},
  };
  for (const auto& c : cases) {
    std::string html = "|";
    AppendUserDicBody(c.body, "/dics/my folder/", html);
    EXPECT_EQ(html, std::string("|") + c.html) << c.body;
  }
}

// Pictures come only from regular files inside the dictionary's folder: no
// absolute name, no "..", no link leading out, nothing that is not a file
// (a browser's open of a pipe waits for ever).
TEST(UserDicBody, PicturesOnlyOfFilesInsideTheFolder) {
  const fixtures::HangGuard guard;
  const fixtures::ScopedTempDir dir("vr_userdic_pictures");
  const std::string folder = dir.Path("dic") + "/";
  dir.Write("dic/pic.png", "png");
  dir.Write("dic/sub/deep.png", "png");
  const std::string outside = dir.Write("outside.png", "png");
  ASSERT_TRUE(fixtures::MakeFifo(folder + "pipe.png"));
  std::filesystem::create_directory(folder + "folder.png");
  std::filesystem::create_symlink("pic.png", folder + "inside.png");
  std::filesystem::create_symlink(outside, folder + "out.png");
  std::filesystem::create_symlink("../outside.png", folder + "up.png");
  std::filesystem::create_symlink("/dev/null", folder + "device.png");
  std::filesystem::create_symlink("pipe.png", folder + "to-pipe.png");
  const std::string url = "file://" + folder;
  const struct {
    std::string src;
    std::string html;  // what the page gets
  } cases[] = {
      {"pic.png", "<img src=\"" + url + "pic.png\" />"},
      {"sub/deep.png", "<img src=\"" + url + "sub/deep.png\" />"},
      {"inside.png", "<img src=\"" + url + "inside.png\" />"},
      {"missing.png", "<img src=\"" + url + "missing.png\" />"},  // nothing to open: shown as missing
      {outside, ""},
      {"/dev/null", ""},
      {"../outside.png", ""},
      {"sub/../pic.png", ""},
      {"pipe.png", ""},
      {"to-pipe.png", ""},
      {"device.png", ""},
      {"folder.png", ""},
      {"out.png", ""},
      {"up.png", ""},
  };
  for (const auto& c : cases) {
    std::string html;
    AppendUserDicBody("<img src=\"" + c.src + "\" />", folder, html);
    EXPECT_EQ(html, c.html) << c.src;
  }
}

// A long body of links and pictures: each tag is read once, for its own
// address and its copy alike (it was read three times for a link, twice
// for a picture), and every tag comes out as before.
TEST(UserDicBody, EachTagOfALongBodyIsReadOnce) {
  constexpr uint64_t kUnits = 20000;
  std::string body = "<p>";
  std::string expected = "<p>";
  for (uint64_t i = 0; i < kUnits; ++i) {
    body += "<a href=\"http://a.example/\" class=c>w</a><img src=\"pic.png\" alt=\"p\" />";
    expected += "<a href=\"http://a.example/\" class=\"c\">w</a><img src=\"file:///dics/pic.png\" alt=\"p\" />";
  }
  body += "</p>";
  expected += "</p>";
  std::string html;
  const uint64_t before = TagsParsedOnThisThread();
  AppendUserDicBody(body, "/dics/", html);
  // Two start tags a unit, and the <p>; end tags need no reading.
  EXPECT_EQ(TagsParsedOnThisThread() - before, 2 * kUnits + 1);
  EXPECT_EQ(html, expected);
}

TEST(UserDicBody, HostileMarkupLeavesNothingLive) {
  // A web link the user wrote stays a web link (followed only by a click).
  hostile::ExpectInert(
      [](const std::string& body) {
        std::string html;
        AppendUserDicBody(body, "/dics/", html);
        return html;
      },
      {"#", "<p>#</p>", "<table><tr><td>#</td></tr></table>"});
  hostile::ExpectInertStyles(
      [](const std::string& body) {
        std::string html;
        AppendUserDicBody(body, "/dics/", html);
        return html;
      },
      {"<span style=\"#\">KeptWord</span>", "<a href=\"http://w.example/\" style=\"#\">KeptWord</a>"});
}

}  // namespace
