/*
 * Checks the 2010 article renderer by comparing its HTML with written-out pages, at two levels.
 * Most tests build escape text by hand and pass it to RenderBritannica2010Article, which skips the
 * book's translator and lets a case hold damaged or hostile bytes. The last fixture reads a
 * generated book through the translator and GetHTML, so the footer, the heading text and the set's
 * folder take part. The renderer looks for pictures and sounds on disk, so both fixtures write
 * media files into a temporary set folder first. Expected addresses come from InstalledFileUrl, as
 * the renderer's do: the tests pin which file is linked, not how an address is spelled.
 */
#include "readers/eb/britannica2010.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/encoding.h"
#include "readers/base/markup_safety.h"
#include "tests/fixtures/britannica2010_book.h"
#include "tests/fixtures/escape_text_fixture.h"
#include "tests/fixtures/temp_dir.h"
#include "common/markup.h"
#include "tests/support/hostile_markup.h"
#include "tests/support/live_markup.h"

using escape_fixture::End;
using escape_fixture::Esc;
using escape_fixture::EscData;

namespace {

// One tag of the article XML as the translator writes it.
std::string T(std::string_view tag) { return Esc(ESC_SMALLCAPS_IN) + std::string(tag) + Esc(ESC_SMALLCAPS_OUT); }

// The entry's first tag, which starts the article search, and the article
// tag it finds: rendering goes on after it.
const std::string kArticleStart = T("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>") + T("<article>");

// The renderer uses up the first tag just to start its search and resumes after the "<article>"
// tag, so a body placed here is handled from its first byte by the tag tables. Without the two
// leading tags the body's own first tag would be swallowed as the start of the search.
std::string Article(const std::string& body) { return kArticleStart + body + End(); }

// Opens the expected form of sound links and of movie links alike; Sound and Movie add the part in
// which the two differ.
constexpr std::string_view kSpan = "<span style=\"font-variant:normal; font-style:normal; font-weight:normal;\">";

// The frame counts open paragraphs and bold runs over the whole page text, so a case can set up an
// open "<p>" either inside its body or through the text that stood there earlier. The default lets
// the other cases leave that field out.
struct Case {
  const char* name;
  std::string body;  // between the article start and ESC_END
  std::string html;
  std::string before = {};  // the page text before the call
};

// GoogleTest builds a new fixture for each test, so files written or replacements registered by
// one test are not seen by the next. The book has no text file attached: here it only answers for
// external characters and entry links.
class Britannica2010Render : public testing::Test {
 protected:
  // The names are chosen for the branches of Rendition. "S2.WAV" has its suffix in capitals,
  // "top.jpg" lies directly in "Media" for a rendition without a type, and "ab" is shorter than
  // the four-character suffixes it is compared with. There is a still "m1.jpg" but no "m1.mpg",
  // because a movie is linked whether or not its file exists.
  void SetUp() override {
    set.Write("Media/photo/p1.jpg", "jpeg");
    set.Write("Media/photo/S2.WAV", "riff");
    set.Write("Media/sound/s1.wav", "riff");
    set.Write("Media/movie/m1.jpg", "still");
    set.Write("Media/top.jpg", "jpeg");
    set.Write("Media/ab", "x");
    set.Write("Media/full/A.gif", "gif");
  }

  // Renders the escape text from an exact-size copy, so that a read past
  // its end trips the sanitizers.
  std::string Render(const std::string& text, const std::string& before = "", int lineHeight = 18) {
    // A std::string keeps a terminating zero behind its last byte, so reading one byte too far in
    // it would go unnoticed. The vector's bytes end with the text itself.
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    std::string html = before;
    RenderBritannica2010Article(book, set.path(), ByteView(bytes.data(), bytes.size()), lineHeight, html);
    return html;
  }

  // Each case's body as an article, after the page text it gives.
  void Check(const std::vector<Case>& cases) {
    // The earlier page text is expected unchanged in front of the result, so a case also fails
    // when the renderer cuts into what was there before the call.
    for (const Case& c : cases) EXPECT_EQ(Render(Article(c.body), c.before), c.before + c.html) << c.name;
  }

  std::string Url(const std::string& relative) const { return InstalledFileUrl(set.path() + "/" + relative); }
  std::string Img(const std::string& relative) const {
    return "<img src=\"" + Url(relative) + "\" style=\"max-width:100%; \" />";
  }
  // A sound is linked without a label of its own, which gives the default "[音声]" and the marker
  // comment. Movies go through the same link function with the label "[動画]", and their form has no
  // marker.
  std::string Sound(const std::string& relative) const {
    return std::string(kSpan) + "<!-- VR_SUPPORTED_SOUND --><a href=\"" + Url(relative) + "\">[音声]</a></span>";
  }
  std::string Movie(const std::string& relative) const {
    return std::string(kSpan) + "<a href=\"" + Url(relative) + "\"><font color=\"#FF0000\">[動画]</font></a></span>";
  }

  // Must stay declared before the book: members are initialised in the order of their declaration,
  // and the book's constructor takes this folder's path.
  fixtures::ScopedTempDir set{"brit2010"};
  // The id 0x1234 comes back in the expected entry link of the Escapes test, as "VRL_00001234_".
  CBritanica2010 book{"ブリタニカ国際大百科事典", "BRICODE", 0x1234, set.path()};
};

// Every row of the article body's table, with the frame state it reads.
TEST_F(Britannica2010Render, ArticleBodyTags) {
  // In the first case the title starts at page length 1, after "a"; "Name<b>x" is appended and the
  // end tag cuts the page back to 1. With no start tag the cut goes to the length on entry, so
  // "<p>before" stays and only "a" is lost. Two open paragraphs are left alone, since a paragraph
  // is closed only when exactly one is open. The row for "<br>" writes nothing and "</br>" gives
  // the break, while "<br />" has no row and arrives through the filter for unknown tags.
  const std::vector<Case> cases = {
      {"title is cut", "a" + T("<title>") + "Name" + T("<b>") + "x" + T("</title>") + "b", "ab"},
      {"title end without start cuts to the page on entry", "a" + T("</title>") + "b", "b", "<p>before"},
      {"dropped wrappers",
       T("<gov>") + "g" + T("</gov>") + T("<parenthesis>") + "p" + T("</parenthesis>") + T("<formula>") + "f" +
           T("</formula>") + T("<vendor>") + "v" + T("</vendor>"),
       "gpfv"},
      {"subtitle", "A" + T("<subtitle>") + "s" + T("</subtitle>"), "A・s"},
      {"inline tags as written",
       T("<b>") + "b" + T("</b>") + T("<i>") + "i" + T("</i>") + T("<sup>") + "2" + T("</sup>") + T("<sub>") + "3" +
           T("</sub>"),
       "<b>b</b><i>i</i><sup>2</sup><sub>3</sub>"},
      {"paragraphs", T("<p>") + "a" + T("</p>") + T("<p align=\"center\">") + "b" + T("</p>"),
       "<p>a</p><p align=\"center\">b</p>"},
      {"font", T("<font color=\"#0000FF\">") + "c" + T("</font>"), "<font color=\"#0000FF\">c</font>"},
      {"line breaks", "a" + T("<br>") + "b" + T("</br>") + "c" + T("<br />") + "d", "ab<br />c<br />d"},
      {"tables",
       T("<table>") + T("<tr>") + T("<td>") + "1" + T("</td>") + T("</tr>") + T("</table>") +
           T("<table border=\"1\">") + T("<tr valign=\"top\">") + T("<td width=\"50\">") + "2" + T("</td>") +
           T("</tr>") + T("</table>"),
       "<table><tr><td>1</td></tr></table><table border=\"1\"><tr valign=\"top\"><td width=\"50\">2</td></tr></table>"},
      {"variant titles share a paragraph",
       T("<titleVariant variantType=\"a\">") + "A" + T("</titleVariant>") + T("<titleVariant variantType=\"b\">") +
           "B" + T("</titleVariant>") + "c",
       "<p>A<br />B<br />c"},
      {"variant title in an open paragraph", T("<titleVariant>") + "A" + T("</titleVariant>"), "A<br />", "<p>"},
      {"variant title of type s goes with its content",
       "x" + T("<titleVariant variantType=\"s\">") + "S" + T("<b>") + "bold" + T("</b>") + T("</titleVariant>") + "y",
       "xy"},
      {"life block",
       T("<life>") + T("<lifeLabel>") + "L" + T("</lifeLabel>") + T("<birth>") + "1900" + T("</birth>") + T("<death>") +
           "1990" + T("</death>") + T("</life>") + "after",
       "<p>L[生] 1900<br />[没] 1990</p>after"},
      {"life block closes the open paragraph", T("<life>") + T("<birth>") + "1900" + T("</birth>") + T("</life>"),
       "</p><p>[生] 1900<br /></p>", "<p>intro"},
      {"body closes the open paragraph", T("<p>") + "a" + T("<body>") + "b" + T("</body>"), "<p>a</p>b"},
      {"body with no paragraph open", T("<body>") + "b" + T("</body>"), "b"},
      {"body with two paragraphs open", T("<body>") + "b", "b", "<p><p>"},
      {"cross-reference list",
       T("<xrefs type=\"see\">") + T("<xref id=\"1\">") + "A" + T("</xref>") + T("<xref id=\"2\">") + "B" +
           T("</xref>") + T("</xrefs>") + T("<xref id=\"3\">") + "C" + T("</xref>"),
       "<p>→A<br />→B<br /></p>C"},
      {"article end stops the page", "a" + T("</article>") + "b" + T("<b>") + "c", "a"},
  };
  // A new frame is built for each call, so the cross-reference and title state of one case cannot
  // reach the next. Within a case it does carry over: the third reference stands after "</xrefs>"
  // and therefore gets neither arrow nor line break.
  Check(cases);
}

// Every row of the media, web-link, menu and list table.
TEST_F(Britannica2010Render, MediaMenuAndListTags) {
  // Each rendition skips ahead to this tag. A case without it would end its page there, because a
  // skip that finds no end tag stops the rendering.
  const std::string rendition = T("</rendition>");
  // The frame starts with an asset pending, so the first rendition breaks the line even without an
  // "<asset>" tag, unless the page already ends in a break. That uses the pending asset up: the
  // second picture follows directly, and only the next "<asset>" brings another break. For
  // "m1.mov" the still "m1.jpg" is shown and "m1.mpg" linked. "<letter>" without a blank does not
  // match the row "<letter " and is left to the filter, which drops it and keeps its text.
  const std::vector<Case> cases = {
      {"media elements",
       T("<media>") + T("<assembly>") + T("<credit>") + "C" + T("</credit>") + T("<comment>") + T("</comment>") +
           T("<caption>") + "P" + T("</caption>") + T("</assembly>") + T("</media>"),
       "<div><br />C<br /><br />P</div>"},
      {"photograph, its content skipped",
       "x" + T("<asset>") + T("<rendition type=\"photo\" filename=\"p1.jpg\">") + "inner" + T("<caption>") + "c" +
           rendition + "y" + T("</asset>"),
       "x<br />" + Img("Media/photo/p1.jpg") + "y"},
      {"first rendition after a line break",
       T("</br>") + T("<rendition type=\"photo\" filename=\"p1.jpg\">") + rendition,
       "<br />" + Img("Media/photo/p1.jpg")},
      {"later renditions of an asset follow on, the next asset breaks the line",
       T("<rendition type=\"photo\" filename=\"p1.jpg\">") + rendition + T("<rendition filename=\"top.jpg\">") +
           rendition + T("<asset>") + T("<rendition type=\"photo\" filename=\"p1.jpg\">") + rendition,
       "<br />" + Img("Media/photo/p1.jpg") + Img("Media/top.jpg") + "<br />" + Img("Media/photo/p1.jpg")},
      {"sound", T("<rendition type=\"sound\" filename=\"s1.wav\">") + rendition,
       "<br />" + Sound("Media/sound/s1.wav")},
      {"movie with its still", T("<rendition type=\"movie\" filename=\"m1.mov\">") + rendition,
       "<br />" + Img("Media/movie/m1.jpg") + "<br />" + Movie("Media/movie/m1.mpg")},
      {"movie without its still", T("<rendition type=\"movie\" filename=\"m2.mov\">") + rendition,
       "<br />[image file not found!!]<br />" + Movie("Media/movie/m2.mpg")},
      {"suffix in another letter case is a picture", T("<rendition type=\"photo\" filename=\"S2.WAV\">") + rendition,
       "<br />" + Img("Media/photo/S2.WAV")},
      {"name shorter than a suffix", T("<rendition filename=\"ab\">") + rendition, "<br />" + Img("Media/ab")},
      {"missing file", T("<rendition type=\"photo\" filename=\"none.jpg\">") + rendition,
       "<br />[image file not found!!]"},
      {"no file name", T("<rendition type=\"photo\">") + "skipped" + rendition + "z", "<br />[filename not found!!]z"},
      {"image map skipped", "a" + T("<imagemap id=\"m\">") + T("<area>") + "x" + T("</imagemap>") + "b", "ab"},
      {"web links",
       T("<weblinkData>") + T("<weblink href=\"http://example.com/a?b=1&c=2\">") + "Site" + T("</weblink>") +
           T("</weblinkData>"),
       "<ul><li>[WEB] <a href=\"http://example.com/a?b=1&amp;c=2\">Site</a></li></ul>"},
      {"web link that is no web address", T("<weblink href=\"javascript:alert(1)\">") + "Site" + T("</weblink>"),
       "<li>[WEB] Site</li>"},
      {"web link without attributes is no web link", T("<weblink>") + "Site" + T("</weblink>"), "Site</a></li>"},
      {"letter and formula pictures",
       T("<letter id=\"A\">") + "a" + T("</letter>") + T("<math id=\"m9\">") + "m" + T("</math>") +
           T("<letter x=\"1\">") + T("</letter>"),
       Img("Media/full/A.gif") + "a[?]m[?]"},
      {"letter without attributes is no letter", T("<letter>") + "a" + T("</letter>"), "a"},
      {"internal references",
       T("<internalRef>") + T("<browseMenuLink>") + T("<browseMenuRef>") + "R" + T("</browseMenuRef>") +
           T("</browseMenuLink>") + T("</internalRef>"),
       "<ul><li>R<br /></li></ul>"},
      {"name-value lists",
       T("<browseMenuData>") + T("<item1>") + T("<nvpair id=\"1\">") + T("<name>") + "N" + T("</name>") + T("<value>") +
           "V" + T("</value>") + T("</nvpair>") + T("</item1>") + T("</browseMenuData>") + "after",
       "<p><ul><li>N　V</li></ul></p>"},
      {"dropped references keep their text",
       T("<articleRef id=\"1\">") + "A" + T("</articleRef>") + T("<timelineLink>") + T("<timelineRef id=\"2\">") + "T" +
           T("</timelineRef>") + T("</timelineLink>") + T("<articleLink>") + "L" + T("</articleLink>"),
       "ATL"},
      {"tags nobody knows",
       T("<div class=\"k\">") + "a" + T("</div>") + T("<section>") + "b" + T("</section>") + T("<article>"),
       "<div class=\"k\">a</div>b"},
  };
  Check(cases);
}

// The set's folders are found whatever their letter case on disk.
// Markup that would load or open something by itself, each tag as the
// translator writes tags: nothing of it is live, the article's word shows.
TEST_F(Britannica2010Render, HostileTagsLeaveNothingLive) {
  hostile::ExpectInert(
      [&](const std::string& markup) {
        std::vector<std::string> tokens;
        SplitAtTags(markup, tokens);
        std::string body;
        // Each tag has to be wrapped in the tag escapes. Left as plain text its "<" would be
        // written as a reference, and the test would pass without the tag ever reaching the tables
        // or the filter.
        for (const std::string& t : tokens) body += t.starts_with('<') ? T(t) : t;
        return Render(Article(body));
      },
      {"#"});
}

// The set on disk is in capitals while the article asks in small letters, and the links must carry
// the names as they are on disk. For "m.mov" neither still nor movie exists, so only the folder
// can be resolved: the link becomes "MEDIA/PHOTO/m.mpg", with the file name as derived from the
// article.
TEST_F(Britannica2010Render, MediaFolderInAnotherLetterCase) {
  fixtures::ScopedTempDir disc("brit2010disc");
  disc.Write("MEDIA/PHOTO/P1.JPG", "jpeg");
  disc.Write("MEDIA/FULL/A.GIF", "gif");
  const std::string text =
      Article(T("<rendition type=\"photo\" filename=\"p1.jpg\">") + T("</rendition>") + T("<letter id=\"a\">") +
              T("<rendition type=\"photo\" filename=\"m.mov\">") + T("</rendition>"));
  // Render is tied to the fixture's own folder, so the call is made directly here. The book still
  // belongs to the other folder, which shows that media are looked up below the folder argument
  // alone.
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  std::string html;
  RenderBritannica2010Article(book, disc.path(), ByteView(bytes.data(), bytes.size()), 18, html);
  EXPECT_EQ(html, "<br /><img src=\"" + InstalledFileUrl(disc.path() + "/MEDIA/PHOTO/P1.JPG") +
                      "\" style=\"max-width:100%; \" /><img src=\"" +
                      InstalledFileUrl(disc.path() + "/MEDIA/FULL/A.GIF") +
                      "\" style=\"max-width:100%; \" />[image file not found!!]<br />" + std::string(kSpan) +
                      "<a href=\"" + InstalledFileUrl(disc.path() + "/MEDIA/PHOTO/m.mpg") +
                      "\"><font color=\"#FF0000\">[動画]</font></a></span>");
}

// Names from the data never lead out of the media folder, however written.
TEST_F(Britannica2010Render, MediaNamesThatWouldLeaveTheFolderAreNotFound) {
  // This file really exists where "../secret.jpg" leads from "Media". The "not found" text
  // therefore comes from the check of the name and not from an absent file.
  set.Write("secret.jpg", "x");
  set.Write("Media/full/../../secret.gif", "x");
  // All but the last hold a slash, which is enough to refuse them, "a/b.jpg" included although it
  // would stay below the folder: a value must be one plain name. ".." has no slash and depends on
  // the second half of the check, MayLeaveFolder.
  const char* const names[] = {"../secret.jpg", "a/b.jpg", "&#46;&#46;/secret.jpg", "%2e%2e/secret.jpg", ".."};
  for (const char* name : names) {
    EXPECT_EQ(Render(Article(T(std::string("<rendition filename=\"") + name + "\">") + T("</rendition>"))),
              "<br />[image file not found!!]")
        << name;
    // The type becomes a folder in the path, so it has to pass the same check as the file name,
    // even when the file name beside it is a good one.
    EXPECT_EQ(
        Render(Article(T(std::string("<rendition type=\"") + name + "\" filename=\"p1.jpg\">") + T("</rendition>"))),
        "<br />[image file not found!!]")
        << name;
    // The id is checked before ".gif" is added to it, and a refused id ends as the same "[?]" as a
    // picture that is not on disk.
    EXPECT_EQ(Render(Article(T(std::string("<letter id=\"") + name + "\">"))), "[?]") << name;
  }
  // A refused name returns before the movie branch, so no "[動画]" link follows. A plain name whose
  // still is absent, such as "m2.mov" above, does get one.
  EXPECT_EQ(Render(Article(T("<rendition filename=\"../secret.mov\">") + T("</rendition>"))),
            "<br />[image file not found!!]");
}

// These texts go to Render without the usual article start, because the search for the article is
// itself what is tested.
TEST_F(Britannica2010Render, ArticleSearch) {
  const std::string keyword = Esc(ESC_KEYWORD_IN) + "Head" + Esc(ESC_KEYWORD_OUT);
  // The search begins by taking the text of the first tag without comparing it, which is why an
  // "<article>" standing first is passed over and only the second one counts. Text and escapes met
  // on the way, such as the second keyword start, are consumed unseen. The search asks for
  // "<browseMenuData " with its blank, whereas the tag table, used once an article has begun,
  // accepts the tag without it.
  struct {
    const char* name;
    std::string text;
    std::string html;
  } cases[] = {
      {"what precedes the first tag is rendered, what follows up to the article is not",
       keyword + T("<?xml?>") + "hidden" + T("<b>") + Esc(ESC_KEYWORD_IN) + T("<article>") + "shown" + End(),
       "<b>Head</b>shown"},
      {"the first tag is passed over even when it is the article tag",
       "a" + T("<article>") + "hidden" + T("<article>") + "b" + End(), "ab"},
      {"no article tag: only what precedes the first tag", "a" + T("<article>") + "hidden" + End(), "a"},
      {"a browse-menu page is rendered from its data tag",
       "a" + T("<?xml?>") + "hidden" + T("<browseMenuData id=\"x\">") + "menu" + T("</browseMenuData>") + "after" +
           End(),
       "a<p>menu</p>"},
      {"the data tag needs its blank", "a" + T("<?xml?>") + T("<browseMenuData>") + "menu" + End(), "a"},
      {"text after the article tag's closing escape", T("<x>") + T("<article>") + Esc(ESC_SMALLCAPS_OUT) + "z" + End(),
       "z"},
  };
  for (const auto& c : cases) EXPECT_EQ(Render(c.text), c.html) << c.name;
}

TEST_F(Britannica2010Render, Escapes) {
  // The key is the two operand bytes, first byte high: A1 21 gives 0xA121. Only the narrow set
  // receives a replacement, so the wide character with the same code still comes out as "*".
  book.gaiji.narrowReplacements[0xA121] = "ā";
  // The target travels with the end of the link, so the renderer hands the rest of the text to
  // MakeLinkHtml when the link opens. The six bytes appear as twelve hex digits, 000000020010,
  // after the book's id. The length is given because a literal with zero bytes would otherwise end
  // at its first one.
  const std::string link =
      Esc(ESC_LINK_IN) + "see" + EscData(ESC_LINK_OUT, 0, std::string("\x00\x00\x00\x02\x00\x10", 6));
  // Operands are little-endian: 42 30 is U+3042 "あ", and 00 F6 01 00 is U+1F600, four bytes in
  // UTF-8. In the text run 88 9F is a Shift-JIS pair and gives "亜". B1 is no lead byte and gives
  // "±". E9 could lead a pair, but "!" is no trail byte, so it is "é" on its own. In the second
  // case the earlier "<b>" and the keyword's own make two open runs, so no "</b>" is written.
  struct {
    const char* name;
    std::string text;
    std::string html;
    std::string before = {};
  } cases[] = {
      {"only the first keyword is bold",
       Esc(ESC_KEYWORD_IN) + "A" + Esc(ESC_KEYWORD_OUT) + Esc(ESC_KEYWORD_IN) + "B" + Esc(ESC_KEYWORD_OUT) + End(),
       "<b>A</b>B"},
      {"the bold end needs exactly one bold run open", Esc(ESC_KEYWORD_IN) + "A" + Esc(ESC_KEYWORD_OUT) + End(), "<b>A",
       "<b>"},
      {"an entry link", link + End(), "<a href=\"VRL_00001234_000000020010\">see</a>"},
      {"code points",
       Esc(ESC_UTF16, "\x42\x30") + Esc(ESC_UTF16, std::string("<\0", 2)) +
           Esc(ESC_UCS4, std::string("\x00\xF6\x01\x00", 4)) + End(),
       "あ&lt;\xF0\x9F\x98\x80"},
      {"escapes the table does not list pass with their operands",
       "a" + Esc(ESC_NEWLINE, std::string(8, 'x')) + Esc(ESC_INDENT, "yy") + EscData(ESC_SOUND_OUT, 1, "zzz") +
           EscData(ESC_MEDIA_OUT, 2, "w") + Esc(ESC_ANCHOR) + Esc(ESC_SMALLCAPS_OUT) + Esc(ESC_TEXT_END) + "b" + End(),
       "ab"},
      {"text runs: Shift-JIS pairs, other bytes code page 1252, markup characters as references",
       "\x88\x9F\xB1\xE9!<i>\"&amp;" + End(), "亜±é!&lt;i&gt;&quot;&amp;"},
      {"external character with its replacement", Esc(ESC_GAIJI_NARROW, "\xA1\x21") + End(), "ā"},
      {"external character without replacement or picture folder", Esc(ESC_GAIJI_WIDE, "\xA1\x21") + End(), "*"},
  };
  for (const auto& c : cases) EXPECT_EQ(Render(c.text, c.before), c.before + c.html) << c.name;
}

TEST_F(Britannica2010Render, ExternalCharacterPictures) {
  book.gaiji.narrowGaijiFolder = "/w/gaiji_n";
  book.gaiji.wideGaijiFolder = "/w/gaiji_w";
  const std::string text = Esc(ESC_GAIJI_NARROW, "\x2A\x41") + Esc(ESC_GAIJI_WIDE, "\xB1\x2F") + End();
  // The file name is the character's code in hex. At line height 18 a narrow picture is 18 / 2 = 9
  // wide, a wide one 18, and both are 18 - 5 = 13 high.
  EXPECT_EQ(Render(text, "", 18),
            "<img src=\"/w/gaiji_n/2A41.bmp\" width=\"9\" height=\"13\" align=\"top\" alt=\"*\" />"
            "<img src=\"/w/gaiji_w/B12F.bmp\" width=\"18\" height=\"13\" align=\"top\" alt=\"*\" />");
  // The sizes are byte values: 300 / 2 = 150, 300 = 44, 295 = 39 (mod 256).
  EXPECT_EQ(Render(text, "", 300),
            "<img src=\"/w/gaiji_n/2A41.bmp\" width=\"150\" height=\"39\" align=\"top\" alt=\"*\" />"
            "<img src=\"/w/gaiji_w/B12F.bmp\" width=\"44\" height=\"39\" align=\"top\" alt=\"*\" />");
}

// Damaged escape text ends the page where the bytes end, never past them.
TEST_F(Britannica2010Render, DamagedTextEndsInsideItsBytes) {
  // ESC_END is two bytes long, so dropping the last two leaves the article unterminated. The skips
  // obey it as well: an end tag or "<article>" standing behind ESC_END is not reached, and the
  // page ends. A rendition writes its picture before it skips its content, so the picture stays
  // when the closing tag never comes. The unfinished "<p cla" does match the row "<p ", but the
  // filter writes nothing for it.
  struct {
    const char* name;
    std::string text;
    std::string html;
  } cases[] = {
      {"no ESC_END", Article("a").substr(0, Article("a").size() - 2), "a"},
      {"cut inside a tag", kArticleStart + "a" + Esc(ESC_SMALLCAPS_IN) + "<p cla", "a"},
      {"cut inside a tag escape", kArticleStart + "a" + std::string(1, '\0'), "a"},
      {"cut inside an external character", kArticleStart + "a" + Esc(ESC_GAIJI_WIDE, "\xA1"), "a"},
      {"cut inside a link end", kArticleStart + "a" + Esc(ESC_LINK_OUT, std::string("\x00\x09xx", 4)), "a"},
      {"cut inside a rendition", kArticleStart + "a" + T("<rendition filename=\"top.jpg\">") + "content",
       "a<br />" + Img("Media/top.jpg")},
      {"rendition end after ESC_END", kArticleStart + T("<rendition>") + End() + T("</rendition>") + "x",
       "<br />[filename not found!!]"},
      {"variant title end after ESC_END",
       kArticleStart + T("<titleVariant variantType=\"s\">") + End() + T("</titleVariant>") + "x", ""},
      {"article tag after ESC_END", T("<x>") + End() + T("<article>") + "x", ""},
      {"cut inside the first tag", "a" + Esc(ESC_SMALLCAPS_IN) + "<art", "a"},
  };
  for (const auto& c : cases) EXPECT_EQ(Render(c.text), c.html) << c.name;
}

// A whole article buffer of text without ESC_END, and one of tags: the walk
// ends at the end of the bytes.
TEST_F(Britannica2010Render, FullArticleBuffer) {
  std::string text = kArticleStart;
  // Fills the buffer to exactly its limit. Every "x" is expected back, so stopping even one byte
  // early would fail the comparison.
  text.resize(kBritannica2010ArticleBytes, 'x');
  EXPECT_EQ(Render(text), std::string(kBritannica2010ArticleBytes - kArticleStart.size(), 'x'));

  // Each round opens a paragraph, has the bold runs checked by the keyword end and the paragraph
  // closed by the body tag. Both balance checks thus run thousands of times on a growing page.
  std::string tags = kArticleStart;
  while (tags.size() + 12 < kBritannica2010ArticleBytes) tags += T("<p>") + Esc(ESC_KEYWORD_OUT) + T("<body>");
  tags += Esc(ESC_SMALLCAPS_IN) + "<p";
  // Brings the buffer to the exact limit, by cutting or by padding with "p", so the bytes stop
  // without ESC_END.
  tags.resize(kBritannica2010ArticleBytes, 'p');
  const std::string html = Render(tags);
  // Only the first round is compared, because the end of the page depends on where the buffer was
  // cut.
  EXPECT_EQ(html.substr(0, 7), "<p></p>");
}

// Tags and values of hostile data: nothing they carry is live in the page.
TEST_F(Britannica2010Render, HostileTagsAndValues) {
  const std::string body =
      T("<p onclick=\"alert(1)\">") + "a" + T("</p>") + T("<font style=\"background:url(http://x/)\">") + "b" +
      T("<td onmouseover=\"x()\">") + T("<table background=\"http://x/t.png\">") + T("<script>") + "c" +
      T("</script>") + T("<img src=\"http://x/i.png\" onerror=\"x()\">") + T("<iframe src=\"http://x/\">") +
      T("<a href=\"javascript:x()\">") + "d" + T("<weblink href=\"javascript:x()\" onclick=\"y()\">") + "e" +
      T("</weblink>") + T("<weblink href=\"http://x/\" onmouseover=\"y()\">") + "f" + T("</weblink>") +
      T("<rendition type=\"photo\" filename=\"none.jpg\" onload=\"x()\">") + T("</rendition>") +
      T("<rendition filename='\"><script>x()</script>.jpg\">") + T("</rendition>") +
      T("<letter id=\"\\\" onerror=\\\"x()\">") + "<script>alert(1)</script>" + T("<object data=\"x\">") +
      T("<div style=\"width:expression(x())\">") + T("<span class=\"ok\">") + "g" + T("</span>");
  const std::string html = Render(Article(body));
  EXPECT_EQ(live_markup::Problems(html), std::vector<std::string>{}) << html;
  // A renderer that dropped everything would also pass the check above. These two lines require
  // that text looking like markup is shown as text and that a harmless element is kept.
  EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(html.find("<span class=\"ok\">g</span>"), std::string::npos);
}

// A copied tag's attribute values are the book's text like any other: Shift-JIS
// pairs and code page 1252 bytes reach the UTF-8 page as their characters,
// whether the tag is copied as written or rebuilt without a dropped attribute.
TEST_F(Britannica2010Render, CopiedTagsCarryTheirAttributeValuesInUtf8) {
  // The tag is turned into UTF-8 before the filter reads it. E9 could begin a Shift-JIS pair, but
  // the quote after it is no trail byte, so it becomes "é" and the quote still closes the value.
  // The "onclick" in the second tag is there to be dropped, so that the tag has to be rebuilt.
  const std::string body = T("<span title=\"\x88\x9F\xB1\xE9\">") + "a" + T("</span>") +
                           T("<font onclick=\"x()\" face=\"\x88\x9F\">") + "b" + T("</font>");
  const std::string html = Render(Article(body));
  EXPECT_NE(html.find("<span title=\"亜±é\">a</span>"), std::string::npos) << html;
  EXPECT_NE(html.find("<font face=\"亜\">b</font>"), std::string::npos) << html;
}

// The heading line, the footer and the anchors of a page, on a book that
// cannot place the entry: the page is the footer alone.
TEST(Britannica2010, PageOfAnEntryTheBookCannotPlace) {
  fixtures::ScopedTempDir dir("brit2010page");
  CBritanica2010 book("ブリタニカ国際大百科事典 <2010>", "BRICODE", 0x1234, dir.path());
  EXPECT_FALSE(book.HasMenu());
  // The tags stand between the small-caps codes, so the class has to switch this option off for
  // itself.
  EXPECT_FALSE(book.copySmallCapsRuns);
  // Both start with content because they are treated differently: aux is replaced, even by
  // nothing, while html is only appended to.
  std::string aux = "old", html = "<!-- Vocabrine -->";
  book.GetHTML(4096, {4100}, true, 18, aux, html);
  EXPECT_EQ(aux, "");
  EXPECT_EQ(html,
            "<!-- Vocabrine --><!-- Vocabrine: END OF BODY --><div align=\"right\"><p><span style=\"font-size: "
            "x-small;\">ブリタニカ国際大百科事典 &lt;2010&gt;</span></p></div>");
  // The ids passed in are kept only while the entry is read and are cleared on leaving that block,
  // also when nothing was found. Otherwise 4100 would still be set for the next reading.
  EXPECT_TRUE(book.KeptItemIds.empty());
}

}  // namespace

namespace {

namespace b2010 = britannica2010_fixture;

// The generated book read through the EB text translator: the tags reach
// the frame as the translator writes them, and the media are the set's.
class Britannica2010Book : public testing::Test {
 protected:
  // The media folder is looked up beside the attached text file, so both are written below the
  // same set folder. When attaching fails, the assertion ends the set-up and GoogleTest does not
  // run the test body.
  void SetUp() override {
    const std::string path = set.Write("BRI2010.DAT", generated.stream);
    for (const auto& [name, bytes] : b2010::MediaFiles()) set.Write(name, bytes);
    ASSERT_TRUE(book.AttachTextFile(path, nullptr, false));
    book.SetUpBook();
  }
  std::string Url(const std::string& relative) const { return InstalledFileUrl(set.path() + "/" + relative); }
  std::string Img(const std::string& relative) const {
    return "<img src=\"" + Url(relative) + "\" style=\"max-width:100%; \" />";
  }

  b2010::Britannica2010Book generated = b2010::MakeBritannica2010Book();
  fixtures::ScopedTempDir set{"brit2010book"};
  CBritanica2010 book{std::string(b2010::kDisplayName), "BRICODE", 0x1234, set.path()};
};

TEST_F(Britannica2010Book, ArticlePage) {
  std::string aux, html = "<!-- Vocabrine -->";
  book.GetHTML(generated.entryPositions[0], {}, true, 18, aux, html);
  const std::string expected =
      "<!-- Vocabrine --><b>地球</b><p>Ａｅ<br /></p><p>太陽系の惑星</p><div><br />" + Img("Media/photo/earth.jpg") +
      "<br />写真<br />" + std::string(kSpan) + "<!-- VR_SUPPORTED_SOUND --><a href=\"" + Url("Media/sound/earth.wav") +
      "\">[音声]</a></span><br />" + Img("Media/movie/earth.jpg") + "<br />" + std::string(kSpan) + "<a href=\"" +
      Url("Media/movie/earth.mpg") + "\"><font color=\"#FF0000\">[動画]</font></a></span></div>" +
      Img("Media/full/A001.gif") +
      "<!-- Vocabrine: END OF BODY --><div align=\"right\"><p><span style=\"font-size: x-small;\">" +
      std::string(b2010::kDisplayName) + "</span></p></div>";
  EXPECT_EQ(html, expected);
  // The heading takes in the bold keyword and the variant title up to its line break, and leaves
  // out the paragraph that follows.
  EXPECT_EQ(aux, "地球Ａｅ");
  // Only the part before the first media block is checked here; the pictures and links to the
  // set's files begin after it.
  EXPECT_TRUE(live_markup::Problems(html.substr(0, html.find("<div><br />"))).empty());
}

TEST_F(Britannica2010Book, BrowseMenuPageAndPlainText) {
  std::string aux, html;
  book.GetHTML(generated.entryPositions[1], {}, false, 18, aux, html);
  // The comparison stops at the end-of-body marker, which leaves out the footer. The wide blank
  // between name and value is written for the "<value>" tag.
  EXPECT_EQ(html.substr(0, html.find("<!-- Vocabrine: END OF BODY -->")), "<b>分類</b><p><ul><li>名　値</li></ul></p>");

  // Full-text search reads the escape text itself: the words, never a tag.
  std::u16string plain;
  book.GetPlainText(generated.entryPositions[0], plain);
  const std::string text = WideToUtf8(plain);
  EXPECT_NE(text.find(b2010::kArticleWord), std::string::npos) << text;
  // The bare tag words are looked for as well as "<", so a tag that lost its brackets but left its
  // name in the search text would also be noticed.
  for (std::string_view tag : {"<", "rendition", "title", "article", "xml"}) {
    EXPECT_EQ(text.find(tag), std::string::npos) << tag << " in " << text;
  }
}

}  // namespace
