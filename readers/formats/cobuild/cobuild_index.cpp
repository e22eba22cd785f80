/*
 * Turns decoded headwords into index keys and collects keyword candidates from marked text.
 * PrepareIndexHeadword tests final digits on the upper-cased copy, because its exception list is
 * in capitals. AppendMarkedRuns scans forward once, remembering where the current run began, and
 * hands each finished run to CollectRun, which appends to the caller's list without checking for
 * duplicates.
 */
#include "readers/formats/cobuild/cobuild_index.h"

#include <algorithm>
#include <cstdint>

#include "common/latin.h"
#include "common/string_utils.h"

namespace cobuild {
namespace {

// Headwords whose final digits are part of the word.
constexpr std::string_view kKeepsDigits[] = {"CATCH-22", "CATCH 22", "B4",    "24-7", "999",
                                             "911",      "MP3",      "PG-13", "PG-17"};

// The run "<e.by> <b.chance> " gives "by chance", then "by" and "chance".
void CollectRun(std::string_view run, std::vector<std::string>& candidates) {
  std::string text(run);
  EraseAll(text, "<e.");
  EraseAll(text, "<b.");
  EraseAll(text, ">");
  if (!text.empty() && text.back() == ' ') text.pop_back();
  candidates.push_back(text);
  std::vector<std::string> words;
  SplitString(text, " ", words);
  for (std::string& w : words) candidates.push_back(std::move(w));
}

bool StartsMarkedTag(std::string_view plain, size_t i) {
  return plain[i] == '<' && plain.size() - i >= 3 && (plain[i + 1] == 'e' || plain[i + 1] == 'b') &&
         plain[i + 2] == '.';
}

}  // namespace

std::string PrepareIndexHeadword(const std::string& headword) {
  std::string s = headword;
  // Compared as signed bytes, as the product does: no wrap past 127.
  if (s.size() == 4 && s[1] == ',' && s[2] == ' ' &&
      int{static_cast<int8_t>(s[3])} == int{static_cast<int8_t>(s[0])} + 32) {
    // In "A, a" the last byte, 97, equals 65 + 32, so "A" remains.
    s.resize(1);
  }
  std::string t;
  ToUpperLatin1(s.c_str(), t);
  if (t.size() > 2 && t.back() >= '0' && t.back() <= '9') {
    bool keep = false;
    for (std::string_view w : kKeepsDigits) keep = keep || t == w;
    // "BANK 2" becomes "BANK": the space goes with the digit.
    if (!keep) t.resize(t.size() - 2);
  }
  if (t.starts_with("<R>")) t.erase(0, 3);
  return t;
}

void AppendMarkedRuns(std::string_view plain, std::vector<std::string>& candidates) {
  bool open = false;
  size_t start = 0;
  size_t i = 0;
  while (i < plain.size()) {
    // Outside a run only a tag can begin one.
    if (!open) {
      i = plain.find('<', i);
      if (i == std::string_view::npos) return;
    }
    if (StartsMarkedTag(plain, i)) {
      if (!open) {
        open = true;
        start = i;
      }
      // This takes the first ">", even one that closes a nested tag.
      const size_t close = plain.find('>', i);
      if (close == std::string_view::npos) return;
      i = close + 1;
      continue;
    }
    // Spaces keep a run open. Another character, even the "<" of a different tag, ends it and
    // stays out of the slice.
    if (plain[i] != ' ' && open) {
      CollectRun(plain.substr(start, i - start), candidates);
      open = false;
    }
    ++i;
  }
}

}  // namespace cobuild
