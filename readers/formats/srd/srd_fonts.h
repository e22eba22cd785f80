// The pronunciation and symbol fonts of SRD texts: inside a G-font run
// ("<G0>" to "<G6>", "<G99>") a reference "#xx" names a one-byte code of
// that run's font, a font of the product's own. These tables map the codes
// to Unicode.
#pragma once

#include <cstdint>

// The G-font run in force while converting markup.
enum SrdFontSet : int {
  kSrdFontNone = 0,
  kSrdFontG0 = 1,
  kSrdFontG1 = 2,
  kSrdFontG2 = 3,
  kSrdFontG3 = 4,
  kSrdFontG4 = 5,
  kSrdFontG5 = 6,
  kSrdFontG6 = 7,
  kSrdFontG99 = 8,
};

// Shown for every code that has no mapping: U+2B1A, the dotted square.
inline constexpr char16_t kSrdUnmappedChar = 0x2B1A;
// Where a headword ends when it meets it: U+21E8, the white right arrow.
inline constexpr char16_t kSrdHeadwordArrow = 0x21E8;

// The first UTF-16 unit of the code in the font set, 0 when unmapped (and
// for font set 0 or one above 8); *second gets the unit that follows (a
// combining mark, or the low surrogate of a character beyond U+FFFF), or 0.
// Only the "<G6>" table depends on the edition (1, else 2).
char16_t MapSrdFontChar(int fontSet, uint8_t code, int edition, char16_t* second);

// The units that stand for a reference: the mapping of MapSrdFontChar, or
// for "<G99>" code 0x5C U+2212 with U+0301, or else the dotted square.
// Returns the number of units written to out (1 or 2).
int SrdFontCharUnits(int fontSet, uint8_t code, int edition, char16_t out[2]);
