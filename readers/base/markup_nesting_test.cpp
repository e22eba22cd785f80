#include "readers/base/markup_nesting.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

std::string Repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

std::string Bounded(const std::string& html, const NestingBounds& bounds = PageNestingBounds(16)) {
  std::string out = "page:";
  AppendNestingBounded(html, bounds, out);
  return out.substr(5);
}

// Markup as real dictionaries write it, however long, comes out as it went
// in: the elements the browser closes by itself (paragraphs, list items,
// definitions, cells, rows, ruby text, a heading or a link that the next
// one ends, formatting a block closed and the browser opens again) count
// as closed. What the entry leaves open is closed after it.
TEST(MarkupNesting, PagesAsDictionariesWriteThemStayAsWritten) {
  const struct {
    std::string html;
    std::string closed;  // what is added after it
  } cases[] = {
      {"<p>plain <b>text</b> &amp; <a href=\"VRL_00000001_2\">a link</a><br /></p>", ""},
      {Repeated("<p>an unclosed paragraph", 1000), "</p>"},
      {"<ul>" + Repeated("<li>an unclosed item", 1000) + "</ul>", ""},
      {"<dl>" + Repeated("<dt>term<dd>meaning", 1000) + "</dl>", ""},
      {"<table border=\"1\">" + Repeated("<tr><td>cell<td>cell<th>head", 1000) + "</table>", ""},
      {Repeated("<h1>heading<h2>heading", 500), "</h2>"},
      {Repeated("<a href=\"http://x/\">link ", 1000), "</a>"},
      {Repeated("<ruby>漢<rt>かん<rp>(</rp>字<rt>じ</ruby>", 500), ""},
      {"<div><table><tr><td><table><tr><td><table><tr><td>three tables deep</td></tr></table></td></tr>"
       "</table></td></tr></table></div>",
       ""},
      {"<ul><li>a<ul><li>b<ul><li>c<ul><li>d<ul><li>e</li></ul></li></ul></li></ul></li></ul></li></ul>", ""},
      {"<!-- <div><div> a comment's tags --><div>x</div><!--> <span>", "</span>"},
      {"<span style=\"font-size: 130%;\"><big>a</big></span><h1><font size=\"7\">b</font></h1>", ""},
  };
  for (const auto& c : cases) EXPECT_TRUE(Bounded(c.html) == c.html + c.closed) << c.html.substr(0, 200);
}

// Formatting a paragraph's end closed opens again in the next paragraph,
// three alike at the most: a page of such paragraphs nests no deeper, and
// the entry's end takes the three from the browser's list.
TEST(MarkupNesting, FormattingOpenedAgainCountsThreeAlike) {
  const std::string html = Repeated("<p><b>bold, never closed</p>", 1000);
  EXPECT_EQ(Bounded(html), html + "</b></b></b>");
}

// Past the bounds (four levels here, text up to 48 px) a start tag is left
// out with its end tag; its content stays in the element around it, and
// what the entry leaves open is closed after it.
TEST(MarkupNesting, StartTagsPastTheBoundsAreLeftOutWithTheirEndTags) {
  const NestingBounds four{.deepest = 4, .bodyFontPx = 16, .largestFontPx = 48};
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {Repeated("<div>", 6) + "x" + Repeated("</div>", 6) + "y", Repeated("<div>", 4) + "x" + Repeated("</div>", 4) + "y"},
      {"<ul><li><ul><li><ul><li>x</li></ul></li></ul></li></ul>", "<ul><li><ul><li>x</li></ul></li></ul>"},
      // A "<" that begins no tag stays text: it joins no tag with what
      // follows a start tag left out.
      {"<div><div><div><div>a <b<div>c>d", "<div><div><div><div>a &lt;bc>d</div></div></div></div>"},
      // Inside a start tag left out, every start tag is left out.
      {"<div><div><div><div><div><p>a<p>b<span>c</span></div>d</div>e", "<div><div><div><div>abcd</div>e</div></div></div>"},
      // A row and a section the browser adds count.
      {"<table><tr><td><b>x</b></td></tr></table>", "<table><tr><td>x</td></tr></table>"},
      {"<table><tbody><tr><td>x</td></tr></tbody></table>", "<table><tbody><tr><td>x</td></tr></tbody></table>"},
      // Left open: closed at the end, innermost first.
      {"<div><span><b>x", "<div><span><b>x</b></span></div>"},
      {"<table><tr><td>x", "<table><tr><td>x</td></tr></tbody></table>"},
      // A comment or raw text left open would hold the closing tags.
      {"<div>a<!-- b <span>", "<div>a<!-- b <span>--></div>"},
      {"<div><title>x</div>", "<div><title>x</div></title></div>"},
      // A block inside formatting keeps its depth when the formatting ends.
      {Repeated("<b><div></b>", 3) + "x", "<b><div></b><b><div></b>x</div></b></div></b>"},
      // Formatting a block closed is opened again: it counts until its end.
      {"<div><p><b>x</p><div><div><span>y</span></div></div></div>", "<div><p><b>x</p><div><div>y</div></div></div></b>"},
  };
  for (const auto& c : cases) EXPECT_EQ(Bounded(c.in, four), c.out) << c.in;
}

// Text past 48 px (16 px here) is left out the same way: each big 1.2 times
// the size around it, each h1 twice, a relative size of the style as it
// says; an absolute size or a paragraph's stays.
TEST(MarkupNesting, StartTagsThatGrowTheTextPastItsBoundAreLeftOut) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {Repeated("<big>", 8) + "x" + Repeated("</big>", 8), Repeated("<big>", 6) + "x" + Repeated("</big>", 6)},
      {Repeated("<span style=\"font-size: 130%\">", 6) + "x" + Repeated("</span>", 6),
       Repeated("<span style=\"font-size: 130%\">", 4) + "x" + Repeated("</span>", 4)},
      {"<h1><div><h1>x</h1></div></h1>", "<h1><div>x</div></h1>"},
      {"<span style='font:bold 200%/150% Arial'><span style='font:bold 200%/150% Arial'>x</span></span>",
       "<span style='font:bold 200%/150% Arial'>x</span>"},
      {"<font size=\"7\"><font size=\"+4\"><font size=\"7\">x</font></font></font>",
       "<font size=\"7\"><font size=\"+4\"><font size=\"7\">x</font></font></font>"},
      // A paragraph or table is the body's size again.
      {"<big><big><big><big><p><big>x", "<big><big><big><big><p><big>x</big></p></big></big></big></big>"},
      {"<span style=\"font-size:41px\"><big>x</big></span>", "<span style=\"font-size:41px\">x</span>"},
  };
  for (const auto& c : cases) EXPECT_EQ(Bounded(c.in), c.out) << c.in;
}

// The bounds of a page: 64 levels; text up to 48 px, or three times a
// body text larger than 16 px.
TEST(MarkupNesting, PageBounds) {
  const NestingBounds small = PageNestingBounds(13.3);
  EXPECT_EQ(small.deepest, 64u);
  EXPECT_EQ(small.largestFontPx, 48);
  EXPECT_EQ(PageNestingBounds(24).largestFontPx, 72);
  EXPECT_EQ(Bounded(Repeated("<div>", 100)), Repeated("<div>", 64) + Repeated("</div>", 64));
  // Nested tables: a table, its section, row and cell a level each.
  EXPECT_EQ(Bounded(Repeated("<table><tr><td>", 20)), Repeated("<table><tr><td>", 16) + Repeated("</td></tr></tbody></table>", 16));
}

// Whatever the markup, what the bound lets through it lets through again
// unchanged: it reads its own page as the browser would, and finds nothing
// more to leave out or to close.
TEST(MarkupNesting, TheBoundsPageIsBoundedAlready) {
  const std::string pieces[] = {
      "<div>", "</div>", "<p>", "</p>", "<b>", "</b>", "<b class=1>", "<i>", "</i>", "<ul>", "</ul>", "<li>", "</li>",
      "<dl>", "<dt>", "<dd>", "</dl>", "<table>", "</table>", "<tr>", "</tr>", "<td>", "</td>", "<th>", "<tbody>",
      "<caption>", "<colgroup>", "<col>", "<h1>", "</h1>", "<h3>", "</h2>", "<big>", "</big>", "<a href=x>", "</a>",
      "<font size=7>", "<font size=+2>", "</font>", "<span style=\"font-size:150%\">", "<span>", "</span>",
      "<ruby>", "<rb>", "<rt>", "<rp>", "</ruby>", "<br>", "<hr>", "</br>", "<img src=x>", "<!--", "-->", "x", " ",
      "<button>", "<object>", "</object>", "<pre>", "<center>", "<small>", "<sub>", "</td></tr></table>",
      "<", "<x", "<!-", "y>", "</ b>"};
  std::mt19937 rng(88);
  const NestingBounds four{.deepest = 4, .bodyFontPx = 16, .largestFontPx = 48};
  for (int round = 0; round < 20000; ++round) {
    std::string in;
    const int n = 1 + static_cast<int>(rng() % 30);
    for (int k = 0; k < n; ++k) in += pieces[rng() % std::size(pieces)];
    const std::string once = Bounded(in, four);
    ASSERT_EQ(Bounded(once, four), once) << in;
  }
}

}  // namespace
