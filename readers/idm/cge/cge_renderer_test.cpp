// The CGE page renderer, table by table, each as golden pages in the three
// modes (shown, plain text, index marks): character styles, heads and
// panels, paragraph classes, the remaining tags, sound buttons and
// pictures; then the frame (text, markers, unknown tags, the end of a
// page) and hostile pages.
#include "readers/idm/cge/cge_renderer.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "readers/idm/cge/cge_dictionary.h"
#include "tests/support/idm_render_support.h"
#include "tests/support/live_markup.h"

namespace {

using idm_test::GoldenRow;

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
// Registered as the chapter archive: the installation is two folders up.
constexpr char kSource[] = "/inst/CGE/data/chapter.skn";
constexpr char kPictures[] = "file:///inst/CGE/chrome/cge/skin/img/data/";

using idm_test::kKeyOpen;
using idm_test::kKeyClose;

std::string Render(std::string_view xml, IdmMode mode) {
  static CVRIDM_CGE title(12, "CGE", kSource, kCode, 1, "");
  return idm_test::RenderTitle(title, xml, mode);
}

void ExpectPart(const std::vector<GoldenRow>& rows) { idm_test::ExpectGoldenJoined(Render, rows); }

std::string SoundLink(const std::string& name) {
  return std::string("<span style=\"font-variant:normal; font-style:normal; font-weight:normal;\">"
                     "<!-- VR_SUPPORTED_SOUND --><a href=\"../temp/vrd_") +
         kCode + name + "\">[音声]</a></span>";
}
std::string Picture(const std::string& file) {
  return std::string("<img src=\"") + kPictures + file + "\" style=\"max-width:100%; \" />";
}

// A Char element of a class around "w".
GoldenRow Char(const std::string& cls, const std::string& span) {
  return {"<Char class=\"" + cls + "\">w</Char>", span.empty() ? "w" : span + "w</span>"};
}

TEST(CgeRenderer, CharacterStyles) {
  const std::string italic = "<span style=\"font-style: italic; \">";
  const std::string bold = "<span style=\"font-weight: bold; \">";
  const std::string boldItalic = "<span style=\"font-style: italic; font-weight: bold; \">";
  const std::string arrow = "<span style=\"color: #00ab39; font-weight: bold; \">➡";
  ExpectPart({
      // Each row by a class value of the page data, in the table's order.
      Char("_01_Head_Italic", italic),
      Char("_03_Main_Text_Italic", italic),
      Char("_03_Main_Text_BoldItalic_Green",
           "<span style=\"color: #00ab39; font-style: italic; font-weight: bold; \">"),
      Char("_03_Main_Text_BoldItalic_Underline",
           "<span style=\"font-style: italic; font-weight: bold; text-decoration: underline; \">"),
      Char("_03_Main_Text_BoldItalic", boldItalic),
      Char("_03_Main_Text_Bold_Green", "<span style=\"font-weight: bold; color: #00ab39; \">"),
      Char("_03_Main_Text_Bold", bold),
      Char("_03_Main_Text_Rom_StrikeThrough",
           "<span style=\"font-style: normal; text-decoration: line-through; \">"),
      Char("_03_Main_Text_Rom", "<span style=\"font-style: normal; \">"),
      Char("_06_Table_Italic", italic),
      Char("_07_Green", "<span style=\"color: #00ab39; \">"),
      Char("_02_A-Z_White", "<span style=\"background-color: #00ab39; color: white; font-weight: bold; \">"),
      Char("_12_Arrow", arrow),
      Char("_12_arrow_small", arrow),
      Char("_09_C_Head_Rom", ""),
      Char("_10_Phonetics", ""),
      Char("_10_Phonetic", ""),
      Char("_03_Underline", "<span style=\"text-decoration: underline; \">"),
      Char("_03_SmallCaps", "<span style=\"font-variant:small-caps; \">"),
      Char("_03_Uppercase", "<span style=\"text-transform:uppercase; \">"),
      Char("_06_Table_BoldItalic", boldItalic),
      Char("_06_Table_Bold", bold),
      // No class text of the table: a style of its own makes a span of the
      // tag's attributes, else nothing.
      {"<Char style=\"color: #333333; \" class=\"own\">w</Char>",
       "<span style=\"color: #333333; \" class=\"own\">w</span>"},
      {"<char id=\"c1\" style=\"x: y\">w</char>", "<span id=\"c1\">w</span>"},  // no property x
      Char("main_text_rom_green", ""),
      Char("_Chapter_Title", ""),
      {"<Char>w</Char>", "w"},
      // A class text with a style attribute: the class row, the style dropped.
      {"<Char class=\"_Text_Bold\" style=\"color: red\">w</Char>", bold + "w</span>"},
      // Searched over the whole tag, case-sensitively.
      {"<Char id=\"_Text_Italic\" class=\"q\">w</Char>", italic + "w</span>"},
      Char("_text_bold", ""),
      {"<Char class=\"_TEXT_BOLD\" style=\"s: t\">w</Char>", "<span class=\"_TEXT_BOLD\">w</span>"},
      {"<char class=\"_Text_Bold\">w</char>", bold + "w</span>"},
      {"<CHAR class=\"_Text_Bold\">w</CHAR>", "w"},
  });
}

// One flag, not a stack: what nested and self-closing Char elements give.
TEST(CgeRenderer, CharEndFollowsOneFlag) {
  const std::string bold = "<span style=\"font-weight: bold; \">";
  idm_test::ExpectGolden(Render, {
      {"<Char class=\"_Text_Bold\">a<Char class=\"_Phonetic\">b</Char>c</Char>", bold + "abc</span>"},
      // The outer element opens nothing, the inner its span, which runs on.
      {"<Char class=\"_C_Head_Rom\">a<Char class=\"_Text_Bold\">b</Char>c</Char>", "a" + bold + "bc</span>"},
      {"<Char>a<Char>b</Char>c</Char>", "abc</span>"},
      // A self-closing Char writes nothing and leaves the flag.
      {"<Char class=\"_Text_Bold\"/>x</Char>", "x</span>"},
      {"<Char class=\"_Phonetic\">a<Char />b<Char/>c</Char>d</Char>", "abcd</span>"},
      {"</Char></char>", "</span></span>"},
      // A page that ends inside a span leaves it open.
      {"<Char class=\"_Text_Bold\">open", bold + "open"},
  });
}

TEST(CgeRenderer, HeadsPanelsAndChapterTitles) {
  const std::string head =
      "<p><table width=\"100%\"; style=\"background-color: #E0FFE0; color: #006611; font-weight: bold; \"><tr>";
  const std::string rules =
      "<table width=\"100%\"; style=\"background-color: #E0FFE0; font-weight: bold; font-style: italic; \"><tr><td>";
  const std::string chapter =
      "<table width=\"100%\"; style=\"background-color: #00ab39; color: white; font-weight: bold; \"><tr><td>";
  auto cell = [](const std::string& open, const std::string& text) {
    return GoldenRow{"", open + text + "</td>", std::nullopt, open + kKeyOpen + text + kKeyClose + "</td>"};
  };
  std::vector<GoldenRow> rows;
  for (const char* ab : {"A", "B"}) {
    const std::string a(ab);
    rows.push_back({"<totoro_skolzia_" + a + "_Head_comp><" + a + "_Head><" + a + "_HeadNumber>1</" + a +
                        "_HeadNumber><" + a + "_HeadText>about</" + a + "_HeadText></" + a + "_Head></totoro_skolzia_" +
                        a + "_Head_comp>",
                    head + "<td align=\"right\">1</td><td>about</td></tr></table></p>", std::nullopt,
                    head + "<td align=\"right\">" + kKeyOpen + "1" + kKeyClose + "</td><td>" + kKeyOpen + "about" +
                        kKeyClose + "</td></tr></table></p>"});
    for (const char* kind : {"HeadText", "PanelText"}) {
      GoldenRow r = cell("<td>", "t");
      r.xml = "<" + a + "_" + kind + ">t</" + a + "_" + kind + ">";
      rows.push_back(r);
    }
    for (const char* kind : {"HeadNumber", "PanelNumber"}) {
      GoldenRow r = cell("<td align=\"right\">", "7");
      r.xml = "<" + a + "_" + kind + ">7</" + a + "_" + kind + ">";
      rows.push_back(r);
    }
  }
  rows.push_back({"<A_HEAD_Rules>Rules</A_HEAD_Rules>", rules + "Rules</td></tr></table>"});
  rows.push_back({"<ChapterTitle class=\"t\">Nouns</ChapterTitle>", chapter + "Nouns</td></tr></table>",
                  std::nullopt, chapter + kKeyOpen + "Nouns" + kKeyClose + "</td></tr></table>"});
  // Names in other capitals, and the B form of the rule heading, are no rows.
  rows.push_back({"<a_head>x</a_head><A_HEAD>y</A_HEAD><B_HEAD_Rules>z</B_HEAD_Rules><chapterTitle>c</chapterTitle>",
                  "xyzc"});
  // Closes without an opening write their markup all the same.
  rows.push_back({"</A_Head></A_HEAD_Rules>", "</tr></table></p></td></tr></table>"});
  ExpectPart(rows);
}

TEST(CgeRenderer, ParagraphClasses) {
  const std::string glossary = "<p style=\"margin-left:2em; text-indent: -2em; \">";
  const std::string indent = "<p style=\"margin-left:2em; \">";
  const std::string hanging = "<div style=\"font-style:italic; padding-left:4em; text-indent:-3em; \">";
  const std::string plain = "<div style=\"font-style:italic; padding-left:4em; \">";
  const std::string cHead = "<p style=\"color: #00ab39; font-weight: bold; \">";
  const std::string opener = "<div style=\"color: #00ab39; font-weight: bold; \">";
  const std::string hanging1 = "<p style=\"margin-left:1em; text-indent: -1em; \">";
  auto para = [](const std::string& cls) { return "<Para class=\"" + cls + "\">w</Para>"; };
  const std::string button = "<button class=\"sound\" url=\"s/a.mp3\"></button>";
  ExpectPart({
      {"<Para class=\"_08_Glossary_txt\" id=\"c539_122-0\">w</Para>", glossary + "w</p>"},
      {para("_03_Main_Text_Indent"), indent + "w</p>"},
      {para("_03_Text_Indent _04_Panel_Text"), indent + "w</p>"},
      {para("_05_Example_4mm_Indent2"), plain + "w</div>"},
      {para("_05_Example_4mm_HangingIndent"), plain + "w</div>"},
      {para("_05_Example_4mm_Ind"), plain + "w</div>"},
      {para("_03_Main_Text_FullOut"), "w"},
      {para("_06_Table_Heads_Black"), "w"},
      {para("_02_A_HEAD_Rules"), "w"},
      {para("_00_A-Z_logo_line"), "<p>w</p>"},
      {para("_09_C_Head"), cHead + "w</p>"},
      {para("_06_Table_Head_OPENER"), opener + "w</div>"},
      {para("_11_PlusMinus_txt"), "w"},
      {para("_04_Panel_Text_HangingIndent"), hanging1 + "w</p>"},
      {para("_04_Panel_Text"), "w"},
      {para("_03_Main_Text_HangingIndent"), hanging1 + "w</p>"},
      {para("_06_Table_Text"), "<p>w</p>"},
      {para("_03_Main_Text"), "w"},
      {"<Para>w</Para>", "w"},
      {"<Para/>w", "w"},
      {"<para class=\"_06_Table_Text\">w</para>", "w"},
      // An example opened by a sound button hangs; a blank, a line break or
      // the end of the page before the button does not.
      {"<Para class=\"_05_Example_4mm_Ind\">" + button + "w</Para>",
       hanging + SoundLink("_Sa.mp3") + "w</div>", hanging + "w</div>"},
      {"<Para class=\"_05_Example_4mm_Ind\"> " + button + "w</Para>",
       plain + " " + SoundLink("_Sa.mp3") + "w</div>", plain + " w</div>"},
      {"<Para class=\"_05_Example_4mm_Ind\">\r\n" + button + "w</Para>",
       plain + "\r\n" + SoundLink("_Sa.mp3") + "w</div>", plain + "\r\nw</div>"},
      {"<Para class=\"_05_Example_4mm_Indent2\"><buttonX>w</Para>", hanging + "w</div>"},
      // Links are dropped, their text stays.
      {"<a href=\"#c52\" onclick=\"go()\">chapter 52</a>", "chapter 52"},
  });
  idm_test::ExpectGolden(Render, {
      {"<Para class=\"_05_Example_4mm_Ind\">", plain},  // the last token: no button follows
      // One closing text, not a stack: set by each Para, kept by each close.
      {"</Para><Para class=\"_06_Table_Text\">a</Para></Para>", "<p>a</p></p>"},
      {"<Para class=\"_06_Table_Head_OPENER\">a<Para class=\"_09_C_Head\">b</Para>c</Para>",
       opener + "a" + cHead + "b</p>c</p>"},
      {"<Para class=\"_09_C_Head\">a<Para class=\"_04_Panel_Text\">b</Para>c</Para>", cHead + "abc"},
      {"<Para class=\"_06_Table_Text\">open", "<p>open"},
  });
}

TEST(CgeRenderer, RemainingTags) {
  const std::string box = "<p><table width=\"100%\" bordercolor=\"#00FF00\" border=\"1\" rules=\"none\"><tr><td>";
  const std::string boxEnd = "</td></tr></table></p>";
  std::vector<GoldenRow> rows = {
      {"a<br/>b<br />c<br>d", "abcd"},
      {"<Special type=\"ForcedReturn\"/>", "<br />"},
      {"<Special id=\"x\" note=\"aForcedReturnb\" />", "<br />"},
      {"<Special type=\"Tab\"/>", ""},
      {"<Special type=\"ForcedReturn\">x</Special>", "x"},
      {"<A-ZReferenceChapterNumber>52</A-ZReferenceChapterNumber><A-ZReferenceChapterText> Preps"
       "</A-ZReferenceChapterText>",
       "<span style=\"color: #00ab39; font-weight: bold; \">52</span> Preps"},
      {"<Starbox>b</Starbox>", box + "b" + boxEnd},
      {"<StarboxInPanel>b</StarboxInPanel>", box + "b" + boxEnd},
      {"</Starbox>", boxEnd},
      {"<StarBox>b</StarBox>", "b"},
      // The page's HTML elements, copied with their attributes.
      {"<span class=\"note\">s</span >", "<span class=\"note\">s</span>"},
      {"<div class=\"d\">d</div>", "<div class=\"d\">d</div>"},
      {"<table class=\"t\" width=\"80%\"><tr><th align=\"left\">h</th></tr><tr><td colspan=\"2\">c</td><td />"
       "<td/></tr></table>",
       "<table class=\"t\" width=\"80%\"><tr><th align=\"left\">h</th></tr><tr><td colspan=\"2\">c</td><td />"
       "<td/></tr></table>"},
      {"<b class=\"x\">b</b><i>i</i><u>u</u><sup>2</sup><sub>3</sub>",
       "<b class=\"x\">b</b><i>i</i><u>u</u><sup>2</sup><sub>3</sub>"},
      {"<b/><i/><u/><b /><i /><u />", ""},
      {"<p class=\"x\">p</p>", "<div>p</div>"},
      {"<Span>s</Span><DIV>d</DIV><P>p</P>", "sdp"},
      // Wrappers and declarations.
      {"<?xml version=\"1.0\"?><xml><totoro_skolzia_Para_comp><totoro_skolzia_Para>t</totoro_skolzia_Para>"
       "</totoro_skolzia_Para_comp><totoro_skolzia_ChapterTitle_comp><totoro_skolzia_ChapterTitle>c"
       "</totoro_skolzia_ChapterTitle></totoro_skolzia_ChapterTitle_comp><B_Chapter>b</B_Chapter><NewBox/>"
       "<Nb>n</Nb></xml>",
       "tcbn"},
  };
  ExpectPart(rows);
}

TEST(CgeRenderer, SoundButtonsAndPictures) {
  ExpectPart({
      {"<button class=\"sound\" url=\"sound/about_01.mp3\"></button>", SoundLink("_Sabout_01.mp3"), ""},
      {"<button url=\"nouns_01.mp3\" class=\"sound\">", SoundLink("_Snouns_01.mp3"), ""},
      {"<button url=\"nouns_01.mp3\"/><button url=\"a.mp3\" />", ""},  // self-closing: no row
      // Not a sound: no ".mp3" (case counts), no url, a url not of a safe name.
      {"<button class=\"info\" url=\"info.html\"></button>", ""},
      {"<button url=\"A.MP3\"></button>", ""},
      {"<button title=\"a.mp3\"></button>", ""},
      {"<button url=\"x/..mp3\"></button>", ""},
      {"<button url=\"a b.mp3\"></button>", ""},
      {"<button url=\"a&#46;&#46;b.mp3\"></button>", ""},
      {"<button url=\"..\\..\\a.mp3\"></button>", ""},
      // Pictures from the installed skin.
      {"<span class=\"img_png\" src_=\"chrome://cge/skin/img/data/arrow.png\"/>", Picture("arrow.png"), ""},
      {"<span src_=\"chrome://cge/skin/img/data/t-1.png\" class=\"img_png\" />", Picture("t-1.png"), ""},
      // The name only: folders in the value are left behind.
      {"<span class=\"img_png\" src_=\"chrome://cge/skin/img/data/../../x.png\"/>", Picture("x.png"), ""},
      // Nothing: another folder or scheme, no class, a name that is not plain.
      {"<span class=\"img_png\" src_=\"chrome://cge/skin/img/other/x.png\"/>", ""},
      {"<span class=\"img_png\" src_=\"file:///cge/skin/img/data/x.png\"/>", ""},
      {"<span class=\"other\" src_=\"chrome://cge/skin/img/data/x.png\"/>", ""},
      {"<span class=\"img_png\" src_=\"chrome://cge/skin/img/data/..\\..\\x.png\"/>", ""},
      {"<span class=\"img_png\" src_=\"chrome://cge/skin/img/data/&#46;&#46;\"/>", ""},
      {"<span class=\"img_png\" src_=\"chrome://cge/skin/img/data/%2e%2e\"/>", ""},
      {"<span class=\"img_png\" src_=\"chrome://cge/skin/img/data/\"/>", ""},
      {"<span class=\"img_png\" src_=\"chrome://cge/skin/img/data/x.png/>", ""},
      // Not self-closing: an ordinary span.
      {"<span class=\"img_png\" src_=\"chrome://cge/skin/img/data/x.png\">w</span>",
       "<span class=\"img_png\">w</span>"},
  });
}

// The frame: text as the page has it, markers and unknown tags gone, the
// end of the page.
TEST(CgeRenderer, PageFrame) {
  idm_test::ExpectGolden(Render, {
      {"", ""},
      {"a &amp; b &#x263A; &bogus;\r\n  c", "a &amp; b &#x263A; &bogus;\r\n  c"},
      {"<?SK W?>word<?SK /W?>", "word"},
      {"<?SK W?>\r\nword<?SK /W?>\r\n", "\r\nword\r\n"},
      {"<?SK X?>a<?sk W?>b", "ab"},
      {"<unknown a=\"1\">u</unknown><!-- note -->c<!DOCTYPE x>", "uc"},
      {std::string("before\0after", 12), "before"},
      {"x<cut a=\"b", "x&lt;cut a=&quot;b"},  // a tag cut off by the end is shown, not opened
      {"a>b", "a>b"},
  });
  // What the page held stays in front; nothing is kept from one page to
  // the next.
  CVRIDM_CGE title(12, "CGE", kSource, kCode, 1, "");
  std::string html = "<p>before</p>";
  title.XMLToHTML("<Char>x<Para class=\"_09_C_Head\">", html);
  EXPECT_EQ(html, "<p>before</p>x<p style=\"color: #00ab39; font-weight: bold; \">");
  html.clear();
  title.XMLToHTML("</Char></Para>", html);
  EXPECT_EQ(html, "</span>");
}

TEST(CgeRenderer, OneTableMarkersFirstUnknownTagsDropped) {
  const std::vector<IdmRule>& rows = CgeRuleRows();
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[0].match, IdmMatch::kToken);
  EXPECT_EQ(rows[0].key, "<?SK W?>");
  EXPECT_EQ(rows[1].match, IdmMatch::kToken);
  EXPECT_EQ(rows[1].key, "<?SK /W?>");
  EXPECT_EQ(CgeRules().fallback(), IdmFallback::kDrop);
  // Every name has one row that takes it whatever its text, after the rows
  // that need one, so the table's order is what decides.
  std::map<std::string_view, int> unconditional;
  for (const IdmRule& r : rows) {
    if (r.match != IdmMatch::kName) continue;
    if (r.contains.empty() && r.requireFlags == 0) ++unconditional[r.key];
    else EXPECT_EQ(unconditional.count(r.key), 0u) << r.key << " after its unconditional row";
  }
  for (const auto& [name, count] : unconditional) EXPECT_EQ(count, 1) << name;
}

// What a browser finds live in a page: only the pictures the renderer made
// itself, from the installed skin.
std::vector<std::string> LiveProblems(const std::string& html) {
  std::vector<std::string> problems;
  for (const std::string& p : live_markup::Problems(html)) {
    if (p == "element img") continue;
    const std::string ours = std::string("img address src=") + kPictures;
    if (p.starts_with(ours) && p.find("..") == std::string::npos &&
        p.find('/', ours.size()) == std::string::npos) {
      continue;
    }
    problems.push_back(p);
  }
  return problems;
}

TEST(CgeRenderer, HostilePagesLeaveNothingLive) {
  const std::vector<std::string> hostile = {
      "<span class=\"n\" onclick=\"alert(1)\">x</span>",
      "<div ONMOUSEOVER='alert(1)' style=\"color: red\">x</div>",
      "<table style=\"background: url(http://example.org/t.png)\"><tr><td style='b:URL(&quot;x&quot;)'>x</td>"
      "</tr></table>",
      "<td style=\"width: expression(alert(1))\">x</td><th style=\"@import 'x.css'\">y</th>",
      "<b style=\"b:u&#114;l(x)\">x</b><i style=\"b:\\75 rl(x)\">y</i>",
      "<span data-x=\"javascript:alert(1)\">x</span><sup title=\"jav&#x61;script:x\">2</sup>",
      "<Char style=\"color:red\" onmouseover=\"alert(1)\">x</Char>",
      "<char style=\"background-image: url(x.png)\">x</char>",
      "<Char style=\"x\" class=\"q\" onload=\"f()\" href=\"javascript:alert(1)\">x</Char>",
      "<Char style=\"a\"onclick=\"f()\">x</Char>",
      "<span class=\"img_png\" src_=\"chrome://cge/skin/img/data/..\\..\\..\\etc\\passwd\"/>",
      "<span class=\"img_png\" src_=\"chrome://cge/skin/img/data/a.png\" onerror=\"alert(1)\"/>",
      "<span class=\"img_png\" src_=\"chrome://cge/skin/img/data/&#46;&#46;/&#46;&#46;/x\"/>",
      "<span class=\"img_png\" src_=\"chrome://cge/skin/img/data/a\" onerror=\"x\"b\"/>",
      "<button url=\"../../x.mp3\" onclick=\"f()\"></button><button url=\"javascript:x.mp3\"></button>",
      "<button url=\"a.mp3&quot; onclick=&quot;f()\"></button>",
      "<p onclick=\"x\">p</p><a href=\"javascript:x\">a</a><script>alert(1)</script>",
      "<span class=\"x\" <script>alert(1)</script>",
      // A quote the tag leaves open would take the text after it into the tag.
      "<table><tr><td data-x=\"open>x\" onmouseover=\"alert(1)\" b=\"</td></tr></table>",
      "<Char style='color: red>x' onclick='alert(1)' b='</Char>",
  };
  std::string all;
  for (const std::string& page : hostile) all += page;
  for (IdmMode mode : {IdmMode::kNormal, IdmMode::kPlainText, IdmMode::kIndexMarker}) {
    for (const std::string& page : hostile) {
      const std::string html = Render(page, mode);
      const std::vector<std::string> problems = LiveProblems(html);
      EXPECT_TRUE(problems.empty()) << idm_test::ModeName(mode) << ": " << page << "\n-> " << html << "\n"
                                    << problems.front();
    }
    EXPECT_TRUE(LiveProblems(Render(all, mode)).empty()) << idm_test::ModeName(mode);
  }
  // Random pages of the same pieces.
  std::mt19937 rng(52);
  for (int round = 0; round < 300; ++round) {
    std::string page;
    for (int n = 0; n < 6; ++n) page += hostile[rng() % hostile.size()];
    const std::string html = Render(page, IdmMode::kNormal);
    ASSERT_TRUE(LiveProblems(html).empty()) << page << "\n-> " << html;
  }
}

}  // namespace
