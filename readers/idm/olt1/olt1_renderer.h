// The OLT1 entry renderer: one thesaurus entry's XML document to the HTML
// body of its page. Rendering starts after the document's "<body>" tag;
// every tag goes down one rule table of tag beginnings in a fixed order,
// and a tag no row takes is shown as its own text. Keyword groups and
// synonyms are marked for the keyword harvest; pronunciation pictures
// become stress marks, sounds temp-file links, and the information picture
// points into the installed skin folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "readers/idm/render/idm_rules.h"

// The rows of the OLT1 table, in table order (tests check them).
const std::vector<IdmRule>& Olt1RuleRows();
// The table over those rows.
const IdmRuleTable& Olt1Rules();

// Appends the HTML of one entry to html (never shortened); nothing for an
// entry without a "<body>" tag. sourceFolder is the registered folder, below
// which the skin pictures lie.
void RenderOlt1Entry(std::string_view entryXml, std::string& html, IdmMode mode,
                     std::string_view code, std::string_view sourceFolder);
