// The OLT1 entry renderer: where the walk starts, then each row group as a
// golden table (every tag beginning it names, with the forms that no row
// takes and so show as text) in the three modes; then the cases where the
// tokens around a tag decide, the skin picture, hostile markup and
// malformed entries.
#include "readers/idm/olt1/olt1_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "readers/idm/olt1/olt1_dictionary.h"
#include "tests/support/idm_render_support.h"
#include "tests/support/live_markup.h"

namespace {

using idm_test::GoldenRow;

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr char kSource[] = "/inst/Dic/Oxford Learner's Thesaurus";
// The information picture of that folder's skin, as a file URL.
constexpr char kInfoPicture[] =
    "<img src=\"file:///inst/Dic/Oxford%20Learner%27s%20Thesaurus/chrome/olt1/skin/png/document/"
    "info_sym_808080.gif\" align=\"bottom\" />";

using idm_test::kKeyOpen;
using idm_test::kKeyClose;
using idm_test::kInfOpen;
using idm_test::kInfClose;
const std::string kLarge = "<font size=\"+1\"><b>";
const std::string kBlueBold = "<font color=\"#0000FF\"><b>";
const std::string kGreen = "<font color=\"#008000\">";

std::string RenderRaw(std::string_view xml, IdmMode mode) {
  static CVRIDM_OLT1 title(1, "OLT1", kSource, kCode, 1, "");
  return idm_test::RenderTitle(title, xml, mode);
}

// An entry's body: the rows' tables are rendered after "<body>".
std::string Render(std::string_view xml, IdmMode mode) { return RenderRaw("<body>" + std::string(xml), mode); }

// A tag no row takes: itself, escaped, as text.
std::string Esc(std::string_view tag) { return idm_test::EscapedTag(tag); }
GoldenRow Shown(const std::string& tag) { return {tag, Esc(tag)}; }
// An element around a word, the same in every mode.
GoldenRow Pair(const std::string& name, const std::string& open, const std::string& close) {
  return idm_test::Pair(name, open, close);
}

std::string Sound(const std::string& name) {
  return std::string("<span style=\"font-variant:normal; font-style:normal; font-weight:normal;\">"
                     "<!-- VR_SUPPORTED_SOUND --><a href=\"../temp/vrd_") +
         kCode + "_S" + name + "\">[音声]</a></span>";
}

void ExpectPart(const std::vector<GoldenRow>& rows) { idm_test::ExpectGoldenJoined(Render, rows); }

// Rendering starts after the first token that is exactly "<body>"; the
// frame's end tags are dropped and what follows them still rendered.
TEST(Olt1Renderer, TheWalkStartsAfterTheBody) {
  idm_test::ExpectGolden(RenderRaw, {
      {"", ""},
      {"<h>no body</h>", ""},
      {"<?xml version=\"1.0\"?><html><head><title>t</title></head><body><h>a</h></body></html>",
       kLarge + "a</b></font>"},
      {"<body>", ""},
      {"<body x=\"1\">a", ""},
      {"<BODY>a", ""},
      {"<body >a", ""},
      {"x<body>a<body>b", "a" + Esc("<body>") + "b"},
      {"<body>a</body>b</html>c<h>d", "abc" + kLarge + "d"},
      {"<body>a &amp; b\r\nc&#233;", "a &amp; b\r\nc&#233;"},
      {"<body><d>\r\n</d>\r\n", "<br />\r\n<br />\r\n"},
  });
}

TEST(Olt1Renderer, HeadwordsAndEntryFrame) {
  ExpectPart({
      Pair("h", kLarge, "</b></font>"),
      {"<h id=\"1\">w</h>", kLarge + "w</b></font>"},
      Pair("hs", kLarge, "</b></font>"),
      {"<h2 id=\"1\">w</h2>", kLarge + "w</b></font>"},
      Pair("hm", "<sup>", "</sup>"),
      {"<hm id=\"1\">2</hm>", "<sup>2</sup>"},
      {"<pos id=\"p\"/>", ""},
      Pair("z_p", "<b><i>", "</i></b>"),
      {"<z_p id=\"1\">w</z_p>", "<b><i>w</i></b>"},
      {"<zp_syn-g id=\"s\"/>", ""},
      {"<exercise id=\"e\">w", "w"},
      // The inflection block: only for the keyword harvest.
      {"<infl id=\"i\"><inflection>a</inflection>, <inflection>b</inflection></infl>c", "c",
       std::nullopt,
       "<infl id=\"i\">" + kInfOpen + "a" + kInfClose + ", " + kInfOpen + "b" + kInfClose + "</infl>c"},
      {"<entry id=\"e\"><note entry_guid=\"g\"/><topic id=\"t\">w</entry>", "w"},
      // Tags that begin otherwise: shown as text.
      Shown("<h2>"), Shown("<H>"), Shown("<hm/>"), Shown("<pos>"), Shown("<z_p/>"), Shown("<entry>"),
      Shown("<infl>"), Shown("</infl>"), Shown("<inflection>"), Shown("</inflection>"),
      Shown("<note>"), Shown("</h >"),
  });
}

TEST(Olt1Renderer, KeywordGroupsAndInlineStyles) {
  const std::string span = "</span>";
  ExpectPart({
      {"<zp_sh-g/><zp_sh-g><zp_sh-gx a=\"1\">w", "w"},
      {"<sh-g id=\"g\">w</sh-g>", "<div>w<p></p></div>"},
      {"<sh>key</sh>", kBlueBold + "key</font></b>", std::nullopt,
       kBlueBold + kKeyOpen + "key" + kKeyClose + "</font></b>"},
      {"<sh id=\"1\">key</sh>", kBlueBold + "key</font></b>", std::nullopt,
       kBlueBold + kKeyOpen + "key" + kKeyClose + "</font></b>"},
      Pair("z", "", ""), {"<z id=\"1\">w</z>", "w"},
      Pair("z_it", "<i>", "</i>"),
      Pair("x", "<i>", "</i>"), {"<x pub=\"1\">w</x>", "<i>w</i>"},
      Pair("d", "<br />", "<br />"),
      Pair("eb", "<b>", "</b>"),
      Pair("ei", "<i>", "</i>"),
      Pair("u", "", ""),
      Pair("cm", "<i>", "</i>"), {"<cm id=\"1\">w</cm>", "<i>w</i>"},
      Pair("hwd", "", ""),
      Pair("gl", "<span style=\"font-style:normal; font-weight:normal; \">", span),
      {"<gr id=\"g\"/><z_gr id=\"g\"/><r id=\"r\"/><zp_d id=\"d\"/>w", "w"},
      Pair("z_gr", "", ""), Pair("z_r", "", ""),
      Pair("z_r_it", kGreen, "</font>"),
      Pair("revout", "<span style=\"font-size: small; font-weight: bold; color: #FFFFFF; "
                     "background-color: #808080; \">", span),
      {"<revout id=\"1\">w</revout>", "<span style=\"font-size: small; font-weight: bold; color: #FFFFFF; "
                                      "background-color: #808080; \">w</span>"},
      Pair("hh", "<span style=\"font-variant: small-caps; font-weight: bold; \">", span),
      Pair("er", "<span style=\"font-variant: small-caps;\">", span),
      Pair("en", "<span style=\"font-variant: small-caps;\">", span),
      {"<er>w</en>", "<span style=\"font-variant: small-caps;\">w</span>"},
      Pair("wx", "<strike>", "</strike>"),
      Shown("<sh-g>"), Shown("<SH>"), Shown("<sh/>"), Shown("</zp_sh-g>"), Shown("</gr>"),
      Shown("</r>"), Shown("</zp_d>"), Shown("<z_r_it x>"),
  });
}

TEST(Olt1Renderer, ExamplesReferencesPicturesAndSounds) {
  const std::string red = "<font color=\"#FF0000\">";
  ExpectPart({
      {"<xel-g>w</xel-g>", "<br />[+] w"},
      {"<help id=\"h\">w</help>", "<br />[+] w"},
      {"<zp_help/>", "<br />"}, {"<zp_help id=\"h\"/>", ""},
      {"<xr-g><xr>w</xr></xr-g>", "<br />w"},
      {"<xr-g id=\"x\"><xr id=\"r\">w</xr></xr-g>", "<br />w"},
      Pair("xw", red + "<b>", "</b></font>"),
      Pair("xp", red + "<i>", "</i></font>"),
      Pair("xh", "<span style=\"font-variant: small-caps; color: #FF0000; \">", "</span>"),
      Pair("xs", "<font color=\"#FF0000\" size=\"-1\">", "</font>"),
      Pair("z_xr", red, "</font>"),
      {"<dr-g>w</dr-g>", "<br />w"}, {"<dr-g id=\"d\">w</dr-g>", "<br />w"},
      Pair("z_drsym", "", ""), Pair("i-g", "", ""), {"<i-g id=\"i\"><i id=\"i\">w</i></i-g>", "w"},
      {"<y id=\"y\">w</y>", "w"},
      Pair("ifs-g", "", ""), {"<ifs-g id=\"f\">w</ifs-g>", "w"}, Pair("if-g", "", ""),
      Pair("if", "<font color=\"#00C0C0\"><b>", "</b></font>"),
      {"<if id=\"f\">w</if>", "<font color=\"#00C0C0\"><b>w</b></font>"},
      {"<g id=\"g\"/>", ""}, Pair("z_g", "", ""), {"<z_g id=\"g\">w</z_g>", "w"},
      Pair("z_g_it", kGreen, "</font>"),
      // Pictures by the last part of "src"; sounds by "file" (an .mp3), not
      // in plain text.
      {"<sk_img src=\"img/info_sym_808080.gif\"/>", kInfoPicture},
      {"<sk_img src=\"blue_pstress.gif\"/>", "ˈ"},
      {"<sk_img src=\"a/b/blue_sstress.gif\"/>", "ˌ"},
      {"<sk_img src=\"img\\blue_pstress.gif\"/>", ""},
      {"<sk_img src=\"Blue_pstress.gif\"/>", ""},
      {"<sk_img src=\"speaker.gif\"/>", ""},
      {"<sk_img file=\"snd/a.mp3\"/>", Sound("a.mp3"), ""},
      {"<sk_img src=\"blue_sstress.gif\" file=\"a.mp3\"/>", "ˌ" + Sound("a.mp3"), "ˌ"},
      {"<sk_img file=\"a.mp3\" src=\"info_sym_808080.gif\">", kInfoPicture + Sound("a.mp3"), kInfoPicture},
      {"<sk_img file=\"a.MP3\"/>", ""},
      {"<sk_img file=\"a.mp3.wav\"/>", ""},
      {"<sk_img file=\"a.mp3/>", ""},
      {"<sk_img file=\"..mp3\"/>", ""},
      {"<sk_img file=\"a b.mp3\"/>", ""},
      {"<sk_img id=\"1\"/>", ""},
      Shown("<sk_img/>"), Shown("<sk_img>"), Shown("</sk_img>"), Shown("<help>"), Shown("<xel-g id=\"1\">"),
      Shown("<i>"), Shown("</g>"), Shown("</zp_help>"), Shown("<XW>"),
  });
}

TEST(Olt1Renderer, SynonymsPatternsTablesAndClosingRows) {
  ExpectPart({
      {"<il id=\"l\"/>", ""}, Pair("z_il", "<i>", "</i>"),
      {"<s id=\"s\"/>", ""}, Pair("z_s", kGreen, "</font>"),
      Pair("vs-g", "", ""), {"<vs-g id=\"v\">w</vs-g>", "w"},
      {"<v>w</v>", kBlueBold + "w</b></font>", std::nullopt,
       kBlueBold + kKeyOpen + "w" + kKeyClose + "</b></font>"},
      {"<v id=\"v\">w</v>", kBlueBold + "w</b></font>", std::nullopt,
       kBlueBold + kKeyOpen + "w" + kKeyClose + "</b></font>"},
      {"<syn id=\"s\">w</syn>", kBlueBold + "w</font></b>"},
      {"<syn-g id=\"g\">w</syn-g>", "<p>w</p>"},
      {"<zp_d/>", ""},
      {"<pat-g id=\"p\">w</pat-g>", "<p><font color=\"#000080\">w</font></p>"},
      {"<pat-g id=\"p\">w</pat-gx a>", "<p><font color=\"#000080\">w</font></p>"},
      Pair("x_in_cl-g", "", ""), {"<x_in_cl-g id=\"x\">w</x_in_cl-g><x_in_cl-g/>", "w"},
      Pair("z_blue", "", ""), Pair("cl-g", "", ""),
      Pair("cl_in_x", "<b>", "</b>"), {"<cl_in_x/>", ""},
      Pair("z_pat", "<b>", "</b>"),
      {"<zp_x/>", "<br />"},
      // Table tags as the entry has them, through the tag filter.
      {"<table class=\"t\"><colgroup><col width=\"1\"/></colgroup><tr class=\"r\"><td class=\"d\">a</td>"
       "<td>b</td><td/></tr></table><table><tr><td>c</td></tr></table>",
       "<table class=\"t\"><tr class=\"r\"><td class=\"d\">a</td><td>b</td><td/></tr></table>"
       "<table><tr><td>c</td></tr></table>"},
      {"<zp_ars-g id=\"a\"/>", ""},
      Pair("zblue", "", ""), Pair("z_gr_ro", "", ""), Pair("z_gr_it", "", ""), Pair("rsh", "", ""),
      Pair("n0-g", "", ""),
      Pair("ab", kBlueBold, "</b></font>"),
      Pair("xhm", "<sup>", "</sup>"),
      {"<x/><z_vsg>w</z_vsg><?xm-replace_text {w}?>", "w"},
      Pair("sup", "<sup>", "</sup>"),
      Shown("<v/>"), Shown("<sup x=\"1\">"), Shown("</il>"), Shown("</s>"), Shown("</zp_ars-g>"),
      Shown("<syn>"), Shown("<syn-g>"), Shown("<pat-g>"), Shown("<TD>"), Shown("<th>"), Shown("<col>"),
  });
}

// What the tokens around a tag decide. Rows are entries of their own.
TEST(Olt1Renderer, StatefulCases) {
  idm_test::ExpectGolden(Render, {
      // Opened and never closed, closed and never opened.
      {"<sh>a", kBlueBold + "a", std::nullopt, kBlueBold + kKeyOpen + "a"},
      {"</sh>a", "</font></b>a", std::nullopt, kKeyClose + "</font></b>a"},
      {"<v>a", kBlueBold + "a", std::nullopt, kBlueBold + kKeyOpen + "a"},
      {"</v></sh-g></pat-g></syn>", "</b></font><p></p></div></font></p></font></b>", std::nullopt,
       kKeyClose + "</b></font><p></p></div></font></p></font></b>"},
      // An inflection block never closed takes the rest of the entry.
      {"a<infl id=\"i\">b<inflection>c</inflection><h>d", "a", std::nullopt,
       "a<infl id=\"i\">b" + kInfOpen + "c" + kInfClose + "<h>d"},
      {"<infl x><h>a</h></infl>b<h>c</h>", "b" + kLarge + "c</b></font>", std::nullopt,
       "<infl x><h>a</h></infl>b" + kLarge + "c</b></font>"},
      // Only whole "<inflection>" tokens are marked; "</infl >" does not end it.
      {"<infl x><inflection x>a</inflection ></infl >b", "", std::nullopt,
       "<infl x><inflection x>a</inflection ></infl >b"},
      {"<infl x>a</infl></infl>b", Esc("</infl>") + "b", std::nullopt,
       "<infl x>a</infl>" + Esc("</infl>") + "b"},
      // Keywords inside keywords each get their marks.
      {"<sh><v>a</v></sh>", kBlueBold + kBlueBold + "a</b></font></font></b>", std::nullopt,
       kBlueBold + kKeyOpen + kBlueBold + kKeyOpen + "a" + kKeyClose + "</b></font>" + kKeyClose +
           "</font></b>"},
  });
}

// The information picture is built on the registered folder; a folder
// whose path could climb out of itself once read gives no picture.
TEST(Olt1Renderer, InfoPictureOnlyFromAPlainFolder) {
  const struct {
    const char* source;
    std::string picture;
  } cases[] = {
      {"/inst/Dic/Oxford Learner's Thesaurus", kInfoPicture},
      {"/a b/#x?", "<img src=\"file:///a%20b/%23x%3F/chrome/olt1/skin/png/document/info_sym_808080.gif\" "
                   "align=\"bottom\" />"},
      {"/inst/../etc", ""},
      {"/inst/&#46;&#46;/etc", ""},
      {"/inst/%2E%2e/etc", ""},
  };
  for (const auto& c : cases) {
    CVRIDM_OLT1 title(1, "OLT1", c.source, kCode, 1, "");
    const std::string html =
        idm_test::RenderTitle(title, "<body><sk_img src=\"info_sym_808080.gif\"/>", IdmMode::kNormal);
    EXPECT_EQ(html, c.picture) << c.source;
  }
}

// Hostile entries: nothing in a shown page can run or follow a script.
// (Index-marker pages are read by the keyword harvest, never shown.)
TEST(Olt1Renderer, HostileMarkupStaysDead) {
  const char* const entries[] = {
      ("<table onmouseover=\"alert(1)\" background=\"javascript:alert(1)\"><tr onclick=x()>"
       "<td style=\"a\" onfocus='f()'>a</td><td/onclick=x()></tr></table>"),
      "<table/onload=alert(1)><tr \"onclick=alert(1)\"><td x=\"&quot;\" onblur=\"y()\">",
      "<sk_img src=\"info_sym_808080.gif\" onerror=\"alert(1)\" file=\"&quot; onclick=&quot;x.mp3\"/>",
      "<sk_img file=\"javascript:alert(1)//a.mp3\"/>",
      "<script>alert(1)</script><img src=x onerror=alert(1)><a href=\"javascript:x()\">a</a>",
      "<sh onclick=\"x()\">a</sh><v style=\"x:expression(y)\">b</v><sup>c</sup>",
  };
  for (const char* xml : entries) {
    for (IdmMode mode : {IdmMode::kNormal, IdmMode::kPlainText}) {
      const std::string html = Render(xml, mode);
      // The skin picture is the one address a page takes from the title.
      std::string rest = html;
      if (const size_t at = rest.find(kInfoPicture); at != std::string::npos) {
        rest.erase(at, std::string(kInfoPicture).size());
      }
      EXPECT_EQ(live_markup::Problems(rest), std::vector<std::string>()) << xml << "\n" << html;
    }
  }
}

// Entries that are not well formed render as far as the rows reach.
TEST(Olt1Renderer, MalformedEntries) {
  idm_test::ExpectGolden(Render, {
      {"x<h a=\"b", "x&lt;h a=&quot;b"},  // a tag cut off by the end is shown
      {"a>b<", "a>b&lt;"},
      {"<>", Esc("<>")},
      {"</>", Esc("</>")},
      {"< h>", Esc("< h>")},
      {"<<h>>x", "&lt;" + kLarge + ">x"},
      {"</h></hm></z_p></x></sup>", "</b></font></sup></i></b></i></sup>"},
      {"<infl ", "&lt;infl "},
  });
}

}  // namespace
