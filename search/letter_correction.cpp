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
  Utf8ToWide(utf8Query ? std::string_view(utf8Query) : std::string_view(), wide);
  std::u16string normal;
  NormalizeIndexText(wide, normal);

  std::u16string corrected;
  corrected.reserve(normal.size());
  for (size_t i = 0; i < normal.size(); ++i) {
    char16_t c = normal[i];
    if (c == u' ' || c == 0x3000) {
      if (keepSpaces) corrected.push_back(u' ');
    } else if (c >= 0x30A1 && c <= 0x30F6) {
      if (c == 0x30F4) {
        const uint16_t following = i + 1 < normal.size() ? normal[i + 1] : 0;
        uint16_t next = following;
        corrected.push_back(static_cast<char16_t>(HiraganaForVu(next)));
        if (following != 0 && next == 0) ++i;  // the small vowel joined the syllable
      } else {
        corrected.push_back(static_cast<char16_t>(c - 0x60));
      }
    } else if (!IsIgnorableMark(c)) {
      corrected.push_back(c);
    }
  }
  std::u16string folded;
  FoldLatinAccents(corrected, folded);
  WideToUtf8(folded, out);
}
