#include "readers/idm/laad2/laad2_renderer.h"

#include <string>

#include "common/markup.h"
#include "dictionary/media_links.h"
#include "readers/base/markup_filter.h"
#include "readers/base/markup_safety.h"
#include "readers/idm/render/idm_attribute.h"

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
  AppendTempSoundLink(std::string(call.code), ("_S" + value).c_str(), StateOf(call).soundLink, nullptr);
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
    .pushPending = kHeadClose,
    .pendingText = "</dt><dd>",
    .replacePending = true};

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
  AppendTempImageTag(std::string(call.code), ("_I" + value).c_str(), picture);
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

IdmRule Name(std::string_view name, IdmAction action = {}) {
  return IdmRule{.key = name, .action = action};
}
IdmRule Begins(std::string_view prefix, IdmAction action = {}) {
  return IdmRule{.match = IdmMatch::kTokenPrefix, .key = prefix, .action = action};
}
IdmAction Text(std::string_view text) { return IdmAction{.text = text}; }
IdmAction Custom(IdmCustomAction f) { return IdmAction{.custom = f}; }
IdmAction SkipTo(std::string_view prefix) {
  return IdmAction{.skipToClose = true, .closeText = prefix, .closeIsPrefix = true};
}

std::vector<IdmRule> HeadRows() {
  return {
      Name("Entry", Custom(HeadwordSound)),
      Name("/Entry"),
      Name("body"),
      Name("/body"),
      Name("html"),
      Name("/html"),
      Name("HR/"),
      Begins("<?XPP "),
      Name("Head"),
      Name("/Head", {.popPending = kHeadClose}),
      Name("HWD", Custom(Headword)),
      Name("HYPHENATION", Text("<b><big>")),
      Name("/HYPHENATION", Text("</big></b>")),
      Name("FREQ", Text(" <span style=\"color:#0000FF; border:1px solid #0000FF; \">")),
      Name("/FREQ", Text(kSpanEnd)),
      Name("ACADLIST", Text(" <span style=\"color:#FFFFFF; background-color:#0000FF; \">")),
      Name("/ACADLIST", Text(kSpanEnd)),
  };
}

std::vector<IdmRule> InflectionRows() {
  return {
      Name("Inflections"),       Name("/Inflections"),
      Name("PLURALFORM", Text("<b>")), Name("/PLURALFORM", Text("</b>")),
      Name("PRESPART", Text("<b>")),   Name("/PRESPART", Text("</b>")),
      Name("PASTTENSE", Text("<b>")),  Name("/PASTTENSE", Text("</b>")),
      // The two past participles close each other's bold alike.
      Name("PASTPART", Text("<b>")),   Name("/PASTPARTX", Text("</b>")),
      Name("PASTPARTX", Text("<b>")),  Name("/PASTPART", Text("</b>")),
      Name("PASTTENSEX", Text("<b>")), Name("/PASTTENSEX", Text("</b>")),
      Name("COMP", Text("<b>")),       Name("/COMP", Text("</b>")),
      Name("SUPERL", Text("<b>")),     Name("/SUPERL", Text("</b>")),
      Name("PRESPARTX"),               Name("/PRESPARTX"),
      Name("T3PERSSING", Text("<b>")), Name("/T3PERSSING", Text("</b>")),
      Name("T3PERSSINGX"),             Name("/T3PERSSINGX"),
      Name("PTandPPX"),                Name("/PTandPPX"),
      Name("STRONG"),                  Name("/STRONG"),
      Name("HOMNUM", Text("<sup>")),   Name("/HOMNUM", Text("</sup>")),
      Name("HOMNUM/"),
  };
}

std::vector<IdmRule> PronunciationRows() {
  return {
      Name("PronCodes"),
      Name("/PronCodes", Custom(WriteHeadwordSound)),
      Name("PRON", Custom(Pronunciation)),
      Name("/PRON"),
  };
}

std::vector<IdmRule> VariantAndLabelRows() {
  return {
      Name("LINKWORD"),
      Name("/LINKWORD"),
      Name("Variant"),
      Name("/Variant"),
      Name("LEXVAR", {.text = kBlueBoldSpan, .markAfter = IdmMarker::kKeyOpen}),
      Name("/LEXVAR", {.text = kSpanEnd, .markBefore = IdmMarker::kKeyClose}),
      Name("POS", Text("<span style=\"color:#008000; font-style:italic; \">")),
      Name("/POS", Text(kSpanEnd)),
      Name("PICCAL", Custom(DropNextToken)),
      Name("/PICCAL"),
      Name("PICCAPTION", Custom(DropNextToken)),
      Name("/PICCAPTION"),
      Name("PICCAPTION/"),
      Name("GEO", Text("<i>")),
      Name("/GEO", Text("</i>")),
      Name("ALPHASORT", Custom(DropNextToken)),
      Name("/ALPHASORT"),
      Name("ENCYC", Custom(DropNextToken)),
      Name("/ENCYC"),
      Name("AMEVARPRON"),
      Name("/AMEVARPRON"),
      Name("COMMENT", SkipTo("</COMMENT")),
      Name("NEW", SkipTo("</NEW")),
      Name("NEW/"),
      Name("PTandPP", Text("<b>")),
      Name("/PTandPP", Text("</b>")),
      Begins("<span class=\"ptandpp\"", Text(kBlackNormalSpan)),
  };
}

std::vector<IdmRule> SenseRows() {
  return {
      Name("Sense"),
      Name("/Sense", {.popPending = kSenseClose}),
      Name("numsense", Custom(SenseNumber)),
      Name("/numsense", {.text = "<li>", .pushPending = kSenseClose, .pendingText = "</li></ol>",
                         .replacePending = true}),
      Name("Subsense", Custom(Break)),
      Name("/Subsense"),
      Name("DEF"),
      Name("/DEF"),
      Name("SIGNPOST", Text("<span style=\"color:#FFFFFF; background-color:#0000FF; font-weight:bold; \">")),
      Name("/SIGNPOST", Text(kSpanEnd)),
  };
}

std::vector<IdmRule> ExampleRows() {
  return {
      Name("EXAMPLE", Custom(Example)),
      Name("/EXAMPLE", Text("</span><br />")),
      Name("ACEXAMPLE", Text("<br /><span style=\"color: #0000FF; font-style:italic; \">")),
      Name("/ACEXAMPLE", Text(kSpanEnd)),
      Name("PROPFORMPREP", Text("<b>")),
      Name("/PROPFORMPREP", Text("</b>")),
      Name("PROPFORM", {.text = "<b>", .markAfter = IdmMarker::kKeyOpen}),
      Name("/PROPFORM", {.text = "</b>", .markBefore = IdmMarker::kKeyClose}),
      Name("GramExa", Custom(Break)),
      Name("/GramExa"),
      Name("GramExa/"),
      Name("ColloExa", Custom(Break)),
      Name("/ColloExa"),
      Name("COLLO", {.text = "<b>", .markAfter = IdmMarker::kKeyOpen}),
      Name("/COLLO", {.text = "</b>", .markBefore = IdmMarker::kKeyClose}),
      Name("COLLOINEXA", Text("<b>")),
      Name("/COLLOINEXA", Text("</b>")),
      Name("GLOSS", Text(kBlackNormalSpan)),
      Name("/GLOSS", Text(kSpanEnd)),
      Name("OBJECT", Text(kBlackNormalSpan)),
      Name("/OBJECT", Text(kSpanEnd)),
      Name("TEXT"),
      Name("/TEXT"),
      Name("TEXT/"),
      Name("LEXUNIT", {.text = kBlueBoldSpan, .markAfter = IdmMarker::kKeyOpen}),
      Name("/LEXUNIT", {.text = kSpanEnd, .markBefore = IdmMarker::kKeyClose}),
  };
}

std::vector<IdmRule> CrossReferenceRows() {
  return {
      Name("NonDV"),          Name("/NonDV"),
      Name("Crossref"),       Name("/Crossref"),       Name("Crossref/"),
      Name("CROSSREFTYPE"),   Name("/CROSSREFTYPE"),
      Name("Crossrefto"),     Name("/Crossrefto"),
      Name("REGISTERLAB", Text("<i>")),       Name("/REGISTERLAB", Text("</i>")),
      Name("REFHWD", Text(kSmallCapsSpan)),   Name("/REFHWD", Text(kSpanEnd)),
      Name("REFHOMNUM", Text("<small><sup>")), Name("/REFHOMNUM", Text("</sup></small>")),
      Name("REFHOMNUM/"),
      Name("TOPIC", Text(kSmallCapsSpan)),    Name("/TOPIC", Text(kSpanEnd)),
      Name("GRAM", Text(" <span style=\"color:#008000; \">")), Name("/GRAM", Text(kSpanEnd)),
      Name("GRAMPAT"),        Name("/GRAMPAT"),
      Name("SYN", Text(kBlueSpan)),           Name("/SYN", Text(kSpanEnd)),
      Begins("<span class=\"synbox\"", Text(kBoxLabelSpan)),
      Name("OPP", Text(kBlueSpan)),           Name("/OPP", Text(kSpanEnd)),
      Begins("<span class=\"oppbox\"", Text(kBoxLabelSpan)),
      Name("LEXREF", Text("<b>")),            Name("/LEXREF", Text("</b>")),
      Name("REFSENSENUM"),    Name("/REFSENSENUM"),
      Name("SENSEREF"),       Name("/SENSEREF"),
      Name("Unclassified", Text("<span style=\"color:#FF0000; \">")),
      Name("/Unclassified", Text(kSpanEnd)),
      Name("ORTHVAR", Text("<b>")),           Name("/ORTHVAR", Text("</b>")),
      Name("SUFFIX", Text("<sub>")),          Name("/SUFFIX", Text("</sub>")),
      Name("ENCYC/"),
      Name("DATE"),           Name("/DATE"),
      Name("FIELD/"),
      Name("SPECIALCHAR"),    Name("/SPECIALCHAR"),
      Name("THESREFHOM"),     Name("/THESREFHOM"),
  };
}

std::vector<IdmRule> FormAndNoteRows() {
  return {
      Name("FULLFORM", {.text = "<b>", .markAfter = IdmMarker::kInfOpen}),
      Name("/FULLFORM", {.text = "</b>", .markBefore = IdmMarker::kInfClose}),
      Name("ABBR", Text("<b>")),
      Name("/ABBR", Text("</b>")),
      Name("ACENTRY/"),
      Name("ACSENSE/"),
      Name("BOOK", Text("<i>")),
      Name("/BOOK", Text("</i>")),
      Name("Noteprompt", SkipTo("</Noteprompt")),
      Name("SpokenOn", Custom(SpokenBox)),
      Name("/SpokenOn", Text("</span></td></tr><tr><td>")),
      Name("SpokenOff", Custom(SpokenBoxEnd)),
      Name("Tail", Text("<p>")),
      Name("/Tail", Text("</p>")),
      Name("Tail/"),
  };
}

// The span tests stand in this order: a margin-left span is dropped before
// the styled spans are copied.
std::vector<IdmRule> PhrasalVerbAndInlineRows() {
  return {
      Name("PhrVbEntry", Custom(OpenPhrasalVerbList)),
      Name("/PhrVbEntry", Text("</dd></dl>")),
      Name("PHRVBHWD", Custom(PhrasalVerbTerm)),
      Name("/PHRVBHWD", {.text = kSpanEnd, .markBefore = IdmMarker::kKeyClose}),
      Name("b", Text("<b>")),
      Name("/b", Text("</b>")),
      Name("br/"),
      Begins("<span style=\"margin-left"),
      Begins("<span class=\"titlehead\"", {.setFlags = kSpanDropped}),
      Begins("<span style=", Custom(CopySpan)),
      Begins("<span class=\"freqword\"", {.setFlags = kSpanDropped}),
      Begins("<span>", Custom(CopySpan)),
      IdmRule{.match = IdmMatch::kTokenPrefix, .key = "</span>", .requireFlags = kSpanDropped,
              .action = {.clearFlags = kSpanDropped}},
      Begins("</span>", Text(kSpanEnd)),
      Begins("<span/>", Custom(CopySpan)),
  };
}

std::vector<IdmRule> EtymologyRows() {
  return {
      Name("Etymbox", Text("<p>")),
      Name("/Etymbox", Text("</p>")),
      Name("ETYMTRAN", Text("<b>")),
      Name("/ETYMTRAN", Text("</b>")),
      Name("ETYMLANG", Text(" <span style=\"color:#00C0C0; \">")),
      Name("/ETYMLANG", Text(kSpanEnd)),
      Name("ETYMDATE"),
      Name("/ETYMDATE"),
      Name("ETYMORIGIN", Text("<i>")),
      Name("/ETYMORIGIN", Text("</i>")),
      Name("Etymref"),
      Name("/Etymref"),
      Name("ETYMREFHWD", Text("<i>")),
      Name("/ETYMREFHWD", Text("</i>")),
      Name("ETYMREFHOM", Text("<sup>")),
      Name("/ETYMREFHOM", Text("</sup>")),
      Name("ETYMREFSENSE"),
      Name("/ETYMREFSENSE"),
  };
}

std::vector<IdmRule> ThesaurusBoxAndGrammarNoteRows() {
  return {
      Begins("<Activebox TYPE=\"thesaurus\"", Custom(ThesaurusBox)),
      Begins("<Activebox TYPE=\"THESAURUS\"", Custom(ThesaurusBox)),
      Begins("<Activebox TYPE=\"thesaurus box\"", Custom(ThesaurusBox)),
      Begins("<Activebox TYPE=\"autothesaurus\"", Custom(ThesaurusBox)),
      Name("/Activebox", Text(kBoxEnd)),
      Begins("<div class=\"tactivebox\""),
      Begins("<div class=\"tactiveboxhead\"",
             {.text = kWhiteOnBlueSpan, .pushPending = kDivClose, .pendingText = "</span><br />",
              .replacePending = true}),
      Name("TYPE/"),
      Name("LEXICALCHUNK", Text("<b>")),
      Name("/LEXICALCHUNK", Text("</b>")),
      Name("Para"),
      Name("/Para", Text(kBreak)),
      Name("PARATEXT"),
      Name("/PARATEXT"),
      Name("GramNote",
           Text("<p><table width=\"100%\" bordercolor=\"#FF0099\" border=\"1\" rules=\"none\"><tr><td>")),
      Name("/GramNote", Text(kNoteBoxEnd)),
      Name("GramTitle", Text("<span style=\"background-color:#FF0099; color:#FFFFFF; \">")),
      Name("/GramTitle", Text("</span><br />")),
      Name("GramPara"),
      Name("/GramPara"),
      Name("HEAD1"),
      Name("/HEAD1"),
      Name("UR"),
      Name("/UR"),
  };
}

std::vector<IdmRule> NoteRows() {
  return {
      Name("UB", Text("<b>")),
      Name("/UB", Text("</b>")),
      Name("UI", Text("<i>")),
      Name("/UI", Text("</i>")),
      Name("WordChoiceNote", Text(kNoteBox)),
      Begins("<Activebox TYPE=\"WORD CHOICE:", Text(kNoteBox)),
      Name("/WordChoiceNote", Text(kNoteBoxEnd)),
      Name("WordChoiceTitle", Text(kWhiteOnBlueSpan)),
      Name("/WordChoiceTitle", Text(kSpanEnd)),
      Name("HEAD2", Text("<span style=\"background-color:#FFFFFF; color:#000000; font-weight:bold; \">")),
      Name("/HEAD2", Text("</span><br />")),
      Name("UsageNote", Text(kNoteBox)),
      Name("/UsageNote", Text(kNoteBoxEnd)),
      Name("UsageNoteTitle", Text(kWhiteOnBlueSpan)),
      Name("/UsageNoteTitle", Text(kSpanEnd)),
      Begins("</div>", {.popPending = kDivClose}),
  };
}

std::vector<IdmRule> ThesaurusReferenceRows() {
  return {
      Name("Thesref", Text(kBreak)),
      Name("/Thesref"),
      Name("THESTYPE"),
      Name("/THESTYPE"),
      Name("THESBLUE", Text("<span style=\"color:#0000FF; font-variant:small-caps; \">")),
      Name("/THESBLUE", Text(kSpanEnd)),
      Name("THESREFHWD", Text("<span style=\"color:#0000FF; font-variant:small-caps; font-weight:bold; \">")),
      Name("/THESREFHWD", Text(kSpanEnd)),
      Name("THESREFHOMNUM", Text("<sup>")),
      Name("/THESREFHOMNUM", Text("</sup>")),
      Name("THESREFSENSE"),
      Name("/THESREFSENSE"),
      Name("TITLE", SkipTo("</TITLE")),
      Name("HEADING", Text("<br /><b>")),
      Name("/HEADING", Text("</b><br />")),
  };
}

std::vector<IdmRule> RunOnAndPictureRows() {
  return {
      Name("RunOn"),
      Name("/RunOn", Custom(RunOnEnd)),
      Name("DERIV", Custom(DerivedWord)),
      Name("/DERIV", Text(kSpanEnd)),
      Name("sk_img/", Custom(Picture)),
  };
}

std::vector<IdmRule> AllRows() {
  std::vector<IdmRule> rows;
  for (auto part : {HeadRows, InflectionRows, PronunciationRows, VariantAndLabelRows, SenseRows,
                    ExampleRows, CrossReferenceRows, FormAndNoteRows, PhrasalVerbAndInlineRows,
                    EtymologyRows, ThesaurusBoxAndGrammarNoteRows, NoteRows, ThesaurusReferenceRows,
                    RunOnAndPictureRows}) {
    for (IdmRule& r : part()) rows.push_back(r);
  }
  return rows;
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

const std::vector<IdmRule>& Laad2RuleRows() {
  static const std::vector<IdmRule> rows = AllRows();
  return rows;
}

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
