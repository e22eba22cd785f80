// The MED2 entry renderer, tag group by tag group: each group as a golden
// table (every tag it names, with letter-case and self-closing variants
// that fall to red) in the three modes; then the cases where earlier tags
// and the output decide what a tag writes, hostile markup, and malformed
// entries.
#include "readers/idm/med2/med2_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "readers/idm/med2/med2_dictionary.h"
#include "tests/support/idm_render_support.h"
#include "tests/support/live_markup.h"

namespace {

using idm_test::GoldenRow;

// The titles built here and the Sound helper share this value, so the code inside an expected
// sound link is the same one the renderer is given.
constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr char kSource[] = "/inst/Dic/Macmillan English Dictionary 2nd Edition";

using idm_test::kKeyOpen;
using idm_test::kKeyClose;
using idm_test::kDrvOpen;
using idm_test::kDrvClose;
using idm_test::kInfOpen;
using idm_test::kInfClose;

// Written by the first PHRASE of an entry only; the list that PHRASE may open comes after it, so
// the heading stands outside that dl.
const std::string kPhraseHeading =
    "<div><span style=\"background-color:#FF9999; font-size:small; \"> PHRASE(S) </span></div>";
const std::string kRunOnHeading =
    "<div><span style=\"background-color:#FF9999; font-size:small; \"> DERIVED WORD(S) </span></div>";
const std::string kPhrasalVerbHeading =
    "<div><span style=\"background-color:#FF9999; font-size:small; \"> PHRASAL VERB(S) </span></div>";
// PHRASE-VARIANT and PV-VARIANT write this form. VARIANT writes a bare " or " and I-VARIANT an
// italic one, so they cannot share a constant.
const std::string kOr = "<span style=\"font-weight:normal; \"> or </span>";
// Carries no font-weight. The NDV span class expects this string, while the NDV tag expects one
// that also sets font-weight to normal, so the same name gives different HTML as a class and as a
// tag.
const std::string kSmallCaps = "<span style=\"font-variant:small-caps; \">";
// Only the opening half: the closing tag of SAMEAS writes the span and blockquote ends. When
// exactly one term is open, the end of that dt comes before this text.
const std::string kSameAs = "<blockquote><i>same as </i><span style=\"font-variant:small-caps; \">";
// Shared by the EXAMPLE tag and the EX span class. The tag's own closing tag ends the span, while
// the class queues that ending for the next closing span or a tag.
const std::string kExample = "<span style=\"color:#0000FF; \">";
const std::string kBlack =
    "<span style=\"font-weight:normal; font-style:normal; font-variant:normal; color:#000000; \">";
// One STAR tag writes one of these. STARS adds only a blank in front, so three STAR tags inside it
// give a blank and three stars.
const std::string kStar = "<span style=\"color:#FF0000; \">★</span>";

std::string Render(std::string_view xml, IdmMode mode) {
  // Built on the first call and reused by later ones, so anything an entry left behind in the
  // title would show up as a wrong result in a later row.
  static CVRIDM_MED2 title(8, "MED2", kSource, kCode, 1, "");
  return idm_test::RenderTitle(title, xml, mode);
}

// A tag no row takes: itself, escaped, in red.
std::string Red(std::string_view tag) { return idm_test::RedTag("<span style=\"color:#FF0000; \">", tag); }

using idm_test::Pair;

// A row for a bare tag name whose opening and closing tags both fall to red. The w between them
// stays ordinary text, which shows that an unknown element does not swallow its content.
GoldenRow RedPair(const std::string& name) {
  return {"<" + name + ">w</" + name + ">", Red("<" + name + ">") + "w" + Red("</" + name + ">")};
}
// Takes the whole tag with its brackets and attributes, where RedPair takes just a name. It
// returns a table row; the helper of the same name in idm_test returns the HTML string.
GoldenRow RedTag(const std::string& tag) { return {tag, Red(tag)}; }

// The rows one by one, and all of them as one entry.
void ExpectPart(const std::vector<GoldenRow>& rows) { idm_test::ExpectGoldenJoined(Render, rows); }

// A pronunciation link as the page links its temp sound file.
std::string Sound(const std::string& name, const std::string& label) {
  // The file name gets the prefix _S before it is linked: Sound("c.mp3", "[UK]") expects the link
  // of _Sc.mp3 with the label [UK].
  return idm_test::TempSoundLink(kCode, "_S" + name, label);
}

// A skip ends at the first exact closing token and does not count nesting. With THES inside THES,
// the inner closing tag ends the skip, so c is shown, the outer closing tag has no row and turns
// red, and d follows. A closing tag with a blank before its bracket, or in small letters, does not
// end the skip.
TEST(Med2Renderer, FrameTags) {
  // The second field of a row is the normal HTML, the third the plain-text result and the fourth
  // the index-marker result; std::nullopt fills the third where only the marker output differs.
  // The rows also run joined as one entry, so a skip that never ends cannot stand here: it would
  // swallow the rows after it.
  ExpectPart({
      {"", ""},
      {"text &amp; more\r\n", "text &amp; more\r\n"},  // text as the entry has it
      Pair("HOMOGRAPH", "", ""),
      Pair("HEAD", "", ""),
      {"<MAINENTRY>run</MAINENTRY>", "<big><b>run</b></big>", std::nullopt,
       "<big><b>" + kInfOpen + "run" + kInfClose + "</b></big>"},
      {"<MAINENTRY id=\"1\">run</MAINENTRY>", "<big><b>run</b></big>", std::nullopt,
       "<big><b>" + kInfOpen + "run" + kInfClose + "</b></big>"},
      // Skipped elements, up to the exact closing token only.
      {"<THES>a<b>c</b></THES>d", "d"},
      {"<SENSE-HEAD>a</SENSE-HEAD>d", "d"},
      {"<SUB-SENSE-HEAD>a</SUB-SENSE-HEAD>d", "d"},
      {"<XBOX kind=\"x\">a</XBOX>d", "d"},
      {"<THES>a</THES >b</thes>c</THES>d", "d"},
      {"<THES>a<THES>b</THES>c</THES>d", "c" + Red("</THES>") + "d"},
      RedTag("<mainentry>"), RedTag("<MAINENTRY/>"), RedTag("<Homograph>"), RedTag("<HEAD />"),
      RedTag("<THES/>"), RedTag("</XBOX>"),
  });
  // A skip whose closing token never comes takes the rest of the entry.
  idm_test::ExpectGolden(Render, {{"a<XBOX>b<MAINENTRY>c", "a"}, {"a<SENSE-HEAD>", "a"}});
}

// The label depends on letter case and on a complete match. A PRON that names UK first and US
// later gets [US], because US is looked for first in the whole token. The variety "us" in small
// letters, and a UK without its closing quote, match neither and get the general label.
TEST(Med2Renderer, EntryHeadTags) {
  // The folders of the path are dropped: a/b/c.mp3 and c.mp3 lead to the same link. The blanks on
  // both sides belong to the link and disappear with it when there is no usable path.
  const std::string uk = " " + Sound("c.mp3", "[UK]") + " ";
  const std::string us = " " + Sound("c.mp3", "[US]") + " ";
  // Whether a tag is self-closing is part of the match. IBOX, PRONS and STAR are taken in their
  // self-closing form, while a self-closing HOMO-NUM or a STAR without the slash falls to red.
  ExpectPart({
      Pair("HOMO-NUM", "<sup>", "</sup>"),
      {"<IBOX/>", ""},
      Pair("VARIANT", " or ", ""),
      Pair("PRONS", " /", "/"),
      {"<PRONS/>", ""},
      // The last part of the path, the variety from the whole token ("US"
      // first); nothing in plain text.
      {"<PRON path=\"a/b/c.mp3\" variety=\"UK\"/>", uk, ""},
      {"<PRON variety=\"UK\" path=\"c.mp3\" variety=\"US\">t</PRON>", us + "t", "t"},
      {"<PRON path=\"c.mp3\" variety=\"US\" x=\"variety=&quot;UK\"/>", us, ""},
      {"<PRON path=\"c.wav\" variety=\"us\" v='variety=\"UK'/>",
       " " + Sound("c.wav", "[音声]") + " ", ""},
      {"<PRON path=\"c.ogg\"/>", " " + Sound("c.ogg", "[音声]") + " ", ""},
      // No usable path: nothing, not even the blanks.
      {"<PRON>t</PRON>", "t"},
      {"<PRON path=\"\">t</PRON>", "t"},
      {"<PRON path=\"a/\"/>", ""},
      {"<PRON path=\"..\"/>", ""},
      {"<PRON path=\"a b.mp3\"/>", ""},
      {"<PRON path=\"c.mp3/>", ""},
      {"<SPOKEN-PRON/>", ""},
      Pair("BASE-FORM", "", ""),
      Pair("PART-OF-SPEECH", " ", " "),
      {"<STARS><STAR/><STAR/><STAR/></STARS>", " " + kStar + kStar + kStar},
      Pair("QUALIFIER", "<i>", "</i>"),
      Pair("DIALECT", "<span style=\"color:#FF0000; font-variant:small-caps; font-weight:normal; \">",
           "</span> "),
      Pair("HW", "<span style=\"font-variant:small-caps; font-weight:normal; \">", "</span> "),
      Pair("RESTRICTION-CLASS", "[", "] "),
      RedPair("hw"), RedTag("<Pron path=\"c.mp3\"/>"), RedTag("<STAR>"), RedTag("<HOMO-NUM/>"),
      RedTag("<VARIANT />"),
  });
}

// ENTRY gets no index markers here because it stands outside any open RUNON or PV-HEAD. Inside a
// run-on it gets the derived-word markers, inside PV-HEAD alone the key markers. Each end of ENTRY
// looks at the flags as they are at that moment, so a RUNON closed between the two ends changes or
// removes the closing marker.
TEST(Med2Renderer, PhraseRunOnAndPhrasalVerbTags) {
  // Since the rows are also joined into one entry, each heading can be expected in one row only: a
  // second PHRASE, RUNON or PV-HOMOGRAPH row would write its heading alone but not in the joined
  // run. GRAMMAR-TEXT writes both key markers even when it is empty.
  ExpectPart({
      {"<PHRASE>w</PHRASE>", kPhraseHeading + "<dl>w</dl>"},
      Pair("PHRASE-VARIANT", kOr, ""),
      Pair("PHRASE-FIRST-VARIANT", "", ""),
      {"<RUNON>w</RUNON>", kRunOnHeading + "w"},
      Pair("R-HEAD", "", "<br />"),
      Pair("ENTRY", "<b>", "</b>"),
      {"<PV-HOMOGRAPH>w</PV-HOMOGRAPH>", kPhrasalVerbHeading + "w"},
      Pair("PV-VARIANT", kOr, ""),
      Pair("SM", "", ""),
      {"<GRAMMAR-TEXT>w</GRAMMAR-TEXT>", "<b>w</b> ", std::nullopt,
       "<b>" + kKeyOpen + "w" + kKeyClose + "</b> "},
      {"<GRAMMAR-TEXT></GRAMMAR-TEXT>", "<b></b> ", std::nullopt, "<b>" + kKeyOpen + kKeyClose + "</b> "},
      Pair("PV-HEAD", "", ""),
      RedPair("phrase"), RedTag("<ENTRY/>"), RedTag("<RUNON />"), RedTag("<Pv-Head>"),
  });
}

// Rows one by one: a term one row leaves open changes the next.
TEST(Med2Renderer, SenseTags) {
  // SENSE-NUM opens a dt and leaves it open. Joined with the next row, DEFINITION would continue
  // that dt instead of opening its own, so these rows cannot be checked as one entry. In the long
  // row the number opens the term, the definition continues and closes it, and the definition in
  // the sub-sense, finding none open, opens a new one.
  idm_test::ExpectGolden(Render, {
      {"<SENSE-BODY>w</SENSE-BODY>", "<dl>w</dl>"},
      Pair("SENSE-NUM", "<dt><b>", "</b> "),
      Pair("DEFINITION", "<dt>", "</dt>"),
      Pair("SUB-SENSE-BODY", "<dd><dl>", "</dl></dd>"),
      Pair("EXAMPLES", "<dd>", "</dd>"),
      Pair("VOCAB", "<b>", "</b>"),
      Pair("QUICK-DEFINITION", "<b>", "</b>"),
      {"<SENSE-ENTRY>w</SENSE-ENTRY>", "<b>w</b> ", std::nullopt,
       "<b>" + kKeyOpen + "w" + kKeyClose + "</b> "},
      {"<SENSE-ENTRY></SENSE-ENTRY>", "<b></b> ", std::nullopt, "<b>" + kKeyOpen + kKeyClose + "</b> "},
      Pair("P-HEAD", "<b>", "</b>"),
      Pair("EXAMPLE", kExample, "</span>"),
      {"<PATTERNS-COLLOCATIONS>w</PATTERNS-COLLOCATIONS>", "<span style=\"font-weight:bold; \">w</span>: ",
       std::nullopt, "<span style=\"font-weight:bold; \">" + kKeyOpen + "w" + kKeyClose + "</span>: "},
      // A sense body with a number, a definition, examples and a sub-sense.
      {"<SENSE-BODY><SENSE-NUM>1</SENSE-NUM><DEFINITION>d</DEFINITION><EXAMPLES><EXAMPLE>e</EXAMPLE>"
       "</EXAMPLES><SUB-SENSE-BODY><DEFINITION>s</DEFINITION></SUB-SENSE-BODY></SENSE-BODY>",
       "<dl><dt><b>1</b> d</dt><dd>" + kExample + "e</span></dd><dd><dl><dt>s</dt></dl></dd></dl>"},
      RedPair("sense-body"), RedTag("<EXAMPLES/>"), RedTag("<DEFINITION />"), RedTag("<Example>"),
  });
}

// SLASH is matched by its exact beginning up to the quote after yes or no, and what follows is
// free, so an extra attribute or a self-closing slash changes nothing. Two blanks, single quotes,
// a small f or the value "No" break the match and turn the tag red. Only the "no" form writes a
// slash.
TEST(Med2Renderer, SenseLabelAndNoteTags) {
  // Unlike kSmallCaps this also sets the weight to normal, so a label inside bold text does not
  // become bold.
  const std::string smallCaps = "<span style=\"font-variant:small-caps; font-weight:normal; \">";
  // In index-marker mode GL drops the one token after it, here the text w, which is why the fourth
  // field holds an empty span.
  ExpectPart({
      {"<GL>w</GL>", kBlack + "w</span>", std::nullopt, kBlack + "</span>"},
      Pair("MULTIWORD", "", ""),
      Pair("SYNTAX-CODING", " ", " "),
      Pair("STYLE-LEVEL", " " + smallCaps, "</span> "),
      Pair("NDV", smallCaps, "</span>"),
      Pair("SC", smallCaps, "</span>"),
      Pair("SUBJECT-AREA", " <span style=\"font-variant:small-caps; color:#009900; font-weight:normal; \">",
           "</span> "),
      // SLASH by the beginning of its tag.
      {"<SLASH First=\"yes\">a</SLASH>", "a"},
      {"<SLASH First=\"yes\" x=\"1\"/>", ""},
      {"<SLASH First=\"no\">a</SLASH>", "/a"},
      {"<SLASH First=\"no\"/>", "/"},
      Pair("SENSE-INFO", "", ""), Pair("SENSE-INFO1", "", ""), Pair("ONE-BOX", "", ""),
      Pair("extra-content", "", ""), Pair("HEAD-INFO", "", ""), Pair("HEAD-INFO1", "", ""),
      Pair("HEAD-INFO2", "", ""), Pair("HEAD-INFO3", "", ""), Pair("MENU", "", ""),
      Pair("SUMMARY", "", ""), Pair("ETYMOLOGY", "", ""), Pair("USAGE-NOTE", "", ""),
      Pair("CULTURAL-NOTE", "", ""), Pair("SENSE-VARIANT", "", ""),
      RedTag("<SLASH>"), RedTag("<SLASH first=\"no\">"), RedTag("<SLASH First='no'>"),
      RedTag("<SLASH  First=\"no\">"), RedTag("<SLASH First=\"No\">"), RedPair("EXTRA-CONTENT"),
      RedPair("gl"), RedTag("<SENSE-INFO2>"), RedTag("<NDV/>"),
  });
}

// Names are compared with their letter case, so sup in small letters is red although HTML has a
// tag of that name. The tags that stand for punctuation write it at their opening and nothing at
// their closing.
TEST(Med2Renderer, TypographyTags) {
  ExpectPart({
      Pair("USAGLC", ": ", ""),
      Pair("SUP", "<sup>", "</sup>"),
      Pair("SUB", "<sub>", "</sub>"),
      Pair("ROMAN", "<i>", "</i>"),
      Pair("ITAL", "<i>", "</i>"),
      Pair("USEQ", "<b>", "</b>"),
      Pair("UKEQ", "<b>", "</b>"),
      Pair("ENC", ". ", ""),
      Pair("USAGUC", ". ", ""),
      RedPair("sup"), RedPair("Ital"), RedTag("<ENC/>"),
  });
}

// The first SEEALSO opening of an entry writes the arrow and later ones a comma, so this joined
// table can hold just one such row; a closing SEEALSO alone does not start the run. In the
// inflection row the round brackets come from INFLECTION, the blank from INFLECTION-CONTENT and
// the bold from INFLECTION-ENTRY.
TEST(Med2Renderer, CrossReferenceAndInflectionTags) {
  ExpectPart({
      Pair("XREFREDUCED", "<small>", "</small>"),
      {"<SEEALSO>w</SEEALSO>", " → " + kSmallCaps + "w</span>"},
      Pair("SEE", "<div><i>see </i>" + kSmallCaps, "</span></div>"),
      Pair("SAMEAS", kSameAs, "</span></blockquote>"),
      Pair("GREF-GROUP", "<div>", "</div>"),
      Pair("GREF-TYPE", "<i>", "</i> "),
      Pair("GREF-ENTRY", "<b>", "</b>"),
      Pair("INFLECTION-GROUP", "", ""),
      Pair("INFLECTION", "(", ")"),
      Pair("INFLECTION-TYPE", "", ""),
      Pair("INFLECTION-CONTENT", " ", ""),
      Pair("I-BASEFORM", "", ""),
      Pair("I-VARIANT", "<i> or </i>", ""),
      Pair("INFLECTION-ENTRY", "<b>", "</b>"),
      Pair("XREF-GROUP", "", ""),
      Pair("XREF-TYPE", "<i>", "</i> "),
      Pair("XREF-ENTRY", kSmallCaps, "</span>"),
      {"<INFLECTION><INFLECTION-TYPE>plural</INFLECTION-TYPE><INFLECTION-CONTENT><INFLECTION-ENTRY>"
       "mice</INFLECTION-ENTRY></INFLECTION-CONTENT></INFLECTION>",
       "(plural <b>mice</b>)"},
      {"<I-BASEFORM>a</I-BASEFORM><I-VARIANT>b</I-VARIANT>", "a<i> or </i>b"},
      RedPair("see"), RedTag("<SEEALSO/>"), RedTag("<SEEALSO />"), RedTag("<Inflection>"),
  });
}

// A span class writes its opening HTML at once and queues the closing HTML. The next closing span
// or a tag writes the whole queue, oldest first, and empties it: with BOLD inside EX, the inner
// closing tag ends both, and the outer one finds nothing left to write.
TEST(Med2Renderer, SpanClasses) {
  const struct {
    const char* cls;
    // Both are empty for classes a row takes without writing anything. Such a tag must still have
    // its row, or it would be shown in red.
    std::string open, close;
  } classes[] = {
      {"EX", kExample, "</span>"},
      {"BOLD", "<b>", "</b>"},
      {"POS", "<b>", "</b>"},
      {"VOCAB", "<b>", "</b>"},
      {"KEY", "<b>", "</b>"},
      {"KEY-REF", "<b>", "</b>"},
      {"PC", "<b>", "</b>"},
      {"DIAL", "<i>", "</i>"},
      {"REG", "<i>", "</i>"},
      {"SUP", "<sup>", "</sup>"},
      {"SUB", "<i>", "</i>"},
      {"SUBJ", kSmallCaps, "</span>"},
      {"NDV", kSmallCaps, "</span>"},
      {"U", "<u>", "</u>"},
      {"ONE-COLLOCATE", "", ""},
      {"IPA", "", ""},
      {"BOX-HW", "", ""},
  };
  std::vector<GoldenRow> rows;
  for (const auto& c : classes) {
    // The id after the class checks that a row looks only at the beginning of the tag. The quote
    // that ends the class name counts as part of that beginning: "EX BOLD" is red, and KEY cannot
    // take a KEY-REF tag.
    rows.push_back({std::string("<span class=\"") + c.cls + "\" id=\"1\">w</span>", c.open + "w" + c.close});
  }
  // A span that begins with style is copied whole, and a class after it has no effect. A red span
  // queues nothing, so its closing tag writes nothing. A self-closing span of an unknown class is
  // not red but silently dropped.
  const std::vector<GoldenRow> more = {
      {"<a class=\"VOCAB-XREF\" href=\"x\">w</a>", "<b>w</b>"},
      {"<span style=\"color:#336699\" class=\"EX\">w</span>",
       "<span style=\"color:#336699\" class=\"EX\">w</span>"},
      {"<span/>", ""},
      {"<span class=\"OTHER\"/>", ""},
      {"</span>", ""},
      // Classes that are not these exact texts, and closing tags in capitals.
      {"<span class=\"EX BOLD\">w</span>", Red("<span class=\"EX BOLD\">") + "w"},
      {"<span class='EX'>w</span>", Red("<span class='EX'>") + "w"},
      {"<span id=\"a\" class=\"EX\">w</span>", Red("<span id=\"a\" class=\"EX\">") + "w"},
      {"<span class=\"ex\">w</span>", Red("<span class=\"ex\">") + "w"},
      {"<span>w</span>", Red("<span>") + "w"},
      {"<SPAN class=\"EX\">w</SPAN>", Red("<SPAN class=\"EX\">") + "w" + Red("</SPAN>")},
  };
  rows.insert(rows.end(), more.begin(), more.end());
  // Each row that queues closing HTML also writes it out, so the queue is empty between rows and
  // the joined run gives the same text as the single ones.
  ExpectPart(rows);
}

TEST(Med2Renderer, PassThroughTags) {
  // The table tag's own attributes are replaced by this fixed set, so a border of 2 in the entry
  // comes out as 1. The tags inside the table keep theirs, as the thead and td classes in the row
  // show.
  const std::string table =
      "<blockquote><table bordercolor=\"#FF0000\" cellspacing:10; border=\"1\" rules=\"none\">";
  // The attributes of b and i are dropped, and a closing i adds a blank. For ASSET the scheme may
  // be in capitals and is written as given; a missing title leaves the label "Weblink: " without
  // text, while a missing or refused address leaves nothing at all, not even the title.
  ExpectPart({
      Pair("SENSE", "", ""),
      Pair("SUB-SENSE", "", ""),
      {"<b class=\"x\">w</b>", "<b>w</b>"},
      {"<i lang=\"la\">w</i>", "<i>w</i> "},
      Pair("p", "", "<br />"),
      {"<a href=\"x\">w</a>", "w"},
      Pair("a_link", "", ""),
      {"<table border=\"2\"><thead class=\"h\"><tr><th>f</th></tr></thead><tbody><tr><td class=\"c\">w"
       "</td></tr></tbody></table>",
       table + "<thead class=\"h\"><tr><th>f</th></tr></thead><tbody><tr><td class=\"c\">w</td></tr>"
               "</tbody></table></blockquote>"},
      // Web links: an http or https address only, address and title read as
      // a browser reads them and written escaped.
      {"<ASSET url=\"http://x.org/a\" title=\"T\"/>", "<a href=\"http://x.org/a\">Weblink: T</a>"},
      {"<ASSET url=\"HTTPS://x.org/?a=1&amp;b=2\" title=\"A &amp; B &lt;i&gt;\"/>",
       "<a href=\"HTTPS://x.org/?a=1&amp;b=2\">Weblink: A &amp; B &lt;i&gt;</a>"},
      {"<ASSET url=\"http://x.org/\"/>", "<a href=\"http://x.org/\">Weblink: </a>"},
      {"<ASSET title=\"T\"/>", ""},
      {"<ASSET url='http://x.org/'/>", ""},
      {"<ASSET url=\"\" title=\"T\"/>", ""},
      {"<ASSET url=\"ftp://x.org/\"/>", ""},
      {"<ASSET url=\"x.html\"/>", ""},
      RedTag("<ASSET url=\"http://x.org/\">"), RedTag("</ASSET>"), RedTag("<br />"), RedPair("B"),
      RedTag("<Table>"), RedTag("<td/>"),
      {"<unknown a=\"&\">w</unknown>", Red("<unknown a=\"&\">") + "w" + Red("</unknown>")},
  });
}

// What a tag writes by the flags, the lists and terms this call left open,
// the queued closings and the tokens around it. Rows are separate entries.
TEST(Med2Renderer, StatefulCases) {
  // The dt stays open for the next tag to decide: DEFINITION writes into it and closes it at its
  // own end, while EXAMPLES, SUB-SENSE-BODY, SAMEAS and the end of SENSE-BODY close it first.
  const std::string num = "<dt><b>1</b> ";
  // After num this makes two open terms, and the special case holds for exactly one. DEFINITION
  // then opens a third dt, and EXAMPLES and SAMEAS start without closing any.
  const std::string num2 = "<dt><b>2</b> ";
  // PHRASE reuses a list when exactly one is open. Inside a SENSE-BODY it writes no dl, and its
  // closing tag ends the body's list, so the later end of SENSE-BODY finds none open and writes
  // nothing. With two lists open PHRASE opens a third, and its closing tag, seeing three, leaves
  // them all open.
  idm_test::ExpectGolden(Render, {
      // Headings once per entry, each block still a block.
      {"<PHRASE>a</PHRASE><PHRASE>b</PHRASE>", kPhraseHeading + "<dl>a</dl><dl>b</dl>"},
      {"<RUNON>a</RUNON><RUNON><ENTRY>b</ENTRY></RUNON>",
       kRunOnHeading + "a<b>b</b>", std::nullopt,
       kRunOnHeading + "a<b>" + kDrvOpen + "b" + kDrvClose + "</b>"},
      {"<PV-HOMOGRAPH>a</PV-HOMOGRAPH><PV-HOMOGRAPH>b</PV-HOMOGRAPH>", kPhrasalVerbHeading + "ab"},
      // PHRASE with no, one and two lists open; /PHRASE closes only one.
      {"<SENSE-BODY><PHRASE>p</PHRASE>x</SENSE-BODY>", "<dl>" + kPhraseHeading + "p</dl>x"},
      {"<SENSE-BODY><SUB-SENSE-BODY><PHRASE>p</PHRASE>",
       "<dl><dd><dl>" + kPhraseHeading + "<dl>p"},
      {"</PHRASE>", ""},
      // SENSE-BODY with no, one and two lists open.
      {"<SENSE-BODY></SENSE-BODY>", "<dl></dl>"},
      {"<PHRASE><SENSE-BODY>s</SENSE-BODY></PHRASE>", kPhraseHeading + "<dl>s</dl>"},
      {"<SENSE-BODY><SUB-SENSE-BODY><SENSE-BODY>s</SENSE-BODY></SUB-SENSE-BODY></SENSE-BODY>",
       "<dl><dd><dl><dl>s</dl></dd>"},
      {"<DEFINITION>d</SENSE-BODY>", "<dt>d</dt>"},
      // DEFINITION, EXAMPLES, SUB-SENSE-BODY and SAMEAS with no, one and
      // two terms open.
      {"<SENSE-NUM>1</SENSE-NUM><DEFINITION>d</DEFINITION>", num + "d</dt>"},
      {"<SENSE-NUM>1</SENSE-NUM><SENSE-NUM>2</SENSE-NUM><DEFINITION>d", num + num2 + "<dt>d"},
      {"<SENSE-NUM>1</SENSE-NUM><EXAMPLES>e</EXAMPLES>", num + "</dt><dd>e</dd>"},
      {"<SENSE-NUM>1</SENSE-NUM><SENSE-NUM>2</SENSE-NUM><EXAMPLES>e", num + num2 + "<dd>e"},
      {"<SENSE-NUM>1</SENSE-NUM><SUB-SENSE-BODY>", num + "</dt><dd><dl>"},
      {"<DEFINITION>d<SAMEAS>w</SAMEAS>", "<dt>d</dt>" + kSameAs + "w</span></blockquote>"},
      {"<SENSE-NUM>1</SENSE-NUM><SENSE-NUM>2</SENSE-NUM><SAMEAS>w", num + num2 + kSameAs + "w"},
      {"<SENSE-BODY><SENSE-NUM>1</SENSE-NUM></SENSE-BODY>", "<dl>" + num + "</dt></dl>"},
      // ENTRY under each flag; the run-on wins; closing flags as they come.
      {"<PV-HEAD><ENTRY>a</ENTRY></PV-HEAD><ENTRY>b</ENTRY>", "<b>a</b><b>b</b>", std::nullopt,
       "<b>" + kKeyOpen + "a" + kKeyClose + "</b><b>b</b>"},
      {"<PV-HEAD><RUNON><ENTRY>w</ENTRY></RUNON></PV-HEAD>", kRunOnHeading + "<b>w</b>", std::nullopt,
       kRunOnHeading + "<b>" + kDrvOpen + "w" + kDrvClose + "</b>"},
      {"<RUNON><ENTRY>w</RUNON></ENTRY>", kRunOnHeading + "<b>w</b>", std::nullopt,
       kRunOnHeading + "<b>" + kDrvOpen + "w</b>"},
      {"<PV-HEAD><RUNON><ENTRY>w</RUNON></ENTRY>", kRunOnHeading + "<b>w</b>", std::nullopt,
       kRunOnHeading + "<b>" + kDrvOpen + "w" + kKeyClose + "</b>"},
      {"<RUNON><RUNON></RUNON><ENTRY>w</ENTRY>", kRunOnHeading + "<b>w</b>"},
      // MULTIWORD inside a pattern head, only for the harvest.
      {"<P-HEAD>a <MULTIWORD>b</MULTIWORD></P-HEAD><MULTIWORD>c</MULTIWORD>", "<b>a b</b>c",
       std::nullopt, "<b>a " + kKeyOpen + "b" + kKeyClose + "</b>c"},
      {"<P-HEAD>a<MULTIWORD>b</MULTIWORD><MULTIWORD>c</MULTIWORD>", "<b>abc", std::nullopt,
       "<b>a" + kKeyOpen + "b" + kKeyClose + kKeyOpen + "c" + kKeyClose},
      // GL steps over one token while marking: text, a tag, CR LF, nothing.
      {"<GL><ITAL>go</ITAL></GL>", kBlack + "<i>go</i></span>", std::nullopt, kBlack + "go</i></span>"},
      {"<GL>\r\ngo</GL>", kBlack + "\r\ngo</span>", std::nullopt, kBlack + "go</span>"},
      {"x<GL>", "x" + kBlack},
      // See-also references of an entry are one run.
      {"<SEEALSO>a</SEEALSO> <SEEALSO>b</SEEALSO><SEEALSO>c</SEEALSO>",
       " → " + kSmallCaps + "a</span> , " + kSmallCaps + "b</span>, " + kSmallCaps + "c</span>"},
      {"<SEEALSO></SEEALSO><SEEALSO ref=\"x\">b</SEEALSO>",
       " → " + kSmallCaps + "</span>, " + kSmallCaps + "b</span>"},
      {"</SEEALSO><SEEALSO>b</SEEALSO>", "</span> → " + kSmallCaps + "b</span>"},
      // Queued closings: flushed together, oldest first; dropped at the end.
      {"<span class=\"EX\">a<span class=\"BOLD\">b</span>c</span>d", kExample + "a<b>b</span></b>cd"},
      {"<span class=\"EX\">a<span class=\"IPA\">b</span>c</span>", kExample + "ab</span>c"},
      {"<span class=\"EX\">a<span class=\"X\">b</span>c</span>",
       kExample + "a" + Red("<span class=\"X\">") + "b</span>c"},
      {"<span style=\"color:red\">a</a>b</span>", "<span style=\"color:red\">a</span>b"},
      {"<span class=\"EX\"/>a</span>", kExample + "a</span>"},
      {"<span class=\"U\">a<span class=\"EX\">b", "<u>a" + kExample + "b"},
      {"<span class=\"EX\">a</SPAN>", kExample + "a" + Red("</SPAN>")},
  });
  // Two entries, each with its own headings and see-also run; queued
  // closings of the first do not reach the second.
  CVRIDM_MED2 title(8, "MED2", kSource, kCode, 1, "");
  // Leaves three kinds of state behind at its end: the phrase heading already written, a see-also
  // run begun, and a closing b still queued because the span is never closed.
  const std::string entry = "<PHRASE>p</PHRASE><SEEALSO>s</SEEALSO><span class=\"BOLD\">b";
  // Ends without a closing b, since what is still queued when the entry ends is dropped.
  const std::string expected = kPhraseHeading + "<dl>p</dl> → " + kSmallCaps + "s</span><b>b";
  // Text already on the page, to check that rendering appends and leaves what was there.
  std::string html = "page|";
  title.XMLToHTML(entry, html);
  // The closing span in front would write the first entry's b ending if the queue outlived that
  // entry. The heading and the arrow must also come again, not be left out or turned into a comma.
  title.XMLToHTML("</span>" + entry, html);
  EXPECT_EQ(html, "page|" + expected + expected);
}

// Lists and terms count what this call wrote, never what the page held
// before it.
TEST(Med2Renderer, BalanceCountsThisEntryOnly) {
  CVRIDM_MED2 title(8, "MED2", kSource, kCode, 1, "");
  // If the page's own tags were counted, the first case would find one list open and PHRASE would
  // write no dl, and in the third the end of SENSE-BODY would close a term and a list that belong
  // to the page.
  const struct {
    const char* page;
    const char* xml;
    // Only what this call appends; the check puts the page text in front of it.
    std::string added;
  } cases[] = {
      {"<dl>", "<PHRASE>p</PHRASE>", kPhraseHeading + "<dl>p</dl>"},
      {"<dl>", "<SENSE-BODY>s</SENSE-BODY>", "<dl>s</dl>"},
      {"<dl><dt>", "</SENSE-BODY>", ""},
      {"<dt>", "<DEFINITION>d", "<dt>d"},
      {"<dt>", "<EXAMPLES>", "<dd>"},
      {"<dt>", "<SAMEAS>", kSameAs},
      {"<dl><dl>", "<PHRASE>p</PHRASE>", kPhraseHeading + "<dl>p</dl>"},
  };
  for (const auto& c : cases) {
    std::string html = c.page;
    title.XMLToHTML(c.xml, html);
    EXPECT_EQ(html, c.page + c.added) << c.page << c.xml;
  }
}

// Copied tags and web links from hostile entries: nothing in the page can
// run or follow a script.
TEST(Med2Renderer, HostileMarkupStaysDead) {
  // The handlers come in varied spellings: without a blank or with a slash before the name, in
  // capitals, in single quotes or unquoted. Some addresses become a script address only once their
  // entities are read or a leading blank is ignored, so the scheme has to be judged after
  // unescaping.
  const char* const entries[] = {
      "<span style=\"color:red\" onclick=\"alert(1)\">a</span>",
      "<span style=x onmouseover=alert(1)>a</span>",
      "<span style=\"a\" \"onclick=alert(1)\">a</span>",
      "<span style=\"a\"onclick=\"alert(1)\">a</span>",
      "<span style='a' ONLOAD='x()'/>",
      ("<table><tr onmouseover=\"alert(1)\"><td background=\"javascript:alert(1)\">a</td>"
       "<th style=\"x\" onclick='a()'>b</th></tr><thead x=\"&quot;\" onfocus=\"f()\"></thead></table>"),
      "<tbody/onload=alert(1)><td/onclick=x()>",
      "<ASSET url=\"javascript:alert(1)\" title=\"x\"/>",
      "<ASSET url=\"&#106;avascript:alert(1)\"/>",
      "<ASSET url=\" JAVASCRIPT:alert(1)\"/>",
      "<ASSET url=\"data:text/html,<script>x</script>\"/>",
      "<ASSET url=\"http://a/&quot; onclick=&quot;x()\" title=\"&lt;script&gt;alert(1)&lt;/script&gt;\"/>",
      "<ASSET url=\"http://a/\" title=\"&quot;&gt;&lt;img src=x onerror=alert(1)&gt;\"/>",
      "<a class=\"VOCAB-XREF\" href=\"javascript:alert(1)\" onclick=\"x()\">a</a>",
      "<PRON path=\"&quot;onclick=&quot;x.mp3\" variety=\"UK\"/>",
      "<script>alert(1)</script><img src=x onerror=alert(1)>",
  };
  for (const char* xml : entries) {
    // Each mode can write different HTML for the same tag, PRON for one, so a clean result in one
    // mode says nothing about the others.
    for (IdmMode mode : {IdmMode::kNormal, IdmMode::kPlainText, IdmMode::kIndexMarker}) {
      const std::string html = Render(xml, mode);
      // Compared with an empty list instead of tested for emptiness, so that a failure prints the
      // problems found. The exact HTML is not fixed here.
      EXPECT_EQ(live_markup::Problems(html), std::vector<std::string>()) << xml << "\n" << html;
    }
  }
}

// Entries that are not well formed render as far as the rules reach.
TEST(Med2Renderer, MalformedEntries) {
  // A tag starts at the last opening bracket before a closing one, so in the doubled ITAL row the
  // first bracket is escaped text and the extra closing bracket passes as it is. Among closing
  // tags with nothing open, SENSE-BODY checks the balance and writes nothing, while DEFINITION,
  // SUB-SENSE-BODY, EXAMPLES and SAMEAS write their endings regardless.
  idm_test::ExpectGolden(Render, {
      {"x<cut a=\"b", "x&lt;cut a=&quot;b"},  // a tag cut off by the end is shown
      {"a>b<", "a>b&lt;"},
      {"<>", Red("<>")},
      {"< MAINENTRY>", Red("< MAINENTRY>")},
      {"</>", Red("</>")},
      {"<<ITAL>>x", "&lt;<i>>x"},
      {"<<THES>>x", "&lt;"},
      {"</SENSE-BODY></DEFINITION></SUB-SENSE-BODY></EXAMPLES></SAMEAS>",
       "</dt></dl></dd></dd></span></blockquote>"},
      {"<GL>", kBlack},
      {"<SLASH First=\"no\"", "&lt;SLASH First=&quot;no&quot;"},
  });
}

}  // namespace
