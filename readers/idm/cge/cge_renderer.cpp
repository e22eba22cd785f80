/*
 * Turns one page of markup into HTML by running its tokens through a single ordered rule table,
 * which is built on first use and then shared by later calls. The small builder functions append
 * rows to that table; a row either writes fixed text, changes state, copies the tag, makes a sound
 * link or calls one of the custom functions. What a closing tag writes depends on state left by
 * earlier tags: one flag for Char and one pending text for Para. Neither is a stack, so nested
 * elements overwrite each other's state. That state belongs to one call, so each page starts
 * fresh.
 */
#include "readers/idm/cge/cge_renderer.h"

#include <initializer_list>
#include <string>

#include "dictionary/media_links.h"
#include "readers/base/markup_filter.h"
#include "readers/base/markup_safety.h"
#include "readers/idm/render/idm_attribute.h"

namespace {

constexpr std::string_view kSpanEnd = "</span>";
constexpr std::string_view kGreenBoldSpan = "<span style=\"color: #00ab39; font-weight: bold; \">";
constexpr std::string_view kItalicSpan = "<span style=\"font-style: italic; \">";
constexpr std::string_view kBoldSpan = "<span style=\"font-weight: bold; \">";
constexpr std::string_view kBoldItalicSpan = "<span style=\"font-style: italic; font-weight: bold; \">";
// The negative indent cancels the margin for the first line: it starts at 1em - 1em = 0, and the
// lines after it at 1em.
constexpr std::string_view kHangingParagraph1 = "<p style=\"margin-left:1em; text-indent: -1em; \">";
constexpr std::string_view kBoxOpen =
    "<p><table width=\"100%\" bordercolor=\"#00FF00\" border=\"1\" rules=\"none\"><tr><td>";
constexpr std::string_view kBoxClose = "</td></tr></table></p>";
// The first line starts at 4em - 3em = 1em, leaving room for the sound button, and wrapped lines
// at 4em, level with the plain form below.
constexpr std::string_view kExampleHanging =
    "<div style=\"font-style:italic; padding-left:4em; text-indent:-3em; \">";
constexpr std::string_view kExamplePlain = "<div style=\"font-style:italic; padding-left:4em; \">";

// A Char start tag's styles, in the order the token is searched for their
// class texts: a longer class text stands before the shorter one it holds.
// An empty span opens nothing, and the closing Char then writes nothing.
struct CharStyle {
  // Looked for in the whole tag, not just in its class value, and case counts: an id of
  // "_Text_Italic" makes the text italic too.
  std::string_view contains;
  std::string_view span;
};
// Moving a row can change the output. "_03_Main_Text_Bold_Green" holds "_Text_Bold_Green",
// "_Text_Bold" and "_Green"; the first of these in the table wins, so it comes out bold and green.
// With "_Text_Bold" in front it would lose its colour.
constexpr CharStyle kCharStyles[] = {
    {"_Head_Italic", kItalicSpan},
    {"_Text_Italic", kItalicSpan},
    {"_Text_BoldItalic_Green", "<span style=\"color: #00ab39; font-style: italic; font-weight: bold; \">"},
    {"_Text_BoldItalic_Underline",
     "<span style=\"font-style: italic; font-weight: bold; text-decoration: underline; \">"},
    {"_Text_BoldItalic", kBoldItalicSpan},
    {"_Text_Bold_Green", "<span style=\"font-weight: bold; color: #00ab39; \">"},
    {"_Text_Bold", kBoldSpan},
    {"_Text_Rom_StrikeThrough", "<span style=\"font-style: normal; text-decoration: line-through; \">"},
    {"_Text_Rom", "<span style=\"font-style: normal; \">"},
    {"_Italic", kItalicSpan},
    {"_Green", "<span style=\"color: #00ab39; \">"},
    {"_A-Z_White", "<span style=\"background-color: #00ab39; color: white; font-weight: bold; \">"},
    // The arrow (U+27A1) stands inside the green span, before the text.
    {"_Arrow", "<span style=\"color: #00ab39; font-weight: bold; \">\xE2\x9E\xA1"},
    {"_arrow", "<span style=\"color: #00ab39; font-weight: bold; \">\xE2\x9E\xA1"},
    {"_C_Head_Rom", {}},
    {"_Phonetics", {}},
    {"_Phonetic", {}},
    {"_Underline", "<span style=\"text-decoration: underline; \">"},
    {"_SmallCaps", "<span style=\"font-variant:small-caps; \">"},
    {"_Uppercase", "<span style=\"text-transform:uppercase; \">"},
    {"_Table_BoldItalic", kBoldItalicSpan},
    {"_Table_Bold", kBoldSpan},
};

// A Para start tag's classes, in the order the token is searched for them,
// with the block each opens and the text its closing Para writes.
struct ParaClass {
  std::string_view contains;
  // Empty for the example rows, whose opening ExampleParagraph writes, and for classes that need
  // no block.
  std::string_view open;
  std::string_view close;
  bool example = false;  // the opening depends on the token after the tag
};
// Here too the longer text must come first: "_Panel_Text" in front of "_Panel_Text_HangingIndent"
// would take its tags and lose the hanging indent. A row with both texts empty still matters,
// because it replaces the closing text an earlier Para stored.
constexpr ParaClass kParaClasses[] = {
    {"_Glossary", "<p style=\"margin-left:2em; text-indent: -2em; \">", "</p>"},
    {"Text_Indent", "<p style=\"margin-left:2em; \">", "</p>"},
    {"_Example_4mm_Indent2", {}, "</div>", true},
    {"_Example_4mm_HangingIndent", {}, "</div>", true},
    {"_Example_4mm_Ind", {}, "</div>", true},
    {"_Main_Text_FullOut", {}, {}},
    {"_Table_Heads_Black", {}, {}},
    {"_A_HEAD_Rules", {}, {}},
    {"_A-Z_logo_line", "<p>", "</p>"},
    {"_C_Head", "<p style=\"color: #00ab39; font-weight: bold; \">", "</p>"},
    {"_Table_Head_OPENER", "<div style=\"color: #00ab39; font-weight: bold; \">", "</div>"},
    {"_PlusMinus_txt", {}, {}},
    {"_Panel_Text_HangingIndent", kHangingParagraph1, "</p>"},
    {"_Panel_Text", {}, {}},
    {"_Main_Text_HangingIndent", kHangingParagraph1, "</p>"},
    {"_Table_Text", "<p>", "</p>"},
};

// The cast is unchecked, so call.state must already point to a CgeRenderContext; RenderCgePage
// sets it before Run.
const CgeRenderContext& ContextOf(const IdmRenderCall& call) {
  return *static_cast<const CgeRenderContext*>(call.state);
}

// A Char start tag with a style of its own and no known class: a span with
// the tag's attributes (filtered as every copied tag is).
void StyledChar(IdmRenderCall& call) {
  call.scratch.clear();
  // Cutting five characters removes "<Char" or "<char" and keeps the attributes and the end of the
  // tag, so this may only be used on rows with those two names.
  AppendAllowedTag("<span" + std::string(call.token.substr(5)), call.scratch);
  call.out.Append(call.scratch);
}

// An example paragraph hangs its first line when a sound button opens it.
void ExampleParagraph(IdmRenderCall& call) {
  // Just the very next token counts. A blank or line break before the button is a text token of
  // its own and gives the plain form, as does the end of the page.
  call.out.Append(call.cursor.peek(1).starts_with("<button") ? kExampleHanging : kExamplePlain);
}

// A picture of the installed skin, linked as the installed file. Only a
// plain file name is taken, so the link stays in the picture folder.
void Picture(IdmRenderCall& call) {
  if (call.mode == IdmMode::kPlainText) return;
  // The address must stand in the tag exactly as the constant spells it, double quote included;
  // another folder or scheme writes nothing.
  if (call.token.find(kCgePictureSource) == std::string_view::npos) return;
  std::string name;
  if (!GetAttribute(call.token, "src_", name) || !IsSafeMediaName(name)) return;
  std::string path(ContextOf(call).pictureFolder);
  path.append("/").append(name);
  // The scratch buffer is shared by the custom actions and the helpers append to it, so without
  // this the previous tag's text would be written again.
  call.scratch.clear();
  AppendImageTagUtf8(InstalledFileUrl(path), call.scratch);
  call.out.Append(call.scratch);
}

// These rows have no condition and take the name whatever the tag's attributes are. Rows of the
// same name with a condition must therefore be added before them. An empty action makes the tag
// vanish while the text around it stays.
void Rows(std::vector<IdmRule>& r, std::initializer_list<std::string_view> names, IdmAction action) {
  for (std::string_view name : names) r.push_back({.key = name, .action = action});
}

void Markers(std::vector<IdmRule>& r) {
  r.push_back({.match = IdmMatch::kToken, .key = "<?SK W?>"});
  r.push_back({.match = IdmMatch::kToken, .key = "<?SK /W?>"});
}

// A start tag that writes a span leaves the flag alone; one that writes nothing clears it. The
// next closing tag then writes nothing and sets it again. For bold "a", inside it phonetic "b",
// then "c", the inner close is silent and the outer one writes "</span>", giving one balanced span
// around "abc".
void CharStyles(std::vector<IdmRule>& r) {
  for (std::string_view name : {"Char", "char"}) {
    for (const CharStyle& s : kCharStyles) {
      r.push_back({.key = name, .contains = s.contains,
                   .action = s.span.empty() ? IdmAction{.clearFlags = kCgeCharEndWritesSpan}
                                            : IdmAction{.text = s.span}});
    }
    // Reached when no class text matched, so a tag with a known class loses its own style
    // attribute: "_Text_Bold" with a red style is just bold.
    r.push_back({.key = name, .contains = "style=", .action = {.custom = StyledChar}});
    r.push_back({.key = name, .action = {.clearFlags = kCgeCharEndWritesSpan}});
  }
  for (std::string_view name : {"/Char", "/char"}) {
    // Must precede the row without a flag condition, which would otherwise take each closing tag
    // and no span would be closed.
    r.push_back({.key = name, .requireFlags = kCgeCharEndWritesSpan, .action = {.text = kSpanEnd}});
    r.push_back({.key = name, .action = {.setFlags = kCgeCharEndWritesSpan}});
  }
  // A self-closing Char has no closing tag to come, so it must not touch the flag.
  r.push_back({.key = "Char/"});
}

// The key marks go inside the cell, after "<td>" and before "</td>", so they enclose the text
// alone. A_Head and B_Head open a table row but no cell; the number and text elements inside
// supply the cells.
void HeadsAndPanels(std::vector<IdmRule>& r) {
  Rows(r, {"totoro_skolzia_A_Head_comp", "totoro_skolzia_B_Head_comp",
           "/totoro_skolzia_A_Head_comp", "/totoro_skolzia_B_Head_comp"}, {});
  Rows(r, {"A_Head", "B_Head"},
       {.text = "<p><table width=\"100%\"; style=\"background-color: #E0FFE0; color: #006611; "
                "font-weight: bold; \"><tr>"});
  Rows(r, {"/A_Head", "/B_Head"}, {.text = "</tr></table></p>"});
  Rows(r, {"A_HeadText", "B_HeadText", "A_PanelText", "B_PanelText"},
       {.text = "<td>", .markAfter = IdmMarker::kKeyOpen});
  Rows(r, {"/A_HeadText", "/B_HeadText", "/A_PanelText", "/B_PanelText"},
       {.text = "</td>", .markBefore = IdmMarker::kKeyClose});
  Rows(r, {"A_HeadNumber", "B_HeadNumber", "A_PanelNumber", "B_PanelNumber"},
       {.text = "<td align=\"right\">", .markAfter = IdmMarker::kKeyOpen});
  Rows(r, {"/A_HeadNumber", "/B_HeadNumber", "/A_PanelNumber", "/B_PanelNumber"},
       {.text = "</td>", .markBefore = IdmMarker::kKeyClose});
  Rows(r, {"A_HEAD_Rules"},
       {.text = "<table width=\"100%\"; style=\"background-color: #E0FFE0; font-weight: bold; "
                "font-style: italic; \"><tr><td>"});
  Rows(r, {"/A_HEAD_Rules"}, {.text = "</td></tr></table>"});
  // Unlike the heads, a chapter title has no inner cell elements, so it opens the cell itself.
  Rows(r, {"ChapterTitle"},
       {.text = "<table width=\"100%\"; style=\"background-color: #00ab39; color: white; "
                "font-weight: bold; \"><tr><td>",
        .markAfter = IdmMarker::kKeyOpen});
  Rows(r, {"/ChapterTitle"}, {.text = "</td></tr></table>", .markBefore = IdmMarker::kKeyClose});
}

// Each opening Para stores the text for the next closing one. A close does not use it up: after
// one "_Table_Text" paragraph, two closing tags write "</p>" twice.
void Paragraphs(std::vector<IdmRule>& r) {
  for (const ParaClass& c : kParaClasses) {
    r.push_back({.key = "Para", .contains = c.contains,
                 .action = {.text = c.open, .pendingText = c.close, .setPending = kCgeParaCloseSlot,
                            .custom = c.example ? ExampleParagraph : nullptr}});
  }
  // Stores an empty text, so that closing a Para without a known class does not repeat the end of
  // an earlier one.
  r.push_back({.key = "Para", .action = {.setPending = kCgeParaCloseSlot}});
  Rows(r, {"/Para"}, {.writePending = kCgeParaCloseSlot});
  Rows(r, {"Para/", "a", "/a"}, {});
}

void RemainingTags(std::vector<IdmRule>& r) {
  Rows(r, {"br/"}, {});
  r.push_back({.key = "Special/", .contains = "ForcedReturn", .action = {.text = "<br />"}});
  Rows(r, {"Special/"}, {});
  Rows(r, {"A-ZReferenceChapterNumber"}, {.text = kGreenBoldSpan});
  Rows(r, {"/A-ZReferenceChapterNumber"}, {.text = kSpanEnd});
  Rows(r, {"A-ZReferenceChapterText", "/A-ZReferenceChapterText"}, {});
  Rows(r, {"Starbox", "StarboxInPanel"}, {.text = kBoxOpen});
  Rows(r, {"/Starbox", "/StarboxInPanel"}, {.text = kBoxClose});
  // A sound button plays the file its url names from the sound archive.
  r.push_back({.key = "button", .contains = ".mp3",
               .action = {.media = {.kind = IdmMediaKind::kSound, .marker = "_S", .attribute = "url"}}});
  Rows(r, {"button", "/button"}, {});
  // The page's own HTML elements are copied, without handlers, script URLs
  // or loading styles.
  Rows(r, {"span", "/span"}, {.copyTag = true});
  // Has to come before the plain "span/" row, which would drop the picture.
  r.push_back({.key = "span/", .contains = "class=\"img_png\"", .action = {.custom = Picture}});
  Rows(r, {"span/"}, {});
  Rows(r, {"div", "/div", "table", "/table", "tr", "/tr", "td", "/td", "td/", "th", "/th", "b", "/b"},
       {.copyTag = true});
  // HTML reads "<b/>" as an opening tag, so copying it would make the rest of the page bold; the
  // same holds for i, u and span.
  Rows(r, {"b/"}, {});
  Rows(r, {"i", "/i"}, {.copyTag = true});
  Rows(r, {"i/"}, {});
  Rows(r, {"u", "/u"}, {.copyTag = true});
  Rows(r, {"u/"}, {});
  Rows(r, {"sup", "/sup", "sub", "/sub"}, {.copyTag = true});
  Rows(r, {"p"}, {.text = "<div>"});
  Rows(r, {"/p"}, {.text = "</div>"});
  Rows(r, {"totoro_skolzia_Para_comp", "/totoro_skolzia_Para_comp", "totoro_skolzia_Para",
           "/totoro_skolzia_Para", "totoro_skolzia_ChapterTitle_comp",
           "/totoro_skolzia_ChapterTitle_comp", "totoro_skolzia_ChapterTitle",
           "/totoro_skolzia_ChapterTitle", "B_Chapter", "/B_Chapter", "NewBox/", "Nb", "/Nb", "?xml",
           "xml", "/xml"},
       {});
}

}  // namespace

// The order of these calls is the table order, with the two markers first.
const std::vector<IdmRule>& CgeRuleRows() {
  static const std::vector<IdmRule> rows = [] {
    std::vector<IdmRule> r;
    Markers(r);
    CharStyles(r);
    HeadsAndPanels(r);
    Paragraphs(r);
    RemainingTags(r);
    return r;
  }();
  return rows;
}

const IdmRuleTable& CgeRules() {
  static const IdmRuleTable table(CgeRuleRows(), IdmFallback::kDrop);
  return table;
}

void RenderCgePage(std::string_view pageXml, std::string& html, IdmMode mode, std::string_view code,
                   const CgeRenderContext& context) {
  // The copy holds a view, so the caller's folder text must stay alive until Run returns.
  CgeRenderContext local = context;
  IdmRenderCall call(CgeRules(), html, mode, code);
  call.state = &local;
  // Starts set, so a closing Char with no opening before it writes "</span>"; a closing Para in
  // that position writes nothing, as its slot is still empty.
  call.flags = kCgeCharEndWritesSpan;
  call.Run(pageXml);
}
