// The OALD8 entry renderer, table by table: each element group as one
// golden entry (every form it lists, the self-closing forms it does not
// list and a letter-case variant, both shown in red) in the three modes;
// then the cases where one tag changes what a later one writes, and
// malformed entries.
#include "readers/idm/oald8/oald8_renderer.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "readers/idm/oald8/oald8_dictionary.h"
#include "tests/support/idm_render_support.h"

namespace {

using idm_test::GoldenRow;

// Goes both to the title under test and to the SoundLink and Thumb helpers. The temp media links
// are built from it on the two sides, so the same constant has to feed both or the expected links
// stop matching.
constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
// The folder of this path comes back in the expected skin images: /inst/oald8/oald8.data leads to
// /inst/oald8/chrome/oald8/skin/oald8 in MediaAndPictureElements. Change the two together.
constexpr char kSource[] = "/inst/oald8/oald8.data";

// The six index marks, written out as the pages hold them.
const std::string kKeyOpen = "<span style=\"color: red; font-weight: bold; \">[KEY]</span>";
// KEY marks go around v, id and pv. For v they stand inside the colour span, for id and pv outside
// it, so the order of mark and span in an expected string is part of what is checked.
const std::string kKeyClose = "<span style=\"color: red; font-weight: bold; \">[/KEY]</span>";
// DRV marks go around dr, outside its span, so the harvest reads the mark before any styling.
const std::string kDrvOpen = "<span style=\"color: aqua; font-weight: bold; \">[DRV]</span>";
const std::string kDrvClose = "<span style=\"color: aqua; font-weight: bold; \">[/DRV]</span>";
// INF marks go around h, vs, vt and inflection text directly, but around the whole span for if.
// The inflection element has no span of its own, so outside the harvest it leaves bare text.
const std::string kInfOpen = "<span style=\"color: orange; font-weight: bold; \">[INF]</span>";
const std::string kInfClose = "<span style=\"color: orange; font-weight: bold; \">[/INF]</span>";

// Turns one entry into the page of one mode; it is handed as a callback to the golden checks,
// which compare its result with the column of that mode. In a row the input comes first, then the
// normal page, the plain-text page and the index-marker page.
std::string Render(std::string_view xml, IdmMode mode) {
  // Static, so one title serves the tests that render through this function, across rows and
  // modes. A flag or buffer that outlived its call would therefore show up as a wrong result in
  // some later row.
  static CVRIDM_OALD8 title(10, "OALD8", kSource, kCode, 1, "");
  return idm_test::RenderTitle(title, xml, mode);
}

// A tag no row takes: itself, escaped, in red.
std::string Red(std::string_view tag) { return idm_test::RedTag("<span style=\"color:#FF0000;\" >", tag); }

using idm_test::Pair;

// Expects the opening and the closing tag each in red with the text between them untouched. It is
// used for names that differ in letter case from a listed one, such as H2 beside h2, and for names
// listed in their self-closing form alone, such as gr.
GoldenRow RedPair(const std::string& name) {
  return {"<" + name + ">w</" + name + ">", Red("<" + name + ">") + "w" + Red("</" + name + ">")};
}
// Expects one tag in red by itself. Its main use is the self-closing form: the table treats h and
// h/ as two names, so a row for the first does not take the second.
GoldenRow RedTag(const std::string& tag) { return {tag, Red(tag)}; }

// The rows one by one, and all of them as one entry.
void ExpectPart(const std::vector<GoldenRow>& rows) { idm_test::ExpectGoldenJoined(Render, rows); }

// Sound links and thumbnails as the page links its temp media files.
std::string SoundLink(const std::string& name) { return idm_test::TempSoundLink(kCode, name); }
// Thumb names carry the prefix _I, as sounds carry _B or _A, and callers pass the name with the
// prefix already on.
std::string Thumb(const std::string& name) { return idm_test::TempImageTag(kCode, name); }

// Checks the headword names, including the XML declaration, which writes nothing. A space before
// the slash does not change the name, so hm/ and its spaced form both end up in red.
TEST(Oald8Renderer, HeadwordBlock) {
  // Kept apart because the h row needs it twice: in the marker page the INF mark comes between
  // this opening span and the word.
  const std::string h = "<span style=\"color: #0069B9; font-weight: bold; font-size: 130%;\">";
  std::vector<GoldenRow> rows = {
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", ""},
      Pair("entry", "", ""),
      Pair("h-g", "", ""),
      Pair("h2", "<div style=\"color: #0069B9; font-weight: bold; font-size: 130%;\">", "</div>"),
      Pair("he", "<span style=\"color: #0069B9; font-weight: bold; font-size: 130%;\">", "</span>"),
      Pair("hs", "<span style=\"color: #0069B9; font-weight: normal;\">", "</span>"),
      Pair("hm", "<sup>", "</sup>"),
      Pair("z_he", "<span style=\"font-weight: bold; font-style: italic; color: #626426; font-size: medium; \">", "</span>"),
      Pair("z_he_er", "<span style=\"font-weight: normal;\">", "</span>"),
      {"<h>word</h>", h + "word</span>", std::nullopt, h + kInfOpen + "word" + kInfClose + "</span>"},
      RedTag("<h/>"), RedTag("<hm/>"), RedTag("<hm />"), RedTag("<entry/>"), RedPair("H2"),
  };
  ExpectPart(rows);
}

// Covers the two ways text is held back. The content of hsrch is dropped in the three modes, while
// infl is dropped from the normal and plain pages but rendered in full for the harvest, so an
// unknown q inside it turns red there and is unseen elsewhere.
TEST(Oald8Renderer, VariantAndInflectionElements) {
  const std::string v = "<span style=\"color: #0069B9; font-weight: bold; \">";
  const std::string vs = "<span style=\"color: #0069B9; \">";
  // The style of the w_in_ prefix row. The row takes w_in_abc and closes on w_in_xyz because an
  // end tag is looked up by its own name, with no memory of the tag that opened. The names w_inx
  // and aw_in_ do not begin with the full prefix, so they are red.
  const std::string small = "<span style=\"font-size:small; \">";
  std::vector<GoldenRow> rows = {
      Pair("cf", "<span style=\"color: #0069B9; \">", "</span>"),
      Pair("ndv", "<span style=\"color: #0069B9; \">", "</span>"),
      Pair("xw", "<span style=\"color: #0069B9; font-weight: bold; \">", "</span>"),
      Pair("ab", "<span style=\"color: #0069B9; font-weight: bold; \">", "</span>"),
      Pair("z_ab", "<span style=\"font-style: italic; color: #626426; \">", "</span>"),
      Pair("w_in_", "<span style=\"font-size:small; \">", "</span>"),
      Pair("z_core_h", "<span style=\"color: #D2232A; \">", "</span>"),
      Pair("top-g", "", ""),
      Pair("wb", "", ""),
      Pair("core_block", "", ""),
      {"<vs-g>w</vs-g>", "<div>w</div>"},
      {"<v>colour</v>", v + "colour</span>", std::nullopt, v + kKeyOpen + "colour" + kKeyClose + "</span>"},
      {"<vs>color</vs>", vs + "color</span>", std::nullopt, vs + kInfOpen + "color" + kInfClose + "</span>"},
      {"<w_in_abc>w</w_in_xyz>", small + "w</span>"},
      {"<w_in_ a=\"1\"/>", small},  // a prefix row takes every name it begins
      {"<inflection>ran</inflection>", "ran", std::nullopt, kInfOpen + "ran" + kInfClose},
      {"<infl><inflection>ran</inflection><q>x</q></infl>after", "after", std::nullopt,
       kInfOpen + "ran" + kInfClose + Red("<q>") + "x" + Red("</q>") + "after"},
      {"<hsrch>runn<q>x</q></hsrch>after", "after"},
      RedPair("w_inx"), RedPair("aw_in_"), RedPair("V"), RedTag("<v/>"), RedTag("<vs-g/>"),
      {"<infl/>x", Red("<infl/>") + "x"}, {"<hsrch/>x", Red("<hsrch/>") + "x"},
      RedTag("</hsrch>"),
      // Last: an inline group leaves the next closing tag writing nothing.
      {"<vs-g display=\"inline\">w</vs-g>", "w"},
  };
  ExpectPart(rows);
}

// Checks z_side_panel, the coloured heading. Unlike side-panel it writes where it stands and opens
// no buffer, so its rows can be joined into one entry without any text moving.
TEST(Oald8Renderer, SidePanelHeadings) {
  // Each known type with its heading colour. The row is chosen by finding the type text somewhere
  // in the tag, which is why several types may share one colour and still need an entry each.
  const struct {
    const char* type;
    const char* colour;
  } types[] = {
      {"verb_forms", "#CD089C"}, {"word_origin", "#E88216"}, {"example_bank", "#B3C555"},
      {"thesaurus", "#CC3548"},  {"synald7", "#025EA7"},     {"synonyms", "#025EA7"},
      {"culture", "#787ACF"},    {"word_family", "#025EA7"}, {"grammar", "#025EA7"},
      {"which_word", "#025EA7"}, {"langbank", "#025EA7"},    {"colloc", "#025EA7"},
      {"vocab", "#025EA7"},
  };
  // Takes a std::string so that the pieces can be added to it; adding a literal to a plain char
  // pointer would not compile.
  auto heading = [](const std::string& colour) {
    return "<div style=\"background-color: " + colour + "; color: #FFFFFF; \">";
  };
  std::vector<GoldenRow> rows;
  for (const auto& t : types) {
    // The class attribute is put before type on purpose of the check: the type has to be found
    // although it is not the first attribute.
    rows.push_back({std::string("<z_side_panel class=\"h\" type=\"") + t.type + "\">w</z_side_panel>",
                    heading(t.colour) + "w</div>"});
  }
  // The earlier type in the order wins, wherever it stands in the tag.
  rows.push_back({"<z_side_panel type=\"grammar\" was-type=\"verb_forms\">w</z_side_panel>",
                  heading("#CD089C") + "w</div>"});
  // With a type that has no row the opening tag writes nothing, but the end tag still writes its
  // closing div, since it does not know how the opening tag fared. The next two rows end the same
  // way.
  rows.push_back({"<z_side_panel type=\"other\">w</z_side_panel>", "w</div>"});
  // The type text is compared with its double quotes, so the same value in single quotes counts as
  // no type at all.
  rows.push_back({"<z_side_panel type='vocab'>w</z_side_panel>", "w</div>"});
  rows.push_back({"<z_side_panel>w</z_side_panel>", "w</div>"});
  // The self-closing form is red even with a known type, because its name, with the slash, has no
  // row for the type text to choose among.
  rows.push_back(RedTag("<z_side_panel type=\"vocab\"/>"));
  rows.push_back(RedPair("Z_side_panel"));
  ExpectPart(rows);
}

// Mixes names that write nothing with names that write a block or a span. Silent names differ in
// their self-closing forms: i/, y/ and pos/ are taken without output, hide/ is red. Ref is listed
// with its capital, so here the lower-case form is the unknown one.
TEST(Oald8Renderer, PronunciationParagraphAndSilentElements) {
  // Used where z_phon-us is closed by z_phon-gb: both names end in the same closing span, so the
  // mismatch leaves no trace in the page.
  const std::string phon = "<span style=\"color: #62081F; font-style: italic; \">";
  std::vector<GoldenRow> rows = {
      Pair("side-g", "", ""),
      Pair("hide", "", ""),
      Pair("ei-g", "", ""),
      Pair("z_ei-g", "", ""),
      Pair("Ref", "", ""),
      Pair("xr", "", ""),
      Pair("ds", "", ""),
      Pair("i", "", ""),
      Pair("y", "", ""),
      Pair("pos", "", ""),
      {"<i/>", ""},
      {"<y/>", ""},
      {"<pos/>", ""},
      Pair("ipa_block", "<div>", "</div>"),
      Pair("z_phon-gb", "<span style=\"color: #62081F; font-style: italic; \">", "</span>"),
      Pair("z_phon-us", "<span style=\"color: #62081F; font-style: italic; \">", "</span>"),
      Pair("p-g", "<p>", "</p>"),
      Pair("z_g_er", "<span style=\"font-style: normal; \">", "</span>"),
      Pair("xr-g", "<div style=\"padding-left: 1em; text-indent: -1em;\">", "</div>"),
      {"<i />", ""},
      {"<z_phon-us>a</z_phon-gb>", phon + "a</span>"},
      {"</p-g>", "</p>"},
      RedTag("<hide/>"), RedTag("<p-g/>"), RedPair("ref"),
  };
  ExpectPart(rows);
}

// The hanging blocks of n-g and its like, and the shaded qt block. The order of rows matters in
// the joined entry: gl and ei are checked in their span form first, and the qt row closes itself,
// so its block forms do not leak into what follows.
TEST(Oald8Renderer, KeywordGroupAndShadedBlockElements) {
  // In the marker page of id the KEY mark comes before this span, the reverse of v, which has the
  // same style but takes its mark inside.
  const std::string blue = "<span style=\"color: #0069B9; font-weight: bold; \">";
  // While qt is open, gl becomes a small-caps div and ei an italic div instead of spans, and their
  // end tags change to match.
  const std::string qt =
      "<div style=\"padding-left: 1em; text-indent: -1em; background-color: #D0EBFF; \">";
  std::vector<GoldenRow> rows = {
      Pair("n-g", "<div style=\"padding-top: 1em; padding-left: 1em; text-indent: -1em;\">", "</div>"),
      Pair("id-g", "<div style=\"padding-top: 1em; padding-left: 1em; text-indent: -1em;\">", "</div>"),
      Pair("idsym-g", "<div style=\"padding-top: 1em; padding-left: 1em; text-indent: -1em;\">", "</div>"),
      Pair("pv-g", "<div style=\"padding-top: 1em; padding-left: 1em; text-indent: -1em;\">", "</div>"),
      Pair("pvsym-g", "<div style=\"padding-top: 1em; padding-left: 1em; text-indent: -1em;\">", "</div>"),
      Pair("opp-g", "<div style=\"padding-top: 1em; padding-left: 1em; text-indent: -1em;\">", "</div>"),
      Pair("label_block", "<div style=\"padding-top: 1em; padding-left: 1em; text-indent: -1em;\">", "</div>"),
      Pair("x", "<span style=\"font-style: italic;\">", "</span>"),
      Pair("cl", "<span style=\"font-weight: bold;\">", "</span>"),
      {"<id>idiom</id>", blue + "idiom</span>", std::nullopt,
       kKeyOpen + blue + "idiom</span>" + kKeyClose},
      Pair("x-g", "<div style=\"padding-left: 1em; text-indent: -1em;\">", "</div>"),
      Pair("gl", "<span style=\"font-style: normal;\">", "</span>"),
      Pair("ei", "<span style=\"font-weight: bold; font-style: italic; \">", "</span>"),
      {"<qt><gl>g</gl><ei>e</ei></qt>",
       qt + "<div style=\"font-variant: small-caps;\">g</div><div style=\"font-style: italic; \">e"
            "</div></div>"},
      {"<x/><ei/><cl/>", ""},
      RedTag("<qt/>"), RedTag("<id/>"), RedPair("ID"),
  };
  ExpectPart(rows);
}

// Styles of derived words and inline labels. The name gr has a row for its self-closing form
// alone, so gr/ is silent while a gr pair is red, the opposite of xh.
TEST(Oald8Renderer, DerivedWordAndInlineStyleElements) {
  // Shared by dr and a. An a element keeps its text and this style but loses its href, so a link
  // in an entry comes out as a plain span.
  const std::string dr = "<span style=\"color: #0069B9; font-weight: bold;\">";
  std::vector<GoldenRow> rows = {
      Pair("xh", "<span style=\"color: #95081F; font-weight: bold; \">", "</span>"),
      Pair("unxh", "<span style=\"color: #95081F; font-weight: bold; \">", "</span>"),
      Pair("z_xr", "<span style=\"color: #626426;\">", "</span>"),
      Pair("z_gr_br", "<span style=\"color: #626426;\">", "</span>"),
      Pair("db", "<span style=\"font-weight: bold;\">", "</span>"),
      Pair("guide_dt", "<span style=\"font-weight: bold; font-style: italic; \">", "</span>"),
      Pair("wx", "<strike>", "</strike>"),
      Pair("unwx", "<strike>", "</strike>"),
      Pair("dr-g", "<div>", "</div>"),
      Pair("dre", "<span style=\"color: #0069B9; font-weight: bold;\">", "</span>"),
      Pair("zd", "<span style=\"color: #0069B9; font-weight: bold;\">", "</span>"),
      Pair("z_n", "<span style=\"color: #0069B9; font-weight: bold;\">", "</span>"),
      Pair("a", "<span style=\"color: #0069B9; font-weight: bold;\">", "</span>"),
      Pair("sym", "<span style=\"color: #0069B9; font-weight: bold;\">", "</span>"),
      Pair("co", "<span style=\"color: #0069B9; \">", "</span>"),
      Pair("z_gr", "<span style=\"color: #626426; font-weight: bold;\">", "</span>"),
      Pair("xp", "<span style=\"color: #626426; font-style: italic;\">", "</span>"),
      Pair("z_sym", "<span style=\"color: #626426; font-style: italic;\">", "</span>"),
      Pair("z_sub", "<sub>", "</sub>"),
      Pair("z_spc_pre", "", ""),
      Pair("z_spc_post", "", ""),
      Pair("dab", "", ""),
      Pair("z_xh_eb", "", ""),
      {"<guide_dt/>", ""},
      {"<gr/>", ""},
      {"<dr>happily</dr>", dr + "happily</span>", std::nullopt,
       kDrvOpen + dr + "happily</span>" + kDrvClose},
      {"<a href=\"http://example.com/\">l</a>", dr + "l</span>"},
      {"<gr />", ""},
      RedTag("<xh/>"), RedPair("gr"), RedPair("A"),
  };
  ExpectPart(rows);
}

// Besides the styled names this lists many that write nothing. A silent self-closing form is a
// separate row from the pair form: hs/ and x/ write nothing although hs and x have spans, and g/
// is taken while a g pair is red. The name ar writes nothing on opening and a space on closing, so
// even a lone end tag gives a space.
TEST(Oald8Renderer, DefinitionBlockAndInlineStyleElements) {
  std::vector<GoldenRow> rows = {
      Pair("ve", "<span style=\"color: #0069B9; font-weight: bold;\">", "</span>"),
      Pair("def_block", "<div style=\"padding-left: 1em; text-indent: -1em;\">", "</div>"),
      Pair("block-g", "<div style=\"background-color: #BACAD3; padding-left: 1em; font-weight:bold; \">", "</div>"),
      Pair("z_p_in_p-g", "<span style=\"font-weight: bold;\">", "</span>"),
      Pair("z_g", "<i>", "</i>"),
      Pair("it", "<i>", "</i>"),
      Pair("z_r", "<span style=\"color: #626426; font-style: italic; \">", "</span>"),
      Pair("z_r_er", "<span style=\"color: black; font-style: normal; \">", "</span>"),
      Pair("itb", "<span style=\"font-style: italic; font-weight: bold; \">", "</span>"),
      Pair("z_sup", "<sup>", "</sup>"),
      Pair("z_xr_ei", "<span style=\"font-style: italic; \">", "</span>"),
      Pair("ar", "", " "),
      Pair("z_psym", "", ""),
      Pair("z", "", ""),
      Pair("d", "", ""),
      Pair("da", "", ""),
      Pair("dc", "", ""),
      Pair("dh", "", ""),
      Pair("fr", "", ""),
      Pair("tm", "", ""),
      Pair("vr", "", ""),
      Pair("ait", "", ""),
      Pair("aitb", "", ""),
      Pair("eh", "", ""),
      Pair("zn", "", ""),
      Pair("z_p", "", ""),
      Pair("qi", "", ""),
      Pair("esu", "", ""),
      Pair("vti", "", ""),
      {"<block-g/>", ""},
      {"<g/>", ""},
      {"<r/>", ""},
      {"<s/>", ""},
      {"<x/>", ""},
      {"<il/>", ""},
      {"<ill/>", ""},
      {"<set/>", ""},
      {"<clear/>", ""},
      {"<zp/>", ""},
      {"<zp_key/>", ""},
      {"<zp_dr-g/>", ""},
      {"<hs/>", ""},
      {"<fr/>", ""},
      {"<pt/>", ""},
      {"<ei/>", ""},
      {"</ar>", " "},
      {"<block-g class=\"c\">w</block-g>",
       "<div style=\"background-color: #BACAD3; padding-left: 1em; font-weight:bold; \">w</div>"},
      RedTag("<def_block/>"), RedTag("<it/>"), RedPair("g"), RedPair("Z"),
  };
  ExpectPart(rows);
}

// Covers verb tables and word-origin text. Table tags are copied into the page, unlike other names
// here, which are replaced by markup of their own; that is why their attributes need a check.
TEST(Oald8Renderer, TableInflectionAndEtymologyElements) {
  // The INF mark goes inside this span in the marker page, as for h and vs.
  const std::string vt = "<span style=\"color: #0069B9; font-style: italic; font-weight: bold; \">";
  // Input and expected output at once: with nothing to remove, the tags come back byte for byte,
  // including the single quotes, the space in the tr tag and both spellings of an empty td. When
  // an attribute is dropped, the tag is written without the gap it leaves.
  const std::string table =
      "<table border=\"1\" class='vf'><tr ><th>form</th></tr><tr><td>runs</td><td/><td /></tr>"
      "</table>";
  std::vector<GoldenRow> rows = {
      Pair("vp", "<span style=\"color: #0069B9; \">", "</span>"),
      Pair("vphdr", "", ""),
      Pair("vptxt", "", ""),
      {"<vp-g/>", ""},
      Pair("etymology", "<span style=\"font-size: small; \">", "</span>"),
      Pair("lang", "<span style=\"font-size: medium; \">", "</span>"),
      {table, table},
      // Table tags keep their attributes but lose event handlers and script URLs.
      {"<table onclick=\"f()\" border=\"1\"><tr ONMOUSEOVER='g()'><td background=\"javascript:h()\" "
       "width=\"2\">c</td></tr></table>",
       "<table border=\"1\"><tr><td width=\"2\">c</td></tr></table>"},
      {"<vt>went</vt>", vt + "went</span>", std::nullopt, vt + kInfOpen + "went" + kInfClose + "</span>"},
      Pair("ff", "<span style=\"color: #0069B9; font-weight: bold; \">", "</span>"),
      {"<vp/>", ""},
      RedTag("<tr/>"), RedTag("<vt/>"), RedPair("vp-g"), RedPair("TABLE"),
  };
  ExpectPart(rows);
}

// Here the name thesaurus is an element and writes nothing; the panel of that name is chosen by
// the type text of a side-panel tag instead. The help pair closes itself, which matters in the
// joined entry because an open help would mute x-g. Attributes such as the id on syn-g are
// dropped.
TEST(Oald8Renderer, EtymologyThesaurusHelpAndUnboxElements) {
  std::vector<GoldenRow> rows = {
      Pair("etym_tr", "<span style=\"color: #0069B9; \">", "</span>"),
      Pair("syn", "<span style=\"color: #0069B9; \">", "</span>"),
      Pair("etym", "", ""),
      Pair("etym_i", "", ""),
      Pair("etym_q", "", ""),
      Pair("xg", "", ""),
      Pair("htr", "", ""),
      Pair("hm-g", "", ""),
      Pair("sense", "", ""),
      Pair("n", "", ""),
      Pair("zvp", "", ""),
      Pair("sedev", "", ""),
      Pair("sc", "", ""),
      Pair("thesaurus", "", ""),
      Pair("z_r_it", "", ""),
      Pair("cl-g", "", ""),
      Pair("n0-g", "", ""),
      Pair("z_taboo", "", ""),
      Pair("z_gr_ro", "", ""),
      Pair("unbox", "", ""),
      Pair("patterns", "", ""),
      {"<etym_q/>", ""},
      {"<xs/>", ""},
      {"<vp/>", ""},
      {"<syn/>", ""},
      {"<zp_help/>", ""},
      {"<cl/>", ""},
      {"<opp/>", ""},
      {"<np/>", ""},
      Pair("syn-g", "<div style=\"padding-left: 2em; background-color: #F2E6D2; \">", "</div>"),
      Pair("eb", "<span style=\"font-weight: bold; \">", "</span>"),
      Pair("hh", "<div style=\"font-variant: small-caps; font-weight: bold; \">", "</div>"),
      Pair("z_g_it", "<span style=\"color: #626426; font-style: italic; \">", "</span>"),
      Pair("z_s", "<span style=\"color: #626426; font-style: italic; \">", "</span>"),
      Pair("z_a", "<span style=\"color: #626426; font-style: italic; \">", "</span>"),
      Pair("z_il", "<span style=\"color: #626426; font-style: italic; \">", "</span>"),
      Pair("z_synsep2", "<span style=\"color: #626426; \">", "</span>"),
      Pair("x_in_cl_g", "<div style=\"padding-left: 1em; text-indent: -1em;\">", "</div>"),
      Pair("opp", "<span style=\"color: #930822; \">", "</span>"),
      Pair("z_gr_it", "<span style=\"font-style: italic; \">", "</span>"),
      Pair("unx", "<span style=\"font-style: italic; \">", "</span>"),
      Pair("unei", "<span style=\"font-style: italic; \">", "</span>"),
      Pair("title", "<div style=\"font-size: 110%; font-weight: bold; \">", "</div>"),
      Pair("subhead", "<div style=\"font-size: 110%; \">", "</div>"),
      Pair("para", "<div>", "</div>"),
      Pair("help", "<div style=\"padding-left: 1em; text-indent: -1em;\">", "</div>"),
      {"<syn-g id=\"s1\">w</syn-g>",
       "<div style=\"padding-left: 2em; background-color: #F2E6D2; \">w</div>"},
      {"</para>", "</div>"},
      RedTag("<syn-g/>"), RedPair("Title"), RedPair("Sense"),
  };
  ExpectPart(rows);
}

// Some names styled here, such as xs and np, have silent self-closing forms in the test before;
// the two forms are independent rows. In contrast wfp and gi are taken in self-closing form alone,
// so their pairs are red.
TEST(Oald8Renderer, InflectionKeywordAndWordFamilyElements) {
  // Shared by if and pv, which differ in the mark they carry, INF and KEY, both outside the span.
  // A lone pv end tag still writes its span end and then the closing mark, as nothing checks that
  // a pv was open.
  const std::string bold = "<span style=\"font-weight: bold; color: #0069B9; \">";
  std::vector<GoldenRow> rows = {
      Pair("unsyn", "<span style=\"font-weight: bold; \">", "</span>"),
      Pair("arbd1", "<span style=\"font-weight: bold; \">", "</span>"),
      Pair("unfm", "<span style=\"font-weight: bold; \">", "</span>"),
      Pair("dhb", "<span style=\"font-weight: bold; \">", "</span>"),
      Pair("uncl", "<span style=\"font-weight: bold; \">", "</span>"),
      Pair("unebi", "<span style=\"font-weight: bold; \">", "</span>"),
      Pair("althead", "<div style=\"font-variant: small-caps; \">", "</div>"),
      Pair("sd", "<div style=\"font-variant: small-caps; color: #0069B9; \">", "</div>"),
      Pair("z_gi", "<span style=\"font-style: italic; \">", "</span>"),
      Pair("z_wfp", "<span style=\"font-style: italic; \">", "</span>"),
      Pair("xs", "<span style=\"font-size: small; \">", "</span>"),
      Pair("cc", "<span style=\"font-weight: bold; color: #0069B9; \">", "</span>"),
      Pair("wfw", "<span style=\"font-weight: bold; color: #0069B9; \">", "</span>"),
      Pair("wfw-g", "<div>", "</div>"),
      Pair("np", "<div>", "</div>"),
      Pair("arit1", "<span style=\"color: #626426; font-style: italic; \">", "</span>"),
      Pair("ungi", "<span style=\"color: #626426; font-style: italic; \">", "</span>"),
      Pair("sn", "<div style=\"padding-left: 1em; text-indent: -1em;\">", "</div>"),
      Pair("xhm", "<sup>", "</sup>"),
      Pair("di", "<span style=\"font-style: italic; font-weight: bold; \">", "</span>"),
      Pair("ungl", "<span style=\"font-style: normal; \">", "</span>"),
      Pair("collsubhead", "<div style=\"padding-top: 1em; \">", "</div>"),
      Pair("z_xsym", "", ""),
      Pair("ifs-g", "", ""),
      Pair("if-g", "", ""),
      Pair("sd-g", "", ""),
      Pair("fm", "", ""),
      Pair("cm", "", ""),
      Pair("u", "", ""),
      Pair("ud", "", ""),
      Pair("z_vs-g", "", ""),
      Pair("pvp-g", "", ""),
      Pair("dhs", "", ""),
      Pair("dst", "", ""),
      Pair("guide_infobox", "", ""),
      Pair("wf-g", "", ""),
      Pair("wfo", "", ""),
      Pair("gentry", "", ""),
      Pair("tarial", "", ""),
      Pair("langbanksubhead", "", ""),
      {"<gi/>", ""},
      {"<zp_pv-g/>", ""},
      {"<guide_infobox/>", ""},
      {"<wfp/>", ""},
      {"<ungi/>", ""},
      {"<wfp />", ""},
      {"<if>ran</if>", bold + "ran</span>", std::nullopt, kInfOpen + bold + "ran</span>" + kInfClose},
      {"<pv>give up</pv>", bold + "give up</span>", std::nullopt,
       kKeyOpen + bold + "give up</span>" + kKeyClose},
      {"</pv>", "</span>", std::nullopt, "</span>" + kKeyClose},
      {"<sn n=\"1\">w</sn>", "<div style=\"padding-left: 1em; text-indent: -1em;\">w</div>"},
      RedPair("PV"), RedPair("If"), RedPair("wfp"), RedPair("gi"), RedTag("<xhm/>"),
  };
  ExpectPart(rows);
}

TEST(Oald8Renderer, MediaAndPictureElements) {
  // What the chrome address up to and including skin is replaced by. A path that would climb out
  // of this folder with two dots turns the tag red, also when the dots are written as character
  // references or percent codes.
  const std::string skin = "file:///inst/oald8/chrome/oald8/skin/oald8";
  // The img rows find the chrome address anywhere in the tag and write it as src first, so one
  // standing in alt replaces an unrelated src. The other kept attributes follow in double quotes:
  // width=3 becomes a quoted 3. An img without the closing slash has no row. The thumbnail row
  // must stay last, since in the joined entry its picture comes after the text of every row.
  std::vector<GoldenRow> rows = {
      // Sounds: British by the uk_pron resource, else American; never in plain text.
      {"<Media type=\"sound\" resource=\"uk_pron\" topic=\"hello.mp3\"/>", SoundLink("_Bhello.mp3"), ""},
      {"<Media type=\"sound\" resource=\"us_pron\" topic=\"pron/hello.mp3\"/>",
       SoundLink("_Ahello.mp3"), ""},
      {"<Media topic=\"hello.mp3\" type=\"sound\" />", SoundLink("_Ahello.mp3"), ""},
      {"<Media type=\"sound\" thumb_resource=\"thumb\" topic=\"a.mp3\" thumb=\"a.png\"/>",
       SoundLink("_Aa.mp3"), ""},
      {"<Media type=\"sound\" topic=\"\"/>", SoundLink("_A"), ""},
      // Taken, and nothing written: no topic, no closing quote, not a safe name.
      {"<Media type=\"sound\"/>", ""},
      {"<Media type=\"sound\" topic=\"x.mp3/>", ""},
      {"<Media type=\"sound\" topic=\"bad name.mp3\"/>", ""},
      {"<Media type=\"sound\" topic=\"..mp3\"/>", ""},
      {"<Media thumb_resource=\"thumb\" thumb=\"a&amp;b.png\"/>", ""},
      {"<Media thumb_resource=\"thumb\"/>x", "x"},
      // Picture blocks.
      {"<Media resource=\"pic\">p</Media>", "<div>p</div>"},
      {"<Media resource=\"x\">p</Media>", Red("<Media resource=\"x\">") + "p</div>"},
      RedTag("<Media resource=\"pic\"/>"), RedTag("<media type=\"sound\" topic=\"a.mp3\"/>"),
      // Skin images, as file URLs into the installed skin folder: the file is
      // the picture's one address, the tag keeps a picture's attributes only.
      {"<img src=\"chrome://oald8/skin/images/x.png\"/>",
       "<img src=\"" + skin + "/images/x.png\" />"},
      {"<img alt=\"\" src=\"chrome://oald8/skin/a.png\" longdesc=\"chrome://oald8/skin/b\" />",
       "<img src=\"" + skin + "/a.png\" alt=\"\" />"},
      {"<img src=\"chrome://oald8/skin/x.png\" onerror=\"alert(1)\" srcset=\"http://x/ 2x\" width=3/>",
       "<img src=\"" + skin + "/x.png\" width=\"3\" />"},
      {"<img src=\"http://x/\" alt=\"chrome://oald8/skin/x.png\"/>", "<img src=\"" + skin + "/x.png\" alt=\"chrome://oald8/skin/x.png\" />"},
      RedTag("<img src=\"images/x.png\"/>"), RedTag("<img src=\"chrome://oald8/skin/x.png\">"),
      RedTag("<img src=\"chrome://oald8/skin/../../../etc/passwd\"/>"),
      RedTag("<img src=\"chrome://oald8/skin/&#46;&#46;/x\"/>"),
      RedTag("<img src=\"chrome://oald8/skin/%2E%2e/x\"/>"),
      // Last: thumbnails follow the entry (never in the marker or plain-text page).
      {"a<Media thumb_resource=\"thumb\" thumb=\"t/apple.png\"/>b", "ab" + Thumb("_Iapple.png"), "ab",
       "ab"},
  };
  ExpectPart(rows);
}

// Where one tag changes what a later one writes: panels, variant groups,
// qt, help, the skips of hsrch and infl, ff, and the modes.
TEST(Oald8Renderer, StatefulCases) {
  // Written by both x-g and help, so the count of these divs tells which one spoke. In the first
  // help row the only div before the text ef is the one of help. If help ends before x-g does, the
  // x-g opening was muted but its end is not, which gives two closing divs for one opening.
  const std::string hang = "<div style=\"padding-left: 1em; text-indent: -1em;\">";
  // The flag of qt is read when a tag is met, not when its partner was. A gl opened before qt
  // writes a span, yet its end tag inside qt writes a closing div. An inner qt end clears the flag
  // for the outer one too, so a later gl is a span again.
  const std::string qt =
      "<div style=\"padding-left: 1em; text-indent: -1em; background-color: #D0EBFF; \">";
  const std::string glSpan = "<span style=\"font-style: normal;\">";
  // The style of id, and of ff wherever the word-origin style does not apply.
  const std::string blueBold = "<span style=\"color: #0069B9; font-weight: bold; \">";
  // In the long ff row, b is written into the first word-origin panel and gets this style. The
  // inner vocab panel takes over, so c is blue; its end returns to the body rather than to word
  // origin, so d is blue as well and the outer panel's end tag lands in the body. The second word
  // origin is discarded with its e.
  const std::string originFf = "<span style=\"font-size: medium; font-style: italic; \">";
  const std::string pv = "<span style=\"font-weight: bold; color: #0069B9; \">";
  const std::string dr = "<span style=\"color: #0069B9; font-weight: bold;\">";
  // Builds a side-panel element with the id ahead of the type, so the type is again not the first
  // attribute. The body is put in unescaped, which lets a row nest one panel in another.
  auto panel = [](const char* type, const std::string& body) {
    return std::string("<side-panel id=\"p\" type=\"") + type + "\">" + body + "</side-panel>";
  };
  // Every buffer filled in reverse of the page order, then the body text.
  std::string reversed, inOrder;
  // The names of kOald8PanelOrder from last to first, without thumbnail, which is filled by a
  // Media tag. Left out are verb_forms, which is never shown, and synald7, which writes into the
  // synonyms buffer. A panel added to that order has to be added here by hand.
  const char* const kTypes[] = {"example_bank", "synonyms", "which_word", "langbank", "grammar",
                                "word_family", "colloc", "vocab", "thesaurus", "culture",
                                "word_origin"};
  // Each panel holds its own type name as text, so a swapped pair in the page is visible in the
  // failed comparison.
  for (const char* t : kTypes) reversed += panel(t, t);
  // Walking the reversed list backwards gives the page order again, so one list serves as both
  // input and expectation.
  for (auto it = std::rbegin(kTypes); it != std::rend(kTypes); ++it) {
    inOrder += std::string("<p>") + *it + "</p>";
  }
  // Where a side-panel tag holds two type texts, position in the tag does not decide: culture wins
  // over a vocab that stands before it. In the first variant-group row the block div opens, then
  // the inline group mutes both ends, so b and c follow without a closing div until the next block
  // group writes again.
  const std::vector<GoldenRow> rows = {
      // Panels follow the body in their fixed order, the thumbnails first;
      // the index marks read the body alone.
      {reversed + "<Media thumb_resource=\"thumb\" thumb=\"t.png\"/>body", "body" + Thumb("_It.png") + inOrder,
       "body" + inOrder, "body"},
      {panel("example_bank", "e") + panel("thesaurus", "t") + "body", "body<p>t</p><p>e</p>",
       std::nullopt, "body"},
      {panel("synald7", "a") + panel("synonyms", "b"), "<p>a</p><p>b</p>", std::nullopt, ""},
      // Verb forms are never shown, nor a second word origin or which-word panel.
      {panel("verb_forms", "<vt>ran</vt>") + "x", "x", std::nullopt, "x"},
      {panel("word_origin", "one") + panel("word_origin", "two") + panel("which_word", "w1") +
           panel("which_word", "w2"),
       "<p>one</p><p>w1</p>", std::nullopt, ""},
      // The first type text found in the tag's order wins.
      {"<side-panel type=\"vocab\" was=\"type=&quot;x\" alt-type=\"culture\">c</side-panel>",
       "<p>c</p>", std::nullopt, ""},
      {panel("unknown", "u"), "<p>u</p>"},
      {"</side-panel>x", "</p>x"},
      // An inner panel takes over; its close returns to the body.
      {"<side-panel type=\"culture\">a" + panel("vocab", "b") + "c</side-panel>d", "c</p>d<p>a<p>b</p>",
       std::nullopt, "c</p>d"},
      // An unclosed panel is appended all the same.
      {"x<side-panel type=\"grammar\">g", "x<p>g", std::nullopt, "x"},
      // Marks inside panels never reach the harvest.
      {panel("thesaurus", "<pv>p</pv><dr>d</dr>") + "<pv>q</pv>",
       pv + "q</span><p>" + pv + "p</span>" + dr + "d</span></p>", std::nullopt,
       kKeyOpen + pv + "q</span>" + kKeyClose},
      // Variant groups: an inline one writes nothing and mutes the closes
      // until the next block one.
      {"<vs-g>a<vs-g display=\"inline\">b</vs-g>c</vs-g><vs-g>d</vs-g>", "<div>abc<div>d</div>"},
      {"</vs-g>", "</div>"},
      // qt switches gl and ei to their block forms; the flag does not nest.
      {"<gl>a<qt>b</gl></qt>", glSpan + "a" + qt + "b</div></div>"},
      {"<qt>a<qt>b</qt><gl>g</gl></qt>", qt + "a" + qt + "b</div>" + glSpan + "g</span></div>"},
      {"</qt><gl>g</gl>", "</div>" + glSpan + "g</span>"},
      // help mutes x-g; the flag does not nest, and zp_help/ leaves it.
      {"<help><x-g>e</x-g><zp_help/><x-g>f</x-g></help><x-g>g</x-g>",
       hang + "ef</div>" + hang + "g</div>"},
      {"<help><x-g>e</help></x-g>", hang + "e</div></div>"},
      {"<x-g>e<help>f</x-g></help>", hang + "e" + hang + "f</div>"},
      {"<help><help>a</help><x-g>b</x-g></help>", hang + hang + "a</div>" + hang + "b</div></div>"},
      // hsrch: the content never shows; without its close the entry ends there.
      {"a<hsrch>x<h>y</h></hsrch>b", "ab"},
      {"a<hsrch>x</hsrch >b" + panel("vocab", "v"), "a"},
      {panel("vocab", "v") + "a<hsrch>x", "a<p>v</p>", std::nullopt, "a"},
      {"a<hsrch>", "a"},
      // infl: shown only to the harvest; the first close ends the skip.
      {"<infl>a<infl>b</infl>c</infl>d", "cd", std::nullopt, "abcd"},
      {"x<infl><inflection>y", "x", std::nullopt, "x" + kInfOpen + "y"},
      {"x<infl>", "x"},
      // ff: its style depends on whether it writes into the first
      // word-origin panel.
      {"<ff>a</ff>" + panel("word_origin", "<ff>b</ff>" + panel("vocab", "<ff>c</ff>") + "<ff>d</ff>") +
           panel("word_origin", "<ff>e</ff>"),
       blueBold + "a</span>" + blueBold + "d</span></p>" + "<p>" + originFf + "b</span>" + "<p>" + blueBold +
           "c</span></p>",
       std::nullopt, blueBold + "a</span>" + blueBold + "d</span></p>"},
      // The modes: marks only for the harvest, media never in plain text.
      {"<h>run</h><Media type=\"sound\" topic=\"run.mp3\"/><id>on the run</id>",
       "<span style=\"color: #0069B9; font-weight: bold; font-size: 130%;\">run</span>" +
           SoundLink("_Arun.mp3") + blueBold + "on the run</span>",
       "<span style=\"color: #0069B9; font-weight: bold; font-size: 130%;\">run</span>" + blueBold +
           "on the run</span>",
       "<span style=\"color: #0069B9; font-weight: bold; font-size: 130%;\">" + kInfOpen + "run" +
           kInfClose + "</span>" + SoundLink("_Arun.mp3") + kKeyOpen + blueBold + "on the run</span>" +
           kKeyClose},
  };
  // The rows are not joined here, unlike in the element tests: panels move text to the end, and an
  // unclosed panel or hsrch would swallow the rows after it.
  idm_test::ExpectGolden(Render, rows);
}

// Entries that are not well-formed render as far as they go: nothing is
// read past the last token, and a cut-off tag is shown, not left open.
TEST(Oald8Renderer, MalformedEntries) {
  // A tag without its closing bracket is no tag: it is escaped as ordinary text, in no colour,
  // even if its name is known. A complete tag with an empty name is looked up and goes red. A lone
  // closing bracket passes through unescaped. End tags with no opening still write their closing
  // markup, and an h cut off before its end leaves the INF mark open.
  const std::vector<GoldenRow> rows = {
      {"", ""},
      {"a &amp; b &#x263A; &bogus;", "a &amp; b &#x263A; &bogus;"},
      {"text<h", "text&lt;h"},
      {"<h>word</h", "<span style=\"color: #0069B9; font-weight: bold; font-size: 130%;\">word&lt;/h",
       std::nullopt,
       "<span style=\"color: #0069B9; font-weight: bold; font-size: 130%;\">" + kInfOpen + "word&lt;/h"},
      {"</h></v>", "</span></span>", std::nullopt, kInfClose + "</span>" + kKeyClose + "</span>"},
      {"</side-panel></side-panel></Media></vs-g>", "</p></p></div></div>"},
      {"<>< >a>b", Red("<>") + Red("< >") + "a>b"},
      {"<hsrch>", ""},
      {"<infl>", "", std::nullopt, ""},
      {"<<h>>", "&lt;<span style=\"color: #0069B9; font-weight: bold; font-size: 130%;\">>", std::nullopt,
       "&lt;<span style=\"color: #0069B9; font-weight: bold; font-size: 130%;\">" + kInfOpen + ">"},
      {"<Media type=\"sound\" topic=\"a.mp3\"", "&lt;Media type=&quot;sound&quot; topic=&quot;a.mp3&quot;"},
      {"<side-panel type=\"word_origin\"", "&lt;side-panel type=&quot;word_origin&quot;"},
  };
  idm_test::ExpectGolden(Render, rows);
  // Bytes of every value, and long runs of opening tags, render and end.
  std::string bytes;
  // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would not
  // end. The bytes are pushed one at a time since the first is a zero, which would end a C string.
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  // One unit is 41 characters and opens four elements, none of which is closed, so the string
  // grows to 820,000 characters and 80,000 open tags. Handling that took one nested call per open
  // tag could run out of stack here.
  std::string deep;
  for (int i = 0; i < 20000; ++i) deep += "<side-panel type=\"vocab\"><vs-g><qt><help>";
  for (IdmMode mode : {IdmMode::kNormal, IdmMode::kPlainText, IdmMode::kIndexMarker}) {
    // The string is doubled so that the highest byte is also followed by more input, and the run
    // contains an opening and a closing bracket with an equals sign between them, which makes a
    // complete unknown tag. The exact page is not compared, just that something is written.
    EXPECT_FALSE(Render(bytes + bytes, mode).empty());
    // All of it lies in a panel, which the harvest never sees.
    EXPECT_EQ(Render(deep, mode).empty(), mode == IdmMode::kIndexMarker);
  }
}

// The renderer appends: what the page held stays, and a call keeps nothing
// for the next one.
TEST(Oald8Renderer, AppendsAndStartsAfresh) {
  // A title of its own, as this test needs two calls in a row on one object and a string that
  // already has content, neither of which Render offers.
  CVRIDM_OALD8 title(10, "OALD8", kSource, kCode, 1, "");
  std::string html = "<p>before</p>";
  // Leaves four kinds of state open at once: the muted vs-g ends, the qt flag, the help flag and
  // the vocab panel. The inline group writes nothing, so the body gets the qt and help divs, and
  // the unclosed panel follows them.
  title.XMLToHTML("<vs-g display=\"inline\"><qt><help>" + std::string("<side-panel type=\"vocab\">v"), html);
  EXPECT_EQ(html, "<p>before</p>" +
                      std::string("<div style=\"padding-left: 1em; text-indent: -1em; background-color: "
                                  "#D0EBFF; \"><div style=\"padding-left: 1em; text-indent: -1em;\">") +
                      "<p>v");
  // Emptied by the test itself because a call appends to the string and does not clear it.
  html.clear();
  // Each tag probes one leftover. A kept mute would drop the first closing div, a kept qt flag
  // would turn gl into a small-caps div, and a kept help flag would drop the div of x-g. Text kept
  // in the vocab buffer would show up at the end as an extra v.
  title.XMLToHTML("</vs-g><gl>g</gl><x-g>x</x-g>", html);
  EXPECT_EQ(html, "</div><span style=\"font-style: normal;\">g</span>"
                  "<div style=\"padding-left: 1em; text-indent: -1em;\">x</div>");
}

// Every exact name has one row, except where rows take a tag by a text or
// a flag and the last one of that name takes the rest.
TEST(Oald8Renderer, OneUnconditionalRowPerName) {
  // The keys are views, so they count on the rows outliving the map; Oald8RuleRows returns a
  // reference, not a temporary vector.
  std::map<std::string_view, int> unconditional;
  for (const IdmRule& r : Oald8RuleRows()) {
    if (r.match != IdmMatch::kName) continue;
    // A row counts as unconditional when it asks for no text and no flags, so it takes every tag
    // of its name. A second one of the same name would compete for the same tags. Rows such as
    // those for gl inside qt carry a condition and are not counted, and prefix rows are skipped
    // above.
    if (r.contains.empty() && r.requireFlags == 0 && r.forbidFlags == 0) ++unconditional[r.key];
  }
  // Names that have conditional rows alone never enter the map, so this loop cannot notice them;
  // that is why Media is checked separately below.
  for (const auto& [name, count] : unconditional) EXPECT_EQ(count, 1) << name;
  // Media/ and Media have conditional rows only: they fall through to red.
  EXPECT_EQ(unconditional.count("Media/"), 0u);
  // Uses count rather than the index operator, which would insert the missing name with a zero. An
  // unconditional Media row would also break the rows above that expect an unknown resource in
  // red.
  EXPECT_EQ(unconditional.count("Media"), 0u);
}

}  // namespace
