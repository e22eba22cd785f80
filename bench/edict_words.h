// The words of EDICT (/usr/share/edict/edict, EUC-JP, "KANJI [KANA] /.../"
// a line after a header line) as the real book files them for its search
// words: without the marks FreePWING leaves out of them.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/encoding.h"

namespace bench {

// The word with the marks left out that search words do not hold.
inline std::u16string EdictSearchWord(std::string_view utf8) {
  std::u16string word;
  for (char16_t c : Utf8ToWide(utf8)) {
    if (c != u'-' && c != u'\'' && c != u'　' && c != u'’' && c != u'−' && c != u'・' && c != u'‐') word += c;
  }
  return word;
}

// Each line's headword; with readings, each bracketed reading after it too.
inline std::vector<std::u16string> EdictWords(bool readings = false) {
  std::vector<std::u16string> words;
  FILE* in = ::popen("iconv -f EUC-JP -t UTF-8 /usr/share/edict/edict", "r");
  if (!in) return words;
  char line[65536];
  bool header = true;
  while (std::fgets(line, sizeof line, in)) {
    if (header) {
      header = false;
      continue;
    }
    const char* space = std::strchr(line, ' ');
    if (!space) continue;
    std::u16string word = EdictSearchWord(std::string_view(line, static_cast<size_t>(space - line)));
    if (!word.empty()) words.push_back(std::move(word));
    if (!readings || space[1] != '[') continue;
    const char* close = std::strchr(space + 2, ']');
    if (!close) continue;
    word = EdictSearchWord(std::string_view(space + 2, static_cast<size_t>(close - space - 2)));
    if (!word.empty()) words.push_back(std::move(word));
  }
  ::pclose(in);
  return words;
}

}  // namespace bench
