// Helpers for Shift-JIS (code page 932) text and JIS X 0208 characters:
// kana tests, JIS <-> Shift-JIS, katakana <-> hiragana, full <-> half width,
// and the kana reductions used in search keys.
//
// A "code" is lead byte * 256 + trail byte of one two-byte Shift-JIS
// character. Functions documented as walking "pairs" step two bytes at a
// time without looking at lead bytes (callers pass text of two-byte
// characters only); a single byte left at the end is copied unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr bool IsSjisLeadByte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}
inline constexpr bool IsSjisTrailByte(unsigned char c) {
  return c >= 0x40 && c <= 0xFC && c != 0x7F;
}

// Byte walk: full-width letters become ASCII capitals, ASCII a-z become
// A-Z; everything else (full-width digits included) is unchanged.
void FullWidthLettersToUpperAscii(std::string& text);

// Pair walk: true when every pair is hiragana, katakana or the long-vowel
// mark (true for ""; false for an odd length).
bool IsAllKana(std::string_view text);

// One JIS X 0208 character (row, cell) to its Shift-JIS bytes, in place.
void JisToSjisChar(unsigned char& first, unsigned char& second);
// Pair walk of JisToSjisChar. Returns the text's length (unchanged).
uint32_t JisToSjis(std::string& text);
// One Shift-JIS pair to its JIS X 0208 row and cell bytes, in place.
void SjisToJisChar(unsigned char& first, unsigned char& second);
// Pair walk of SjisToJisChar.
void SjisToJis(std::string& text);

// 'A'-'Z', 'a'-'z' or '0'-'9' for a full-width letter or digit, else 0.
char FullWidthAlnumToAsciiChar(uint16_t code);

// Byte walk up to the first zero byte: true at the first two-byte
// hiragana, katakana or long-vowel mark. Half-width katakana do not count.
bool ContainsKana(std::string_view text);

// Hiragana code of a katakana code, in place; mark becomes 0x814A when a
// voiced mark must follow (for ヴ), else 0. Other codes are unchanged.
void KatakanaToHiraganaChar(uint16_t& code, uint16_t& mark);
// Pair walk: katakana and ー through KatakanaToHiraganaChar; ヴ grows to う゛.
void KatakanaToHiragana(std::string& text);

// Katakana code of a hiragana code, in place. Returns true when the code
// was う and following is ゛, which together became ヴ.
bool HiraganaToKatakanaChar(uint16_t& code, uint16_t following);
// Pair walk: hiragana to katakana; う゛ shrinks to ヴ.
void HiraganaToKatakana(std::string& text);

// Full-width code of an ASCII or half-width katakana byte c, composed with
// a following half-width voiced (0xDE) or semi-voiced (0xDF) mark where the
// kana takes it. 0 when c has no full-width form. Whether the mark byte is
// then skipped is up to the caller.
uint16_t AsciiToFullWidthChar(unsigned char c, unsigned char following);

// ASCII or half-width form of a full-width character. second receives the
// half-width voiced/semi-voiced mark that must follow, else 0. A character
// without a one-byte form comes back as lead (returned) and trail (second).
unsigned char FullToHalfWidthChar(unsigned char lead, unsigned char trail,
                                  unsigned char& second);

// The vowel hiragana (あいうえお or ん) of a hiragana code; other codes
// unchanged.
uint16_t KanaVowel(uint16_t code);

// Plain full-size, unvoiced hiragana of a hiragana code; ヴ gives う; other
// codes (katakana included) unchanged.
uint16_t SmallKanaToNormal(uint16_t code);
