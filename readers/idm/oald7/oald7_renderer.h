// The OALD7 entry renderer: one entry's XML (the p: elements) to the HTML
// body of its page. Every tag goes through one rule table: the element rows
// by exact name, the box, symbol, sound and picture spans by the start of
// the tag, and a tag no row takes is shown as escaped text. Pronunciations
// are turned into IPA when they close; the entry's last picture follows the
// body in a paragraph of its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "readers/idm/render/idm_rules.h"

// The rows of the OALD7 table, in table order (tests check them).
const std::vector<IdmRule>& Oald7RuleRows();
// The table over those rows.
const IdmRuleTable& Oald7Rules();

// Appends the HTML of one entry to html; only this call's part of html is
// ever read or changed.
void RenderOald7Entry(std::string_view entryXml, std::string& html, IdmMode mode,
                      std::string_view code);
