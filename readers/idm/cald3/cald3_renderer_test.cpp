// The CALD3 entry renderer, table by table: each row group as golden
// entries (the forms it lists, the self-closing and letter-case variants it
// does not list, shown in red) in the three modes; then the cases where one
// tag changes what a later one writes, the include expander, the closing
// assembly and malformed or hostile entries.
#include "readers/idm/cald3/cald3_renderer.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/idm_render_support.h"
#include "tests/support/live_markup.h"

namespace {

using idm_test::GoldenRow;

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";

using idm_test::kKeyOpen;
using idm_test::kKeyClose;
using idm_test::kDrvOpen;
using idm_test::kDrvClose;
using idm_test::kInfOpen;
using idm_test::kInfClose;
const std::string kUk = "<!--CALD3_UK_PRON-->";
const std::string kUs = "<!--CALD3_US_PRON-->";
const std::string kBlue = "<span style=\"font-weight:bold; color:#0000FF; \">";
const std::string kRedPhrase = "<span style=\"font-weight:bold; color:#FF0000; \">";
const std::string kGreenPhrase = "<span style=\"font-weight:bold; color:#008000; \">";
const std::string kSenseNo = "<span style=\"font-weight:bold; color:#000000; \">";
const std::string kFrameOpen =
    "<div><table bordercolor=\"#008080\" cellspacing:10; border=\"1\" rules=\"none\"><tr><td>";
const std::string kFrameClose = "</td></tr></table></div><br />";
const std::string kExtraOpen = "<blockquote><dl><dt><small><b>Extra Examples</b></small></dt><dd>";
const std::string kExtraClose = "</dd></dl></blockquote>";
const std::string kItemOpen = "<dd><span style=\"color:#000000; font-weight:normal; \">";
const std::string kItemClose = "</span></dd>";
const std::string kCategory = "<dl><span style=\"color:#FF0000; font-weight:bold; \">";

// The title's archives as the renderer sees them: pictures and snippets by
// name.
class FakeArchives : public Cald3Resources {
 public:
  IdmMode mode = IdmMode::kNormal;
  // Two pictures, and names that are no safe media names.
  std::set<std::string, std::less<>> pictures = {"apple.jpg", "pear.jpg", "..pear.jpg", "a b.jpg"};
  std::map<std::string, std::string, std::less<>> snippets = {
      {"uk.xml", "<spoken-pron file=\"snd/a_uk.mp3\"><img src=\"snd/uk_speak.png\"/></spoken-pron>"},
      {"us.xml", "<spoken-pron file=\"snd/a_us.mp3\"><img src=\"snd/us_speak.png\"/></spoken-pron>"},
      {"text.xml", "<include>snip<gw>GW</gw></include>after"},
  };
  std::vector<std::string> asked;

  bool HasPicture(std::string_view name) override {
    asked.emplace_back(name);
    return pictures.find(name) != pictures.end();
  }
  void Include(std::string_view name, IdmRenderOutput& html) override {
    const auto it = snippets.find(name);
    if (it != snippets.end()) ExpandCald3Include(it->second, html, mode, kCode);
  }
};

FakeArchives& Archives() {
  static FakeArchives archives;
  return archives;
}

std::string Render(std::string_view xml, IdmMode mode) {
  Archives().mode = mode;
  std::string html;
  RenderCald3Entry(xml, html, mode, kCode, Archives());
  return html;
}

// A tag no row takes: itself, escaped, in red.
std::string Red(std::string_view tag) { return idm_test::RedTag(kCald3RedSpan, tag); }
// A snippet's tag its table does not know: in green.
std::string Green(std::string_view tag) {
  return idm_test::RedTag("<span style=\"color:#008000; \">", tag);
}

using idm_test::Pair;
GoldenRow RedPair(const std::string& name) {
  return {"<" + name + ">w</" + name + ">", Red("<" + name + ">") + "w" + Red("</" + name + ">")};
}
GoldenRow RedRow(const std::string& tag) { return {tag, Red(tag)}; }
GoldenRow Silent(const std::string& tag) { return {tag, ""}; }

// The rows one by one, then all of them as one entry (rows that keep no
// state write the same wherever they stand).
void ExpectPart(const std::vector<GoldenRow>& rows) { idm_test::ExpectGoldenJoined(Render, rows); }

std::string SoundLink(const std::string& name, const std::string& label) {
  return "<span style=\"font-variant:normal; font-style:normal; font-weight:normal;\">"
         "<!-- VR_SUPPORTED_SOUND --><a href=\"../temp/vrd_" +
         std::string(kCode) + name + "\">" + label + "</a></span>";
}
std::string Thumb(const std::string& name) {
  return "<div><img src=\"../temp/vrd_" + std::string(kCode) + name +
         "\" style=\"max-width:100%; \" /></div>";
}

TEST(Cald3Renderer, HeadAndPronunciationRows) {
  const std::string us = "<span style=\"font-size:small; color:#0000FF; \">  US </span>";
  ExpectPart({
      Pair("entry", "", ""),
      Pair("head", "<div>", "</div>"),
      {"<hw>apple</hw>", "<big><b>apple</b></big>", std::nullopt,
       "<big><b>" + kInfOpen + "apple" + kInfClose + "</b></big>"},
      Pair("sm", "", ""),
      {"<ussymbol/>", us},
      {"<ussymbol />", us},
      Pair("pron", "", ""),
      RedRow("<ussymbol>"), RedRow("<hw/>"), RedRow("<head/>"), RedPair("HW"), RedPair("Pron"),
  });
  // The pronunciation groups keep what they saw for the rest of the entry.
  idm_test::ExpectGolden(Render, {
      {"<prons><pron reg=\"UK\">u</pron><pron reg=\"US\">s</pron></prons>",
       " " + kUk + "u" + kUs + "s" + "  "},
      {"<prons>x</prons>", " x " + kUk + kUs + " "},
      {"<prons><pron reg=\"UK\">u</pron></prons>", " " + kUk + "u " + kUs + " "},
      {"<prons><pron class=\"p\" reg=\"US\">s</pron></prons>", " " + kUs + "s " + kUk + " "},
      // A second group after both were seen: two blanks, no marker.
      {"<prons><pron reg=\"UK\">u</pron><pron reg=\"US\">s</pron></prons><prons>t</prons>",
       " " + kUk + "u" + kUs + "s" + "  " + " t  "},
      // Both varieties in one tag count as UK; other quotes or cases as none.
      {"<pron reg=\"US\" reg=\"UK\">b</pron></prons>", kUk + "b " + kUs + " "},
      {"<pron reg='UK'>q</pron><pron reg=\"uk\">l</pron></prons>", "ql " + kUk + kUs + " "},
      // Every UK pron writes its marker.
      {"<pron reg=\"UK\">1</pron><pron reg=\"UK\">2</pron>", kUk + "1" + kUk + "2"},
  });
}

TEST(Cald3Renderer, InflectionPartOfSpeechAndLabelRows) {
  ExpectPart({
      Pair("infgrp", "(", ")"),
      Pair("infl", "", ""),
      {"<inf>ran</inf>", "<b>ran</b>", std::nullopt, "<b>" + kInfOpen + "ran" + kInfClose + "</b>"},
      Pair("type", "<i>", "</i> "),
      Pair("posgram", "", ""), Silent("<posgram/>"),
      Pair("grams", "", " "),
      Pair("pos", "<i>", "</i> "), Silent("<pos/>"),
      Pair("gram", "", ""), Silent("<gram/>"),
      Pair("region", "", ""),
      Pair("usage", " ", ""),
      Pair("var", "", ""),
      Silent("<scroll_tag/>"), Silent("<note_icon/>"), Silent("<note/>"), Silent("<note />"),
      {"</type>", "</i> "},
      RedPair("note"), RedPair("scroll_tag"), RedPair("note_icon"), RedRow("<inf/>"),
      RedRow("<infgrp/>"), RedPair("Pos"),
  });
  idm_test::ExpectGolden(Render, {
      {"<infgrp><inf>ran</inf>, <inf>run</inf></infgrp>", "(<b>ran</b>, <b>run</b>)", std::nullopt,
       "(<b>" + kInfOpen + "ran" + kInfClose + "</b>, <b>" + kInfOpen + "run" + kInfClose + "</b>)"},
  });
}

TEST(Cald3Renderer, ExampleAndSidePanelRows) {
  ExpectPart({
      Pair("extraexamp", "<i>", "</i><br />"),
      Pair("examp", "", "<br />"),
      {"a<verb-endings>x<b>y</b><q/></verb-endings>b", "ab"},
      RedRow("<examp/>"), RedRow("<extraexamp/>"), RedPair("Examp"),
      // Closing tags with no panel open: no marker, nothing cut.
      {"x</upan>y</clepan>", "xy"},
  });
  idm_test::ExpectGolden(Render, {
      // A panel never closed stays where it stood, marker and all.
      {"a<clepan>b", "a[CALD3_COMMON_LEARNER_ERROR_IN]b"},
      {"a<upan>b", "a[CALD3_USAGE_NOTE_IN]b"},
      {"a<extraexamps><extraexamp>e</extraexamp>",
       "a[CALD3_EXTRA_EXAMPLES_IN]" + kExtraOpen + "<i>e</i><br />"},
      // An extra-examples close without its open: its trailing break goes,
      // its closing texts are written.
      {"<examp>e</examp></extraexamps>", "e" + kExtraClose},
      // Only the exact end token ends the skip.
      {"a<verb-endings>x</verb-endings >b<upan>u</upan>", "a"},
      {"a<verb-endings>", "a"},
  });
}

TEST(Cald3Renderer, BlockRows) {
  ExpectPart({
      Pair("gwblock", "<div>", "</div>"),
      Pair("idiom", "<div>", "</div>"),
      Pair("runon", "<div>", "</div>"),
      Pair("phrasal_verb", "<div>", "</div>"),
      Pair("gwblock_h", "", ""), Silent("<gwblock_h/>"),
      Pair("gwblock_b", "", ""),
      Pair("idiom_b", "<blockquote>", "</blockquote>"),
      Pair("phrasal_verb_b", "<blockquote>", "</blockquote>"),
      Pair("runon_h", "", ""),
      Pair("runon_b", "<blockquote>", "</blockquote>"),
      Pair("posblock_b", "", ""),
      Pair("posblock_t", "", ""), Silent("<posblock_t/>"),
      // A heading's end closes the bold run a part-of-speech block opened.
      {"<posblock><posblock_h>h</posblock_h>b</posblock>", "<b>h</b>b"},
      RedRow("<idiom/>"), RedRow("<gwblock_b/>"), RedRow("<posblock_h/>"), RedRow("<runon_h/>"),
      RedPair("Idiom"),
  });
  idm_test::ExpectGolden(Render, {
      {"<posblock><posblock_h><pos>n</pos></posblock_h>b</posblock>", "<b><i>n</i></b> b"},
      // The bold run of a block no end closes stays open.
      {"<posblock>a<posblock>b</posblock_h>c</posblock_h>", "<b>a<b>b</b>c"},
      {"</posblock_h><pos/>x", "x"},
  });
}

TEST(Cald3Renderer, SenseRows) {
  idm_test::ExpectGolden(Render, {
      // Two sibling senses: one list each.
      {"<sense><senseno>1</senseno><sense_b>b1</sense_b><sense_t>t1</sense_t></sense>"
       "<sense><senseno>2</senseno><sense_b>b2</sense_b><sense_t>t2</sense_t></sense>",
       "<dl>" + kSenseNo + "1</span><dt>b1</dt><dd>t1</dd></dl>" + "<dl>" + kSenseNo +
           "2</span><dt>b2</dt><dd>t2</dd></dl>"},
      // A sense in a sense opens nothing; its close takes the one open list.
      {"<sense>a<sense>b</sense>c</sense>", "<dl>ab</dl>c"},
      // With two lists open a sense opens a third and closes none.
      {"<category><category><sense>x</sense>", kCategory + kCategory + "<dl>x"},
      // The description loses one break that ends it, not an earlier one.
      {"<sense_t><examp>e</examp></sense_t>", "<dd>e</dd>"},
      {"<sense_t><examp>e</examp><examp>f</examp></sense_t>", "<dd>e<br />f</dd>"},
      {"<sense_t><examp>e</examp>x</sense_t>", "<dd>e<br />x</dd>"},
      {"<sense/><sense_b/><sense_t/>x", "x"},
      {"<sense class=\"s\">x</sense>", "<dl>x</dl>"},
      {"</sense>x</sense_b></sense_t>", "x</dt></dd>"},
      RedPair("Sense"), RedRow("<senseno/>"),
  });
}

TEST(Cald3Renderer, PhraseRecordRows) {
  idm_test::ExpectGolden(Render, {
      // No list open: the record's list holds its heading and its first
      // sense, whose close ends it; the next sense has a list of its own.
      {"<phraserec><phraserec_h><phrase>p</phrase></phraserec_h><phraserec_b>"
       "<sense><sense_t>a</sense_t></sense><sense><sense_t>b</sense_t></sense>"
       "</phraserec_b></phraserec>",
       "<dl><dt>" + kBlue + "p</span> </dt><dd>a</dd></dl><dl><dd>b</dd></dl>",
       std::nullopt,
       "<dl><dt>" + kKeyOpen + kBlue + "p" + kKeyClose + "</span> </dt><dd>a</dd></dl><dl><dd>b</dd>"
       "</dl>"},
      // A record without senses closes its own list.
      {"<phraserec><phraserec_h>h</phraserec_h><phraserec_b/></phraserec>",
       "<dl><dt>h</dt></dl>"},
      // Inside an open sense: the record's heading joins that list and its
      // close ends it; the sense's close then finds none open.
      {"<sense><phraserec><phraserec_h>h</phraserec_h></phraserec></sense>",
       "<dl><dt>h</dt></dl>"},
      // A heading with no list or two open writes no term.
      {"<phraserec_h>h</phraserec_h>", "h"},
      {"<category><category><phraserec_h>h</phraserec_h>", kCategory + kCategory + "h"},
      Silent("<phraserec_b/>"), Pair("phraserec_b", "", ""),
      RedRow("<phraserec/>"), RedRow("<phraserec_h/>"),
  });
}

TEST(Cald3Renderer, PictureIncludeAndSkippedBlockRows) {
  const std::string table = "<table class=\"picture_table\"><tr><td>";
  idm_test::ExpectGolden(Render, {
      // A picture table: nothing in place, the last thumbnail found after
      // the entry; never in plain text.
      {"a" + table + "<sk_img type=\"thumb\" src=\"pict/apple.jpg\"/>x</td></tr></table>b",
       "ab" + Thumb("_Iapple.jpg"), "ab"},
      {table + "<sk_img type=\"thumb\" src=\"apple.jpg\"/><sk_img type=\"thumb\" src=\"pear.jpg\"/>"
               "</table>",
       Thumb("_Ipear.jpg"), ""},
      // A missing picture leaves the one before; an unsafe name is missing.
      {table + "<sk_img type=\"thumb\" src=\"apple.jpg\"/><sk_img type=\"thumb\" src=\"no.jpg\"/>"
               "<sk_img type=\"thumb\" src=\"..pear.jpg\"/><sk_img type=\"thumb\" src=\"a b.jpg\"/>"
               "<sk_img type=\"thumb\"/></table>",
       Thumb("_Iapple.jpg"), ""},
      // Only the exact token "</table>" ends the table; an inner one ends it.
      {table + "a</table >b</TABLE>c", ""},
      {table + "<table><tr>a</table>b</table>c", "b" + Red("</table>") + "c"},
      // A plain table is copied, without handlers; its cells and end are red.
      {"<table border=\"1\"><tr><td>c</td></tr></table>",
       "<table border=\"1\">" + Red("<tr>") + Red("<td>") + "c" + Red("</td>") + Red("</tr>") +
           Red("</table>")},
      {"<table onclick=\"f()\" border=\"1\">", "<table border=\"1\">"},
      // Self-closing images: the six types vanish, and the others too, as no
      // element of a page.
      {"<sk_img type=\"essential\"/><sk_img type=\"improver\"/><sk_img type=\"advanced\"/>"
       "<sk_img type=\"xtra/extra.png\"/><sk_img type=\"extra/wb.png\"/><sk_img type=\"extra/ve.png\"/>",
       ""},
      {"a<sk_img type=\"thumb\" src=\"x.png\"/>b", "ab"},
      {"<sk_img type=\"extra/extra.png\"/>", ""},
      {"<sk_img type=\"thumb\" onerror=\"alert(1)\"/>", ""},
      RedRow("<sk_img type=\"essential\">"),
      // Skipped blocks and unwrapped word building.
      {"a<picrefs>x<b>y</b></picrefs>b<smartt_container>z</smartt_container>c", "abc"},
      {"a<picrefs>x</picrefs >b", "a"},
      {"a<smartt_container>x", "a"},
      {"<word-building>w</word-building>", "w"},
      // Includes: the snippet in place; a missing one or no path writes nothing.
      {"a<include path=\"x/text.xml\"/>b", "asnip<span style=\"color:#800000; font-variant:small-caps; "
                                           "font-weight:bold; \">GW</span>b"},
      {"a<include path=\"x/none.xml\"/>b<include/>", "ab"},
      RedRow("<include path=\"text.xml\">"), RedPair("Picrefs"),
  });
  // The name tested is the bare src value.
  Archives().asked.clear();
  Render(table + "<sk_img type=\"thumb\" src=\"pict/sub/pear.jpg\"/></table>", IdmMode::kNormal);
  EXPECT_EQ(Archives().asked, std::vector<std::string>{"pear.jpg"});
}

TEST(Cald3Renderer, CollocationPanelRows) {
  const std::string cg = "<dt><span style=\"color:#0000FF; font-weight:normal; \">";
  const std::string c = "<span style=\"color:#0000FF; font-weight:bold; \">";
  const std::string category = kCategory;
  idm_test::ExpectGolden(Render, {
      // The worked example: the panel moves after the entry in its frame.
      {"H<collpan><cp-head>verb + wind</cp-head><cg><c>blow</c><c>howl</c></cg></collpan>T",
       "HT" + kFrameOpen + "<b>verb + wind</b> " + cg + c + "blow</span> / " + c + "howl</span> " +
           "</span></dt>" + kFrameClose},
      // Examples of a group: the term closes before the first of them.
      {"<collpan><category>K<cg><c>a</c></cg><eg>e</eg></category></collpan>",
       kFrameOpen + category + "K" + cg + c + "a</span> </span></dt>" + kItemOpen + "<i>e</i> " +
           kItemClose + "</dl></span>" + kFrameClose},
      {"<collpan><cg><c>a</c><eg>e</eg></cg></collpan>",
       kFrameOpen + cg + c + "a</span> </dt>" + kItemOpen + "<i>e</i> " + kItemClose + "</span>" +
           kFrameClose},
      // The close-up takes the last " / " wherever it stands.
      {"x / y<cg><c>a</c>b / c</cg>", "x / y" + cg + c + "a</span> / b c</span></dt>"},
      {"x / y<cg>z</cg>", "x y" + cg + "z</span></dt>"},
      {"x / y</cg>", "x y</span>"},
      {"<c>a</c><cg/><cp-title>t</cp-title><cp-gw>g</cp-gw><gl>l</gl>",
       c + "a</span> / t<span style=\"color:#800000; font-weight:bold; \">g</span><span "
           "style=\"font-variant:normal; font-weight:normal; font-style:normal; color:#000000; "
           "\">l</span>"},
      // The comment vanishes; one that differs is red.
      {"<!--!!!Collocation panel!-->x<!--!!!Collocation panel-->", "x" + Red("<!--!!!Collocation panel-->")},
      // Two panels in entry order; an unclosed first one is cut with the second.
      {"<collpan>1</collpan>m<collpan>2</collpan>", "m" + kFrameOpen + "12" + kFrameClose},
      {"<collpan>1<collpan>2</collpan><eg>e</eg>",
       "<i>e</i> " + kFrameOpen + "1[CALD3_COLLOCATION_IN]2" + kFrameClose},
      {"a<collpan>b", "a[CALD3_COLLOCATION_IN]b"},
      {"</collpan><eg>e</eg>", "<i>e</i> "},
      RedRow("<collpan/>"), RedPair("CG"),
  });
}

TEST(Cald3Renderer, InlineRows) {
  const std::string v = "<span style=\"color:#0000FF; font-weight:bold; \">";
  const std::string w = "<span style=\"color:#000088; font-weight:bold; \">";
  const std::string caps = "<span style=\"font-variant:small-caps; \">";
  ExpectPart({
      Pair("lab", caps, "</span>"), Silent("<lab/>"),
      {"<v>colour</v>", v + "colour</span>", std::nullopt, v + kKeyOpen + "colour" + kKeyClose + "</span>"},
      Silent("<v/>"),
      {"<w>appley</w>", w + "appley</span>", std::nullopt, w + kDrvOpen + "appley" + kDrvClose + "</span>"},
      Pair("b", "<b>", "</b> "), Silent("<b/>"),
      Pair("i", "<i>", "</i> "),
      Pair("u", "<u>", "</u> "),
      Pair("sp", "<sup>", "</sup>"),
      Pair("sb", "<sub>", "</sub>"),
      Pair("nondv", caps, "</span>"),
      {"<b class=\"x\">y</b>", "<b>y</b> "},
      {"<b>a</b><b>b</b>", "<b>a</b> <b>b</b> "},
      RedRow("<w/>"), RedRow("<i/>"), RedRow("<u/>"), RedRow("<sp/>"), RedPair("V"), RedPair("B"),
  });
  idm_test::ExpectGolden(Render, {
      // Each derived word's marks hold its own text, inner elements included.
      {"<w>a<b>b</b></w> <w>c</w>", w + "a<b>b</b> </span> " + w + "c</span>", std::nullopt,
       w + kDrvOpen + "a<b>b</b> " + kDrvClose + "</span> " + w + kDrvOpen + "c" + kDrvClose + "</span>"},
      // A variant never closed leaves its marks open.
      {"<v>a", v + "a", std::nullopt, v + kKeyOpen + "a"},
  });
}

TEST(Cald3Renderer, CrossReferenceDefinitionAndPhraseRows) {
  ExpectPart({
      Pair("spellvar", "", ""), Pair("xref", "", ""), Pair("lex", "", ""), Pair("freq", "", ""),
      Pair("obj", "", ""), Pair("def", "", ""), Silent("<def/>"),
      Pair("x", "<span style=\"font-weight:bold; \">", "</span>"),
      Pair("xtext", "", " "),
      {"<xref><xtext>see</xtext><x>pear</x></xref>", "see <span style=\"font-weight:bold; \">pear</span>"},
      {"<phrase>in a way</phrase>", kBlue + "in a way</span> ", std::nullopt,
       kKeyOpen + kBlue + "in a way" + kKeyClose + "</span> "},
      // A sense number right after the phrase stays out of the keyword.
      {"<phrase><senseno>2</senseno>p</phrase>", kBlue + kSenseNo + "2</span>p</span> ", std::nullopt,
       kBlue + kSenseNo + "2</span>" + kKeyOpen + "p" + kKeyClose + "</span> "},
      // Only the exact token "<senseno>" defers the mark.
      {"<phrase><senseno n=\"2\">2</senseno>p</phrase>", kBlue + kSenseNo + "2</span>p</span> ",
       std::nullopt, kKeyOpen + kBlue + kSenseNo + "2</span>p" + kKeyClose + "</span> "},
      {"</phrase>", "</span> ", std::nullopt, kKeyClose + "</span> "},
      RedRow("<phrase/>"), RedRow("<x/>"), RedRow("<xref/>"), RedPair("Def"),
  });
  // A phrase that is the last token: the mark opens, nothing read past it.
  idm_test::ExpectGolden(Render, {{"a<phrase>", "a" + kBlue, std::nullopt, "a" + kKeyOpen + kBlue}});
}

TEST(Cald3Renderer, FractionTitleExampleAndSpokenPronRows) {
  const std::string uk = "<img src=\"snd/uk_speak.png\"/>";
  const std::string us = "<img src=\"snd/us_speak.png\"/>";
  ExpectPart({
      {"<fr><nu>1</nu><dn>2</dn></fr>", "1/2"},
      Pair("title", "<br /><br /><b><i>", "</i></b><br />"),
      Pair("eg", "<i>", "</i> "), Silent("<eg/>"),
      Pair("xeg", "<s>", "</s><br />"),
      Pair("text", "", "<br />"), Silent("<text/>"),
      Pair("spoken-prons", " ", ""), Silent("<spoken-prons/>"),
      Silent("<pronunciation-practice/>"),
      // Spoken pronunciations: the icon after the tag is taken and names
      // the variety; no link in plain text, where the icon is shown red.
      {"<spoken-pron file=\"snd/a.mp3\">" + uk + "</spoken-pron>", SoundLink("_Sa.mp3", "[UK] "), Red(uk)},
      {"<spoken-pron class=\"s\" file=\"a.mp3\">" + us, SoundLink("_Sa.mp3", "[US] "), Red(us)},
      // No icon, no file, an unsafe name: no link, the next token is its own.
      {"<spoken-pron file=\"a.mp3\"><b>x</b></spoken-pron>", "<b>x</b> "},
      {"<spoken-pron>" + uk, Red(uk)},
      {"<spoken-pron file=\"a b.mp3\">" + uk, Red(uk)},
      {"<spoken-pron file=\"a.mp3>" + uk, Red(uk)},
      // Tags no row names, comments and declarations: red, escaped.
      {"<q a=\"1\">t</q>", Red("<q a=\"1\">") + "t" + Red("</q>")},
      RedRow("<!-- note -->"), RedRow("<?xml version=\"1.0\"?>"), RedRow("<!DOCTYPE entry>"),
      RedRow("<spoken-pron/>"), RedRow("<title/>"), RedRow("<xeg/>"), RedPair("EG"),
  });
  // A spoken pronunciation that is the last token makes no link.
  idm_test::ExpectGolden(Render, {{"a<spoken-pron file=\"a.mp3\">", "a"}});
}

// Where one tag changes what a later one writes.
TEST(Cald3Renderer, StatefulCases) {
  const std::string ukLink = SoundLink("_Sa_uk.mp3", "[UK] ");
  const std::string usLink = SoundLink("_Sa_us.mp3", "[US] ");
  const std::string ukIcon = "<img src=\"snd/uk_speak.png\"/>";
  const std::string usIcon = "<img src=\"snd/us_speak.png\"/>";
  auto frame = [](const std::string& panel) { return kFrameOpen + panel + kFrameClose; };
  auto phrase = [](const std::string& span, const std::string& text) { return span + text + "</span> "; };
  auto marked = [](const std::string& span, const std::string& text) {
    return kKeyOpen + span + text + kKeyClose + "</span> ";
  };
  const std::vector<GoldenRow> rows = {
      // Extra examples move to the end of their block, without their last break.
      {"<gwblock>a<extraexamps><extraexamp>e1</extraexamp><extraexamp>e2</extraexamp></extraexamps>b"
       "</gwblock>",
       "<div>ab" + kExtraOpen + "<i>e1</i><br /><i>e2</i>" + kExtraClose + "</div>"},
      // Two panels in one block: the second only; after the last block: none.
      {"<gwblock><extraexamps>one</extraexamps><extraexamps>two</extraexamps></gwblock><gwblock>"
       "</gwblock><extraexamps>late</extraexamps>x",
       "<div>" + kExtraOpen + "two" + kExtraClose + "</div><div></div>x"},
      // Panels inside panels are cut first; the closing assembly orders them.
      {"<upan>u1<clepan>c</clepan>u2</upan><collpan>k<upan>v</upan></collpan>",
       frame("k") + frame("c") + frame("u1u2v")},
      // A learner error shown once, also when an earlier one holds it;
      // usage notes every time.
      {"<clepan>same</clepan><clepan>same</clepan><clepan>other</clepan><clepan>sam</clepan>"
       "<upan>u</upan><upan>u</upan>",
       frame("sameother") + frame("uu")},
      // A close finds the last marker: an unclosed panel before it is cut with
      // the next close of its kind.
      {"<clepan>a<clepan>b</clepan></clepan>", frame("ba")},
      // Blanks, then breaks, leave the front of the two framed panels.
      {"<clepan> <examp></examp><examp></examp>w</clepan>", frame("w")},
      {"<clepan><examp></examp> w</clepan>", frame(" w")},
      {"<upan> <examp></examp> <examp></examp></upan>", frame(" <br />")},
      {"<upan>  <examp></examp></upan>", frame("")},
      {"<collpan> <examp></examp>k</collpan>", frame(" <br />k")},
      // The bold run of a part-of-speech block closes once.
      {"<posblock>a<pos>n</pos><pos>m</pos></posblock_h>", "<b>a<i>n</i></b> <i>m</i> "},
      {"<posblock>a<pos/>b</posblock_h>", "<b>a</b>b"},
      // Phrase colours: red after an idiom heading, blue again after a phrase
      // record's, green after a phrasal verb's, kept by a run-on heading.
      {"<runon_h><phrase>0</phrase></runon_h><idiom><idiom_h><phrase>a</phrase></idiom_h>"
       "<phraserec><phraserec_h><phrase>b</phrase></phraserec_h></phraserec><phrase>c</phrase>"
       "<phrasal_verb_h><phrase>d</phrase></phrasal_verb_h><runon_h><phrase>e</phrase></runon_h></idiom>",
       phrase(kBlue, "0") + "<div>" + phrase(kRedPhrase, "a") + "<dl><dt>" + phrase(kBlue, "b") +
           "</dt></dl>" + phrase(kBlue, "c") + phrase(kGreenPhrase, "d") + phrase(kGreenPhrase, "e") +
           "</div>",
       std::nullopt,
       marked(kBlue, "0") + "<div>" + marked(kRedPhrase, "a") + "<dl><dt>" + marked(kBlue, "b") +
           "</dt></dl>" + marked(kBlue, "c") + marked(kGreenPhrase, "d") + marked(kGreenPhrase, "e") +
           "</div>"},
      // The keyword mark a phrase owes waits for the next sense number's end.
      {"<phrase><senseno>1<b>x</b></senseno>p</phrase><senseno>2</senseno>",
       kBlue + kSenseNo + "1<b>x</b> </span>p</span> " + kSenseNo + "2</span>", std::nullopt,
       kBlue + kSenseNo + "1<b>x</b> </span>" + kKeyOpen + "p" + kKeyClose + "</span> " + kSenseNo +
           "2</span>"},
      // Includes: the link takes the place of its variety's marker, once.
      {"<prons><pron reg=\"UK\">u</pron></prons><include path=\"uk.xml\"/><include path=\"uk.xml\"/>",
       " " + ukLink + "u " + kUs + " ", " " + kUk + "u " + kUs + " " + Green(ukIcon) + Green(ukIcon)},
      {"<prons>x</prons><include path=\"us.xml\"/>", " x " + kUk + usLink + " ",
       " x " + kUk + kUs + " " + Green(usIcon)},
      // No marker of its variety: the link follows the page.
      {"<pron reg=\"UK\">u</pron><include path=\"us.xml\"/>", kUk + "u" + usLink,
       kUk + "u" + Green(usIcon)},
      {"<include path=\"uk.xml\"/><pron reg=\"UK\">u</pron>", ukLink + kUk + "u",
       Green(ukIcon) + kUk + "u"},
  };
  idm_test::ExpectGolden(Render, rows);
}

// The expander on its own: what a snippet writes into the page.
TEST(Cald3Renderer, IncludeExpander) {
  auto expand = [](std::string_view snippet, IdmMode mode, std::string page = "") {
    {
      IdmRenderOutput out(page);
      ExpandCald3Include(snippet, out, mode, kCode);
    }
    return page;
  };
  const std::string gw = "<span style=\"color:#800000; font-variant:small-caps; font-weight:bold; \">";
  const struct {
    std::string snippet;
    std::string html;
  } cases[] = {
      {"<include>in</include>out", "in"},
      {"a\nb\r\nc\td", "abcd"},
      {"<hw>h</hw><prons><pron>p</pron></prons>text", "text"},
      {"<posgram>1</posgram><infs>2</infs><infgrp>3</infgrp><var>4</var><lab>5</lab>"
       "<spellvar>6</spellvar><phrase>7</phrase>kept",
       "kept"},
      {"<q a=\"1\">x</q>", Green("<q a=\"1\">") + "x" + Green("</q>")},
      {"<gw>guide</gw>", gw + "guide</span>"},
      {"<spoken-prons>a</spoken-prons><pronunciation-practice/>", "a"},
      // Skips: only the exact end token ends them, nested ones uncounted.
      {"a<hw>b<gw>c", "a"},
      {"<hw>a</hw >b</HW>c", ""},
      {"<hw>a<hw>b</hw>c</hw>d", "c" + Green("</hw>") + "d"},
      // Spoken pronunciations without an icon, a file or a next token: no link.
      {"<spoken-pron file=\"a.mp3\"><b>t</b>", Green("<b>") + "t" + Green("</b>")},
      {"<spoken-pron><img src=\"snd/uk_speak.png\"/>", Green("<img src=\"snd/uk_speak.png\"/>")},
      {"x<spoken-pron file=\"a.mp3\">", "x"},
      {"<spoken-pron file=\"a b.mp3\"><img src=\"snd/uk_speak.png\"/>",
       Green("<img src=\"snd/uk_speak.png\"/>")},
      {"<spoken-pron file=\"a.mp3\"/>", Green("<spoken-pron file=\"a.mp3\"/>")},
      // A tag cut off at the end is shown, not left open.
      {"a<gw", "a&lt;gw"},
      {std::string("a\0<gw>b", 7), "a"},
  };
  for (IdmMode mode : {IdmMode::kNormal, IdmMode::kPlainText, IdmMode::kIndexMarker}) {
    for (const auto& c : cases) {
      EXPECT_EQ(expand(c.snippet, mode), c.html) << idm_test::ModeName(mode) << ": " << c.snippet;
    }
  }
  // A link goes where the page's marker stood; the page before the call
  // is never touched, and a link already there is not written again.
  const std::string snippet = "<spoken-pron file=\"snd/b.mp3\"><img src=\"snd/us_speak.png\"/>";
  const std::string link = SoundLink("_Sb.mp3", "[US] ");
  EXPECT_EQ(expand(snippet, IdmMode::kNormal, "before"), "before" + link);
  std::string page = "earlier" + kUs;
  {
    IdmRenderOutput out(page);
    out.Append("x" + kUs + "y" + kUs);
    ExpandCald3Include(snippet, out, IdmMode::kIndexMarker, kCode);
    ExpandCald3Include(snippet, out, IdmMode::kNormal, kCode);
  }
  EXPECT_EQ(page, "earlier" + kUs + "x" + link + "y" + kUs);
}

// After the loop: the panels in their fixed order, then the picture; out
// only grows.
TEST(Cald3Renderer, ClosingAssembly) {
  const std::string table =
      "<table class=\"picture_table\"><sk_img type=\"thumb\" src=\"apple.jpg\"/></table>";
  auto frame = [](const std::string& panel) { return kFrameOpen + panel + kFrameClose; };
  idm_test::ExpectGolden(Render, {
      {"", ""},
      {"body", "body"},
      {table + "<upan>u</upan>b<clepan>c</clepan><collpan>k</collpan>",
       "b" + frame("k") + frame("c") + frame("u") + Thumb("_Iapple.jpg"),
       "b" + frame("k") + frame("c") + frame("u")},
      // Marks inside panels reach the page in every mode.
      {"<collpan><v>k</v></collpan>",
       frame("<span style=\"color:#0000FF; font-weight:bold; \">k</span>"), std::nullopt,
       frame("<span style=\"color:#0000FF; font-weight:bold; \">" + kKeyOpen + "k" + kKeyClose +
             "</span>")},
  });
  std::string html = "<p>before</p>";
  RenderCald3Entry("<upan>u</upan>x<phrase>", html, IdmMode::kNormal, kCode, Archives());
  EXPECT_EQ(html, "<p>before</p>x" + kBlue + frame("u"));
  // A call keeps nothing for the next: flags, colours and panels start anew.
  html.clear();
  RenderCald3Entry("<idiom_h/><posblock><prons><pron reg=\"UK\">u</pron></prons><upan>v",
                   html, IdmMode::kNormal, kCode, Archives());
  html.clear();
  RenderCald3Entry("<phrase>p</phrase></posblock_h></prons></upan>", html, IdmMode::kNormal, kCode,
                   Archives());
  EXPECT_EQ(html, kBlue + "p</span>  " + kUk + kUs + " ");
}

// Entries that are not well-formed render as far as they go: nothing is
// read past the last token, a cut-off tag is shown, not left open.
TEST(Cald3Renderer, MalformedEntries) {
  const std::vector<GoldenRow> rows = {
      {"a &amp; b &#x263A; &bogus;", "a &amp; b &#x263A; &bogus;"},
      {"a\tb\r\nc\x01", "abc"},
      {"<b>\n</b> <i> </i>", "<b></b>  <i> </i> "},
      {std::string("a\0<b>b", 6), "a"},
      {"a>b", "a>b"},
      {"text<h", "text&lt;h"},
      {"<hw>word</hw", "<big><b>word&lt;/hw", std::nullopt, "<big><b>" + kInfOpen + "word&lt;/hw"},
      {"<>< >a>b", Red("<>") + Red("< >") + "a>b"},
      {"</hw></v></w></phrase>", "</b></big></span></span></span> ", std::nullopt,
       kInfClose + "</b></big>" + kKeyClose + "</span>" + kDrvClose + "</span>" + kKeyClose + "</span> "},
      // Skips and look-aheads last.
      {"x<picrefs>", "x"}, {"x<smartt_container>", "x"}, {"x<verb-endings>", "x"},
      {"x<table class=\"picture_table\">", "x"},
      {"<spoken-pron file=\"a.mp3\">", ""},
      {"<include path=\"text.xml\"", "&lt;include path=&quot;text.xml&quot;"},
  };
  idm_test::ExpectGolden(Render, rows);
  // Bytes of every value, and long runs of opening tags, render and end.
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i == 0 ? 1 : i));
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += "<sense><clepan><collpan><phraserec><phraserec_h><cg>";
  for (IdmMode mode : {IdmMode::kNormal, IdmMode::kPlainText, IdmMode::kIndexMarker}) {
    EXPECT_FALSE(Render(bytes + bytes, mode).empty());
    EXPECT_FALSE(Render(deep + "</collpan></clepan></cg>", mode).empty());
  }
}

// What an entry or a snippet may hold never becomes live markup in the page:
// copied tags lose handlers and script addresses, everything else unknown is
// escaped.
TEST(Cald3Renderer, HostileTagsStayInert) {
  auto& archives = Archives();
  archives.snippets["evil.xml"] =
      "<script>alert(1)</script><img src=x onerror=alert(1)><gw onclick=\"x()\">g</gw>"
      "<spoken-pron file=\"javascript:alert(1)\"><img src=\"snd/uk_speak.png\"/>"
      "<iframe src=\"http://evil/\"></iframe>";
  const std::string entries[] = {
      "<table onmouseover=\"x()\" background=\"javascript:y()\" border=\"1\">c",
      "<table class=\"picture_table\" onload=\"x()\"><sk_img type=\"thumb\" src=\"javascript:x\"/></table>",
      "<sk_img src=\"javascript:alert(1)\" onerror=\"z()\"/><sk_img type=\"e\" ONCLICK=\"y\"/>",
      "<sk_img type=\"thumb\" src=\"a.png\" onclick=x/>",
      "<include path=\"evil.xml\"/>",
      "<script>alert(1)</script><img src=x onerror=alert(1)><a href=\"javascript:x\">l</a>",
      "<spoken-pron file=\"&quot;onclick=&quot;x.mp3\"><img src=\"snd/uk_speak.png\"/>",
      "<spoken-pron file=\"x.mp3\" onclick=\"y()\"><img src=\"snd/us_speak.png\" onerror=\"z\"/>",
      "<svg onload=x><style>p{}</style><object data=\"x\"></object>",
      "<table class=\"picture_table\"><sk_img type=\"thumb\" src=\"a&quot;onerror=&quot;x.jpg\"/>",
  };
  for (const std::string& entry : entries) {
    for (IdmMode mode : {IdmMode::kNormal, IdmMode::kPlainText, IdmMode::kIndexMarker}) {
      const std::string html = Render(entry, mode);
      for (const std::string& p : live_markup::Problems(html)) {
        // sk_img is an element no browser knows: it loads nothing and is
        // inert once it has no handler.
        EXPECT_TRUE(p == "element sk_img" || p.starts_with("sk_img address src="))
            << p << " in " << idm_test::ModeName(mode) << ": " << entry << "\n" << html;
      }
    }
  }
  archives.snippets.erase("evil.xml");
}

// Every exact name has one row, except where rows take a tag by a text or a
// flag and the last one of that name takes the rest.
TEST(Cald3Renderer, OneUnconditionalRowPerName) {
  std::map<std::string_view, int> unconditional;
  for (const IdmRule& r : Cald3RuleRows()) {
    if (r.match != IdmMatch::kName) continue;
    if (r.contains.empty() && r.requireFlags == 0 && r.forbidFlags == 0) ++unconditional[r.key];
  }
  for (const auto& [name, count] : unconditional) EXPECT_EQ(count, 1) << name;
  // The tables name 190 tags.
  EXPECT_EQ(unconditional.size(), 190u);
}

}  // namespace
