// The page renderer: each pass as rows of wiki text and what it becomes,
// each linear pass against a literal in-place form of its rule on random
// texts, the frame on whole pages, and hostile pages.
#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "common/html_escape.h"
#include "common/markup.h"
#include "readers/formats/wikipedia/wikipedia_dump.h"
#include "tests/fixtures/wiki_dump.h"
#include "tests/support/hostile_markup.h"
#include "tests/support/live_markup.h"

namespace {

using Dump = CVRWikipediaDump;

// One case of a pass: the text handed in and the whole text expected back. Both are owned strings
// because some rows are built at run time from constants such as kBox.
struct Row {
  std::string in;
  std::string out;
};

// Runs a pass that edits its argument in place. The pass gets a copy, so the failure message can
// still show the row's input, and EXPECT rather than ASSERT lets the rows after a failing one run
// too.
template <typename Pass>
void ExpectRows(const std::vector<Row>& rows, Pass pass) {
  for (const Row& row : rows) {
    std::string text = row.in;
    pass(text);
    EXPECT_EQ(text, row.out) << "input: " << row.in;
  }
}

// These constants repeat literals that the renderer keeps to itself, kBox inside ConvertHeading
// and kWikiTable in an unnamed namespace. A change to the markup there has to be made here as
// well, byte for byte.
const std::string kBox =
    "<p><table frame=below rules=none border=1 bordercolor=#A0A0A0 width=100% "
    "style=\"border-collapse:collapse; font-size:160%;\"><tr><td>";
const std::string kBoxEnd = "</td></tr></table></p>";
const std::string kWikiTable =
    "<table border=\"1\" bordercolor=\"#A0A0A0\" rules=\"all\" cellpadding=\"2\" "
    "style=\"border-collapse:collapse;\" >";

// Starts from empty HTML, so the first list line of a row finds no closing tags to join and has to
// open its own list. The table, list and heading rows wrap this in a lambda that assigns the
// result back, the form ExpectRows needs.
std::string Blocks(const std::string& text) {
  std::string html;
  Dump::ConvertBlocks(text, html);
  return html;
}

// ---- Literal forms of the rules: edit the text in place, search again --------

void LiteralQuotes(std::string& t) {
  // The longest run comes first, or the shorter ones would eat the five-quote runs. `next` leads
  // from the old position of the closing run to the byte behind the closing tags: the growth of
  // the opening plus the length of the closing. For five quotes, "<i><b>" is 1 byte longer than
  // the run and "</b></i>" has 8 bytes, giving 9; for three it is 0 + 4, for two 1 + 4.
  const struct {
    std::string run, open, close;
    size_t next;
  } subs[] = {{"'''''", "<i><b>", "</b></i>", 9}, {"'''", "<b>", "</b>", 4}, {"''", "<i>", "</i>", 5}};
  for (const auto& s : subs) {
    size_t pos = 0;
    for (;;) {
      const size_t a = t.find(s.run, pos);
      if (a == std::string::npos) break;
      const size_t b = t.find(s.run, a + s.run.size());
      if (b == std::string::npos) break;
      // The later run is replaced first, so that `a` still points at the opening run. The other
      // way round, `b` would be off by the growth of the opening tag.
      t.replace(b, s.run.size(), s.close);
      t.replace(a, s.run.size(), s.open);
      pos = b + s.next;
    }
  }
}

// The plain form of ReplaceSpans: it edits `t` itself and keeps the positions of open pairs on a
// stack. Those positions stay valid because an edit begins at the innermost open pair, behind the
// ones still on the stack. Each replacement costs a shift of the rest of the text, which is fine
// for the short random texts used here.
template <typename Rule>
void LiteralSpans(std::string& t, char open, char close, Rule rule) {
  std::vector<size_t> stack;
  size_t pos = 0;
  while (pos < t.size()) {
    if (pos + 1 < t.size() && t[pos] == open && t[pos + 1] == open) {
      stack.push_back(pos);
      pos += 2;
    } else if (pos + 1 < t.size() && t[pos] == close && t[pos + 1] == close && stack.empty()) {
      // A closing pair with nothing open stays as text, and both of its bytes are consumed
      // together. In a run of three closing brackets the third is therefore looked at alone and
      // cannot pair with the second.
      pos += 2;
    } else if (pos + 1 < t.size() && t[pos] == close && t[pos + 1] == close) {
      const size_t start = stack.back();
      stack.pop_back();
      const std::string span = t.substr(start, pos + 2 - start);
      // The walk resumes at the replacement's first byte, so brackets in it can pair with what
      // follows. In "[[a [[b]] c]]" the inner span at 4 becomes "b", the text is then "[[a b c]]",
      // and the closing pair now at 7 completes the outer span from 0, leaving "a b c".
      t.replace(start, span.size(), rule(span));
      pos = start;
    } else {
      ++pos;
    }
  }
}

// The span carries both bracket pairs, so it has at least 4 bytes and the subtraction cannot wrap.
// A colon anywhere inside, even in the label behind the bar, drops the whole link.
std::string LinkRule(const std::string& span) {
  const std::string inner = span.substr(2, span.size() - 4);
  if (inner.find(':') != std::string::npos) return "";
  const size_t bar = inner.find('|');
  return bar == std::string::npos ? inner : inner.substr(bar + 1);
}

// Restates the production rule except for the era templates, which the random pieces cannot spell.
std::string TemplateRule(const std::string& span) {
  // 9 is the length of "{{Indent|", and 11 adds the two closing braces. A span of 15 bytes,
  // "{{Indent|text}}", gives substr(9, 4), which is "text". The prefix ends in a bar, so it cannot
  // overlap the braces, and 11 bytes is the least a match can have.
  if (span.starts_with("{{Indent|")) return "<blockquote>" + span.substr(9, span.size() - 11) + "</blockquote>";
  // Seven bytes are two braces, a three-byte code and two braces. A code the lookup does not know
  // becomes one space, like other templates.
  if (span.size() == 7) {
    std::string name;
    return Dump::CountryName(span.substr(2, 3).c_str(), name) ? name : " ";
  }
  return " ";
}

// Anchors as the rule makes them, with the address kept out of later
// searches (a placeholder for "[" while the pass runs).
// A "[" whose text does not begin with a web address stays, and the search
// goes on behind it; an anchor is searched again from its own start (its
// address's "[" hidden until the end).
void LiteralExternalLinks(std::string& t) {
  size_t from = 0;
  for (;;) {
    const size_t open = t.find('[', from);
    if (open == std::string::npos) break;
    // Without a "]" ahead the pass is over, and the rest stays as it is, even when it begins with
    // a web address.
    const size_t close = t.find(']', open);
    if (close == std::string::npos) break;
    const std::string inner = t.substr(open + 1, close - open - 1);
    // Seven bytes cover "mailto:", the longest prefix. Only this copy is lowered, so the address
    // keeps its letter case in the anchor.
    std::string lower = inner.substr(0, 7);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    bool web = false;
    for (const char* prefix : {"http:", "https:", "ftp:", "mailto:", "//"}) web = web || lower.starts_with(prefix);
    if (!web) {
      from = open + 1;
      continue;
    }
    // With no space the position is npos: substr(0, npos) then takes the whole inner text as the
    // address, and the label falls back to the fixed word.
    const size_t space = inner.find(' ');
    std::string address = inner.starts_with("//") ? "https:" : "";
    AppendEscapedHtml(inner.substr(0, space), address);
    for (char& c : address) {
      if (c == '[') c = '\x04';
    }
    const std::string label = space == std::string::npos ? "外部リンク" : inner.substr(space + 1);
    t.replace(open, close - open + 1, "<a href=\"" + address + "\">" + label + "</a>");
    from = open;
  }
  for (char& c : t) {
    if (c == '\x04') c = '[';
  }
}

// Lists with one insertion per level.
void LiteralLists(std::string& line, std::string& html) {
  // Counting starts at 1: the first byte is taken for a marker without a look, so callers must
  // pass a line that begins with "*" or "#".
  size_t d = 1;
  while (d < line.size() && (line[d] == '*' || line[d] == '#')) ++d;
  const std::string text = line.substr(d);
  if (text.find_first_not_of(' ') == std::string::npos) return;
  size_t p = html.size();
  for (size_t k = 0; k < d; ++k) {
    // Both closing pairs are 10 bytes long, so stepping in front of one is the same subtraction
    // for either kind of list.
    const std::string pair = line[k] == '*' ? "</li></ul>" : "</li></ol>";
    if (p >= 10 && html.compare(p - 10, 10, pair) == 0) {
      p -= 10;
    } else {
      // An empty list goes in, and the 8 bytes of "<ul><li>" lead to the place inside its item.
      // What stands before `p` is then "<li>", no closing pair, so the deeper levels are opened
      // there too.
      html.insert(p, line[k] == '*' ? "<ul><li></li></ul>" : "<ol><li></li></ol>");
      p += 8;
    }
  }
  // Behind "<li>" the text fills the item just opened. Otherwise every level was open already, and
  // 5 bytes skip its "</li>" to add a sibling. For "* b" after "<ul><li> a</li></ul>", `p` goes
  // from 20 to 10 and the new item is inserted at 15.
  if (p >= 4 && html.compare(p - 4, 4, "<li>") == 0) html.insert(p, text);
  else html.insert(p + 5, "<li>" + text + "</li>");
}

// Joins between 1 and maxPieces pieces; maxPieces must be above zero, being a divisor. The plain
// remainder of std::mt19937, whose sequence the standard fixes, gives the same texts for a seed on
// every platform, which the library's distributions would not promise.
std::string RandomText(std::mt19937& rng, const std::vector<std::string>& pieces, int maxPieces) {
  std::string text;
  const int n = static_cast<int>(rng() % static_cast<unsigned>(maxPieces)) + 1;
  for (int k = 0; k < n; ++k) text += pieces[rng() % pieces.size()];
  return text;
}

// The uneven runs show how the three passes share the quotes. Four quotes hold no pair of three,
// so they end up as an empty italic. In "'''''a'''" the five-run has no partner, the three-run
// pairs with the end, and the two quotes left inside the bold stay as text.
TEST(WikiPasses, Quotes) {
  ExpectRows({{"'''''a'''''", "<i><b>a</b></i>"},
              {"'''a''' and ''b''", "<b>a</b> and <i>b</i>"},
              {"'''a'", "'''a'"},
              {"plain", "plain"},
              {"l'homme", "l'homme"},
              {"''''", "<i></i>"},
              {"'''''a'''", "<b>''a</b>"},
              {"''a\nb''", "<i>a\nb</i>"},
              {"''a'' ''b", "<i>a</i> ''b"},
              {"''x'' ''y'' ''z''", "<i>x</i> <i>y</i> <i>z</i>"}},
             Dump::ConvertQuotes);
}

// Nested spans are settled from the inside, so a dropped outer link takes the result of its inner
// one along. "[[[x]]]" opens at the first two brackets and closes at the first "]]". Its inner
// text "[x" then stands before the last "]", and single brackets form no pair.
TEST(WikiPasses, InternalLinksAndTemplates) {
  ExpectRows({{"[[東京]]", "東京"},
              {"[[東京都|東京]]", "東京"},
              {"[[a|b|c]]", "b|c"},
              {"[[]]", ""},
              {"[[Category:x]]", ""},
              {"[[en:Tokyo]]", ""},
              {"[[File:a.jpg|thumb|see [[b]]]]", ""},
              {"[[a [[b]] c]]", "a b c"},
              {"x]]y", "x]]y"},
              {"[[x", "[[x"},
              {"[[x]", "[[x]"},
              {"[[[x]]]", "[x]"},
              {"no links", "no links"}},
             Dump::FlattenInternalLinks);
  // Names count by bytes and by letter case: "{{TRNC}}" has 8 bytes and so is not looked up as a
  // country, and "{{indent|x}}" misses the prefix. In "{{{1}}}" the span is "{{{1}}", which turns
  // into a space and leaves the last brace over.
  ExpectRows({{"{{JPN}}", "日本"},
              {"{{jpn}}", "日本"},
              {"{{XYZ}}", " "},
              {"{{TRNC}}", " "},
              {"{{和暦|1989}}", "1989年"},
              {"{{ 和暦|1989}}", "1989年"},
              {"{{和暦}}", " "},
              {"{{和暦|1989|x}}", "1989|x年"},
              {"{{和暦2|1990}}", "1990年"},
              {"{{Indent|text}}", "<blockquote>text</blockquote>"},
              {"{{Indent|{{JPN}}}}", "<blockquote>日本</blockquote>"},
              {"{{indent|x}}", " "},
              {"{{Indent}}", " "},
              {"a{{Infobox\n|x=1\n|y=2\n}}b", "a b"},
              {"{{{1}}}", " }"},
              {"no braces", "no braces"}},
             Dump::ConvertTemplates);
  // Links are flattened before templates are converted, so the template rule sees
  // "{{lang|en|Bar}}" and replaces all of it by one space.
  std::string text = "{{lang|en|[[Foo|Bar]]}}";
  Dump::FlattenInternalLinks(text);
  Dump::ConvertTemplates(text);
  EXPECT_EQ(text, " ");
  std::string name = "kept";
  // This holds when the lookup finds nothing and also when it gives exactly this name; only a
  // different name fails it.
  EXPECT_FALSE(Dump::CountryName("TRNC", name) && name != "北キプロス・トルコ共和国");
  EXPECT_TRUE(Dump::CountryName("kor", name));
  EXPECT_EQ(name, "大韓民国");
  // A failed lookup must leave the output string alone, which is why the name found before is
  // checked once more.
  EXPECT_FALSE(Dump::CountryName("XYZ", name));
  EXPECT_EQ(name, "大韓民国");
}

TEST(WikiPasses, RedirectsAndExternalLinks) {
  ExpectRows({{"#REDIRECT Tokyo", "→ Tokyo"},
              {"#redirect Tokyo", "→ Tokyo"},
              {"#Redirect Tokyo", "→ Tokyo"},
              {"#転送 東京", "→ 東京"},
              {"#ReDirect Tokyo", "#ReDirect Tokyo"},
              {"See #REDIRECT here #REDIRECT", "See → here →"}},
             Dump::ReplaceRedirectMarkers);
  // Only a web address makes a link; any other bracketed text stays as the
  // wiki shows it, brackets included.
  ExpectRows({{"1つの子音[k]を表す", "1つの子音[k]を表す"},
              {"[/etc/hostname ホスト名]", "[/etc/hostname ホスト名]"},
              {"[http://example.com 例]", "<a href=\"http://example.com\">例</a>"},
              {"[//example.com x]", "<a href=\"https://example.com\">x</a>"},
              {"[mailto:a@b.c m]", "<a href=\"mailto:a@b.c\">m</a>"},
              {"[ftp://x y]", "<a href=\"ftp://x\">y</a>"},
              {"[:]", "[:]"},
              {"[https://x.org/]", "<a href=\"https://x.org/\">外部リンク</a>"},
              {"[HTTPS://x.org/ a b]", "<a href=\"HTTPS://x.org/\">a b</a>"},
              {"[http://x ]", "<a href=\"http://x\"></a>"},
              {"[abc]", "[abc]"},
              {"[ http://x y]", "[ http://x y]"},
              {"[]", "[]"},
              {"[htt p://x]", "[htt p://x]"},
              {"[file:///etc/passwd x]", "[file:///etc/passwd x]"},
              {"[javascript:alert(1) click]", "[javascript:alert(1) click]"},
              {"[java\tscript:alert(1) x]", "[java\tscript:alert(1) x]"},
              {"[data:text/html,x y]", "[data:text/html,x y]"},
              {"[a/b:c d]", "[a/b:c d]"},
              // A "[" that stays does not hide the links inside or after it.
              {"[a [http://x y] c]", "[a <a href=\"http://x\">y</a> c]"},
              {"[k] [http://x]", "[k] <a href=\"http://x\">外部リンク</a>"},
              {"[[http://x y]", "[<a href=\"http://x\">y</a>"},
              // As before for web addresses: no "]" after the "[" ends the pass, a
              // label may be cut by the next link, brackets may hold a line break.
              {"text [http://x", "text [http://x"},
              {"[http://a] and [http://b", "<a href=\"http://a\">外部リンク</a> and [http://b"},
              {"x ] [http://a]", "x ] <a href=\"http://a\">外部リンク</a>"},
              {"[http://a [b]", "<a href=\"http://a\">[b</a>"},
              {"[http://a [http://b] c]", "<a href=\"http://a\"><a href=\"http://b&lt;/a&gt;\">c</a>"},
              {"[http://a\nb c]", "<a href=\"http://a\nb\">c</a>"},
              {"no brackets", "no brackets"},
              // The address is an escaped attribute value.
              {"[http://x/?a=1&b=\"2\"><i>y</i>]", "<a href=\"http://x/?a=1&amp;b=&quot;2&quot;&gt;&lt;i&gt;y&lt;/i&gt;\">外部リンク</a>"}},
             Dump::ConvertExternalLinks);
}

// Each pass and its plain form get the same text and must agree byte for byte. The seed is fixed,
// so a failure comes back on the next run, and ASSERT stops at the first one, with its input in
// the message where the pass has one.
TEST(WikiPasses, LinearPassesMatchTheirLiteralRules) {
  std::mt19937 rng(28);
  // Runs of one, two and three quotes side by side add up to longer ones, so the random texts
  // reach all three run lengths and the leftovers between them.
  const std::vector<std::string> quotePieces = {"'", "''", "'''", "a", " ", "\n", "b'"};
  const std::vector<std::string> linkPieces = {"[", "[[", "]", "]]", "a", "|", ":", " ", "b"};
  // "JPN" between two pairs makes a known country, and "Indent|" behind an opening pair makes a
  // block quote. An era name must not be added here unless the plain TemplateRule above learns it.
  const std::vector<std::string> bracePieces = {"{", "{{", "}", "}}", "JPN", "Indent|", "a", "|", "x"};
  // "MailTo:" checks that letter case is ignored, and "ftp" is a near miss, as no piece begins
  // with a colon. The plain form does not call RemoveWikiMarkers, so the pieces stay free of
  // control bytes other than the line break.
  const std::vector<std::string> anchorPieces = {"[", "]", " ", "a", "b", "\n", "[a", "b]", "http://", "//", "MailTo:", "ftp"};
  for (int round = 0; round < 20000; ++round) {
    std::string text = RandomText(rng, quotePieces, 16);
    std::string expected = text;
    LiteralQuotes(expected);
    Dump::ConvertQuotes(text);
    ASSERT_EQ(text, expected);

    text = RandomText(rng, linkPieces, 24);
    expected = text;
    LiteralSpans(expected, '[', ']', LinkRule);
    // The pass overwrites `text`, so the input is kept for the message.
    std::string input = text;
    Dump::FlattenInternalLinks(text);
    ASSERT_EQ(text, expected) << "links of: " << input;

    text = RandomText(rng, bracePieces, 24);
    expected = text;
    LiteralSpans(expected, '{', '}', TemplateRule);
    input = text;
    Dump::ConvertTemplates(text);
    ASSERT_EQ(text, expected) << "templates of: " << input;

    text = RandomText(rng, anchorPieces, 16);
    expected = text;
    LiteralExternalLinks(expected);
    input = text;
    Dump::ConvertExternalLinks(text);
    ASSERT_EQ(text, expected) << "anchors of: " << input;

    // Four lines go into the same HTML, because the closing tags left by one line decide where the
    // next is inserted. The "<li>" piece can end an item's text, the case in which the following
    // item's text joins it. The comparison waits until all four lines are in.
    const std::vector<std::string> listPieces = {"*", "#", " a", "*", "<li>", " "};
    std::string html = "<p>x</p>", literalHtml = html;
    for (int line = 0; line < 4; ++line) {
      // The marker in front is put there by force, since both forms take the first byte of the
      // line for one.
      std::string l = (rng() % 2 ? "*" : "#") + RandomText(rng, listPieces, 5);
      // ConvertLists cuts the markers off the line it is given, so the plain form needs its own
      // copy.
      std::string l2 = l;
      Dump::ConvertLists(l, html);
      LiteralLists(l2, literalHtml);
    }
    ASSERT_EQ(html, literalHtml);
  }
}

// "wikitable" counts only with both quotes right around it, so "wikitable sortable" gets the plain
// table. Header lines split at "!!" alone: "! a || b" is one cell whose first bar ends the
// attributes, leaving "| b" as text. Empty pieces make no cell, and empty lines make no paragraph,
// while a line of blanks makes an empty one.
TEST(WikiBlocks, LinesAndTables) {
  ExpectRows({{"{| class=\"wikitable\"", kWikiTable},
              {"{| class=\"wikitable sortable\"", "<table>"},
              {"{|class=wikitable", "<table>"},
              {"  {|", "<table>"},
              {"text {|", "<p>text {|</p>"},
              {"|-", "<tr>"},
              {"|-\n|- style=x", "<tr></tr><tr>"},
              {"|-\n|}", "<tr></tr></table>"},
              {"|}", "</table>"},
              {"{|\n|-\n{|\n|-", "<table><tr><table></tr><tr>"},
              {"|+ Caption", "<caption> Caption</caption>"},
              {"|+", "<caption></caption>"},
              {"! a !! b", "<th> a </th><th> b</th>"},
              {"| a || b", "<td> a </td><td> b</td>"},
              {"| align=\"right\" | 5", "<td  align=\"right\" > 5</td>"},
              {"! a || b", "<th>| b</th>"},
              {"| a |||| b", "<td> a </td><td> b</td>"},
              {"|", ""},
              {"!", ""},
              {"||a", "<td >a</td>"},
              {"   plain text", "<p>plain text</p>"},
              {"   ", "<p></p>"},
              {"", ""},
              {"a\n\n\nb", "<p>a</p><p>b</p>"},
              {"----", "<p>----</p>"},
              {"\tx", "<p>\tx</p>"},
              // Cell attributes pass the filter.
              {"| onclick=\"x()\" style=\"background:url(y)\" align=left | 5", "<td align=\"left\"> 5</td>"},
              {"| a>b | c", "<td> c</td>"}},
             [](std::string& text) { text = Blocks(text); });
}

// A definition line joins a list only if the HTML ends with the closing tags of its own depth. For
// "::b" then ":c" the tail "</dl>" matches and "c" enters the outer list; for ":a" then "::b" the
// longer tail does not match, so a new list starts. An empty line between two items leaves the
// list open, but a line of blanks writes a paragraph and so ends it.
TEST(WikiBlocks, Lists) {
  // Nine markers: one "<dl>" for the first and a "<dd><dl>" for each of the other eight, closed in
  // reverse.
  const std::string deepOpen = "<dl><dd><dl><dd><dl><dd><dl><dd><dl><dd><dl><dd><dl><dd><dl><dd><dl>";
  const std::string deepTail =
      "</dl></dd></dl></dd></dl></dd></dl></dd></dl></dd></dl></dd></dl></dd></dl></dd></dl>";
  ExpectRows({{"; Term\n: Meaning", "<dl><dt><b> Term</b></dt><dd> Meaning</dd></dl>"},
              {":a\n::b", "<dl><dd>a</dd></dl><dl><dd><dl><dd>b</dd></dl></dd></dl>"},
              {"::b\n:c", "<dl><dd><dl><dd>b</dd></dl></dd><dd>c</dd></dl>"},
              {"* a\n* b", "<ul><li> a</li><li> b</li></ul>"},
              {"* a\n** b\n* c", "<ul><li> a<ul><li> b</li></ul></li><li> c</li></ul>"},
              {"* a\n*# b", "<ul><li> a<ol><li> b</li></ol></li></ul>"},
              {"# a\n* b", "<ol><li> a</li></ol><ul><li> b</li></ul>"},
              {"** x", "<ul><li><ul><li> x</li></ul></li></ul>"},
              {";", "<dl><dt><b></b></dt></dl>"},
              {":", "<dl><dd></dd></dl>"},
              {"*\n#\n*  \n## ", ""},
              {"* a\n*\n* b", "<ul><li> a</li><li> b</li></ul>"},
              {"*  a", "<ul><li>  a</li></ul>"},
              {"; term : meaning", "<dl><dt><b> term : meaning</b></dt></dl>"},
              {":;x", "<dl><dd>;x</dd></dl>"},
              {"*;x", "<ul><li>;x</li></ul>"},
              {"* a\n: b", "<ul><li> a</li></ul><dl><dd> b</dd></dl>"},
              {"* a\npara\n* b", "<ul><li> a</li></ul><p>para</p><ul><li> b</li></ul>"},
              {"* a\n   \n* b", "<ul><li> a</li></ul><p></p><ul><li> b</li></ul>"},
              {"* a\n\n* b", "<ul><li> a</li><li> b</li></ul>"},
              {"* a\n== h ==\n* b", "<ul><li> a</li></ul>" + kBox + " h " + kBoxEnd + "<ul><li> b</li></ul>"},
              {":::::::::", deepOpen + "<dd></dd>" + deepTail}},
             [](std::string& text) { text = Blocks(text); });
  // An item whose text ends in "<li>" takes the next item's text.
  std::string html;
  // The second item is placed by looking at the bytes in front of the closing pair. Here they are
  // the "<li>" of the first item's text, which looks like an item just opened, so no new item is
  // made. The plain form has the same test, which keeps the two equal on random lines.
  std::string line = "* x<li>";
  Dump::ConvertLists(line, html);
  line = "* y";
  Dump::ConvertLists(line, html);
  EXPECT_EQ(html, "<ul><li> x<li> y</li></ul>");
}

// The closing marks are the last run as long as the opening. In "== A ===" the last "==" begins at
// byte 6, so one "=" stays in the text. In "=== A ==" the only "===" is the opening itself, so
// nothing is cut off the end.
TEST(WikiBlocks, Headings) {
  const std::string l3 = "<p><span style=\"font-weight:bold; font-size:130%; \">";
  // Used for the six-mark row: from five marks on, the size no longer changes.
  const std::string l5 = "<p><span style=\"font-weight:bold; font-size:110%; \">";
  ExpectRows({{"== History ==", kBox + " History " + kBoxEnd},
              {"=== Early life ===", l3 + " Early life </span></p>"},
              {"==== Four ====", "<p><span style=\"font-weight:bold; font-size:120%; \"> Four </span></p>"},
              {"= Title =", kBox + " Title " + kBoxEnd},
              {"====== Deep ======", l5 + " Deep </span></p>"},
              {"==", kBox + kBoxEnd},
              {"=", kBox + kBoxEnd},
              {"== History", kBox + " History" + kBoxEnd},
              {"=== A ==", l3 + " A ==</span></p>"},
              {"== A ===", kBox + " A =" + kBoxEnd},
              {"== A == B ==", kBox + " A == B " + kBoxEnd}},
             [](std::string& text) { text = Blocks(text); });
}

// ---- The frame ----------------------------------------------------------------

const std::string kHeader = "<p><span style=\"font-weight:bold; font-size:160%; \">";
// Holds the escaped form of the dump name that Render passes, so it fits only pages rendered
// through that helper.
const std::string kFooter =
    "<!-- Vocabrine: END OF BODY --><div align=\"right\"><p><span style=\"font-size: x-small;\">"
    "Wiki &amp; co</span></p></div>";

// The page element of a page with the given title and wiki text.
std::string PageOf(const std::string& title, const std::string& text) {
  return fixtures::wiki::PageXml({title, 0, text, ""}, 1);
}

std::string Render(const std::string& pageXml, std::string* title = nullptr) {
  // The title is filled beforehand, so a page without a title element shows that the caller's
  // value survives. The HTML starts empty because RenderPage appends.
  std::string t = "caller's", html;
  Dump::RenderPage(pageXml, "Wiki & co", t, html);
  if (title) *title = t;
  return html;
}

// The body of a rendered page: between the title header and the footer.
std::string Body(const std::string& html) {
  // The first "</span></p>" ends the title header and is 11 bytes long. The footer comment is
  // searched from the back, so the same words in a page's body would not cut it short.
  const size_t start = html.find("</span></p>");
  const size_t end = html.rfind("<!-- Vocabrine: END OF BODY -->");
  // A missing frame gives the whole HTML behind a "?", so the comparison fails and shows what was
  // rendered.
  if (start == std::string::npos || end == std::string::npos) return "?" + html;
  return html.substr(start + 11, end - start - 11);
}

// Runs only the gathering of the page text and the return of the protected sections. No quote,
// link, template or block pass comes between, so the rows show what those passes would be given.
std::string PageText(const std::string& wiki) {
  std::vector<std::string> tokens;
  TokenizeMarkup("<text>" + wiki + "</text>", tokens, false);
  std::string text;
  std::vector<std::string> protectedTexts;
  Dump::BuildPageText(tokens, 1, text, protectedTexts);
  Dump::RestoreProtectedSections(text, protectedTexts);
  return text;
}

// An unclosed reference swallows the rest of the text, and a tag name must match whole, so "mathx"
// is not taken for a formula. The control bytes 1 and 2 are dropped while the digits between them
// stay. That literal is split after \x01 because a hex escape would otherwise take in the zeros
// behind it.
TEST(WikiFrame, PageTextRows) {
  ExpectRows({{"a<ref>note</ref>b", "ab"},
              {"a<ref name=\"x\" />b", "ab"},
              {"a<REF>x</Ref>b", "ab"},
              {"a<ref>never closed", "a"},
              {"x<math>e^{i\\pi}</math>y", "x＜数式＞y"},
              {"a<References/>b<nowiki/>c<mathx>d", "abcd"},
              {"<b>x</b><br /><small>s</small>", "<b>x</b><br /><small>s</small>"},
              {"a<!-- hidden\n* x -->b", "ab"},
              {"VR_NO_WIKI_TAG_0000 and \x01""0000\x02", "VR_NO_WIKI_TAG_0000 and 0000"}},
             [](std::string& wiki) { wiki = PageText(wiki); });
}

TEST(WikiFrame, WholePages) {
  std::string title;
  // The title is page text in the header and in the title output.
  std::string html = Render(PageOf("AT&T", "x"), &title);
  // The title comes back already escaped, in the same form as in the header; a caller that escapes
  // it again would show the entity.
  EXPECT_EQ(title, "AT&amp;T");
  EXPECT_EQ(html, kHeader + "AT&amp;T</span></p><p>x</p>" + kFooter);
  // The first wiki line is a line like any other.
  EXPECT_EQ(Body(Render(PageOf("t", "* item"))), "<ul><li> item</li></ul>");
  // Nowiki sections come back unconverted, their tags filtered.
  EXPECT_EQ(Body(Render(PageOf("t", "<nowiki>'''x''' [[y]]</nowiki>"))), "<p>'''x''' [[y]]</p>");
  EXPECT_EQ(Body(Render(PageOf("t", "<nowiki><b>x</b></nowiki>"))), "<p><b>x</b></p>");
  EXPECT_EQ(Body(Render(PageOf("t", "<nowiki>''a''</nowiki> ''b'' <nowiki>[[c]]</nowiki>"))),
            "<p>''a'' <i>b</i> [[c]]</p>");
  EXPECT_EQ(Body(Render(PageOf("t", "<nowiki>VR_NO_WIKI_TAG_0000</nowiki>"))), "<p>VR_NO_WIKI_TAG_0000</p>");
  // Past 65,536 sections every one still comes back in its place.
  std::string many, shown;
  // The sections are numbered, so a lost, repeated or misplaced one changes the expected string.
  for (int k = 0; k < 70000; ++k) {
    many += "<nowiki>" + std::to_string(k) + "</nowiki>";
    shown += std::to_string(k);
  }
  EXPECT_EQ(Body(Render(PageOf("t", many))), "<p>" + shown + "</p>");
  // An unclosed nowiki keeps the rest of the page as text.
  const std::string unclosed = Body(Render(PageOf("t", "''a''\n<nowiki>''b''")));
  // The protected text runs on into the elements behind the page text, so only its beginning and
  // one later piece are checked, not the whole body.
  EXPECT_TRUE(unclosed.starts_with("<p><i>a</i></p><p>''b''")) << unclosed;
  EXPECT_NE(unclosed.find("0123456789abcdef"), std::string::npos) << unclosed;  // the sha1 element's text
  // No text element, or an empty one: the header and the footer only.
  EXPECT_EQ(Render("<page><title>t</title></page>"), kHeader + "t</span></p>" + kFooter);
  EXPECT_EQ(Render("<page><title>t</title><text /></page>"), kHeader + "t</span></p>" + kFooter);
  // No title: the caller's title stays, in the header too.
  EXPECT_EQ(Render("<page><text>x</text></page>", &title), kHeader + "caller's</span></p><p>x</p>" + kFooter);
  EXPECT_EQ(title, "caller's");
  // Appended to what the caller had.
  std::string twice = "before";
  Dump::RenderPage(PageOf("t", "x"), "n", title, twice);
  Dump::RenderPage(PageOf("t", "x"), "n", title, twice);
  EXPECT_EQ(twice.find("before"), 0u);
  EXPECT_EQ(twice.find(kHeader, twice.find(kHeader) + 1) > 0, true);
}

TEST(WikiFrame, HostilePagesLeaveNothingLive) {
  // Many rows aim at the places where a pass cuts through a tag. A bar inside a title attribute
  // splits a table cell there, a line break inside one starts a heading, and a bracket inside one
  // may become an anchor with quotes of its own. What the passes leave must hold nothing live once
  // the page is complete.
  const struct {
    std::string title;
    std::string text;
  } pages[] = {
      {"t", "<script>alert(1)</script>x"},
      {"t", "<span onmouseover=\"alert(1)\">x</span>"},
      {"t", "[javascript:alert(1) click] [JAVASCRIPT:x]"},
      {"t", "[http://a\"onclick=\"alert(1) x]"},
      {"t", "<span title=\"[onclick=alert(1)// x]\">y</span>"},
      {"t", "<span title=\"[x[onclick=alert(1)//]]\">y</span>"},
      {"t", "[x[onclick=alert(1)//] ]"},
      {"t", "[http://x <b title=\"a\" onclick=\"y\">z</b>]"},
      {"t", "[http://x<span title=\" onclick=alert(1) \">y</span> z]"},
      {"t", "{|\n| onclick=\"alert(1)\" | x\n| style=\"background:url(javascript:x)\" | y\n|}"},
      {"t", "{|\n| <span title=\"a|b\" onclick=x> | c\n| title=\"<nowiki>\" onclick=x \"</nowiki>\" | d\n|}"},
      {"t", "<span title=\"\n== x onclick=alert(1) ==\n\">"},
      {"</title><script>alert(1)</script>", "x"},
      {"\"><img src=x onerror=alert(1)>", "x"},
      {"t", "<nowiki><script>alert(1)</script><img src=x onerror=alert(1)></nowiki>"},
      {"t", "<div style=\"background-image:url(http://evil/)\">x</div>"},
      {"t", "<div style=\"background:u&#114;l(x)\">x</div>"},
      {"t", "<a href=\"javascript:x\">x</a><iframe src=\"http://evil/\"></iframe>"},
      {"t", "a<!-- <script>x</script> -->b<!-- unclosed <script>x</script>"},
      {"t", "{{Indent|<script>x</script>}}"},
      {"t", "<ref>a</ref><math><script>x</script></math><svg onload=x>"},
      {"t", "* <b onclick=x>a</b>\n# [javascript:x y]\n; <style>p{}</style>\n== <object>o</object> =="},
      {"t", "<<script>script>alert(1)<</script>/script>"},
  };
  for (const auto& page : pages) {
    const std::string html = Render(PageOf(page.title, page.text));
    const auto problems = live_markup::Problems(html);
    // The streamed part is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(problems.empty()) << page.title << " / " << page.text << "\n" << html << "\n" << problems.front();
  }
  // Markup that would load or open something by itself, as page text, in a
  // table cell and in a list.
  hostile::ExpectInert([](const std::string& text) { return Render(PageOf("t", text)); }, {"#", "{|\n| #\n|}", "* #"},
                       "", hostile::WithoutNul);  // a dump is XML: no zero byte
  hostile::ExpectInertStyles([](const std::string& text) { return Render(PageOf("t", text)); },
                             {"<span style=\"#\">KeptWord</span>", "{|\n| style=\"#\" | KeptWord\n|}"}, "",
                             hostile::WithoutNul);
}

TEST(WikiFrame, RandomWikiTextLeavesNothingLive) {
  // Most pieces are halves: an opening quote, a bare "<", one end of a comment. Random joins build
  // tags and attributes across them. The block markers carry their own line break, as a line's
  // kind is decided by its first byte that is no space. The bytes 1 and 2 and "0000" let the page
  // text imitate a section marker.
  const std::vector<std::string> pieces = {
      "[", "]", "[[", "]]", "{{", "}}", "'''", "''", "|", "||", "!", "\n", "\n*", "\n#", "\n;", "\n:",
      "\n=", "==", "\n{|", "\n|-", "\n|}", "\n| ", " ", "a", "http://x", "javascript:", "\"", "<",
      ">", "<b>", "</b>", "<span title=\"", "<script>", "</script>", "<nowiki>", "</nowiki>",
      "<ref>", "</ref>", "<!--", "-->", "onclick=", "style=\"", "url(", "{{Indent|", "{{JPN}}",
      "#REDIRECT", "&amp;", "&#", "\x01", "\x02", "0000"};
  std::mt19937 rng(2028);
  for (int round = 0; round < 4000; ++round) {
    const std::string text = RandomText(rng, pieces, 60);
    const std::string html = Render(PageOf("t", text));
    const auto problems = live_markup::Problems(html);
    ASSERT_TRUE(problems.empty()) << text << "\n-> " << html << "\n" << problems.front();
    // The end of the footer must be there even when the text leaves a comment, a reference or a
    // nowiki section open.
    ASSERT_TRUE(html.ends_with("</span></p></div>")) << text;
  }
}

}  // namespace
