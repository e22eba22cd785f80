// Writing a title's rule table as it reads in the description of its
// markup: element pairs with their two texts, tags that write nothing,
// elements whose content stands between index marks, and rows that test
// the start of the whole tag. The builder keeps the closing names it makes
// ("/" + name) for as long as it lives, so a title keeps its builder with
// its rows.
#pragma once

#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "readers/idm/render/idm_rules.h"

class IdmRowBuilder {
 public:
  std::vector<IdmRule> rows;

  void Add(IdmRule rule) { rows.push_back(rule); }
  // A row of one exact tag name.
  void Tag(std::string_view name, IdmAction action = {}) {
    rows.push_back(IdmRule{.key = name, .action = action});
  }
  // Elements whose start tags write `open` and end tags `close`.
  void Elements(std::initializer_list<std::string_view> names, std::string_view open,
                std::string_view close) {
    for (std::string_view name : names) {
      Tag(name, {.text = open});
      Tag(Closing(name), {.text = close});
    }
  }
  // Elements whose tags write nothing; their content is shown.
  void Silent(std::initializer_list<std::string_view> names) { Elements(names, {}, {}); }
  // Single tags (self-closing ones given with their "/", end tags with
  // theirs) that write nothing.
  void Dropped(std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) Tag(name);
  }
  // An element whose start tag writes `open`, then the opening mark, and
  // whose end tag writes the closing mark, then `close`.
  void Marked(std::string_view name, std::string_view open, std::string_view close,
              IdmMarker opening, IdmMarker closing) {
    Tag(name, {.text = open, .markAfter = opening});
    Tag(Closing(name), {.text = close, .markBefore = closing});
  }
  // A row of every tag token that begins with `prefix`.
  void TokenPrefix(std::string_view prefix, IdmAction action = {}) {
    rows.push_back(IdmRule{.match = IdmMatch::kTokenPrefix, .key = prefix, .action = action});
  }
  // "/" + name, kept by the builder.
  std::string_view Closing(std::string_view name) {
    closingNames_.push_back("/" + std::string(name));
    return closingNames_.back();
  }

 private:
  std::deque<std::string> closingNames_;  // never moves its strings
};
