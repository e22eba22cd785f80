#include "readers/base/markup_safety.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

TEST(MarkupSafety, DataTextsNumbersUrlsAndLinks) {
  std::string out;
  AppendEscapedData("a<b>&\"c'", out);
  EXPECT_EQ(out, "a&lt;b&gt;&amp;&quot;c'");
  out.clear();
  EXPECT_TRUE(AppendNumber("042", out));
  EXPECT_FALSE(AppendNumber("4a", out));
  EXPECT_FALSE(AppendNumber("", out));
  EXPECT_FALSE(AppendNumber("1234567890", out));
  EXPECT_FALSE(AppendNumber("\"><script>", out));
  EXPECT_EQ(out, "042");
  EXPECT_EQ(InstalledFileUrl("/opt/OALD8/chrome/skin/a b#?.png"),
            "file:///opt/OALD8/chrome/skin/a%20b%23%3F.png");
  EXPECT_EQ(InstalledFileUrl("/x/\xE5\x9B\xB3\".png"), "file:///x/%E5%9B%B3%22.png");
  // Nothing but a regular file is linked: a folder or a device goes.
  EXPECT_EQ(InstalledFileUrl("/dev/null"), "");
  EXPECT_EQ(InstalledFileUrl("/"), "");
  for (const char* climbs : {"/a/../b", "..", "a/&#46;&#46;/b", "a/&#x2E;./b", "a/%2e%2E/b", "a%2Eb"}) {
    EXPECT_TRUE(MayLeaveFolder(climbs)) << climbs;
  }
  for (const char* stays : {"/a/b.c/d.png", "a.b.c", "./a", "a/.b/c", "%2f", "&#47;"}) {
    EXPECT_FALSE(MayLeaveFolder(stays)) << stays;
  }
  const struct {
    const char* url;
    const char* link;
  } links[] = {
      {"http://example.org/a?b=1&c=\"2\"", "<a href=\"http://example.org/a?b=1&amp;c=&quot;2&quot;\">L</a>"},
      {"  HTTPS://example.org ", "<a href=\"HTTPS://example.org\">L</a>"},
      {"javascript:alert(1)", "L"},
      {"file:///etc/passwd", "L"},
      {"ftp://x", "L"},
      {"", "L"},
  };
  for (const auto& l : links) {
    out.clear();
    AppendWebLink(l.url, "L", out);
    EXPECT_EQ(out, l.link) << l.url;
    EXPECT_EQ(IsWebUrl(l.url), out != "L") << l.url;
  }
  EXPECT_FALSE(IsWebUrl("http:/x"));
  EXPECT_FALSE(IsWebUrl(" x http://y"));
}

TEST(MarkupSafety, EntryLinkLocators) {
  // (bytes, as the href holds them, as the browser hands them to the dispatcher)
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"Az09-", "Az09-", "Az09-"},
      {"a_b", "a%255Fb", "a%5Fb"},
      {"q\"x", "q%2522x", "q%22x"},
      {"%<>& .", "%2525%253C%253E%2526%2520%252E", "%25%3C%3E%26%20%2E"},
      {std::string("\x01\xE3\x81\x82\xFF", 5), "%2501%25E3%2581%2582%25FF", "%01%E3%81%82%FF"},
      {"", "", ""},
  };
  for (const auto& [bytes, href, handed] : cases) {
    std::string out = "VRL_";
    AppendEntryLinkLocator(bytes, out);
    EXPECT_EQ(out, "VRL_" + href) << bytes;
    EXPECT_EQ(DecodeEntryLinkLocator(handed), bytes) << bytes;
    EXPECT_EQ(handed.find_first_of("_\""), std::string::npos) << bytes;
  }
  // A "%" without two hex digits behind it stays; either case of digits.
  EXPECT_EQ(DecodeEntryLinkLocator("%4"), "%4");
  EXPECT_EQ(DecodeEntryLinkLocator("%G1%4a%"), "%G1J%");
}

}  // namespace
