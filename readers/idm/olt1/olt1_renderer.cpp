/*
 * Turns the tokens of one thesaurus entry into page HTML by running them through a table of tag
 * beginnings. The entry point at the end splits the entry, moves past the body tag and lets the
 * shared walk apply the rows; two tags have handlers of their own, which read the token cursor,
 * mode and output from the call they are given. Four functions fill the table one after another,
 * and it is built once, on first use. The installed folder reaches the picture code through the
 * call's state pointer, which must be set before the walk starts.
 */
#include "readers/idm/olt1/olt1_renderer.h"

#include <string>

#include "readers/base/markup_safety.h"
#include "readers/idm/olt1/olt1_dictionary.h"
#include "readers/idm/render/idm_attribute.h"
#include "readers/idm/render/idm_row_builder.h"

namespace {

constexpr std::string_view kLarge = "<font size=\"+1\"><b>";
constexpr std::string_view kLargeEnd = "</b></font>";
constexpr std::string_view kBlueBold = "<font color=\"#0000FF\"><b>";
constexpr std::string_view kFontEnd = "</font>";
constexpr std::string_view kSpanEnd = "</span>";
constexpr std::string_view kRed = "<font color=\"#FF0000\">";
constexpr std::string_view kGreen = "<font color=\"#008000\">";
constexpr std::string_view kMoreMarker = "<br />[+] ";

// The pictures an sk_img names by its "src": the information picture of
// the skin folder, and the two stress pictures shown as their marks.
constexpr std::string_view kInfoPicture = "info_sym_808080.gif";
constexpr std::string_view kPrimaryStressPicture = "blue_pstress.gif";
constexpr std::string_view kSecondaryStressPicture = "blue_sstress.gif";
constexpr std::string_view kPrimaryStress = "ˈ";
constexpr std::string_view kSecondaryStress = "ˌ";

// What the row handlers need beyond the call itself. It holds only a view, so the folder string
// must outlive the rendering.
struct Olt1RenderContext {
  std::string_view sourceFolder;
};

// ---- Rows that need behaviour of their own -----------------------------------

// <infl ...>: the inflected forms, up to the token that begins "</infl>",
// shown only to the keyword harvest (each inflection between the INF marks,
// the rest as the entry has it).
void Inflections(IdmRenderCall& call) {
  IdmTokenCursor& cursor = call.cursor;
  // Nothing of the block is written in the two page modes, commas between the forms included. A
  // block never closed hides the rest of the entry.
  if (call.mode != IdmMode::kIndexMarker) {
    cursor.SkipToPrefix("</infl>");
    return;
  }
  // The loop starts on the infl tag itself, so the harvest output keeps that tag as well as the
  // text between the forms.
  for (; !cursor.AtEnd(); cursor.Next()) {
    const std::string_view t = cursor.current();
    // Only the exact tag is turned into a mark; "<inflection x>" is copied like any other token.
    if (t == "<inflection>") call.Mark(IdmMarker::kInfOpen);
    else if (t == "</inflection>") call.Mark(IdmMarker::kInfClose);
    else call.out.Append(t);
    // Tested after the copy, so the end tag is written too. The ">" in the prefix matters: without
    // it "</inflection>" would end the block at the first form. The cursor stays on the end tag,
    // and the walk goes on after it.
    if (t.starts_with("</infl>")) return;
  }
}

// The information picture from the title's installed skin folder, as a
// file URL; none for a folder whose path could climb out once read.
void InfoPicture(IdmRenderCall& call, std::string_view picture) {
  // The cast relies on RenderOlt1Entry having stored an Olt1RenderContext in the state.
  const auto& context = *static_cast<const Olt1RenderContext*>(call.state);
  std::string path(context.sourceFolder);
  path.append(kOlt1SkinSubfolder).append(picture);
  // The joined path is tested before anything is written, so a refused folder leaves no half-made
  // tag. Dots written as "%2E%2e" or as character references are refused as well.
  if (MayLeaveFolder(path)) return;
  call.scratch.assign("<img src=\"");
  call.scratch.append(InstalledFileUrl(path));
  call.scratch.append("\" align=\"bottom\" />");
  call.out.Append(call.scratch);
}

// <sk_img ...>: the picture its "src" names (or a stress mark), then the
// sound its "file" names (an .mp3, not in plain text; the link is made only
// for a name that can be a temp file).
void SkinImage(IdmRenderCall& call) {
  std::string value;
  // The value is the last part of the attribute's path after "/": "a/b/blue_sstress.gif" compares
  // as "blue_sstress.gif". Any other picture name draws nothing, but the sound below is still
  // looked at.
  if (GetAttribute(call.token, "src", value)) {
    if (value == kInfoPicture) InfoPicture(call, value);
    else if (value == kPrimaryStressPicture) call.out.Append(kPrimaryStress);
    else if (value == kSecondaryStressPicture) call.out.Append(kSecondaryStress);
  }
  // Placed after the picture, so plain text loses the sound link but keeps the stress mark.
  if (call.mode == IdmMode::kPlainText) return;
  // The ending is case-sensitive: "a.MP3" gives no link.
  if (!GetAttribute(call.token, "file", value) || !value.ends_with(".mp3")) return;
  // "_S" is the mark by which the dictionary finds its sound archive, so "snd/a.mp3" is asked for
  // as "_Sa.mp3".
  call.Media(IdmMediaKind::kSound, "_S" + value);
}

// ---- The table: every row tests the beginning of the tag -----------------------

void HeadwordsAndFrame(IdmRowBuilder& b) {
  // Both beginnings are needed: a bare "<h" would also take "<hm>" and "<hs>", while "<h>" alone
  // would miss a tag with attributes.
  b.Begins({"<h>", "<h "}, {.text = kLarge});
  b.Begins({"</h>"}, {.text = kLargeEnd});
  b.Begins({"<hs>"}, {.text = kLarge});
  b.Begins({"</hs>"}, {.text = kLargeEnd});
  b.Begins({"<h2 "}, {.text = kLarge});
  b.Begins({"</h2>"}, {.text = kLargeEnd});
  b.Begins({"<hm>", "<hm "}, {.text = "<sup>"});
  b.Begins({"</hm>"}, {.text = "</sup>"});
  // A row with no text drops the tag and keeps what follows it. Without the row the tag would
  // appear on the page as text.
  b.Begins({"<pos "});
  b.Begins({"<z_p>", "<z_p "}, {.text = "<b><i>"});
  b.Begins({"</z_p>"}, {.text = "</i></b>"});
  b.Begins({"<zp_syn-g ", "<exercise "});
  b.Begins({"<infl "}, {.custom = Inflections});
  b.Begins({"<entry ", "<note entry_guid", "<topic ", "</entry>", "</body>", "</html>"});
}

void KeywordGroupsAndStyles(IdmRowBuilder& b) {
  // No closing character here, so "<zp_sh-g/>" is taken too.
  b.Begins({"<zp_sh-g"});
  b.Begins({"<sh-g "}, {.text = "<div>"});
  b.Begins({"</sh-g>"}, {.text = "<p></p></div>"});
  // The marks sit inside the styling, next to the word: in index-marker mode "<sh>key</sh>" gives
  // the font tags, the open mark, "key", the close mark, then the end tags. Moving them outward
  // would put markup into the keyword.
  b.Begins({"<sh>", "<sh "}, {.text = kBlueBold, .markAfter = IdmMarker::kKeyOpen});
  b.Begins({"</sh>"}, {.text = "</font></b>", .markBefore = IdmMarker::kKeyClose});
  b.Begins({"<z>", "<z ", "</z>"});
  b.Begins({"<z_it>"}, {.text = "<i>"});
  b.Begins({"</z_it>"}, {.text = "</i>"});
  b.Begins({"<x>", "<x "}, {.text = "<i>"});
  b.Begins({"</x>"}, {.text = "</i>"});
  // Start and end tag each give a break, so a definition stands on lines of its own.
  b.Begins({"<d>", "</d>"}, {.text = "<br />"});
  b.Begins({"<eb>"}, {.text = "<b>"});
  b.Begins({"</eb>"}, {.text = "</b>"});
  b.Begins({"<ei>"}, {.text = "<i>"});
  b.Begins({"</ei>"}, {.text = "</i>"});
  b.Begins({"<u>", "</u>"});
  b.Begins({"<cm>", "<cm "}, {.text = "<i>"});
  b.Begins({"</cm>"}, {.text = "</i>"});
  b.Begins({"<hwd>", "</hwd>"});
  b.Begins({"<gl>"}, {.text = "<span style=\"font-style:normal; font-weight:normal; \">"});
  b.Begins({"</gl>"}, {.text = kSpanEnd});
  b.Begins({"<gr ", "<z_gr ", "<z_gr>", "</z_gr>", "<r ", "<zp_d ", "<z_r>", "</z_r>"});
  b.Begins({"<z_r_it>"}, {.text = kGreen});
  b.Begins({"</z_r_it>"}, {.text = kFontEnd});
  b.Begins({"<revout>", "<revout "},
           {.text = "<span style=\"font-size: small; font-weight: bold; color: #FFFFFF; "
                    "background-color: #808080; \">"});
  b.Begins({"</revout>"}, {.text = kSpanEnd});
  b.Begins({"<hh>"}, {.text = "<span style=\"font-variant: small-caps; font-weight: bold; \">"});
  b.Begins({"</hh>"}, {.text = kSpanEnd});
  // The two elements share their rows, so "<er>w</en>" still comes out closed.
  b.Begins({"<er>", "<en>"}, {.text = "<span style=\"font-variant: small-caps;\">"});
  b.Begins({"</er>", "</en>"}, {.text = kSpanEnd});
  b.Begins({"<wx>"}, {.text = "<strike>"});
  b.Begins({"</wx>"}, {.text = "</strike>"});
}

void ExamplesReferencesPicturesSounds(IdmRowBuilder& b) {
  b.Begins({"<xel-g>"}, {.text = kMoreMarker});
  b.Begins({"</xel-g>"});
  b.Begins({"<help "}, {.text = kMoreMarker});
  b.Begins({"</help>"});
  // Only the empty form breaks the line; the form with attributes is dropped by the next row.
  b.Begins({"<zp_help/>"}, {.text = "<br />"});
  b.Begins({"<zp_help "});
  b.Begins({"<xr-g>", "<xr-g "}, {.text = "<br />"});
  b.Begins({"</xr-g>", "<xr ", "<xr>", "</xr>"});
  b.Begins({"<xw>"}, {.text = "<font color=\"#FF0000\"><b>"});
  b.Begins({"</xw>"}, {.text = "</b></font>"});
  b.Begins({"<xp>"}, {.text = "<font color=\"#FF0000\"><i>"});
  b.Begins({"</xp>"}, {.text = "</i></font>"});
  b.Begins({"<xh>"}, {.text = "<span style=\"font-variant: small-caps; color: #FF0000; \">"});
  b.Begins({"</xh>"}, {.text = kSpanEnd});
  b.Begins({"<xs>"}, {.text = "<font color=\"#FF0000\" size=\"-1\">"});
  b.Begins({"</xs>"}, {.text = kFontEnd});
  b.Begins({"<z_xr>"}, {.text = kRed});
  b.Begins({"</z_xr>"}, {.text = kFontEnd});
  b.Begins({"<dr-g>", "<dr-g "}, {.text = "<br />"});
  b.Begins({"</dr-g>", "<z_drsym>", "</z_drsym>", "<i-g>", "<i-g ", "</i-g>", "<i ", "</i>", "<y ",
            "</y>"});
  b.Begins({"<sk_img "}, {.custom = SkinImage});
  b.Begins({"<ifs-g>", "<ifs-g ", "</ifs-g>", "<if-g>", "</if-g>"});
  b.Begins({"<if ", "<if>"}, {.text = "<font color=\"#00C0C0\"><b>"});
  b.Begins({"</if>"}, {.text = "</b></font>"});
  b.Begins({"<g ", "<z_g>", "<z_g ", "</z_g>"});
  b.Begins({"<z_g_it>"}, {.text = kGreen});
  b.Begins({"</z_g_it>"}, {.text = kFontEnd});
}

void SynonymsPatternsTables(IdmRowBuilder& b) {
  b.Begins({"<il "});
  b.Begins({"<z_il>"}, {.text = "<i>"});
  b.Begins({"</z_il>"}, {.text = "</i>"});
  b.Begins({"<s "});
  b.Begins({"<z_s>"}, {.text = kGreen});
  b.Begins({"</z_s>"}, {.text = kFontEnd});
  b.Begins({"<vs-g>", "<vs-g ", "</vs-g>"});
  b.Begins({"<v>", "<v "}, {.text = kBlueBold, .markAfter = IdmMarker::kKeyOpen});
  b.Begins({"</v>"}, {.text = "</b></font>", .markBefore = IdmMarker::kKeyClose});
  // Looks like a keyword group but carries no marks, so index-marker mode does not bracket the
  // word as a keyword.
  b.Begins({"<syn "}, {.text = kBlueBold});
  b.Begins({"</syn>"}, {.text = "</font></b>"});
  b.Begins({"<syn-g "}, {.text = "<p>"});
  b.Begins({"</syn-g>"}, {.text = "</p>"});
  b.Begins({"<zp_d/>"});
  b.Begins({"<pat-g "}, {.text = "<p><font color=\"#000080\">"});
  // Left open at the end, so "</pat-gx a>" closes the pattern as well.
  b.Begins({"</pat-g"}, {.text = "</font></p>"});
  b.Begins({"<x_in_cl-g>", "<x_in_cl-g ", "<x_in_cl-g/>", "</x_in_cl-g>", "<z_blue>", "</z_blue>",
            "<cl-g>", "</cl-g>"});
  b.Begins({"<cl_in_x>"}, {.text = "<b>"});
  b.Begins({"</cl_in_x>"}, {.text = "</b>"});
  b.Begins({"<cl_in_x/>"});
  b.Begins({"<z_pat>"}, {.text = "<b>"});
  b.Begins({"</z_pat>"}, {.text = "</b>"});
  b.Begins({"<zp_x/>"}, {.text = "<br />"});
  // The entry's table markup is copied, without event handlers or script URLs.
  b.Begins({"<table>", "<table "}, {.copyTag = true});
  b.Begins({"</table>"}, {.copyTag = true});
  b.Begins({"<tr>", "<tr "}, {.copyTag = true});
  b.Begins({"</tr>"}, {.copyTag = true});
  b.Begins({"<td>", "<td ", "<td/>"}, {.copyTag = true});
  b.Begins({"</td>"}, {.copyTag = true});
  // Column tags are dropped even inside a copied table; only table, tr and td tags are carried
  // over.
  b.Begins({"<zp_ars-g ", "<colgroup>", "</colgroup>", "<col ", "<zblue>", "</zblue>", "<z_gr_ro>",
            "</z_gr_ro>", "<z_gr_it>", "</z_gr_it>", "<rsh>", "</rsh>", "<n0-g>", "</n0-g>"});
  b.Begins({"<ab>"}, {.text = kBlueBold});
  b.Begins({"</ab>"}, {.text = "</b></font>"});
  b.Begins({"<xhm>"}, {.text = "<sup>"});
  b.Begins({"</xhm>"}, {.text = "</sup>"});
  b.Begins({"<x/>", "<z_vsg>", "</z_vsg>", "<?xm-replace_text "});
  // Written anew, not copied, and only for the bare tag: "<sup x="1">" is shown as text.
  b.Begins({"<sup>"}, {.text = "<sup>"});
  b.Begins({"</sup>"}, {.text = "</sup>"});
}

// The order of the four calls is the table order. The builder is a function-local static, so
// references to its rows stay valid after the call.
const IdmRowBuilder& Builder() {
  static const IdmRowBuilder builder = [] {
    IdmRowBuilder b;
    HeadwordsAndFrame(b);
    KeywordGroupsAndStyles(b);
    ExamplesReferencesPicturesSounds(b);
    SynonymsPatternsTables(b);
    return b;
  }();
  return builder;
}

}  // namespace

const std::vector<IdmRule>& Olt1RuleRows() { return Builder().rows; }

// The fallback shows an unmatched tag as escaped text, so a tag that should vanish needs a row of
// its own.
const IdmRuleTable& Olt1Rules() {
  static const IdmRuleTable table(Olt1RuleRows(), IdmFallback::kEscaped);
  return table;
}

// Both the context and the call live on this stack frame, so the state pointer is good for the
// whole walk and no longer.
void RenderOlt1Entry(std::string_view entryXml, std::string& html, IdmMode mode,
                     std::string_view code, std::string_view sourceFolder) {
  Olt1RenderContext context{sourceFolder};
  IdmRenderCall call(Olt1Rules(), html, mode, code);
  call.state = &context;
  call.Tokenize(entryXml);
  // The document's head, and anything before its first exact "<body>",
  // is not shown; without one nothing is.
  IdmTokenCursor& cursor = call.cursor;
  // The current token is tested first because an entry may begin with the body tag. The match is
  // exact: "<body x="1">" does not count, and html is then left as it was.
  if (cursor.current() != "<body>" && !cursor.SkipTo("<body>")) return;
  // No row takes the body tag, so without this step it would be shown as text, as a second one is:
  // "x<body>a<body>b" gives "a", the escaped tag, "b".
  cursor.Next();
  call.RunTokens();
}
