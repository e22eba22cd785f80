// The OCOLL2E entry renderer: the paragraph the body opens with, then each
// row group as a golden table (every tag it names, with the forms that no
// row takes and so show as text) in the three modes; then the cases where
// the pending texts and the tokens after a tag decide, hostile markup and
// malformed entries.
#include "readers/idm/ocoll2e/ocoll2e_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "readers/idm/ocoll2e/ocoll2e_dictionary.h"
#include "tests/support/idm_render_support.h"
#include "tests/support/live_markup.h"

namespace {

using idm_test::GoldenRow;
using idm_test::Pair;

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr char kSource[] = "/inst/Dic/Oxford Collocations Dictionary";

using idm_test::kKeyOpen;
using idm_test::kKeyClose;
using idm_test::kInfOpen;
using idm_test::kInfClose;
const std::string kTitle =
    "<p><span style=\"font-variant: small-caps; font-weight: bold; color: #FF0000; \">";
const std::string kSymbol = "<p><b><font size=\"-1\">";

// The entry as rendered, without the "<p>" every body opens with.
std::string Render(std::string_view xml, IdmMode mode) {
  static CVRIDM_OCOLL2E title(2, "OCOLL2E", kSource, kCode, 1, "");
  std::string html = idm_test::RenderTitle(title, xml, mode);
  EXPECT_TRUE(html.starts_with("<p>")) << html;
  return html.substr(3);
}

std::string Esc(std::string_view tag) { return idm_test::EscapedTag(tag); }
GoldenRow Shown(const std::string& tag) { return {tag, Esc(tag)}; }

void ExpectPart(const std::vector<GoldenRow>& rows) { idm_test::ExpectGoldenJoined(Render, rows); }

TEST(Ocoll2eRenderer, TheBodyOpensAParagraphAndCopiesText) {
  CVRIDM_OCOLL2E title(2, "OCOLL2E", kSource, kCode, 1, "");
  for (IdmMode mode : {IdmMode::kNormal, IdmMode::kPlainText, IdmMode::kIndexMarker}) {
    EXPECT_EQ(idm_test::RenderTitle(title, "", mode), "<p>");
    EXPECT_EQ(idm_test::RenderTitle(title, "abc", mode), "<p>abc");
  }
  idm_test::ExpectGolden(Render, {
      {"&#xA0;", " "},
      {"a&#xA0;b", "a&#xA0;b"},
      {"&#xa0;", "&#xa0;"},
      {"a<v>&#xA0;</v>&amp;\r\n", "a<b> </b>&amp;\r\n"},
  });
}

TEST(Ocoll2eRenderer, HeadwordsListsKeywordsAndTitles) {
  ExpectPart({
      {"<h id=\"1\">run</h>", "<big><b>run</b></big>", std::nullopt,
       "<big><b>" + kInfOpen + "run" + kInfClose + "</b></big>"},
      Pair("he", "<big><b>", "</b></big>"),
      {"<he/>", "<big><b>"}, {"<he id=\"1\"/>", "<big><b>"}, {"<he/x>", "<big><b>"},
      Pair("hm", "<sup>", "</sup>"),
      {"<sl-g>w</sl-g>", "w</ul>"}, {"<sl-g id=\"1\"/><sl-gx>", ""},
      {"<sb-g id=\"1\">w</sb-g>", "<li>w</li>"}, {"<sb-gx>", "<li>"},
      Pair("it", "<i>", "</i>"), Pair("item", "<i>", "</i>"), {"<it/>", "<i>"},
      Pair("x", "<ul><li><i>", "</i></li></ul>"),
      {"<x id=\"1\">w</x>", "<ul><li><i>w</i></li></ul>"},
      Pair("v", "<b>", "</b>"),
      Pair("eb", "<b>", "</b>"),
      {"<xh>café</xh>", "CAFÉ", std::nullopt, kKeyOpen + "CAFÉ" + kKeyClose},
      {"<xh>straße ÿ þ ß</xh>", "STRAßE ÿ Þ ß", std::nullopt, kKeyOpen + "STRAßE ÿ Þ ß" + kKeyClose},
      // A bare h tag, homographs with attributes, names that only begin
      // like a row's: shown as text.
      Shown("<h>"), Shown("<hm id=\"1\">"), Shown("<hm/>"), Shown("<heading x>"), Shown("</heading x>"),
      Shown("<hex>"), Shown("</hex>"), Shown("<H id=\"1\">"), Shown("<xr>"), Shown("<xh id=\"1\">"),
  });
  // The first title closes the body's opening paragraph; a later one writes
  // no "</p>".
  idm_test::ExpectGolden(Render, {
      {"<z_title>ADV.</z_title>", "</p>" + kTitle + "ADV.</span></p><ul>"},
      {"<z_title>A</z_title><sl-g><sb-g>a</sb-g></sl-g><z_title>B</z_title>",
       "</p>" + kTitle + "A</span></p><ul><li>a</li></ul>" + kTitle + "B</span></p><ul>"},
  });
}

TEST(Ocoll2eRenderer, PhrasalVerbsCollocationListsAndClosingRows) {
  idm_test::ExpectGolden(Render, {
      {"<z_pvsym>PHR V</z_pvsym>", "</p>" + kSymbol + "PHR V</font></b><br />"},
      {"<pv>a</pv>", "a</p>"},
      {"<infl><inflection>a</inflection>, <inflection>b</inflection></infl>c", "c", std::nullopt,
       kInfOpen + "a" + kInfClose + ", " + kInfOpen + "b" + kInfClose + "</infl>c"},
      {"<un><zp_un_cl/>a<zp_un_x/><zp_un_cl/>b<zp_un_x/></un>", "<ul><li>a</li><li>b</li></ul>"},
  });
  ExpectPart({
      {"<img src=\"arrow.png\"/>", "→"},
      {"<img src=\"bullet.png\"/>", ""},
      {"<lookup id=\"l\">w</lookup><lookupx>", "w"},
      Pair("z", "", ""), Pair("z_p", "", ""), {"<zp_xr/>", ""},
      {"<cl id=\"c\">w</cl>", "w"}, Pair("cl", "", ""),
      Pair("z_sb-g", "", ""), Pair("z_cl", "", ""), Pair("z_clsp", "", ""), Pair("z_g", "", ""),
      Pair("z_n", "<b>", "</b>"), Pair("a", "<b>", "</b>"), Pair("vs", "<b>", "</b>"),
      Pair("d", "", ""), Pair("pvs-g", "", ""), Pair("qu", "", ""), Pair("vs-g", "", ""),
      {"<Ref id=\"r\">w</Ref><Refx>", "w"}, {"<xr ref=\"x\">w</xr>", "w"}, Pair("nt", "", ""),
      Pair("ei", "", ""), Pair("gl", "", ""),
      {"<n-g id=\"1\">w</n-g>", "<div>w</div>"},
      Pair("r", "<i>", "</i>"),
      {"<note id=\"n\">w</note>", "w"}, Pair("note", "", ""), {"<note_in_x>w</note_in_y>", "w"},
      Pair("note-g", "<p>", "</p>"),
      Pair("heading", "<b>", "</b>"),
      {"<g id=\"g\"/><p id=\"p\"/><x/>", ""},
      {"<title>dropped</title>w", "w"},
      {"<ill ref=\"i\"/><?xml version=\"1.0\"?><?xm-replace_text {x}?><entry id=\"e\">w</entry>", "w"},
      Pair("sub", "<sub>", "</sub>"),
      // Other forms of these tags: shown as text.
      Shown("<img src=\"arrow.png\" />"), Shown("<img src='arrow.png'/>"), Shown("<n-g>"), Shown("<xr/>"),
      Shown("<g>"), Shown("<p>"), Shown("<sub x=\"1\">"), Shown("<infl x=\"1\">"), Shown("</infl>"),
      Shown("<un x=\"1\">"), Shown("<pv x=\"1\">"), Shown("<title x=\"1\">"), Shown("<zp_un_cl />"),
  });
}

// What the pending texts and the tokens after a tag decide. Rows are
// entries of their own.
TEST(Ocoll2eRenderer, StatefulCases) {
  idm_test::ExpectGolden(Render, {
      // A phrasal-verb block with nothing pending before it.
      {"<pv><z_pvsym>PHR V</z_pvsym>a</pv>", "</p>" + kSymbol + "PHR V</font></b><br />a</p>"},
      {"<z_title>T</z_title><pv><z_pvsym>S</z_pvsym>a</pv></pv>",
       "</p>" + kTitle + "T</span></p><ul>" + kSymbol + "S</font></b><br />a</p>"},
      // Two symbols: the second closes the first's paragraph; so does a title.
      {"<z_pvsym>A</z_pvsym>a<z_pvsym>B</z_pvsym>b<z_title>T</z_title>",
       "</p>" + kSymbol + "A</font></b><br />a</p>" + kSymbol + "B</font></b><br />b</p>" + kTitle +
           "T</span></p><ul>"},
      // A list opens with its first item; one without items only closes.
      {"<un></un><zp_un_cl/>a", "</ul><ul><li>a"},
      {"<un><un><zp_un_cl/><zp_un_cl/>", "<ul><li><li>"},
      {"<zp_un_cl/>a<zp_un_x/>", "<li>a</li>"},
      // Keywords: the text after <xh>; a tag there goes through the table.
      {"<xh><eb>a</eb></xh>", "<b>a</b>", std::nullopt, kKeyOpen + "<b>a</b>" + kKeyClose},
      {"<xh><foo>a</xh>", Esc("<foo>") + "a", std::nullopt, kKeyOpen + Esc("<foo>") + "a" + kKeyClose},
      {"<xh>a<eb>b</eb></xh>", "A<b>b</b>", std::nullopt, kKeyOpen + "A<b>b</b>" + kKeyClose},
      {"<xh>&#xA0;</xh>", "&#XA0;", std::nullopt, kKeyOpen + "&#XA0;" + kKeyClose},
      {"<xh>", "", std::nullopt, kKeyOpen},
      {"<xh>x<cut", "X&lt;cut", std::nullopt, kKeyOpen + "X&lt;cut"},
      {"<xh><cut", "&lt;cut", std::nullopt, kKeyOpen + "&lt;cut"},
      // Groups and titles that move the cursor stop at the last token.
      {"<infl><inflection>a</inflection><v>b", "", std::nullopt, kInfOpen + "a" + kInfClose + "<v>b"},
      {"<infl><inflection x>a</inflection ></infl >&#xA0;</infl>c", "c", std::nullopt,
       "<inflection x>a</inflection ></infl >&#xA0;</infl>c"},
      {"<title>", ""},
      {"<title><eb>a</eb></title>", "a</b>"},
  });
}

// Hostile entries: nothing in a shown page can run or follow a script.
TEST(Ocoll2eRenderer, HostileMarkupStaysDead) {
  const char* const entries[] = {
      "<h onclick=\"alert(1)\">a</h><n-g onmouseover=\"x()\">b</n-g>",
      "<xh><img src=x onerror=alert(1)></xh><xh>\"><script>x</script></xh>",
      "<sub onclick=x()>a</sub><img src=\"arrow.png\" onerror=\"x()\"/>",
      "<script>alert(1)</script><a href=\"javascript:x()\">a</a>",
  };
  for (const char* xml : entries) {
    for (IdmMode mode : {IdmMode::kNormal, IdmMode::kPlainText}) {
      const std::string html = Render(xml, mode);
      EXPECT_EQ(live_markup::Problems(html), std::vector<std::string>()) << xml << "\n" << html;
    }
  }
}

TEST(Ocoll2eRenderer, MalformedEntries) {
  idm_test::ExpectGolden(Render, {
      {"x<h a=\"b", "x&lt;h a=&quot;b"},
      {"a>b<", "a>b&lt;"},
      {"<>", Esc("<>")},
      {"</>", Esc("</>")},
      {"</h></x></z_title></pv></un></sl-g>", "</b></big></i></li></ul></span></p><ul></p></ul></ul>",
       std::nullopt, kInfClose + "</b></big></i></li></ul></span></p><ul></p></ul></ul>"},
      {"<infl>", ""},
  });
}

}  // namespace
