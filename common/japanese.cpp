#include "common/japanese.h"

#include <array>
#include <cstddef>

namespace {

constexpr uint16_t kHiraganaFirst = 0x829F;  // ぁ
constexpr uint16_t kHiraganaLast = 0x82F1;   // ん
constexpr uint16_t kKatakanaFirst = 0x8340;  // ァ
constexpr uint16_t kKatakanaLast = 0x8396;   // ヶ
constexpr uint16_t kLongVowelMark = 0x815B;  // ー
constexpr uint16_t kVoicedMark = 0x814A;     // ゛
constexpr uint16_t kKatakanaU = 0x8345;      // ウ
constexpr uint16_t kKatakanaVu = 0x8394;     // ヴ
constexpr uint16_t kHiraganaU = 0x82A4;      // う
constexpr unsigned char kHalfVoiced = 0xDE;  // ﾞ
constexpr unsigned char kHalfSemiVoiced = 0xDF;  // ﾟ

constexpr bool IsHiragana(uint16_t code) { return code >= kHiraganaFirst && code <= kHiraganaLast; }
constexpr bool IsKatakana(uint16_t code) { return code >= kKatakanaFirst && code <= kKatakanaLast; }
constexpr bool IsKanaCode(uint16_t code) {
  return IsHiragana(code) || IsKatakana(code) || code == kLongVowelMark;
}

inline uint16_t PairAt(const std::string& s, size_t i) {
  return static_cast<uint16_t>((static_cast<unsigned char>(s[i]) << 8) |
                               static_cast<unsigned char>(s[i + 1]));
}
inline uint16_t PairAt(std::string_view s, size_t i) {
  return static_cast<uint16_t>((static_cast<unsigned char>(s[i]) << 8) |
                               static_cast<unsigned char>(s[i + 1]));
}
inline void PutPair(std::string& s, size_t i, uint16_t code) {
  s[i] = static_cast<char>(code >> 8);
  s[i + 1] = static_cast<char>(code & 0xFF);
}

// One row per hiragana, in code order from ぁ (0x829F) to ん (0x82F1). The
// katakana 0x8340-0x8393 follow the same order (with a gap at 0x837F).
struct HiraganaInfo {
  unsigned char half;  // JIS X 0201 half-width katakana
  unsigned char mark;  // half-width mark that must follow it, or 0
  char vowel;          // a i u e o, or n for ん
  int8_t plainDelta;   // code offset to the full-size unvoiced kana
};

constexpr HiraganaInfo kHiragana[] = {
    {0xA7, 0x00, 'a',  1},  // ぁ 829F
    {0xB1, 0x00, 'a',  0},  // あ 82A0
    {0xA8, 0x00, 'i',  1},  // ぃ 82A1
    {0xB2, 0x00, 'i',  0},  // い 82A2
    {0xA9, 0x00, 'u',  1},  // ぅ 82A3
    {0xB3, 0x00, 'u',  0},  // う 82A4
    {0xAA, 0x00, 'e',  1},  // ぇ 82A5
    {0xB4, 0x00, 'e',  0},  // え 82A6
    {0xAB, 0x00, 'o',  1},  // ぉ 82A7
    {0xB5, 0x00, 'o',  0},  // お 82A8
    {0xB6, 0x00, 'a',  0},  // か 82A9
    {0xB6, 0xDE, 'a', -1},  // が 82AA
    {0xB7, 0x00, 'i',  0},  // き 82AB
    {0xB7, 0xDE, 'i', -1},  // ぎ 82AC
    {0xB8, 0x00, 'u',  0},  // く 82AD
    {0xB8, 0xDE, 'u', -1},  // ぐ 82AE
    {0xB9, 0x00, 'e',  0},  // け 82AF
    {0xB9, 0xDE, 'e', -1},  // げ 82B0
    {0xBA, 0x00, 'o',  0},  // こ 82B1
    {0xBA, 0xDE, 'o', -1},  // ご 82B2
    {0xBB, 0x00, 'a',  0},  // さ 82B3
    {0xBB, 0xDE, 'a', -1},  // ざ 82B4
    {0xBC, 0x00, 'i',  0},  // し 82B5
    {0xBC, 0xDE, 'i', -1},  // じ 82B6
    {0xBD, 0x00, 'u',  0},  // す 82B7
    {0xBD, 0xDE, 'u', -1},  // ず 82B8
    {0xBE, 0x00, 'e',  0},  // せ 82B9
    {0xBE, 0xDE, 'e', -1},  // ぜ 82BA
    {0xBF, 0x00, 'o',  0},  // そ 82BB
    {0xBF, 0xDE, 'o', -1},  // ぞ 82BC
    {0xC0, 0x00, 'a',  0},  // た 82BD
    {0xC0, 0xDE, 'a', -1},  // だ 82BE
    {0xC1, 0x00, 'i',  0},  // ち 82BF
    {0xC1, 0xDE, 'i', -1},  // ぢ 82C0
    {0xAF, 0x00, 'u',  1},  // っ 82C1
    {0xC2, 0x00, 'u',  0},  // つ 82C2
    {0xC2, 0xDE, 'u', -1},  // づ 82C3
    {0xC3, 0x00, 'e',  0},  // て 82C4
    {0xC3, 0xDE, 'e', -1},  // で 82C5
    {0xC4, 0x00, 'o',  0},  // と 82C6
    {0xC4, 0xDE, 'o', -1},  // ど 82C7
    {0xC5, 0x00, 'a',  0},  // な 82C8
    {0xC6, 0x00, 'i',  0},  // に 82C9
    {0xC7, 0x00, 'u',  0},  // ぬ 82CA
    {0xC8, 0x00, 'e',  0},  // ね 82CB
    {0xC9, 0x00, 'o',  0},  // の 82CC
    {0xCA, 0x00, 'a',  0},  // は 82CD
    {0xCA, 0xDE, 'a', -1},  // ば 82CE
    {0xCA, 0xDF, 'a', -2},  // ぱ 82CF
    {0xCB, 0x00, 'i',  0},  // ひ 82D0
    {0xCB, 0xDE, 'i', -1},  // び 82D1
    {0xCB, 0xDF, 'i', -2},  // ぴ 82D2
    {0xCC, 0x00, 'u',  0},  // ふ 82D3
    {0xCC, 0xDE, 'u', -1},  // ぶ 82D4
    {0xCC, 0xDF, 'u', -2},  // ぷ 82D5
    {0xCD, 0x00, 'e',  0},  // へ 82D6
    {0xCD, 0xDE, 'e', -1},  // べ 82D7
    {0xCD, 0xDF, 'e', -2},  // ぺ 82D8
    {0xCE, 0x00, 'o',  0},  // ほ 82D9
    {0xCE, 0xDE, 'o', -1},  // ぼ 82DA
    {0xCE, 0xDF, 'o', -2},  // ぽ 82DB
    {0xCF, 0x00, 'a',  0},  // ま 82DC
    {0xD0, 0x00, 'i',  0},  // み 82DD
    {0xD1, 0x00, 'u',  0},  // む 82DE
    {0xD2, 0x00, 'e',  0},  // め 82DF
    {0xD3, 0x00, 'o',  0},  // も 82E0
    {0xAC, 0x00, 'a',  1},  // ゃ 82E1
    {0xD4, 0x00, 'a',  0},  // や 82E2
    {0xAD, 0x00, 'u',  1},  // ゅ 82E3
    {0xD5, 0x00, 'u',  0},  // ゆ 82E4
    {0xAE, 0x00, 'o',  1},  // ょ 82E5
    {0xD6, 0x00, 'o',  0},  // よ 82E6
    {0xD7, 0x00, 'a',  0},  // ら 82E7
    {0xD8, 0x00, 'i',  0},  // り 82E8
    {0xD9, 0x00, 'u',  0},  // る 82E9
    {0xDA, 0x00, 'e',  0},  // れ 82EA
    {0xDB, 0x00, 'o',  0},  // ろ 82EB
    {0xDC, 0x00, 'a',  1},  // ゎ 82EC
    {0xDC, 0x00, 'a',  0},  // わ 82ED
    {0xB2, 0x00, 'i',  0},  // ゐ 82EE
    {0xB4, 0x00, 'e',  0},  // ゑ 82EF
    {0xA6, 0x00, 'o',  0},  // を 82F0
    {0xDD, 0x00, 'n',  0},  // ん 82F1
};
static_assert(std::size(kHiragana) == kHiraganaLast - kHiraganaFirst + 1);

constexpr uint16_t VowelCode(char vowel) {
  switch (vowel) {
    case 'a': return 0x82A0;  // あ
    case 'i': return 0x82A2;  // い
    case 'u': return 0x82A4;  // う
    case 'e': return 0x82A6;  // え
    case 'o': return 0x82A8;  // お
    default: return 0x82F1;   // ん
  }
}

// Full-width forms of the half-width block 0xA1-0xDF (JIS X 0201 order).
constexpr uint16_t kFullOfHalfWidth[] = {
    0x8142, 0x8175, 0x8176, 0x8141, 0x8145,  // 。「」、・
    0x8392,                                  // ヲ
    0x8340, 0x8342, 0x8344, 0x8346, 0x8348,  // ァィゥェォ
    0x8383, 0x8385, 0x8387, 0x8362,          // ャュョッ
    0x815B,                                  // ー
    0x8341, 0x8343, 0x8345, 0x8347, 0x8349,  // アイウエオ
    0x834A, 0x834C, 0x834E, 0x8350, 0x8352,  // カキクケコ
    0x8354, 0x8356, 0x8358, 0x835A, 0x835C,  // サシスセソ
    0x835E, 0x8360, 0x8363, 0x8365, 0x8367,  // タチツテト
    0x8369, 0x836A, 0x836B, 0x836C, 0x836D,  // ナニヌネノ
    0x836E, 0x8371, 0x8374, 0x8377, 0x837A,  // ハヒフヘホ
    0x837D, 0x837E, 0x8380, 0x8381, 0x8382,  // マミムメモ
    0x8384, 0x8386, 0x8388,                  // ヤユヨ
    0x8389, 0x838A, 0x838B, 0x838C, 0x838D,  // ラリルレロ
    0x838F, 0x8393,                          // ワン
    0x814A, 0x814B,                          // ゛゜
};
static_assert(std::size(kFullOfHalfWidth) == 0xDF - 0xA1 + 1);

struct ByteCode {
  unsigned char byte;
  uint16_t code;
};

// ASCII space and punctuation to their full-width codes.
constexpr ByteCode kFullOfAscii[] = {
    {0x20, 0x8140}, {0x21, 0x8149}, {0x22, 0x8168}, {0x23, 0x8194}, {0x24, 0x8190},
    {0x25, 0x8193}, {0x26, 0x8195}, {0x27, 0x8166}, {0x28, 0x8169}, {0x29, 0x816A},
    {0x2A, 0x8196}, {0x2B, 0x817B}, {0x2C, 0x8143}, {0x2D, 0x817C}, {0x2E, 0x8144},
    {0x2F, 0x815E}, {0x3A, 0x8146}, {0x3B, 0x8147}, {0x3C, 0x8183}, {0x3D, 0x8181},
    {0x3E, 0x8184}, {0x3F, 0x8148}, {0x40, 0x8197}, {0x5B, 0x816D}, {0x5C, 0x818F},
    {0x5D, 0x816E}, {0x5E, 0x814F}, {0x5F, 0x8151}, {0x60, 0x814D}, {0x7B, 0x816F},
    {0x7C, 0x8162}, {0x7D, 0x8170}, {0x7E, 0x8160},
};

// Full-width symbols to their one-byte forms (several codes may share one).
constexpr ByteCode kHalfOfSymbol[] = {
    {0x20, 0x8140}, {0x21, 0x8149}, {0x22, 0x8167}, {0x22, 0x8168}, {0x23, 0x8194},
    {0x24, 0x8190}, {0x25, 0x8193}, {0x26, 0x8195}, {0x27, 0x814C}, {0x27, 0x8165},
    {0x27, 0x8166}, {0x27, 0x818C}, {0x28, 0x8169}, {0x29, 0x816A}, {0x2A, 0x8196},
    {0x2B, 0x817B}, {0x2C, 0x8143}, {0x2D, 0x815B}, {0x2D, 0x815C}, {0x2D, 0x815D},
    {0x2D, 0x817C}, {0x2E, 0x8144}, {0x2F, 0x815E}, {0x3A, 0x8146}, {0x3B, 0x8147},
    {0x3C, 0x8171}, {0x3C, 0x8183}, {0x3D, 0x8181}, {0x3E, 0x8172}, {0x3E, 0x8184},
    {0x3F, 0x8148}, {0x40, 0x8197}, {0x5B, 0x816B}, {0x5B, 0x816D}, {0x5C, 0x818F},
    {0x5D, 0x816C}, {0x5D, 0x816E}, {0x5E, 0x814F}, {0x5F, 0x8151}, {0x60, 0x814D},
    {0x7B, 0x816F}, {0x7C, 0x8162}, {0x7D, 0x8170}, {0x7E, 0x8150}, {0x7E, 0x8160},
    {0xA1, 0x8142}, {0xA2, 0x8175}, {0xA3, 0x8176}, {0xA4, 0x8141}, {0xA5, 0x8145},
    {0xDE, 0x814A}, {0xDF, 0x814B},
};

// Direct lookups built from the rows above, so that one character costs
// one index.
constexpr uint16_t kSymbolFirst = 0x8140;
constexpr uint16_t kSymbolLast = 0x8197;

constexpr auto kHalfOfSymbolCode = [] {
  std::array<unsigned char, kSymbolLast - kSymbolFirst + 1> table{};
  for (const ByteCode& row : kHalfOfSymbol) table[row.code - kSymbolFirst] = row.byte;
  return table;
}();

constexpr auto kFullOfAsciiByte = [] {
  std::array<uint16_t, 0x80> table{};
  for (const ByteCode& row : kFullOfAscii) table[row.byte] = row.code;
  return table;
}();

// Index into kHiragana of a katakana code, or -1 for ヴ ヵ ヶ and the gap.
constexpr int KatakanaRow(uint16_t code) {
  if (code >= 0x8340 && code <= 0x837E) return code - 0x8340;        // ァ-ミ
  if (code >= 0x8380 && code <= 0x8393) return code - 0x8380 + 63;   // ム-ン
  return -1;
}

}  // namespace

void FullWidthLettersToUpperAscii(std::string& text) {
  // The result is never longer than the text, so it is written in place.
  size_t w = 0;
  size_t r = 0;
  const size_t n = text.size();
  while (r < n) {
    const unsigned char c = static_cast<unsigned char>(text[r]);
    if (IsSjisLeadByte(c) && r + 1 < n) {
      uint16_t code = PairAt(text, r);
      if (code >= 0x8281 && code <= 0x829A) code -= 0x21;  // small to capital
      if (code >= 0x8260 && code <= 0x8279) {
        text[w++] = FullWidthAlnumToAsciiChar(code);
      } else {
        text[w++] = text[r];
        text[w++] = text[r + 1];
      }
      r += 2;
    } else {
      text[w++] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : static_cast<char>(c);
      ++r;
    }
  }
  text.resize(w);
}

bool IsAllKana(std::string_view text) {
  if (text.size() % 2 != 0) return false;
  for (size_t i = 0; i < text.size(); i += 2) {
    if (!IsKanaCode(PairAt(text, i))) return false;
  }
  return true;
}

void JisToSjisChar(unsigned char& first, unsigned char& second) {
  const int j1 = first;
  const int j2 = second;
  int lead = (j1 - 0x21) / 2 + 0x81;
  if (lead >= 0xA0) lead += 0x40;
  int trail;
  if (j1 % 2 != 0) {
    trail = j2 < 0x60 ? j2 + 0x1F : j2 + 0x20;
  } else {
    trail = j2 + 0x7E;
  }
  first = static_cast<unsigned char>(lead);
  second = static_cast<unsigned char>(trail);
}

void SjisToJisChar(unsigned char& first, unsigned char& second) {
  const int s1 = first;
  const int s2 = second;
  int row = s1 <= 0x9F ? 2 * s1 - 0xE1 : 2 * s1 - 0x161;
  if (s2 >= 0x9F) ++row;
  int cell;
  if (s2 < 0x7F) {
    cell = s2 - 0x1F;
  } else if (s2 < 0x9F) {
    cell = s2 - 0x20;
  } else {
    cell = s2 - 0x7E;
  }
  first = static_cast<unsigned char>(row);
  second = static_cast<unsigned char>(cell);
}

namespace {
template <void (*Convert)(unsigned char&, unsigned char&)>
void ConvertPairs(std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    unsigned char a = static_cast<unsigned char>(text[i]);
    unsigned char b = static_cast<unsigned char>(text[i + 1]);
    Convert(a, b);
    text[i] = static_cast<char>(a);
    text[i + 1] = static_cast<char>(b);
  }
}
}  // namespace

uint32_t JisToSjis(std::string& text) {
  ConvertPairs<JisToSjisChar>(text);
  return static_cast<uint32_t>(text.size());
}
void SjisToJis(std::string& text) { ConvertPairs<SjisToJisChar>(text); }

char FullWidthAlnumToAsciiChar(uint16_t code) {
  const int trail = code & 0xFF;
  if (code >= 0x8260 && code <= 0x8279) return static_cast<char>(trail - 0x1F);
  if (code >= 0x8281 && code <= 0x829A) return static_cast<char>(trail - 0x20);
  if (code >= 0x824F && code <= 0x8258) return static_cast<char>(trail - 0x1F);
  return 0;
}

bool ContainsKana(std::string_view text) {
  const size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (IsSjisLeadByte(c) && i + 1 < text.size() &&
        IsSjisTrailByte(static_cast<unsigned char>(text[i + 1]))) {
      if (IsKanaCode(PairAt(text, i))) return true;
      i += 2;
    } else {
      ++i;
    }
  }
  return false;
}

void KatakanaToHiraganaChar(uint16_t& code, uint16_t& mark) {
  mark = 0;
  if (code >= 0x8340 && code <= 0x837E) {
    code = static_cast<uint16_t>(code - 0xA1);
  } else if (code >= 0x8380 && code <= 0x8393) {
    code = static_cast<uint16_t>(code - 0xA2);
  } else if (code == kKatakanaVu) {
    code = kHiraganaU;
    mark = kVoicedMark;
  }
}

void KatakanaToHiragana(std::string& text) {
  std::string result;
  result.reserve(text.size() + 8);
  size_t i = 0;
  for (; i + 1 < text.size(); i += 2) {
    uint16_t code = PairAt(text, i);
    if (!IsKatakana(code) && code != kLongVowelMark) {
      result.append(text, i, 2);
      continue;
    }
    uint16_t mark = 0;
    KatakanaToHiraganaChar(code, mark);
    result += static_cast<char>(code >> 8);
    result += static_cast<char>(code & 0xFF);
    if (mark != 0) {
      result += static_cast<char>(mark >> 8);
      result += static_cast<char>(mark & 0xFF);
    }
  }
  if (i < text.size()) result += text[i];
  text.swap(result);
}

bool HiraganaToKatakanaChar(uint16_t& code, uint16_t following) {
  if (code >= 0x829F && code <= 0x82DD) {
    code = static_cast<uint16_t>(code + 0xA1);
  } else if (code >= 0x82DE && code <= 0x82F1) {
    code = static_cast<uint16_t>(code + 0xA2);
  }
  if (code == kKatakanaU && following == kVoicedMark) {
    code = kKatakanaVu;
    return true;
  }
  return false;
}

void HiraganaToKatakana(std::string& text) {
  // Written in place behind the read position: a merged ヴ only shortens it.
  const size_t n = text.size();
  size_t r = 0;
  size_t w = 0;
  for (; r + 1 < n; r += 2, w += 2) {
    uint16_t code = PairAt(text, r);
    if (IsHiragana(code)) {
      const uint16_t following = r + 3 < n ? PairAt(text, r + 2) : 0;
      if (HiraganaToKatakanaChar(code, following)) r += 2;  // drop the ゛
    }
    PutPair(text, w, code);
  }
  if (r < n) text[w++] = text[r];
  text.resize(w);
}

uint16_t AsciiToFullWidthChar(unsigned char c, unsigned char following) {
  if (c >= 'A' && c <= 'Z') return static_cast<uint16_t>(0x8260 + (c - 'A'));
  if (c >= 'a' && c <= 'z') return static_cast<uint16_t>(0x8281 + (c - 'a'));
  if (c >= '0' && c <= '9') return static_cast<uint16_t>(0x824F + (c - '0'));
  if (c < 0x80) return kFullOfAsciiByte[c];  // 0 for controls and DEL
  if (c < 0xA1 || c > 0xDF) return 0;
  const uint16_t code = kFullOfHalfWidth[c - 0xA1];
  const bool takesVoiced = (c >= 0xB6 && c <= 0xC4) || (c >= 0xCA && c <= 0xCE);  // ｶ-ﾄ, ﾊ-ﾎ
  const bool takesSemiVoiced = c >= 0xCA && c <= 0xCE;                             // ﾊ-ﾎ
  if (following == kHalfVoiced) {
    if (takesVoiced) return static_cast<uint16_t>(code + 1);
    if (c == 0xB3) return kKatakanaVu;  // ｳﾞ
  } else if (following == kHalfSemiVoiced && takesSemiVoiced) {
    return static_cast<uint16_t>(code + 2);
  }
  return code;
}

unsigned char FullToHalfWidthChar(unsigned char lead, unsigned char trail,
                                  unsigned char& second) {
  second = 0;
  const uint16_t code = static_cast<uint16_t>((lead << 8) | trail);
  if (const char ascii = FullWidthAlnumToAsciiChar(code)) return static_cast<unsigned char>(ascii);
  if (code >= kSymbolFirst && code <= kSymbolLast) {
    if (const unsigned char half = kHalfOfSymbolCode[code - kSymbolFirst]) return half;
  }
  int row = -1;
  if (IsHiragana(code)) {
    row = code - kHiraganaFirst;
  } else {
    row = KatakanaRow(code);
    if (code == kKatakanaVu) {
      second = kHalfVoiced;
      return 0xB3;  // ｳ
    }
    if (code == 0x8395) return 0xB6;  // ヵ → ｶ
    if (code == 0x8396) return 0xB9;  // ヶ → ｹ
  }
  if (row >= 0) {
    second = kHiragana[row].mark;
    return kHiragana[row].half;
  }
  second = trail;
  return lead;
}

uint16_t KanaVowel(uint16_t code) {
  if (!IsHiragana(code)) return code;
  return VowelCode(kHiragana[code - kHiraganaFirst].vowel);
}

uint16_t SmallKanaToNormal(uint16_t code) {
  if (code == kKatakanaVu) return kHiraganaU;
  if (!IsHiragana(code)) return code;
  return static_cast<uint16_t>(code + kHiragana[code - kHiraganaFirst].plainDelta);
}
