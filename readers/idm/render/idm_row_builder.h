// Builds a title's rule rows in table order, in the words of a tag table:
// an element whose opening and closing tags write fixed texts, elements
// that are dropped while their content shows, single tags, elements whose
// content stands between index marks, rows of a tag token's beginning. Keeps the
// closing names it makes ("/" + name) for as long as the rows live, so a
// builder is kept beside the table made from its rows.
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

  void Add(const IdmRule& rule) { rows.push_back(rule); }
  // A row for the tag name.
  void Tag(std::string_view name, const IdmAction& action = {}) {
    rows.push_back(IdmRule{.key = name, .action = action});
  }
  // A tag that writes a fixed text.
  void Text(std::string_view name, std::string_view text) { Tag(name, {.text = text}); }
  // Elements whose opening tags write `open` and closing tags `close`.
  void Elements(std::initializer_list<std::string_view> names, std::string_view open,
                std::string_view close) {
    for (std::string_view name : names) {
      Text(name, open);
      Text(Closing(name), close);
    }
  }
  // Elements whose tags write nothing (their content is shown).
  void Silent(std::initializer_list<std::string_view> names) { Elements(names, {}, {}); }
  // Single tags (self-closing ones given with their "/") that write nothing.
  void Dropped(std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) Tag(name);
  }
  // An element whose opening tag writes `open`, then the opening index
  // mark, and whose closing tag writes the closing mark, then `close`.
  void Marked(std::string_view name, std::string_view open, std::string_view close,
              IdmMarker opening, IdmMarker closing) {
    Tag(name, {.text = open, .markAfter = opening});
    Tag(Closing(name), {.text = close, .markBefore = closing});
  }
  // A row of every tag token that begins with `prefix`.
  void TokenPrefix(std::string_view prefix, const IdmAction& action = {}) {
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
