/*
 * Brings a query to its search form in stages: UTF-16 conversion, index normalization, a filter
 * that settles spaces and drops marks, then accent folding and the return to UTF-8.
 */
#include "search/letter_correction.h"

#include "common/encoding.h"
#include "common/latin.h"
#include "index/index_keys.h"

bool IsIgnorableMark(uint16_t c) {
  switch (c) {
    case 0x0027:  // apostrophe
    case 0x002D:  // hyphen-minus
    case 0x002E:  // full stop
    case 0x003D:  // equals sign
    case 0x00B7:  // middle dot
    case 0x02C8:  // primary stress
    case 0x02CC:  // secondary stress
    case 0x2019:  // right single quotation mark
    case 0x2022:  // bullet
      return true;
    default:
      return false;
  }
}

void CorrectLetters(const char* utf8Query, std::string& out, bool keepSpaces) {
  std::u16string wide;
  // A null query is read as an empty one.
  Utf8ToWide(utf8Query ? std::string_view(utf8Query) : std::string_view(), wide);
  std::u16string normal;
  NormalizeIndexText(wide, normal);

  std::u16string corrected;
  corrected.reserve(normal.size());
  ForEachHiraganaUnit(normal, [&](char16_t c, size_t, size_t) {
    // Spaces are not collapsed, so with keepSpaces two in a row stay two.
    if (c == u' ' || c == 0x3000) {
      if (keepSpaces) corrected.push_back(u' ');
    } else if (!IsIgnorableMark(c)) {
      corrected.push_back(c);
    }
  });
  std::u16string folded;
  FoldLatinAccents(corrected, folded);
  WideToUtf8(folded, out);
}
