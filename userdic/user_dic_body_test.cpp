#include "userdic/user_dic_body.h"

#include <gtest/gtest.h>

#include <string>

#include "readers/base/markup_safety.h"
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
