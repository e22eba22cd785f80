#include "readers/idm/oald7/oald7_renderer.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "common/html_escape.h"
#include "common/markup.h"
#include "dictionary/media_links.h"
#include "dictionary/temp_media.h"
#include "readers/base/markup_filter.h"
#include "readers/base/markup_safety.h"
#include "readers/idm/oald7/oald7_dictionary.h"
#include "readers/idm/render/idm_attribute.h"
#include "readers/idm/render/idm_row_builder.h"

namespace {

// The one pending close of the open numbered group, definition or
// outdented paragraph: p:n-g and p:para assign it, their end tags write it.
constexpr int kPendingClose = 0;

constexpr std::string_view kBlueBold = "<font color=\"#0000FF\"><b>";
constexpr std::string_view kBoldFontEnd = "</b></font>";
constexpr std::string_view kGreenBold = "<font color=\"#008000\"><b>";
constexpr std::string_view kGreen = "<font color=\"#008000\">";
constexpr std::string_view kFontEnd = "</font>";
constexpr std::string_view kSpanEnd = "</span>";
constexpr std::string_view kSmallGreyLabel =
    "<span style=\"font-size: small; font-weight: bold; color: #FFFFFF; background-color: #808080; \">";
constexpr std::string_view kGreyLabel =
    "<span style=\"font-weight: bold; color: #FFFFFF; background-color: #808080; \">";
constexpr std::string_view kRedLabel =
    "<span style=\"font-weight: bold; color: #FFFFFF; background-color: #FF0000; \">";
constexpr std::string_view kSmallCaps = "<span style=\"font-variant: small-caps;\">";

// The box spans and the start of the box element each skips to.
constexpr std::string_view kHelpBox = "<span class=\"helpbox\"";
constexpr std::string_view kHelpStart = "<p:help id=";
constexpr std::string_view kWordFamilyBox = "<span class=\"wfbox\"";
constexpr std::string_view kWordFamilyStart = "<p:wf-g id=";
constexpr std::string_view kEtymologyBox = "<span class=\"etymbox\"";
constexpr std::string_view kEtymologyStart = "<p:etym id=";
constexpr std::string_view kUnBox = "<span class=\"unbox\"";
constexpr std::string_view kUnBoxStart = "<p:unbox id=";

constexpr std::string_view kUkSpeaker = "<span class=\"speakeruk\"";
constexpr std::string_view kUsSpeaker = "<span class=\"speakerus\"";

// The state of one call besides the frame's.
struct Oald7State {
  // The output's length at the open pronunciation (p:i or p:y); none when
  // none is open.
  std::optional<size_t> pronunciationStart;
  // Where the entry's text tokens landed since then, as mark ranges in
  // order: only these are converted, the markup nested links wrote stays.
  std::vector<std::pair<size_t, size_t>> pronunciationTexts;
  std::string pronunciationText;  // scratch of the conversion
  // The image tag of the entry's last picture, written after the body.
  std::string picture;
};

Oald7State& StateOf(IdmRenderCall& call) { return *static_cast<Oald7State*>(call.state); }

// ---- Edits in the middle of the output keep the pronunciation's marks ----------

// A mark after bytes [at, at + length) were removed.
size_t MarkAfterRemoval(size_t mark, size_t at, size_t length) {
  if (mark >= at + length) return mark - length;
  return mark > at ? at : mark;
}

void NoteRemoval(Oald7State& s, size_t at, size_t length) {
  if (s.pronunciationStart) *s.pronunciationStart = MarkAfterRemoval(*s.pronunciationStart, at, length);
  auto& texts = s.pronunciationTexts;
  size_t kept = 0;
  for (auto [from, to] : texts) {
    from = MarkAfterRemoval(from, at, length);
    to = MarkAfterRemoval(to, at, length);
    if (from < to) texts[kept++] = {from, to};
  }
  texts.resize(kept);
}

void RemoveAt(IdmRenderCall& call, size_t at, size_t length) {
  if (!call.out.Replace(at, length, "")) return;
  NoteRemoval(StateOf(call), at, length);
}

bool RemoveSuffix(IdmRenderCall& call, std::string_view text) {
  if (!call.out.RemoveSuffix(text)) return false;
  NoteRemoval(StateOf(call), call.out.Mark(), text.size());
  return true;
}

// ---- Pronunciations ---------------------------------------------------------------

// The text hook, set while a pronunciation is open.
void NoteText(IdmRenderCall& call, size_t from) {
  Oald7State& s = StateOf(call);
  const size_t to = call.out.Mark();
  if (!s.pronunciationTexts.empty() && s.pronunciationTexts.back().second == from) {
    s.pronunciationTexts.back().second = to;
  } else {
    s.pronunciationTexts.emplace_back(from, to);
  }
}

void OpenPronunciation(IdmRenderCall& call) {
  Oald7State& s = StateOf(call);
  s.pronunciationStart = call.out.Mark();
  s.pronunciationTexts.clear();
  call.afterText = NoteText;
}

// The pronunciation's text in IPA, escaped again; what links nested in it
// wrote stays as they wrote it.
void ClosePronunciation(IdmRenderCall& call) {
  Oald7State& s = StateOf(call);
  if (!s.pronunciationStart) return;
  const size_t start = *s.pronunciationStart;
  s.pronunciationStart.reset();
  call.afterText = nullptr;
  const std::string_view written = call.out.CurrentText();
  if (start >= written.size()) {
    s.pronunciationTexts.clear();
    return;
  }
  std::string converted;
  size_t at = start;
  for (auto [from, to] : s.pronunciationTexts) {
    from = std::max(from, start);
    to = std::min(to, written.size());
    if (from >= to || from < at) continue;
    converted.append(written.substr(at, from - at));
    s.pronunciationText.assign(written.substr(from, to - from));
    CVRIDM_OALD7::ConvertPhoneticText(s.pronunciationText);
    AppendEscapedHtml(s.pronunciationText, converted);
    at = to;
  }
  converted.append(written.substr(at));
  s.pronunciationTexts.clear();
  call.out.CutBack(start);
  call.out.Append(converted);
}

// p:core hides the token that follows it.
void SkipNextToken(IdmRenderCall& call) { call.cursor.Next(); }

// ---- Keyword terms and groups -------------------------------------------------------

// p:id: a term closed since the last list opened, in a list still open,
// takes this one into its <dt>; otherwise a new <dt> opens.
void OpenKeywordTerm(IdmRenderCall& call) {
  const std::optional<size_t> termEnd = call.out.LastTag(IdmElement::kDt, true);
  const std::optional<size_t> listOpen = call.out.LastTag(IdmElement::kDl, false);
  const std::optional<size_t> listEnd = call.out.LastTag(IdmElement::kDl, true);
  if (termEnd && listOpen && *termEnd > *listOpen && (!listEnd || *listEnd < *listOpen)) {
    RemoveAt(call, *termEnd, std::string_view("</dt>").size());
    call.out.Append(kBlueBold);
  } else {
    call.out.Append("<dt>");
    call.out.Append(kBlueBold);
  }
  call.Mark(IdmMarker::kKeyOpen);
}

void AssignPendingClose(IdmRenderCall& call, std::string_view close) {
  auto& slot = call.pending[kPendingClose];
  slot.clear();
  slot.emplace_back(close);
}

// p:n-g: a numbered group is a one-item list from its number on; an
// unnumbered one is a definition inside one open list, else a new line.
void OpenGroup(IdmRenderCall& call) {
  const std::string_view next = call.cursor.peek(1);
  if (next == "<p:ngnum>") {
    AssignPendingClose(call, "</li></ol>");
    std::string& s = call.scratch;
    s.assign("<ol start=\"");
    const std::string_view number = call.cursor.peek(2);
    if (!AppendNumber(number, s)) AppendEscapedData(number, s);
    s.append("\"><li>");
    call.out.Append(s);
    // <p:ngnum>, the number and the token after it are taken.
    call.cursor.Next();
    call.cursor.Next();
    call.cursor.Next();
    return;
  }
  if (next.starts_with(kHelpBox)) return;
  if (call.out.Balance(IdmElement::kDl) == kElementOneCloseMissing) {
    call.out.Append("<dd>");
    AssignPendingClose(call, "</dd>");
  } else {
    call.out.Append("<br />");
  }
}

// p:para: an outdented paragraph is a list item; one right after another
// continues its list.
void OpenParagraph(IdmRenderCall& call) {
  if (!call.token.starts_with("<p:para outdent=\"y\"")) return;
  call.out.Append(RemoveSuffix(call, "</ul>") ? "<li>" : "<ul><li>");
  AssignPendingClose(call, "</li></ul>");
}

void CloseParagraph(IdmRenderCall& call) {
  auto& slot = call.pending[kPendingClose];
  if (slot.empty()) {
    call.out.Append("<br />");
    return;
  }
  call.out.Append(slot.back());
  slot.clear();
}

// ---- Boxes, symbols, sounds and pictures ----------------------------------------------

// A box span and everything up to its box's start tag are dropped.
template <const std::string_view& kBoxStart>
void SkipToBox(IdmRenderCall& call) {
  call.cursor.SkipToPrefix(kBoxStart);
}

// A dictbats span holds one character of a dingbat font.
void Symbol(IdmRenderCall& call) {
  static constexpr std::pair<std::string_view, std::string_view> kSymbols[] = {
      {"\xC5\x92", "\xE2\x96\xA0"},  // Œ ■
      {"\xC3\x87", "\xE2\x97\x87"},  // Ç ◇
      {"\xC3\xB2", "\xE2\x87\xA8"},  // ò ⇨
      {"'", "\xCB\x88"},             // ' ˈ
      {"%", "\xCB\x8C"},             // % ˌ
      {"\xC5\xA0", "\xE2\x80\xA3"},  // Š ‣
      {"\xC3\xB4", "\xE2\x80\xA3"},  // ô ‣
      {"\xC3\xB5", "\xE2\x97\x86"},  // õ ◆
      {"\xC6\x92", "\xE2\x86\x94"},  // ƒ ↔
  };
  const std::string_view next = call.cursor.peek(1);
  for (const auto& [character, symbol] : kSymbols) {
    if (next == character) {
      call.out.Append(symbol);
      call.cursor.Next();
      return;
    }
  }
}

// The media name of a file attribute; none when the tag has none or its
// value could not name a temp file.
std::optional<std::string> MediaName(std::string_view token, std::string_view attribute,
                                     std::string_view marker) {
  const std::optional<std::string_view> value = AttributeView(token, attribute);
  if (!value || !IsSafeMediaName(*value)) return std::nullopt;
  std::string name;
  name.reserve(marker.size() + value->size());
  name.append(marker).append(*value);
  return name;
}

// A table tag of the entry, as the page filter keeps it: its layout stays,
// handlers, script addresses and anything that loads from elsewhere go.
void CopyTableTag(IdmRenderCall& call) {
  std::string& s = call.scratch;
  s.clear();
  AppendAllowedTag(call.token, s);
  call.out.Append(s);
}

// A speaker span: a link to its sound in place of its content. One that
// ends the entry has no content and writes nothing.
void Sound(IdmRenderCall& call) {
  if (call.cursor.peek(1).empty()) return;
  if (call.mode != IdmMode::kPlainText) {
    const std::string_view marker = call.token.starts_with(kUkSpeaker) ? "_B" : "_A";
    if (const auto name = MediaName(call.token, "path", marker)) call.Media(IdmMediaKind::kSound, *name);
  }
  call.cursor.Next();
}

// An ill span: its picture replaces the one kept for the end of the entry.
void Picture(IdmRenderCall& call) {
  if (call.mode == IdmMode::kPlainText) return;
  const auto name = MediaName(call.token, "src", "_I");
  if (!name) return;
  Oald7State& s = StateOf(call);
  s.picture.clear();
  AppendTempImageTag(call.MediaRefOf(*name), s.picture);
}

// ---- The table -------------------------------------------------------------------------

void HeadwordBlock(IdmRowBuilder& b) {
  b.Dropped({"?xml", "p:entry", "/p:entry", "p:OALD", "/p:OALD", "/p:core", "p:i/", "p:y/",
             "p:pvp-g", "/p:pvp-g", "p:np/"});
  b.Elements({"p:alt"}, kBlueBold, kBoldFontEnd);
  b.Elements({"p:h-g"}, "<div>", "<p></p></div>");
  b.Marked("p:h", "<big><b>", "</b></big>", IdmMarker::kInfOpen, IdmMarker::kInfClose);
  b.Elements({"p:h2", "p:he"}, "<big><b>", "</b></big>");
  b.Elements({"p:hs"}, "<big>", "</big>");
  b.Elements({"p:hm"}, "<sup>", "</sup>");
  b.Tag("p:core", {.custom = SkipNextToken});
  b.Tag("p:i", {.custom = OpenPronunciation});
  b.Tag("p:y", {.custom = OpenPronunciation});
  b.Tag("/p:i", {.custom = ClosePronunciation});
  b.Tag("/p:y", {.custom = ClosePronunciation});
  b.Elements({"p:p-g", "p:pv-g"}, "<p>", "</p>");
}

void KeywordTermsAndGroups(IdmRowBuilder& b) {
  b.Elements({"p:id-g"}, "<dl>", "</dl>");
  b.Tag("p:id", {.custom = OpenKeywordTerm});
  b.Tag("/p:id", {.text = "</b></font></dt>", .markBefore = IdmMarker::kKeyClose});
  b.Tag("p:n-g", {.custom = OpenGroup});
  b.Tag("/p:n-g", {.popPending = kPendingClose});
  b.Dropped({"p:n-g/"});
}

void InlineStyles(IdmRowBuilder& b) {
  b.Elements({"p:sd-g"}, "<div>", "</div>");
  b.Elements({"p:sd"}, kGreenBold, kBoldFontEnd);
  b.Elements({"p:zgct"}, "<small>", "</small>");
  b.Elements({"p:x"}, "<i>", "</i>");
  b.Elements({"p:xw"}, "<b>", "</b>");
  b.Elements({"p:pos", "p:it", "p:it2", "p:gi", "p:ei"}, "<i>", "</i>");
  b.Elements({"p:cl", "p:bpt"}, "<b>", "</b>");
  b.Silent({"p:z", "p:z2", "p:zpt", "p:d", "p:dc", "p:u", "p:ud", "p:gr"});
  b.Dropped({"p:x/", "p:cl/"});
}

void BoldItalicAndGreen(IdmRowBuilder& b) {
  b.Elements({"p:fm", "p:dhb"}, "<b>", "</b>");
  b.Elements({"p:itpt"}, "<i>", "</i>");
  b.Marked("p:if", kGreenBold, kBoldFontEnd, IdmMarker::kInfOpen, IdmMarker::kInfClose);
  b.Elements({"p:geo", "p:subj", "p:reg"}, kGreen, kFontEnd);
  b.Silent({"p:cm", "p:cm2", "p:fkpt"});
}

void BlueBoldWithMarks(IdmRowBuilder& b) {
  b.Marked("p:v", kBlueBold, kBoldFontEnd, IdmMarker::kKeyOpen, IdmMarker::kKeyClose);
  b.Elements({"p:v-id"}, kBlueBold, kBoldFontEnd);
  b.Marked("p:pv", kBlueBold, kBoldFontEnd, IdmMarker::kKeyOpen, IdmMarker::kKeyClose);
  b.Elements({"p:v-pv"}, kBlueBold, kBoldFontEnd);
  b.Marked("p:vc", kBlueBold, kBoldFontEnd, IdmMarker::kInfOpen, IdmMarker::kInfClose);
  b.Marked("p:vs", kBlueBold, kBoldFontEnd, IdmMarker::kInfOpen, IdmMarker::kInfClose);
  b.Elements({"p:ve", "p:cf"}, kBlueBold, kBoldFontEnd);
}

void InlineStyledAndSkipped(IdmRowBuilder& b) {
  b.Elements({"p:ab", "p:sym"}, kBlueBold, kBoldFontEnd);
  b.Elements({"p:xp"}, "<font color=\"#FF0000\"><i>", "</i></font>");
  b.Elements({"p:gl"}, "<span style=\"font-variant:normal; font-style:normal; font-weight:normal;\">",
             kSpanEnd);
  b.Elements({"p:zgpl"}, "<small>", "</small>");
  b.Elements({"p:pit"}, kGreen, kFontEnd);
  b.Elements({"p:cc"}, kBlueBold, kBoldFontEnd);
  b.Elements({"p:co"}, "<font color=\"#00C0C0\"><b>", kBoldFontEnd);
  b.Silent({"p:ff", "p:dhs", "p:vs-g", "p:ifs-g", "p:if-g", "p:i-g", "p:ro", "p:ds"});
}

void DerivedWords(IdmRowBuilder& b) {
  b.Elements({"p:dr-g"}, "<p>", "</p>");
  b.Marked("p:dr", kBlueBold, kBoldFontEnd, IdmMarker::kDrvOpen, IdmMarker::kDrvClose);
  b.Elements({"p:dre", "p:v_in_dr-g", "p:vc_in_dr-g", "p:vs_in_dr-g", "p:vc_in_id-g",
              "p:vc_in_pv-g", "p:vs_in_id-g", "p:vs_in_pv-g"},
             kBlueBold, kBoldFontEnd);
}

void SmallCapsStrikeAndRed(IdmRowBuilder& b) {
  b.Elements({"p:xhm"}, "<small><sup>", "</sup></small>");
  b.Silent({"p:q", "p:zq", "p:dh"});
  b.Elements({"p:wx"}, "<strike>", "</strike>");
  b.Elements({"p:eb"}, "<b>", "</b>");
  b.Elements({"p:xr"}, "<font color=\"#FF0000\">", kFontEnd);
  b.Elements({"p:xh"}, "<b><span style=\"font-variant: small-caps;\">", "</span></b>");
  b.Elements({"p:scpt"}, "<span style=\"font-variant: small-caps; \">", kSpanEnd);
  b.Silent({"p:sc", "p:xs"});
}

void LabelsPanelsAndBoxes(IdmRowBuilder& b) {
  b.Elements({"p:revout"}, kSmallGreyLabel, kSpanEnd);
  b.Elements({"p:panel"}, "<p>", "</p>");
  b.Elements({"p:idpanel", "p:pvpanel"}, kRedLabel, kSpanEnd);
  b.TokenPrefix(kHelpBox, {.custom = SkipToBox<kHelpStart>});
  b.Dropped({"/p:help"});
  b.Silent({"p:a"});
  b.Elements({"p:helppanel"}, kSmallGreyLabel, kSpanEnd);
  b.TokenPrefix(kWordFamilyBox, {.custom = SkipToBox<kWordFamilyStart>});
  b.Dropped({"/p:wf-g"});
  b.Elements({"p:wfpanel"}, kGreyLabel, kSpanEnd);
  b.Elements({"p:wfw"}, kBlueBold, kBoldFontEnd);
  b.Elements({"p:wfp"}, "<i>", "</i>");
  b.Elements({"p:wfo"}, kBlueBold, kBoldFontEnd);
  b.TokenPrefix(kEtymologyBox, {.custom = SkipToBox<kEtymologyStart>});
  b.Silent({"p:etym"});
  b.Elements({"p:etympanel"}, kGreyLabel, kSpanEnd);
}

void EtymologyTexts(IdmRowBuilder& b) {
  b.Elements({"p:e_h"}, "<b>", "</b><br />");
  b.Elements({"p:e_i"}, "<font color=\"#0000FF\">", kFontEnd);
  b.Elements({"p:e_n"}, kBlueBold, kBoldFontEnd);
  b.Elements({"p:e_ff"}, "<font color=\"#0000FF\">", kFontEnd);
  b.Elements({"p:e_q"}, "<i>", "</i>");
  b.Elements({"p:e_lang"}, kGreen, kFontEnd);
  b.Elements({"p:e_xr"}, "<font color=\"#FF0000\">", kFontEnd);
  b.Elements({"p:e_xh", "p:e_sc"}, kSmallCaps, kSpanEnd);
  b.Elements({"p:e_hm", "p:e_ehm"}, "<sup>", "</sup>");
  b.Elements({"p:e_xhm"}, "<small><sup>", "</sup></small>");
  b.Tag("/p:e_hm-g", {.text = "<br />"});
  b.Elements({"p:e_sense"}, "<small><b>", "</b></small><br />");
  b.Elements({"p:e_pos"}, "<i>", "</i>");
  b.Elements({"p:e_pv"}, "<font color=\"#00FFFF\">", kFontEnd);
  b.Elements({"p:e_id"}, "<font color=\"#0000FF\"><i>", "</i></font>");
  b.Elements({"p:e_esu"}, "<sup>", "</sup>");
  b.Silent({"p:e_z", "p:e_d", "p:e_tr", "p:e_htr", "p:e_xs", "p:e_xg", "p:e_sedev"});
  b.Dropped({"p:e_xs/", "p:e_hm-g"});
  b.TokenPrefix(kUnBox, {.custom = SkipToBox<kUnBoxStart>});
  b.Dropped({"/p:unbox"});
}

void UnboxContent(IdmRowBuilder& b) {
  b.Elements({"p:unpanel"}, kGreyLabel, kSpanEnd);
  b.Elements({"p:title"}, "<b>", "</b>");
  b.Silent({"p:tarial"});
  b.Elements({"p:unfm", "p:unsyn"}, "<b>", "</b>");
  b.Elements({"p:unx"}, "<i>", "</i>");
  b.Elements({"p:unwx"}, "<strike><i>", "</i></strike>");
  b.Elements({"p:unei"}, "<i>", "</i>");
  b.Elements({"p:unebi"}, "<b>", "</b>");
  b.Elements({"p:ungi"}, "<i>", "</i>");
  b.Dropped({"p:ungi/"});
  b.Silent({"p:ungl"});
  b.Elements({"p:uncl"}, "<b>", "</b>");
  b.Elements({"p:unxh"}, "<b><span style=\"color: #FF0000; font-variant: small-caps;\">",
             "</span></b>");
}

void HeadingsParagraphsAndBreaks(IdmRowBuilder& b) {
  b.Elements({"p:notesym", "p:subhead"}, "<br /><b>", "</b><br />");
  b.Elements({"p:arbd1"}, "<b>", "</b>");
  b.Elements({"p:arit1"}, "<i>", "</i>");
  b.Elements({"p:althead"}, "<b>", "</b><br />");
  b.Tag("p:para", {.custom = OpenParagraph});
  b.Tag("/p:para", {.custom = CloseParagraph});
  b.Silent({"p:patterns"});
  // Only the very token "<br/>" is a line break; every other br/ is dropped.
  b.Add({.match = IdmMatch::kToken, .key = "<br/>", .action = {.text = "<br />"}});
  b.Dropped({"br/"});
}

// Last: inline elements, the entry's table markup (copied through the tag
// filter), the spans, then the fallback shows the tag as text.
void InlineTablesAndSpans(IdmRowBuilder& b) {
  b.Elements({"p:b"}, "<b>", "</b>");
  b.Elements({"p:sub"}, "<sub>", "</sub>");
  b.Elements({"p:sup"}, "<sup>", "</sup>");
  for (std::string_view name : {"table", "th", "tr", "td"}) {
    b.Tag(name, {.custom = CopyTableTag});
    b.Tag(b.Closing(name), {.custom = CopyTableTag});
  }
  b.Tag("td/", {.custom = CopyTableTag});
  b.TokenPrefix("<span class=\"dictbats\"", {.custom = Symbol});
  b.TokenPrefix("<span class=\"exa\"");
  b.TokenPrefix("<span class=\"label\"");
  b.Dropped({"/span"});
  b.TokenPrefix(kUkSpeaker, {.custom = Sound});
  b.TokenPrefix(kUsSpeaker, {.custom = Sound});
  b.TokenPrefix("<span class=\"ill\"", {.custom = Picture});
}

const IdmRowBuilder& Builder() {
  static const IdmRowBuilder builder = [] {
    IdmRowBuilder b;
    HeadwordBlock(b);
    KeywordTermsAndGroups(b);
    InlineStyles(b);
    BoldItalicAndGreen(b);
    BlueBoldWithMarks(b);
    InlineStyledAndSkipped(b);
    DerivedWords(b);
    SmallCapsStrikeAndRed(b);
    LabelsPanelsAndBoxes(b);
    EtymologyTexts(b);
    UnboxContent(b);
    HeadingsParagraphsAndBreaks(b);
    InlineTablesAndSpans(b);
    return b;
  }();
  return builder;
}

}  // namespace

const std::vector<IdmRule>& Oald7RuleRows() { return Builder().rows; }

const IdmRuleTable& Oald7Rules() {
  static const IdmRuleTable table(Oald7RuleRows(), IdmFallback::kEscaped);
  return table;
}

void RenderOald7Entry(std::string_view entryXml, std::string& html, IdmMode mode,
                      std::string_view code) {
  Oald7State state;
  IdmRenderCall call(Oald7Rules(), html, mode, code);
  call.state = &state;
  call.Run(entryXml);
  // A pronunciation still open and a close still pending are dropped.
  if (!state.picture.empty()) {
    call.out.Append("<p>");
    call.out.Append(state.picture);
    call.out.Append("</p>");
  }
}
