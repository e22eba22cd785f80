// The CALD2 entry renderer, row group by row group: each group as a golden
// table (every tag it names, with letter-case and beginning variants that
// fall to red) in the three modes; then the cases where earlier tags and
// the output decide what a tag writes, hostile markup and malformed entries.
#include "readers/idm/cald2/cald2_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "readers/idm/cald2/cald2_dictionary.h"
#include "tests/support/idm_render_support.h"
#include "tests/support/live_markup.h"

namespace {

using idm_test::GoldenRow;
using idm_test::Pair;

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr char kSource[] = "/inst/Dic/cald2";

using idm_test::kKeyOpen;
using idm_test::kKeyClose;
using idm_test::kDrvOpen;
using idm_test::kDrvClose;
using idm_test::kInfOpen;
using idm_test::kInfClose;

const std::string kSmallCaps = "<span style=\"font-variant:small-caps; \">";
const std::string kUk = "<span style=\"color:#FF0000; font-weight:bold; \">UK</span>";
const std::string kUs = "<span style=\"color:#0000FF; font-weight:bold; \"> US</span>";
const std::string kBlueBold = "<span style=\"color:#0000FF; font-weight:bold; \">";

std::string Render(std::string_view xml, IdmMode mode) {
  static CVRIDM_CALD2 title(6, "CALD2", kSource, kCode, 1, "");
  return idm_test::RenderTitle(title, xml, mode);
}

// A tag no row takes: itself, escaped, in red.
std::string Red(std::string_view tag) { return idm_test::RedTag("<span style=\"color:#FF0000; \">", tag); }
GoldenRow RedPair(const std::string& name) {
  return {"<" + name + ">w</" + name + ">", Red("<" + name + ">") + "w" + Red("</" + name + ">")};
}
GoldenRow RedTag(const std::string& tag) { return {tag, Red(tag)}; }

// The sound link of a pronunciation: its temp file is the code, the marker
// and the file name; a sound the viewer does not play has a red label.
std::string Sound(const std::string& marker, const std::string& name) {
  const bool playable = name.ends_with(".mp3") || name.ends_with(".wav");
  return std::string("<span style=\"font-variant:normal; font-style:normal; font-weight:normal;\">") +
         (playable ? "<!-- VR_SUPPORTED_SOUND -->" : "") + "<a href=\"../temp/vrd_" + kCode + marker +
         name + "\">" + (playable ? "[音声]" : "<font color=\"#FF0000\">[音声]</font>") + "</a></span>";
}

// The rows one by one, and all of them as one entry.
void ExpectPart(const std::vector<GoldenRow>& rows) { idm_test::ExpectGoldenJoined(Render, rows); }

TEST(Cald2Renderer, FrameHeadwordsAndInflections) {
  ExpectPart({
      {"", ""},
      {"a &amp; b &lt;\r\n", "a &amp; b &lt;\r\n"},  // text as the entry has it
      Pair("p:CALD2", "", ""),
      Pair("p:head", "", ""),
      Pair("p:hwsense", "", ""),
      Pair("p:hwnosense", "", ""),
      {"<p:w status=\"HW\" sortkey=\"run 1\">run</p:w>", "<b><big>run</big></b>", std::nullopt,
       "<b><big>" + kInfOpen + "run" + kInfClose + "</big></b>"},
      {"<p:pv status=\"PV\">run up</p:pv>", "<b><big>run up</big></b>", std::nullopt,
       "<b><big>" + kInfOpen + "run up" + kInfClose + "</big></b>"},
      Pair("p:gw", "<span style=\"color:#CC3333; font-weight:bold; \">", "</span>"),
      {"<p:inf>ran</p:inf>", "<b>ran</b>", std::nullopt, "<b>" + kInfOpen + "ran" + kInfClose + "</b>"},
      Pair("p:v", "<b>", "</b>"),
      Pair("p:type", "<i>", "</i>"),
      Pair("p:infgrp", "", ""), {"<p:infgrp/>", ""}, {"<p:infgrp a=\"1\"/>", ""},
      Pair("p:infl", "", ""),
      Pair("p:pron", "", ""),
      {"<span class=\"prontype\" x=\"1\">us</span>", kSmallCaps + "us</span>"},
      Pair("p:gram", "<span style=\"color:#0000FF; \">", "</span>"),
      Pair("p:spellvar", "", ""), Pair("p:posgram", "", ""), {"<p:posgram/>", ""},
      Pair("p:pos", "<i>", "</i>"),
      // Tag names are exact and keep their case; beginnings are exact bytes.
      RedPair("P:POS"), RedPair("p:Pos"), RedTag("<p:posg>"), RedTag("<p:w>"),
      {"<p:w status=\"hw\">a</p:w>", Red("<p:w status=\"hw\">") + "a"},
      {"<p:w  status=\"HW\">a</p:w>", Red("<p:w  status=\"HW\">") + "a"},
      RedTag("<span class=\"prontype>"), RedTag("<p:head/>"),
  });
}

TEST(Cald2Renderer, PronunciationSounds) {
  ExpectPart({
      // The last part of the path names the sound; plain text has none.
      {"<span class=\"pronuk\" path=\"pronuk/a/run.mp3\"/>", kUk + Sound("_K", "run.mp3"), kUk},
      {"<span class=\"pronus\" path=\"run.mp3\">/r/</span>", kUs + Sound("_S", "run.mp3") + "/r/",
       kUs + "/r/"},
      {"<span class=\"pronus\" x=\"1\" path=\"r.ogg\"/>", kUs + Sound("_S", "r.ogg"), kUs},
      // Without a usable path, the label alone.
      {"<span class=\"pronuk\">t</span>", kUk + "t"},
      {"<span class=\"pronuk\" path=\"run.mp3/>", kUk},
      {"<span class=\"pronuk\" path=\"\"/>", kUk},
      {"<span class=\"pronuk\" path=\"a/\"/>", kUk},
      {"<span class=\"pronuk\" path=\"..\"/>", kUk},
      {"<span class=\"pronus\" path=\"a b.mp3\"/>", kUs},
      {"<span class=\"pronus\" path=\"a&amp;b.mp3\"/>", kUs},
      RedTag("<span class=\"PRONUK\" path=\"r.mp3\">"), RedTag("<span class=\"pron\">"),
  });
}

TEST(Cald2Renderer, PanelsAndDefinitionLists) {
  const char* const panels[] = {"p:SemCat", "p:VerbInflections", "p:ExtraExamples", "p:UsageNote",
                                "p:CommonLearnerError", "p:WordBuilding", "p:Collocations",
                                "p:PictureReferences", "p:freq"};
  std::vector<GoldenRow> rows;
  for (const std::string p : panels) {
    // Nothing inside reaches the page, in any mode; the walk goes on after
    // the token that begins with the closing tag.
    rows.push_back({"a<" + p + " x=\"1\">b<p:idiom>c</p:idiom><span class=\"pronuk\" path=\"x.mp3\"/>"
                    "<p:sensehead><ro>d</ro></p:sensehead></" + p + " >e",
                    "ae"});
  }
  rows.push_back({"<p:freq>b</p:freqx>e", "e"});
  rows.push_back(RedPair("p:semcat"));
  rows.push_back({"<span class=\"numsense\">1</span>", "<dl><dt>1"});
  ExpectPart(rows);
  // The lists read what this entry wrote: rows one by one.
  idm_test::ExpectGolden(Render, {
      {"<p:def>d</p:def>", "<dl><dt>d</dt>"},
      {"<p:examp>e</p:examp>", "<dl><dt></dt><dd>e</dd>"},
      {"<p:unote>u</p:unote>", "<dl><dt></dt><dd>u</dd>"},
      RedTag("<p:DEF>"), RedTag("<p:example>"),
  });
}

TEST(Cald2Renderer, SensesRunOnsIdiomsAndInlineElements) {
  ExpectPart({
      Pair("p:sense", "", ""),
      {"<p:sense/>", ""}, {"<p:sense a=\"1\"/>", ""},
      // The sense head shows nothing; while marking, its derived words.
      {"<p:sensehead>a<ro>b</ro>c<p:def>d</p:def></p:sensehead>e", "e", std::nullopt,
       kDrvOpen + "b" + kDrvClose + "e"},
      Pair("p:b", "<b>", "</b>"), Pair("b", "<b>", "</b>"),
      Pair("p:i", "<i>", "</i>"), Pair("p:eg", "<i>", "</i>"),
      Pair("p:sb", "<sub>", "</sub>"),
      Pair("p:gl", "<span style=\"font-variant:normal; font-style:normal; font-weight:bold; \">", "</span>"),
      Pair("p:usage", kSmallCaps, "</span>"),
      Pair("p:region", "", ""), Pair("p:x", "", ""), Pair("p:var", "", ""),
      Pair("p:lab", kSmallCaps, "</span>"),
      Pair("p:ro", "", ""),
      Pair("p:rosense", "", ""), Pair("p:pvsense", "", ""),
      Pair("p:pvnosense", "", ""), Pair("p:idnosense", "", ""), Pair("p:idsense", "", ""),
      Pair("p:ronosense", "", ""),
      {"<p:idiom>in the end</p:idiom>", kBlueBold + "in the end</span>", std::nullopt,
       kBlueBold + kKeyOpen + "in the end" + kKeyClose + "</span>"},
      Pair("p:phrase", "<span style=\"color:#000099; font-weight:bold; \">", "</span>"),
      Pair("p:xref", "", ""),
      Pair("p:xtext", "<small>", "</small>"),
      {"<div class=\"runon\" id=\"r\">w</div>", "w"},
      {"<span class=\"US_pron.bmp\"/>", "US"},
      {"<span class=\"superscript\">2</span>", "<sup>2</sup>"},
      {"<span class=\"subscript\">2</span>", "<sub>2</sub>"},
      {"<span class=\"grammar\">[T]</span>", "[T]"},
      {"<span class=\"inftype\">past</span>", "past"},
      {"<span class=\"rec\">r</span>", "r"},
      {"<span style=\"color:red\" onclick=\"x()\">s</span>", "s"},
      {"<span>p</span>", "p"},
      {"</span>", ""},
      {"<span class=\"other\">o</span>", Red("<span class=\"other\">") + "o"},
      {"<span class='grammar'>g</span>", Red("<span class='grammar'>") + "g"},
      {"<span id=\"1\">s</span>", Red("<span id=\"1\">") + "s"},
      RedPair("B"), RedPair("p:Sense"), RedTag("<div>"), RedTag("<div class=\"RUNON\">"), RedTag("</DIV>"),
      RedTag("<p:sensehead/>"),
  });
}

// What a tag writes by the pending texts, the run-on flag, the lists and
// terms this call left open and the tokens after it. Rows are entries of
// their own.
TEST(Cald2Renderer, StatefulCases) {
  const std::string num = "<span class=\"numsense\">";
  idm_test::ExpectGolden(Render, {
      // The headword's closing is one slot: a second headword replaces it.
      {"<p:w status=\"HW\">a<p:w status=\"HW\">b</p:w>c</p:w>", "<b><big>a<b><big>b</big></b>c",
       std::nullopt, "<b><big>" + kInfOpen + "a<b><big>" + kInfOpen + "b" + kInfClose + "</big></b>c"},
      {"<p:pv status=\"PV\">a</p:w></p:pv>", "<b><big>a</big></b>", std::nullopt,
       "<b><big>" + kInfOpen + "a" + kInfClose + "</big></b>"},
      {"</p:w>x</p:pv>", "x"},
      {"<p:w status=\"X\">a</p:w>", Red("<p:w status=\"X\">") + "a"},
      // The span closing is one slot too: the latest class decides, the
      // first "</span>" writes it, a later one nothing.
      {"<span class=\"prontype\">a<span class=\"superscript\">b</span>c</span>",
       kSmallCaps + "a<sup>b</sup>c"},
      {"<span class=\"superscript\">a<span class=\"grammar\">b</span>c</span>", "<sup>ab</sup>c"},
      {"<span class=\"superscript\">a<span class=\"US_pron.bmp\">b</span>c</span>", "<sup>aUSb</sup>c"},
      {"<span class=\"subscript\">2</span></span>", "<sub>2</sub>"},
      {"<span class=\"numsense\">1</span>", "<dl><dt>1"},
      // A sense: number, definition, two examples; the list stays open.
      {num + "1</span> <p:def>d</p:def><p:examp>e</p:examp><p:unote>f</p:unote>",
       "<dl><dt>1 d</dt><dd>e</dd><dd>f</dd>"},
      {num + "1</span><p:examp>e</p:examp>", "<dl><dt>1</dt><dd>e</dd>"},
      // Lists with 0, 1 and 2 open.
      {"<p:def>a</p:def><p:def>b</p:def>", "<dl><dt>a</dt>b</dt>"},
      {num + "1</span>" + num + "2</span><p:def>d", "<dl><dt>1<dl><dt>2<dl><dt>d"},
      {num + "1</span>" + num + "2</span><p:examp>e", "<dl><dt>1<dl><dt>2<dl><dt></dt><dd>e"},
      {num + "1</span>x</p:hwsense>", "<dl><dt>1x</dt></dl>"},
      {"<p:def>d</p:def></p:hwsense>", "<dl><dt>d</dt></dl>"},
      {num + "1</span>" + num + "2</span></p:hwsense>", "<dl><dt>1<dl><dt>2"},
      {"</p:hwsense></p:sense></p:ro></p:pvsense>", ""},
      {"<p:def>d</p:def></p:sense></p:sense>", "<dl><dt>d</dt></dl>"},
      {"<p:def>d</p:def>" + num + "1</span></p:sense>", "<dl><dt>d</dt><dl><dt>1"},
      {"<p:def>d</p:def></p:ro>x</p:pvsense>", "<dl><dt>d</dt></dl>x"},
      {"<p:def>d</p:def><p:sensehead>h</p:sensehead>x", "<dl><dt>d</dt></dl>x"},
      // A run-on block quotes its first sense only.
      {"<div class=\"runon\"><p:sense><p:def>a</p:def></p:sense><p:sense><p:def>b</p:def></p:sense></div>",
       "<blockquote><dl><dt>a</dt></dl></blockquote><dl><dt>b</dt></dl>"},
      {"<div class=\"runon\"></div><p:sense>a</p:sense>", "a"},
      {"<div class=\"runon\"><p:sense>a</p:sense>", "<blockquote>a</blockquote>"},
      // Unclosed panels and sense heads take the rest of the entry.
      {"a<p:UsageNote>b<p:def>c", "a"},
      {"a<p:sensehead>b<ro>c</ro>d", "a", std::nullopt, "a" + kDrvOpen + "c" + kDrvClose},
      // Look-aheads at the end, and a derived word that is the head's end.
      {"<p:sensehead><ro>", ""},
      {"<p:sensehead><ro>x", ""},
      {"<p:sensehead><ro>x</ro >", ""},
      {"<p:sensehead><ro>x<ro>y</ro></p:sensehead>", "", std::nullopt, kDrvOpen + "y" + kDrvClose},
      {"<p:sensehead><ro></p:sensehead></ro>z", Red("</ro>") + "z", std::nullopt,
       kDrvOpen + "</p:sensehead>" + kDrvClose + Red("</ro>") + "z"},
      {"<p:idiom>a<p:idiom>b</p:idiom>", kBlueBold + "a" + kBlueBold + "b</span>", std::nullopt,
       kBlueBold + kKeyOpen + "a" + kBlueBold + kKeyOpen + "b" + kKeyClose + "</span>"},
  });
  // Two entries on one page: nothing pending in the first reaches the second.
  CVRIDM_CALD2 title(6, "CALD2", kSource, kCode, 1, "");
  std::string html = "page|";
  title.XMLToHTML("<div class=\"runon\"><span class=\"superscript\">a<p:w status=\"HW\">b", html);
  title.XMLToHTML("<p:sense>c</p:sense></span></p:w>", html);
  EXPECT_EQ(html, "page|<sup>a<b><big>bc");
}

// Lists and terms count what this call wrote, never what the page held
// before it.
TEST(Cald2Renderer, BalanceCountsThisEntryOnly) {
  CVRIDM_CALD2 title(6, "CALD2", kSource, kCode, 1, "");
  const struct {
    const char* page;
    const char* xml;
    const char* added;
  } cases[] = {
      {"<dl>", "<p:def>d</p:def>", "<dl><dt>d</dt>"},
      {"<dl><dt>", "<p:examp>e</p:examp>", "<dl><dt></dt><dd>e</dd>"},
      {"<dl>", "</p:sense></p:hwsense></p:ro></p:pvsense><p:sensehead>", ""},
      {"<dl><dt>", "</p:hwsense>", ""},
      {"<dl><dl>", "<p:def>d</p:def></p:sense>", "<dl><dt>d</dt></dl>"},
  };
  for (const auto& c : cases) {
    std::string html = c.page;
    title.XMLToHTML(c.xml, html);
    EXPECT_EQ(html, std::string(c.page) + c.added) << c.page << c.xml;
  }
}

// Hostile entries: nothing in a shown page can run or follow a script, and
// no sound link names a file outside the temp folder. (Index-marker pages
// are read by the keyword harvest, never shown.)
TEST(Cald2Renderer, HostileMarkupStaysDead) {
  const char* const entries[] = {
      "<p:w status=\"HW\" onclick=\"alert(1)\">a</p:w>",
      "<span class=\"pronuk\" path=\"&quot;onclick=&quot;x.mp3\"/>",
      "<span class=\"pronus\" path=\"javascript:alert(1)\"/>",
      "<span class=\"pronuk\" path=\"../../etc/passwd\" onmouseover=\"x()\"/>",
      "<span style=\"x\" onload=\"y()\">a</span><div class=\"runon\" onclick=\"z()\">b</div>",
      "<script>alert(1)</script><img src=x onerror=alert(1)>",
      "<p:def><a href=\"javascript:x()\">a</a></p:def>",
  };
  for (const char* xml : entries) {
    for (IdmMode mode : {IdmMode::kNormal, IdmMode::kPlainText}) {
      const std::string html = Render(xml, mode);
      EXPECT_EQ(live_markup::Problems(html), std::vector<std::string>()) << xml << "\n" << html;
      EXPECT_EQ(html.find("../temp/vrd_" + std::string(kCode) + "_K.."), std::string::npos) << html;
    }
  }
}

// Entries that are not well formed render as far as the rows reach.
TEST(Cald2Renderer, MalformedEntries) {
  idm_test::ExpectGolden(Render, {
      {"x<p:def a=\"b", "x&lt;p:def a=&quot;b"},  // a tag cut off by the end is shown
      {"a>b<", "a>b&lt;"},
      {"<>", Red("<>")},
      {"</>", Red("</>")},
      {"< p:def>", Red("< p:def>")},
      {"<<p:b>>x", "&lt;<b>>x"},
      {"</p:def></p:examp></p:w></span></div>", "</dt></dd>"},
      {"<p:w status=\"HW\"", "&lt;p:w status=&quot;HW&quot;"},
      {"<p:SemCat", "&lt;p:SemCat"},
  });
}

}  // namespace
