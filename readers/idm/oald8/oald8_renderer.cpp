/*
 * Turns one entry's markup into HTML through a table of rows, each pairing a tag name, and at
 * times a text in the tag or a flag, with what to write. The first fitting row is used, so
 * conditional rows stand before the plain row of the same name. RenderOald8Entry runs the entry
 * through the table: output goes to the current buffer, and side panels and thumbnails switch to
 * buffers of their own. Outside the keyword harvest these are appended after the body.
 */
#include "readers/idm/oald8/oald8_renderer.h"

#include <string>

#include "common/html_escape.h"
#include "readers/base/markup_filter.h"
#include "readers/base/markup_safety.h"
#include "readers/idm/render/idm_row_builder.h"

namespace {

// Flags of one call. The first three are the renderer's own state; the rest
// let rows choose by the mode and by panels met before.
constexpr uint32_t kVariantBlockOpen = 1u << 0;  // the last vs-g wrote its block
// Set from qt to "/qt". It makes gl and ei blocks instead of spans, and their closing rows test it
// again to write the matching end.
constexpr uint32_t kInsideQt = 1u << 1;
// Cleared by help and set again by "/help". While it is clear, x-g writes no div of its own.
constexpr uint32_t kOutsideHelp = 1u << 2;
constexpr uint32_t kMarking = 1u << 3;           // index-marker mode
// The two "taken" flags are never cleared by a row, so they hold from the first such panel to the
// end of the call.
constexpr uint32_t kWordOriginTaken = 1u << 4;   // the first word_origin panel opened
constexpr uint32_t kWhichWordTaken = 1u << 5;    // the first which_word panel opened
// The outside-help bit has to start set, or the examples of an entry without a help element would
// get no block.
constexpr uint32_t kInitialFlags = kVariantBlockOpen | kOutsideHelp;

constexpr std::string_view kSpanEnd = "</span>";
constexpr std::string_view kDivEnd = "</div>";
// The padding moves the whole block right by 1em and the negative indent pulls its first line
// back, so only the following lines appear indented.
constexpr std::string_view kHangingDiv = "<div style=\"padding-left: 1em; text-indent: -1em;\">";
constexpr std::string_view kBlueBoldSpan = "<span style=\"color: #0069B9; font-weight: bold; \">";
// Has the same look as kBlueBoldSpan and kBoldBlueSpan. The three differ only in the order of the
// properties and the blank before the closing quote, so choosing among them changes the bytes of
// the page and not its appearance.
constexpr std::string_view kBlueBoldTightSpan = "<span style=\"color: #0069B9; font-weight: bold;\">";
constexpr std::string_view kBoldBlueSpan = "<span style=\"font-weight: bold; color: #0069B9; \">";
constexpr std::string_view kBlueSpan = "<span style=\"color: #0069B9; \">";
constexpr std::string_view kOliveItalicSpan =
    "<span style=\"color: #626426; font-style: italic; \">";
constexpr std::string_view kItalicSpan = "<span style=\"font-style: italic; \">";
constexpr std::string_view kBoldSpan = "<span style=\"font-weight: bold; \">";
constexpr std::string_view kHeadwordSpan =
    "<span style=\"color: #0069B9; font-weight: bold; font-size: 130%;\">";
constexpr std::string_view kGroupDiv =
    "<div style=\"padding-top: 1em; padding-left: 1em; text-indent: -1em;\">";

// The skin images of an installed title are named in entries by this prefix;
// its first 19 bytes (without the last "/") give way to the skin folder.
constexpr std::string_view kSkinPrefix = "chrome://oald8/skin/";
constexpr size_t kSkinPrefixReplaced = 19;

// The side-panel types, in the order a panel tag is searched for them, with
// the heading each opens with.
struct PanelType {
  std::string_view type;     // the text searched in the tag
  std::string_view buffer;   // the buffer the panel's content goes to
  uint32_t firstOnly;        // a second panel of the type is discarded
  std::string_view heading;  // the z_side_panel div
};
// The heading colour shared by the types that have none of their own.
constexpr std::string_view kPanelHeading = "<div style=\"background-color: #025EA7; color: #FFFFFF; \">";
// SidePanels walks this array twice, once for the panel tags and once for their headings, so a new
// type needs just one entry here. Two types may share a buffer, as "synald7" and "synonyms" do;
// their panels then collect in one place.
constexpr PanelType kPanelTypes[] = {
    {"type=\"verb_forms\"", kOald8DiscardBuffer, 0,
     "<div style=\"background-color: #CD089C; color: #FFFFFF; \">"},
    {"type=\"word_origin\"", "word_origin", kWordOriginTaken,
     "<div style=\"background-color: #E88216; color: #FFFFFF; \">"},
    {"type=\"example_bank\"", "example_bank", 0,
     "<div style=\"background-color: #B3C555; color: #FFFFFF; \">"},
    {"type=\"thesaurus\"", "thesaurus", 0,
     "<div style=\"background-color: #CC3548; color: #FFFFFF; \">"},
    {"type=\"synald7\"", "synonyms", 0, kPanelHeading},
    {"type=\"synonyms\"", "synonyms", 0, kPanelHeading},
    {"type=\"culture\"", "culture", 0,
     "<div style=\"background-color: #787ACF; color: #FFFFFF; \">"},
    {"type=\"word_family\"", "word_family", 0, kPanelHeading},
    {"type=\"grammar\"", "grammar", 0, kPanelHeading},
    {"type=\"which_word\"", "which_word", kWhichWordTaken, kPanelHeading},
    {"type=\"langbank\"", "langbank", 0, kPanelHeading},
    {"type=\"colloc\"", "colloc", 0, kPanelHeading},
    {"type=\"vocab\"", "vocab", 0, kPanelHeading},
};

// ---- Rows that need behaviour of their own ------------------------------------

const Oald8RenderContext& ContextOf(const IdmRenderCall& call) {
  // The cast relies on RenderOald8Entry having set call.state to an Oald8RenderContext before the
  // run. A run of the same table without that would fail here as soon as a skin image is met.
  return *static_cast<const Oald8RenderContext*>(call.state);
}

// ff: its style follows the buffer it writes into.
void EtymologyForm(IdmRenderCall& call) {
  // The word_origin buffer is current only inside the first panel of that type, so an ff anywhere
  // else gets the blue bold style. Both choices open a span, because the "/ff" row writes the same
  // end for either.
  const bool inWordOrigin = call.out.IsCurrent(call.out.Find("word_origin"));
  call.out.Append(inWordOrigin ? "<span style=\"font-size: medium; font-style: italic; \">"
                               : kBlueBoldSpan);
}

// The markers of these three actions must agree with the list in CVRIDM_OALD8::MediaArchives,
// where "_B" leads to the British sounds, "_A" to the American ones and "_I" to the thumbnails.
// Changing one side alone would send links to the wrong archive or to none.
constexpr IdmAction kUkSound{
    .media = {.kind = IdmMediaKind::kSound, .marker = "_B", .attribute = "topic"}};
constexpr IdmAction kUsSound{
    .media = {.kind = IdmMediaKind::kSound, .marker = "_A", .attribute = "topic"}};
constexpr IdmAction kThumbnail{
    .media = {.kind = IdmMediaKind::kImage, .marker = "_I", .attribute = "thumb"}};

// A pronunciation: British from the uk_pron archive, else American.
void Sound(IdmRenderCall& call) {
  // Only the British resource is tested for, so a sound tag with another resource, or with none,
  // becomes an American link.
  call.Do(call.token.find("resource=\"uk_pron\"") != std::string_view::npos ? kUkSound : kUsSound);
}

// A thumbnail goes to the thumbnail buffer wherever it stands.
void Thumbnail(IdmRenderCall& call) {
  // The current buffer is remembered and restored, since the tag may stand inside a panel and the
  // text after it belongs there. The thumbnail buffer is the first in the panel order, which puts
  // the picture directly after the body. Even a thumbnail in a discarded panel is therefore kept.
  const IdmRenderOutput::BufferId was = call.out.current();
  call.out.SwitchTo(call.out.Buffer(kOald8PanelOrder[0]));
  call.Do(kThumbnail);
  call.out.SwitchTo(was);
}

// img/: a skin image points into the installed skin folder, as a file URL.
void SkinImage(IdmRenderCall& call) {
  const std::string_view token = call.token;
  const size_t at = token.find(kSkinPrefix);
  // A picture that does not name the skin prefix is left to the table's fallback.
  if (at == std::string_view::npos) {
    call.Fallback();
    return;
  }
  const std::string_view rest = token.substr(at + kSkinPrefixReplaced);
  const std::string_view path = rest.substr(0, rest.find_first_of("\"' >"));
  // The picture's address is the reader's own: the tag keeps only the
  // attributes a picture may have.
  std::string& tag = call.scratch;
  // The tag is put together in the scratch string and appended only when complete, so both ways
  // into the fallback leave nothing half written in the output.
  tag.clear();
  if (MayLeaveFolder(path) ||
      !AppendAllowedTagWithLink(token, InstalledFileUrl(std::string(ContextOf(call).skinFolder).append(path)), tag)) {
    call.Fallback();
    return;
  }
  call.out.Append(tag);
}

// ---- The table -------------------------------------------------------------------

void HeadwordBlock(IdmRowBuilder& b) {
  // A row without an action writes nothing, but it is still needed: without it the tag would reach
  // the fallback and show up in red.
  b.Tag("?xml");
  b.Silent({"entry", "h-g"});
  // The marks stand inside the span, directly around the headword. The harvest takes no keywords
  // from text between this pair of marks, which keeps the headword out of the keyword index.
  b.Tag("h", {.text = kHeadwordSpan, .markAfter = IdmMarker::kInfOpen});
  b.Tag("/h", {.text = kSpanEnd, .markBefore = IdmMarker::kInfClose});
  b.Elements({"h2"}, "<div style=\"color: #0069B9; font-weight: bold; font-size: 130%;\">",
             kDivEnd);
  b.Elements({"he"}, kHeadwordSpan, kSpanEnd);
  b.Elements({"hs"}, "<span style=\"color: #0069B9; font-weight: normal;\">", kSpanEnd);
  b.Elements({"hm"}, "<sup>", "</sup>");
  b.Elements({"z_he"},
             "<span style=\"font-weight: bold; font-style: italic; color: #626426; "
             "font-size: medium; \">",
             kSpanEnd);
  b.Elements({"z_he_er"}, "<span style=\"font-weight: normal;\">", kSpanEnd);
}

// Rows for variants, inflections and search forms. A closing tag carries no attributes, so what
// the opening vs-g decided has to be passed on to "/vs-g" in a flag.
void VariantsAndInflections(IdmRowBuilder& b) {
  // With display="inline" no div is opened and the flag is cleared. The next "/vs-g" then fails
  // the row that requires the flag and meets the empty one, so no stray div end is written.
  b.Add({.key = "vs-g", .contains = "display=\"inline\"",
         .action = {.clearFlags = kVariantBlockOpen}});
  b.Tag("vs-g", {.text = "<div>", .setFlags = kVariantBlockOpen});
  b.Add({.key = "/vs-g", .requireFlags = kVariantBlockOpen, .action = {.text = kDivEnd}});
  b.Tag("/vs-g");
  // Variants are marked as keywords, unlike vs below, whose marks keep its text out of the
  // harvest.
  b.Tag("v", {.text = kBlueBoldSpan, .markAfter = IdmMarker::kKeyOpen});
  b.Tag("/v", {.text = kSpanEnd, .markBefore = IdmMarker::kKeyClose});
  b.Tag("vs", {.text = kBlueSpan, .markAfter = IdmMarker::kInfOpen});
  b.Tag("/vs", {.text = kSpanEnd, .markBefore = IdmMarker::kInfClose});
  b.Elements({"cf", "ndv"}, kBlueSpan, kSpanEnd);
  b.Elements({"xw", "ab"}, kBlueBoldSpan, kSpanEnd);
  b.Elements({"z_ab"}, "<span style=\"font-style: italic; color: #626426; \">", kSpanEnd);
  b.Elements({"z_core_h"}, "<span style=\"color: #D2232A; \">", kSpanEnd);
  b.Silent({"top-g", "wb", "core_block"});
  // Inflections are shown only to the keyword harvest.
  b.Add({.key = "infl", .forbidFlags = kMarking,
         .action = {.skipToClose = true, .closeText = "</infl>"}});
  // Reached only in index-marker mode, where the row above is refused. The contents of infl are
  // then read, and the marks on inflection surround what it holds.
  b.Tag("infl");
  b.Tag("/infl");
  b.Tag("inflection", {.markAfter = IdmMarker::kInfOpen});
  b.Tag("/inflection", {.markBefore = IdmMarker::kInfClose});
  // Search forms never reach the page; "</hsrch>" is taken by the skip.
  b.Tag("hsrch", {.skipToClose = true, .closeText = "</hsrch>"});
}

// Sends each known panel type to its buffer. The heading is written to whatever buffer is current
// at that moment, so it follows its panel, even into the discard buffer.
void SidePanels(IdmRowBuilder& b) {
  for (const PanelType& p : kPanelTypes) {
    if (p.firstOnly != 0) {
      // A first-only type needs two rows in this order. The first word_origin panel finds the flag
      // clear, sets it and goes to its own buffer; the second is refused here and falls to the
      // next row, which discards it.
      b.Add({.key = "side-panel", .contains = p.type, .forbidFlags = p.firstOnly,
             .action = {.text = "<p>", .setFlags = p.firstOnly, .switchTo = p.buffer}});
      b.Add({.key = "side-panel", .contains = p.type,
             .action = {.text = "<p>", .switchTo = kOald8DiscardBuffer}});
    } else {
      b.Add({.key = "side-panel", .contains = p.type,
             .action = {.text = "<p>", .switchTo = p.buffer}});
    }
  }
  // A panel of an unlisted type becomes a paragraph where it stands. This row must follow the
  // typed ones, or it would take their tags.
  b.Tag("side-panel", {.text = "<p>"});
  // The end returns to the main buffer whatever was current before the panel opened, since no
  // earlier buffer is remembered.
  b.Tag("/side-panel", {.text = "</p>", .returnToMain = true});
  for (const PanelType& p : kPanelTypes) {
    b.Add({.key = "z_side_panel", .contains = p.type, .action = {.text = p.heading}});
  }
  b.Tag("z_side_panel");
  b.Tag("/z_side_panel", {.text = kDivEnd});
}

// Mostly tags whose text passes through without a style.
void PronunciationsAndParagraphs(IdmRowBuilder& b) {
  b.Silent({"side-g", "hide", "ei-g", "z_ei-g", "Ref", "xr", "ds", "i", "y", "pos"});
  // The name of a self-closing tag includes its slash, so "i/" is a different key from "i" and
  // needs a row of its own.
  b.Dropped({"i/", "y/", "pos/"});
  b.Elements({"ipa_block"}, "<div>", kDivEnd);
  b.Elements({"z_phon-gb", "z_phon-us"}, "<span style=\"color: #62081F; font-style: italic; \">",
             kSpanEnd);
  b.Elements({"p-g"}, "<p>", "</p>");
  b.Elements({"z_g_er"}, "<span style=\"font-style: normal; \">", kSpanEnd);
  b.Elements({"xr-g"}, kHangingDiv, kDivEnd);
}

void KeywordsAndBlocks(IdmRowBuilder& b) {
  // Here the marks stand outside the span, the reverse of v. Opening and closing rows must keep to
  // the same side, so that the pair encloses the whole element.
  b.Tag("id", {.text = kBlueBoldSpan, .markBefore = IdmMarker::kKeyOpen});
  b.Tag("/id", {.text = kSpanEnd, .markAfter = IdmMarker::kKeyClose});
  b.Elements({"n-g", "id-g", "idsym-g", "pv-g", "pvsym-g", "opp-g", "label_block"}, kGroupDiv,
             kDivEnd);
  // Outside help an example is a hanging block; inside help both x-g rows fall to their empty
  // forms and the text stays in the block that help opened. The flag must have the same value at
  // both ends of an x-g for the divs to balance.
  b.Add({.key = "x-g", .requireFlags = kOutsideHelp, .action = {.text = kHangingDiv}});
  b.Tag("x-g");
  b.Add({.key = "/x-g", .requireFlags = kOutsideHelp, .action = {.text = kDivEnd}});
  b.Tag("/x-g");
  b.Elements({"x"}, "<span style=\"font-style: italic;\">", kSpanEnd);
  b.Elements({"cl"}, "<span style=\"font-weight: bold;\">", kSpanEnd);
  b.Tag("qt", {.text = "<div style=\"padding-left: 1em; text-indent: -1em; background-color: "
                       "#D0EBFF; \">",
               .setFlags = kInsideQt});
  b.Tag("/qt", {.text = kDivEnd, .clearFlags = kInsideQt});
  // In a qt, gl is a small-caps block closed by a div end; elsewhere it is a span that resets the
  // slant. The conditional "/gl" row repeats the test, because the closing tag alone does not tell
  // which form was opened.
  b.Add({.key = "gl", .requireFlags = kInsideQt,
         .action = {.text = "<div style=\"font-variant: small-caps;\">"}});
  b.Tag("gl", {.text = "<span style=\"font-style: normal;\">"});
  b.Add({.key = "/gl", .requireFlags = kInsideQt, .action = {.text = kDivEnd}});
  b.Tag("/gl", {.text = kSpanEnd});
  b.Add({.key = "ei", .requireFlags = kInsideQt,
         .action = {.text = "<div style=\"font-style: italic; \">"}});
  b.Tag("ei", {.text = "<span style=\"font-weight: bold; font-style: italic; \">"});
  b.Add({.key = "/ei", .requireFlags = kInsideQt, .action = {.text = kDivEnd}});
  b.Tag("/ei", {.text = kSpanEnd});
}

// Among these styles only dr carries marks: its text is harvested as a derived word and not as a
// keyword.
void DerivedWordsAndStyles(IdmRowBuilder& b) {
  b.Elements({"xh", "unxh"}, "<span style=\"color: #95081F; font-weight: bold; \">", kSpanEnd);
  b.Elements({"z_xr", "z_gr_br"}, "<span style=\"color: #626426;\">", kSpanEnd);
  b.Elements({"db"}, "<span style=\"font-weight: bold;\">", kSpanEnd);
  b.Elements({"guide_dt"}, "<span style=\"font-weight: bold; font-style: italic; \">", kSpanEnd);
  b.Elements({"wx", "unwx"}, "<strike>", "</strike>");
  b.Elements({"dr-g"}, "<div>", kDivEnd);
  b.Tag("dr", {.text = kBlueBoldTightSpan, .markBefore = IdmMarker::kDrvOpen});
  b.Tag("/dr", {.text = kSpanEnd, .markAfter = IdmMarker::kDrvClose});
  b.Elements({"dre", "zd", "z_n", "a", "sym"}, kBlueBoldTightSpan, kSpanEnd);
  b.Elements({"co"}, kBlueSpan, kSpanEnd);
  b.Elements({"z_gr"}, "<span style=\"color: #626426; font-weight: bold;\">", kSpanEnd);
  b.Elements({"xp", "z_sym"}, "<span style=\"color: #626426; font-style: italic;\">", kSpanEnd);
  b.Elements({"z_sub"}, "<sub>", "</sub>");
  b.Silent({"z_spc_pre", "z_spc_post", "dab", "z_xh_eb"});
  b.Dropped({"guide_dt/", "gr/"});
}

void DefinitionsAndBlocks(IdmRowBuilder& b) {
  b.Elements({"ve"}, kBlueBoldTightSpan, kSpanEnd);
  b.Elements({"def_block"}, kHangingDiv, kDivEnd);
  b.Elements({"block-g"},
             "<div style=\"background-color: #BACAD3; padding-left: 1em; font-weight:bold; \">",
             kDivEnd);
  b.Elements({"z_p_in_p-g"}, "<span style=\"font-weight: bold;\">", kSpanEnd);
  b.Elements({"z_g", "it"}, "<i>", "</i>");
  b.Elements({"z_r"}, kOliveItalicSpan, kSpanEnd);
  b.Elements({"z_r_er"}, "<span style=\"color: black; font-style: normal; \">", kSpanEnd);
  b.Elements({"itb"}, "<span style=\"font-style: italic; font-weight: bold; \">", kSpanEnd);
  b.Elements({"z_sup"}, "<sup>", "</sup>");
  b.Elements({"z_xr_ei"}, kItalicSpan, kSpanEnd);
  // Nothing is written at the start and a blank at the end, which keeps the element's text apart
  // from what follows.
  b.Elements({"ar"}, {}, " ");
  b.Silent({"z_psym", "z", "d", "da", "dc", "dh", "fr", "tm", "vr", "ait", "aitb", "eh", "zn",
            "z_p", "qi", "esu", "vti"});
  b.Dropped({"block-g/", "g/", "r/", "s/", "x/", "il/", "ill/", "set/", "clear/", "zp/",
                 "zp_key/", "zp_dr-g/", "hs/", "fr/", "pt/", "ei/"});
}

// Unlike the other groups, the table rows pass the entry's own tags on, so attributes such as
// spans over several columns can reach the page.
void TablesAndEtymology(IdmRowBuilder& b) {
  // The entry's table markup is copied, without event handlers or script URLs.
  for (std::string_view name : {"table", "th", "tr", "td"}) {
    b.Tag(name, {.copyTag = true});
    b.Tag(b.Closing(name), {.copyTag = true});
  }
  // An empty cell is copied as well; dropping it would move the later cells of its row one column
  // to the left.
  b.Tag("td/", {.copyTag = true});
  b.Elements({"vp"}, kBlueSpan, kSpanEnd);
  b.Tag("vt", {.text = "<span style=\"color: #0069B9; font-style: italic; font-weight: bold; \">",
               .markAfter = IdmMarker::kInfOpen});
  b.Tag("/vt", {.text = kSpanEnd, .markBefore = IdmMarker::kInfClose});
  b.Silent({"vphdr", "vptxt"});
  b.Dropped({"vp-g/"});
  b.Elements({"etymology"}, "<span style=\"font-size: small; \">", kSpanEnd);
  b.Elements({"lang"}, "<span style=\"font-size: medium; \">", kSpanEnd);
  b.Tag("ff", {.custom = EtymologyForm});
  b.Tag("/ff", {.text = kSpanEnd});
}

// The help rows here steer the x-g rows in KeywordsAndBlocks through a flag. Their order in the
// table does not matter for that, since the flag changes as the tags are met in the entry.
void EtymologyThesaurusHelp(IdmRowBuilder& b) {
  b.Elements({"etym_tr", "syn"}, kBlueSpan, kSpanEnd);
  b.Silent({"etym", "etym_i", "etym_q", "xg", "htr", "hm-g", "sense", "n", "zvp", "sedev", "sc",
            "thesaurus", "z_r_it", "cl-g", "n0-g", "z_taboo", "z_gr_ro", "unbox", "patterns"});
  b.Dropped({"etym_q/", "xs/", "vp/", "syn/", "zp_help/", "cl/", "opp/", "np/"});
  b.Elements({"syn-g"}, "<div style=\"padding-left: 2em; background-color: #F2E6D2; \">", kDivEnd);
  b.Elements({"eb"}, kBoldSpan, kSpanEnd);
  b.Elements({"hh"}, "<div style=\"font-variant: small-caps; font-weight: bold; \">", kDivEnd);
  b.Elements({"z_g_it", "z_s", "z_a", "z_il"}, kOliveItalicSpan, kSpanEnd);
  b.Elements({"z_synsep2"}, "<span style=\"color: #626426; \">", kSpanEnd);
  // For help holding an x-g, the flag is cleared here, x-g and its end write nothing, and "/help"
  // closes the one div and sets the flag again.
  b.Tag("help", {.text = kHangingDiv, .clearFlags = kOutsideHelp});
  b.Tag("/help", {.text = kDivEnd, .setFlags = kOutsideHelp});
  b.Elements({"x_in_cl_g"}, kHangingDiv, kDivEnd);
  b.Elements({"opp"}, "<span style=\"color: #930822; \">", kSpanEnd);
  b.Elements({"z_gr_it", "unx", "unei"}, kItalicSpan, kSpanEnd);
  b.Elements({"title"}, "<div style=\"font-size: 110%; font-weight: bold; \">", kDivEnd);
  b.Elements({"subhead"}, "<div style=\"font-size: 110%; \">", kDivEnd);
  b.Elements({"para"}, "<div>", kDivEnd);
}

// Two marked pairs stand among plain styles: pv texts become keywords, while if texts are kept out
// of them.
void InflectionsKeywordsWordFamilies(IdmRowBuilder& b) {
  b.Elements({"unsyn", "arbd1", "unfm", "dhb", "uncl", "unebi"}, kBoldSpan, kSpanEnd);
  b.Elements({"althead"}, "<div style=\"font-variant: small-caps; \">", kDivEnd);
  b.Tag("if", {.text = kBoldBlueSpan, .markBefore = IdmMarker::kInfOpen});
  b.Tag("/if", {.text = kSpanEnd, .markAfter = IdmMarker::kInfClose});
  b.Elements({"sd"}, "<div style=\"font-variant: small-caps; color: #0069B9; \">", kDivEnd);
  b.Elements({"z_gi", "z_wfp"}, kItalicSpan, kSpanEnd);
  b.Tag("pv", {.text = kBoldBlueSpan, .markBefore = IdmMarker::kKeyOpen});
  b.Tag("/pv", {.text = kSpanEnd, .markAfter = IdmMarker::kKeyClose});
  b.Elements({"xs"}, "<span style=\"font-size: small; \">", kSpanEnd);
  b.Elements({"cc", "wfw"}, kBoldBlueSpan, kSpanEnd);
  b.Elements({"wfw-g", "np"}, "<div>", kDivEnd);
  b.Elements({"arit1", "ungi"}, kOliveItalicSpan, kSpanEnd);
  b.Elements({"sn"}, kHangingDiv, kDivEnd);
  b.Elements({"xhm"}, "<sup>", "</sup>");
  b.Elements({"di"}, "<span style=\"font-style: italic; font-weight: bold; \">", kSpanEnd);
  b.Elements({"ungl"}, "<span style=\"font-style: normal; \">", kSpanEnd);
  b.Elements({"collsubhead"}, "<div style=\"padding-top: 1em; \">", kDivEnd);
  b.Silent({"z_xsym", "ifs-g", "if-g", "sd-g", "fm", "cm", "u", "ud", "z_vs-g", "pvp-g", "dhs",
            "dst", "guide_infobox", "wf-g", "wfo", "gentry", "tarial", "langbanksubhead"});
  b.Dropped({"gi/", "zp_pv-g/", "guide_infobox/", "wfp/", "ungi/"});
}

// The w_in_ family: every tag name that begins so. No exact name does, so
// the rows may stand anywhere; after the named rows, a closing tag's own row
// is tried first.
void SmallSpanFamily(IdmRowBuilder& b) {
  // Prefix rows take any ending, so "w_in_a" and "w_in_b" both open the small span. The closing
  // form begins with a slash and therefore needs its own prefix.
  b.Add({.match = IdmMatch::kNamePrefix, .key = "w_in_",
         .action = {.text = "<span style=\"font-size:small; \">"}});
  b.Add({.match = IdmMatch::kNamePrefix, .key = "/w_in_", .action = {.text = kSpanEnd}});
}

// Last in the table: the media rows (the conditional ones fall through to
// the red tag when their text is missing).
void MediaAndPictures(IdmRowBuilder& b) {
  // The tag must say that it is a sound before Sound looks at its resource. Without this condition
  // the American default would turn every self-closing Media tag into a sound link.
  b.Add({.key = "Media/", .contains = "type=\"sound\"", .action = {.custom = Sound}});
  b.Add({.key = "Media/", .contains = "thumb_resource=\"thumb\"", .action = {.custom = Thumbnail}});
  b.Add({.key = "Media", .contains = "resource=\"pic\"", .action = {.text = "<div>"}});
  b.Tag("/Media", {.text = kDivEnd});
  b.Tag("img/", {.custom = SkinImage});
}

const IdmRowBuilder& Builder() {
  // The rows are built on the first call and shared by all later ones. They do not change
  // afterwards, and what differs between calls is kept in the IdmRenderCall.
  static const IdmRowBuilder builder = [] {
    IdmRowBuilder b;
    HeadwordBlock(b);
    VariantsAndInflections(b);
    SidePanels(b);
    PronunciationsAndParagraphs(b);
    KeywordsAndBlocks(b);
    DerivedWordsAndStyles(b);
    DefinitionsAndBlocks(b);
    TablesAndEtymology(b);
    EtymologyThesaurusHelp(b);
    InflectionsKeywordsWordFamilies(b);
    SmallSpanFamily(b);
    MediaAndPictures(b);
    return b;
  }();
  return builder;
}

}  // namespace

// Gives out the very rows the rule table is made from. The reference stays valid while the program
// runs, because the builder is a static object.
const std::vector<IdmRule>& Oald8RuleRows() { return Builder().rows; }

const IdmRuleTable& Oald8Rules() {
  // The rows are fetched while the table is being made, so the builder is finished first and, as
  // statics go in reverse order, destroyed after the table.
  static const IdmRuleTable table(Oald8RuleRows(), IdmFallback::kRedEscaped);
  return table;
}

void RenderOald8Entry(std::string_view entryXml, std::string& html, IdmMode mode,
                      std::string_view code, const Oald8RenderContext& context) {
  // The copy lives until this function returns and so outlasts the run, during which ContextOf
  // reads it through call.state.
  Oald8RenderContext local = context;
  IdmRenderCall call(Oald8Rules(), html, mode, code);
  call.state = &local;
  // State and flags must be in place before Run, because the rows test them from the first tag on.
  // A new call starts from these values, so nothing carries over from one entry to the next.
  call.flags = kInitialFlags | (mode == IdmMode::kIndexMarker ? kMarking : 0);
  call.Run(entryXml);
  // The keyword harvest reads the body alone.
  if (mode != IdmMode::kIndexMarker) call.out.AppendNamedBuffersToMain(kOald8PanelOrder);
}
