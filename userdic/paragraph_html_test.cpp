/*
 * Checks the two conversions of the editor's text mode against tables of cases. The first test
 * takes text to HTML and back, the second gives hand-written HTML to the way back alone, to fix
 * which markup it accepts.
 */
#include "userdic/paragraph_html.h"

#include <gtest/gtest.h>

namespace {

TEST(ParagraphHtml, TextBecomesOneParagraphAndComesBack) {
  struct Case {
    // The text that comes back differs from the input in two cases: a lone LF returns as CR LF,
    // and a lone CR passes into the HTML but is dropped on the way back as a control byte.
    std::string text, html, back;
  } cases[] = {
      {"", "<p>\r\n</p>\r\n", ""},
      {"one\r\ntwo", "<p>\r\none<br />\r\ntwo</p>\r\n", "one\r\ntwo"},
      {"one\r\n\r\ntwo", "<p>\r\none<br />\r\n<br />\r\ntwo</p>\r\n", "one\r\n\r\ntwo"},
      {"end\r\n", "<p>\r\nend<br />\r\n</p>\r\n", "end\r\n"},
      {"a<b & \"c\">", "<p>\r\na&lt;b &amp; &quot;c&quot;&gt;</p>\r\n", "a<b & \"c\">"},
      {"lf\nonly", "<p>\r\nlf<br />\r\nonly</p>\r\n", "lf\r\nonly"},
      {"lone\rcr\ttab", "<p>\r\nlone\rcr\ttab</p>\r\n", "lonecr\ttab"},
      {"いぬ\tdog\t\t", "<p>\r\nいぬ\tdog\t\t</p>\r\n", "いぬ\tdog\t\t"},  // tabs are text
      {"&#x41;", "<p>\r\n&amp;#x41;</p>\r\n", "&#x41;"},
  };
  for (const Case& c : cases) {
    std::string html = "old";
    TextToParagraphHtml(c.text, html);
    EXPECT_EQ(html, c.html) << c.text;
    std::string back = "old";
    EXPECT_TRUE(ParagraphHtmlToText(html, back)) << c.text;
    EXPECT_EQ(back, c.back) << c.text;
  }
}

// Tags are compared byte for byte, so another case, spacing or attribute refuses the body.
// Paragraph ends add no line break ("ab"), and entities other than the four reserved ones stay as
// written.
TEST(ParagraphHtml, OnlyParagraphsAndLineBreaksConvertToText) {
  struct Case {
    std::string html;
    bool ok;
    std::string text;
  } cases[] = {
      {"<p>a</p><p>b</p>", true, "ab"},
      {"<p>\r\nx\r\n</p>\r\n", true, "x"},
      {"a&#65;b&nbsp;", true, "a&#65;b&nbsp;"},
      {"<p>a<b>b</b></p>", false, ""},
      {"<p class=\"x\">a</p>", false, ""},
      {"a<BR />b", false, ""},
      {"a<br/>b", false, ""},
      {"<div>a</div>", false, ""},
  };
  for (const Case& c : cases) {
    std::string text = "untouched";
    EXPECT_EQ(ParagraphHtmlToText(c.html, text), c.ok) << c.html;
    // On refusal the old value must survive, so the text column counts only where ok is true.
    EXPECT_EQ(text, c.ok ? c.text : "untouched") << c.html;
  }
}

}  // namespace
