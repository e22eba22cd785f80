// The OCOLL2E entry renderer: one collocations entry's XML to the HTML body
// of its page. The body opens a paragraph; every tag goes down one rule
// table of tag beginnings (and two whole tags) in a fixed order, and a tag
// no row takes is shown as its own text. Titles and phrasal-verb symbols
// close the paragraph left open before them; collocation lists open with
// their first item. Keywords are shown in capitals and marked for the
// keyword harvest.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "readers/idm/render/idm_rules.h"

// The rows of the OCOLL2E table, in table order (tests check them).
const std::vector<IdmRule>& Ocoll2eRuleRows();
// The table over those rows.
const IdmRuleTable& Ocoll2eRules();

// Appends the HTML of one entry to html (never shortened): "<p>", then the
// entry. A paragraph or list opening still pending at the end is dropped.
void RenderOcoll2eEntry(std::string_view entryXml, std::string& html, IdmMode mode,
                        std::string_view code);
