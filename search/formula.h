// Combining hit sets by a formula: operands are hit sets (sorted by
// ResultItemLess, without two hits of one entry), `&` intersects, `|`
// unites, parentheses group. `&` and `|` bind equally and apply from left
// to right; each pair of parentheses around an operator binds it tighter.
#pragma once

#include <vector>

#include "search/hit_order.h"

// One token of a formula: an operand's hit set (not owned), or an operator
// or parenthesis character with its priority (1 for `&` and `|`, else 0).
struct VRLogicalOperationElement {
  VRLogicalOperationElement(std::vector<VRSearchResultItem>* operand, char op);

  std::vector<VRSearchResultItem>* operand = nullptr;
  char op = 0;
  int priority = 0;
};

// Evaluates the formula. True when it was well formed; `hits` then holds
// the result. False for an operator without two sets, an operator that is
// not `&` or `|`, or a formula that leaves other than one set; `hits` then
// receives the one set left on the stack, if exactly one is, else stays.
bool EvaluateFormula(const std::vector<VRLogicalOperationElement>& formula,
                     std::vector<VRSearchResultItem>& hits);

// Appends the hits of left that also occur in right (same dictionary and
// item), as left has them.
void IntersectHitSets(const std::vector<VRSearchResultItem>& left,
                      const std::vector<VRSearchResultItem>& right,
                      std::vector<VRSearchResultItem>& out);
// Appends the hits of both sets in order; a hit in both comes once, as
// left has it.
void UniteHitSets(const std::vector<VRSearchResultItem>& left,
                  const std::vector<VRSearchResultItem>& right,
                  std::vector<VRSearchResultItem>& out);

// Sorts stably by ResultItemLess and keeps the first of hits of one entry.
void SortAndUniqueHits(std::vector<VRSearchResultItem>& hits);
