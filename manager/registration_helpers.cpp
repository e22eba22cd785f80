/*
 * Matches the title's UTF-8 bytes by plain substring tests; a title no rule matches gets 1.
 */
#include "manager/registration_helpers.h"

#include <string_view>

uint8_t DefaultEBFlagByTitle(const std::string& utf8Title) {
  const std::string_view title(utf8Title);
  const auto contains = [&title](std::string_view part) {
    return title.find(part) != std::string_view::npos;
  };
  if (contains("ジーニアス英和大辞典") || contains("類義語使い分け辞典")) return 0;
  // "200" anywhere in the title cancels this rule: 2010 gives 0, 2008 gives 1.
  if (title.starts_with("ブリタニカ国際大百科事典") && !contains("200")) return 0;
  return 1;
}
