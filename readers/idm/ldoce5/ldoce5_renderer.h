// The LDOCE5 entry renderer: one entry's XML to the HTML body of its page.
// Nothing before the entry's "<Head>" is shown; from there every tag is
// looked up in one rule table (the element groups in their order, the span
// classes at their places, then the tag in red bold), a few elements take
// the tokens up to their close in a loop of their own, and after the entry
// come its word family and word origin (blocks of the side archives, by
// the ids its reference tags name) and its picture.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "readers/idm/ldoce5/ldoce5_side_archive.h"
#include "readers/idm/render/idm_rules.h"

// What the title throws (as an int): a title text without a headword
// element, and a self-closing reference to a resource it does not know.
inline constexpr int kLdoce5NoHeadword = 3;
inline constexpr int kLdoce5UnknownReference = 100;

// The side archives an entry's references point into (null: none).
struct Ldoce5RenderContext {
  Ldoce5SideArchive* wordFamilies = nullptr;
  Ldoce5SideArchive* etymologies = nullptr;
};

// The rows of the entry table, in table order (tests check them).
const std::vector<IdmRule>& Ldoce5RuleRows();
// The tables of the entry and of the two side-archive blocks.
const IdmRuleTable& Ldoce5Rules();
const IdmRuleTable& Ldoce5WordFamilyRules();
const IdmRuleTable& Ldoce5EtymologyRules();

// Appends the HTML of one entry to html (never shortened): the entry from
// its head on, then its word family, its word origin and its picture.
// Throws kLdoce5UnknownReference, html keeping what was written before it.
void RenderLdoce5Entry(std::string_view entryXml, std::string& html, IdmMode mode,
                       std::string_view code, const Ldoce5RenderContext& context);
