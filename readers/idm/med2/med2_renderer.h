// The MED2 entry renderer: one entry's markup to the HTML body of its page.
// Every tag goes down one rule table in a fixed order (the element rows by
// name, the SLASH and span-class rows by the beginning of the tag, the HTML
// pass-through rows), and a tag no row takes is shown as its own text in
// red. Lists and terms are opened and closed by the balance of what this
// call wrote; span classes queue their closing HTML, which "/span" and "/a"
// write out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "readers/idm/render/idm_rules.h"

// The red span of a tag no row takes.
inline constexpr std::string_view kMed2RedSpan = "<span style=\"color:#FF0000; \">";

// The rows of the MED2 table, in table order (tests check them).
const std::vector<IdmRule>& Med2RuleRows();
// The table over those rows.
const IdmRuleTable& Med2Rules();

// Appends the HTML of one entry to html (never shortened). Closing HTML
// still queued at the end of the entry is dropped.
void RenderMed2Entry(std::string_view entryXml, std::string& html, IdmMode mode,
                     std::string_view code);
