#include "readers/idm/cald3/cald3_renderer.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "common/html_escape.h"
#include "common/markup.h"
#include "common/string_utils.h"
#include "dictionary/media_links.h"
#include "readers/idm/render/idm_attribute.h"

namespace {

constexpr size_t kNpos = std::string_view::npos;

// Flags of one call.
constexpr uint32_t kUkPronSeen = 1u << 0;     // a UK pron wrote its marker
constexpr uint32_t kUsPronSeen = 1u << 1;     // a US pron wrote its marker
constexpr uint32_t kKeySpanPending = 1u << 2; // a phrase's keyword mark waits for "/senseno"

// Pending texts, one value each (set, written, emptied).
constexpr int kPhraseOpenSpan = 0;     // what "phrase" opens with
constexpr int kPosBlockClose = 1;      // the "</b>" a part-of-speech block owes
constexpr int kCollocationItemOpen = 2;
constexpr int kCollocationItemClose = 3;

// Named buffers: the panels cut out of the page and the thumbnail.
constexpr std::string_view kExtraExamplesPanel = "extra_examples";
constexpr std::string_view kLearnerErrorPanel = "learner_error";
constexpr std::string_view kUsageNotePanel = "usage_note";
constexpr std::string_view kCollocationPanel = "collocation";
constexpr std::string_view kPictureBlock = "picture";

// The panel markers written where a panel opens.
constexpr std::string_view kExtraExamplesMarker = "[CALD3_EXTRA_EXAMPLES_IN]";
constexpr std::string_view kLearnerErrorMarker = "[CALD3_COMMON_LEARNER_ERROR_IN]";
constexpr std::string_view kUsageNoteMarker = "[CALD3_USAGE_NOTE_IN]";
constexpr std::string_view kCollocationMarker = "[CALD3_COLLOCATION_IN]";

constexpr std::string_view kBr = "<br />";
constexpr std::string_view kSpanEnd = "</span>";
constexpr std::string_view kBluePhrase = "<span style=\"font-weight:bold; color:#0000FF; \">";
constexpr std::string_view kRedPhrase = "<span style=\"font-weight:bold; color:#FF0000; \">";
constexpr std::string_view kGreenPhrase = "<span style=\"font-weight:bold; color:#008000; \">";
constexpr std::string_view kSmallCaps = "<span style=\"font-variant:small-caps; \">";
constexpr std::string_view kCollocationItemOpenText =
    "<dd><span style=\"color:#000000; font-weight:normal; \">";
constexpr std::string_view kCollocationItemCloseText = "</span></dd>";
constexpr std::string_view kPanelFrameOpen =
    "<div><table bordercolor=\"#008080\" cellspacing:10; border=\"1\" rules=\"none\"><tr><td>";
constexpr std::string_view kPanelFrameClose = "</td></tr></table></div><br />";

// The speaker icons that follow a spoken pronunciation and tell its variety.
constexpr std::string_view kUkSpeaker = "\"snd/uk_speak.png\"";
constexpr std::string_view kUsSpeaker = "\"snd/us_speak.png\"";
constexpr const char kUkLabel[] = "[UK] ";
constexpr const char kUsLabel[] = "[US] ";

Cald3Resources& ResourcesOf(const IdmRenderCall& call) {
  return *static_cast<Cald3Resources*>(call.state);
}

// ---- Pending texts -------------------------------------------------------------------

std::string_view Pending(const IdmRenderCall& call, int slot) {
  const auto& texts = call.pending[slot];
  return texts.empty() ? std::string_view() : std::string_view(texts.back());
}

void SetPending(IdmRenderCall& call, int slot, std::string_view text) {
  auto& texts = call.pending[slot];
  texts.clear();
  if (!text.empty()) texts.emplace_back(text);
}

// ---- Panels ----------------------------------------------------------------------------

enum class PanelStore { kReplace, kAppend, kAppendUnlessHeld };

// Cuts the page from the panel's marker (its last occurrence, or its first)
// to its end and stores what followed the marker in the panel's buffer.
// Nothing changes when the marker is missing.
void CutPanel(IdmRenderCall& call, std::string_view marker, std::string_view buffer,
              PanelStore store, bool fromFirst) {
  const std::string_view html = call.out.CurrentText();
  const size_t at = fromFirst ? html.find(marker) : html.rfind(marker);
  if (at == kNpos) return;
  std::string& taken = call.scratch;
  taken.assign(html.substr(at + marker.size()));
  call.out.CutBack(at);
  const IdmRenderOutput::BufferId id = call.out.Buffer(buffer);
  if (store == PanelStore::kAppendUnlessHeld &&
      (taken.empty() || call.out.Text(id).find(taken) != kNpos)) {
    return;  // the same learner error is shown once
  }
  call.out.SwitchTo(id);
  if (store == PanelStore::kReplace) call.out.CutBack(0);
  call.out.Append(taken);
  call.out.SwitchToMain();
}

void CutExtraExamples(IdmRenderCall& call) {
  call.out.RemoveSuffix(kBr);  // the break after the last example
  call.out.Append("</dd></dl></blockquote>");
  CutPanel(call, kExtraExamplesMarker, kExtraExamplesPanel, PanelStore::kReplace, false);
}

void CutLearnerError(IdmRenderCall& call) {
  CutPanel(call, kLearnerErrorMarker, kLearnerErrorPanel, PanelStore::kAppendUnlessHeld, false);
}

void CutUsageNote(IdmRenderCall& call) {
  CutPanel(call, kUsageNoteMarker, kUsageNotePanel, PanelStore::kAppend, false);
}

// The extra examples of the block go at its end.
void CloseGuideWordBlock(IdmRenderCall& call) {
  const IdmRenderOutput::BufferId id = call.out.Find(kExtraExamplesPanel);
  if (id != IdmRenderOutput::kNone) call.out.AppendBuffersToMain({id});
  call.out.Append("</div>");
}

void OpenCollocationPanel(IdmRenderCall& call) {
  SetPending(call, kCollocationItemOpen, kCollocationItemOpenText);
  SetPending(call, kCollocationItemClose, kCollocationItemCloseText);
}

void CloseCollocationPanel(IdmRenderCall& call) {
  SetPending(call, kCollocationItemOpen, {});
  SetPending(call, kCollocationItemClose, {});
  CutPanel(call, kCollocationMarker, kCollocationPanel, PanelStore::kAppend, true);
}

// "/cg": the separator the group's last "/c" wrote goes, and the group's
// words end their term before its first example.
void CloseCollocationGroup(IdmRenderCall& call) {
  call.out.Append(kSpanEnd);
  const size_t separator = call.out.CurrentText().rfind(" / ");
  if (separator != kNpos) call.out.Replace(separator, 2, {});
  const std::string_view html = call.out.CurrentText();
  const size_t term = html.rfind("<dt>");
  if (term == kNpos) return;
  const size_t example = html.find("<dd>", term);
  if (example == kNpos) {
    call.out.Append("</dt>");
  } else {
    call.out.Replace(example, 0, "</dt>");
  }
}

// ---- Blocks, senses, phrases -------------------------------------------------------------

void OpenPosBlock(IdmRenderCall& call) {
  call.out.Append("<b>");
  SetPending(call, kPosBlockClose, "</b>");
}

void ClosePos(IdmRenderCall& call) {
  call.out.Append("</i>");
  call.out.Append(Pending(call, kPosBlockClose));
  SetPending(call, kPosBlockClose, {});
  call.out.Append(" ");
}

void RedPhrases(IdmRenderCall& call) { SetPending(call, kPhraseOpenSpan, kRedPhrase); }
void GreenPhrases(IdmRenderCall& call) { SetPending(call, kPhraseOpenSpan, kGreenPhrase); }

// A sense or phrase record opens a list unless exactly one is open, and
// closes one only then.
void OpenList(IdmRenderCall& call) {
  if (call.out.Balance(IdmElement::kDl) != kElementOneCloseMissing) call.out.Append("<dl>");
}
void CloseList(IdmRenderCall& call) {
  if (call.out.Balance(IdmElement::kDl) == kElementOneCloseMissing) call.out.Append("</dl>");
}

void CloseSenseDescription(IdmRenderCall& call) {
  call.out.RemoveSuffix(kBr);
  call.out.Append("</dd>");
}

void OpenPhraseRecordHeading(IdmRenderCall& call) {
  if (call.out.Balance(IdmElement::kDl) == kElementOneCloseMissing) call.out.Append("<dt>");
  SetPending(call, kPhraseOpenSpan, kBluePhrase);
}

void ClosePhraseRecordHeading(IdmRenderCall& call) {
  if (call.out.Balance(IdmElement::kDt) == kElementOneCloseMissing) call.out.Append("</dt>");
}

// "phrase": for the harvest, its keyword mark opens here, or after the
// sense number that directly follows.
void OpenPhrase(IdmRenderCall& call) {
  if (call.mode == IdmMode::kIndexMarker) {
    if (call.cursor.peek(1) == "<senseno>") {
      call.flags |= kKeySpanPending;
    } else {
      call.Mark(IdmMarker::kKeyOpen);
    }
  }
  call.out.Append(Pending(call, kPhraseOpenSpan));
}

void OpenExample(IdmRenderCall& call) {
  call.out.Append(Pending(call, kCollocationItemOpen));
  call.out.Append("<i>");
}

void CloseExample(IdmRenderCall& call) {
  call.out.Append("</i> ");
  call.out.Append(Pending(call, kCollocationItemClose));
}

// ---- Media and includes ----------------------------------------------------------------------

// A spoken pronunciation: a sound link labelled by the speaker icon that
// follows it, which is taken. Without an icon there is no link (a name
// without its kind marker could never be played) and nothing is taken.
void SpokenPron(IdmRenderCall& call) {
  if (call.mode == IdmMode::kPlainText) return;
  std::string file;
  if (!GetAttribute(call.token, "file", file) || !IsSafeMediaName(file)) return;
  const std::string_view icon = call.cursor.peek(1);
  const char* label = icon.find(kUkSpeaker) != kNpos   ? kUkLabel
                      : icon.find(kUsSpeaker) != kNpos ? kUsLabel
                                                       : nullptr;
  if (label == nullptr) return;
  call.cursor.Next();
  call.Media(IdmMediaKind::kSound, "_S" + file, label);
}

// A thumbnail whose picture the archive holds becomes the picture block.
void Thumbnail(IdmRenderCall& call, std::string_view token) {
  if (call.mode == IdmMode::kPlainText) return;
  std::string name;
  if (!GetAttribute(token, "src", name) || !IsSafeMediaName(name)) return;
  if (!ResourcesOf(call).HasPicture(name)) return;
  call.out.SwitchTo(call.out.Buffer(kPictureBlock));
  call.out.CutBack(0);
  call.Media(IdmMediaKind::kImage, "_I" + name);
  call.out.SwitchToMain();
}

// A picture table: nothing of it is shown; its thumbnails are looked up. It
// ends at the first token that is exactly "</table>" (the loop moves past).
void PictureTable(IdmRenderCall& call) {
  for (; !call.cursor.AtEnd(); call.cursor.Next()) {
    const std::string_view t = call.cursor.current();
    if (t == "</table>") return;
    if (t.find("<sk_img type=\"thumb\"") != kNpos) Thumbnail(call, t);
  }
}

void Include(IdmRenderCall& call) {
  std::string path;
  if (!GetAttribute(call.token, "path", path)) return;
  ResourcesOf(call).Include(path, call.out);
}

// ---- The table ---------------------------------------------------------------------------------

IdmRule Row(std::string_view name, IdmAction action = {}) {
  return IdmRule{.key = name, .action = action};
}
IdmRule Text(std::string_view name, std::string_view text) { return Row(name, {.text = text}); }
IdmRule Custom(std::string_view name, IdmCustomAction f) { return Row(name, {.custom = f}); }
IdmRule SkipTo(std::string_view name, std::string_view close) {
  return Row(name, {.skipToClose = true, .closeText = close});
}

std::vector<IdmRule> BuildRows() {
  std::vector<IdmRule> r;
  auto add = [&r](std::initializer_list<IdmRule> rows) { r.insert(r.end(), rows); };
  // Head and pronunciations.
  add({
      Row("entry"), Row("/entry"),
      Text("head", "<div>"), Text("/head", "</div>"),
      Row("hw", {.text = "<big><b>", .markAfter = IdmMarker::kInfOpen}),
      Row("/hw", {.text = "</b></big>", .markBefore = IdmMarker::kInfClose}),
      Row("sm"), Row("/sm"),
      Text("prons", " "),
      // The markers of the varieties no pron has marked yet, between blanks.
      {.key = "/prons", .forbidFlags = kUkPronSeen | kUsPronSeen,
       .action = {.text = " <!--CALD3_UK_PRON--><!--CALD3_US_PRON--> "}},
      {.key = "/prons", .forbidFlags = kUkPronSeen, .action = {.text = " <!--CALD3_UK_PRON--> "}},
      {.key = "/prons", .forbidFlags = kUsPronSeen, .action = {.text = " <!--CALD3_US_PRON--> "}},
      Text("/prons", "  "),
      Text("ussymbol/", "<span style=\"font-size:small; color:#0000FF; \">  US </span>"),
      {.key = "pron", .contains = "reg=\"UK\"",
       .action = {.text = kCald3UkPronMarker, .setFlags = kUkPronSeen}},
      {.key = "pron", .contains = "reg=\"US\"",
       .action = {.text = kCald3UsPronMarker, .setFlags = kUsPronSeen}},
      Row("pron"), Row("/pron"),
  });
  // Inflections, parts of speech, labels.
  add({
      Text("infgrp", "("), Text("/infgrp", ")"),
      Row("infl"), Row("/infl"),
      Row("inf", {.text = "<b>", .markAfter = IdmMarker::kInfOpen}),
      Row("/inf", {.text = "</b>", .markBefore = IdmMarker::kInfClose}),
      Text("type", "<i>"), Text("/type", "</i> "),
      Row("posgram"), Row("/posgram"), Row("posgram/"),
      Row("grams"), Text("/grams", " "),
      Text("pos", "<i>"), Custom("/pos", ClosePos),
      Row("pos/", {.popPending = kPosBlockClose}),
      Row("gram"), Row("/gram"), Row("gram/"),
      Row("region"), Row("/region"),
      Text("usage", " "), Row("/usage"),
      Row("var"), Row("/var"),
      Row("scroll_tag/"), Row("note_icon/"), Row("note/"),
  });
  // Examples and side panels.
  add({
      Text("extraexamps",
           "[CALD3_EXTRA_EXAMPLES_IN]<blockquote><dl><dt><small><b>Extra Examples</b></small>"
           "</dt><dd>"),
      Custom("/extraexamps", CutExtraExamples),
      Text("extraexamp", "<i>"), Text("/extraexamp", "</i><br />"),
      Text("clepan", kLearnerErrorMarker), Custom("/clepan", CutLearnerError),
      Text("upan", kUsageNoteMarker), Custom("/upan", CutUsageNote),
      SkipTo("verb-endings", "</verb-endings>"),
      Row("examp"), Text("/examp", "<br />"),
  });
  // Blocks.
  add({
      Custom("posblock", OpenPosBlock), Row("/posblock"),
      Text("gwblock", "<div>"), Custom("/gwblock", CloseGuideWordBlock),
      Text("idiom", "<div>"), Text("/idiom", "</div>"),
      Text("runon", "<div>"), Text("/runon", "</div>"),
      Text("phrasal_verb", "<div>"), Text("/phrasal_verb", "</div>"),
      Row("gwblock_h"), Row("/gwblock_h"), Row("gwblock_h/"),
      Row("gwblock_b"), Row("/gwblock_b"),
  });
  // Senses.
  add({
      Custom("sense", OpenList), Custom("/sense", CloseList), Row("sense/"),
      Text("sense_b", "<dt>"), Text("/sense_b", "</dt>"), Row("sense_b/"),
      Text("sense_t", "<dd>"), Custom("/sense_t", CloseSenseDescription), Row("sense_t/"),
      Text("senseno", "<span style=\"font-weight:bold; color:#000000; \">"),
      {.key = "/senseno", .requireFlags = kKeySpanPending,
       .action = {.text = kSpanEnd, .markAfter = IdmMarker::kKeyOpen, .clearFlags = kKeySpanPending}},
      Text("/senseno", kSpanEnd),
  });
  // Heading and body parts of the blocks.
  add({
      Custom("idiom_h", RedPhrases), Row("/idiom_h"),
      Text("idiom_b", "<blockquote>"), Text("/idiom_b", "</blockquote>"),
      Custom("phrasal_verb_h", GreenPhrases), Row("/phrasal_verb_h"),
      Text("phrasal_verb_b", "<blockquote>"), Text("/phrasal_verb_b", "</blockquote>"),
      Row("runon_h"), Row("/runon_h"),
      Text("runon_b", "<blockquote>"), Text("/runon_b", "</blockquote>"),
      Row("posblock_h"), Row("/posblock_h", {.popPending = kPosBlockClose}),
      Row("posblock_b"), Row("/posblock_b"),
      Row("posblock_t"), Row("/posblock_t"), Row("posblock_t/"),
  });
  // Phrase records.
  add({
      Custom("phraserec", OpenList), Custom("/phraserec", CloseList),
      Row("phraserec_b"), Row("/phraserec_b"), Row("phraserec_b/"),
      Custom("phraserec_h", OpenPhraseRecordHeading),
      Custom("/phraserec_h", ClosePhraseRecordHeading),
  });
  // Pictures, includes, skipped blocks. Copied tags lose event handlers and
  // script addresses.
  add({
      {.key = "table", .contains = "class=\"picture_table\"", .action = {.custom = PictureTable}},
      Row("table", {.copyTag = true}),
  });
  for (std::string_view type : {"type=\"essential\"", "type=\"improver\"", "type=\"advanced\"",
                                "type=\"xtra/extra.png\"", "type=\"extra/wb.png\"",
                                "type=\"extra/ve.png\""}) {
    r.push_back({.key = "sk_img/", .contains = type});
  }
  add({
      Row("sk_img/", {.copyTag = true}),
      SkipTo("picrefs", "</picrefs>"),
      Custom("include/", Include),
      SkipTo("smartt_container", "</smartt_container>"),
      Row("word-building"), Row("/word-building"),
  });
  // The collocation panel.
  add({
      {.match = IdmMatch::kToken, .key = "<!--!!!Collocation panel!-->"},
      Row("collpan", {.text = kCollocationMarker, .custom = OpenCollocationPanel}),
      Custom("/collpan", CloseCollocationPanel),
      Row("cp-title"), Row("/cp-title"),
      Text("cp-head", "<b>"), Text("/cp-head", "</b> "),
      Text("category", "<dl><span style=\"color:#FF0000; font-weight:bold; \">"),
      Text("/category", "</dl></span>"),
      Text("cg", "<dt><span style=\"color:#0000FF; font-weight:normal; \">"),
      Custom("/cg", CloseCollocationGroup), Row("cg/"),
      Text("c", "<span style=\"color:#0000FF; font-weight:bold; \">"), Text("/c", "</span> / "),
      Text("cp-gw", "<span style=\"color:#800000; font-weight:bold; \">"), Text("/cp-gw", kSpanEnd),
      Text("gl",
           "<span style=\"font-variant:normal; font-weight:normal; font-style:normal; "
           "color:#000000; \">"),
      Text("/gl", kSpanEnd),
  });
  // Inline markup.
  add({
      Text("lab", kSmallCaps), Text("/lab", kSpanEnd), Row("lab/"),
      Row("v", {.text = "<span style=\"color:#0000FF; font-weight:bold; \">",
                .markAfter = IdmMarker::kKeyOpen}),
      Row("/v", {.text = kSpanEnd, .markBefore = IdmMarker::kKeyClose}),
      Row("v/"),
      Row("w", {.text = "<span style=\"color:#000088; font-weight:bold; \">",
                .markAfter = IdmMarker::kDrvOpen}),
      Row("/w", {.text = kSpanEnd, .markBefore = IdmMarker::kDrvClose}),
      Text("b", "<b>"), Text("/b", "</b> "), Row("b/"),
      Text("i", "<i>"), Text("/i", "</i> "),
      Text("u", "<u>"), Text("/u", "</u> "),
      Text("sp", "<sup>"), Text("/sp", "</sup>"),
      Text("sb", "<sub>"), Text("/sb", "</sub>"),
      Text("nondv", kSmallCaps), Text("/nondv", kSpanEnd),
  });
  // Cross-references, definitions, phrases.
  add({
      Row("spellvar"), Row("/spellvar"), Row("xref"), Row("/xref"),
      Text("x", "<span style=\"font-weight:bold; \">"), Text("/x", kSpanEnd),
      Row("xtext"), Text("/xtext", " "),
      Row("lex"), Row("/lex"), Row("freq"), Row("/freq"), Row("obj"), Row("/obj"),
      Row("def"), Row("/def"), Row("def/"),
      Custom("phrase", OpenPhrase),
      Row("/phrase", {.text = "</span> ", .markBefore = IdmMarker::kKeyClose}),
  });
  // Fractions, titles, examples, spoken pronunciations.
  add({
      Row("fr"), Row("/fr"), Row("nu"), Row("/nu"), Text("dn", "/"), Row("/dn"),
      Text("title", "<br /><br /><b><i>"), Text("/title", "</i></b><br />"),
      Custom("eg", OpenExample), Custom("/eg", CloseExample), Row("eg/"),
      Text("xeg", "<s>"), Text("/xeg", "</s><br />"),
      Row("text"), Text("/text", "<br />"), Row("text/"),
      Text("spoken-prons", " "), Row("/spoken-prons"), Row("spoken-prons/"),
      Custom("spoken-pron", SpokenPron), Row("/spoken-pron"),
      Row("pronunciation-practice/"),
  });
  return r;
}

// ---- After the loop ------------------------------------------------------------------------------

// A panel in its frame after the entry; the learner-error and usage-note
// panels lose the blanks and then the breaks they begin with.
void FramePanel(IdmRenderOutput& out, std::string_view buffer, bool trim) {
  const IdmRenderOutput::BufferId id = out.Find(buffer);
  std::string_view text = out.Text(id);
  if (text.empty()) return;
  if (trim) {
    while (text.starts_with(' ')) text.remove_prefix(1);
    while (text.starts_with(kBr)) text.remove_prefix(kBr.size());
  }
  out.Append(kPanelFrameOpen);
  out.Append(text);
  out.Append(kPanelFrameClose);
}

// ---- Includes ------------------------------------------------------------------------------------

enum class IncludeStep : unsigned char { kNothing, kEnd, kSkip, kWrite, kSound };
struct IncludeRow {
  std::string_view name;
  IncludeStep step;
  std::string_view text;  // the end token of a skip, or what is written
};
// The snippet's own head blocks are left out: the entry has its own.
constexpr IncludeRow kIncludeRows[] = {
    {"include", IncludeStep::kNothing, {}},
    {"/include", IncludeStep::kEnd, {}},
    {"hw", IncludeStep::kSkip, "</hw>"},
    {"prons", IncludeStep::kSkip, "</prons>"},
    {"posgram", IncludeStep::kSkip, "</posgram>"},
    {"infs", IncludeStep::kSkip, "</infs>"},
    {"infgrp", IncludeStep::kSkip, "</infgrp>"},
    {"var", IncludeStep::kSkip, "</var>"},
    {"lab", IncludeStep::kSkip, "</lab>"},
    {"spellvar", IncludeStep::kSkip, "</spellvar>"},
    {"phrase", IncludeStep::kSkip, "</phrase>"},
    {"spoken-prons", IncludeStep::kNothing, {}},
    {"/spoken-prons", IncludeStep::kNothing, {}},
    {"spoken-pron", IncludeStep::kSound, {}},
    {"/spoken-pron", IncludeStep::kNothing, {}},
    {"pronunciation-practice/", IncludeStep::kNothing, {}},
    {"gw", IncludeStep::kWrite,
     "<span style=\"color:#800000; font-variant:small-caps; font-weight:bold; \">"},
    {"/gw", IncludeStep::kWrite, "</span>"},
};
constexpr std::string_view kGreenSpan = "<span style=\"color:#008000; \">";

// The first place of needle in text (npos when none). Pages are full of
// "<", with which links and markers begin: a skip table beats looking at
// every "<".
size_t FindText(std::string_view text, std::string_view needle) {
  const auto at = std::search(text.begin(), text.end(),
                              std::boyer_moore_horspool_searcher(needle.begin(), needle.end()));
  return at == text.end() ? kNpos : static_cast<size_t>(at - text.begin());
}

// A snippet's spoken pronunciation: its link replaces the page's first
// marker of its variety, or follows the page; a link the page already
// holds is not written again.
void IncludeSound(std::string_view tag, IdmTokenCursor& cursor, IdmRenderOutput& html,
                  IdmMode mode, std::string_view code) {
  if (mode == IdmMode::kPlainText) return;
  std::string file;
  if (!GetAttribute(tag, "file", file) || !IsSafeMediaName(file)) return;
  const std::string_view icon = cursor.peek(1);
  const bool uk = icon.find(kUkSpeaker) != kNpos;
  if (!uk && icon.find(kUsSpeaker) == kNpos) return;
  cursor.Next();
  std::string link;
  AppendTempSoundLink(MakeMediaRef(std::string(code), "_S", file), link, uk ? kUkLabel : kUsLabel);
  const std::string_view page = html.CurrentText();
  if (link.empty() || FindText(page, link) != kNpos) return;
  const std::string_view marker = uk ? kCald3UkPronMarker : kCald3UsPronMarker;
  const size_t at = FindText(page, marker);
  if (at == kNpos) {
    html.Append(link);
  } else {
    html.Replace(at, marker.size(), link);
  }
}

}  // namespace

namespace {

// The first byte below 0x20 at or after `from`; the size when none. Eight
// bytes at a time: entries mostly hold none, or a few line feeds.
size_t NextControlByte(std::string_view s, size_t from) {
  size_t i = from;
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    if (((w - 0x2020202020202020ull) & ~w & 0x8080808080808080ull) != 0) break;
  }
  while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x20) ++i;
  return i;
}

}  // namespace

std::string_view Cald3EntryBytes(std::string_view entry, std::string& copy) {
  entry = UpToNul(entry);
  size_t at = NextControlByte(entry, 0);
  if (at == entry.size()) return entry;
  copy.clear();
  copy.reserve(entry.size());
  size_t run = 0;  // start of the bytes not copied yet
  while (at < entry.size()) {
    copy.append(entry.substr(run, at - run));
    run = at + 1;
    at = NextControlByte(entry, run);
  }
  copy.append(entry.substr(run));
  return copy;
}

const std::vector<IdmRule>& Cald3RuleRows() {
  static const std::vector<IdmRule> rows = BuildRows();
  return rows;
}

const IdmRuleTable& Cald3Rules() {
  static const IdmRuleTable table(Cald3RuleRows(), IdmFallback::kRedEscaped, kCald3RedSpan);
  return table;
}

void RenderCald3Entry(std::string_view entryXml, std::string& html, IdmMode mode,
                      std::string_view code, Cald3Resources& resources) {
  std::string copy;
  const std::string_view bytes = Cald3EntryBytes(entryXml, copy);
  IdmRenderCall call(Cald3Rules(), html, mode, code);
  call.state = &resources;
  SetPending(call, kPhraseOpenSpan, kBluePhrase);
  call.Run(bytes);
  // The closing assembly, in every mode.
  IdmRenderOutput& out = call.out;
  out.SwitchToMain();
  FramePanel(out, kCollocationPanel, false);
  FramePanel(out, kLearnerErrorPanel, true);
  FramePanel(out, kUsageNotePanel, true);
  const std::string_view picture = out.Text(out.Find(kPictureBlock));
  if (!picture.empty()) {
    out.Append("<div>");
    out.Append(picture);
    out.Append("</div>");
  }
}

void ExpandCald3Include(std::string_view snippet, IdmRenderOutput& html, IdmMode mode,
                        std::string_view code) {
  std::string copy;
  const std::string_view bytes = Cald3EntryBytes(snippet, copy);
  // An entry expands its includes one after another: one list serves them.
  thread_local std::vector<std::string_view> tokens;
  tokens.clear();
  TokenizeMarkupViews(bytes, tokens);
  IdmTokenCursor cursor(tokens);
  std::string nameBuffer, scratch;
  std::string_view name;
  for (; !cursor.AtEnd(); cursor.Next()) {
    const std::string_view t = cursor.current();
    if (!IdmTagName(t, name, nameBuffer)) {
      AppendIdmText(t, html, scratch);
      continue;
    }
    const IncludeRow* row = nullptr;
    for (const IncludeRow& r : kIncludeRows) {
      if (r.name == name) {
        row = &r;
        break;
      }
    }
    if (row == nullptr) {
      scratch.assign(kGreenSpan);
      AppendEscapedHtml(t, scratch);
      scratch.append(kSpanEnd);
      html.Append(scratch);
      continue;
    }
    switch (row->step) {
      case IncludeStep::kNothing:
        break;
      case IncludeStep::kEnd:
        return;
      case IncludeStep::kSkip:
        cursor.SkipTo(row->text);
        break;
      case IncludeStep::kWrite:
        html.Append(row->text);
        break;
      case IncludeStep::kSound:
        IncludeSound(t, cursor, html, mode, code);
        break;
    }
  }
}
