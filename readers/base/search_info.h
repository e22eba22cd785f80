// One search request over an EB book's own indexes. The reader base reads
// its option bytes only through virtual operations, so that a reader class
// can force an option; the EB search reads the other fields directly.
#pragma once

#include <string>

struct CSearchInfo {
  std::string key;            // Shift-JIS for a Japanese key, Windows-1252 for an English one
  int maxHits = 0;            // 0 or less: no hits
  int language = 'j';         // 'j' (106) Japanese, 'e' (101) English
  int mode = 0;               // negative search-mode code; every caller sets it
  bool foldAccents = false;   // English keys: fold accented letters
  bool toHiragana = false;    // option B: katakana of the key to hiragana
  bool toKatakana = false;    // option C: hiragana of the key to katakana
  bool kanaVariants = false;  // search a kana key in both kana forms
  bool ignoreSymbols = true;  // Japanese keys: drop symbol characters
  bool exactMatch = false;
};
