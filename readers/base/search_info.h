// One search request over an EB book's own indexes. The reader base reads
// its option bytes only through virtual operations, so that a reader class
// can force an option; the EB search reads the other fields directly.
#pragma once

#include <string>

// The search and browse modes a book may offer: the negative codes of
// CDictionary::SupportsSearchMode and of CSearchInfo::mode.
enum SearchMode : int {
  kSearchModeAny = 0,             // any search at all (also -2)
  kSearchModeWordToo = -1,        // word search, as kSearchModeWord
  kSearchModeAnyToo = -2,         // as kSearchModeAny
  kSearchModeWord = -3,           // word (forward) search
  kSearchModeEndWord = -4,        // end-word (backward) search
  kSearchModeKeyword = -5,        // keyword search
  kSearchModeMulti = -6,          // multi search (also -100)
  kSearchModeCross = -7,          // cross search
  kSearchModeMenu = -8,           // the book's menu
  kSearchModeBookIndex = -9,      // a further book index
  kSearchModeLegalNotice = -10,   // the rights notice page
  kSearchModeBookIndex2 = -11,    // a further book index
  kSearchModeWordKeywordPage = -12,  // word search in a book with the keyword-page flag
  kSearchModeEbKind13 = -13,      // -13 to -16: further search kinds of EB books
  kSearchModeEbKind14 = -14,
  kSearchModeEbKind15 = -15,
  kSearchModeEbKind16 = -16,
  kSearchModeMultiToo = -100,     // as kSearchModeMulti
};

struct CSearchInfo {
  std::string key;            // Shift-JIS for a Japanese key, Windows-1252 for an English one
  int maxHits = 0;            // 0 or less: no hits
  int language = 'j';         // 'j' (106) Japanese, 'e' (101) English
  int mode = 0;               // a SearchMode code; every caller sets it
  bool foldAccents = false;   // English keys: fold accented letters
  bool toHiragana = false;    // option B: katakana of the key to hiragana
  bool toKatakana = false;    // option C: hiragana of the key to katakana
  bool kanaVariants = false;  // search a kana key in both kana forms
  bool ignoreSymbols = true;  // Japanese keys: drop symbol characters
  bool exactMatch = false;
};
