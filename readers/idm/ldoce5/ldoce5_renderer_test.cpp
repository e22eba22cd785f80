// The LDOCE5 entry renderer, one golden table per element group in the
// three modes (shown, plain text, index marks), the expected HTML written
// from the markup's description; then the cases where one tag changes what
// a later one writes, the two sections after the entry, malformed entries
// and hostile tags that loops copy.
#include "readers/idm/ldoce5/ldoce5_renderer.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "readers/base/markup_safety.h"
#include "readers/idm/ldoce5/ldoce5_dictionary.h"
#include "tests/support/idm_render_support.h"
#include "tests/support/live_markup.h"

namespace {

using idm_test::GoldenRow;
using idm_test::Pair;

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr char kSource[] = "/inst/LDOCE5";

using idm_test::kKeyOpen;
using idm_test::kKeyClose;
using idm_test::kDrvOpen;
using idm_test::kDrvClose;
using idm_test::kInfOpen;
using idm_test::kInfClose;
const std::string kBlueBold = "<b><font color=\"#0000FF\">";
const std::string kSmallCaps = "<span style=\"font-variant: small-caps; \">";
const std::string kUpright = "<span style=\"font-variant:normal; font-style:normal; font-weight:normal;\">";
const std::string kFamilyHeading =
    "<p><small><span style=\"color: #FFFFFF; background-color: #000080; \">Word family</span></small><br />";
const std::string kOriginHeading =
    "<p><small><span style=\"color: #FFFFFF; background-color: #000080; \">Word origin</span></small><br />";
const std::string kMiddleDot = "\xC2\xB7";

const char kFamilies[] =
    "<wf id=\"alpha\"><group><pos>noun</pos>\n<w>alpha</w> <w>beta</w></group></wf>"
    "<wf id=\"abcd\">abcd</wf>"
    "<wf id=\"run\">runs on <wf id=\"next\">next</wf>"
    "<wf id=\"tags\"><sup>x</sup><Ref>r</Ref><opp>o</opp> &amp;<Group>g</Group></wf>"
    "<wf id=\"\">empty id</wf>"
    "<wf class=\"c\" id=\"late\">late</wf>"
    "<wf id=\"open\">never closed";
const char kEtymologies[] =
    "<Entry id=\"e1\"><HEAD><HWD>apple</HWD><HOMNUM>1</HOMNUM></HEAD><SENSE><span class=\"lead\">"
    "from</span> <LANG>Old English</LANG> <ORIGIN>\xC3\xA6ppel</ORIGIN><br/><br /><span class=\"num\">2"
    "</span> <CENTURY>1000-1100</CENTURY> <TRAN>t</TRAN><REFSENSE>s</REFSENSE><REFHOM>2</REFHOM>"
    "<REFHWD>h</REFHWD><Ref>r</Ref><Z>z</Z><Z/></SENSE></Entry>"
    "<Entry id=\"e2\"><span class=\"lead\">a<span class=\"normal\">b</span>c</span>d<span class=\"other\">"
    "o</span><span id=\"x\" class=\"lead\">i</span><span>p</span><span/><span class=\"lead\"/>q"
    "<sup>r</sup><span class=\"lead\">open</Entry>"
    "<Entry id=\"e3\">runs on <Entry id=\"e4\">four</Entry>"
    "<Entry id=\"e5\">no close";

CVRIDM_LDOCE5& Title() {
  static CVRIDM_LDOCE5* title = [] {
    auto* t = new CVRIDM_LDOCE5(4, "LDOCE5", kSource, kCode, 1, "");
    t->wordFamilyContent.Assign(kFamilies);
    t->etymologyContent.Assign(kEtymologies);
    return t;
  }();
  return *title;
}

// The whole entry as given.
std::string RenderEntry(std::string_view xml, IdmMode mode) {
  return idm_test::RenderTitle(Title(), xml, mode);
}

// A piece of an entry after its head: what follows the "<div>" of the head.
std::string Render(std::string_view xml, IdmMode mode) {
  const std::string html = RenderEntry("<Head>" + std::string(xml), mode);
  EXPECT_TRUE(html.starts_with("<div>")) << html;
  return html.substr(std::min<size_t>(5, html.size()));
}

// A tag no row takes: itself, escaped, in red bold.
std::string Red(std::string_view tag) {
  return idm_test::RedTag("<b><font color=\"#FF0000\">", tag, "</font></b>");
}

GoldenRow RedPair(const std::string& name) {
  return {"<" + name + ">w</" + name + ">", Red("<" + name + ">") + "w" + Red("</" + name + ">")};
}
GoldenRow RedTag(const std::string& tag) { return {tag, Red(tag)}; }
// An element whose content is a keyword: blue bold, the KEY marks inside.
GoldenRow Keyword(const std::string& name) {
  return {"<" + name + ">w</" + name + ">", kBlueBold + "w</font></b>", std::nullopt,
          kBlueBold + kKeyOpen + "w" + kKeyClose + "</font></b>"};
}

void ExpectRows(const std::vector<GoldenRow>& rows) { idm_test::ExpectGolden(Render, rows); }

// A sound link and a picture as the page links their temp media files.
std::string Sound(const std::string& name, const std::string& label = "[音声]") {
  return "<span style=\"font-variant:normal; font-style:normal; font-weight:normal;\">"
         "<!-- VR_SUPPORTED_SOUND --><a href=\"../temp/vrd_" + std::string(kCode) + name + "\">" +
         label + "</a></span>";
}
std::string Image(const std::string& name) {
  return "<img src=\"../temp/vrd_" + std::string(kCode) + name + "\" style=\"max-width:100%; \" />";
}

// ---- The frame --------------------------------------------------------------

TEST(Ldoce5Renderer, FrameHeadAssetsAndReferences) {
  const std::vector<GoldenRow> rows = {
      // Nothing before the head; the head becomes a division.
      {"<?xml?><Entry id=\"e\">before<Head>a</Head>b</Entry>", "<div>a</div>b"},
      {"<Head>", "<div>"},
      {"<Head>&amp; &lt; &#x263A; &bogus;", "<div>&amp; &lt; &#x263A; &bogus;"},
      // No "<Head>" token: nothing at all, the sections included.
      {"<Entry><Head class=\"h\">a</Head><Ref resource=\"word_families\" topic=\"alpha\"/></Entry>", ""},
      {"a<Ref resource=\"etymologies\" topic=\"e1\"/><ILLUSTRATION thumb=\"p.jpg\"/>", ""},
      {"", ""},
      // Asset lists and Refs drop their tags; their text stays.
      {"<Head><SE_EntryAssets><EntryAssets><EntryAsset>a</EntryAsset></EntryAssets></SE_EntryAssets>"
       "<Refs>r</Refs></Entry>",
       "<div>ar"},
      // Menus and verb forms are passed over; the menu test comes first.
      {"<Head><Ref resource=\"menus\" resource=\"etymologies\" topic=\"e1\"/>"
       "<Ref resource=\"verb_forms\" topic=\"v\"/>x",
       "<div>x"},
      // A tag name keeps its case.
      {"<Head><sense>x</sense>", "<div>" + Red("<sense>") + "x" + Red("</sense>")},
  };
  idm_test::ExpectGolden(RenderEntry, rows);
}

// 29.101's failure and 29.102's: an unknown reference ends the rendering
// with its integer, the page keeping what was written before it.
TEST(Ldoce5Renderer, UnknownReferenceThrows) {
  for (const char* tag : {"<Ref resource=\"puzzles\" topic=\"p\"/>", "<Ref topic=\"p\"/>",
                          "<Ref resource=\"Etymologies\" topic=\"e1\"/>", "<Ref/>"}) {
    std::string html = "page|";
    Title().indexMarkerMode = false;
    try {
      Title().XMLToHTML(std::string("<Head>a") + tag + "b", html);
      ADD_FAILURE() << tag;
    } catch (int code) {
      EXPECT_EQ(code, kLdoce5UnknownReference);
    }
    EXPECT_EQ(html, "page|<div>a") << tag;
  }
}

// ---- Senses and sense numbers ---------------------------------------------------

TEST(Ldoce5Renderer, SensesAndSenseNumbers) {
  const std::string sub = "<b><font color=\"#0000FF\">";
  ExpectRows({
      {"<Sense><span class=\"sensenum\">3</span> text</Sense>", "<ol start=\"3\"><li> text</li></ol>"},
      {"<Sense>a<span class=\"sensenum\">3</span>b</Sense>", "<p>a<ol start=\"3\"><li>b</li></ol>"},
      {"<Sense>a</Sense>", "<p>a</p>"},
      {"<Subsense><span class=\"sensenum\">b</span> x</Subsense>y", "<br />" + sub + "b</font></b> xy"},
      {"<span class=\"refsensenum\">2</span>", "2"},
      {"<span>x</span>", "x"},
      {"</Sense></span>", ""},
      // The number is the next token, whatever it is, as an attribute value.
      {"<Sense><span class=\"sensenum\"></span>x</Sense>", "<ol start=\"&lt;/span&gt;\"><li>x</li></ol>"},
      {"<span class=\"sensenum\">1\" onmouseover=\"f()</span>", "<ol start=\"1&quot; onmouseover=&quot;f()\"><li>"},
      {"<span class=\"sensenum\" id=\"n\">4</span>", "<ol start=\"4\"><li>"},
      RedPair("sense"), RedPair("SubSense"), RedTag("<Sense/>"),
      {"<span class=\"sensenum2\">1</span>", Red("<span class=\"sensenum2\">") + "1"},
  });
}

// ---- Headword group --------------------------------------------------------------

TEST(Ldoce5Renderer, HeadwordGroup) {
  const std::string freq =
      " <b><span style=\"font-variant: small-caps; background-color: #FF00FF; color:#FFFFFF ; \">";
  ExpectRows({
      // The headword only reaches the keyword harvest's page.
      {"<HWD><BASE>run</BASE> <INFLX>runs</INFLX><HOMNUM>1</HOMNUM></HWD>after", "after", std::nullopt,
       kInfOpen + "run" + kInfClose + " " + kInfOpen + "runs" + kInfClose + "1after"},
      {"<HWD class=\"h\">run</HWD>", "", std::nullopt, "run"},
      {"<HWD><BASE a=\"1\">run</BASE></HWD>", "", std::nullopt, "run" + kInfClose},
      // An inflection outside a derived word is never shown.
      {"<INFLX>runs</INFLX>x", "x"},
      {"</Head>x</Head>", "</div>x"},
      Pair("HOMNUM", "<sup>", "</sup>"),
      Pair("Variant", "", ""),
      Pair("ORTHVAR", "<b><big>", "</big></b>"),
      Pair("HYPHENATION", "<b><big>", "</big></b>"),
      Pair("FREQ", freq, "</span></b>"),
      Pair("AC", freq, "</span></b>"),
      Pair("PronCodes", "", ""),
      Pair("PRON", "", ""),
      Pair("AMEVARPRON", "", ""),
      Pair("POS", "<i>", "</i>"),
      Pair("GRAM", "<font color=\"#008000\">", "</font>"),
      Pair("REGISTERLAB", "<i><font color=\"#800080\">", "</font></i>"),
      {"<FREQ>S1</AC>", freq + "S1</span></b>"},
      RedPair("hwd"), RedPair("Pos"), RedTag("<POS/>"), RedTag("</HWD>"), RedTag("</INFLX>"),
  });
}

// ---- Cross-reference headwords, definitions and examples -------------------------

TEST(Ldoce5Renderer, CrossReferencesDefinitionsAndExamples) {
  ExpectRows({
      {"<REFHWD>word</REFHWD>after", kSmallCaps + "word</span>after"},
      {"<REFHWD id=\"r\">a<span>b</span>c</REFHWD>",
       kSmallCaps + "a</span>b" + kSmallCaps + "c</span>"},
      {"<REFHWD></span>a<span>b</span></span>c</REFHWD>",
       kSmallCaps + "a</span>b" + kSmallCaps + kSmallCaps + "c</span>"},
      {"<REFHWD>a<REFHOMNUM>2</REFHOMNUM><span class=\"x\">y</span></REFHWD>",
       kSmallCaps + "a2<span class=\"x\">y</span>"},
      Pair("FULLFORM", "<b>", "</b>"),
      {"<BASE>w</BASE>", "w"},  // not in a derived word: no DRV marks
      Pair("GLOSS", kUpright, "</span>"),
      Pair("DEF", "", ""),
      Pair("DEFBOLD", "<b>", "</b>"),
      {"<DEF>a <DEFBOLD>b</DEFBOLD></DEF>", "a <b>b</b>"},
      Pair("EXAMPLE", "<br /><i>", "</i>"),
      Pair("Crossref", "<br />", ""),
      Pair("Ref", "", ""),
      {"<Crossref><Ref><REFHWD>x</REFHWD></Ref></Crossref>", "<br />" + kSmallCaps + "x</span>"},
      RedTag("</REFHWD>"), RedTag("<REFHWD/>"), RedPair("Def"), RedTag("<EXAMPLE/>"),
  });
}

// ---- Hints, spoken and warning spans, unmatched tags --------------------------------

TEST(Ldoce5Renderer, HintsSpansAndUnmatchedTags) {
  const std::string warning = "<font color=\"#FF00FF\">";
  ExpectRows({
      Pair("WARNING", "", ""),
      Pair("Hint", "<br />", ""),
      Pair("HINTBOLD", "<b>", "</b>"),
      Pair("HINTITALIC", "<i>", "</i>"),
      Pair("SpokenSect", "", ""),
      {"<span class=\"spokensect\">x</span>y", "<b>x</b>y"},
      {"<span class=\"warning\" id=\"w\">x</span>", warning + "x</font>"},
      {"<span class=\"spokensect\">a<span class=\"warning\">b</span>c</span>d", "<b>a" + warning + "b</b></font>cd"},
      {"<span class=\"warning\"/>x</span>", warning + "x</font>"},
      {"<span class=\"warnings\">x</span>", Red("<span class=\"warnings\">") + "x"},
      {"<span id=\"1\" class=\"warning\">x</span>", Red("<span id=\"1\" class=\"warning\">") + "x"},
      {"<span  class=\"spokensect\">x</span>", Red("<span  class=\"spokensect\">") + "x"},
      {"<span class='warning'>x</span>", Red("<span class='warning'>") + "x"},
      {"<q a=\"1&2\">", Red("<q a=\"1&2\">")},
      {"<\xE3\x81\x82 x=\"\xC3\xA9\">", Red("<\xE3\x81\x82 x=\"\xC3\xA9\">")},
      RedPair("HINT"), RedTag("<Hint/>"),
  });
}

// ---- Inline labels and references -------------------------------------------------

TEST(Ldoce5Renderer, InlineLabelsAndReferences) {
  ExpectRows({
      Pair("COLLOINEXA", "<b>", "</b>"),
      Pair("DATE", "", ""),
      Pair("BOOKFILM", "", ""),
      Pair("NonDV", "<font color=\"#0000FF\">", "</font>"),
      Pair("GEO", "<i><font color=\"#800080\">", "</font></i>"),
      Keyword("LEXUNIT"),
      Pair("REFLEX", "<b>", "</b>"),
      Pair("REFSENSENUM", "", ""),
      Pair("REFHOMNUM", "<small><sup>", "</sup></small>"),
      Pair("SIGNPOST", "<span style=\"font-variant: small-caps; color: #FFFFFF; background-color: #0000FF; \">",
           "</span>"),
      {"<SIGNPOST id=\"s\">w</SIGNPOST>",
       "<span style=\"font-variant: small-caps; color: #FFFFFF; background-color: #0000FF; \">w</span>"},
      {"<LEXUNIT></LEXUNIT>", kBlueBold + "</font></b>", std::nullopt, kBlueBold + kKeyOpen + kKeyClose + "</font></b>"},
      {"</NonDV>", "</font>"},
      // ACTIV passes over the one token after it.
      {"<ACTIV>word</ACTIV>x", "x"},
      {"<ACTIV>one<GEO>two</GEO></ACTIV>", "<i><font color=\"#800080\">two</font></i>"},
      {"<ACTIV>\n</ACTIV>word", "word"},
      {"<ACTIV><GEO>w</GEO></ACTIV>", "w</font></i>"},
      RedPair("Geo"), RedTag("<GEO/>"), RedTag("<ACTIV/>"),
  });
}

// ---- Collocations and grammar patterns ----------------------------------------------

TEST(Ldoce5Renderer, CollocationsAndGrammarPatterns) {
  ExpectRows({
      Pair("GramExa", "<br />", ""),
      Pair("ColloExa", "<br />", ""),
      {"<GramExa>a</GramExa><GramExa>b</GramExa>", "<br />a<br />b"},
      Keyword("PROPFORMPREP"),
      Keyword("PROPFORM"),
      Keyword("COLLO"),
      {"<PROPFORM>a <PROPFORMPREP>b</PROPFORMPREP></PROPFORM>",
       kBlueBold + "a " + kBlueBold + "b</font></b></font></b>", std::nullopt,
       kBlueBold + kKeyOpen + "a " + kBlueBold + kKeyOpen + "b" + kKeyClose + "</font></b>" + kKeyClose + "</font></b>"},
      {"</COLLO>", "</font></b>", std::nullopt, kKeyClose + "</font></b>"},
      Pair("SUFFIX", "", ""),
      Pair("RELATEDWD", "<b>", "</b>"),
      RedPair("COLLOS"), RedPair("Collo"), RedTag("<COLLO/>"),
  });
}

// ---- Inflections, derived forms and run-ons ------------------------------------------

TEST(Ldoce5Renderer, InflectionsDerivedFormsAndRunOns) {
  ExpectRows({
      Pair("Inflections", "", ""),
      Pair("STRONG", "<i>", "</i>"),
      Pair("LINKWORD", "<i>", "</i>"),
      {"<STRONG>a</LINKWORD>", "<i>a</i>"},
      Keyword("LEXVAR"),
      Pair("BrEVariant", "", ""),
      Pair("AmEVariant", "", ""),
      Pair("RunOn", "<div>", "</div>"),
      // A derived word: its base is a further headword for the harvest.
      {"<DERIV><BASE>happily</BASE></DERIV>", kBlueBold + "happily</font></b>", std::nullopt,
       kBlueBold + kDrvOpen + "happily" + kDrvClose + "</font></b>"},
      {"<DERIV id=\"d\">w</DERIV>", kBlueBold + "w</font></b>"},
      {"</DERIV><BASE>w</BASE>", "</font></b>w"},
      RedPair("Deriv"), RedTag("<DERIV/>"), RedTag("<LEXVAR/>"),
  });
}

// ---- Inflection lists ------------------------------------------------------------------

TEST(Ldoce5Renderer, InflectionLists) {
  std::vector<GoldenRow> rows = {
      {"<PLURALFORM>mice</PLURALFORM>x", "<b>mice</b>x"},
      {"<PLURALFORM n=\"1\"><span class=\"italic\">plural</span> mice</PLURALFORM>",
       "<b></b><i>plural</i><b> mice</b>"},
      {"<PLURALFORM>a<span>, </span>b</PLURALFORM>", "<b>a</b>, <b>b</b>"},
      {"<PASTPART><span class=\"italic\">x</span></PASTPART>", "<b><span class=\"italic\">x</b>"},
      {"<COMP></span>a<span>b</span>c</span>d</SUPERL>", "<b>a</b>b<b>c<b>d</b>"},
      {"<PTandPP><span class=\"x\">a</span>b</PTandPP>", "<b><span class=\"x\">ab</b>"},
      {"<T3PERSSING><LEXVAR>runs</LEXVAR></T3PERSSING>", "<b>runs</b>"},
      {"<PLURALFORM><span>a</span></PLURALFORM><PLURALFORM></span>b</PLURALFORM>",
       "<b></b>a<b></b><b>b</b>"},
      {"<PLURALFORM>a</PLURALFORM><POS>n</POS>", "<b>a</b><i>n</i>"},
      {"<PLURALFORM>a</PASTTENSE></PLURALFORM>", "<b>a</b>"},
      RedTag("</PLURALFORM>"), RedTag("</PASTTENSE>"), RedTag("<PLURALFORM/>"), RedPair("Comp"),
  };
  // Each verb and adjective form labels with infllab and ends at any of the seven.
  for (const char* name : {"PASTTENSE", "PASTPART", "PRESPART", "COMP", "SUPERL", "PTandPP", "T3PERSSING"}) {
    const std::string n = name;
    rows.push_back({"<" + n + "><span class=\"infllab\">past</span> ran</T3PERSSING>",
                    "<b></b><i>past</i><b> ran</b>"});
  }
  ExpectRows(rows);
}

// ---- Synonyms, opposites and equivalents ----------------------------------------------

TEST(Ldoce5Renderer, SynonymsOppositesAndEquivalents) {
  const std::string navy = "<span style=\"color:#000088; \">";
  const std::string geo = "<span style=\"color:#880088; font-weight:normal; font-style:italic; \">";
  ExpectRows({
      {"<SYN><span class=\"synopp\">SYN</span> big</SYN>", "<b><font color=\"#000080\">SYN</font> big</b>"},
      {"<OPP>small</SYN>x", "<b>small</b>x"},
      {"<SYN>a<span>b</span>c</SYN>", "<b>a</b>b<b>c</b>"},
      {"<span class=\"synopp\">w</span>", navy + "w</span>"},
      {"<span class=\"synopp\">a<span class=\"geo\">b</span>c</span>d", navy + "a" + geo + "b</span></span>cd"},
      {"<SYN><span class=\"geo\">BrE</span>x</SYN>", "<b><span class=\"geo\">BrEx</b>"},
      {"<span class=\"geo\">a<SYN><span class=\"synopp\">S</span></SYN>b</span>",
       geo + "a<b><font color=\"#000080\">S</font></b>b</span>"},
      Pair("BREQUIV", "<b>", "</b>"),
      Pair("AMEQUIV", "<b>", "</b>"),
      {"<BREQUIV>a</AMEQUIV>", "<b>a</b>"},
      {"<span class='geo'>x</span>", Red("<span class='geo'>") + "x"},
      RedTag("</SYN>"), RedTag("<OPP/>"), RedPair("Syn"),
  });
}

// ---- Sound and pictures ----------------------------------------------------------------

TEST(Ldoce5Renderer, SoundAndPictures) {
  const std::string apple = Image("_Iapple.jpg");
  ExpectRows({
      {"<Audio resource=\"GB_HWD_PRON\" topic=\"gb_hwd_pron/apple.mp3\"/>", Sound("_Gapple.mp3", " [UK]"), ""},
      {"<Audio resource=\"US_HWD_PRON\" topic=\"us/apple.mp3\"/>", Sound("_Uapple.mp3", " [US]"), ""},
      {"<Audio resource=\"EXA_PRON\" topic=\"p1.mp3\" />", Sound("_Ep1.mp3"), ""},
      {"<Audio resource=\"SFX\" topic=\"sfx/bang.mp3\"/>", Sound("_Sbang.mp3", "[音]"), ""},
      // Other resources and other attribute orders: the bare name, which is a
      // temp media name only when it begins with a mark of its own.
      {"<Audio topic=\"a.mp3\" resource=\"SFX\"/>", "[SND?]", ""},
      {"<Audio resource=\"gb_hwd_pron\" topic=\"a.mp3\"/>", "[SND?]", ""},
      {"<Audio resource=\"X\" topic=\"_Ua.mp3\"/>", "[SND?]" + Sound("_Ua.mp3"), ""},
      // No topic, or one that is no safe file name: nothing at all.
      {"<Audio resource=\"SFX\"/>", ""},
      {"<Audio resource=\"SFX\" topic=\"a b.mp3\"/>", ""},
      {"<Audio resource=\"GB_HWD_PRON\" topic=\"x/..\"/>", ""},
      {"<Audio resource=\"GB_HWD_PRON\" topic=\"\"/>", ""},
      {"<Audio resource=\"other\" topic=\"&lt;b&gt;.mp3\"/>", ""},
      // The picture follows the entry: the last one of those with a safe thumb.
      {"a<ILLUSTRATION thumb=\"picture/apple.jpg\"/>b", "ab<p>" + apple + "</p>", "ab"},
      {"<ILLUSTRATION thumb=\"one.jpg\"/><ILLUSTRATION thumb=\"apple.jpg\"/>", "<p>" + apple + "</p>", ""},
      {"<ILLUSTRATION thumb=\"apple.jpg\"/><ILLUSTRATION/><ILLUSTRATION thumb=\"x y.jpg\"/>"
       "<ILLUSTRATION thumb=\"a\\\"b\"/>",
       "<p>" + apple + "</p>", ""},
      {"<ILLUSTRATION src=\"apple.jpg\"/>", ""},
      RedTag("<Audio resource=\"SFX\" topic=\"a.mp3\">"), RedTag("<audio resource=\"SFX\" topic=\"a.mp3\"/>"),
      RedTag("<ILLUSTRATION thumb=\"a.jpg\">"),
  });
}

// ---- Phrasal verbs and error notes --------------------------------------------------------

TEST(Ldoce5Renderer, PhrasalVerbsAndErrorNotes) {
  ExpectRows({
      {"</Head><PhrVbEntry><Head><PHRVBHWD>run away</PHRVBHWD> <OBJECT>sb</OBJECT></Head>"
       "<Sense>to leave</Sense></PhrVbEntry>",
       "</div><dl><dt>" + kBlueBold + "run away</font></b> sb</dt><dd><p>to leave</p></dd></dl>",
       std::nullopt,
       "</div><dl><dt>" + kBlueBold + kKeyOpen + "run away" + kKeyClose + "</font></b> sb</dt><dd><p>to leave</p></dd></dl>"},
      Pair("OBJECT", "", ""),
      Pair("ErrorBox", "", ""),
      Pair("Error", "", ""),
      Pair("BADCOLLO", "<i>", "</i>"),
      Pair("GOODCOLLO", "<b><i>", "</i></b>"),
      Pair("i", "<i>", "</i>"),
      {"<i class=\"x\">a</i >", "<i class=\"x\">a</i>"},
      Pair("Tail", "", ""),
      {"<Tail/><Tail />", ""},
      Pair("Section", "", ""),
      {"<PHRVBHWD id=\"p\">a</PHRVBHWD>", "<dt>" + kBlueBold + "a</font></b>", std::nullopt,
       "<dt>" + kBlueBold + kKeyOpen + "a" + kKeyClose + "</font></b>"},
      RedTag("<i/>"), RedPair("I"), RedPair("phrvbhwd"), RedTag("<PhrVbEntry/>"),
  });
}

// ---- Boxes, headings and collocates ---------------------------------------------------------

const std::string kThesBox =
    "<p><table width=\"100%\" bordercolor=\"#800080\" border=\"1\" rules=\"none\"><tr><td bgcolor=\"#800080\">"
    "<font color=\"#FFFFFF\">";
const std::string kColloBox =
    "<p><table width=\"100%\" bordercolor=\"#000080\" border=\"1\" rules=\"none\"><tr><td bgcolor=\"#000080\">"
    "<font color=\"#FFFFFF\">";
const std::string kGramBox =
    "<p><table width=\"100%\" bordercolor=\"#0000FF\" border=\"1\" rules=\"none\"><tr><td>"
    "<font color=\"#0000FF\">";
const std::string kF2NBox = "<table bordercolor=\"#0000FF\" border=\"1\" rules=\"none\"><tr><td>";
const std::string kHeading = "<b><span style=\"font-variant: small-caps; \">";
const std::string kHeadingEnd = "</span></b></font></td></tr><tr><td>";
const std::string kBoxEnd = "</td></tr></table></p>";
const std::string kSection = "<span style=\"font-variant: small-caps; color: #FFFFFF; \">";

TEST(Ldoce5Renderer, BoxesHeadingsAndCollocates) {
  ExpectRows({
      {"<ThesBox><span class=\"heading\">H</span>body</ThesBox>", kThesBox + kHeading + "H" + kHeadingEnd + "body" + kBoxEnd},
      {"<ColloBox><span class=\"heading\" id=\"h\">H</span>b</ColloBox>", kColloBox + kHeading + "H" + kHeadingEnd + "b" + kBoxEnd},
      {"<GramBox>b</GramBox>", kGramBox + "b" + kBoxEnd},
      {"<F2NBox>b</F2NBox>", kF2NBox + "b</td></tr></table>"},
      {"<HEADING>h</HEADING>", "<tr><td><b>h</b>"},
      {"<HEADING/>", ""},
      Pair("Collocate", "", ""),
      Pair("COLLOC", "<b>", "</b>"),
      Pair("COLLEXA", "<i>", "</i><br />"),
      Pair("COLLGLOSS", kUpright, "</span>"),
      Pair("Exponent", "", ""),
      Pair("EXP", "<b>", "</b>"),
      {"x<SECHEADING>S</SECHEADING>", "x<tr><td bgcolor=\"#A0A0A0\">" + kSection + "S</span></td></tr><tr><td>"},
      {"<span class=\"headings\">x</span>", Red("<span class=\"headings\">") + "x"},
      {"<span class='heading'>x</span>", Red("<span class='heading'>") + "x"},
      RedTag("<ThesBox/>"), RedPair("thesbox"), RedTag("<SECHEADING/>"),
  });
}

// ---- Examples, expressions and abbreviations ---------------------------------------------------

TEST(Ldoce5Renderer, ExamplesExpressionsAndAbbreviations) {
  ExpectRows({
      Pair("THESEXA", "<i>", "</i><br />"),
      {"<THESEXA class=\"t\">a</THESEXA>", "<i>a</i><br />"},
      Pair("EXPL", "<br />", ""),
      Pair("EXPR", "<b>", "</b>"),
      {"<EXPR/>", ""},
      Pair("ABBR", "<b>", "</b>"),
      Pair("THESPROPFORM", "<b>", "</b>"),
      Pair("BADEXA", "", ""),
      Pair("GOODEXA", "", ""),
      Pair("CROSSREFTYPE", "", ""),
      Pair("ThesColloBox", "", ""),
      Pair("COLLORANGE", "", "<br />"),
      Pair("PERSON", "", ""),
      RedPair("Thesexa"), RedTag("<EXPL/>"), RedTag("<THESEXA/>"),
  });
}

// Where one tag changes what a later one writes.
TEST(Ldoce5Renderer, StatefulCases) {
  const std::string sub = "<b><font color=\"#0000FF\">";
  const std::string warning = "<font color=\"#FF00FF\">";
  ExpectRows({
      // Sense numbers and subsenses.
      {"<Sense><span class=\"sensenum\">1</span>a<span class=\"sensenum\">2</span>b</Sense>c</Sense>",
       "<ol start=\"1\"><li>a<ol start=\"2\"><li>b</li></ol>c"},
      {"<span class=\"sensenum\">1</span>a<Sense>b</Sense>", "<ol start=\"1\"><li>a<p>b</p>"},
      {"<Subsense><Subsense></Subsense><span class=\"sensenum\">3</span>", "<br /><br /><ol start=\"3\"><li>"},
      {"<Subsense><span class=\"sensenum\">a</span></Subsense><span class=\"sensenum\">1</span>x</Sense>",
       "<br />" + sub + "a</font></b><ol start=\"1\"><li>x</li></ol>"},
      // Span closings are one text: the first "</span>" writes them all.
      {"<Subsense><span class=\"warning\">a<span class=\"sensenum\">b</span>c</span>",
       "<br />" + warning + "a" + sub + "b</font></font></b>c"},
      {"<span class=\"sensenum\" ><Subsense>x", "<ol start=\"&lt;Subsense&gt;\"><li>x"},
      {"<span class=\"spokensect\"><span>a</span>b</span>", "<b>a</b>b"},
      // The headword loop and INFLX inside and outside a derived word.
      {"<HWD>a<INFLX>b</INFLX></HWD><DERIV><INFLX>c<i>d</i></INFLX><INFLX a=\"1\">e</INFLX></DERIV><INFLX>f</INFLX>",
       kBlueBold + "</font></b>", std::nullopt,
       "a" + kInfOpen + "b" + kInfClose + kBlueBold + kInfOpen + "cd" + kInfClose + "e" + kInfClose + "</font></b>"},
      // DERIV is no counter: the first close ends it.
      {"<DERIV><DERIV></DERIV><BASE>w</BASE></DERIV><BASE>v</BASE>",
       kBlueBold + kBlueBold + "</font></b>w</font></b>v"},
      {"<DERIV><BASE>a</BASE><BASE>b</BASE>", kBlueBold + "ab", std::nullopt,
       kBlueBold + kDrvOpen + "a" + kDrvClose + kDrvOpen + "b" + kDrvClose},
      // Phrasal-verb heads: the last close of a headword decides.
      {"</Head><PhrVbEntry><Head><PHRVBHWD>a</PHRVBHWD><PHRVBHWD>b</PHRVBHWD></Head>c</PhrVbEntry></Head>",
       "</div><dl><dt>" + kBlueBold + "a</font></b><dt>" + kBlueBold + "b</font></b></dt><dd>c</dd></dl>",
       std::nullopt,
       "</div><dl><dt>" + kBlueBold + kKeyOpen + "a" + kKeyClose + "</font></b><dt>" + kBlueBold + kKeyOpen + "b" +
           kKeyClose + "</font></b></dt><dd>c</dd></dl>"},
      {"</Head><PhrVbEntry><Head>x</Head></PhrVbEntry>", "</div><dl>x</dd></dl>"},
      {"<PHRVBHWD>a</PHRVBHWD></Head>", "<dt>" + kBlueBold + "a</font></b></dt><dd>", std::nullopt,
       "<dt>" + kBlueBold + kKeyOpen + "a" + kKeyClose + "</font></b></dt><dd>"},
      // THESEXA runs continue a line that ends just before.
      {"<THESEXA>a</THESEXA><THESEXA>b</THESEXA>", "<i>a</i><i>b</i><br />"},
      {"<THESEXA>a</THESEXA>\n<THESEXA>b</THESEXA>", "<i>a</i><br />\n<i>b</i><br />"},
      {"<EXPL>e</EXPL><THESEXA>a</THESEXA>", "<br />e<i>a</i><br />"},
      {"<EXPL></EXPL><THESEXA>a</THESEXA>", "<i>a</i><br />"},
      {"<COLLORANGE></COLLORANGE><THESEXA>a</THESEXA>", "<i>a</i><br />"},
      // F2NBox takes a heading only right after it.
      {"<F2NBox><span class=\"heading\">H</span>b</F2NBox>",
       kF2NBox + "<b><span style=\"font-variant: small-caps; color:#0000FF ; \">H</span></b>b</td></tr></table>"},
      {"<F2NBox> <span class=\"heading\">H</span></F2NBox>", kF2NBox + " " + kHeading + "H" + kHeadingEnd + "</td></tr></table>"},
      {"<F2NBox><span class=\"heading\"><span>a</span>b</span>",
       kF2NBox + "<b><span style=\"font-variant: small-caps; color:#0000FF ; \">a</span></b>b"},
      // SECHEADING reuses the row a heading or a section heading opened.
      {"<ThesBox><span class=\"heading\">H</span><SECHEADING>S</SECHEADING><SECHEADING>T</SECHEADING>b</ThesBox>",
       kThesBox + kHeading + "H</span></b></font></td></tr><tr><td bgcolor=\"#A0A0A0\">" + kSection +
           "S</span></td></tr><tr><td bgcolor=\"#A0A0A0\">" + kSection + "T</span></td></tr><tr><td>b" + kBoxEnd},
      {"<ThesBox><span class=\"heading\">a<span>b</span>c</span>d", kThesBox + kHeading + "ab" + kHeadingEnd + "cd"},
      {"<SECHEADING>S", "<tr><td bgcolor=\"#A0A0A0\">" + kSection + "S"},
      // Bold lists start afresh; a list's spans never touch the entry's.
      {"<span class=\"warning\"><PLURALFORM><span>a</span></PLURALFORM>b</span>",
       warning + "<b></b>a<b></b>b</font>"},
  });
}

// ---- The sections after the entry ---------------------------------------------------------------

std::string FamilyRef(const std::string& topic) {
  return "<Ref resource=\"word_families\" topic=\"" + topic + "\"/>";
}
std::string OriginRef(const std::string& topic) {
  return "<Ref resource=\"etymologies\" topic=\"" + topic + "\"/>";
}

TEST(Ldoce5Renderer, WordFamilySection) {
  const std::string w = "<br /><b>" + kMiddleDot + "<font color=\"#0000FF\">";
  ExpectRows({
      {FamilyRef("word_families/alpha"),
       kFamilyHeading + "<b><i>noun</i></b>\n" + w + "alpha</font></b> " + w + "beta</font></b><br /></p>"},
      {FamilyRef("run"), kFamilyHeading + "runs on next</p>"},
      {FamilyRef("tags"), kFamilyHeading + "&lt;sup&gt;x&lt;/sup&gt;ro &amp;&lt;Group&gt;g&lt;/Group&gt;</p>"},
      {FamilyRef(""), kFamilyHeading + "empty id</p>"},
      {FamilyRef("x/"), kFamilyHeading + "empty id</p>"},
      // Not found: a prefix of an id, an id after another attribute, no close.
      {FamilyRef("abc"), ""},
      {FamilyRef("late"), ""},
      {FamilyRef("open"), ""},
      {"<Ref resource=\"word_families\"/>", ""},
      {"<Ref resource=\"word_families\" topic=\"alpha/>", ""},
      // The last reference counts.
      {FamilyRef("run") + FamilyRef("abcd"), kFamilyHeading + "abcd</p>"},
  });
}

TEST(Ldoce5Renderer, EtymologySectionAndTheEnd) {
  const std::string lead = kOriginHeading;
  ExpectRows({
      {OriginRef("etymologies/e1"),
       lead + "<font color=\"#0000FF\">apple</font><sup>1</sup><b>from</b> Old English "
              "<i><font color=\"#008000\">\xC3\xA6ppel</font></i><br /><br /><br />2 1000-1100 ts<sup>2</sup>hrz</p>"},
      {OriginRef("e2"),
       lead + "<b>ab</b>cd" + idm_test::EscapedTag("<span class=\"other\">") + "o" + idm_test::EscapedTag("<span id=\"x\" class=\"lead\">") +
           "ipq" + idm_test::EscapedTag("<sup>") + "r" + idm_test::EscapedTag("</sup>") + "<b>open</p>"},
      {OriginRef("e3"), lead + "runs on four</p>"},
      {OriginRef("e"), ""},
      {OriginRef("e5"), ""},
      // Family, origin, picture: in this order, whatever the entry's order.
      {"<ILLUSTRATION thumb=\"p.jpg\"/>" + OriginRef("e4") + FamilyRef("abcd") + "x",
       "x" + kFamilyHeading + "abcd</p>" + lead + "four</p><p>" + Image("_Ip.jpg") + "</p>",
       "x" + kFamilyHeading + "abcd</p>" + lead + "four</p>"},
  });
}

// ---- Damaged input ----------------------------------------------------------------------------

// Every loop and look-ahead with its tag last, and entries that are not
// well-formed: nothing is read past the last token.
TEST(Ldoce5Renderer, LookAheadsLastAndMalformedEntries) {
  ExpectRows({
      {"<Sense><span class=\"sensenum\">", "<ol start=\"\"><li>"},
      {"<ACTIV>", ""},
      {"<F2NBox>", kF2NBox},
      {"<HWD>a", "", std::nullopt, "a"},
      {"<INFLX>a", ""},
      {"<DERIV><INFLX>a", kBlueBold, std::nullopt, kBlueBold + kInfOpen + "a"},
      {"<REFHWD>a<span>", kSmallCaps + "a</span>"},
      {"<PLURALFORM>a", "<b>a"},
      {"<SYN>", "<b>"},
      {"<THESEXA>", "<i>"},
      {"<SECHEADING>", "<tr><td bgcolor=\"#A0A0A0\">" + kSection},
      {"text<GEO", "text&lt;GEO"},
      {"<PLURALFORM>a<GEO", "<b>a&lt;GEO"},
      {"<>< >a>b", Red("<>") + Red("< >") + "a>b"},
      {"</span></Sense></Head></DERIV></PhrVbEntry>", "</div></font></b></dd></dl>"},
  });
  // Bytes of every value, and long runs of opening tags, render and end.
  std::string bytes = "<Head>";
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  std::string deep = "<Head>";
  for (int i = 0; i < 20000; ++i) deep += "<Sense><span class=\"sensenum\">1<Subsense><DERIV><span class=\"warning\">";
  for (IdmMode mode : {IdmMode::kNormal, IdmMode::kPlainText, IdmMode::kIndexMarker}) {
    EXPECT_FALSE(RenderEntry(bytes + bytes, mode).empty());
    EXPECT_FALSE(RenderEntry(deep, mode).empty());
  }
}

// Tags the loops copy and the i element reach the page without handlers or
// script addresses, as a browser would read it.
TEST(Ldoce5Renderer, CopiedTagsCarryNothingLive) {
  auto live = [](const std::string& html) {
    std::vector<std::string> found;
    for (const std::string& p : live_markup::Problems(html)) {
      const size_t address = p.find(" address ");
      const bool scriptAddress = address != std::string::npos &&
                                 IsScriptUrl(p.substr(p.find('=', address) + 1));
      if (p.find(" handler ") != std::string::npos || scriptAddress) found.push_back(p);
    }
    return found;
  };
  const char* hostile[] = {
      "<img src=\"x\" onerror=\"f()\">", "<a href=\"javascript:f()\">", "<b ONCLICK='f()'>",
      "<span style=\"x\"onmouseover=\"f()\">", "<img/src=\"x\"/onerror=\"f()\">", "<a href=\" jav&#x09;ascript:f()\">",
      "<i onclick=f()>", "<iframe src=\"data:text/html,x\">",
  };
  for (const char* tag : hostile) {
    for (std::string_view wrap : {"<REFHWD>#</REFHWD>", "<PLURALFORM>#</PLURALFORM>", "<SYN>#</SYN>",
                                    "<PASTTENSE>#</PASTTENSE>", "#", "<HWD>#</HWD>"}) {
      std::string xml(wrap);
      xml.replace(xml.find('#'), 1, tag);
      for (IdmMode mode : {IdmMode::kNormal, IdmMode::kIndexMarker}) {
        const std::string html = Render(xml, mode);
        EXPECT_TRUE(live(html).empty()) << xml << " -> " << html << ": " << live(html).front();
      }
    }
  }
  // Random markup through every copying loop.
  const std::string pieces[] = {"<", ">", "\"", "'", "=", " ", "/", "a", "i", "on", "click", "href",
                                "src", "javascript:", "&#", "\t", "<i ", "</REFHWD>", "<span>", "</span>"};
  std::mt19937 rng(48);
  for (int round = 0; round < 2000; ++round) {
    std::string in;
    for (int k = 1 + static_cast<int>(rng() % 30); k > 0; --k) in += pieces[rng() % std::size(pieces)];
    for (const char* open : {"<REFHWD>", "<PLURALFORM>", "<i "}) {
      const std::string html = Render(open + in, IdmMode::kNormal);
      ASSERT_TRUE(live(html).empty()) << open << in << "\n-> " << html << "\n" << live(html).front();
    }
  }
}

// The renderer appends: what the page held stays, and a call keeps nothing
// for the next one.
TEST(Ldoce5Renderer, AppendsAndStartsAfresh) {
  CVRIDM_LDOCE5& title = Title();
  std::string html = "<p>before</p>";
  title.XMLToHTML("<Head><Subsense><DERIV><span class=\"warning\"><Sense><ILLUSTRATION thumb=\"a.jpg\"/>", html);
  html.clear();
  title.XMLToHTML("<Head><span class=\"sensenum\">1</span></span></Sense></Head>", html);
  EXPECT_EQ(html, "<div><ol start=\"1\"><li></li></ol></div>");
  html = "x<p>";
  title.XMLToHTML("<Head></Head><span class=\"sensenum\">2</span>", html);
  EXPECT_EQ(html, "x<p><div></div><ol start=\"2\"><li>");
}

// Every exact name has one row, except where rows take a tag by a text or
// a flag and the last one of that name takes the rest.
TEST(Ldoce5Renderer, OneUnconditionalRowPerName) {
  std::map<std::string_view, int> unconditional;
  for (const IdmRule& r : Ldoce5RuleRows()) {
    if (r.match != IdmMatch::kName) continue;
    if (r.contains.empty() && r.requireFlags == 0 && r.forbidFlags == 0) ++unconditional[r.key];
  }
  for (const auto& [name, count] : unconditional) EXPECT_EQ(count, 1) << name;
  EXPECT_EQ(unconditional.count("Ref/"), 1u);
}

}  // namespace
