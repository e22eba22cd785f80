// Builds a title's rule rows group by group, the way the element tables of
// a title read: an element's opening and closing texts, elements that write
// nothing, self-closing tags. The closing names it makes ("/" + name) live
// as long as the builder, so a title keeps its builder with its rows.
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
  void Tag(std::string_view name, IdmAction action = {}) {
    rows.push_back(IdmRule{.key = name, .action = action});
  }
  // Elements whose opening tags write `open` and closing tags `close`.
  void Elements(std::initializer_list<std::string_view> names, std::string_view open,
                std::string_view close) {
    for (std::string_view name : names) {
      Tag(name, {.text = open});
      Tag(Closing(name), {.text = close});
    }
  }
  // Recognised elements that write nothing; their content is shown.
  void Silent(std::initializer_list<std::string_view> names) { Elements(names, {}, {}); }
  // Tags given whole (a closing or self-closing name included) that write
  // nothing.
  void SelfClosing(std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) Tag(name);
  }
  // "/" + name, kept for the life of the builder.
  std::string_view Closing(std::string_view name) {
    closingNames_.push_back("/" + std::string(name));
    return closingNames_.back();
  }

 private:
  std::deque<std::string> closingNames_;  // never moves its strings
};
