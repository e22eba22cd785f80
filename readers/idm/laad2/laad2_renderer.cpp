#include "readers/idm/laad2/laad2_renderer.h"

#include <string>

#include "common/markup.h"
#include "dictionary/media_links.h"
#include "dictionary/temp_media.h"
#include "readers/base/markup_filter.h"
#include "readers/base/markup_safety.h"
#include "readers/idm/render/idm_attribute.h"
#include "readers/idm/render/idm_row_builder.h"

namespace {

constexpr size_t kNone = std::string::npos;

// The texts that wait for a later tag, by pending slot.
constexpr int kHeadClose = 0;   // "</div>" at first; "</dt><dd>" after a phrasal verb
constexpr int kSenseClose = 1;  // "</li></ol>" after a sense number
constexpr int kDivClose = 2;    // "</span><br />" after a thesaurus box head

// While set, the next "</span>" is dropped: its span's start tag was.
constexpr uint32_t kSpanDropped = 1u << 0;

// What a call keeps besides the frame's pending texts.
struct Laad2State {
  std::string soundLink;  // the headword's, written at "/PronCodes"
  std::string picture;    // the entry's last picture, written after the entry
  // The first "</DERIV>" token after derivFrom (kNone: none), so that DERIV
  // tags before it need no search of their own.
  bool derivSearched = false;
  size_t derivFrom = 0;
  size_t derivClose = kNone;
};

Laad2State& StateOf(IdmRenderCall& call) { return *static_cast<Laad2State*>(call.state); }

constexpr std::string_view kSpanEnd = "</span>";
constexpr std::string_view kBreak = "<br />";
constexpr std::string_view kBlueBoldSpan = "<span style=\"color:#0000FF; font-weight:bold; \">";
constexpr std::string_view kBlueSpan = "<span style=\"color:#0000FF; \">";
constexpr std::string_view kBlackNormalSpan =
    "<span style=\"color:#000000; font-variant:normal; font-style:normal; font-weight:normal; \">";
constexpr std::string_view kSmallCapsSpan = "<span style=\"font-variant:small-caps; \">";
constexpr std::string_view kExampleSpan = "<span style=\"color: #0000FF; font-style:italic; \">";
constexpr std::string_view kBoxLabelSpan =
    "<span style=\"font-variant:small-caps; font-size:small; color:#0000FF; border:1px solid "
    "#0000FF; border-color:#0000FF; \">";
constexpr std::string_view kWhiteOnBlueSpan = "<span style=\"background-color:#0099FF; color:#FFFFFF; \">";
constexpr std::string_view kBlueBoxTable =
    "<table width=\"100%\" bordercolor=\"#0099FF\" border=\"1\" rules=\"none\"><tr><td>";
constexpr std::string_view kNoteBox =
    "<p><table width=\"100%\" bordercolor=\"#0099FF\" border=\"1\" rules=\"none\"><tr><td>";
constexpr std::string_view kNoteBoxEnd = "</td></tr></table></p>";
constexpr std::string_view kBoxEnd = "</td></tr></table>";

// ---- Rows that need behaviour of their own ------------------------------------

// Entry: the headword's sound, linked later at "/PronCodes". A missing or
// unsafe file name leaves the link as it was.
void HeadwordSound(IdmRenderCall& call) {
  if (call.mode == IdmMode::kPlainText) return;
  std::string value;
  if (!GetAttribute(call.token, "sk_hwd_file", value) || !IsSafeMediaName(value)) return;
  AppendTempSoundLink(MakeMediaRef(std::string(call.code), "_S", value), StateOf(call).soundLink, nullptr);
}

// /PronCodes: the headword's sound link after the pronunciations, once.
void WriteHeadwordSound(IdmRenderCall& call) {
  std::string& link = StateOf(call).soundLink;
  call.out.Append(link);
  link.clear();
}

// HWD: the headword element never shows; for the index its text stands
// between [INF] marks. Skipped up to the first token beginning "</HWD".
void Headword(IdmRenderCall& call) {
  if (call.mode == IdmMode::kIndexMarker) {
    call.Mark(IdmMarker::kInfOpen);
    for (size_t k = 1;; ++k) {
      const std::string_view t = call.cursor.peek(k);
      if (t.empty()) break;  // no close: no closing mark
      if (t.starts_with("</HWD")) {
        call.Mark(IdmMarker::kInfClose);
        break;
      }
      if (t.front() != '<') call.out.Append(t);
    }
  }
  call.cursor.SkipToPrefix("</HWD");
}

// PRON: the pronunciation text that follows, with the esh-with-curl
// references made plain eshes and every digit 3 outside a reference an
// italic t. The token is given its new text. A text is written here, as
// text: one that now begins with "<i>" would otherwise be taken for a tag;
// a tag is left to the loop.
void Pronunciation(IdmRenderCall& call) {
  const std::string_view next = call.cursor.peek(1);
  if (next.empty()) return;
  std::string corrected(next);
  for (size_t at = corrected.find("&#x286"); at != kNone; at = corrected.find("&#x286", at + 1)) {
    corrected[at + 5] = '3';
  }
  std::string styled;
  styled.reserve(corrected.size() + 16);
  for (size_t i = 0; i < corrected.size();) {
    const char c = corrected[i];
    if (c == '&') {  // a reference, up to its ";", as it is
      const size_t semicolon = corrected.find(';', i);
      const size_t end = semicolon == kNone ? corrected.size() : semicolon + 1;
      styled.append(corrected, i, end - i);
      i = end;
    } else {
      if (c == '3') styled.append("<i>t</i>");
      else styled.push_back(c);
      ++i;
    }
  }
  std::string_view name;
  const bool text = next.front() != '<' && !IdmTagName(next, name, call.scratch);
  if (styled != next) call.ReplaceToken(1, std::move(styled));
  if (text) {
    call.cursor.Next();
    call.out.Append(call.cursor.current());
  }
}

// PICCAL, PICCAPTION, ALPHASORT, ENCYC: the one token after the tag goes
// unseen.
void DropNextToken(IdmRenderCall& call) { call.cursor.Next(); }

// numsense: the sense number starts a one-item list. Only digits become
// its start; the token is taken either way. A numsense tag that ends the
// entry writes nothing.
void SenseNumber(IdmRenderCall& call) {
  const std::string_view number = call.cursor.peek(1);
  if (number.empty()) return;
  call.cursor.Next();
  std::string& s = call.scratch;
  s.assign("<ol start=");
  if (AppendNumber(number, s)) {
    s.push_back('>');
  } else {
    s.assign("<ol>");
  }
  call.out.Append(s);
}

// A line break unless the output already ends in one.
void Break(IdmRenderCall& call) {
  if (!call.out.EndsWith(kBreak)) call.out.Append(kBreak);
}

void Example(IdmRenderCall& call) {
  Break(call);
  call.out.Append(kExampleSpan);
}

// A thesaurus box: set apart from a box (or table) right before it.
void ThesaurusBox(IdmRenderCall& call) {
  if (call.out.EndsWith("</table>")) call.out.Append(kBreak);
  call.out.Append(kBlueBoxTable);
}

// SpokenOn: an open phrasal verb item and list (exactly one of each open in
// this entry's output) are closed before the box.
void SpokenBox(IdmRenderCall& call) {
  if (call.out.Balance(IdmElement::kDd) == kElementOneCloseMissing) call.out.Append("</dd>");
  if (call.out.Balance(IdmElement::kDl) == kElementOneCloseMissing) call.out.Append("</dl>");
  call.out.Append("<table width=\"100%\" bordercolor=\"#C00000\" border=\"1\" rules=\"none\">");
  call.out.Append(
      "<tr><td bgcolor=\"#C00000\" align=\"center\"><span style=\"color:#FFFFFF; font-weight:bold; \">");
}

bool IsBlankText(std::string_view t) {
  if (t.empty()) return false;
  for (char c : t) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

// SpokenOff: its content is skipped up to the first token beginning
// "</SpokenOff"; the blank text after that closing tag goes with it.
void SpokenBoxEnd(IdmRenderCall& call) {
  if (call.cursor.SkipToPrefix("</SpokenOff") && IsBlankText(call.cursor.peek(1))) {
    call.cursor.Next();
  }
  call.out.Append(kBoxEnd);
}

// A definition list unless exactly one is open in this entry's output.
void OpenPhrasalVerbList(IdmRenderCall& call) {
  if (call.out.Balance(IdmElement::kDl) != kElementOneCloseMissing) call.out.Append("<dl>");
}

constexpr IdmAction kPhrasalVerbTerm{
    .text = "<dt><span style=\"color:#0000FF; font-weight:bold; margin-left:1em ; \">",
    .markAfter = IdmMarker::kKeyOpen,
    .pendingText = "</dt><dd>",
    .setPending = kHeadClose};

// PHRVBHWD: the term of the phrasal verb's list; its head's end opens the
// description.
void PhrasalVerbTerm(IdmRenderCall& call) {
  OpenPhrasalVerbList(call);
  call.Do(kPhrasalVerbTerm);
}

// /RunOn: a break only between two run-ons.
void RunOnEnd(IdmRenderCall& call) {
  if (call.cursor.peek(1).starts_with("<RunOn")) call.out.Append(kBreak);
}

// The position of the first "</DERIV>" token after the current one, or
// kNone. One search serves every DERIV tag before the close it finds (no
// rewrite of a token makes or unmakes that token), so DERIV tags with no
// close after them cost one search in all.
size_t NextDerivClose(IdmRenderCall& call) {
  Laad2State& s = StateOf(call);
  const size_t pos = call.cursor.position();
  if (s.derivSearched && pos >= s.derivFrom && (s.derivClose == kNone || s.derivClose > pos)) {
    return s.derivClose;
  }
  s.derivSearched = true;
  s.derivFrom = pos;
  s.derivClose = kNone;
  for (size_t j = pos + 1; j < call.tokens.size(); ++j) {
    if (call.tokens[j] == "</DERIV>") {
      s.derivClose = j;
      break;
    }
  }
  return s.derivClose;
}

// DERIV: for the index, a copy of the derived word (the token before its
// "</DERIV>") between [DRV] marks; then the word in blue bold.
void DerivedWord(IdmRenderCall& call) {
  if (call.mode == IdmMode::kIndexMarker) {
    const size_t close = NextDerivClose(call);
    if (close != kNone) {
      call.Mark(IdmMarker::kDrvOpen);
      call.out.Append(call.tokens[close - 1]);
      call.Mark(IdmMarker::kDrvClose);
    }
  }
  call.out.Append(" <span style=\"color:#0000FF; font-weight:bold; \">");
}

// sk_img/: the entry's picture, shown after the entry; a later one replaces
// it. A missing or unsafe file name leaves it as it was.
void Picture(IdmRenderCall& call) {
  if (call.mode == IdmMode::kPlainText) return;
  std::string value;
  if (!GetAttribute(call.token, "src_file", value) || !IsSafeMediaName(value)) return;
  std::string& picture = StateOf(call).picture;
  picture.clear();
  AppendTempImageTag(MakeMediaRef(std::string(call.code), "_I", value), picture);
}

// A span tag the entry carries is copied as the allow-list keeps it (a
// style that loads something, a handler or an address goes).
void CopySpan(IdmRenderCall& call) {
  std::string& s = call.scratch;
  s.clear();
  AppendAllowedTag(call.token, s);
  call.out.Append(s);
}

// ---- The table -------------------------------------------------------------------

IdmRule Begins(std::string_view prefix, const IdmAction& action = {}) {
  return IdmRule{.match = IdmMatch::kTokenPrefix, .key = prefix, .action = action};
}
IdmAction Custom(IdmCustomAction f) { return IdmAction{.custom = f}; }
IdmAction SkipTo(std::string_view prefix) {
  return IdmAction{.skipToClose = true, .closeText = prefix, .closeIsPrefix = true};
}

void HeadTags(IdmRowBuilder& b) {
  b.Tag("Entry", Custom(HeadwordSound));
  b.Dropped({"/Entry", "body", "/body", "html", "/html", "HR/"});
  b.Add(Begins("<?XPP "));
  b.Dropped({"Head"});
  b.Tag("/Head", {.popPending = kHeadClose});
  b.Tag("HWD", Custom(Headword));
  b.Elements({"HYPHENATION"}, "<b><big>", "</big></b>");
  b.Elements({"FREQ"}, " <span style=\"color:#0000FF; border:1px solid #0000FF; \">", kSpanEnd);
  b.Elements({"ACADLIST"}, " <span style=\"color:#FFFFFF; background-color:#0000FF; \">", kSpanEnd);
}

void InflectionTags(IdmRowBuilder& b) {
  b.Silent({"Inflections"});
  b.Elements({"PLURALFORM", "PRESPART", "PASTTENSE"}, "<b>", "</b>");
  // The two past participles close each other's bold alike.
  b.Text("PASTPART", "<b>");
  b.Text("/PASTPARTX", "</b>");
  b.Text("PASTPARTX", "<b>");
  b.Text("/PASTPART", "</b>");
  b.Elements({"PASTTENSEX", "COMP", "SUPERL"}, "<b>", "</b>");
  b.Silent({"PRESPARTX"});
  b.Elements({"T3PERSSING"}, "<b>", "</b>");
  b.Silent({"T3PERSSINGX", "PTandPPX", "STRONG"});
  b.Elements({"HOMNUM"}, "<sup>", "</sup>");
  b.Dropped({"HOMNUM/"});
}

void PronunciationTags(IdmRowBuilder& b) {
  b.Dropped({"PronCodes"});
  b.Tag("/PronCodes", Custom(WriteHeadwordSound));
  b.Tag("PRON", Custom(Pronunciation));
  b.Dropped({"/PRON"});
}

void VariantAndLabelTags(IdmRowBuilder& b) {
  b.Silent({"LINKWORD", "Variant"});
  b.Tag("LEXVAR", {.text = kBlueBoldSpan, .markAfter = IdmMarker::kKeyOpen});
  b.Tag("/LEXVAR", {.text = kSpanEnd, .markBefore = IdmMarker::kKeyClose});
  b.Elements({"POS"}, "<span style=\"color:#008000; font-style:italic; \">", kSpanEnd);
  b.Tag("PICCAL", Custom(DropNextToken));
  b.Dropped({"/PICCAL"});
  b.Tag("PICCAPTION", Custom(DropNextToken));
  b.Dropped({"/PICCAPTION", "PICCAPTION/"});
  b.Elements({"GEO"}, "<i>", "</i>");
  b.Tag("ALPHASORT", Custom(DropNextToken));
  b.Dropped({"/ALPHASORT"});
  b.Tag("ENCYC", Custom(DropNextToken));
  b.Dropped({"/ENCYC"});
  b.Silent({"AMEVARPRON"});
  b.Tag("COMMENT", SkipTo("</COMMENT"));
  b.Tag("NEW", SkipTo("</NEW"));
  b.Dropped({"NEW/"});
  b.Elements({"PTandPP"}, "<b>", "</b>");
  b.Add(Begins("<span class=\"ptandpp\"", {.text = kBlackNormalSpan}));
}

void SenseTags(IdmRowBuilder& b) {
  b.Dropped({"Sense"});
  b.Tag("/Sense", {.popPending = kSenseClose});
  b.Tag("numsense", Custom(SenseNumber));
  b.Tag("/numsense",
        {.text = "<li>", .pendingText = "</li></ol>", .setPending = kSenseClose});
  b.Tag("Subsense", Custom(Break));
  b.Dropped({"/Subsense"});
  b.Silent({"DEF"});
  b.Elements({"SIGNPOST"},
             "<span style=\"color:#FFFFFF; background-color:#0000FF; font-weight:bold; \">", kSpanEnd);
}

void ExampleTags(IdmRowBuilder& b) {
  b.Tag("EXAMPLE", Custom(Example));
  b.Text("/EXAMPLE", "</span><br />");
  b.Elements({"ACEXAMPLE"}, "<br /><span style=\"color: #0000FF; font-style:italic; \">", kSpanEnd);
  b.Elements({"PROPFORMPREP"}, "<b>", "</b>");
  b.Tag("PROPFORM", {.text = "<b>", .markAfter = IdmMarker::kKeyOpen});
  b.Tag("/PROPFORM", {.text = "</b>", .markBefore = IdmMarker::kKeyClose});
  b.Tag("GramExa", Custom(Break));
  b.Dropped({"/GramExa", "GramExa/"});
  b.Tag("ColloExa", Custom(Break));
  b.Dropped({"/ColloExa"});
  b.Tag("COLLO", {.text = "<b>", .markAfter = IdmMarker::kKeyOpen});
  b.Tag("/COLLO", {.text = "</b>", .markBefore = IdmMarker::kKeyClose});
  b.Elements({"COLLOINEXA"}, "<b>", "</b>");
  b.Elements({"GLOSS", "OBJECT"}, kBlackNormalSpan, kSpanEnd);
  b.Silent({"TEXT"});
  b.Dropped({"TEXT/"});
  b.Tag("LEXUNIT", {.text = kBlueBoldSpan, .markAfter = IdmMarker::kKeyOpen});
  b.Tag("/LEXUNIT", {.text = kSpanEnd, .markBefore = IdmMarker::kKeyClose});
}

void CrossReferenceTags(IdmRowBuilder& b) {
  b.Silent({"NonDV", "Crossref"});
  b.Dropped({"Crossref/"});
  b.Silent({"CROSSREFTYPE", "Crossrefto"});
  b.Elements({"REGISTERLAB"}, "<i>", "</i>");
  b.Elements({"REFHWD"}, kSmallCapsSpan, kSpanEnd);
  b.Elements({"REFHOMNUM"}, "<small><sup>", "</sup></small>");
  b.Dropped({"REFHOMNUM/"});
  b.Elements({"TOPIC"}, kSmallCapsSpan, kSpanEnd);
  b.Elements({"GRAM"}, " <span style=\"color:#008000; \">", kSpanEnd);
  b.Silent({"GRAMPAT"});
  b.Elements({"SYN"}, kBlueSpan, kSpanEnd);
  b.Add(Begins("<span class=\"synbox\"", {.text = kBoxLabelSpan}));
  b.Elements({"OPP"}, kBlueSpan, kSpanEnd);
  b.Add(Begins("<span class=\"oppbox\"", {.text = kBoxLabelSpan}));
  b.Elements({"LEXREF"}, "<b>", "</b>");
  b.Silent({"REFSENSENUM", "SENSEREF"});
  b.Elements({"Unclassified"}, "<span style=\"color:#FF0000; \">", kSpanEnd);
  b.Elements({"ORTHVAR"}, "<b>", "</b>");
  b.Elements({"SUFFIX"}, "<sub>", "</sub>");
  b.Dropped({"ENCYC/"});
  b.Silent({"DATE"});
  b.Dropped({"FIELD/"});
  b.Silent({"SPECIALCHAR", "THESREFHOM"});
}

void FormAndNoteTags(IdmRowBuilder& b) {
  b.Tag("FULLFORM", {.text = "<b>", .markAfter = IdmMarker::kInfOpen});
  b.Tag("/FULLFORM", {.text = "</b>", .markBefore = IdmMarker::kInfClose});
  b.Elements({"ABBR"}, "<b>", "</b>");
  b.Dropped({"ACENTRY/", "ACSENSE/"});
  b.Elements({"BOOK"}, "<i>", "</i>");
  b.Tag("Noteprompt", SkipTo("</Noteprompt"));
  b.Tag("SpokenOn", Custom(SpokenBox));
  b.Text("/SpokenOn", "</span></td></tr><tr><td>");
  b.Tag("SpokenOff", Custom(SpokenBoxEnd));
  b.Elements({"Tail"}, "<p>", "</p>");
  b.Dropped({"Tail/"});
}

// The span tests stand in this order: a margin-left span is dropped before
// the styled spans are copied.
void PhrasalVerbAndInlineTags(IdmRowBuilder& b) {
  b.Tag("PhrVbEntry", Custom(OpenPhrasalVerbList));
  b.Text("/PhrVbEntry", "</dd></dl>");
  b.Tag("PHRVBHWD", Custom(PhrasalVerbTerm));
  b.Tag("/PHRVBHWD", {.text = kSpanEnd, .markBefore = IdmMarker::kKeyClose});
  b.Elements({"b"}, "<b>", "</b>");
  b.Dropped({"br/"});
  b.Add(Begins("<span style=\"margin-left"));
  b.Add(Begins("<span class=\"titlehead\"", {.setFlags = kSpanDropped}));
  b.Add(Begins("<span style=", Custom(CopySpan)));
  b.Add(Begins("<span class=\"freqword\"", {.setFlags = kSpanDropped}));
  b.Add(Begins("<span>", Custom(CopySpan)));
  b.Add({.match = IdmMatch::kTokenPrefix, .key = "</span>", .requireFlags = kSpanDropped,
         .action = {.clearFlags = kSpanDropped}});
  b.Add(Begins("</span>", {.text = kSpanEnd}));
  b.Add(Begins("<span/>", Custom(CopySpan)));
}

void EtymologyTags(IdmRowBuilder& b) {
  b.Elements({"Etymbox"}, "<p>", "</p>");
  b.Elements({"ETYMTRAN"}, "<b>", "</b>");
  b.Elements({"ETYMLANG"}, " <span style=\"color:#00C0C0; \">", kSpanEnd);
  b.Silent({"ETYMDATE"});
  b.Elements({"ETYMORIGIN"}, "<i>", "</i>");
  b.Silent({"Etymref"});
  b.Elements({"ETYMREFHWD"}, "<i>", "</i>");
  b.Elements({"ETYMREFHOM"}, "<sup>", "</sup>");
  b.Silent({"ETYMREFSENSE"});
}

void ThesaurusBoxAndGrammarNoteTags(IdmRowBuilder& b) {
  for (std::string_view kind : {"<Activebox TYPE=\"thesaurus\"", "<Activebox TYPE=\"THESAURUS\"",
                                "<Activebox TYPE=\"thesaurus box\"", "<Activebox TYPE=\"autothesaurus\""}) {
    b.Add(Begins(kind, Custom(ThesaurusBox)));
  }
  b.Text("/Activebox", kBoxEnd);
  b.Add(Begins("<div class=\"tactivebox\""));
  b.Add(Begins("<div class=\"tactiveboxhead\"", {.text = kWhiteOnBlueSpan,
                                                  .pendingText = "</span><br />",
                                                  .setPending = kDivClose}));
  b.Dropped({"TYPE/"});
  b.Elements({"LEXICALCHUNK"}, "<b>", "</b>");
  b.Elements({"Para"}, {}, kBreak);
  b.Silent({"PARATEXT"});
  b.Elements({"GramNote"},
             "<p><table width=\"100%\" bordercolor=\"#FF0099\" border=\"1\" rules=\"none\"><tr><td>",
             kNoteBoxEnd);
  b.Elements({"GramTitle"}, "<span style=\"background-color:#FF0099; color:#FFFFFF; \">", "</span><br />");
  b.Silent({"GramPara", "HEAD1", "UR"});
}

void NoteTags(IdmRowBuilder& b) {
  b.Elements({"UB"}, "<b>", "</b>");
  b.Elements({"UI"}, "<i>", "</i>");
  b.Text("WordChoiceNote", kNoteBox);
  b.Add(Begins("<Activebox TYPE=\"WORD CHOICE:", {.text = kNoteBox}));
  b.Text("/WordChoiceNote", kNoteBoxEnd);
  b.Elements({"WordChoiceTitle"}, kWhiteOnBlueSpan, kSpanEnd);
  b.Elements({"HEAD2"}, "<span style=\"background-color:#FFFFFF; color:#000000; font-weight:bold; \">",
             "</span><br />");
  b.Elements({"UsageNote"}, kNoteBox, kNoteBoxEnd);
  b.Elements({"UsageNoteTitle"}, kWhiteOnBlueSpan, kSpanEnd);
  b.Add(Begins("</div>", {.popPending = kDivClose}));
}

void ThesaurusReferenceTags(IdmRowBuilder& b) {
  b.Elements({"Thesref"}, kBreak, {});
  b.Silent({"THESTYPE"});
  b.Elements({"THESBLUE"}, "<span style=\"color:#0000FF; font-variant:small-caps; \">", kSpanEnd);
  b.Elements({"THESREFHWD"}, "<span style=\"color:#0000FF; font-variant:small-caps; font-weight:bold; \">",
             kSpanEnd);
  b.Elements({"THESREFHOMNUM"}, "<sup>", "</sup>");
  b.Silent({"THESREFSENSE"});
  b.Tag("TITLE", SkipTo("</TITLE"));
  b.Elements({"HEADING"}, "<br /><b>", "</b><br />");
}

void RunOnAndPictureTags(IdmRowBuilder& b) {
  b.Dropped({"RunOn"});
  b.Tag("/RunOn", Custom(RunOnEnd));
  b.Tag("DERIV", Custom(DerivedWord));
  b.Text("/DERIV", kSpanEnd);
  b.Tag("sk_img/", Custom(Picture));
}

const IdmRowBuilder& Builder() {
  static const IdmRowBuilder builder = [] {
    IdmRowBuilder b;
    for (auto part : {HeadTags, InflectionTags, PronunciationTags, VariantAndLabelTags, SenseTags,
                      ExampleTags, CrossReferenceTags, FormAndNoteTags, PhrasalVerbAndInlineTags,
                      EtymologyTags, ThesaurusBoxAndGrammarNoteTags, NoteTags, ThesaurusReferenceTags,
                      RunOnAndPictureTags}) {
      part(b);
    }
    return b;
  }();
  return builder;
}

// The entry is rendered from the token after its "<body>"; the token after
// one beginning "<HWD" is never taken for it.
void SkipToBody(IdmTokenCursor& cursor) {
  while (!cursor.AtEnd()) {
    const std::string_view t = cursor.current();
    cursor.Next();
    if (t == "<body>") return;
    if (t.starts_with("<HWD")) cursor.Next();
  }
}

}  // namespace

const std::vector<IdmRule>& Laad2RuleRows() { return Builder().rows; }

const IdmRuleTable& Laad2Rules() {
  static const IdmRuleTable table(Laad2RuleRows(), IdmFallback::kRedEscaped, kLaad2RedSpan);
  return table;
}

void RenderLaad2Entry(std::string_view entryXml, std::string& html, IdmMode mode,
                      std::string_view code) {
  Laad2State state;
  IdmRenderCall call(Laad2Rules(), html, mode, code);
  call.state = &state;
  call.Tokenize(entryXml);
  SkipToBody(call.cursor);
  call.out.Append("<div>");
  call.pending[kHeadClose].emplace_back("</div>");
  call.RunTokens();
  if (!state.picture.empty()) {
    call.out.Append("<p>");
    call.out.Append(state.picture);
    call.out.Append("</p>");
  }
}
