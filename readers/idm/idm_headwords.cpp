/*
 * Cuts one headword text into the separate words it stands for, working at fixed separators. Both
 * functions clear the caller's vector first and then append in text order. The text is only sliced
 * as a view until a piece is copied into a result. The comma pass comes first, and the split at
 * "and" or "or" then works on each trimmed variant.
 */
#include "readers/idm/idm_headwords.h"

namespace {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Splits at the first occurrence of sep into before and after; false when
// there is none.
bool SplitOnce(std::string_view s, std::string_view sep, std::vector<std::string>& out) {
  const size_t at = s.find(sep);
  if (at == std::string_view::npos) return false;
  out.emplace_back(s.substr(0, at));
  out.emplace_back(s.substr(at + sep.size()));
  return true;
}

}  // namespace

void ExpandHeadWordVariants(std::string_view headWord, std::vector<std::string>& words,
                            bool splitAlternatives) {
  words.clear();
  std::vector<std::string> parts;
  for (;;) {
    const size_t sep = headWord.find(", ");
    // On the last round sep is npos, so substr takes the whole rest and the final variant goes
    // through the same trimming and empty test.
    const std::string_view part = TrimBlanks(headWord.substr(0, sep));
    if (!part.empty()) parts.emplace_back(part);
    if (sep == std::string_view::npos) break;
    headWord.remove_prefix(sep + 2);
  }
  if (!splitAlternatives) {
    words = std::move(parts);
    return;
  }
  for (const std::string& part : parts) {
    // SplitOnce adds nothing when it fails, so just one of the three outcomes reaches words for a
    // part.
    if (!SplitOnce(part, " and ", words) && !SplitOnce(part, " or ", words)) words.push_back(part);
  }
}

void ExpandSlashAlternatives(std::string_view text, std::vector<std::string>& words) {
  words.clear();
  const size_t slash = text.find('/');
  if (slash == std::string_view::npos) return;  // callers pass texts with "/"
  words.emplace_back(text.substr(0, slash));
  const size_t blank = text.substr(0, slash).rfind(' ');
  if (blank == std::string_view::npos) {
    words.emplace_back(text.substr(slash + 1));
  } else {
    // For "put sb/sth off" the last blank before the slash is at 3, so "put " is kept and "sth
    // off" is appended.
    std::string second(text.substr(0, blank + 1));
    second.append(text.substr(slash + 1));
    words.push_back(std::move(second));
  }
}
