// The OALD8 entry renderer: one entry's XML to the HTML body of its page.
// Every tag is looked up by its name in one rule table (the element rows,
// the w_in_ prefix rows, the conditional Media rows, then the tag in red);
// side panels are written to named buffers and appended after the entry in
// a fixed order, except while index marks are written for the keyword
// harvest.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "readers/idm/render/idm_rules.h"

// The OALD8 side-panel buffers, in the order they follow the entry.
inline constexpr std::string_view kOald8PanelOrder[] = {
    "thumbnail", "word_origin", "culture",    "thesaurus", "vocab",    "colloc",
    "word_family", "grammar",   "langbank",   "which_word", "synonyms", "example_bank",
};
// Where verb forms and repeated word-origin and which-word panels go.
inline constexpr std::string_view kOald8DiscardBuffer = "discard";

// What the media rows need besides the call.
struct Oald8RenderContext {
  std::string_view skinFolder;  // the installed skin images (no "/" at the end)
};

// The rows of the OALD8 table, in table order (tests check them).
const std::vector<IdmRule>& Oald8RuleRows();
// The table over those rows.
const IdmRuleTable& Oald8Rules();

// Appends the HTML of one entry to html (never shortened): the body, then,
// unless in index-marker mode, the side-panel buffers.
void RenderOald8Entry(std::string_view entryXml, std::string& html, IdmMode mode,
                      std::string_view code, const Oald8RenderContext& context);
