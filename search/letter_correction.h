// Letter correction of a query before the forward, backward and keyword
// searches: the query is brought towards the key forms a user would not
// type (katakana as hiragana, letters without diacritics, no punctuation
// inside words), so that «ヴァイオリン» meets «ばいおりん» and «Cafe-au-lait»
// meets «café au lait».
#pragma once

#include <cstdint>
#include <string>

// out = the corrected UTF-8 query. With keepSpaces every space (U+0020 or
// U+3000) stays as U+0020; without it every space is dropped.
void CorrectLetters(const char* utf8Query, std::string& out, bool keepSpaces);

// The marks that the correction drops wherever they stand: apostrophe,
// hyphen-minus, full stop, equals sign, middle dot, the two stress marks,
// right single quotation mark and bullet.
bool IsIgnorableMark(uint16_t c);
