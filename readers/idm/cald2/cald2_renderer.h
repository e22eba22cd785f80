// The CALD2 entry renderer: one entry's markup (element names with the "p:"
// prefix) to the HTML body of its page. Every tag goes down one rule table
// in a fixed order: rows by the exact tag name (letter case kept) and rows
// by the beginning of the tag (the span classes, the headword and the
// run-on block), and a tag no row takes is shown as its own text in red.
// Senses are definition lists opened and closed by the balance of what this
// call wrote; panels of side material are left out whole.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "readers/idm/render/idm_rules.h"

// The red span of a tag no row takes.
inline constexpr std::string_view kCald2RedSpan = "<span style=\"color:#FF0000; \">";

// The rows of the CALD2 table, in table order (tests check them).
const std::vector<IdmRule>& Cald2RuleRows();
// The table over those rows.
const IdmRuleTable& Cald2Rules();

// Appends the HTML of one entry to html (never shortened). Closing texts
// still pending at the end of the entry are dropped.
void RenderCald2Entry(std::string_view entryXml, std::string& html, IdmMode mode,
                      std::string_view code);
