#include "readers/idm/ldoce5/ldoce5_renderer.h"

#include <span>
#include <string>

#include "dictionary/media_links.h"
#include "readers/base/markup_safety.h"
#include "readers/idm/render/idm_attribute.h"
#include "readers/idm/render/idm_row_builder.h"

namespace {

// Flags of one call.
constexpr uint32_t kInSubsense = 1u << 0;
constexpr uint32_t kInDerivedForm = 1u << 1;

// Pending slots of one call: the closings owed by the open spans (every
// "</span>" writes them all), of the open head (set to "</div>" for the
// entry's own head) and of the open sense (one at a time).
constexpr int kSpanClose = 0;
constexpr int kHeadClose = 1;
constexpr int kSenseClose = 2;

// Where the picture waits for the end of the entry.
constexpr std::string_view kPictureBuffer = "picture";

constexpr std::string_view kHeadToken = "<Head>";
constexpr std::string_view kSpanEnd = "</span>";
constexpr std::string_view kHeadingSpan = "<span class=\"heading\"";
constexpr std::string_view kSmallCaps = "<span style=\"font-variant: small-caps; \">";
constexpr std::string_view kUprightSpan =
    "<span style=\"font-variant:normal; font-style:normal; font-weight:normal;\">";
constexpr std::string_view kBoxEnd = "</td></tr></table></p>";

// The state a row reads later: the references saved for the sections after
// the entry (views of their tag tokens).
struct State {
  std::string_view wordFamilyRef;
  std::string_view etymologyRef;
};

State& StateOf(IdmRenderCall& call) { return *static_cast<State*>(call.state); }

// ---- The keyword emphasis ----------------------------------------------------

// Blue bold, its content a keyword of the entry (between the KEY marks,
// which only the keyword harvest sees).
constexpr IdmAction kKeywordOpen{.text = "<b><font color=\"#0000FF\">",
                                 .markAfter = IdmMarker::kKeyOpen};
constexpr IdmAction kKeywordClose{.text = "</font></b>", .markBefore = IdmMarker::kKeyClose};

void KeywordOpen(IdmRenderCall& call) { call.Do(kKeywordOpen); }
void KeywordClose(IdmRenderCall& call) { call.Do(kKeywordClose); }

// ---- Loops over the tokens of one element ---------------------------------------

// The bold-list loop and the small-caps loop are one loop: the element is
// written between `open` and `close` from its own start tag (copied) to the
// first of its closing tags; a plain span inside steps out of the run and
// back, a label span (when the row has one) shows between its own texts.
struct ListRow {
  std::string_view open;
  std::string_view close;
  std::string_view labelPrefix;  // empty: no label test
  std::string_view labelOpen;
  std::string_view labelClose;
  std::span<const std::string_view> closingTags;
};

constexpr std::string_view kPluralClosings[] = {"</PLURALFORM>"};
constexpr std::string_view kVerbFormClosings[] = {"</PASTTENSE>", "</PASTPART>", "</PRESPART>",
                                                  "</COMP>",      "</SUPERL>",   "</PTandPP>",
                                                  "</T3PERSSING>"};
constexpr std::string_view kSynOppClosings[] = {"</OPP>", "</SYN>"};
constexpr std::string_view kRefHeadwordClosings[] = {"</REFHWD>"};

constexpr ListRow kPluralList{"<b>", "</b>", "<span class=\"italic\"", "</b><i>", "</i><b>",
                              kPluralClosings};
constexpr ListRow kVerbFormList{"<b>", "</b>", "<span class=\"infllab\"", "</b><i>", "</i><b>",
                                kVerbFormClosings};
constexpr ListRow kSynOppList{"<b>", "</b>", "<span class=\"synopp\"", "<font color=\"#000080\">",
                              "</font>", kSynOppClosings};
constexpr ListRow kRefHeadwordList{kSmallCaps, kSpanEnd, {}, {}, {}, kRefHeadwordClosings};

void RenderList(IdmRenderCall& call, const ListRow& row) {
  call.out.Append(row.open);
  std::string_view spanClose;  // what the next "</span>" writes
  for (; !call.cursor.AtEnd(); call.cursor.Next()) {
    const std::string_view t = call.cursor.current();
    if (!row.labelPrefix.empty() && t.starts_with(row.labelPrefix)) {
      call.out.Append(row.labelOpen);
      spanClose = row.labelClose;
    } else if (t.starts_with("<span>")) {
      call.out.Append(row.close);
      spanClose = row.open;
    } else if (t.starts_with(kSpanEnd)) {
      call.out.Append(spanClose);
    } else {
      for (std::string_view closing : row.closingTags) {
        if (t.starts_with(closing)) {
          call.out.Append(row.close);
          return;  // on the closing tag: the main loop passes over it
        }
      }
      call.CopyToken(t);
    }
  }
}

void PluralList(IdmRenderCall& call) { RenderList(call, kPluralList); }
void VerbFormList(IdmRenderCall& call) { RenderList(call, kVerbFormList); }
void SynOppList(IdmRenderCall& call) { RenderList(call, kSynOppList); }
void RefHeadword(IdmRenderCall& call) { RenderList(call, kRefHeadwordList); }

// HWD: the headword reaches only the keyword harvest's page, its base and
// inflected forms between the INF marks.
void Headword(IdmRenderCall& call) {
  const bool marking = call.mode == IdmMode::kIndexMarker;
  for (; !call.cursor.AtEnd(); call.cursor.Next()) {
    const std::string_view t = call.cursor.current();
    if (t == "</HWD>") return;
    if (!marking) continue;
    if (t == "<BASE>" || t == "<INFLX>") {
      call.Mark(IdmMarker::kInfOpen);
    } else if (t == "</BASE>" || t == "</INFLX>") {
      call.Mark(IdmMarker::kInfClose);
    } else {
      call.CopyToken(t);
    }
  }
}

// INFLX outside a headword: only the harvest's page inside a derived word
// gets its text (nested tags dropped) between the INF marks.
void Inflection(IdmRenderCall& call) {
  const bool shown = call.mode == IdmMode::kIndexMarker && call.flag(kInDerivedForm);
  for (; !call.cursor.AtEnd(); call.cursor.Next()) {
    const std::string_view t = call.cursor.current();
    if (t == "</INFLX>") {
      if (shown) call.Mark(IdmMarker::kInfClose);
      return;
    }
    if (!shown) continue;
    if (t == "<INFLX>") {
      call.Mark(IdmMarker::kInfOpen);
    } else if (t.front() != '<') {
      call.out.Append(t);
    }
  }
}

// ---- Rows with behaviour of their own ---------------------------------------------

// A sense number outside a subsense: a list of one item that starts at the
// number (the next token, whatever it is, as an attribute value); it takes
// back a paragraph its sense opened just before.
void SenseNumber(IdmRenderCall& call) {
  call.out.RemoveSuffix("<p>");
  call.out.Append("<ol start=\"");
  call.cursor.Next();
  if (!call.cursor.AtEnd()) {
    call.scratch.clear();
    AppendEscapedData(call.cursor.current(), call.scratch);
    call.out.Append(call.scratch);
  }
  call.out.Append("\"><li>");
  call.pending[kSenseClose].assign(1, "</li></ol>");
}

void SaveEtymologyRef(IdmRenderCall& call) { StateOf(call).etymologyRef = call.token; }
void SaveWordFamilyRef(IdmRenderCall& call) { StateOf(call).wordFamilyRef = call.token; }
[[noreturn]] void UnknownReference(IdmRenderCall&) { throw kLdoce5UnknownReference; }

// ACTIV: the token after it is passed over.
void PassNextToken(IdmRenderCall& call) { call.cursor.Next(); }

// The heading right after F2NBox: blue small capitals, closed by its span.
constexpr IdmAction kF2NBoxHeading{
    .text = "<b><span style=\"font-variant: small-caps; color:#0000FF ; \">",
    .pushPending = kSpanClose, .pendingText = "</span></b>"};
void F2NBoxHeading(IdmRenderCall& call) {
  if (!call.cursor.peek(1).starts_with(kHeadingSpan)) return;
  call.Do(kF2NBoxHeading);
  call.cursor.Next();
}

// SECHEADING: a grey row, in the row opener that ends the output or in one
// of its own.
void SectionHeading(IdmRenderCall& call) {
  if (!call.out.EndsWith("<tr><td>")) call.out.Append("<tr><td>");
  call.out.InsertBeforeLast(" bgcolor=\"#A0A0A0\"");
  call.out.Append("<span style=\"font-variant: small-caps; color: #FFFFFF; \">");
}

// THESEXA right after a line break continues that line.
void ThesaurusExample(IdmRenderCall& call) {
  call.out.RemoveSuffix("<br />");
  call.out.Append("<i>");
}

// Sounds: the archive marker and label by the resource the tag begins with;
// a topic that is no safe media name counts as missing.
struct SoundRow {
  std::string_view tagStart;
  std::string_view marker;
  const char* label;  // null: the sound link's own
};
constexpr SoundRow kSounds[] = {
    {"<Audio resource=\"GB_HWD_PRON\"", "_G", " [UK]"},
    {"<Audio resource=\"US_HWD_PRON\"", "_U", " [US]"},
    {"<Audio resource=\"EXA_PRON\"", "_E", nullptr},
    {"<Audio resource=\"SFX\"", "_S", "[音]"},
};

// The file name an attribute names (its last path component), when the
// call shows media and the name is safe for the temp folder.
bool MediaName(const IdmRenderCall& call, std::string_view attribute, std::string& name) {
  return call.mode != IdmMode::kPlainText && GetAttribute(call.token, attribute, name) &&
         IsSafeMediaName(name);
}

void Sound(IdmRenderCall& call) {
  std::string file;
  if (!MediaName(call, "topic", file)) return;
  for (const SoundRow& row : kSounds) {
    if (call.token.starts_with(row.tagStart)) {
      call.Media(IdmMediaKind::kSound, std::string(row.marker) + file, row.label);
      return;
    }
  }
  // Another resource: flagged, and linked by its bare name, which only a name
  // that begins with a mark of its own makes a temp media name at all.
  call.out.Append("[SND?]");
  call.Media(IdmMediaKind::kSound, file);
}

// ILLUSTRATION/: the entry's last picture, shown after everything else.
void Picture(IdmRenderCall& call) {
  std::string file;
  if (!MediaName(call, "thumb", file)) return;
  const IdmRenderOutput::BufferId was = call.out.current();
  call.out.SwitchTo(call.out.Buffer(kPictureBuffer));
  call.out.CutBack(0);
  call.Media(IdmMediaKind::kImage, "_I" + file);
  call.out.SwitchTo(was);
}

// ---- The entry table, run by run ---------------------------------------------------

constexpr IdmRule SpanRow(std::string_view tagStart, std::string_view open,
                          std::string_view close) {
  return {.match = IdmMatch::kTokenPrefix, .key = tagStart,
          .action = {.text = open, .pushPending = kSpanClose, .pendingText = close}};
}

void EntryAssetsAndReferences(IdmRowBuilder& b) {
  b.Add({.match = IdmMatch::kToken, .key = "</Entry>"});
  b.Silent({"SE_EntryAssets", "EntryAssets", "EntryAsset", "Refs"});
  b.Add({.key = "Ref/", .contains = "resource=\"menus\""});
  b.Add({.key = "Ref/", .contains = "resource=\"etymologies\"",
         .action = {.custom = SaveEtymologyRef}});
  b.Add({.key = "Ref/", .contains = "resource=\"word_families\"",
         .action = {.custom = SaveWordFamilyRef}});
  b.Add({.key = "Ref/", .contains = "resource=\"verb_forms\""});
  b.Tag("Ref/", {.custom = UnknownReference});
}

void Senses(IdmRowBuilder& b) {
  b.Add({.match = IdmMatch::kToken, .key = "<span>"});
  b.Add({.match = IdmMatch::kTokenPrefix, .key = "<span class=\"sensenum\"",
         .requireFlags = kInSubsense,
         .action = {.text = "<b><font color=\"#0000FF\">", .pushPending = kSpanClose,
                    .pendingText = "</font></b>"}});
  b.Add({.match = IdmMatch::kTokenPrefix, .key = "<span class=\"sensenum\"",
         .action = {.custom = SenseNumber}});
  b.Tag("Sense", {.text = "<p>", .pendingText = "</p>", .setPending = kSenseClose});
  b.Tag("/Sense", {.flushPending = kSenseClose});
  b.Tag("Subsense", {.text = "<br />", .setFlags = kInSubsense});
  b.Tag("/Subsense", {.clearFlags = kInSubsense});
  b.Add({.match = IdmMatch::kTokenPrefix, .key = "<span class=\"refsensenum\""});
  b.Add({.match = IdmMatch::kToken, .key = "</span>", .action = {.flushPending = kSpanClose}});
}

void HeadwordGroup(IdmRowBuilder& b) {
  b.Tag("HWD", {.custom = Headword});
  b.Tag("INFLX", {.custom = Inflection});
  b.Tag("/Head", {.flushPending = kHeadClose});
  b.Elements({"HOMNUM"}, "<sup>", "</sup>");
  b.Silent({"Variant"});
  b.Elements({"ORTHVAR", "HYPHENATION"}, "<b><big>", "</big></b>");
  b.Elements({"FREQ", "AC"},
             " <b><span style=\"font-variant: small-caps; background-color: #FF00FF; "
             "color:#FFFFFF ; \">",
             "</span></b>");
  b.Silent({"PronCodes", "PRON", "AMEVARPRON"});
  b.Elements({"POS"}, "<i>", "</i>");
  b.Elements({"GRAM"}, "<font color=\"#008000\">", "</font>");
  b.Elements({"REGISTERLAB"}, "<i><font color=\"#800080\">", "</font></i>");
}

void InflectionsAndDerivedForms(IdmRowBuilder& b) {
  b.Silent({"Inflections"});
  b.Elements({"STRONG", "LINKWORD"}, "<i>", "</i>");
  b.Tag("LEXVAR", kKeywordOpen);
  b.Tag("/LEXVAR", kKeywordClose);
  b.Silent({"BrEVariant", "AmEVariant"});
  b.Elements({"RunOn"}, "<div>", "</div>");
  b.Tag("DERIV", {.text = "<b><font color=\"#0000FF\">", .setFlags = kInDerivedForm});
  b.Tag("/DERIV", {.text = "</font></b>", .clearFlags = kInDerivedForm});
}

void InflectionLists(IdmRowBuilder& b) {
  b.Tag("PLURALFORM", {.custom = PluralList});
  for (std::string_view name :
       {"PASTTENSE", "PASTPART", "PRESPART", "COMP", "SUPERL", "PTandPP", "T3PERSSING"}) {
    b.Tag(name, {.custom = VerbFormList});
  }
}

void SynonymsAndEquivalents(IdmRowBuilder& b) {
  b.Tag("OPP", {.custom = SynOppList});
  b.Tag("SYN", {.custom = SynOppList});
  b.Elements({"BREQUIV", "AMEQUIV"}, "<b>", "</b>");
  b.Add(SpanRow("<span class=\"synopp\"", "<span style=\"color:#000088; \">", kSpanEnd));
  b.Add(SpanRow("<span class=\"geo\"",
                "<span style=\"color:#880088; font-weight:normal; font-style:italic; \">",
                kSpanEnd));
}

void CrossReferenceHeadword(IdmRowBuilder& b) { b.Tag("REFHWD", {.custom = RefHeadword}); }

void SoundAndPicture(IdmRowBuilder& b) {
  b.Tag("Audio/", {.custom = Sound});
  b.Tag("ILLUSTRATION/", {.custom = Picture});
}

void DefinitionsAndExamples(IdmRowBuilder& b) {
  b.Elements({"FULLFORM"}, "<b>", "</b>");
  // The base of a derived word is a further headword for the harvest.
  b.Add({.key = "BASE", .requireFlags = kInDerivedForm,
         .action = {.markAfter = IdmMarker::kDrvOpen}});
  b.Tag("BASE");
  b.Add({.key = "/BASE", .requireFlags = kInDerivedForm,
         .action = {.markBefore = IdmMarker::kDrvClose}});
  b.Tag("/BASE");
  b.Elements({"GLOSS"}, kUprightSpan, kSpanEnd);
  b.Silent({"DEF"});
  b.Elements({"DEFBOLD"}, "<b>", "</b>");
  b.Elements({"EXAMPLE"}, "<br /><i>", "</i>");
  b.Elements({"Crossref"}, "<br />", {});
  b.Silent({"Ref"});
}

void InlineLabelsAndReferences(IdmRowBuilder& b) {
  b.Elements({"COLLOINEXA"}, "<b>", "</b>");
  b.Silent({"DATE", "BOOKFILM"});
  b.Elements({"NonDV"}, "<font color=\"#0000FF\">", "</font>");
  b.Elements({"GEO"}, "<i><font color=\"#800080\">", "</font></i>");
  b.Tag("LEXUNIT", kKeywordOpen);
  b.Tag("/LEXUNIT", kKeywordClose);
  b.Elements({"REFLEX"}, "<b>", "</b>");
  b.Silent({"REFSENSENUM"});
  b.Elements({"REFHOMNUM"}, "<small><sup>", "</sup></small>");
  b.Elements({"SIGNPOST"},
             "<span style=\"font-variant: small-caps; color: #FFFFFF; background-color: #0000FF; \">",
             kSpanEnd);
  b.Tag("ACTIV", {.custom = PassNextToken});
  b.Tag("/ACTIV");
}

void CollocationsAndPatterns(IdmRowBuilder& b) {
  b.Elements({"GramExa", "ColloExa"}, "<br />", {});
  for (std::string_view name : {"PROPFORMPREP", "PROPFORM", "COLLO"}) {
    b.Tag(name, kKeywordOpen);
    b.Tag(b.Closing(name), kKeywordClose);
  }
  b.Silent({"SUFFIX"});
  b.Elements({"RELATEDWD"}, "<b>", "</b>");
}

void FormBox(IdmRowBuilder& b) {
  b.Tag("F2NBox", {.text = "<table bordercolor=\"#0000FF\" border=\"1\" rules=\"none\"><tr><td>",
                   .custom = F2NBoxHeading});
  b.Tag("/F2NBox", {.text = "</td></tr></table>"});
}

void PhrasalVerbsAndErrorNotes(IdmRowBuilder& b) {
  b.Elements({"PhrVbEntry"}, "<dl>", "</dd></dl>");
  b.Tag("Head");
  // The keyword emphasis as the term of the list; the head then closes it.
  b.Tag("PHRVBHWD", {.text = "<dt>", .custom = KeywordOpen});
  b.Tag("/PHRVBHWD", {.pendingText = "</dt><dd>", .setPending = kHeadClose,
                      .custom = KeywordClose});
  b.Silent({"OBJECT", "ErrorBox", "Error"});
  b.Elements({"BADCOLLO"}, "<i>", "</i>");
  b.Elements({"GOODCOLLO"}, "<b><i>", "</i></b>");
  b.Tag("i", {.copyTag = true});
  b.Tag("/i", {.copyTag = true});
  b.Silent({"Tail"});
  b.Dropped({"Tail/"});
  b.Silent({"Section"});
}

void UsageBoxes(IdmRowBuilder& b) {
  b.Elements({"ThesBox"},
             "<p><table width=\"100%\" bordercolor=\"#800080\" border=\"1\" rules=\"none\"><tr>"
             "<td bgcolor=\"#800080\"><font color=\"#FFFFFF\">",
             kBoxEnd);
  b.Elements({"ColloBox"},
             "<p><table width=\"100%\" bordercolor=\"#000080\" border=\"1\" rules=\"none\"><tr>"
             "<td bgcolor=\"#000080\"><font color=\"#FFFFFF\">",
             kBoxEnd);
  b.Elements({"GramBox"},
             "<p><table width=\"100%\" bordercolor=\"#0000FF\" border=\"1\" rules=\"none\"><tr>"
             "<td><font color=\"#0000FF\">",
             kBoxEnd);
  b.Add(SpanRow(kHeadingSpan, "<b><span style=\"font-variant: small-caps; \">",
                "</span></b></font></td></tr><tr><td>"));
  b.Tag("SECHEADING", {.custom = SectionHeading});
  b.Tag("/SECHEADING", {.text = "</span></td></tr><tr><td>"});
  b.Elements({"HEADING"}, "<tr><td><b>", "</b>");
  b.Dropped({"HEADING/"});
  b.Silent({"Collocate"});
  b.Elements({"COLLOC"}, "<b>", "</b>");
  b.Elements({"COLLEXA"}, "<i>", "</i><br />");
  b.Elements({"COLLGLOSS"}, kUprightSpan, kSpanEnd);
  b.Silent({"Exponent"});
  b.Elements({"EXP"}, "<b>", "</b>");
}

void ExamplesAndExpressions(IdmRowBuilder& b) {
  b.Tag("THESEXA", {.custom = ThesaurusExample});
  b.Tag("/THESEXA", {.text = "</i><br />"});
  b.Elements({"EXPL"}, "<br />", {});
  b.Elements({"EXPR"}, "<b>", "</b>");
  b.Dropped({"EXPR/"});
  b.Elements({"ABBR", "THESPROPFORM"}, "<b>", "</b>");
}

void Warnings(IdmRowBuilder& b) { b.Silent({"WARNING"}); }
void GoodAndBadExamples(IdmRowBuilder& b) { b.Silent({"BADEXA", "GOODEXA"}); }

void Hints(IdmRowBuilder& b) {
  b.Elements({"Hint"}, "<br />", {});
  b.Elements({"HINTBOLD"}, "<b>", "</b>");
  b.Elements({"HINTITALIC"}, "<i>", "</i>");
}

void CrossReferenceTypes(IdmRowBuilder& b) { b.Silent({"CROSSREFTYPE"}); }
void SpokenSections(IdmRowBuilder& b) { b.Silent({"SpokenSect"}); }

void CollocationRanges(IdmRowBuilder& b) {
  b.Silent({"ThesColloBox"});
  b.Elements({"COLLORANGE"}, {}, "<br />");
  b.Silent({"PERSON"});
}

// Last before the red tag: two span classes by the tag's beginning.
void SpokenAndWarningSpans(IdmRowBuilder& b) {
  b.Add(SpanRow("<span class=\"spokensect\"", "<b>", "</b>"));
  b.Add(SpanRow("<span class=\"warning\"", "<font color=\"#FF00FF\">", "</font>"));
}

const IdmRowBuilder& Builder() {
  static const IdmRowBuilder builder = [] {
    IdmRowBuilder b;
    EntryAssetsAndReferences(b);
    Senses(b);
    HeadwordGroup(b);
    InflectionsAndDerivedForms(b);
    InflectionLists(b);
    SynonymsAndEquivalents(b);
    CrossReferenceHeadword(b);
    SoundAndPicture(b);
    DefinitionsAndExamples(b);
    InlineLabelsAndReferences(b);
    CollocationsAndPatterns(b);
    FormBox(b);
    PhrasalVerbsAndErrorNotes(b);
    UsageBoxes(b);
    ExamplesAndExpressions(b);
    Warnings(b);
    GoodAndBadExamples(b);
    Hints(b);
    CrossReferenceTypes(b);
    SpokenSections(b);
    CollocationRanges(b);
    SpokenAndWarningSpans(b);
    return b;
  }();
  return builder;
}

// ---- The sections after the entry -------------------------------------------------

const IdmRowBuilder& WordFamilyBuilder() {
  static const IdmRowBuilder builder = [] {
    IdmRowBuilder b;
    b.Silent({"wf"});
    b.Tag("group");
    b.Tag("/group", {.text = "<br />"});
    b.Elements({"pos"}, "<b><i>", "</i></b>");
    b.Elements({"w"}, "<br /><b>\xC2\xB7<font color=\"#0000FF\">", "</font></b>");
    b.Silent({"Ref", "opp"});
    return b;
  }();
  return builder;
}

// The lead span's closing waits for the next /span, whichever span that
// closes.
constexpr int kEtymologySpanClose = 0;

const IdmRowBuilder& EtymologyBuilder() {
  static const IdmRowBuilder builder = [] {
    IdmRowBuilder b;
    b.Silent({"HEAD", "Entry", "SENSE"});
    b.Elements({"HWD"}, "<font color=\"#0000FF\">", "</font>");
    b.Elements({"HOMNUM", "REFHOM"}, "<sup>", "</sup>");
    b.Elements({"ORIGIN"}, "<i><font color=\"#008000\">", "</font></i>");
    b.Silent({"REFHWD", "Ref", "LANG", "CENTURY", "TRAN", "REFSENSE", "Z"});
    b.Dropped({"Z/"});
    b.Tag("br/", {.text = "<br />"});
    b.Tag("span/");
    b.Tag("/span", {.flushPending = kEtymologySpanClose});
    // Tags no name above takes, by their beginning.
    b.Add({.match = IdmMatch::kTokenPrefix, .key = "<span class=\"lead\"",
           .action = {.text = "<b>", .pendingText = "</b>", .setPending = kEtymologySpanClose}});
    b.Add({.match = IdmMatch::kTokenPrefix, .key = "<span class=\"normal\""});
    b.Add({.match = IdmMatch::kTokenPrefix, .key = "<span class=\"num\"",
           .action = {.text = "<br />"}});
    b.Add({.match = IdmMatch::kTokenPrefix, .key = "<span>"});
    return b;
  }();
  return builder;
}

// One section: the block the reference's topic names, under its heading,
// appended to the page after the entry.
void RenderSection(std::string_view reference, Ldoce5SideArchive* archive,
                   const IdmRuleTable& rules, std::string_view heading, IdmMode mode,
                   std::string_view code, std::string& html) {
  std::string id;
  if (reference.empty() || archive == nullptr || !GetAttribute(reference, "topic", id)) return;
  const std::optional<std::string_view> block = archive->FindIdTag(id);
  if (!block) return;
  html.append(heading);
  IdmRenderCall(rules, html, mode, code).Run(*block);
  html.append("</p>");
}

constexpr std::string_view kWordFamilyHeading =
    "<p><small><span style=\"color: #FFFFFF; background-color: #000080; \">Word family</span>"
    "</small><br />";
constexpr std::string_view kWordOriginHeading =
    "<p><small><span style=\"color: #FFFFFF; background-color: #000080; \">Word origin</span>"
    "</small><br />";

}  // namespace

const std::vector<IdmRule>& Ldoce5RuleRows() { return Builder().rows; }

const IdmRuleTable& Ldoce5Rules() {
  static const IdmRuleTable table(Ldoce5RuleRows(), IdmFallback::kRedBoldFont);
  return table;
}

const IdmRuleTable& Ldoce5WordFamilyRules() {
  static const IdmRuleTable table(WordFamilyBuilder().rows, IdmFallback::kEscaped);
  return table;
}

const IdmRuleTable& Ldoce5EtymologyRules() {
  static const IdmRuleTable table(EtymologyBuilder().rows, IdmFallback::kEscaped);
  return table;
}

void RenderLdoce5Entry(std::string_view entryXml, std::string& html, IdmMode mode,
                       std::string_view code, const Ldoce5RenderContext& context) {
  State state;
  IdmRenderCall call(Ldoce5Rules(), html, mode, code);
  call.state = &state;
  call.Tokenize(entryXml);
  // Nothing before the entry's head is shown; without a head, nothing at all.
  if (call.cursor.current() != kHeadToken && !call.cursor.SkipTo(kHeadToken)) return;
  call.out.Append("<div>");
  call.pending[kHeadClose].assign(1, "</div>");
  call.cursor.Next();
  call.RunTokens();

  RenderSection(state.wordFamilyRef, context.wordFamilies, Ldoce5WordFamilyRules(),
                kWordFamilyHeading, mode, code, html);
  RenderSection(state.etymologyRef, context.etymologies, Ldoce5EtymologyRules(),
                kWordOriginHeading, mode, code, html);
  const IdmRenderOutput::BufferId picture = call.out.Find(kPictureBuffer);
  if (picture != IdmRenderOutput::kNone && !call.out.Text(picture).empty()) {
    html.append("<p>");
    html.append(call.out.Text(picture));
    html.append("</p>");
  }
}
