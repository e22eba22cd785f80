#include "search/english_endings.h"

#include <string_view>

#include "common/string_utils.h"

namespace {

// Consonants an English word doubles before an ending (RUN, RUNNING).
constexpr std::string_view kDoubledConsonantPairs[] = {"BB", "GG", "KK", "MM",
                                                       "NN", "PP", "RR", "TT"};

// The rules in the order they are tried; the first whose ending fits applies.
struct EndingRule {
  std::string_view ending;
  bool tryDoubled;       // cut "NNING" to "N" before the plain cut
  size_t cut;            // bytes removed by the plain cut
  std::string_view add;  // appended after the plain cut
};
constexpr EndingRule kEndingRules[] = {
    {"IEST", false, 4, "Y"}, {"IES", false, 3, "Y"}, {"IED", false, 3, "Y"}, {"IER", false, 3, "Y"},
    {"ING", true, 3, "E"},   {"EST", true, 2, ""},   {"ER", true, 1, ""},    {"ED", true, 1, ""},
    {"ES", false, 1, ""},    {"S", false, 1, ""},
};

}  // namespace

bool StripDoubledConsonantEnding(std::string& word, const char* ending) {
  const std::string_view tail = ending ? ending : "";
  for (std::string_view pair : kDoubledConsonantPairs) {
    std::string cut(pair);
    cut += tail;
    if (EndsWith(word, cut)) {
      word.resize(word.size() - cut.size() + 1);
      return true;
    }
  }
  return false;
}

bool StripEnglishEnding(std::string& word) {
  for (const EndingRule& rule : kEndingRules) {
    if (!EndsWith(word, rule.ending)) continue;
    if (rule.tryDoubled && StripDoubledConsonantEnding(word, rule.ending.data())) return true;
    word.resize(word.size() - rule.cut);
    word += rule.add;
    return true;
  }
  return false;
}
