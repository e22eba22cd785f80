#include "readers/idm/cald2/cald2_renderer.h"

#include <string>

#include "common/markup.h"
#include "dictionary/media_links.h"
#include "readers/idm/render/idm_attribute.h"
#include "readers/idm/render/idm_row_builder.h"

namespace {

// Flags of one call: a run-on block is open (its first sense is set as a
// block quote); index-marker mode, for rows that depend on it.
constexpr uint32_t kRunOn = 1u << 0;
constexpr uint32_t kMarking = 1u << 1;

// One-text slots: the headword's closing, and what the next "/span" writes.
constexpr int kHeadwordClose = 0;
constexpr int kSpanClose = 1;

constexpr std::string_view kSpanEnd = "</span>";
constexpr std::string_view kSmallCaps = "<span style=\"font-variant:small-caps; \">";
constexpr std::string_view kBlueBold = "<span style=\"color:#0000FF; font-weight:bold; \">";
constexpr std::string_view kHeadwordClosing = "</big></b>";
// The inflection close mark before the headword's closing, while marking.
constexpr std::string_view kMarkedHeadwordClosing =
    "<span style=\"color: orange; font-weight: bold; \">[/INF]</span></big></b>";

// The panels left out of the page and the index, with the beginning of the
// token that ends each.
constexpr std::pair<std::string_view, std::string_view> kPanels[] = {
    {"p:SemCat", "</p:SemCat"},
    {"p:VerbInflections", "</p:VerbInflections"},
    {"p:ExtraExamples", "</p:ExtraExamples"},
    {"p:UsageNote", "</p:UsageNote"},
    {"p:CommonLearnerError", "</p:CommonLearnerError"},
    {"p:WordBuilding", "</p:WordBuilding"},
    {"p:Collocations", "</p:Collocations"},
    {"p:PictureReferences", "</p:PictureReferences"},
    {"p:freq", "</p:freq"},
};

// ---- Rows that need behaviour of their own ---------------------------------

// Lists and terms: opened or closed by how many this call left open.
bool OneOpen(IdmRenderCall& call, IdmElement element) {
  return call.out.Balance(element) == kElementOneCloseMissing;
}

void CloseListIfOne(IdmRenderCall& call) {
  if (OneOpen(call, IdmElement::kDl)) call.out.Append("</dl>");
}

// /p:hwsense: the open term, then (asked apart) the open list.
void CloseHeadwordSenses(IdmRenderCall& call) {
  if (OneOpen(call, IdmElement::kDt)) call.out.Append("</dt>");
  CloseListIfOne(call);
}

// p:def: continues the one open list (the sense number's), else opens one.
void OpenDefinition(IdmRenderCall& call) {
  if (!OneOpen(call, IdmElement::kDl)) call.out.Append("<dl><dt>");
}

// p:examp, p:unote: a description, in a list of its own when none is open,
// after the term when one is still open.
void OpenExample(IdmRenderCall& call) {
  if (!OneOpen(call, IdmElement::kDl)) call.out.Append("<dl><dt></dt>");
  if (OneOpen(call, IdmElement::kDt)) call.out.Append("</dt>");
  call.out.Append("<dd>");
}

// /p:sense: the list, then the block quote of a run-on's first sense.
void CloseSense(IdmRenderCall& call) {
  CloseListIfOne(call);
  if (call.flag(kRunOn)) {
    call.out.Append("</blockquote>");
    call.flags &= ~kRunOn;
  }
}

// p:sensehead: the open list closed, then nothing of the head but, while
// marking, each derived word "<ro>" word "</ro>" between the DRV marks.
void SenseHead(IdmRenderCall& call) {
  CloseListIfOne(call);
  IdmTokenCursor& cursor = call.cursor;
  if (call.mode != IdmMode::kIndexMarker) {
    cursor.SkipToPrefix("</p:sensehead");
    return;
  }
  for (cursor.Next(); !cursor.AtEnd() && !cursor.current().starts_with("</p:sensehead");
       cursor.Next()) {
    if (cursor.current() == "<ro>" && cursor.peek(2) == "</ro>") {
      call.Mark(IdmMarker::kDrvOpen);
      call.out.Append(cursor.peek(1));
      call.Mark(IdmMarker::kDrvClose);
    }
  }
}

// A pronunciation's sound, named by the last part of its "path": none in
// plain text, and none for a name that cannot be a temp file.
void Sound(IdmRenderCall& call, std::string_view marker) {
  if (call.mode == IdmMode::kPlainText) return;
  std::string file;
  if (!GetAttribute(call.token, "path", file) || !IsSafeMediaName(file)) return;
  call.Media(IdmMediaKind::kSound, std::string(marker) + file);
}
void UkSound(IdmRenderCall& call) { Sound(call, "_K"); }
void UsSound(IdmRenderCall& call) { Sound(call, "_S"); }

// ---- The table ---------------------------------------------------------------

void HeadAndInflections(IdmRowBuilder& b) {
  b.Dropped({"p:CALD2", "/p:CALD2", "p:head", "/p:head", "p:hwsense"});
  b.Tag("/p:hwsense", {.custom = CloseHeadwordSenses});
  b.Dropped({"p:hwnosense", "/p:hwnosense"});
  // A headword's closing waits in its slot; a second headword replaces it.
  for (std::string_view headword : {"<p:w status=\"HW\"", "<p:pv status=\"PV\""}) {
    b.Add({.match = IdmMatch::kTokenPrefix, .key = headword, .requireFlags = kMarking,
           .action = {.text = "<b><big>", .markAfter = IdmMarker::kInfOpen,
                      .pendingText = kMarkedHeadwordClosing, .setPending = kHeadwordClose}});
    b.Add({.match = IdmMatch::kTokenPrefix, .key = headword,
           .action = {.text = "<b><big>", .pendingText = kHeadwordClosing,
                      .setPending = kHeadwordClose}});
  }
  b.Tag("/p:w", {.flushPending = kHeadwordClose});
  b.Tag("/p:pv", {.flushPending = kHeadwordClose});
  b.Elements({"p:gw"}, "<span style=\"color:#CC3333; font-weight:bold; \">", kSpanEnd);
  b.Tag("p:inf", {.text = "<b>", .markAfter = IdmMarker::kInfOpen});
  b.Tag("/p:inf", {.text = "</b>", .markBefore = IdmMarker::kInfClose});
  b.Elements({"p:v"}, "<b>", "</b>");
  b.Elements({"p:type"}, "<i>", "</i>");
  b.Dropped({"p:infgrp", "/p:infgrp", "p:infgrp/", "p:infl", "/p:infl", "p:pron", "/p:pron"});
  b.Begins({"<span class=\"prontype\""}, {.text = kSmallCaps, .pendingText = kSpanEnd,
                                          .setPending = kSpanClose});
  b.Elements({"p:gram"}, "<span style=\"color:#0000FF; \">", kSpanEnd);
  b.Dropped({"p:spellvar", "/p:spellvar", "p:posgram", "/p:posgram", "p:posgram/"});
  b.Elements({"p:pos"}, "<i>", "</i>");
  b.Begins({"<span class=\"pronuk\""},
           {.text = "<span style=\"color:#FF0000; font-weight:bold; \">UK</span>", .custom = UkSound});
  b.Begins({"<span class=\"pronus\""},
           {.text = "<span style=\"color:#0000FF; font-weight:bold; \"> US</span>", .custom = UsSound});
}

void PanelsAndDefinitions(IdmRowBuilder& b) {
  for (const auto& [name, close] : kPanels) {
    b.Tag(name, {.skipToClose = true, .closeText = close, .closeIsPrefix = true});
  }
  b.Begins({"<span class=\"numsense\""}, {.text = "<dl><dt>"});
  b.Tag("p:def", {.custom = OpenDefinition});
  b.Text("/p:def", "</dt>");
  b.Tag("p:examp", {.custom = OpenExample});
  b.Tag("p:unote", {.custom = OpenExample});
  b.Text("/p:examp", "</dd>");
  b.Text("/p:unote", "</dd>");
}

void SensesAndInlineElements(IdmRowBuilder& b) {
  b.Add({.key = "p:sense", .requireFlags = kRunOn, .action = {.text = "<blockquote>"}});
  b.Tag("p:sense");
  b.Tag("/p:sense", {.custom = CloseSense});
  b.Dropped({"p:sense/"});
  b.Tag("p:sensehead", {.custom = SenseHead});
  b.Elements({"p:b", "b"}, "<b>", "</b>");
  b.Elements({"p:i", "p:eg"}, "<i>", "</i>");
  b.Elements({"p:sb"}, "<sub>", "</sub>");
  b.Elements({"p:gl"}, "<span style=\"font-variant:normal; font-style:normal; font-weight:bold; \">",
             kSpanEnd);
  b.Elements({"p:usage"}, kSmallCaps, kSpanEnd);
  b.Silent({"p:region", "p:x", "p:var"});
  b.Elements({"p:lab"}, kSmallCaps, kSpanEnd);
  b.Dropped({"p:ro"});
  b.Tag("/p:ro", {.custom = CloseListIfOne});
  b.Dropped({"p:rosense", "/p:rosense", "p:pvsense"});
  b.Tag("/p:pvsense", {.custom = CloseListIfOne});
  b.Silent({"p:pvnosense", "p:idnosense", "p:idsense", "p:ronosense"});
  b.Tag("p:idiom", {.text = kBlueBold, .markAfter = IdmMarker::kKeyOpen});
  b.Tag("/p:idiom", {.text = kSpanEnd, .markBefore = IdmMarker::kKeyClose});
  b.Elements({"p:phrase"}, "<span style=\"color:#000099; font-weight:bold; \">", kSpanEnd);
  b.Silent({"p:xref"});
  b.Elements({"p:xtext"}, "<small>", "</small>");
}

// The run-on block and the span elements: rebuilt, dropped, or (any other
// class) shown in red; every "</span>" writes what a span left pending.
void RunOnsAndSpans(IdmRowBuilder& b) {
  b.Begins({"<div class=\"runon\""}, {.setFlags = kRunOn});
  b.Tag("/div", {.clearFlags = kRunOn});
  b.Begins({"<span class=\"US_pron.bmp\""}, {.text = "US"});
  b.Begins({"<span class=\"superscript\""}, {.text = "<sup>", .pendingText = "</sup>",
                                             .setPending = kSpanClose});
  b.Begins({"<span class=\"subscript\""}, {.text = "<sub>", .pendingText = "</sub>",
                                           .setPending = kSpanClose});
  b.Begins({"<span class=\"grammar\"", "<span class=\"inftype\"", "<span class=\"rec\"",
            "<span style=\"", "<span>"});
  b.Tag("/span", {.flushPending = kSpanClose});
}

const IdmRowBuilder& Builder() {
  static const IdmRowBuilder builder = [] {
    IdmRowBuilder b;
    HeadAndInflections(b);
    PanelsAndDefinitions(b);
    SensesAndInlineElements(b);
    RunOnsAndSpans(b);
    return b;
  }();
  return builder;
}

}  // namespace

const std::vector<IdmRule>& Cald2RuleRows() { return Builder().rows; }

const IdmRuleTable& Cald2Rules() {
  static const IdmRuleTable table(Cald2RuleRows(), IdmFallback::kRedEscaped, kCald2RedSpan);
  return table;
}

void RenderCald2Entry(std::string_view entryXml, std::string& html, IdmMode mode,
                      std::string_view code) {
  IdmRenderCall call(Cald2Rules(), html, mode, code);
  call.flags = mode == IdmMode::kIndexMarker ? kMarking : 0;
  call.Run(entryXml);
}
