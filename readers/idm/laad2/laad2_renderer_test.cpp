// The LAAD2 entry renderer, group by group: each group of rows as golden
// entries in the three modes (each row's tags, the forms no row takes in
// red), then the cases where one tag changes what a later one writes, the
// look-aheads at the end of an entry, copied spans, and malformed entries.
// Every entry below is rendered from a "<body>" token on; the "<div>" the
// renderer opens with is checked once and left out of the other rows.
#include "readers/idm/laad2/laad2_renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "readers/idm/laad2/laad2_dictionary.h"
#include "tests/support/idm_render_support.h"
#include "tests/support/live_markup.h"

namespace {

using idm_test::GoldenRow;

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr char kSource[] = "/inst/Longman Advanced American Dictionary";

using idm_test::kKeyOpen;
using idm_test::kKeyClose;
using idm_test::kDrvOpen;
using idm_test::kDrvClose;
using idm_test::kInfOpen;
using idm_test::kInfClose;

CVRIDM_LAAD2& Title() {
  static CVRIDM_LAAD2 title(5, "LAAD2", kSource, kCode, 1, "");
  return title;
}

// The whole rendering of an entry, page prefix kept.
std::string RenderWhole(std::string_view xml, IdmMode mode, const std::string& page = "") {
  CVRIDM_LAAD2& title = Title();
  title.plainTextMode = mode == IdmMode::kPlainText;
  title.indexMarkerMode = mode == IdmMode::kIndexMarker;
  std::string html = page;
  title.XMLToHTML(xml, html);
  title.plainTextMode = title.indexMarkerMode = false;
  return html;
}

// A body's rendering without the opening "<div>".
std::string Render(std::string_view body, IdmMode mode) {
  const std::string html = RenderWhole("<body>" + std::string(body), mode);
  EXPECT_TRUE(html.starts_with("<div>")) << html;
  return html.substr(std::min<size_t>(5, html.size()));
}

void Expect(const std::vector<GoldenRow>& rows) { idm_test::ExpectGolden(Render, rows); }

// A tag no row takes: itself, escaped, in bold red.
std::string Red(std::string_view tag) {
  return idm_test::RedTag("<span style=\"color:#FF0000; font-weight:bold; \">", tag);
}

using idm_test::Pair;

GoldenRow Silent(const std::string& name) { return Pair(name, "", ""); }
GoldenRow RedPair(const std::string& name) {
  return {"<" + name + ">w</" + name + ">", Red("<" + name + ">") + "w" + Red("</" + name + ">")};
}
GoldenRow RedTag(const std::string& tag) { return {tag, Red(tag)}; }
// An element whose text becomes keyword text in the marker mode.
GoldenRow Keyed(const std::string& name, const std::string& open, const std::string& close) {
  return {"<" + name + ">w</" + name + ">", open + "w" + close, std::nullopt,
          open + kKeyOpen + "w" + kKeyClose + close};
}

std::string SoundLink(const std::string& name) {
  const bool playable = name.ends_with(".wav") || name.ends_with(".mp3");
  return std::string("<span style=\"font-variant:normal; font-style:normal; font-weight:normal;\">") +
         (playable ? "<!-- VR_SUPPORTED_SOUND -->" : "") + "<a href=\"../temp/vrd_" + kCode + name +
         "\">" + (playable ? "[音声]" : "<font color=\"#FF0000\">[音声]</font>") + "</a></span>";
}
std::string Picture(const std::string& name) {
  return "<p><img src=\"../temp/vrd_" + std::string(kCode) + name + "\" style=\"max-width:100%; \" /></p>";
}

const std::string kBlueBold = "<span style=\"color:#0000FF; font-weight:bold; \">";
const std::string kBlue = "<span style=\"color:#0000FF; \">";
const std::string kBlackNormal =
    "<span style=\"color:#000000; font-variant:normal; font-style:normal; font-weight:normal; \">";
const std::string kExample = "<span style=\"color: #0000FF; font-style:italic; \">";
const std::string kSmallCaps = "<span style=\"font-variant:small-caps; \">";
const std::string kBox =
    "<span style=\"font-variant:small-caps; font-size:small; color:#0000FF; border:1px solid #0000FF; "
    "border-color:#0000FF; \">";
const std::string kWhiteOnBlue = "<span style=\"background-color:#0099FF; color:#FFFFFF; \">";
const std::string kBlueTable =
    "<table width=\"100%\" bordercolor=\"#0099FF\" border=\"1\" rules=\"none\"><tr><td>";
const std::string kNoteBox = "<p>" + kBlueTable;
const std::string kSpokenBox =
    "<table width=\"100%\" bordercolor=\"#C00000\" border=\"1\" rules=\"none\">"
    "<tr><td bgcolor=\"#C00000\" align=\"center\"><span style=\"color:#FFFFFF; font-weight:bold; \">";
const std::string kTerm = "<dt><span style=\"color:#0000FF; font-weight:bold; margin-left:1em ; \">";
const std::string kDerived = " <span style=\"color:#0000FF; font-weight:bold; \">";

TEST(Laad2Renderer, EntryHeadTags) {
  Expect({
      {"<Entry sk_hwd_file=\"snd/pen.wav\">x</Entry>", "x"},  // the link waits for /PronCodes
      Silent("Entry"), Silent("body"), Silent("html"),
      {"<HR/>", ""}, {"<HR />", ""}, {"<?XPP pi?>", ""},
      {"<Head>w", "w"},
      {"</Head>", "</div>"},
      {"<HWD>pen</HWD>x", "x", std::nullopt, kInfOpen + "pen" + kInfClose + "x"},
      {"<HWD>pe<sup>n</sup></HWD >x", "x", std::nullopt, kInfOpen + "pen" + kInfClose + "x"},
      {"<HWD>pen<b>x", "", std::nullopt, kInfOpen + "penx"},  // no close: the rest goes
      Pair("HYPHENATION", "<b><big>", "</big></b>"),
      {"<HYPHENATION>pen·cil</HYPHENATION>", "<b><big>pen·cil</big></b>"},
      Pair("FREQ", " <span style=\"color:#0000FF; border:1px solid #0000FF; \">", "</span>"),
      Pair("ACADLIST", " <span style=\"color:#FFFFFF; background-color:#0000FF; \">", "</span>"),
      RedTag("<HR>"), RedTag("<?XPPx?>"), RedPair("entry"), RedPair("Hyphenation"), RedTag("<FREQ/>"),
  });
}

TEST(Laad2Renderer, InflectionAndHomographTags) {
  std::vector<GoldenRow> rows = {
      {"<Inflections>pl <PLURALFORM>pens</PLURALFORM>.</Inflections>", "pl <b>pens</b>."},
      Pair("PRESPART", "<b>", "</b>"), Pair("PASTTENSE", "<b>", "</b>"), Pair("PASTPART", "<b>", "</b>"),
      Pair("PASTPARTX", "<b>", "</b>"), Pair("PASTTENSEX", "<b>", "</b>"), Pair("COMP", "<b>", "</b>"),
      Pair("SUPERL", "<b>", "</b>"), Pair("T3PERSSING", "<b>", "</b>"),
      {"<PASTPART>a</PASTPARTX><PASTPARTX>b</PASTPART>", "<b>a</b><b>b</b>"},
      Silent("PRESPARTX"), Silent("T3PERSSINGX"), Silent("PTandPPX"), Silent("STRONG"),
      Pair("HOMNUM", "<sup>", "</sup>"), {"<HOMNUM/>", ""}, {"<HOMNUM />", ""},
      {"<PLURALFORM form=\"pl\">pens</PLURALFORM>", "<b>pens</b>"},
      RedPair("pluralform"), RedPair("PTandPPx"), RedTag("<COMP/>"),
  };
  Expect(rows);
}

TEST(Laad2Renderer, PronunciationTags) {
  const std::string link = SoundLink("_Spen.wav");
  Expect({
      {"<PronCodes><PRON>pen3l 3</PRON></PronCodes>", "pen<i>t</i>l <i>t</i>"},
      // A reference is copied whole, a 3 inside it stays; the esh with curl
      // becomes the plain esh, also at the start of a longer reference.
      {"<PRON>&#x2863;&amp;3&#x286;3</PRON>", "&#x2833;&amp;<i>t</i>&#x283;<i>t</i>"},
      {"<PRON>a&b3</PRON>", "a&b3"},  // no ";": the rest is copied
      {"<PRON></PRON>", ""},
      {"<PRON><b>3</b>3</PRON>", "<b>3</b>3"},  // only the one token after the tag
      {"<PRON><GEO3>x</GEO3>", Red("<GEO<i>t</i>>") + "x" + Red("</GEO3>")},
      {"<PRON>", ""},
      {"<PRON>3l</PRON>", "<i>t</i>l"},  // text, though it now begins with a tag
      // The headword's sound after the pronunciations, once; none in plain text.
      {"<Entry sk_hwd_file=\"snd/pen.wav\"><PronCodes><PRON>pen</PRON></PronCodes>|</PronCodes>",
       "pen" + link + "|", "pen|"},
      {"<Entry sk_hwd_file=\"a.wav\"><Entry sk_hwd_file=\"pen.wav\"></PronCodes>", link, ""},
      {"<Entry><PronCodes>p</PronCodes>", "p"},
      RedPair("Pron"), RedTag("<PRON/>"),
  });
}

TEST(Laad2Renderer, VariantPartOfSpeechAndLabelTags) {
  Expect({
      {"<Variant><LINKWORD>also</LINKWORD> <LEXVAR>colour</LEXVAR></Variant>",
       "also " + kBlueBold + "colour</span>", std::nullopt,
       "also " + kBlueBold + kKeyOpen + "colour" + kKeyClose + "</span>"},
      Pair("POS", "<span style=\"color:#008000; font-style:italic; \">", "</span>"),
      // The one token after these start tags is dropped, whatever it is.
      {"<PICCAL>cap</PICCAL>", ""},
      {"<PICCAL></PICCAL>x", "x"},
      {"<PICCAPTION>a<GEO>US</GEO>b</PICCAPTION>", "<i>US</i>b"},
      {"<PICCAPTION/>", ""},
      {"<ALPHASORT>pen</ALPHASORT>x", "x"},
      {"<ENCYC>e</ENCYC>x", "x"},
      {"<ENCYC>", ""},
      Pair("GEO", "<i>", "</i>"), Silent("AMEVARPRON"), Pair("PTandPP", "<b>", "</b>"),
      // COMMENT and NEW take everything up to their first close by its beginning.
      {"<COMMENT>a<LEXVAR>b</LEXVAR><COMMENT>c</COMMENT>d</COMMENT>e", "d" + Red("</COMMENT>") + "e"},
      {"<NEW>x<Sense></NEWER>y", "y"},
      {"<NEW>x</NEW attr=\"1\">y", "y"},
      {"<NEW>x", ""},
      {"<NEW/>x<NEW />", "x"},
      {"<span class=\"ptandpp\" id=\"p\">x</span>", kBlackNormal + "x</span>"},
      {"<span id=\"p\" class=\"ptandpp\">x</span>", Red("<span id=\"p\" class=\"ptandpp\">") + "x</span>"},
      {"<span class='ptandpp'>x</span>", Red("<span class='ptandpp'>") + "x</span>"},
      {"</COMMENT>", Red("</COMMENT>")}, {"<COMMENT/>x", Red("<COMMENT/>") + "x"},
      RedPair("Lexvar"), RedTag("<LEXVAR/>"),
  });
}

TEST(Laad2Renderer, SenseTags) {
  const std::string signpost = "<span style=\"color:#FFFFFF; background-color:#0000FF; font-weight:bold; \">";
  Expect({
      {"<Sense><numsense>3</numsense><DEF>a pen</DEF></Sense>", "<ol start=3><li>a pen</li></ol>"},
      {"<Sense>text</Sense></Sense>", "text"},
      {"<Sense><numsense>2</numsense>a</Sense></Sense>", "<ol start=2><li>a</li></ol>"},
      // Set, not added to: two numbers leave one close pending.
      {"<numsense>1</numsense><numsense>2</numsense>a</Sense>", "<ol start=1><li><ol start=2><li>a</li></ol>"},
      {"<Sense><numsense>1</numsense><Subsense>a</Subsense></Sense>", "<ol start=1><li><br />a</li></ol>"},
      {"<Subsense>a</Subsense>", "<br />a"},
      {"<EXAMPLE>e</EXAMPLE><Subsense>a", "<br />" + kExample + "e</span><br />a"},
      Silent("DEF"),
      Pair("SIGNPOST", signpost, "</span>"),
      // Only digits become the list's start.
      {"<numsense>x2\"</numsense>a", "<ol><li>a"},
      {"<numsense></numsense>a", "<ol>a"},
      {"<numsense> 7</numsense>", "<ol><li>"},
      {"<numsense>", ""},
      RedPair("sense"), RedTag("<Subsense/>"),
  });
}

TEST(Laad2Renderer, ExampleAndCollocationTags) {
  Expect({
      {"<EXAMPLE>a</EXAMPLE><EXAMPLE>b</EXAMPLE>",
       "<br />" + kExample + "a</span><br />" + kExample + "b</span><br />"},
      {"<EXAMPLE>a</EXAMPLE><ACEXAMPLE>b</ACEXAMPLE>",
       "<br />" + kExample + "a</span><br /><br />" + kExample + "b</span>"},
      {"<ACEXAMPLE>a</ACEXAMPLE><EXAMPLE>b</EXAMPLE>",
       "<br />" + kExample + "a</span><br />" + kExample + "b</span><br />"},
      {"<EXAMPLE>a</EXAMPLE><GramExa>b</GramExa><ColloExa>c</ColloExa>",
       "<br />" + kExample + "a</span><br />b<br />c"},
      {"<GramExa/><TEXT/><TEXT>t</TEXT>", "t"},
      Pair("PROPFORMPREP", "<b>", "</b>"), Keyed("PROPFORM", "<b>", "</b>"), Keyed("COLLO", "<b>", "</b>"),
      Pair("COLLOINEXA", "<b>", "</b>"), Pair("GLOSS", kBlackNormal, "</span>"),
      Pair("OBJECT", kBlackNormal, "</span>"), Keyed("LEXUNIT", kBlueBold, "</span>"),
      {"<COLLO></COLLO>", "<b></b>", std::nullopt, "<b>" + kKeyOpen + kKeyClose + "</b>"},
      {"<COLLO>a <PROPFORM>b</PROPFORM></COLLO>", "<b>a <b>b</b></b>", std::nullopt,
       "<b>" + kKeyOpen + "a <b>" + kKeyOpen + "b" + kKeyClose + "</b>" + kKeyClose + "</b>"},
      RedTag("<ColloExa/>"), RedTag("<EXAMPLE/>"), RedPair("Collo"),
  });
}

TEST(Laad2Renderer, CrossReferenceGrammarAndSynonymBoxTags) {
  Expect({
      {"<Crossref><CROSSREFTYPE>see</CROSSREFTYPE> <Crossrefto target=\"x\"><REFHWD>pen</REFHWD>"
       "<REFHOMNUM>2</REFHOMNUM> <REFSENSENUM>3</REFSENSENUM><SENSEREF>s</SENSEREF></Crossrefto></Crossref>",
       "see " + kSmallCaps + "pen</span><small><sup>2</sup></small> 3s"},
      {"<Crossref/><Crossref /><REFHOMNUM/><ENCYC/><FIELD />", ""},
      Silent("NonDV"), Pair("REGISTERLAB", "<i>", "</i>"), Pair("TOPIC", kSmallCaps, "</span>"),
      {"<GRAM>C</GRAM> <GRAM>T</GRAM>",
       " <span style=\"color:#008000; \">C</span>  <span style=\"color:#008000; \">T</span>"},
      Silent("GRAMPAT"), Pair("SYN", kBlue, "</span>"), Pair("OPP", kBlue, "</span>"),
      {"<SYN rel=\"1\"><span class=\"synbox\">syn</span> pen</SYN>", kBlue + kBox + "syn</span> pen</span>"},
      {"<span class=\"oppbox\" id=\"o\">opp</span>", kBox + "opp</span>"},
      {"<span class=\"synboxes\">x</span>", Red("<span class=\"synboxes\">") + "x</span>"},
      {"<span  class=\"oppbox\">x</span>", Red("<span  class=\"oppbox\">") + "x</span>"},
      {"<SPAN class=\"synbox\">x", Red("<SPAN class=\"synbox\">") + "x"},
      Pair("LEXREF", "<b>", "</b>"), Pair("Unclassified", "<span style=\"color:#FF0000; \">", "</span>"),
      Pair("ORTHVAR", "<b>", "</b>"), Pair("SUFFIX", "<sub>", "</sub>"), Silent("DATE"),
      Silent("SPECIALCHAR"), Silent("THESREFHOM"),
      {"<ENCYC x/>x", "x"}, RedPair("syn"), RedPair("CrossRef"),
  });
}

TEST(Laad2Renderer, FormNoteAndSpokenBoxTags) {
  const std::string header = "</span></td></tr><tr><td>";
  const std::string end = "</td></tr></table>";
  Expect({
      {"<FULLFORM>w</FULLFORM>", "<b>w</b>", std::nullopt, "<b>" + kInfOpen + "w" + kInfClose + "</b>"},
      Pair("ABBR", "<b>", "</b>"), Pair("BOOK", "<i>", "</i>"), {"<ACENTRY/><ACSENSE />", ""},
      {"<Noteprompt>see <b>x</b><q></Noteprompt >after", "after"},
      {"<Noteprompt>x", ""},
      {"<SpokenOn>Spoken</SpokenOn>body<SpokenOff>hidden<b>x</b></SpokenOff> after",
       kSpokenBox + "Spoken" + header + "body" + end + " after"},
      // After the close, blank text goes with it; other text and tags stay.
      {"<SpokenOff>x</SpokenOff>\r\n<Tail>t</Tail>", end + "<p>t</p>"},
      {"<Sense><numsense>1</numsense><SpokenOff>x</SpokenOff></Sense>", "<ol start=1><li>" + end + "</li></ol>"},
      {"<SpokenOff>x</SpokenOff>", end},
      {"<SpokenOff>x", end},
      Pair("Tail", "<p>", "</p>"), {"<Tail/>", ""},
      RedTag("<ACENTRY>"), RedPair("fullform"),
  });
}

TEST(Laad2Renderer, PhrasalVerbAndInlineMarkupTags) {
  Expect({
      {"<PhrVbEntry><Head><PHRVBHWD>run away</PHRVBHWD> rest</Head><Sense>s</Sense></PhrVbEntry>",
       "<dl>" + kTerm + "run away</span> rest</dt><dd>s</dd></dl>", std::nullopt,
       "<dl>" + kTerm + kKeyOpen + "run away" + kKeyClose + "</span> rest</dt><dd>s</dd></dl>"},
      {"<PHRVBHWD>a</PHRVBHWD>", "<dl>" + kTerm + "a</span>", std::nullopt,
       "<dl>" + kTerm + kKeyOpen + "a" + kKeyClose + "</span>"},
      {"<b class=\"c\">x</b>", "<b>x</b>"},
      {"<br/>a<br />", "a"},
      {"<span style=\"margin-left:2em\">x</span>", "x</span>"},
      {"<span class=\"titlehead\">x</span>", "x"},
      {"<span class=\"freqword\"><span style=\"color:red\">x</span></span>", "<span style=\"color:red\">x</span>"},
      {"<span class=\"titlehead\">a<span class=\"freqword\">b</span>c</span>", "abc</span>"},
      {"<span>x</span><span/>", "<span>x</span><span/>"},
      {"<span class=\"other\">x</span >", Red("<span class=\"other\">") + "x" + Red("</span >")},
      RedTag("<br>"), RedPair("B"), RedTag("<PhrVbEntry/>"),
  });
}

TEST(Laad2Renderer, EtymologyTags) {
  Expect({
      {"<Etymbox><ETYMTRAN>x</ETYMTRAN><ETYMLANG>y</ETYMLANG> <ETYMDATE>1500</ETYMDATE>"
       "<ETYMORIGIN>z</ETYMORIGIN><Etymref><ETYMREFHWD>h</ETYMREFHWD><ETYMREFHOM>2</ETYMREFHOM>"
       "<ETYMREFSENSE>1</ETYMREFSENSE></Etymref></Etymbox>",
       "<p><b>x</b> <span style=\"color:#00C0C0; \">y</span> 1500<i>z</i><i>h</i><sup>2</sup>1</p>"},
      {"a <ETYMLANG>y</ETYMLANG>", "a  <span style=\"color:#00C0C0; \">y</span>"},
      {"</Etymbox><Etymbox><Etymbox>", "</p><p><p>"},
      RedTag("<Etymbox/>"), RedPair("etymbox"),
  });
}

TEST(Laad2Renderer, ThesaurusBoxAndGrammarNoteTags) {
  const std::string gramNote =
      "<p><table width=\"100%\" bordercolor=\"#FF0099\" border=\"1\" rules=\"none\"><tr><td>";
  Expect({
      {"<Activebox TYPE=\"thesaurus\"><div class=\"tactivebox\"><div class=\"tactiveboxhead\">Head</div>"
       "<LEXICALCHUNK>c</LEXICALCHUNK><Para>p</Para></div></Activebox>",
       kBlueTable + kWhiteOnBlue + "Head</span><br /><b>c</b>p<br /></td></tr></table>"},
      // Two boxes in a row stand apart; tags writing nothing between them too.
      {"<Activebox TYPE=\"THESAURUS\">a</Activebox></div><TYPE/><Activebox TYPE=\"thesaurus box\" x=\"1\">b"
       "</Activebox><Activebox TYPE=\"autothesaurus\">c",
       kBlueTable + "a</td></tr></table><br />" + kBlueTable + "b</td></tr></table><br />" + kBlueTable + "c"},
      {"<GramNote>g</GramNote><Activebox TYPE=\"thesaurus\">t", gramNote + "g</td></tr></table></p>" + kBlueTable + "t"},
      {"<Activebox TYPE=\"thesaurus\">a</Activebox> <Activebox TYPE=\"thesaurus\">",
       kBlueTable + "a</td></tr></table> " + kBlueTable},
      // Two heads before one close: one close written.
      {"<div class=\"tactiveboxhead\">a<div class=\"tactiveboxhead\">b</div></div>",
       kWhiteOnBlue + "a" + kWhiteOnBlue + "b</span><br />"},
      {"<Activebox TYPE=\"Thesaurus\">x</Activebox>", Red("<Activebox TYPE=\"Thesaurus\">") + "x</td></tr></table>"},
      {"<Activebox id=\"1\" TYPE=\"thesaurus\">", Red("<Activebox id=\"1\" TYPE=\"thesaurus\">")},
      {"<GramNote><GramTitle>Grammar</GramTitle><GramPara>text</GramPara></GramNote>",
       gramNote + "<span style=\"background-color:#FF0099; color:#FFFFFF; \">Grammar</span><br />text"
                  "</td></tr></table></p>"},
      Silent("PARATEXT"), Silent("HEAD1"), Silent("UR"),
      {"<TYPE>t</TYPE>", Red("<TYPE>") + "t" + Red("</TYPE>")},
      {"<div class=\"other\">x</div>", Red("<div class=\"other\">") + "x"},
      RedPair("para"),
  });
}

TEST(Laad2Renderer, WordChoiceAndUsageNoteTags) {
  const std::string noteEnd = "</td></tr></table></p>";
  Expect({
      Pair("UB", "<b>", "</b>"), Pair("UI", "<i>", "</i>"),
      {"<WordChoiceNote><WordChoiceTitle>t</WordChoiceTitle>x</WordChoiceNote>",
       kNoteBox + kWhiteOnBlue + "t</span>x" + noteEnd},
      {"<UsageNote><UsageNoteTitle>t</UsageNoteTitle>x</UsageNote>", kNoteBox + kWhiteOnBlue + "t</span>x" + noteEnd},
      {"<Activebox TYPE=\"WORD CHOICE: pen, pencil\">x</Activebox>", kNoteBox + "x</td></tr></table>"},
      {"<Activebox TYPE=\"Word Choice: pen\">", Red("<Activebox TYPE=\"Word Choice: pen\">")},
      {"<Activebox  TYPE=\"WORD CHOICE:\">", Red("<Activebox  TYPE=\"WORD CHOICE:\">")},
      Pair("HEAD2", "<span style=\"background-color:#FFFFFF; color:#000000; font-weight:bold; \">", "</span><br />"),
      {"</div>x</div >", "x" + Red("</div >")},
      RedPair("ub"),
  });
}

TEST(Laad2Renderer, ThesaurusReferenceTitleAndHeadingTags) {
  Expect({
      {"<Thesref><THESTYPE>see</THESTYPE> <THESBLUE>b</THESBLUE><THESREFHWD>pen</THESREFHWD>"
       "<THESREFHOMNUM>2</THESREFHOMNUM><THESREFSENSE>3</THESREFSENSE></Thesref>",
       "<br />see <span style=\"color:#0000FF; font-variant:small-caps; \">b</span>"
       "<span style=\"color:#0000FF; font-variant:small-caps; font-weight:bold; \">pen</span><sup>2</sup>3"},
      {"<TITLE>t<b>x</b></TITLE>after", "after"},
      {"<TITLE></TITLE>a", "a"},
      {"<TITLE>t</TITLEX>a", "a"},
      {"<TITLE>t", ""},
      {"<HEADING>a</HEADING><HEADING>b</HEADING>", "<br /><b>a</b><br /><br /><b>b</b><br />"},
      RedPair("Title"), RedTag("<TITLE/>"),
  });
}

TEST(Laad2Renderer, RunOnDerivedWordAndPictureTags) {
  Expect({
      {"<RunOn>a</RunOn><RunOn id=\"2\">b</RunOn>", "a<br />b"},
      {"<RunOn>a</RunOn> <RunOn>b</RunOn><Sense>", "a b"},
      {"<DERIV>penful</DERIV>", kDerived + "penful</span>", std::nullopt,
       kDrvOpen + "penful" + kDrvClose + kDerived + "penful</span>"},
      // The token before the close is copied, whatever it is.
      {"<DERIV>a<b>x</b></DERIV>", kDerived + "a<b>x</b></span>", std::nullopt,
       kDrvOpen + "</b>" + kDrvClose + kDerived + "a<b>x</b></span>"},
      {"<DERIV></DERIV>", kDerived + "</span>", std::nullopt, kDrvOpen + "<DERIV>" + kDrvClose + kDerived + "</span>"},
      {"<DERIV>w</DERIV >", kDerived + "w</span>"},  // no whole "</DERIV>": no marks
      // Pictures follow the entry, the last one only; none in plain text.
      {"a<sk_img src_file=\"pics/p.jpg\"/>b", "ab" + Picture("_Ip.jpg"), "ab"},
      {"<sk_img src_file=\"one.jpg\"/><sk_img src_file=\"two.jpg\" />", Picture("_Itwo.jpg"), ""},
      {"<sk_img/><sk_img src_file=\"x.jpg/>", ""},
      RedTag("<sk_img src_file=\"p.jpg\">"), RedPair("Deriv"),
  });
}

// Names no safe media file has count as missing: the link or picture set
// before stays.
TEST(Laad2Renderer, UnsafeMediaNamesCountAsMissing) {
  const std::string link = SoundLink("_Sok.wav");
  Expect({
      {"<Entry sk_hwd_file=\"ok.wav\"><Entry sk_hwd_file=\"a b.wav\"></PronCodes>", link, ""},
      {"<Entry sk_hwd_file=\"..\"></PronCodes><Entry sk_hwd_file=\"\"></PronCodes>", ""},
      {"<sk_img src_file=\"ok.jpg\"/><sk_img src_file=\"x&amp;y.jpg\"/><sk_img src_file=\"..\"/>",
       Picture("_Iok.jpg"), ""},
  });
}

// Where one tag changes what a later one writes, and the scan to the body.
TEST(Laad2Renderer, StatefulCases) {
  const std::string link = SoundLink("_Spen.mp3");
  const std::vector<GoldenRow> rows = {
      // The body scan: the text before "<body>" is never rendered; a body
      // tag with attributes is none; the token after one beginning "<HWD"
      // is never taken for the body.
      {"<html><head>t</head><body>x</body></html>", "<div>x"},
      {"", "<div>"},
      {"<body class=\"b\">x", "<div>"},
      {"<HWD>pen</HWD><body>x", "<div>x"},
      {"<HWD><body>x<body>y", "<div>y"},
      {"<HWDX a=\"1\"><body>x", "<div>"},
      {"<HWD>", "<div>"},
      // The head's close: "</div>" once; a phrasal verb's term replaces it.
      {"<body><Head>h</Head>x</Head>", "<div>h</div>x"},
      {"<body><PHRVBHWD>p</PHRVBHWD><Head>h</Head>|</Head>", "<div><dl>" + kTerm + "p</span>h</dt><dd>|",
       std::nullopt, "<div><dl>" + kTerm + kKeyOpen + "p" + kKeyClose + "</span>h</dt><dd>|"},
      // The sense's close waits for the next /Sense, in any sense.
      {"<body><numsense>4</numsense>a<Sense>b</Sense>c</Sense>", "<div><ol start=4><li>ab</li></ol>c"},
      // The div close after a box head, written at the first "</div>" only.
      {"<body><div class=\"tactiveboxhead\">h</Para></div></div>", "<div>" + kWhiteOnBlue + "h<br /></span><br />"},
      // The headword sound at the first /PronCodes after the Entry tag.
      {"<html><body><Entry sk_hwd_file=\"pen.mp3\"><Head><HWD>pen</HWD><PronCodes><PRON>pen</PRON>"
       "</PronCodes></Head>",
       "<div>pen" + link + "</div>", "<div>pen</div>",
       "<div>" + kInfOpen + "pen" + kInfClose + "pen" + link + "</div>"},
      {"<body></PronCodes><Entry sk_hwd_file=\"pen.mp3\">", "<div>"},  // never written later
      // Each PRON rewrites the one token after it.
      {"<body><PRON>a3<PRON>3", "<div>a<i>t</i><i>t</i>"},
      // The break rule looks at the end of the output only.
      {"<body><EXAMPLE>e</EXAMPLE>x<GramExa>", "<div><br />" + kExample + "e</span><br />x<br />"},
      // Boxes after a table: a break.
      {"<body><SpokenOff></SpokenOff><Activebox TYPE=\"thesaurus\">",
       "<div></td></tr></table><br />" + kBlueTable},
      // The dropped span: the next "</span>" goes, once.
      {"<body><span class=\"titlehead\">a</span>b</span>", "<div>ab</span>"},
      // Run-ons: a break before the next run-on only.
      {"<body><RunOn>a</RunOn>", "<div>a"},
      // DERIV copies for the index; none without a whole close after it.
      {"<body><DERIV>a<DERIV>b</DERIV>", "<div>" + kDerived + "a" + kDerived + "b</span>", std::nullopt,
       "<div>" + kDrvOpen + "b" + kDrvClose + kDerived + "a" + kDrvOpen + "b" + kDrvClose + kDerived + "b</span>"},
      {"<body><DERIV>a</DERIV><DERIV>b", "<div>" + kDerived + "a</span>" + kDerived + "b", std::nullopt,
       "<div>" + kDrvOpen + "a" + kDrvClose + kDerived + "a</span>" + kDerived + "b"},
      // SpokenOn closes one open item and one open list of this entry.
      {"<body><PhrVbEntry><Head><PHRVBHWD>p</PHRVBHWD></Head>s<SpokenOn>t</SpokenOn>",
       "<div><dl>" + kTerm + "p</span></dt><dd>s</dd></dl>" + kSpokenBox + "t</span></td></tr><tr><td>",
       std::nullopt,
       "<div><dl>" + kTerm + kKeyOpen + "p" + kKeyClose + "</span></dt><dd>s</dd></dl>" + kSpokenBox +
           "t</span></td></tr><tr><td>"},
      // Two items open: no item closed, the one list still is.
      {"<body><PhrVbEntry><Head><PHRVBHWD>p</PHRVBHWD></Head><PHRVBHWD>q</PHRVBHWD></Head><SpokenOn>",
       "<div><dl>" + kTerm + "p</span></dt><dd>" + kTerm + "q</span></dt><dd></dl>" + kSpokenBox,
       std::nullopt,
       "<div><dl>" + kTerm + kKeyOpen + "p" + kKeyClose + "</span></dt><dd>" + kTerm + kKeyOpen + "q" +
           kKeyClose + "</span></dt><dd></dl>" + kSpokenBox},
      {"<body><dl ><dd class=\"x\"><SpokenOn>", "<div>" + Red("<dl >") + Red("<dd class=\"x\">") + kSpokenBox},
      // The picture at the end, after everything else.
      {"<body><sk_img src_file=\"p.jpg\"/><Head>h</Head>", "<div>h</div>" + Picture("_Ip.jpg"), "<div>h</div>"},
  };
  idm_test::ExpectGolden([](std::string_view xml, IdmMode mode) { return RenderWhole(xml, mode); }, rows);

  // An earlier entry's open list and item on the page are not this entry's:
  // SpokenOn and PhrVbEntry count only what this entry wrote.
  const std::string page = "<dl><dt>old</dt><dd>item";
  EXPECT_EQ(RenderWhole("<body><SpokenOn>", IdmMode::kNormal, page), page + "<div>" + kSpokenBox);
  EXPECT_EQ(RenderWhole("<body><PhrVbEntry>", IdmMode::kNormal, page), page + "<div><dl>");
  EXPECT_EQ(RenderWhole("<body><PHRVBHWD>", IdmMode::kNormal, page), page + "<div><dl>" + kTerm);
}

// Every row's tag as the last token of an entry, and as the last but one:
// no look-ahead reads past the end (the sanitizer build checks it), and
// nothing is written after the end but the picture.
TEST(Laad2Renderer, EveryTagLastOrNextToLast) {
  std::vector<std::string> tags;
  for (const IdmRule& r : Laad2RuleRows()) {
    const std::string key(r.key);
    if (r.match == IdmMatch::kName) {
      tags.push_back(key.ends_with("/") ? "<" + key.substr(0, key.size() - 1) + " />" : "<" + key + ">");
    } else {
      tags.push_back(key.ends_with(">") ? key : key + ">");
    }
  }
  ASSERT_EQ(tags.size(), Laad2RuleRows().size());
  for (const std::string& tag : tags) {
    for (IdmMode mode : {IdmMode::kNormal, IdmMode::kPlainText, IdmMode::kIndexMarker}) {
      for (const std::string& xml : {"<body>" + tag, "<body>" + tag + "x", "<body>x" + tag + tag}) {
        const std::string html = RenderWhole(xml, mode, "page");
        EXPECT_TRUE(html.starts_with("page<div>")) << xml;
        EXPECT_EQ(html.find(Red(tag)), std::string::npos) << tag;  // every row takes its own tag
      }
    }
  }
}

// Span tags the entry carries reach the page without anything live.
TEST(Laad2Renderer, CopiedSpansCarryNothingLive) {
  const struct {
    const char* xml;
    const char* normal;
  } cases[] = {
      {"<span style=\"color:red\" onclick=\"alert(1)\">x</span>", "<span style=\"color:red\">x</span>"},
      {"<span style=\"background:url(http://x/a.png)\">x</span>", "<span>x</span>"},
      {"<span style=\"x\" href=\"javascript:alert(1)\" src=\"a.png\">", "<span>"},
      {"<span style='w:expression(alert(1))' ONMOUSEOVER=x>", "<span>"},
      {"<span style=\"a\"onclick=\"x\">", "<span>"},  // "a" is no declaration
  };
  for (const auto& c : cases) {
    const std::string html = Render(c.xml, IdmMode::kNormal);
    EXPECT_EQ(html, c.normal) << c.xml;
    EXPECT_TRUE(live_markup::Problems(html).empty()) << c.xml << " -> " << html;
  }
  // Random spans and tags among the span rows.
  const std::string pieces[] = {"<span", " style=", "\"", "'", "margin-left", "onclick=", "x", "url(",
                                "javascript:", ">", "</span>", "<span>", "<span/>", " class=\"titlehead\"",
                                " src=", "=", " ", "&#", "expression(", "<b>", "</b>"};
  std::mt19937 rng(49);
  for (int round = 0; round < 3000; ++round) {
    std::string xml = "<body>";
    const int n = 1 + static_cast<int>(rng() % 24);
    for (int k = 0; k < n; ++k) xml += pieces[rng() % std::size(pieces)];
    const std::string html = RenderWhole(xml, IdmMode::kNormal);
    const auto problems = live_markup::Problems(html);
    ASSERT_TRUE(problems.empty()) << xml << "\n-> " << html << "\n" << problems.front();
  }
}

// Malformed entries render to the end and only append, in every mode.
TEST(Laad2Renderer, MalformedEntries) {
  const char* const entries[] = {
      "<body><HWD", "<body><Entry sk_hwd_file=\"", "<body><PRON>&", "<body><PRON>&#x286",
      "<body></Sense></Sense></numsense>", "<body><SpokenOn><SpokenOn></SpokenOff>",
      "<body><COMMENT><NEW><TITLE><Noteprompt>", "<body><<>>", "<body>a<", "<body>\r\n<b>\r",
      "<HWD><HWD><HWD><body>", "<body><sk_img src_file=\"/\"/>",
  };
  for (const char* e : entries) {
    for (IdmMode mode : {IdmMode::kNormal, IdmMode::kPlainText, IdmMode::kIndexMarker}) {
      const std::string html = RenderWhole(e, mode, "page");
      EXPECT_TRUE(html.starts_with("page<div>")) << e;
    }
  }
  EXPECT_EQ(RenderWhole("<body>a<cut", IdmMode::kNormal), "<div>a&lt;cut");
}

}  // namespace
