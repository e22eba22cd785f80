#include "readers/idm/med2/med2_renderer.h"

#include <string>

#include "common/html_escape.h"
#include "common/markup.h"
#include "dictionary/media_links.h"
#include "readers/base/markup_safety.h"
#include "readers/idm/render/idm_attribute.h"
#include "readers/idm/render/idm_row_builder.h"

namespace {

// Flags of one call: the first-block flags start set and are cleared by the
// first block of their kind; the others are set by a tag and cleared by its
// closing tag. kMarking is index-marker mode, for rows that depend on it.
constexpr uint32_t kFirstPhraseBlock = 1u << 0;
constexpr uint32_t kFirstRunOnBlock = 1u << 1;
constexpr uint32_t kFirstPhrasalVerbBlock = 1u << 2;
constexpr uint32_t kFirstSeeAlso = 1u << 3;
constexpr uint32_t kInRunOn = 1u << 4;
constexpr uint32_t kInPhrasalVerbHead = 1u << 5;
constexpr uint32_t kInPatternHead = 1u << 6;
constexpr uint32_t kMarking = 1u << 7;
constexpr uint32_t kInitialFlags =
    kFirstPhraseBlock | kFirstRunOnBlock | kFirstPhrasalVerbBlock | kFirstSeeAlso;

// The pending slot of the closing HTML that span classes queue.
constexpr int kPendingCloses = 0;

constexpr std::string_view kSpanEnd = "</span>";
constexpr std::string_view kSmallCaps = "<span style=\"font-variant:small-caps; font-weight:normal; \">";
constexpr std::string_view kSmallCapsPlain = "<span style=\"font-variant:small-caps; \">";
constexpr std::string_view kOrSeparator = "<span style=\"font-weight:normal; \"> or </span>";
constexpr std::string_view kPhraseHeading =
    "<div><span style=\"background-color:#FF9999; font-size:small; \"> PHRASE(S) </span></div>";
constexpr std::string_view kRunOnHeading =
    "<div><span style=\"background-color:#FF9999; font-size:small; \"> DERIVED WORD(S) </span></div>";
constexpr std::string_view kPhrasalVerbHeading =
    "<div><span style=\"background-color:#FF9999; font-size:small; \"> PHRASAL VERB(S) </span></div>";
constexpr std::string_view kBlackSpan =
    "<span style=\"font-weight:normal; font-style:normal; font-variant:normal; color:#000000; \">";

// ---- Rows that need behaviour of their own ---------------------------------

// Lists and terms: opened or closed by how many this call left open.
bool OneOpen(IdmRenderCall& call, IdmElement element) {
  return call.out.Balance(element) == kElementOneCloseMissing;
}

// PHRASE, SENSE-BODY: a list, unless exactly one is open already.
void OpenListUnlessOne(IdmRenderCall& call) {
  if (!OneOpen(call, IdmElement::kDl)) call.out.Append("<dl>");
}

// /PHRASE: closes the list when exactly one is open.
void CloseListIfOne(IdmRenderCall& call) {
  if (OneOpen(call, IdmElement::kDl)) call.out.Append("</dl>");
}

void CloseTermIfOne(IdmRenderCall& call) {
  if (OneOpen(call, IdmElement::kDt)) call.out.Append("</dt>");
}

// /SENSE-BODY: the open term, then the open list.
void CloseSenseBody(IdmRenderCall& call) {
  CloseTermIfOne(call);
  CloseListIfOne(call);
}

// DEFINITION: continues the one open term (the sense number's), else opens one.
void OpenDefinition(IdmRenderCall& call) {
  if (!OneOpen(call, IdmElement::kDt)) call.out.Append("<dt>");
}

void OpenSubSenseBody(IdmRenderCall& call) {
  CloseTermIfOne(call);
  call.out.Append("<dd><dl>");
}

void OpenExamples(IdmRenderCall& call) {
  CloseTermIfOne(call);
  call.out.Append("<dd>");
}

void OpenSameAs(IdmRenderCall& call) {
  CloseTermIfOne(call);
  call.out.Append("<blockquote><i>same as </i>");
  call.out.Append(kSmallCapsPlain);
}

// GL while index marks are written: the token after it is stepped over.
void StepOverNextToken(IdmRenderCall& call) { call.cursor.Next(); }

// PRON, PRON/: " ", a link to the sound named by "path" (its last part),
// " "; labelled by the variety. Nothing in plain text, and nothing for a
// missing path or one that cannot name a temp file.
void Pronunciation(IdmRenderCall& call) {
  if (call.mode == IdmMode::kPlainText) return;
  std::string path;
  if (!GetAttribute(call.token, "path", path) || path.empty() || !IsSafeMediaName(path)) return;
  const char* label = call.token.find("variety=\"US\"") != std::string_view::npos   ? "[US]"
                      : call.token.find("variety=\"UK\"") != std::string_view::npos ? "[UK]"
                                                                                     : nullptr;
  call.out.Append(' ');
  call.Media(IdmMediaKind::kSound, "_S" + path, label);
  call.out.Append(' ');
}

// ASSET/: a web link "Weblink: " + title, for an http or https address
// only. The address and title are read as a browser reads attribute values
// (references decoded), then written escaped.
void WebAsset(IdmRenderCall& call) {
  std::string value, url, title;
  if (!GetAttributeValue(call.token, "url", value, '"')) return;
  DecodeCharacterReferences(value, url);
  if (!IsWebUrl(url)) return;
  GetAttributeValue(call.token, "title", value, '"');
  DecodeCharacterReferences(value, title);
  std::string label = "Weblink: ";
  AppendEscapedData(title, label);
  call.scratch.clear();
  AppendWebLink(url, label, call.scratch);
  call.out.Append(call.scratch);
}

// ---- The table ----------------------------------------------------------------

// The entry's frame: dropped wrappers, skipped elements, the headword.
void FrameTags(IdmRowBuilder& b) {
  b.Silent({"HOMOGRAPH"});
  b.Tag("THES", {.skipToClose = true, .closeText = "</THES>"});
  b.Tag("SENSE-HEAD", {.skipToClose = true, .closeText = "</SENSE-HEAD>"});
  b.Tag("SUB-SENSE-HEAD", {.skipToClose = true, .closeText = "</SUB-SENSE-HEAD>"});
  b.Tag("XBOX", {.skipToClose = true, .closeText = "</XBOX>"});
  b.Silent({"HEAD"});
  b.Tag("MAINENTRY", {.text = "<big><b>", .markAfter = IdmMarker::kInfOpen});
  b.Tag("/MAINENTRY", {.text = "</b></big>", .markBefore = IdmMarker::kInfClose});
}

void EntryHeadTags(IdmRowBuilder& b) {
  b.Elements({"HOMO-NUM"}, "<sup>", "</sup>");
  b.Dropped({"IBOX/"});
  b.Elements({"VARIANT"}, " or ", {});
  b.Elements({"PRONS"}, " /", "/");
  b.Dropped({"PRONS/"});
  b.Tag("PRON", {.custom = Pronunciation});
  b.Tag("PRON/", {.custom = Pronunciation});
  b.Dropped({"/PRON", "SPOKEN-PRON/"});
  b.Silent({"BASE-FORM"});
  b.Elements({"PART-OF-SPEECH"}, " ", " ");
  b.Elements({"STARS"}, " ", {});
  b.Text("STAR/", "<span style=\"color:#FF0000; \">★</span>");
  b.Elements({"QUALIFIER"}, "<i>", "</i>");
  b.Elements({"DIALECT"}, "<span style=\"color:#FF0000; font-variant:small-caps; font-weight:normal; \">",
             "</span> ");
  b.Elements({"HW"}, kSmallCaps, "</span> ");
  b.Elements({"RESTRICTION-CLASS"}, "[", "] ");
}

void PhraseRunOnAndPhrasalVerbTags(IdmRowBuilder& b) {
  b.Add({.key = "PHRASE", .requireFlags = kFirstPhraseBlock,
         .action = {.text = kPhraseHeading, .clearFlags = kFirstPhraseBlock, .custom = OpenListUnlessOne}});
  b.Tag("PHRASE", {.custom = OpenListUnlessOne});
  b.Tag("/PHRASE", {.custom = CloseListIfOne});
  b.Elements({"PHRASE-VARIANT"}, kOrSeparator, {});
  b.Silent({"PHRASE-FIRST-VARIANT"});
  b.Add({.key = "RUNON", .requireFlags = kFirstRunOnBlock,
         .action = {.text = kRunOnHeading, .setFlags = kInRunOn, .clearFlags = kFirstRunOnBlock}});
  b.Tag("RUNON", {.setFlags = kInRunOn});
  b.Tag("/RUNON", {.clearFlags = kInRunOn});
  b.Elements({"R-HEAD"}, {}, "<br />");
  // A run-on's words are derived words, a phrasal verb head's keywords; the
  // run-on wins.
  b.Add({.key = "ENTRY", .requireFlags = kInRunOn,
         .action = {.text = "<b>", .markAfter = IdmMarker::kDrvOpen}});
  b.Add({.key = "ENTRY", .requireFlags = kInPhrasalVerbHead,
         .action = {.text = "<b>", .markAfter = IdmMarker::kKeyOpen}});
  b.Text("ENTRY", "<b>");
  b.Add({.key = "/ENTRY", .requireFlags = kInRunOn,
         .action = {.text = "</b>", .markBefore = IdmMarker::kDrvClose}});
  b.Add({.key = "/ENTRY", .requireFlags = kInPhrasalVerbHead,
         .action = {.text = "</b>", .markBefore = IdmMarker::kKeyClose}});
  b.Text("/ENTRY", "</b>");
  b.Add({.key = "PV-HOMOGRAPH", .requireFlags = kFirstPhrasalVerbBlock,
         .action = {.text = kPhrasalVerbHeading, .clearFlags = kFirstPhrasalVerbBlock}});
  b.Silent({"PV-HOMOGRAPH"});
  b.Elements({"PV-VARIANT"}, kOrSeparator, {});
  b.Silent({"SM"});
  b.Tag("GRAMMAR-TEXT", {.text = "<b>", .markAfter = IdmMarker::kKeyOpen});
  b.Tag("/GRAMMAR-TEXT", {.text = "</b> ", .markBefore = IdmMarker::kKeyClose});
  b.Tag("PV-HEAD", {.setFlags = kInPhrasalVerbHead});
  b.Tag("/PV-HEAD", {.clearFlags = kInPhrasalVerbHead});
}

// Senses as nested definition lists: a sense body a list, its number and
// definition one term, its examples and sub-senses descriptions.
void SenseTags(IdmRowBuilder& b) {
  b.Tag("SENSE-BODY", {.custom = OpenListUnlessOne});
  b.Tag("/SENSE-BODY", {.custom = CloseSenseBody});
  b.Elements({"SENSE-NUM"}, "<dt><b>", "</b> ");
  b.Tag("DEFINITION", {.custom = OpenDefinition});
  b.Text("/DEFINITION", "</dt>");
  b.Tag("SUB-SENSE-BODY", {.custom = OpenSubSenseBody});
  b.Text("/SUB-SENSE-BODY", "</dl></dd>");
  b.Tag("EXAMPLES", {.custom = OpenExamples});
  b.Text("/EXAMPLES", "</dd>");
  b.Elements({"VOCAB", "QUICK-DEFINITION"}, "<b>", "</b>");
  b.Tag("SENSE-ENTRY", {.text = "<b>", .markAfter = IdmMarker::kKeyOpen});
  b.Tag("/SENSE-ENTRY", {.text = "</b> ", .markBefore = IdmMarker::kKeyClose});
  // A pattern head marks its multi-word units, only for the harvest.
  b.Add({.key = "P-HEAD", .requireFlags = kMarking,
         .action = {.text = "<b>", .setFlags = kInPatternHead}});
  b.Text("P-HEAD", "<b>");
  b.Add({.key = "/P-HEAD", .requireFlags = kMarking,
         .action = {.text = "</b>", .clearFlags = kInPatternHead}});
  b.Text("/P-HEAD", "</b>");
  b.Elements({"EXAMPLE"}, "<span style=\"color:#0000FF; \">", kSpanEnd);
  b.Tag("PATTERNS-COLLOCATIONS",
        {.text = "<span style=\"font-weight:bold; \">", .markAfter = IdmMarker::kKeyOpen});
  b.Tag("/PATTERNS-COLLOCATIONS", {.text = "</span>: ", .markBefore = IdmMarker::kKeyClose});
}

void SenseLabelAndNoteTags(IdmRowBuilder& b) {
  b.Add({.key = "GL", .requireFlags = kMarking,
         .action = {.text = kBlackSpan, .custom = StepOverNextToken}});
  b.Text("GL", kBlackSpan);
  b.Text("/GL", kSpanEnd);
  b.Add({.key = "MULTIWORD", .requireFlags = kMarking | kInPatternHead,
         .action = {.markBefore = IdmMarker::kKeyOpen}});
  b.Dropped({"MULTIWORD"});
  b.Add({.key = "/MULTIWORD", .requireFlags = kMarking | kInPatternHead,
         .action = {.markBefore = IdmMarker::kKeyClose}});
  b.Dropped({"/MULTIWORD"});
  b.Elements({"SYNTAX-CODING"}, " ", " ");
  b.Elements({"STYLE-LEVEL"}, " <span style=\"font-variant:small-caps; font-weight:normal; \">",
             "</span> ");
  b.Elements({"NDV", "SC"}, kSmallCaps, kSpanEnd);
  b.Elements({"SUBJECT-AREA"},
             " <span style=\"font-variant:small-caps; color:#009900; font-weight:normal; \">", "</span> ");
  b.Add({.match = IdmMatch::kTokenPrefix, .key = "<SLASH First=\"yes\""});
  b.Add({.match = IdmMatch::kTokenPrefix, .key = "<SLASH First=\"no\"", .action = {.text = "/"}});
  b.Dropped({"/SLASH"});
  // Information blocks, boxes and notes show only their content.
  b.Silent({"SENSE-INFO", "SENSE-INFO1", "ONE-BOX", "extra-content", "HEAD-INFO", "HEAD-INFO1",
            "HEAD-INFO2", "HEAD-INFO3", "MENU", "SUMMARY", "ETYMOLOGY", "USAGE-NOTE",
            "CULTURAL-NOTE", "SENSE-VARIANT"});
}

void TypographyTags(IdmRowBuilder& b) {
  b.Elements({"USAGLC"}, ": ", {});
  b.Elements({"SUP"}, "<sup>", "</sup>");
  b.Elements({"SUB"}, "<sub>", "</sub>");
  b.Elements({"ROMAN", "ITAL"}, "<i>", "</i>");
  b.Elements({"USEQ", "UKEQ"}, "<b>", "</b>");
  b.Elements({"ENC", "USAGUC"}, ". ", {});
}

void CrossReferenceAndInflectionTags(IdmRowBuilder& b) {
  b.Elements({"XREFREDUCED"}, "<small>", "</small>");
  // The see-also references of an entry form one run: an arrow before the
  // first, a comma before each later one.
  b.Add({.key = "SEEALSO", .requireFlags = kFirstSeeAlso,
         .action = {.text = " → <span style=\"font-variant:small-caps; \">", .clearFlags = kFirstSeeAlso}});
  b.Elements({"SEEALSO"}, ", <span style=\"font-variant:small-caps; \">", kSpanEnd);
  b.Elements({"SEE"}, "<div><i>see </i><span style=\"font-variant:small-caps; \">", "</span></div>");
  b.Tag("SAMEAS", {.custom = OpenSameAs});
  b.Text("/SAMEAS", "</span></blockquote>");
  b.Elements({"GREF-GROUP"}, "<div>", "</div>");
  b.Elements({"GREF-TYPE"}, "<i>", "</i> ");
  b.Elements({"GREF-ENTRY"}, "<b>", "</b>");
  b.Silent({"INFLECTION-GROUP"});
  b.Elements({"INFLECTION"}, "(", ")");
  b.Silent({"INFLECTION-TYPE"});
  b.Elements({"INFLECTION-CONTENT"}, " ", {});
  b.Silent({"I-BASEFORM"});
  b.Elements({"I-VARIANT"}, "<i> or </i>", {});
  b.Elements({"INFLECTION-ENTRY"}, "<b>", "</b>");
  b.Silent({"XREF-GROUP"});
  b.Elements({"XREF-TYPE"}, "<i>", "</i> ");
  b.Elements({"XREF-ENTRY"}, kSmallCapsPlain, kSpanEnd);
}

// Span classes by the beginning of the tag (each class text ends with its
// closing quote, so no tag begins with two); each queues its closing HTML,
// which the next "/span" or "/a" writes out, oldest first.
void SpanClassTags(IdmRowBuilder& b) {
  struct SpanClass {
    std::string_view begins;
    std::string_view open;   // empty: the tag is dropped
    std::string_view close;
  };
  static constexpr SpanClass kClasses[] = {
      {"<span class=\"ONE-COLLOCATE\"", {}, {}},
      {"<span class=\"IPA\"", {}, {}},
      {"<span class=\"BOX-HW\"", {}, {}},
      {"<span class=\"EX\"", "<span style=\"color:#0000FF; \">", "</span>"},
      {"<span class=\"BOLD\"", "<b>", "</b>"},
      {"<span class=\"POS\"", "<b>", "</b>"},
      {"<a class=\"VOCAB-XREF\"", "<b>", "</b>"},
      {"<span class=\"VOCAB\"", "<b>", "</b>"},
      {"<span class=\"KEY\"", "<b>", "</b>"},
      {"<span class=\"KEY-REF\"", "<b>", "</b>"},
      {"<span class=\"PC\"", "<b>", "</b>"},
      {"<span class=\"DIAL\"", "<i>", "</i>"},
      {"<span class=\"REG\"", "<i>", "</i>"},
      {"<span class=\"SUP\"", "<sup>", "</sup>"},
      {"<span class=\"SUB\"", "<i>", "</i>"},
      {"<span class=\"SUBJ\"", kSmallCapsPlain, "</span>"},
      {"<span class=\"NDV\"", kSmallCapsPlain, "</span>"},
      {"<span class=\"U\"", "<u>", "</u>"},
  };
  // An inline style is kept (the tag copied through the tag filter).
  b.Add({.match = IdmMatch::kTokenPrefix, .key = "<span style=",
         .action = {.copyTag = true, .pushPending = kPendingCloses, .pendingText = kSpanEnd}});
  for (const SpanClass& c : kClasses) {
    IdmAction action;
    if (!c.open.empty()) action = {.text = c.open, .pushPending = kPendingCloses, .pendingText = c.close};
    b.Add({.match = IdmMatch::kTokenPrefix, .key = c.begins, .action = action});
  }
  b.Tag("/span", {.flushPending = kPendingCloses});
  b.Dropped({"span/"});
}

// Wrappers, the HTML an entry embeds, web links.
void PassThroughTags(IdmRowBuilder& b) {
  b.Silent({"SENSE", "SUB-SENSE"});
  b.Elements({"b"}, "<b>", "</b>");
  b.Elements({"i"}, "<i>", "</i> ");
  b.Elements({"p"}, {}, "<br />");
  b.Dropped({"a"});
  b.Tag("/a", {.flushPending = kPendingCloses});
  b.Silent({"a_link"});
  b.Elements({"table"},
             "<blockquote><table bordercolor=\"#FF0000\" cellspacing:10; border=\"1\" rules=\"none\">",
             "</table></blockquote>");
  // Table parts are copied through the tag filter.
  for (std::string_view name : {"thead", "tbody", "tr", "td", "th"}) {
    b.Tag(name, {.copyTag = true});
    b.Tag(b.Closing(name), {.copyTag = true});
  }
  b.Tag("ASSET/", {.custom = WebAsset});
}

const IdmRowBuilder& Builder() {
  static const IdmRowBuilder builder = [] {
    IdmRowBuilder b;
    FrameTags(b);
    EntryHeadTags(b);
    PhraseRunOnAndPhrasalVerbTags(b);
    SenseTags(b);
    SenseLabelAndNoteTags(b);
    TypographyTags(b);
    CrossReferenceAndInflectionTags(b);
    SpanClassTags(b);
    PassThroughTags(b);
    return b;
  }();
  return builder;
}

}  // namespace

const std::vector<IdmRule>& Med2RuleRows() { return Builder().rows; }

const IdmRuleTable& Med2Rules() {
  static const IdmRuleTable table(Med2RuleRows(), IdmFallback::kRedEscaped, kMed2RedSpan);
  return table;
}

void RenderMed2Entry(std::string_view entryXml, std::string& html, IdmMode mode,
                     std::string_view code) {
  IdmRenderCall call(Med2Rules(), html, mode, code);
  call.flags = kInitialFlags | (mode == IdmMode::kIndexMarker ? kMarking : 0);
  call.Run(entryXml);
}
