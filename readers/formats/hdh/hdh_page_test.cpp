// The page of an HDH item: text bytes, the tag table, links and pictures,
// and the page end with its title, as the page renderer's description
// gives them (dictionary id 42, the sample code).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dictionary/page_text.h"
#include "readers/formats/hdh/hdh.h"
#include "tests/support/hdh_test_support.h"
#include "tests/fixtures/sjis_text.h"

namespace {

using fixtures::ToSjis;
using hdh_test::kCode;
using hdh_test::OpenBook;

// RenderPage appends this after the page text however the text ends, so the tables below give only
// what comes before it.
const std::string kFooter = "<!-- Vocabrine: END OF BODY --><div align=\"right\"><font size=\"-1\">Sample</font></div>";

// The name follows the code with no separator. It starts with '_' and the first character of the
// picture key, so key "E77" gives "_E77.emf".
std::string Image(const std::string& name) {
  return "<img src=\"../temp/vrd_" + kCode + name + "\" style=\"max-width:100%; \" />";
}

struct Rendered {
  std::string title;
  std::string html;
};

// Each text as one item of a book, rendered.
std::vector<Rendered> RenderAll(const std::vector<std::string>& texts) {
  hdh_fixture::Book fixture = hdh_fixture::SampleBook();
  fixture.items = texts;
  OpenBook b(fixture);
  // An ASSERT_ macro returns void and so cannot stand in a function that returns a value.
  EXPECT_EQ(b.result, 0);
  std::vector<Rendered> out;
  for (size_t i = 0; i < texts.size(); ++i) {
    // Fresh strings for every item, because RenderPage appends to html and a reused one would
    // carry the earlier pages in front.
    Rendered r;
    // The key is 0x80000000 plus the index in texts, so page i belongs to text i.
    b.book->GetHTML(0x80000000 + static_cast<uint32_t>(i), {}, false, 16, r.title, r.html);
    out.push_back(r);
  }
  return out;
}

TEST(HdhPage, TextAndTags) {
  const std::string list = "<span style=\"font-family:HDHListGothic;\" >";
  struct Case {
    std::string text;
    std::string body;
  };
  // In "<<CR>" the tag text runs to the first '>' and matches nothing, so "&lt;" is written and
  // the walk resumes one byte on, where "<CR>" is skipped. Byte 0x81 before 0x20, or as the last
  // byte, has no trail byte and is converted alone. Pair 0x849F takes the list font by its lead
  // byte, 0xFA40 by being at least 0xF040. A SPECIAL tag with one quote opens no span, yet its
  // "</SPECIAL>" still writes "</span>".
  const std::vector<Case> cases = {
      {"<BODY>x</BODY>never shown", "<p>x</p>"},
      {"<TOC>a</TOC>b", "b"},
      {"<TOC>ab", ""},
      {"<CR><SBREAK 1>y<Z1>z</Z2>", "y<br />z<br />"},
      {"<SUB>1</SUB><SUP>2</SUP>", "<sup>1</sup><sup>2</sup>"},
      {"<BOLD>b</BOLD><ITALIC>i</ITALIC></BOLD>", "<b>b</b><i>i</i></b>"},
      {"<RUBI>r</RUBI>", "<span style=\"font-size:small; \">(r)</span>"},
      {"<YOMI1>y</YOMI1><YOMI2>", "y<br />&lt;YOMI2&gt;"},
      {"<EUTITLE>e</EUTITLE><BIRTH>1</BIRTH>", "e<br />1"},
      {"<bold>", "&lt;bold&gt;"},
      {"a<b", "a&lt;b"},
      {"<FOO x=\"1\">t", "&lt;FOO x=&quot;1&quot;&gt;t"},
      {"<<CR>", "&lt;"},
      {"a\\nb\\x", "a<br />b\\x"},
      {"\"&>", "&quot;&amp;&gt;"},
      {"\x82\xA0", "\u3042"},
      {"\xFA\x40", list + "\u2170</span>"},  // the IBM extension area
      {"\x84\x40\x84\x9F", "/" + list + "\u2500</span>"},
      {"\x81\x20\xB1\xA5\x81", "\uFF41 \uFF71\u30FB\uFF41"},
      {"<SPECIAL FNAME=\"" + ToSjis("HDHゴシック") + "\">x</SPECIAL>", "<span style=\"font-family:HDHGothic;\" >x</span>"},
      {"<SPECIAL FNAME=\"" + ToSjis("HDH明朝") + "\">x", "<span style=\"font-family:HDHMincho;\" >x"},
      {"<SPECIAL FNAME=\"abc\">x", "<span style=\"font-family:HDHListGothic;\" >x"},
      {"<SPECIAL FNAME=\"\">x", "<span style=\"font-family:HDHListGothic;\" >x"},
      {"<SPECIAL FNAME=\"abc>x</SPECIAL>", "x</span>"},
  };
  std::vector<std::string> texts;
  for (const Case& c : cases) texts.push_back(c.text);
  const std::vector<Rendered> pages = RenderAll(texts);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(pages[i].html, cases[i].body + kFooter) << cases[i].text;
    // No text here has a TITLE tag, so no markers are found and the title falls back to "N/A".
    EXPECT_EQ(pages[i].title, "N/A") << cases[i].text;
  }
}

TEST(HdhPage, LinksAndPictures) {
  struct Case {
    std::string text;
    std::string body;
  };
  // Opening anchors set the link and double-break flags and "</A>" leaves them as they are: a
  // second "</A>" closes the link again, and an anchor of kind A inside a link drops that link's
  // "</a>". A META tag is tested before the digit, E and J kinds, so REFID "1" followed by META
  // gives no link. The key needs 9 bytes after '#'; "12345678" has 8 and gives no image. The link
  // prefix 0000002A is dictionary id 42 in hexadecimal.
  const std::vector<Case> cases = {
      {"<A REFID=\"1234\">abc</A>", "<a href=\"VRL_0000002A_1234\">abc</a>"},
      {"<A REFID=\"A5\">x</A>", "x<br /><br />"},
      {"<A REFID=\"E77\">f</A>", Image("_E77.emf") + "f"},
      {"<A REFID=\"J12\">f</A>", Image("_J12.jpg") + "f"},
      {"<A REFID=\"x1\">", "<span style=\"color:#FF0000; \">&lt;A REFID=&quot;x1&quot;&gt;</span>"},
      {"<A REFID=\"\">", "<span style=\"color:#FF0000; \">&lt;A REFID=&quot;&quot;&gt;</span>"},
      {"<A REFID=\">", "<span style=\"color:#FF0000; \">&lt;A REFID=&quot;&gt;</span>"},
      {"<A REFID=\"12>t</A>", "t"},
      {"<A REFID=\"X\"><META #123456789>caption</A>tail", Image("_123456789.emf") + "tail"},
      {"<A REFID=\"1\"><META x>caption</A>tail", "tail"},
      {"<A REFID=\"X\"><META #12345678", ""},  // a key cut short names no picture
      {"<A REFID=\"X\"><META #I0000/..1></A>", ""},  // nor does a key that is no file name
      // After an anchor of kind A a META tag is no picture but an unknown tag.
      {"<A REFID=\"A\"><META #123456789>c</A>", "&lt;META #123456789&gt;c<br /><br />"},
      {"<A REFID=\"1\">a</A></A>", "<a href=\"VRL_0000002A_1\">a</a></a>"},
      {"</A>", ""},
      {"<A REFID=\"1\">a<A REFID=\"A\">b</A>", "<a href=\"VRL_0000002A_1\">ab<br /><br />"},
      // The locator is the book's data: escaped in the attribute.
      {"<A REFID=\"1&x<y\">t</A>", "<a href=\"VRL_0000002A_1&amp;x&lt;y\">t</a>"},
  };
  std::vector<std::string> texts;
  for (const Case& c : cases) texts.push_back(c.text);
  const std::vector<Rendered> pages = RenderAll(texts);
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(pages[i].html, cases[i].body + kFooter) << cases[i].text;
}

TEST(HdhPage, TitleAndPageEnd) {
  struct Case {
    std::string text;
    std::string title;
    std::string body;
  };
  // The title is what lies between the first opening marker and the next closing one, and it also
  // stays in the page. With "</TITLE>" ahead of "<TITLE>" there is no such pair, so both markers
  // are just removed. An empty title becomes "N/A", and tags inside a title are kept as HTML.
  const std::vector<Case> cases = {
      {"<TITLE>t</TITLE>x", "t", "<big><b>t</b></big><br />x"},
      {"<TITLE></TITLE>x", "N/A", "<big><b></b></big><br />x"},
      {"<TITLE>a</TITLE><TITLE>b</TITLE>", "a", "<big><b>a</b></big><br /><big><b>b</b></big><br />"},
      {"<TITLE>open", "N/A", "<big><b>open"},
      {"</TITLE>x<TITLE>", "N/A", "</b></big><br />x<big><b>"},
      {"<TITLE><BOLD>" + ToSjis("辞") + "</BOLD></TITLE>", "<b>辞</b>", "<big><b><b>辞</b></b></big><br />"},
  };
  std::vector<std::string> texts;
  for (const Case& c : cases) texts.push_back(c.text);
  const std::vector<Rendered> pages = RenderAll(texts);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(pages[i].title, cases[i].title) << cases[i].text;
    EXPECT_EQ(pages[i].html, cases[i].body + kFooter) << cases[i].text;
  }
}

TEST(HdhPage, UnreadableItemLeavesBothOutputs) {
  OpenBook b(hdh_fixture::SampleBook());
  ASSERT_EQ(b.result, 0);
  // Preset values show that GetHTML returned before RenderPage, which would clear the title and
  // append at least the footer.
  std::string title = "kept", html = "kept";
  for (uint32_t id : {0x80000000u + 3, 0x800000u + 9000, 5u, 0x7FFFFFu}) {
    b.book->GetHTML(id, {}, false, 16, title, html);
    EXPECT_EQ(title, "kept") << id;
    EXPECT_EQ(html, "kept") << id;
  }
  // HTML before the call stays in front; the title of this item is taken.
  b.book->GetHTML(1, {}, false, 16, title, html);
  // The title is replaced while html is appended to.
  EXPECT_EQ(title, "言葉");
  EXPECT_TRUE(html.starts_with("kept<p><big><b>言葉</b></big><br />"));
}

TEST(HdhPage, PlainTextStopsBeforeTheFooter) {
  OpenBook b(hdh_fixture::SampleBook());
  ASSERT_EQ(b.result, 0);
  std::u16string text;
  b.book->GetPlainText(0x80000001, text);
  // Without this check an empty text would pass the next one.
  EXPECT_NE(text.find(u"ことのは"), std::u16string::npos);
  // "Sample" is the book title that the footer shows.
  EXPECT_EQ(text.find(u"Sample"), std::u16string::npos);
}

}  // namespace
