#include "readers/base/markup_filter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/support/live_markup.h"

namespace {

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
      {"<span a=b\"c>", "<span a=\"b&quot;c\">"},
      {"<span x=\"1\"y=\"2\">", "<span x=\"1\"y=\"2\">"},
      {"</span foo>", "</span>"},
      // Dropped with their content, or alone.
      {"a<script>alert(1)</script>b", "ab"},
      {"a<SCRIPT src=x>alert(1)</ScRiPt >b", "ab"},
      {"a<style>p{}</style>b<iframe src=x>f</iframe>c<object>o</object>d", "abcd"},
      {"a<script/>b", "ab"},
      {"a<embed src=x>b", "ab"},
      {"a<!-- x <b> y -->b<!-->c<!--->d", "abcd"},
      {"a<!-- never closed <b>x</b>", "a"},
      {"a<img src=x onerror=alert(1)>b<a href=x>c</a>d", "abcd"},
      {"a<svg><g onload=x></g></svg>b", "ab"},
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
                                "javascript:", "&#", "\t", "\n", "div", "iframe"};
  std::mt19937 rng(7);
  for (int round = 0; round < 3000; ++round) {
    std::string in;
    const int n = 1 + static_cast<int>(rng() % 40);
    for (int k = 0; k < n; ++k) in += pieces[rng() % std::size(pieces)];
    std::string out;
    AppendFilteredMarkup(in, out);
    const auto problems = live_markup::Problems(out);
    ASSERT_TRUE(problems.empty()) << in << "\n-> " << out << "\n" << problems.front();
  }
}

}  // namespace
