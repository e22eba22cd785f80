// The OALD7 entry renderer, element group by element group: each group's
// golden table in the three modes (its empty, capitalised and other unknown
// forms shown as escaped text); then the cases where one tag changes what a
// later one writes, pages that already hold earlier entries, every
// look-ahead tag last, and hostile markup.
#include "readers/idm/oald7/oald7_renderer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "readers/idm/oald7/oald7_dictionary.h"
#include "tests/support/idm_render_support.h"
#include "tests/support/live_markup.h"

namespace {

using idm_test::GoldenRow;

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr char kSource[] = "/inst/Dic/OALD7";

using idm_test::kKeyOpen;
using idm_test::kKeyClose;
using idm_test::kDrvOpen;
using idm_test::kDrvClose;
using idm_test::kInfOpen;
using idm_test::kInfClose;

const std::string kBlue = "<font color=\"#0000FF\"><b>";
const std::string kBlueEnd = "</b></font>";
const std::string kGreenBold = "<font color=\"#008000\"><b>";
const std::string kGreen = "<font color=\"#008000\">";

CVRIDM_OALD7& Title() {
  static CVRIDM_OALD7 title(0, "OALD7", kSource, kCode, 1, "");
  return title;
}

std::string Render(std::string_view xml, IdmMode mode) {
  return idm_test::RenderTitle(Title(), xml, mode);
}

// A tag no row takes: shown as text.
std::string Shown(std::string_view tag) { return idm_test::EscapedTag(tag); }

using idm_test::Pair;

// Elements whose tags write nothing.
void Silent(std::vector<GoldenRow>& rows, std::initializer_list<const char*> names) {
  for (const char* n : names) rows.push_back(Pair(n, "", ""));
}
// The same element, its tags shown as text.
GoldenRow ShownPair(const std::string& name) {
  return {"<" + name + ">w</" + name + ">", Shown("<" + name + ">") + "w" + Shown("</" + name + ">")};
}
GoldenRow ShownTag(const std::string& tag) { return {tag, Shown(tag)}; }
// An element written with index marks inside its markup in marker mode.
GoldenRow Marked(const std::string& name, const std::string& open, const std::string& close,
                 const std::string& markOpen, const std::string& markClose) {
  return {"<" + name + ">w</" + name + ">", open + "w" + close, std::nullopt,
          open + markOpen + "w" + markClose + close};
}

// A row whose blue bold texts are all keyword terms: in marker mode each
// stands between its index marks.
GoldenRow Terms(const std::string& xml, const std::string& normal) {
  std::string marker;
  for (size_t i = 0; i < normal.size();) {
    if (normal.compare(i, kBlue.size(), kBlue) == 0) {
      marker += kBlue + kKeyOpen;
      i += kBlue.size();
    } else if (normal.compare(i, kBlueEnd.size(), kBlueEnd) == 0) {
      marker += kKeyClose + kBlueEnd;
      i += kBlueEnd.size();
    } else {
      marker += normal[i++];
    }
  }
  return {xml, normal, std::nullopt, marker};
}

// The rows of a group keep no state between them: one by one and joined.
void ExpectPart(const std::vector<GoldenRow>& rows) { idm_test::ExpectGoldenJoined(Render, rows); }

std::string SoundLink(const std::string& name) { return idm_test::TempSoundLink(kCode, name); }
std::string Picture(const std::string& name) { return "<p>" + idm_test::TempImageTag(kCode, name) + "</p>"; }

TEST(Oald7Renderer, EntryFrame) {
  idm_test::ExpectGolden(Render, {
      {"", ""},
      {"plain text &amp; more", "plain text &amp; more"},  // references stay
      {"a\r\nb", "a\r\nb"},
      {"x<p:h", "x&lt;p:h"},  // a tag cut off by the end is shown as text
      {"<P:NP/>", Shown("<P:NP/>")},
  });
  // The page before the call stays in front, unchanged.
  std::string page = "<p>earlier</p>";
  Title().XMLToHTML("<p:x>w</p:x>", page);
  EXPECT_EQ(page, "<p>earlier</p><i>w</i>");
}

TEST(Oald7Renderer, HeadwordBlock) {
  std::vector<GoldenRow> rows = {
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", ""},
      Pair("p:entry", "", ""),
      Pair("p:OALD", "", ""),
      Pair("p:pvp-g", "", ""),
      {"</p:core>", ""},
      {"<p:i/><p:y /><p:np/><p:np /><p:np a=\"1\"/>", ""},
      Pair("p:alt", kBlue, kBlueEnd),
      Pair("p:h-g", "<div>", "<p></p></div>"),
      Marked("p:h", "<big><b>", "</b></big>", kInfOpen, kInfClose),
      Pair("p:h2", "<big><b>", "</b></big>"),
      Pair("p:he", "<big><b>", "</b></big>"),
      Pair("p:hs", "<big>", "</big>"),
      Pair("p:hm", "<sup>", "</sup>"),
      Pair("p:p-g", "<p>", "</p>"),
      Pair("p:pv-g", "<p>", "</p>"),
      {"<p:h-g><p:h>run</p:h></p:h-g>", "<div><big><b>run</b></big><p></p></div>", std::nullopt,
       "<div><big><b>" + kInfOpen + "run" + kInfClose + "</b></big><p></p></div>"},
      // p:core hides the token after it: a text, or a tag (not its content).
      {"<p:core>core</p:core>", ""},
      {"<p:core><p:h>word</p:h>", "word</b></big>", std::nullopt, "word" + kInfClose + "</b></big>"},
      // Pronunciations in IPA.
      {"<p:i>'&amp;pl</p:i>", "ˈæpl"},
      {"<p:y>kOB</p:y>", "kɔB"},
      {"</p:i>", ""},
      {"<p:i>A</p:y>", "ɑ"},
      {"<p:i>A<p:i>D</p:i>N</p:i>", "AðN"},
      ShownTag("<p:hm/>"), ShownTag("<p:NP/>"), ShownPair("p:H"), ShownPair("p:h-G"),
  };
  ExpectPart(rows);
}

TEST(Oald7Renderer, KeywordTermsAndNumberedGroups) {
  const std::string term = "<dt>" + kBlue;
  const std::string termEnd = "</b></font></dt>";
  idm_test::ExpectGolden(Render, {
      // The second term joins the first one's <dt>.
      {"<p:id-g><p:id>a</p:id>, <p:id>b</p:id></p:id-g>",
       "<dl>" + term + "a" + kBlueEnd + ", " + kBlue + "b" + termEnd + "</dl>", std::nullopt,
       "<dl>" + term + kKeyOpen + "a" + kKeyClose + kBlueEnd + ", " + kBlue + kKeyOpen + "b" +
           kKeyClose + termEnd + "</dl>"},
      {"<p:id>a</p:id>", term + "a" + termEnd, std::nullopt,
       term + kKeyOpen + "a" + kKeyClose + termEnd},
      // A new list opens a new term; so does a term after a closed list.
      Terms("<p:id-g><p:id>a</p:id></p:id-g><p:id-g><p:id>b</p:id></p:id-g>",
       "<dl>" + term + "a" + termEnd + "</dl><dl>" + term + "b" + termEnd + "</dl>"),
      Terms("<p:id-g><p:id>a</p:id></p:id-g><p:id>b</p:id>",
       "<dl>" + term + "a" + termEnd + "</dl>" + term + "b" + termEnd),
      {"</p:id></p:id-g>", termEnd + "</dl>", std::nullopt, kKeyClose + termEnd + "</dl>"},
      // Numbered groups.
      {"<p:n-g><p:ngnum>3</p:ngnum>text</p:n-g>", "<ol start=\"3\"><li>text</li></ol>"},
      {"<p:n-g><p:ngnum>2a<p:x>t</p:n-g>", "<ol start=\"2a\"><li>t</li></ol>"},
      {"<p:n-g><p:ngnum a=\"1\">3</p:ngnum>t</p:n-g>",
       "<br />" + Shown("<p:ngnum a=\"1\">") + "3" + Shown("</p:ngnum>") + "t"},
      {"<p:n-g><p:ngnum >3</p:ngnum></p:n-g>",
       "<br />" + Shown("<p:ngnum >") + "3" + Shown("</p:ngnum>")},
      // Unnumbered: a definition inside one open list, else a new line.
      Terms("<p:id-g><p:id>a</p:id><p:n-g>def</p:n-g></p:id-g>",
       "<dl>" + term + "a" + termEnd + "<dd>def</dd></dl>"),
      {"<p:n-g>t</p:n-g>", "<br />t"},
      {"<p:id-g><p:id-g><p:n-g>t</p:n-g>", "<dl><dl><br />t"},
      {"<p:n-g><span class=\"helpbox\">x</span><p:help id=\"1\">h</p:help></p:n-g>", "h"},
      {"<p:n-g/>", ""},
      {"<p:n-g><p:ngnum>1</p:ngnum>t", "<ol start=\"1\"><li>t"},  // the pending close is dropped
      ShownTag("<p:id/>"), ShownPair("p:ID"),
  });
}

TEST(Oald7Renderer, InlineStyleAndSkippedElements) {
  std::vector<GoldenRow> rows = {
      Pair("p:sd-g", "<div>", "</div>"),
      Pair("p:sd", kGreenBold, kBlueEnd),
      Pair("p:zgct", "<small>", "</small>"),
      Pair("p:x", "<i>", "</i>"),
      Pair("p:xw", "<b>", "</b>"),
      Pair("p:pos", "<i>", "</i>"),
      Pair("p:it", "<i>", "</i>"),
      Pair("p:it2", "<i>", "</i>"),
      Pair("p:gi", "<i>", "</i>"),
      Pair("p:ei", "<i>", "</i>"),
      Pair("p:cl", "<b>", "</b>"),
      Pair("p:bpt", "<b>", "</b>"),
      {"<p:x/><p:cl/><p:x />", ""},
      {"<p:x>a <p:xw>b</p:xw> c</p:x>", "<i>a <b>b</b> c</i>"},
      {"<p:x class=\"e\">w</p:x>", "<i>w</i>"},
      {"</p:cl>", "</b>"},
      ShownTag("<p:xw/>"), ShownPair("p:X"), ShownPair("p:xx"),
  };
  Silent(rows, {"p:z", "p:z2", "p:zpt", "p:d", "p:dc", "p:u", "p:ud", "p:gr"});
  ExpectPart(rows);
}

TEST(Oald7Renderer, BoldItalicAndGreenElements) {
  std::vector<GoldenRow> rows = {
      Pair("p:fm", "<b>", "</b>"),
      Pair("p:dhb", "<b>", "</b>"),
      Pair("p:itpt", "<i>", "</i>"),
      Marked("p:if", kGreenBold, kBlueEnd, kInfOpen, kInfClose),
      Pair("p:geo", kGreen, "</font>"),
      Pair("p:subj", kGreen, "</font>"),
      Pair("p:reg", kGreen, "</font>"),
      {"<p:geo a=\"b\">w</p:geo>", kGreen + "w</font>"},
      {"</p:if>", kBlueEnd, std::nullopt, kInfClose + kBlueEnd},
      ShownTag("<p:fm/>"), ShownPair("p:FM"), ShownPair("p:regx"),
  };
  Silent(rows, {"p:cm", "p:cm2", "p:fkpt"});
  ExpectPart(rows);
  // An unclosed p:if leaves its mark open.
  idm_test::ExpectGolden(Render, {{"<p:if>w", kGreenBold + "w", std::nullopt, kGreenBold + kInfOpen + "w"}});
}

TEST(Oald7Renderer, BlueBoldElementsWithMarks) {
  std::vector<GoldenRow> rows = {
      Marked("p:v", kBlue, kBlueEnd, kKeyOpen, kKeyClose),
      Pair("p:v-id", kBlue, kBlueEnd),
      Marked("p:pv", kBlue, kBlueEnd, kKeyOpen, kKeyClose),
      Pair("p:v-pv", kBlue, kBlueEnd),
      Marked("p:vc", kBlue, kBlueEnd, kInfOpen, kInfClose),
      Marked("p:vs", kBlue, kBlueEnd, kInfOpen, kInfClose),
      Pair("p:ve", kBlue, kBlueEnd),
      Pair("p:cf", kBlue, kBlueEnd),
      {"<p:v a=\"1\">x</p:v>", kBlue + "x" + kBlueEnd, std::nullopt,
       kBlue + kKeyOpen + "x" + kKeyClose + kBlueEnd},
      {"</p:pv>", kBlueEnd, std::nullopt, kKeyClose + kBlueEnd},
      ShownTag("<p:v/>"), ShownPair("p:V"), ShownPair("p:vx"),
  };
  ExpectPart(rows);
}

TEST(Oald7Renderer, InlineStyledAndSkippedElements) {
  std::vector<GoldenRow> rows = {
      Pair("p:ab", kBlue, kBlueEnd),
      Pair("p:sym", kBlue, kBlueEnd),
      Pair("p:xp", "<font color=\"#FF0000\"><i>", "</i></font>"),
      Pair("p:gl", "<span style=\"font-variant:normal; font-style:normal; font-weight:normal;\">",
           "</span>"),
      Pair("p:zgpl", "<small>", "</small>"),
      Pair("p:pit", kGreen, "</font>"),
      Pair("p:cc", kBlue, kBlueEnd),
      Pair("p:co", "<font color=\"#00C0C0\"><b>", kBlueEnd),
      {"<p:vs-g><p:xp>n</p:xp></p:vs-g>", "<font color=\"#FF0000\"><i>n</i></font>"},
      {"</p:zgpl>", "</small>"},
      ShownTag("<p:gl/>"), ShownTag("<p:gl />"), ShownPair("p:AB"),
  };
  Silent(rows, {"p:ff", "p:dhs", "p:vs-g", "p:ifs-g", "p:if-g", "p:i-g", "p:ro", "p:ds"});
  ExpectPart(rows);
}

TEST(Oald7Renderer, DerivativeElements) {
  std::vector<GoldenRow> rows = {
      Pair("p:dr-g", "<p>", "</p>"),
      Marked("p:dr", kBlue, kBlueEnd, kDrvOpen, kDrvClose),
      {"<p:dr-g><p:dr>happily</p:dr></p:dr-g>", "<p>" + kBlue + "happily" + kBlueEnd + "</p>",
       std::nullopt, "<p>" + kBlue + kDrvOpen + "happily" + kDrvClose + kBlueEnd + "</p>"},
      ShownTag("<p:dr/>"), ShownPair("p:DR"), ShownPair("p:v_in_id-g"), ShownPair("p:v_in_pv-g"),
  };
  for (const char* name : {"p:dre", "p:v_in_dr-g", "p:vc_in_dr-g", "p:vs_in_dr-g", "p:vc_in_id-g",
                            "p:vc_in_pv-g", "p:vs_in_id-g", "p:vs_in_pv-g"}) {
    rows.push_back(Pair(name, kBlue, kBlueEnd));
  }
  ExpectPart(rows);
  idm_test::ExpectGolden(Render, {{"<p:dr>w", kBlue + "w", std::nullopt, kBlue + kDrvOpen + "w"}});
}

TEST(Oald7Renderer, SmallCapsStrikeThroughAndRedElements) {
  std::vector<GoldenRow> rows = {
      Pair("p:xhm", "<small><sup>", "</sup></small>"),
      Pair("p:wx", "<strike>", "</strike>"),
      Pair("p:eb", "<b>", "</b>"),
      Pair("p:xr", "<font color=\"#FF0000\">", "</font>"),
      Pair("p:xh", "<b><span style=\"font-variant: small-caps;\">", "</span></b>"),
      Pair("p:scpt", "<span style=\"font-variant: small-caps; \">", "</span>"),
      {"<p:xr>see <p:xh>word</p:xh><p:xhm>2</p:xhm></p:xr>",
       "<font color=\"#FF0000\">see <b><span style=\"font-variant: small-caps;\">word</span></b>"
       "<small><sup>2</sup></small></font>"},
      {"<p:q><p:eb>x</p:eb></p:q>", "<b>x</b>"},
      {"<p:xr class=\"c\">w</p:xr>", "<font color=\"#FF0000\">w</font>"},
      {"</p:wx>", "</strike>"},
      ShownTag("<p:xr/>"), ShownTag("<p:xr />"), ShownTag("<p:q/>"), ShownTag("<p:xhm/>"),
      ShownPair("p:XR"),
  };
  Silent(rows, {"p:q", "p:zq", "p:dh", "p:sc", "p:xs"});
  ExpectPart(rows);
}

TEST(Oald7Renderer, LabelsPanelsAndBoxes) {
  const std::string smallGrey =
      "<span style=\"font-size: small; font-weight: bold; color: #FFFFFF; background-color: #808080; \">";
  const std::string grey =
      "<span style=\"font-weight: bold; color: #FFFFFF; background-color: #808080; \">";
  const std::string red =
      "<span style=\"font-weight: bold; color: #FFFFFF; background-color: #FF0000; \">";
  std::vector<GoldenRow> rows = {
      Pair("p:revout", smallGrey, "</span>"),
      Pair("p:panel", "<p>", "</p>"),
      Pair("p:idpanel", red, "</span>"),
      Pair("p:pvpanel", red, "</span>"),
      Pair("p:helppanel", smallGrey, "</span>"),
      Pair("p:wfpanel", grey, "</span>"),
      Pair("p:wfw", kBlue, kBlueEnd),
      Pair("p:wfp", "<i>", "</i>"),
      Pair("p:wfo", kBlue, kBlueEnd),
      Pair("p:etympanel", grey, "</span>"),
      Pair("p:a", "", ""),
      Pair("p:etym", "", ""),
      {"<p:a href=\"x\">w</p:a>", "w"},
      {"</p:help></p:wf-g></p:etym>", ""},
      // A box span and all up to its box's start tag are dropped.
      {"<span class=\"helpbox\">x</span><p:help id=\"h\"><p:helppanel>HELP</p:helppanel>t</p:help>",
       smallGrey + "HELP</span>t"},
      {"<span class=\"wfbox\"><span class=\"etymbox\"><p:wf-g id=\"w\"><p:wfpanel>W</p:wfpanel>",
       grey + "W</span>"},
      {"<span class=\"etymbox\"><p:etym id=\"e\"><p:etympanel>E</p:etympanel></p:etym>",
       grey + "E</span>"},
      {"<span class=\"helpbox\" a=\"1\"><p:help  id=\"2\">x<p:help class=\"c\" id=\"3\">y"
       "<p:help id=4>z</p:help>",
       "z"},
      // Box elements no skip passed over.
      {"<p:help id=\"h\">t</p:help>", Shown("<p:help id=\"h\">") + "t"},
      {"<p:wf-g id=\"w\">t</p:wf-g>", Shown("<p:wf-g id=\"w\">") + "t"},
      {"<p:etym id=\"e\">t</p:etym>", "t"},
      // No box spans: these are shown.
      ShownTag("<span class=\"helpboxes\">"), ShownTag("<span class='helpbox'>"),
      ShownTag("<span  class=\"wfbox\">"), ShownTag("<p:panel/>"), ShownPair("p:PANEL"),
  };
  ExpectPart(rows);
  // A box whose start never comes drops the rest of the entry; the kept
  // picture is still written.
  idm_test::ExpectGolden(Render, {
      {"a<span class=\"helpbox\">b<p:help>c", "a"},
      {"<span class=\"ill\" src=\"p.png\"/>a<span class=\"wfbox\">b", "a" + Picture("_Ip.png"),
       "a"},
      {"a<span class=\"etymbox\">", "a"},
  });
}

TEST(Oald7Renderer, EtymologyElementsAndTheUnbox) {
  std::vector<GoldenRow> rows = {
      Pair("p:e_h", "<b>", "</b><br />"),
      Pair("p:e_i", "<font color=\"#0000FF\">", "</font>"),
      Pair("p:e_n", kBlue, kBlueEnd),
      Pair("p:e_ff", "<font color=\"#0000FF\">", "</font>"),
      Pair("p:e_q", "<i>", "</i>"),
      Pair("p:e_lang", kGreen, "</font>"),
      Pair("p:e_xr", "<font color=\"#FF0000\">", "</font>"),
      Pair("p:e_xh", "<span style=\"font-variant: small-caps;\">", "</span>"),
      Pair("p:e_sc", "<span style=\"font-variant: small-caps;\">", "</span>"),
      Pair("p:e_hm", "<sup>", "</sup>"),
      Pair("p:e_ehm", "<sup>", "</sup>"),
      Pair("p:e_xhm", "<small><sup>", "</sup></small>"),
      Pair("p:e_hm-g", "", "<br />"),
      Pair("p:e_sense", "<small><b>", "</b></small><br />"),
      Pair("p:e_pos", "<i>", "</i>"),
      Pair("p:e_pv", "<font color=\"#00FFFF\">", "</font>"),
      Pair("p:e_id", "<font color=\"#0000FF\"><i>", "</i></font>"),
      Pair("p:e_esu", "<sup>", "</sup>"),
      {"<p:e_xs/><p:e_xs /><p:e_xs a=\"b\"/>", ""},
      {"<p:e_hm-g><p:e_h>word</p:e_h><p:e_hm>2</p:e_hm></p:e_hm-g>",
       "<b>word</b><br /><sup>2</sup><br />"},
      {"</p:unbox>", ""},
      {"<span class=\"unbox\">x</span><p:unbox id=\"u\"><p:unpanel>MORE</p:unpanel>t</p:unbox>",
       "<span style=\"font-weight: bold; color: #FFFFFF; background-color: #808080; \">MORE</span>t"},
      {"<span class=\"unbox\"><p:unbox  id=\"1\"><p:unbox class=\"c\"><p:unbox id=2>u",
       "u"},
      ShownTag("<p:unbox id=\"u\">"), ShownTag("<p:unbox>"), ShownTag("<p:e_h/>"),
      ShownTag("<span class='unbox'>"), ShownTag("<span  class=\"unbox\">"),
      ShownTag("<span class=\"unboxes\">"), ShownPair("p:E_H"),
  };
  Silent(rows, {"p:e_z", "p:e_d", "p:e_tr", "p:e_htr", "p:e_xs", "p:e_xg", "p:e_sedev"});
  ExpectPart(rows);
  idm_test::ExpectGolden(Render, {{"a<span class=\"unbox\">", "a"}, {"a<span class=\"unbox\">b", "a"}});
}

TEST(Oald7Renderer, UnboxContentElements) {
  std::vector<GoldenRow> rows = {
      Pair("p:unpanel", "<span style=\"font-weight: bold; color: #FFFFFF; background-color: #808080; \">",
           "</span>"),
      Pair("p:title", "<b>", "</b>"),
      Pair("p:unfm", "<b>", "</b>"),
      Pair("p:unsyn", "<b>", "</b>"),
      Pair("p:unx", "<i>", "</i>"),
      Pair("p:unwx", "<strike><i>", "</i></strike>"),
      Pair("p:unei", "<i>", "</i>"),
      Pair("p:unebi", "<b>", "</b>"),
      Pair("p:ungi", "<i>", "</i>"),
      Pair("p:uncl", "<b>", "</b>"),
      Pair("p:unxh", "<b><span style=\"color: #FF0000; font-variant: small-caps;\">", "</span></b>"),
      {"<p:ungi/><p:ungi />", ""},
      {"<p:unx>a <p:unfm>b</p:unfm> c</p:unx>", "<i>a <b>b</b> c</i>"},
      {"<p:unx a=\"1\">w</p:unx>", "<i>w</i>"},
      {"</p:unxh>", "</span></b>"},
      ShownTag("<p:unx/>"), ShownPair("p:UNX"),
  };
  Silent(rows, {"p:tarial", "p:ungl"});
  ExpectPart(rows);
}

TEST(Oald7Renderer, HeadingParagraphAndLineBreakElements) {
  std::vector<GoldenRow> rows = {
      Pair("p:notesym", "<br /><b>", "</b><br />"),
      Pair("p:arbd1", "<b>", "</b>"),
      Pair("p:arit1", "<i>", "</i>"),
      Pair("p:subhead", "<br /><b>", "</b><br />"),
      Pair("p:althead", "<b>", "</b><br />"),
      Pair("p:patterns", "", ""),
      {"<br/>", "<br />"},
      {"<br /><br  /><br class=\"x\"/>", ""},
      ShownTag("<br>"), ShownTag("<BR/>"), ShownTag("<p:para/>"), ShownTag("<p:para />"),
  };
  ExpectPart(rows);
  idm_test::ExpectGolden(Render, {
      {"<p:para>a</p:para><p:para>b</p:para>", "a<br />b<br />"},
      {"<p:para outdent=\"y\">a</p:para><p:para outdent=\"y\" x=\"1\">b</p:para>",
       "<ul><li>a</li><li>b</li></ul>"},
      {"<p:para outdent=\"y\">a</p:para>\n<p:para outdent=\"y\">b</p:para>",
       "<ul><li>a</li></ul>\n<ul><li>b</li></ul>"},
      // Not outdented: another value, quotes, place or blanks.
      {"<p:para outdent=\"n\">a</p:para>", "a<br />"},
      {"<p:para outdent='y'>a</p:para>", "a<br />"},
      {"<p:para x=\"1\" outdent=\"y\">a</p:para>", "a<br />"},
      {"<p:para  outdent=\"y\">a</p:para>", "a<br />"},
      {"<p:para outdent=\"y\">a", "<ul><li>a"},  // never closed
      {"</p:para>", "<br />"},
      {"<p:para/>x</p:para>", Shown("<p:para/>") + "x<br />"},
  });
}

TEST(Oald7Renderer, InlineTableAndUnmatchedElements) {
  const std::string table =
      "<table border=\"1\" class='c'><tr ><th>form</th></tr><tr><td>a</td><td/><td /></tr></table>";
  std::vector<GoldenRow> rows = {
      Pair("p:b", "<b>", "</b>"),
      Pair("p:sub", "<sub>", "</sub>"),
      Pair("p:sup", "<sup>", "</sup>"),
      {table, table},
      {"<span class=\"exa\">an example</span>", "an example"},
      {"<span class=\"label\" x=\"1\">informal</span>", "informal"},
      {"</span>", ""},
      {"<span class=\"other\">w</span>", Shown("<span class=\"other\">") + "w"},
      {"<span>w</span>", Shown("<span>") + "w"},
      {"<span id=\"1\" class=\"exa\">w</span>", Shown("<span id=\"1\" class=\"exa\">") + "w"},
      {"<span class=\"exam\">w</span>", Shown("<span class=\"exam\">") + "w"},
      {"<p:zz & \"y\">", "&lt;p:zz &amp; &quot;y&quot;&gt;"},
      ShownTag("<p:b/>"), ShownPair("P:B"), ShownPair("TD"),
  };
  ExpectPart(rows);
}

// Copied table tags lose their handlers and script addresses; nothing an
// entry holds comes alive in the page.
TEST(Oald7Renderer, HostileMarkupStaysDead) {
  const std::string entries[] = {
      "<table onclick=\"f()\" border=\"1\"><tr ONMOUSEOVER='g()'><td background=\"javascript:h()\" "
      "width=\"2\">c</td><td onload=x/></tr></table>",
      "<th onmouseover=y>t</th>",
      // Table tags that would load something from elsewhere.
      "<table style=\"background:url(http://x.test/a.png)\" background=\"http://x.test/b.png\"><tr>"
      "<td style=\"behavior:url(x.htc)\" background=\"b.png\">c</td></tr></table>",
      "<script>alert(1)</script><img src=x onerror=alert(1)><p:x onclick=\"z\">w</p:x>",
      "<p:n-g><p:ngnum><b onclick=x></p:ngnum>t</p:n-g>",
      "<p:n-g><p:ngnum>\"><script>alert(1)</script></p:ngnum>t</p:n-g>",
      "<p:i>&lt;script&gt;alert(1)&lt;/script&gt; &lt;img src=x onerror=y&gt;</p:i>",
      "<span class=\"speakeruk\" path=\"../../etc/x.mp3\">u</span>"
      "<span class=\"speakerus\" path=\"a\"onclick=\"x.mp3\">u</span>"
      "<span class=\"ill\" src=\"x\" onerror=\"alert(1)\"></span>",
  };
  for (const std::string& e : entries) {
    for (IdmMode mode : {IdmMode::kNormal, IdmMode::kPlainText, IdmMode::kIndexMarker}) {
      const std::string html = Render(e, mode);
      // The one image a page holds is its own temp picture.
      std::vector<std::string> problems = live_markup::Problems(html);
      std::erase_if(problems, [](const std::string& p) {
        return p == "element img" ||
               p.starts_with("img address src=../temp/vrd_" + std::string(kCode) + "_I");
      });
      EXPECT_EQ(problems, std::vector<std::string>{}) << e << "\n" << html;
    }
  }
  idm_test::ExpectGolden(Render, {
      {"<td onclick=\"f()\" width=\"2\">", "<td width=\"2\">"},
      // The number of a group is an attribute value: escaped, digits as they are.
      {"<p:n-g><p:ngnum>12</p:ngnum>t", "<ol start=\"12\"><li>t"},
      // The token after the number is taken with it, whatever it is.
      {"<p:n-g><p:ngnum><b onclick=x></p:ngnum>t", "<ol start=\"&lt;b onclick=x&gt;\"><li>t"},
      {"<p:n-g><p:ngnum>\"&amp;</p:ngnum>t", "<ol start=\"&quot;&amp;amp;\"><li>t"},
  });
}

TEST(Oald7Renderer, SoundPictureAndSymbolSpans) {
  const std::string uk = SoundLink("_Bcolour.mp3");
  const std::string us = SoundLink("_Acolour.mp3");
  idm_test::ExpectGolden(Render, {
      {"<span class=\"dictbats\">ò</span>", "⇨"},
      {"<span class=\"dictbats\">Œ</span><span class=\"dictbats\">Ç</span><span class=\"dictbats\">'</span>"
       "<span class=\"dictbats\">%</span><span class=\"dictbats\">Š</span><span class=\"dictbats\">ô</span>"
       "<span class=\"dictbats\">õ</span><span class=\"dictbats\">ƒ</span>",
       "■◇ˈˌ‣‣◆↔"},
      {"<span class=\"dictbats\">ò </span>", "ò "},
      {"<span class=\"dictbats\">òò</span>", "òò"},
      {"<span class=\"dictbats\">&#242;</span>", "&#242;"},
      {"<span class=\"dictbats\"></span>x", "x"},
      {"<span class=\"dictbats\"><p:b>ò</p:b></span>", "<b>ò</b>"},
      // Sounds: the British one from "speakeruk", every other from "speakerus"'s archive.
      {"<span class=\"speakeruk\" path=\"pronuk/colour.mp3\">uk</span>", uk, ""},
      {"<span class=\"speakerus\" path=\"pronus/sub/colour.mp3\">us</span>", us, ""},
      {"<span class=\"speakerus\">us</span>after", "after"},
      {"<span class=\"speakeruk\" path=\"x/\">uk</span>after", "after"},
      {"<span class=\"speakeruk\" path=\"a b.mp3\">uk</span>after", "after"},
      {"<span class=\"speakeruk\" path=\"..\">uk</span>after", "after"},
      {"<span class=\"speakeruk\" path=\"pronuk/colour.mp3\"><p:b>uk</p:b></span>", uk + "uk</b>",
       "uk</b>"},
      // Pictures: the last one, after the body.
      {"<span class=\"ill\" src=\"image_thumbs/colour.png\">c</span>after", "cafter" + Picture("_Icolour.png"),
       "cafter"},
      {"<span class=\"ill\" src=\"a.png\"></span><span class=\"ill\" src=\"b.png\"></span><p:b>x</p:b>",
       "<b>x</b>" + Picture("_Ib.png"), "<b>x</b>"},
      // A picture whose name is missing or unsafe counts as none: the kept one stays.
      {"<span class=\"ill\" src=\"a.png\"></span><span class=\"ill\" src=\"..\"></span>"
       "<span class=\"ill\" alt=\"b.png\"></span><span class=\"ill\" src=\"\"></span>",
       Picture("_Ia.png"), ""},
      {"<span class=\"ill\" src=\"a&amp;b.png\"></span>", ""},
  });
}

// Each tag that looks at the tokens after it, last in the entry: nothing
// past the end is read, and what it writes is settled.
TEST(Oald7Renderer, LookAheadTagsLast) {
  idm_test::ExpectGolden(Render, {
      {"x<p:core>", "x"},
      {"x<p:n-g>", "x<br />"},
      {"x<p:n-g><p:ngnum>", "x<ol start=\"\"><li>"},
      {"x<p:n-g><p:ngnum>5", "x<ol start=\"5\"><li>"},
      {"x<span class=\"helpbox\">", "x"},
      {"x<span class=\"wfbox\">", "x"},
      {"x<span class=\"etymbox\">", "x"},
      {"x<span class=\"unbox\">", "x"},
      {"x<span class=\"dictbats\">", "x"},
      {"x<span class=\"speakeruk\" path=\"a.mp3\">", "x"},
      {"x<span class=\"speakerus\" path=\"a.mp3\">", "x"},
      {"x<span class=\"ill\" src=\"a.png\">", "x" + Picture("_Ia.png"), "x"},
      {"x<p:i>", "x"},
      {"x<p:para outdent=\"y\">", "x<ul><li>"},
  });
}

// What one tag leaves for a later one: the one pending close shared by
// groups and paragraphs, terms joining, pronunciations cut back around
// what nested tags wrote, box skips, p:core, spans and the last picture.
TEST(Oald7Renderer, StateCarriedBetweenTags) {
  const std::string term = "<dt>" + kBlue;
  const std::string termEnd = "</b></font></dt>";
  idm_test::ExpectGolden(Render, {
      // A plain paragraph in a numbered group writes the group's close.
      {"<p:n-g><p:ngnum>1</p:ngnum><p:para>a</p:para>b</p:n-g>",
       "<ol start=\"1\"><li>a</li></ol>b"},
      Terms("<p:id-g><p:id>t</p:id><p:n-g><p:para>a</p:para>b</p:n-g></p:id-g>",
       "<dl>" + term + "t" + termEnd + "<dd>a</dd>b</dl>"),
      // An outdented paragraph in a group replaces the group's close.
      {"<p:n-g><p:ngnum>1</p:ngnum><p:para outdent=\"y\">a</p:para></p:n-g>",
       "<ol start=\"1\"><li><ul><li>a</li></ul>"},
      // A group in an outdented paragraph takes its close; the paragraph then breaks the line.
      {"<p:para outdent=\"y\"><p:n-g>a</p:n-g></p:para>", "<ul><li><br />a</li></ul><br />"},
      {"<p:para outdent=\"y\"><p:n-g><p:ngnum>1</p:ngnum>a</p:n-g></p:para>",
       "<ul><li><ol start=\"1\"><li>a</li></ol><br />"},
      // Nested numbered groups: the inner close replaces the outer one.
      {"<p:n-g><p:ngnum>1</p:ngnum>a<p:n-g><p:ngnum>2</p:ngnum>b</p:n-g>c</p:n-g>",
       "<ol start=\"1\"><li>a<ol start=\"2\"><li>b</li></ol>c"},
      // An unnumbered group outside a list writes a close left pending before.
      {"<p:para outdent=\"y\">a<p:n-g>b</p:n-g>", "<ul><li>a<br />b</li></ul>"},
      // Terms join across what stands between them, markup included.
      Terms("<p:id-g><p:id>a</p:id> <p:x>or</p:x> <p:id>b</p:id></p:id-g>",
       "<dl>" + term + "a" + kBlueEnd + " <i>or</i> " + kBlue + "b" + termEnd + "</dl>"),
      Terms("<p:id-g><p:id>a</p:id><p:n-g>d</p:n-g><p:id>b</p:id></p:id-g>",
       "<dl>" + term + "a" + kBlueEnd + "<dd>d</dd>" + kBlue + "b" + termEnd + "</dl>"),
      // Pronunciations: markup nested links wrote stays as they wrote it,
      // the text is converted and escaped again.
      {"<p:i>A<p:b>D</p:b>&lt;T&gt;</p:i>", "ɑ<b>ð</b>&lt;θ&gt;"},
      {"<p:i>S<p:xr>Z</p:xr></p:i>", "ʃ<font color=\"#FF0000\">ʒ</font>"},
      {"<p:i>N<span class=\"dictbats\">'</span>N</p:i>", "ŋˈŋ"},
      {"<p:i>A<p:Q>D</p:i>", "ɑ" + Shown("<p:Q>") + "ð"},
      {"<p:i>&#39;</p:i>", "æ#ɜ9ː"},
      {"<p:i>&quot;I&quot;</p:i>", "&quot;ɪ&quot;"},
      {"<p:i>S<span class=\"speakeruk\" path=\"S.mp3\">x</span>S</p:i>",
       "ʃ" + SoundLink("_BS.mp3") + "ʃ", "ʃʃ"},
      {"<p:i>D<p:dr>D</p:dr></p:i>", "ð" + kBlue + "ð" + kBlueEnd, std::nullopt,
       "ð" + kBlue + kDrvOpen + "ð" + kDrvClose + kBlueEnd},
      {"<p:i>A<p:i>D</p:i>N</p:i>", "AðN"},
      {"<p:i>A", "A"},
      // A pronunciation around a term that joins one written before it.
      Terms("<p:id-g><p:id>a</p:id><p:i>S<p:id>b</p:id>S</p:i></p:id-g>",
       "<dl>" + term + "a" + kBlueEnd + "ʃ" + kBlue + "b" + termEnd + "ʃ</dl>"),
      Terms("<p:id-g><p:id>a</p:id><p:i><p:id>S</p:id>S</p:i></p:id-g>",
       "<dl>" + term + "a" + kBlueEnd + kBlue + "ʃ" + termEnd + "ʃ</dl>"),
      // One that continues a list whose close stood at its start.
      {"<p:para outdent=\"y\">a</p:para><p:i><p:para outdent=\"y\">S</p:para>S</p:i>",
       "<ul><li>a</li><li>ʃ</li></ul>ʃ"},
      // Box skips pass over pronunciations and groups alike.
      {"<p:i>A<span class=\"helpbox\"></p:i><p:help id=\"1\">D</p:i>", "ɑð"},
      {"<p:n-g><p:ngnum>1</p:ngnum><span class=\"unbox\"></p:n-g><p:unbox id=\"u\">x</p:n-g>",
       "<ol start=\"1\"><li>x</li></ol>"},
      // p:core hides a start tag, which then opens nothing.
      {"<p:core><p:i>A</p:i>", "A"},
      {"<p:core><p:n-g><p:ngnum>1</p:ngnum>", Shown("<p:ngnum>") + "1" + Shown("</p:ngnum>")},
      // A symbol span's character is taken, a sound span's content skipped.
      {"<span class=\"dictbats\">%</span>%", "ˌ%"},
      {"<span class=\"speakerus\" path=\"a.mp3\"><p:i>A</p:i>", SoundLink("_Aa.mp3") + "A",
       "A"},
      // The last picture after everything, the last closing tag's output included.
      {"<span class=\"ill\" src=\"a.png\"></span><p:n-g><p:ngnum>1</p:ngnum>t</p:n-g>",
       "<ol start=\"1\"><li>t</li></ol>" + Picture("_Ia.png"), "<ol start=\"1\"><li>t</li></ol>"},
  });
}

// A page that already holds earlier entries: their open <dl>, </dt> and
// </ul> are not this entry's; nothing before the call is read or changed.
TEST(Oald7Renderer, EarlierEntriesOfThePageAreLeftAlone) {
  const std::string term = "<dt>" + kBlue;
  const struct {
    std::string page;
    std::string xml;
    std::string added;
  } cases[] = {
      {"<dl><dt>x</dt>", "<p:id>a</p:id>", term + "a</b></font></dt>"},
      {"<dl>", "<p:n-g>t</p:n-g>", "<br />t"},
      {"<dl><dd>", "<p:id-g><p:n-g>t</p:n-g>", "<dl><dd>t</dd>"},
      {"<ul><li>a</li></ul>", "<p:para outdent=\"y\">b</p:para>", "<ul><li>b</li></ul>"},
      {"<dl><dt>x</dt>", "<p:i><p:id>S</p:id></p:i>", term + "ʃ</b></font></dt>"},
      {"abc", "<p:i>A", "A"},
  };
  for (const auto& c : cases) {
    std::string page = c.page;
    Title().XMLToHTML(c.xml, page);
    EXPECT_EQ(page, c.page + c.added) << c.page << " + " << c.xml;
  }
}

// Malformed entries render as far as they go, in every mode.
TEST(Oald7Renderer, MalformedEntries) {
  const std::string entries[] = {
      "<", ">", "<>", "</>", "<<p:i>>", "<p:i", "</p:i></p:i></p:y>", "<p:id-g></p:dt></p:id>",
      "<p:n-g><p:n-g><p:n-g></p:n-g>", "<p:para outdent=\"y\"></p:n-g></p:para></p:para>",
      "<p:i><p:id-g><p:id>a</p:id><p:id>b</p:id></p:i></p:id></p:id-g>",
      "<p:i><p:para outdent=\"y\"><p:i></p:para></p:i></p:i>",
      "<p:id-g><p:id></p:id><p:i></p:id-g><p:id></p:i></p:id>",
      std::string("<p:i>\xC3</p:i><p:i>\xED\xA0\x80</p:i>"), "<span class=\"dictbats\">\xC5",
  };
  for (const std::string& e : entries) {
    for (IdmMode mode : {IdmMode::kNormal, IdmMode::kPlainText, IdmMode::kIndexMarker}) {
      Title().plainTextMode = mode == IdmMode::kPlainText;
      Title().indexMarkerMode = mode == IdmMode::kIndexMarker;
      std::string page = "page";
      Title().XMLToHTML(e, page);
      EXPECT_TRUE(page.starts_with("page")) << e;
    }
  }
  Title().plainTextMode = Title().indexMarkerMode = false;
  // Malformed UTF-8 in a pronunciation: as the UTF-8 to UTF-16 conversion gives it.
  EXPECT_EQ(Render("<p:i>\xC3</p:i>", IdmMode::kNormal), "\xEF\xBF\xBD");
}

// Every name row of the table is one exact tag of the markup, and each is
// named once.
TEST(Oald7Renderer, TableRowsAreDistinct) {
  std::set<std::string> names;
  size_t prefixRows = 0;
  for (const IdmRule& r : Oald7RuleRows()) {
    if (r.match != IdmMatch::kName) {
      ++prefixRows;
      continue;
    }
    EXPECT_TRUE(names.insert(std::string(r.key)).second) << r.key;
  }
  EXPECT_EQ(prefixRows, 11u);  // four boxes, dictbats, exa, label, two speakers, ill, "<br/>"
}

}  // namespace
