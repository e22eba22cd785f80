#include "readers/base/markup_filter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/support/live_markup.h"

namespace {

using namespace std::string_literals;

TEST(MarkupFilter, TagsAsWrittenRebuiltOrDropped) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      // Allowed tags whose attributes are all allowed stay as written.
      {"<b>x</b>", "<b>x</b>"},
      {"<span style=\"color:red\" title='a \"b\"'>x</span>", "<span style=\"color:red\" title='a \"b\"'>x</span>"},
      {"<br />a<BR/>", "<br />a<BR/>"},
      {"<TD  align=right >", "<TD  align=right >"},
      {"<font color=#A0A0A0 size=2>", "<font color=#A0A0A0 size=2>"},
      // Otherwise only the allowed attributes, values escaped.
      {"<span onclick=\"x()\" class=c>", "<span class=\"c\">"},
      {"<div style=\"background:url(http://x/a.png)\" id=d>", "<div id=\"d\">"},
      {"<div style=\"width:expression(alert(1))\">", "<div>"},
      {"<div style=\"@import 'x'\">", "<div>"},
      {"<div style=\"background:u&#114;l(x)\">", "<div>"},
      {"<div style=\"background:u\\72l(x)\">", "<div>"},
      {"<table background=\"http://x/t.png\" border=1>", "<table border=\"1\">"},
      {"<p title=\"javascript:alert(1)\">", "<p>"},
      // The token ends at the first ">": a quote it leaves open drops the attribute.
      {"<span title=\"a>b\" onclick=\"x\">", "<span>b\" onclick=\"x\">"},
      {"<span title=b\"c>", "<span title=\"b&quot;c\">"},
      {"<span class=\"1\"title=\"2\">", "<span class=\"1\"title=\"2\">"},
      // Attributes that the element does not have go.
      {"<span a=b x=\"1\"y=\"2\" class=c>", "<span class=\"c\">"},
      {"</span foo>", "</span>"},
      // Dropped with their content, or alone.
      {"a<script>alert(1)</script>b", "ab"},
      {"a<SCRIPT src=x>alert(1)</ScRiPt >b", "ab"},
      {"a<style>p{}</style>b<iframe src=x>f</iframe>c<object>o</object>d", "abcd"},
      {"a<script/>b", "ab"},
      {"a<embed src=x>b", "ab"},
      {"a<!-- x <b> y -->b<!-->c<!--->d", "abcd"},
      {"a<!-- never closed <b>x</b>", "a"},
      {"a<img src=x onerror=alert(1)>b<a href=x>c</a>d", "abc</a>d"},
      {"a<svg><g onload=x><text>t</text><image xlink:href=\"http://x/\"/></g></svg>b", "ab"},
      {"a<textarea><b>t</b></textarea>b<noscript><img src=x></noscript>c", "abc"},
      {"a<meta http-equiv=refresh content=\"0;url=http://x/\">b<base href=http://x/>c", "abc"},
      {"a<!DOCTYPE html>b<?php x ?>c", "abc"},
      // Text that only looks like a tag.
      {"a < b", "a &lt; b"},
      {"1<2 and 3>2", "1&lt;2 and 3&gt;2"},
      {"<3>", "&lt;3&gt;"},
      {"</ b>", "&lt;/ b&gt;"},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendFilteredMarkup(c.in, out);
    EXPECT_EQ(out, c.out) << c.in;
    EXPECT_TRUE(live_markup::Problems(out).empty()) << c.in;
  }
}

// Each copied tag keeps the attributes of its element only: no address,
// handler, loading style or attribute of another element.
TEST(MarkupFilter, CopiedTagsKeepOnlyTheirElementsAttributes) {
  const struct {
    const char* tag;
    const char* copied;  // "" when dropped
  } cases[] = {
      {"<td style=\"color: red; \" width=\"2\">", "<td style=\"color: red; \" width=\"2\">"},
      {"<TD  align=right colspan=2 NOWRAP>", "<TD  align=right colspan=2 NOWRAP>"},
      {"<span style=\"background: URL(x.png)\" class=\"c\">", "<span class=\"c\">"},
      {"<div STYLE='width: expression(alert(1))'>", "<div>"},
      {"<span style=\"b:u&#114;l(x)\">", "<span>"},
      {"<span style=\"@import 'x.css'\" data-style=\"url(x)\">", "<span>"},
      {"<span style=\"b:\\75 rl(x)\">", "<span>"},
      {"<span style=\"background-image: image-set('x.png' 1x)\">", "<span>"},
      {"<td class=\"c\" data-x=\"open>", "<td class=\"c\">"},
      {"<td title='open width=\"2\">", "<td>"},
      {"<b/onclick=f()>", "<b>"},
      {"</b/onclick=f()>", "</b>"},
      {"<br/>", "<br/>"},
      {"<td background=\"http://x/t.png\" bgcolor=red>", "<td bgcolor=\"red\">"},
      {"<TR BACKGROUND=&#x68;ttp://x/ valign=top>", "<tr valign=\"top\">"},
      {"<th BackGround='HTTP://x/' rowspan=2>", "<th rowspan=\"2\">"},
      {"<table background=\"//x/t.png\" border=1 cellpadding=2>", "<table border=\"1\" cellpadding=\"2\">"},
      {"<font color=red face=Arial size=2 point-size=3>", "<font color=\"red\" face=\"Arial\" size=\"2\">"},
      {"<p ping=\"http://x/\" lang=fr>", "<p lang=\"fr\">"},
      {"<span xlink:href=\"http://x/\" xml:lang=en>", "<span xml:lang=\"en\">"},
      {"<ol start=3 type=a srcset=\"http://x/ 1x\">", "<ol start=\"3\" type=\"a\">"},
      {"<q cite=\"http://x/\">", "<q>"},
      {"<div src=x href=y action=z formaction=w poster=v data=u lowsrc=t dynsrc=s>", "<div>"},
      {"<span title=\"&#x6A;avascript:alert(1)\">", "<span>"},
      {"<span title=\"javascript&colon;alert(1)\">", "<span>"},
      {"</a>", "</a>"},
      {"</A >", "</a>"},
      // Elements that are no page markup go whole.
      {"<meta http-equiv=\"refresh\" content=\"0;url=http://x/\">", ""},
      {"<META HTTP-EQUIV=Refresh CONTENT=0;URL=http://x/>", ""},
      {"<iframe src=\"http://x/\">", ""},
      {"<object data=\"http://x/\">", ""},
      {"<embed src=\"http://x/\">", ""},
      {"<link rel=\"stylesheet\" href=\"http://x/s.css\">", ""},
      {"<base href=\"http://x/\">", ""},
      {"<form action=\"http://x/\">", ""},
      {"<input type=image src=\"http://x/\" formaction=\"http://x/\">", ""},
      {"<button formaction=\"http://x/\">", ""},
      {"<svg>", ""},
      {"<image xlink:href=\"http://x/\"/>", ""},
      {"<img src=\"http://x/\">", ""},
      {"<a href=\"http://x/\">", ""},
      {"<video poster=\"http://x/\">", ""},
      {"<source srcset=\"http://x/ 2x\">", ""},
      {"<body background=\"http://x/\">", ""},
      {"<script src=\"http://x/\">", ""},
      {"<style>", ""},
      {"<bgsound src=\"http://x/\">", ""},
      {"<sk_img src_file=\"x.png\"/>", ""},
      {"</meta>", ""},
      {"text", ""},
      {"<3>", ""},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(AppendAllowedTag(c.tag, out), *c.copied != 0) << c.tag;
    EXPECT_EQ(out, c.copied) << c.tag;
    EXPECT_TRUE(live_markup::Problems(out).empty()) << c.tag;
  }
}

// Styles as the browser reads them: each way of writing url() that the
// browser decodes, a NUL before it, and a link that covers the page. The
// page checker sees each in what the data wrote; what the filter keeps of
// it carries nothing live, and plain declarations beside it stay.
TEST(MarkupFilter, StylesReadAsTheBrowserReadsThem) {
  const struct {
    std::string in;
    bool live;  // as the data wrote it
    std::string out;
  } cases[] = {
      {"<span style=\"background:url&lpar;http://x/a.png&rpar;\">s</span>", true, "<span>s</span>"},
      {"<span style=\"color:red;background:u&#114l(http://x/a.png)\">s</span>", true, "<span style=\"color:red;\">s</span>"},
      {"<span style=\"background:u&bsol;72l(http://x/a.png)\">s</span>", true, "<span>s</span>"},
      {"<span style=\"color:red;\0;background:url(http://x/a.png)\">s</span>"s, true, "<span style=\"color:red;\">s</span>"},
      {"<span style=\"position:fixed;top:0;left:0;width:100%;height:100%;color:blue\" class=c>s</span>", true,
       "<span style=\"width:100%;color:blue\" class=\"c\">s</span>"},
      // What is kept is written as it was read: references decoded, then escaped.
      {"<span style=\"font-family:&quot;A&amp;B&quot;;color:&#x72;ed\">s</span>", false,
       "<span style=\"font-family:&quot;A&amp;B&quot;;color:red\">s</span>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(live_markup::Problems(c.in).empty(), !c.live) << c.in;
    std::string out;
    AppendFilteredMarkup(c.in, out);
    EXPECT_EQ(out, c.out) << c.in;
    EXPECT_TRUE(live_markup::Problems(out).empty()) << c.in << " -> " << out;
  }
  // A web link of the data keeps its plain style, not a cover over the page.
  std::string out;
  EXPECT_TRUE(AppendAllowedTagWithLink("<a href=\"http://x/\" style=\"position:fixed;width:100%;height:100%;color:red\">",
                                       "http://x/", out));
  EXPECT_EQ(out, "<a href=\"http://x/\" style=\"width:100%;color:red\">");
}

// A link or picture carries the address that the reader gives it, and no
// address of its own.
TEST(MarkupFilter, LinksAndPicturesCarryOnlyTheReadersAddress) {
  const struct {
    const char* tag;
    const char* url;
    const char* copied;  // "" when dropped
  } cases[] = {
      {"<a href=\"http://x/\" class=c title=t>", "VRL_0000001A_x", "<a href=\"VRL_0000001A_x\" class=\"c\" title=\"t\">"},
      {"<a HREF='javascript:x' onclick=f name=n ping=\"http://x/\">", "", "<a name=\"n\">"},
      {"<a href=x>", "http://example.com/?a=1&b=2", "<a href=\"http://example.com/?a=1&amp;b=2\">"},
      {"<a href=x>", "javascript:alert(1)", "<a>"},
      {"<a href=x>", " JaVa&#x53;cript:x", "<a>"},
      {"<a href=x>", "ftp://x/", "<a>"},
      {"<a href=x>", "file:///data/doc/x.pdf", "<a href=\"file:///data/doc/x.pdf\">"},
      {"<img src=\"lved.path/x.gif\" width=10 srcset=\"http://x/ 2x\" onerror=f alt=\"a\">", "file:///data/x.gif",
       "<img src=\"file:///data/x.gif\" width=\"10\" alt=\"a\">"},
      {"<IMG SRC=x />", "file:///p.png", "<img src=\"file:///p.png\" />"},
      {"<img src=x>", "http://x/p.png", ""},
      {"<img src=x>", "", ""},
      {"<span class=c>", "file:///p.png", ""},
      {"</a>", "VRL_0000001A_x", ""},
      {"<meta http-equiv=refresh content=\"0;url=http://x/\">", "file:///p.png", ""},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(AppendAllowedTagWithLink(c.tag, c.url, out), *c.copied != 0) << c.tag << " " << c.url;
    EXPECT_EQ(out, c.copied) << c.tag << " " << c.url;
  }
}

// A whole text with the reader's own addresses for its links and pictures;
// attribute values as the browser reads them.
TEST(MarkupFilter, MarkupWithTheReadersOwnAddresses) {
  std::string out;
  AppendFilteredMarkup("<p><a href=\"x\" ping=\"y\">a</a><img src=\"p.png\" alt=\"i\"><!-- <a href=z> --><script><a></script></p>",
                       out, [](const ParsedTag& tag) {
                         return tag.token.starts_with("<img") ? "file:///d/p.png" : "VRL_00000002_k";
                       });
  EXPECT_EQ(out, "<p><a href=\"VRL_00000002_k\">a</a><img src=\"file:///d/p.png\" alt=\"i\"></p>");

  std::string value;
  EXPECT_TRUE(TagAttributeValue("<a HREF=\"h&#116;tp://x/&amp;\" href=\"second\">", "href", value));
  EXPECT_EQ(value, "http://x/&");
  EXPECT_TRUE(TagAttributeValue("<a href=\"ht&#116p://x/&lpar;1&rpar;\">", "href", value));
  EXPECT_EQ(value, "http://x/(1)");
  EXPECT_FALSE(TagAttributeValue("<a title=\"open>", "title", value));
  EXPECT_FALSE(TagAttributeValue("<a>", "href", value));
  EXPECT_EQ(WebAddressOf("<a href=' HtTpS://x/'>"), " HtTpS://x/");
  EXPECT_EQ(WebAddressOf("<a href=\"javascript:x\">"), "");
  EXPECT_EQ(WebAddressOf("<a href=\"file:///x\">"), "");
}

TEST(MarkupFilter, CellTagsAndStreamState) {
  std::string out;
  EXPECT_TRUE(AppendAllowedTag("<td  align=\"right\" >", out));
  EXPECT_FALSE(AppendAllowedTag("<a href=\"x\">", out));
  EXPECT_FALSE(AppendAllowedTag("text", out));
  EXPECT_EQ(out, "<td  align=\"right\" >");

  SafeMarkupFilter filter;
  std::string page;
  EXPECT_EQ(filter.Feed("<script>", page), SafeMarkupFilter::Kind::kDropped);
  EXPECT_TRUE(filter.Dropping());
  EXPECT_EQ(filter.Feed("<b>", page), SafeMarkupFilter::Kind::kDropped);
  EXPECT_EQ(filter.Feed("</script>", page), SafeMarkupFilter::Kind::kDropped);
  EXPECT_FALSE(filter.Dropping());
  EXPECT_EQ(filter.Feed("<b>", page), SafeMarkupFilter::Kind::kTag);
  EXPECT_EQ(filter.Feed("x", page), SafeMarkupFilter::Kind::kText);
  EXPECT_EQ(page, "<b>x");
}

TEST(MarkupFilter, RandomMarkupLeavesNothingLive) {
  const std::string pieces[] = {"<", ">", "\"", "'", "=", " ", "/", "!--", "--", "a", "b", "on",
                                "click", "script", "style", "span", "td", "href", "url(", "x:",
                                "javascript:", "&#", "\t", "\n", "div", "iframe", "meta", "img",
                                "src", "background", "srcset", "ping", "http://x/", "JaVa", "&#x6a;",
                                "table", "font", "a", "svg", "xlink:href", "base", "link"};
  std::mt19937 rng(7);
  for (int round = 0; round < 3000; ++round) {
    std::string in;
    const int n = 1 + static_cast<int>(rng() % 40);
    for (int k = 0; k < n; ++k) in += pieces[rng() % std::size(pieces)];
    std::string out;
    AppendFilteredMarkup(in, out);
    auto problems = live_markup::Problems(out);
    ASSERT_TRUE(problems.empty()) << in << "\n-> " << out << "\n" << problems.front();
    // The same pieces as one tag, copied alone.
    out.clear();
    AppendAllowedTag("<" + in + ">", out);
    problems = live_markup::Problems(out);
    ASSERT_TRUE(problems.empty()) << in << "\n-> " << out << "\n" << problems.front();
  }
}

// Sizes written as attributes stay as far as a style's may go, read as the
// browser reads a length there (its character references decoded); a
// link's own style keeps its box to a few pixels around its text.
TEST(MarkupFilter, SizesStayWithinWhatAPageNeeds) {
  const struct {
    const char* tag;
    const char* copied;
  } cases[] = {
      {"<table width=\"100%\" height=\"1000\" cellpadding=4 cellspacing=0 border=1>",
       "<table width=\"100%\" height=\"1000\" cellpadding=4 cellspacing=0 border=1>"},
      {"<td width=\" 600px \" height=20 nowrap>", "<td width=\" 600px \" height=20 nowrap>"},
      {"<table border width=\"\">", "<table border width=\"\">"},
      {"<hr size=2 width=50% noshade>", "<hr size=2 width=50% noshade>"},
      {"<font size=\"7\">", "<font size=\"7\">"},  // the browser holds it to seven steps
      {"<table width=\"100%\" height=\"5000\">", "<table width=\"100%\">"},
      {"<td height=\"99999\" width=\"1001\" class=c>", "<td class=\"c\">"},
      {"<hr size=\"5000\" width=\"100%\">", "<hr width=\"100%\">"},
      {"<table cellpadding=\"9999\" cellspacing=\"65\" border=\"9999\" summary=s>", "<table summary=\"s\">"},
      {"<table cellpadding=\"&#57;&#57;&#57;\" width=\"101%\" height=\"50%\">", "<table>"},
      {"<td width=\"1e5\" height=\"+5\">", "<td>"},
      {"<td width=\"5em\" height=\"20pt\">", "<td>"},
      {"<col width=\"2000\" span=2>", "<col span=\"2\">"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_TRUE(AppendAllowedTag(c.tag, out)) << c.tag;
    EXPECT_EQ(out, c.copied) << c.tag;
  }
  std::string picture;
  EXPECT_TRUE(AppendAllowedTagWithLink("<img src=x width=5000 height=20 border=100 alt=a>", "file:///a.png", picture));
  EXPECT_EQ(picture, "<img src=\"file:///a.png\" height=\"20\" alt=\"a\">");
  const struct {
    const char* tag;
    const char* copied;
  } links[] = {
      {"<a href=x style=\"padding:4em; border:1px solid; letter-spacing:0.05em; color:red\">",
       "<a href=\"http://e/\" style=\" border:1px solid; letter-spacing:0.05em; color:red\">"},
      {"<a href=x style=\"border:4em solid; word-spacing:1em; padding:2px\">", "<a href=\"http://e/\" style=\" padding:2px\">"},
      {"<a href=x style=\"display:block !important; color:red !important\">",
       "<a href=\"http://e/\" style=\"display:block ; color:red !important\">"},
  };
  for (const auto& c : links) {
    std::string out;
    EXPECT_TRUE(AppendAllowedTagWithLink(c.tag, "http://e/", out)) << c.tag;
    EXPECT_EQ(out, c.copied) << c.tag;
  }
  // Another element keeps what a style may hold.
  std::string span;
  EXPECT_TRUE(AppendAllowedTag("<span style=\"padding:4em; letter-spacing:4em\">", span));
  EXPECT_EQ(span, "<span style=\"padding:4em; letter-spacing:4em\">");
}

}  // namespace
