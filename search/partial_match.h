// The pattern of a partial-match search: the query with its wildcards
// (`*`, `?` and their full-width forms) and its escapes (backslash, yen sign
// and their full-width forms, each making the next unit stand for itself).
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct PartialPattern {
  std::u16string units;      // full-width wildcards written as `*` and `?`
  std::vector<bool> literal; // per unit: escaped, so never a wildcard
  bool wildcard = false;     // holds at least one unescaped wildcard
};

void BuildPartialPattern(std::u16string_view query, PartialPattern& out);

// With wildcards: the whole word matches the pattern, where an unescaped
// `*` stands for any run of units and an unescaped `?` for one unit.
// Without: the word contains the pattern as a run of units.
bool MatchPartialPattern(const PartialPattern& pattern, std::u16string_view word);
