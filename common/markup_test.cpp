#include "common/markup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

namespace {

using Tokens = std::vector<std::string>;

Tokens Tokenize(const std::string& text, bool skipControl) {
  Tokens out;
  TokenizeMarkup(text.data(), text.data() + text.size(), out, skipControl);
  return out;
}

Tokens Split(const std::string& text) {
  Tokens out;
  SplitAtTags(text.data(), text.data() + text.size(), out);
  return out;
}

std::string Join(const Tokens& tokens) {
  std::string all;
  for (const std::string& t : tokens) all += t;
  return all;
}

TEST(TokenizeMarkupTest, Table) {
  struct Case {
    std::string text;
    bool skipControl;
    Tokens expected;
  };
  const Case cases[] = {
      {"<p>ab</p>", false, {"<p>", "ab", "</p>"}},
      {"a<b", false, {"a", "<b"}},
      {"a>b", false, {"a>", "b"}},  // a stray '>' ends the text token
      {"<a<b>", false, {"<a", "<b>"}},
      {"<!-- a > b -->", false, {"<!-- a >", " b -->"}},
      {"<br>\r\nx", false, {"<br>", "\r\n", "x"}},
      {"<br>\rx", false, {"<br>", "\r", "x"}},
      {"<br>\r", false, {"<br>", "\r"}},
      {"<br>\nx", false, {"<br>", "\nx"}},           // a lone LF stays text
      {"a\r\n<b>", false, {"a\r\n", "<b>"}},         // a CR not after '>' stays text
      {"<br>\r\nx", true, {"<br>", "x"}},
      {"<a\thref=x>", true, {"<ahref=x>"}},          // dropped inside tags too
      {std::string("a\0b<i>\x1F", 7), true, {"ab", "<i>"}},
      {"\r\n\t", true, {}},                          // nothing but control bytes
      {"a\x01" "b<c\x02" "d>\x03<e>f\x04", true, {"ab", "<cd>", "<e>", "f"}},  // cut tokens end as whole ones
      {"<p>\xE6\x97\xA5\x82\xA0</p>", true, {"<p>", "\xE6\x97\xA5\x82\xA0", "</p>"}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const Tokens got = Tokenize(c.text, c.skipControl);
    EXPECT_EQ(got, c.expected) << "row " << i;
    if (!c.skipControl) {
      EXPECT_EQ(Join(got), c.text) << "row " << i;
      // The view form cuts the same tokens, appended to what is there.
      std::vector<std::string_view> views = {"keep"};
      TokenizeMarkupViews(c.text, views);
      Tokens expected = {"keep"};
      expected.insert(expected.end(), c.expected.begin(), c.expected.end());
      EXPECT_EQ(Tokens(views.begin(), views.end()), expected) << "row " << i;
    }
  }
}

// A stop byte at every place of a long run, where the walk skips eight
// bytes at a time: the run must end exactly there.
TEST(TokenizeMarkupTest, LongRunsStopAtEveryPlace) {
  for (size_t k = 0; k < 20; ++k) {
    const std::string a(k, 'a'), b(11, 'b');
    // Dropping control bytes: a tag opened, a text ended, a byte dropped.
    EXPECT_EQ(Tokenize(a + "<" + b, true), k == 0 ? Tokens{"<" + b} : (Tokens{a, "<" + b})) << k;
    EXPECT_EQ(Tokenize(a + ">" + b, true), (Tokens{a + ">", b})) << k;
    EXPECT_EQ(Tokenize(a + "\x01" + b, true), Tokens{a + b}) << k;
    EXPECT_EQ(Tokenize(a + "\x1F" + b, true), Tokens{a + b}) << k;
    EXPECT_EQ(Tokenize(a + "\x20\x80\xFF" + b, true), Tokens{a + "\x20\x80\xFF" + b}) << k;  // no stops
    // Keeping them: a control byte is text, the marks stop as before.
    EXPECT_EQ(Tokenize(a + "\x01" + b, false), Tokens{a + "\x01" + b}) << k;
    EXPECT_EQ(Tokenize(a + ">" + b, false), (Tokens{a + ">", b})) << k;
  }
}

TEST(TokenizeMarkupTest, AppendsAndIgnoresEmptyRange) {
  Tokens out = {"keep"};
  const std::string text = "<b>x";
  TokenizeMarkup(text.data(), text.data(), out, false);
  EXPECT_EQ(out, Tokens{"keep"});
  TokenizeMarkup(text, out, false);  // view overload appends as well
  EXPECT_EQ(out, (Tokens{"keep", "<b>", "x"}));
}

TEST(SplitAtTagsTest, KeepsEveryByteAndMakesNoCrToken) {
  const std::string text = std::string("<br>\r\nline\0x<i>y\r\n", 18);
  const Tokens got = Split(text);
  EXPECT_EQ(got, (Tokens{"<br>", "\r\nline" + std::string(1, '\0') + "x", "<i>", "y\r\n"}));
  EXPECT_EQ(Join(got), text);
  Tokens out = {"keep"};
  SplitAtTags(std::string_view("a>b"), out);
  EXPECT_EQ(out, (Tokens{"keep", "a>", "b"}));
  // The views cut the same way.
  std::vector<std::string_view> views;
  SplitAtTagViews(text, views);
  EXPECT_EQ(Tokens(views.begin(), views.end()), got);
}

std::vector<std::string> Views(std::string_view text) {
  std::vector<std::string_view> views;
  TokenizeMarkupViews(text, views);
  return std::vector<std::string>(views.begin(), views.end());
}

TEST(TokenizeMarkupViews, CutsAsTokenizeMarkup) {
  for (const char* text : {"", "a", "<a>", "x<b c=\"d\">y</b>z", "a>b>c", "<a\r\nb>", "<p>\r\ntext",
                           "<p>\rx", "<unterminated", "a<b<c>", "<>", "<<>>", "\0<\0>"}) {
    std::vector<std::string> expected;
    TokenizeMarkup(std::string_view(text), expected, false);
    EXPECT_EQ(Views(text), expected) << text;
  }
  // Random bytes over the characters that matter.
  std::mt19937 rng(29);
  const std::string alphabet = "<>\r\na /\"=x";
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    const int n = static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) text.push_back(alphabet[rng() % alphabet.size()]);
    std::vector<std::string> expected;
    TokenizeMarkup(text, expected, false);
    ASSERT_EQ(Views(text), expected) << text;
  }
}

// The first of two bytes at every place of texts of every length around the
// widths searched at once, from every start, high bytes around it.
TEST(FindEitherByte, FindsTheFirstOfTwoBytes) {
  for (size_t n = 0; n <= 40; ++n) {
    for (size_t at = 0; at <= n; ++at) {
      std::string text(n, '\xBE');
      if (at < n) text[at] = '>';
      if (at + 3 < n) text[at + 3] = '<';
      for (size_t from = 0; from <= n; ++from) {
        const size_t expected = at >= from ? at : (at + 3 >= from && at + 3 < n ? at + 3 : n);
        ASSERT_EQ(FindEitherByte(text.data(), from, n, '<', '>'), expected)
            << "n " << n << " at " << at << " from " << from;
      }
    }
  }
}

TEST(GetTagNameTest, Table) {
  struct Case {
    std::string token;
    bool lowerCase;
    bool ok;
    std::string name;
  };
  const Case cases[] = {
      {"<p>", false, true, "p"},
      {"</p>", false, true, "/p"},
      {"<br />", false, true, "br/"},
      {"<br/>", false, true, "br/"},
      {"<img src=\"a.png\" />", false, true, "img/"},
      {"<a b/>x/>", false, true, "a"},  // the last "/>" does not end the tag
      {"<a b/>x>", false, true, "a/"},
      {"<a />>", false, true, "a/"},
      {"<a href=\"x/y\">", false, true, "a"},  // a slash inside a value is not self-closing
      {"<!-- note -->", false, true, "!--"},
      {"<P CLASS=x>", true, true, "p"},
      {"<P CLASS=x>", false, true, "P"},
      {"<>", false, true, ""},
      {"<td colspan=2>", false, true, "td"},
      {"< p>", false, true, " p"},  // the blank right after '<' is part of the name
      {"<Hs\xC3\xA9>", true, true, "hs\xC3\xA9"},  // only A-Z are lowered
      {"p>", false, false, ""},
      {"<p", false, false, ""},
      {"", false, false, ""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    std::string name = "stale";
    EXPECT_EQ(GetTagName(c.token, name, c.lowerCase), c.ok) << "row " << i;
    EXPECT_EQ(name, c.name) << "row " << i;
  }
}

TEST(GetAttributeValueTest, Table) {
  struct Case {
    std::string tag, name;
    char quote;
    bool ok;
    std::string value;
  };
  const Case cases[] = {
      {"<img src=\"a.png\">", "src", '"', true, "a.png"},
      {"<img src = \"a.png\">", "src", '"', false, ""},  // blanks around '='
      {"<img src=\"a.png\">", "src", '\'', false, ""},   // other quote
      {"<span class='ex' rank='2'>", "rank", '\'', true, "2"},
      {"<span class=''>", "class", '\'', true, ""},
      {"<x type=\"open", "type", '"', false, ""},         // no closing quote
      {"<x\ttype=\"a\">", "type", '"', false, ""},        // tab instead of blank
      {"<x TYPE=\"a\">", "type", '"', false, ""},         // case-sensitive
      {"<x alt=\" type='v'\" type='w'>", "type", '\'', true, "v"},  // first occurrence wins
      {"<x datatype=\"a\">", "type", '"', false, ""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    std::string value = "stale";
    EXPECT_EQ(GetAttributeValue(c.tag, c.name.c_str(), value, c.quote), c.ok) << "row " << i;
    EXPECT_EQ(value, c.value) << "row " << i;
  }
}

TEST(CheckElementBalanceTest, Table) {
  struct Case {
    std::string html, open, close;
    int expected;
  };
  const Case cases[] = {
      {"<p>some words</p>", "<p>", "</p>", 0},
      {"<p>some words", "<p>", "</p>", 1},
      {"<p>one<p>two", "<p>", "</p>", 3},
      {"words</p>", "<p>", "</p>", 2},
      {"<p class=x>text</p>", "<p>", "</p>", 0},
      {"<p />", "<p>", "</p>", 0},
      {"<p class=x>", "<p>", "</p>", 1},  // no later '<': no "/>" either
      {"<p a=1><br/>", "<p>", "</p>", 1},  // the "/>" belongs to the next tag
      {"<p a=1 /><b>", "<p>", "</p>", 0},
      {"<pre>x</pre>", "<p>", "</p>", 0},
      {"<dl><dd>a<dl>", "<dl>", "</dl>", 3},
      {"", "<b>", "</b>", 0},
      {"<b>x", "", "</b>", 0},  // empty open tag: refused, not looped on
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(CheckElementBalance(c.html, c.open, c.close), c.expected) << "row " << i;
  }
}

// The tally answers as CheckElementBalance over the whole text, at every
// step of a text that grows in pieces of tags and is sometimes cut back.
TEST(ElementBalanceTallyTest, AgreesWithTheWholeTextCheck) {
  const std::string_view pieces[] = {"<p>", "</p>", "<p a=1>", "<p ", "/",    ">",
                                     "/>",  "<p />", "x",       "<",   "<br/>", "p", " "};
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 200; ++round) {
    std::string html = round % 3 == 0 ? "<p>before" : "";
    ElementBalanceTally tally("<p>", "</p>");
    for (int step = 0; step < 60; ++step) {
      if (next(12) == 0 && !html.empty()) {
        html.resize(next(static_cast<uint32_t>(html.size())));
        tally.Cut(html.size());
      } else {
        html += pieces[next(std::size(pieces))];
      }
      // Not every step is checked: what was written between checks counts too.
      if (next(3) != 0) continue;
      ASSERT_EQ(tally.Check(html), CheckElementBalance(html, "<p>", "</p>")) << html;
    }
    ASSERT_EQ(tally.Check(html), CheckElementBalance(html, "<p>", "</p>")) << html;
  }
  ElementBalanceTally none("", "</b>");
  EXPECT_EQ(none.Check("<b>x"), 0);
}

TEST(PrefixMediaSourcesTest, Table) {
  struct Case {
    std::string html, expected;
  };
  const Case cases[] = {
      {"<img src=\"a.png\">", "<img src=\"dic/a.png\">"},
      // Document order: an img before an embed is handled as well.
      {"<img src=\"a.png\"><embed src=\"b.wav\">", "<img src=\"dic/a.png\"><embed src=\"dic/b.wav\">"},
      {"<embed src=\"b.wav\"> <img src=\"a.png\" />",
       "<embed src=\"dic/b.wav\"> <img src=\"dic/a.png\" />"},
      {"<img alt=\"x\">", "<img alt=\"x\">"},                    // no src
      {"<img alt=\"x\">src=\"a\"", "<img alt=\"x\">src=\"a\""},  // src outside the tag
      {"<img src=\"a.png\"", "<img src=\"a.png\""},              // no '>'
      {"<IMG src=\"a.png\">", "<IMG src=\"a.png\">"},            // case-sensitive tag
      {"<img src='a.png'>", "<img src='a.png'>"},                // only the double quote
      // Absolute sources stay as they are.
      {"<img src=\"http://x/a.png\">", "<img src=\"http://x/a.png\">"},
      {"<img src=\"file:///a.png\">", "<img src=\"file:///a.png\">"},
      {"<img src=\"data:image/png;base64,AA\">", "<img src=\"data:image/png;base64,AA\">"},
      {"<img src=\"/abs/a.png\">", "<img src=\"/abs/a.png\">"},
      {"<img src=\"sub/a:b.png\">", "<img src=\"dic/sub/a:b.png\">"},  // ':' after a '/'
      {"<img src=\"1a:b.png\">", "<img src=\"dic/1a:b.png\">"},        // scheme starts with a letter
      {"<img src=\"a.png\"><img src=\"b.png\">", "<img src=\"dic/a.png\"><img src=\"dic/b.png\">"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string html = cases[i].html;
    PrefixMediaSources("dic/", html);
    EXPECT_EQ(html, cases[i].expected) << "row " << i;
  }
}

TEST(PrefixMediaSourcesTest, ManyTagsAreOnePass) {
  // 100,000 media tags, without a source and with one: each tag is looked
  // at once. (Searching from each tag to the end of the page for the next
  // tag or source, or inserting in place, took minutes on such pages.)
  constexpr int kTags = 100000;
  std::string bare, sourced, prefixed;
  for (int i = 0; i < kTags; ++i) {
    bare += "<img >";
    sourced += "<embed src=\"s.wav\">";
    prefixed += "<embed src=\"dic/s.wav\">";
  }
  const auto start = std::chrono::steady_clock::now();
  std::string html = bare;
  PrefixMediaSources("dic/", html);
  EXPECT_TRUE(html == bare);
  html = sourced;
  PrefixMediaSources("dic/", html);
  EXPECT_TRUE(html == prefixed);
  // A pass over 2.6 MB takes milliseconds, under the sanitizers too.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST(PrefixMediaSourcesTest, PrefixThatLooksLikeATagIsNotRevisited) {
  // The search resumes after the changed tag, so a prefix holding markup is
  // inserted once and never matched again.
  std::string html = "<img src=\"a\"><img src=\"b\">";
  PrefixMediaSources("<img src=\"x", html);
  EXPECT_EQ(html, "<img src=\"<img src=\"xa\"><img src=\"<img src=\"xb\">");
}

}  // namespace
