// The keys of a book's own search: the query turned into the code the
// book's indexes store (JIS X 0208 in double-byte books, upper-case
// single-byte text otherwise) and the normalised kana form that its kana
// index holds.
#include <string>

#include "common/japanese.h"
#include "common/latin.h"
#include "readers/eb/ebxa.h"

namespace {

constexpr int kLanguageJapanese = 'j';
constexpr int kLanguageEnglish = 'e';
constexpr uint16_t kLongVowelMark = 0x815B;

bool IsAsciiAlnum(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

unsigned char UpperAsciiByte(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 0x20) : c; }

void AppendPair(std::string& out, uint16_t code) {
  out += static_cast<char>(code >> 8);
  out += static_cast<char>(code & 0xFF);
}

// The symbol rows of Shift-JIS that a key drops; the voiced sound mark,
// the iteration marks and the long-vowel mark stay.
bool IsIgnoredSymbol(uint16_t code) {
  if (code >= 0x824F) return false;
  return code != 0x814A && code != 0x8157 && code != 0x8158 && code != 0x8159 && code != kLongVowelMark;
}

}  // namespace

bool CEBXA::PrepareSearchKeys(const CSearchInfo& info, CSearchResult& result) {
  result.key.clear();
  result.kanaKey.clear();
  if (!IsShiftJisText()) {
    if (info.language == kLanguageJapanese) {
      ConvertKeyToAscii(info, result.key);
    } else if (info.language == kLanguageEnglish) {
      ConvertEnglishKey(info, result, false);
    }
    return false;
  }
  bool kana = false;
  if (info.language == kLanguageJapanese) {
    ConvertJapaneseKey(info, result);
    kana = IsAllKana(result.key);  // an empty key counts as all kana
    if (kana) {
      NormalizeKanaKey(result);
      SjisToJis(result.kanaKey);
    }
  } else if (info.language == kLanguageEnglish) {
    ConvertEnglishKey(info, result, true);
  }
  SjisToJis(result.key);
  return kana;
}

void CEBXA::ConvertEnglishKey(const CSearchInfo& info, CSearchResult& result, bool wide) {
  std::string& key = result.key;
  key.clear();
  for (const char ch : info.key) {
    const auto b = static_cast<unsigned char>(ch);
    unsigned char kept = 0;
    if (b >= 0x80) {
      kept = IsAccentedLetter(ToUpperAccentedChar(b));  // an upper-case accented letter, else 0
    } else {
      kept = UpperAsciiByte(b);
      if (!IsAsciiAlnum(kept)) kept = 0;
    }
    if (kept) key += static_cast<char>(kept);
  }
  if (FoldsAccents(info)) {
    std::string folded;
    for (const char ch : key) {
      unsigned char second = 0;
      folded += static_cast<char>(FoldLatin1Accent(static_cast<unsigned char>(ch), second));
      if (second) folded += static_cast<char>(second);
    }
    key = std::move(folded);
  }
  if (wide) {
    std::string full;
    for (const char ch : key) {
      // A letter without a full-width form could never match: left out.
      if (const uint16_t code = AsciiToFullWidthChar(static_cast<unsigned char>(ch), 0)) AppendPair(full, code);
    }
    key = std::move(full);
  }
}

void CEBXA::ConvertKeyToAscii(const CSearchInfo& info, std::string& out) {
  out.clear();
  const std::string& key = info.key;
  for (size_t i = 0; i < key.size();) {
    const auto b = static_cast<unsigned char>(key[i]);
    char c = 0;
    if (IsSjisLeadByte(b) && i + 1 < key.size()) {
      uint16_t code = static_cast<uint16_t>(b << 8 | static_cast<unsigned char>(key[i + 1]));
      if (code >= 0x8281 && code <= 0x829A) code -= 0x21;  // small letters to capitals
      c = FullWidthAlnumToAsciiChar(code);
      i += 2;
    } else {
      const unsigned char u = UpperAsciiByte(b);
      if (IsAsciiAlnum(u)) c = static_cast<char>(u);
      i += 1;
    }
    if (c) out += c;
  }
}

void CEBXA::ConvertJapaneseKey(const CSearchInfo& info, CSearchResult& result) {
  std::string& out = result.key;
  out.clear();
  const std::string& key = info.key;
  const bool ignoreSymbols = IgnoresSymbols(info);
  for (size_t i = 0; i < key.size();) {
    const auto b = static_cast<unsigned char>(key[i]);
    uint16_t n = 0;
    if (IsSjisLeadByte(b) && i + 1 < key.size()) {
      n = static_cast<uint16_t>(b << 8 | static_cast<unsigned char>(key[i + 1]));
      if (n >= 0x8281 && n <= 0x829A) n -= 0x21;  // small letters to capitals
      i += 2;
    } else {
      const unsigned char next = i + 1 < key.size() ? static_cast<unsigned char>(key[i + 1]) : 0;
      n = AsciiToFullWidthChar(UpperAsciiByte(b), next);
      i += 1;
      // A half-width sound mark belongs to the character before it.
      if (next == 0xDE || next == 0xDF) i += 1;
    }
    if (n == 0 || (ignoreSymbols && IsIgnoredSymbol(n))) continue;
    AppendPair(out, n);
  }
  if (GetSearchOptionB(info)) KatakanaToHiragana(out);
  if (GetSearchOptionC(info)) HiraganaToKatakana(out);
}

void CEBXA::NormalizeKanaKey(CSearchResult& result) {
  std::string copy = result.key;
  KatakanaToHiragana(copy);
  for (size_t i = 0; i + 1 < copy.size(); i += 2) {
    const uint16_t c = static_cast<uint16_t>(static_cast<unsigned char>(copy[i]) << 8 |
                                             static_cast<unsigned char>(copy[i + 1]));
    uint16_t normal;
    if (c == kLongVowelMark) {
      if (i == 0) continue;  // a leading long-vowel mark has no vowel to spell
      const uint16_t before = static_cast<uint16_t>(static_cast<unsigned char>(copy[i - 2]) << 8 |
                                                    static_cast<unsigned char>(copy[i - 1]));
      normal = KanaVowel(before);
    } else {
      normal = SmallKanaToNormal(c);
    }
    AppendPair(result.kanaKey, normal);
  }
}
