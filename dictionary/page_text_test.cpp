#include "dictionary/page_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/encoding.h"

namespace {

const std::string kStart = "</head><body><!-- Vocabrine -->";

TEST(PageTextTest, HeadingText) {
  struct Case {
    std::string body;
    std::string heading;
  } cases[] = {
      {"ab<i>c</i>d</p>xy", "abcd"},
      {"a\r\nb<br />c", "ab"},
      {"a<br>b<BR />c<br/>d</p>e", "abcd"},  // only the exact forms end the line
      {"<b>apple</b> [名]<br />more", "apple [名]"},
      {"x<img src=\"x.tiff\">y", "x*y"},
      {"x<img src=\"g/A121.bmp\" height=\"13\" alt=\"*\" />y", "x*y"},  // an external character
      {"x<img src=\"photo.jpg\" />y<img src=\"a\" alt=\"**\" />z", "xyz"},
      {"&amp;<!-- entry 1 -->z", "&amp;z"},
      {"ab<span", "ab"},  // unfinished tag ends the scan
  };
  for (const Case& c : cases) {
    std::string out = "pre:";
    ExtractHeadingText("<html><head>" + kStart + c.body, out);
    EXPECT_EQ(out, "pre:" + c.heading) << c.body;
  }
  std::string out = "kept";
  ExtractHeadingText("<p>no marker</p>", out);
  EXPECT_EQ(out, "kept");
}

std::string Page(const std::string& body) { return "<html><head><title>a b</title>" + kStart + body; }

TEST(PageTextTest, HighlightWords) {
  const std::string o = "<font color=#FF0000>", c = "</font>";
  struct Case {
    std::string word, body, want;
  } cases[] = {
      {"ｗｏｒｄ", "Word, WORD, ｗｏｒｄ.", o + "Word" + c + ", " + o + "WORD" + c + ", " + o + "ｗｏｒｄ" + c + "."},
      {"abc", "a<b>b</b>c", o + "a<b>b</b>c" + c},
      {"abc", "<B>abc</B>", o + "<B>abc" + c + "</B>"},  // leading tag belongs to the match
      {"abc", "a<br />bc", "a<br />bc"},
      {"abc", "a<font color=red>bc</font>", "a<font color=red>bc</font>"},
      {"abc", "a<span>bc", "a<span>bc"},  // span without attributes blocks
      {"abc", "a<span class=\"k\">b</span>c", o + "a<span class=\"k\">b</span>c" + c},
      {"a&b", "a&amp;b", o + "a&amp;b" + c},
      {"a b", "a&nbsp;b", "a&nbsp;b"},
      {"a　b", "a b and a　b", o + "a b" + c + " and a　b"},
      {"aa", "aaaa", o + "aa" + c + o + "aa" + c},
      {"ab", "aab", "a" + o + "ab" + c},
      {"élan", "ÉLAN élan", o + "ÉLAN" + c + " " + o + "élan" + c},
      {"かな", "カナ かな", "カナ " + o + "かな" + c},
      {"", "abc", "abc"},
      {"a", "abc<", o + "a" + c + "bc<"},
  };
  for (const Case& k : cases) {
    std::string html = Page(k.body);
    HighlightSearchWords(k.word.c_str(), "#FF0000", html);
    EXPECT_EQ(html, Page(k.want)) << k.word << " in " << k.body;
  }
}

TEST(PageTextTest, HighlightLeavesHeadAndOddPagesAlone) {
  for (std::string html : {std::string("<html><head><title>a</title></head>no body a</html>"),
                           Page("a\xFF" "a"), Page(std::string("a\0a", 3))}) {
    std::string before = html;
    HighlightSearchWords("a", "#FF0000", html);
    EXPECT_EQ(html, before);
  }
}

TEST(PageTextTest, HighlightStaysLinearOnHostilePages) {
  // Many '<' without a closing '>', and a match at every other byte.
  std::string body;
  for (int i = 0; i < 150000; ++i) body += "<a";
  std::string html = Page(body);
  HighlightSearchWords("a", "red", html);
  EXPECT_EQ(html.size(), Page(body).size() + 150000 * std::string("<font color=red></font>").size());
  EXPECT_EQ(html.substr(html.size() - 25), "<<font color=red>a</font>");

  body.assign(300000, '<');
  html = Page(body + ">b");
  HighlightSearchWords("b", "red", html);
  EXPECT_EQ(html, Page(body + "><font color=red>b</font>"));
}

TEST(PageTextTest, HighlightTwoWordsInTurn) {
  std::string html = Page("abc");
  HighlightSearchWords("ab", "red", html);
  HighlightSearchWords("bc", "blue", html);
  // The second word runs across the first one's closing tag, never its opening.
  EXPECT_EQ(html, Page("<font color=red>a<font color=blue>b</font>c</font>"));
}

// Several words in turn, as one word at a time colours them (the second
// runs across the first one's closing tag, a shorter one nests in a longer
// one), except that a word folding as an earlier one does is coloured once
// and only the first `most` different words are coloured.
TEST(PageTextTest, HighlightAListOfWordsColoursEachDifferentWordOnce) {
  const std::string r = "<font color=red>", c = "</font>";
  struct Case {
    std::vector<std::string> words;
    size_t most;
    std::string body, want;
    size_t coloured;
  } cases[] = {
      {{"ab", "bc"}, 10, "abc", r + "a" + r + "b" + c + "c" + c, 2},
      {{"abc", "b"}, 10, "abc", r + "a" + r + "b" + c + "c" + c, 2},
      {{"word", "WORD", "ｗｏｒｄ", "word"}, 10, "a Word.", "a " + r + "Word" + c + ".", 1},
      {std::vector<std::string>(800, "a"), 10, "banana", "b" + r + "a" + c + "n" + r + "a" + c + "n" + r + "a" + c, 1},
      // (b's match begins at a's closing tag, a transparent one.)
      {{"a", "a", "b", "c"}, 2, "abc", r + "a" + r + c + "b" + c + "c", 2},
      {{"", "n", "x"}, 10, "n<br />x", r + "n" + c + "<br />" + r + "x" + c, 2},
  };
  for (const Case& k : cases) {
    std::string html = Page(k.body);
    EXPECT_EQ(HighlightSearchWordList(k.words, k.most, "red", html), k.coloured) << k.body;
    EXPECT_EQ(html, Page(k.want)) << k.body;
  }
  for (std::string html : {std::string("<html><head><title>a</title></head>no body a</html>"),
                           Page("a\xFF" "a"), Page(std::string("a\0a", 3))}) {
    std::string before = html;
    HighlightSearchWordList({"a", "b"}, 10, "red", html);
    EXPECT_EQ(html, before);
  }
}

// Different words coloured as a list give the page that colouring them one
// at a time gives, on pages of the units that make the matching differ
// (transparent and blocking tags, references, full-width forms, earlier
// colour tags).
TEST(PageTextTest, AListOfDifferentWordsColoursAsOneWordAtATime) {
  const char* pieces[] = {"a", "b", "A", "<b>", "</b>", "<br />", "&amp;", "ａ", "</font>", "<span class=\"x\">", "<", " "};
  const char* words[] = {"a", "b", "ab", "ba", "aa", "a&b", "a b", "bab"};
  uint32_t seed = 12345;
  auto next = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  // (A colour that is no plain text, and a "<" that a later tag closes,
  // make the matching read the page anew.)
  const char* colours[] = {"red", "#FF0000", "a>b", "\xC3\xA9"};
  for (int round = 0; round < 2000; ++round) {
    std::string body;
    for (uint32_t i = 0, n = 1 + next(24); i < n; ++i) body += pieces[next(std::size(pieces))];
    std::vector<std::string> list;
    for (const char* w : words) {
      if (next(2)) list.insert(list.begin() + next(static_cast<uint32_t>(list.size()) + 1), w);
    }
    const char* colour = colours[next(std::size(colours))];
    std::string oneByOne = Page(body), together = Page(body);
    for (const std::string& w : list) HighlightSearchWords(w.c_str(), colour, oneByOne);
    HighlightSearchWordList(list, list.size(), colour, together);
    ASSERT_EQ(together, oneByOne) << body << " in " << colour;

    // One word: the matches FindFoldedWord gives one after another on the
    // upper-cased page, wrapped.
    const std::string word = words[next(std::size(words))];
    std::u16string folded;
    FoldSearchWord(Utf8ToWide(word), folded);
    const std::string key = WideToUtf8(folded);
    std::string html = Page(body), want;
    std::u16string wide, upper;
    DecodeUtf8ToWide(html, wide);
    ToUpperLatin1WideCopy(wide, upper);
    const std::string copy = WideToUtf8(upper);
    size_t done = 0;
    for (size_t pos = html.find("<body>") + 6; pos < copy.size();) {
      uint32_t length = 0;
      const char* found = FindFoldedWord(copy.c_str() + pos, key.c_str(), &length);
      if (!found) break;
      const size_t start = static_cast<size_t>(found - copy.c_str());
      want += html.substr(done, start - done) + "<font color=red>" + html.substr(start, length) + "</font>";
      done = pos = start + length;
    }
    want += html.substr(done);
    HighlightSearchWords(word.c_str(), "red", html);
    ASSERT_EQ(html, want) << word << " in " << body;
  }
}

TEST(PageTextTest, FindFoldedWordUnits) {
  struct Case {
    const char* text;
    const char* word;
    int at;  // -1: no match
    uint32_t length;
  } cases[] = {
      {"AAB", "AB", 1, 2},
      {"X<B>AB</B>", "AB", 1, 5},
      {"A&LT;B", "A<B", 0, 6},
      {"&QUOT;", "\"", 0, 6},
      {"&amp;", "&AMP;", -1, 0},  // not upper-cased: not an entity unit
      {"\xEF\xBD\x81" "B", "AB", 0, 4},  // full-width small a stands for A
      {"A<", "A<", -1, 0},
      {"", "A", -1, 0},
      {"A", "", -1, 0},
  };
  for (const Case& c : cases) {
    uint32_t length = 0;
    const char* found = FindFoldedWord(c.text, c.word, &length);
    EXPECT_EQ(found ? static_cast<int>(found - c.text) : -1, c.at) << c.text;
    if (found) {
      EXPECT_EQ(length, c.length) << c.text;
    }
  }
}

TEST(PageTextTest, FoldingAndUpperCase) {
  std::u16string out = u"stale";
  FoldSearchWord(u"\u3000ａＺ！～\u00e9\u00f7\u00ff\u00fe\u30a2", out);
  EXPECT_EQ(out, u" AZ!~\u00c9\u00f7\u00ff\u00de\u30a2");
  ToUpperLatin1WideCopy(u"az\u00e0\u00f6\u00f8\u00fe\u00f7\u00ff\u00b5\uff41", out);
  EXPECT_EQ(out, u"AZ\u00c0\u00d6\u00d8\u00de\u00f7\u00ff\u00b5\uff41");
}

TEST(PageTextTest, CopyrightFooter) {
  std::string html = "<p>x</p>";
  AppendCopyrightFooter("", html);
  EXPECT_EQ(html,
            "<p>x</p><!-- Vocabrine: END OF BODY --><div align=\"right\"><p><span "
            "style=\"font-size: x-small;\"></span></p></div>");
  html.clear();
  // A title is text, whatever it holds.
  AppendCopyrightFooter("(c) <b>Q</b> & \"R\"", html);
  EXPECT_NE(html.find(">(c) &lt;b&gt;Q&lt;/b&gt; &amp; &quot;R&quot;</span>"), std::string::npos) << html;
}

TEST(PageTextTest, AddingToAnEntrysFooter) {
  const std::string footed = "<p>x</p><!-- Vocabrine: END OF BODY --><div align=\"right\"><p><span "
                             "style=\"font-size: x-small;\">Title</span></p></div>";
  const std::string ownLine = "<div align=\"right\"><p><span style=\"font-size: x-small;\">（p）</span></p></div>";
  const struct {
    std::string html;
    size_t entryStart;
    std::string added;
  } cases[] = {
      // In the footer's own line, after the title.
      {footed, 0,
       "<p>x</p><!-- Vocabrine: END OF BODY --><div align=\"right\"><p><span "
       "style=\"font-size: x-small;\">Title（p）</span></p></div>"},
      // An entry without that footer: a line of its own.
      {"<p>x</p>", 0, "<p>x</p>" + ownLine},
      {"<p>x</p><div>own footer</div>", 0, "<p>x</p><div>own footer</div>" + ownLine},
      // The footer before the entry belongs to the entry before it.
      {footed, footed.size(), footed + ownLine},
  };
  for (const auto& c : cases) {
    std::string html = c.html;
    AppendToEntryFooter("（p）", c.entryStart, html);
    EXPECT_EQ(html, c.added) << c.html;
  }
}

TEST(PageTextTest, UnescapeWide) {
  struct Case {
    std::u16string in, out;
  } cases[] = {
      {u"&lt;b&gt;", u"<b>"},
      {u"&AMP; & x", u"&AMP; & x"},
      {u"&amp;quot;", u"&quot;"},
      {u"&quot;q&quot;&amp", u"\"q\"&amp"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    std::u16string out = u"stale";
    UnescapeHtmlWide(c.in, out);
    EXPECT_EQ(out, c.out);
  }
}

}  // namespace
