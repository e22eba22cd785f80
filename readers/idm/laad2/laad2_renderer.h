// The LAAD2 entry renderer: one entry's XML to the HTML body of its page.
// The entry is rendered from the token after its "<body>"; every tag goes
// down one rule table (named rows and token-beginning rows in one order,
// then the tag in bold red). Four texts wait for a later tag: the head's
// close, the sense's close, the thesaurus box head's close and the
// headword's sound link; the entry's picture follows the entry.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "readers/idm/render/idm_rules.h"

// The red span of a tag no row takes.
inline constexpr std::string_view kLaad2RedSpan = "<span style=\"color:#FF0000; font-weight:bold; \">";

// The rows of the LAAD2 table, in table order (tests check them).
const std::vector<IdmRule>& Laad2RuleRows();
// The table over those rows.
const IdmRuleTable& Laad2Rules();

// Appends the HTML of one entry to html (never shortened): "<div>", the
// body's tokens through the table, then the entry's picture.
void RenderLaad2Entry(std::string_view entryXml, std::string& html, IdmMode mode,
                      std::string_view code);
