#include "readers/idm/ocoll2e/ocoll2e_renderer.h"

#include <string>

#include "common/encoding.h"
#include "common/latin.h"
#include "readers/idm/render/idm_row_builder.h"

namespace {

// One-text slots: the closing of the paragraph left open (the body's first
// one to begin with), and a list's opening held back until its first item.
constexpr int kParagraphClose = 0;
constexpr int kListOpen = 1;

constexpr std::string_view kLargeBold = "<big><b>";
constexpr std::string_view kLargeBoldEnd = "</b></big>";

// ---- Rows that need behaviour of their own -------------------------------------

// A text token that is only a no-break space reference is a plain blank.
void Text(IdmRenderCall& call, std::string_view text) {
  call.out.Append(text == "&#xA0;" ? std::string_view(" ") : text);
}

// <xh>: the keyword mark, then the keyword text that follows, in capitals.
// A tag there is left to the table like any other.
void Keyword(IdmRenderCall& call) {
  call.Mark(IdmMarker::kKeyOpen);
  const std::string_view next = call.cursor.peek(1);
  if (next.empty() || next.front() == '<') return;
  call.cursor.Next();
  std::u16string wide = Utf8ToWide(next);
  call.out.Append(WideToUtf8(ToUpperLatin1Wide(wide)));
}

// <infl>: the group up to "</infl>", shown only to the keyword harvest
// (each inflection between the INF marks, the rest as the entry has it).
void InflectionGroup(IdmRenderCall& call) {
  IdmTokenCursor& cursor = call.cursor;
  if (call.mode != IdmMode::kIndexMarker) {
    cursor.SkipTo("</infl>");
    return;
  }
  for (cursor.Next(); !cursor.AtEnd(); cursor.Next()) {
    const std::string_view t = cursor.current();
    if (t == "<inflection>") call.Mark(IdmMarker::kInfOpen);
    else if (t == "</inflection>") call.Mark(IdmMarker::kInfClose);
    else call.out.Append(t);
    if (t == "</infl>") return;
  }
}

// <title>: dropped with the token after it.
void DropNextToken(IdmRenderCall& call) { call.cursor.Next(); }

// ---- The table -----------------------------------------------------------------------

void HeadwordsListsKeywordsTitles(IdmRowBuilder& b) {
  b.Begins({"<h "}, {.text = kLargeBold, .markAfter = IdmMarker::kInfOpen});
  b.Begins({"</h>"}, {.text = kLargeBoldEnd, .markBefore = IdmMarker::kInfClose});
  // A tag named he, not one whose name only begins so.
  b.Begins({"<he>", "<he/", "<he "}, {.text = kLargeBold});
  b.Begins({"</he>"}, {.text = kLargeBoldEnd});
  b.Add({.match = IdmMatch::kToken, .key = "<hm>", .action = {.text = "<sup>"}});
  b.Add({.match = IdmMatch::kToken, .key = "</hm>", .action = {.text = "</sup>"}});
  b.Begins({"<sl-g"});
  b.Begins({"</sl-g>"}, {.text = "</ul>"});
  b.Begins({"<sb-g"}, {.text = "<li>"});
  b.Begins({"</sb-g>"}, {.text = "</li>"});
  b.Begins({"<it"}, {.text = "<i>"});
  b.Begins({"</it"}, {.text = "</i>"});
  b.Begins({"<x>", "<x "}, {.text = "<ul><li><i>"});
  b.Begins({"</x>"}, {.text = "</i></li></ul>"});
  b.Begins({"<v>"}, {.text = "<b>"});
  b.Begins({"</v>"}, {.text = "</b>"});
  b.Begins({"<eb>"}, {.text = "<b>"});
  b.Begins({"</eb>"}, {.text = "</b>"});
  b.Begins({"<xh>"}, {.custom = Keyword});
  b.Begins({"</xh>"}, {.markBefore = IdmMarker::kKeyClose});
  b.Begins({"<z_title>"},
           {.text = "<p><span style=\"font-variant: small-caps; font-weight: bold; color: #FF0000; \">",
            .flushPending = kParagraphClose});
  b.Begins({"</z_title>"}, {.text = "</span></p><ul>"});
}

void PhrasalVerbsListsClosingRows(IdmRowBuilder& b) {
  b.Begins({"<z_pvsym>"}, {.text = "<p><b><font size=\"-1\">", .flushPending = kParagraphClose});
  b.Begins({"</z_pvsym>"}, {.text = "</font></b><br />", .pendingText = "</p>",
                            .setPending = kParagraphClose});
  b.Begins({"<pv>"});
  b.Begins({"</pv>"}, {.flushPending = kParagraphClose});
  b.Begins({"<infl>"}, {.custom = InflectionGroup});
  b.Add({.match = IdmMatch::kToken, .key = "<img src=\"arrow.png\"/>", .action = {.text = "→"}});
  b.Add({.match = IdmMatch::kToken, .key = "<img src=\"bullet.png\"/>"});
  b.Begins({"<lookup", "</lookup>", "<z>", "</z>", "<z_p>", "</z_p>", "<zp_xr/>", "<cl ", "<cl>",
            "</cl>", "<z_sb-g>", "</z_sb-g>", "<z_cl>", "</z_cl>", "<z_clsp>", "</z_clsp>", "<z_g>",
            "</z_g>"});
  b.Begins({"<z_n>"}, {.text = "<b>"});
  b.Begins({"</z_n>"}, {.text = "</b>"});
  b.Begins({"<a>"}, {.text = "<b>"});
  b.Begins({"</a>"}, {.text = "</b>"});
  b.Begins({"<vs>"}, {.text = "<b>"});
  b.Begins({"</vs>"}, {.text = "</b>"});
  b.Begins({"<d>", "</d>", "<pvs-g>", "</pvs-g>", "<qu>", "</qu>", "<vs-g>", "</vs-g>", "<Ref",
            "</Ref>", "<xr ", "</xr>", "<nt>", "</nt>", "<ei>", "</ei>", "<gl>", "</gl>"});
  b.Begins({"<n-g "}, {.text = "<div>"});
  b.Begins({"</n-g>"}, {.text = "</div>"});
  b.Begins({"<r>"}, {.text = "<i>"});
  b.Begins({"</r>"}, {.text = "</i>"});
  b.Begins({"<note ", "<note>", "</note>", "<note_in_", "</note_in_"});
  b.Begins({"<note-g>"}, {.text = "<p>"});
  b.Begins({"</note-g>"}, {.text = "</p>"});
  b.Begins({"<heading>"}, {.text = "<b>"});
  b.Begins({"</heading>"}, {.text = "</b>"});
  b.Begins({"<g ", "<p ", "<x/>"});
  b.Begins({"<title>"}, {.custom = DropNextToken});
  b.Begins({"</title>"});
  b.Begins({"<un>"}, {.pendingText = "<ul>", .setPending = kListOpen});
  b.Begins({"</un>"}, {.text = "</ul>"});
  b.Begins({"<zp_un_cl/>"}, {.text = "<li>", .flushPending = kListOpen});
  b.Begins({"<zp_un_x/>"}, {.text = "</li>"});
  b.Begins({"<ill ref=", "<?xml ", "<?xm-", "<entry ", "</entry>"});
  b.Begins({"<sub>"}, {.text = "<sub>"});
  b.Begins({"</sub>"}, {.text = "</sub>"});
}

const IdmRowBuilder& Builder() {
  static const IdmRowBuilder builder = [] {
    IdmRowBuilder b;
    HeadwordsListsKeywordsTitles(b);
    PhrasalVerbsListsClosingRows(b);
    return b;
  }();
  return builder;
}

}  // namespace

const std::vector<IdmRule>& Ocoll2eRuleRows() { return Builder().rows; }

const IdmRuleTable& Ocoll2eRules() {
  static const IdmRuleTable table(Ocoll2eRuleRows(), IdmFallback::kEscaped);
  return table;
}

void RenderOcoll2eEntry(std::string_view entryXml, std::string& html, IdmMode mode,
                        std::string_view code) {
  IdmRenderCall call(Ocoll2eRules(), html, mode, code);
  call.textAction = Text;
  call.out.Append("<p>");
  call.pending[kParagraphClose].emplace_back("</p>");
  call.Run(entryXml);
}
