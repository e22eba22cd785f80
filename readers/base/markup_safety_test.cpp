#include "readers/base/markup_safety.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace std::string_literals;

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
  for (const char* climbs :
       {"/a/../b", "..", "a/&#46;&#46;/b", "a/&#x2E;./b", "a/%2e%2E/b", "a%2Eb", "a/&period;&period;/b", "a/&#46&#46/b"}) {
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

// What stays of a style: the declarations a page needs, read as the
// browser reads the value.
TEST(MarkupSafety, StylesKeepOnlyPlainDeclarationsOfAllowedProperties) {
  const struct {
    std::string value;
    std::string kept;
  } cases[] = {
      // Plain styles stay as written.
      {"color:#0000FF; font-weight:bold; ", "color:#0000FF; font-weight:bold; "},
      {"font-family: \"Noto Sans CJK JP\", 'ＭＳ 明朝', serif", "font-family: \"Noto Sans CJK JP\", 'ＭＳ 明朝', serif"},
      {"COLOR: RGB(0, 128, 255); background-color: hsl(120 50% 50% / 0.5) !important",
       "COLOR: RGB(0, 128, 255); background-color: hsl(120 50% 50% / 0.5) !important"},
      {"margin-left:1em; padding: 0.2em 4px; border: 1px solid #ccc; text-indent: -1em; width: 600px",
       "margin-left:1em; padding: 0.2em 4px; border: 1px solid #ccc; text-indent: -1em; width: 600px"},
      {"font-size: small; font-size: 90%; font-size: 14pt; line-height: 1.5; vertical-align: -0.2em",
       "font-size: small; font-size: 90%; font-size: 14pt; line-height: 1.5; vertical-align: -0.2em"},
      {"font-family: \"a;b\"; color: red", "font-family: \"a;b\"; color: red"},
      {"", ""},
      {" ; ", " ; "},
      // Loads, and the ways of writing them that the browser reads as one.
      {"background:url(http://x/a.png)", ""},
      {"color:red; background:url&lpar;http://x/a.png&rpar;", "color:red;"},
      {"background:u&#114l(http://x/a.png)", ""},
      {"background:u&#x72;l(x)", ""},
      {"background:u&bsol;72l(x); color:red", ""},  // a CSS escape keeps nothing
      {"background:u\\72l(x)", ""},
      {"color:red;\0;background:url(x)"s, "color:red;"},  // the NUL, U+FFFD, is no declaration
      {"color:red;\0background:url(x)"s, "color:red;"},
      {"background-image: image-set('x.png' 1x)", ""},
      {"width: expression(alert(1))", ""},
      {"@import 'x.css'; color:red", " color:red"},
      {"color: var(--x); color: calc(1px)", ""},
      {"color: red /* c */", ""},
      // A comment keeps nothing, not even the plain declarations beside it
      // (nor one in quotes, which the browser reads as a string).
      {"color: red; /* c */ width: 1em", ""},
      {"font-family: 'a/*b'; color: red", ""},
      // A CR or FF from a reference ends a quoted string as a line break
      // does: what follows is a declaration of its own to the browser.
      {"font-family: 'a&#13;; background:url(x); x:'", ""},
      {"font-family: \"a&#12;; background:url(x); x:\"", ""},
      {"font-family: 'a&#13;b'; color: red", ""},
      {"color:red;&#13;&#10;width:1em&#12;&#13;", "color:red;\nwidth:1em\n\n"},
      // Properties no page needs, and those that move or layer a box.
      {"position:fixed; top:0; left:0; width:100%; height:100%; z-index:9", " width:100%;"},
      {"POSITION&colon;absolute; transform: translate(-50%); color: red", " color: red"},
      {"cursor: pointer; behavior: x; -moz-binding: x; content: 'x'; x: y; color: blue", " color: blue"},
      // Sizes that would lift a box's clickable area over the page.
      {"margin-top: -10em; margin: 0 -1px; margin: 2em", " margin: 2em"},
      {"padding: 5000px; padding-top: 5em; padding: 10%; padding: 3em", " padding: 3em"},
      {"padding: 200; border: 100px solid red; border-width: 1vh", ""},  // no unit: pixels
      {"font-size: 5000px; font-size: 2em; font-size: larger; font-size: 200%; font-size: 1e4px", ""},
      {"line-height: 0.2em; line-height: 10; line-height: 4", "line-height: 0.2em; line-height: 4"},
      {"vertical-align: -5000px; letter-spacing: -1000px; text-indent: -9999px", ""},
      {"height: 100000px; min-height: 100%; width: 200%; height: 40em", ""},
      // Values with anything but plain tokens.
      {"color: red}; color: <b>; color: 'open; color: red: blue; color:", ""},
  };
  for (const auto& c : cases) {
    std::string kept = "kept:";
    AppendSafeStyle(c.value, kept);
    EXPECT_EQ(kept, "kept:" + c.kept) << c.value;
  }
}

// On a link's own box, padding, borders and spacing keep within a few
// pixels; what the page's sheet holds links to keeps no "!important".
TEST(MarkupSafety, ALinksOwnBoxKeepsToItsTextAndThePagesSheetWins) {
  const struct {
    std::string value;
    std::string any;   // kept on another box
    std::string link;  // kept on a link's own
  } cases[] = {
      {"padding: 4px 0.1em; border: 1px solid; letter-spacing: 0.1em; word-spacing: 4px",
       "padding: 4px 0.1em; border: 1px solid; letter-spacing: 0.1em; word-spacing: 4px",
       "padding: 4px 0.1em; border: 1px solid; letter-spacing: 0.1em; word-spacing: 4px"},
      {"padding: 5px; border-width: 1em; letter-spacing: 4em; color: red", "padding: 5px; border-width: 1em; letter-spacing: 4em; color: red",
       " color: red"},
      {"width: 10px !important; margin: 1em!important; display: block ! important; float: left !important",
       "width: 10px ; margin: 1em; display: block ; float: left ", "width: 10px ; margin: 1em; display: block ; float: left "},
      {"color: red !important; font-weight: bold !important", "color: red !important; font-weight: bold !important",
       "color: red !important; font-weight: bold !important"},
  };
  for (const auto& c : cases) {
    std::string any, link;
    AppendSafeStyle(c.value, any);
    AppendSafeStyle(c.value, link, StyledBox::kLink);
    EXPECT_EQ(any, c.any) << c.value;
    EXPECT_EQ(link, c.link) << c.value;
  }
}

// The size a style gives the text, as the browser reads it: its last
// font-size, or the size of a font shorthand.
TEST(MarkupSafety, FontSizesAsTheBrowserReadsThem) {
  const struct {
    std::string style;
    bool has;
    bool relative;
    double value;
  } cases[] = {
      {"font-size: 130%", true, true, 1.3},
      {"FONT-SIZE:1.5em !important", true, true, 1.5},
      {"font-size: larger", true, true, 1.2},
      {"font-size: 2ex", true, true, 1.2},
      {"font-size: x-large", true, false, 24},
      {"font-size: 12pt", true, false, 16},
      {"font-size: 20", true, false, 20},  // quirks mode: pixels
      {"font-size: 2rem", true, false, 32},
      {"color: red; font-size: 48px; font-size: 90%", true, true, 0.9},
      {"font:bold 130%/150% Arial;", true, true, 1.3},
      {"font: 900 140% sans-serif", true, true, 1.4},
      {"font: italic small-caps 12px 'a;b'", true, false, 12},
      {"font-family: 'x; font-size: 500%'; color: red", false, false, 0},
      {"font-size: inherit", false, false, 0},
      {"font-size: calc(200%)", false, false, 0},
      {"font-size: 10vw", false, false, 0},
      {"font: caption", false, false, 0},
  };
  for (const auto& c : cases) {
    const std::optional<CssFontSize> size = StyleFontSize(c.style);
    ASSERT_EQ(size.has_value(), c.has) << c.style;
    if (!size) continue;
    EXPECT_EQ(size->relative, c.relative) << c.style;
    EXPECT_NEAR(size->value, c.value, 1e-9) << c.style;
  }
}

}  // namespace
