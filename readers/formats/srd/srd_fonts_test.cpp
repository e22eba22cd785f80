/*
 * Checks the font mapping at both levels. A table of cases runs through SrdFontCharUnits, where an
 * unmapped code comes out as the dotted square, and a second test calls MapSrdFontChar directly,
 * where it comes out as 0.
 */
#include "readers/formats/srd/srd_fonts.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Case {
  int fontSet;
  uint8_t code;
  // Matters only to the kSrdFontG6 rows; the others pass 2.
  int edition;
  std::vector<char16_t> units;  // what a reference writes
};

TEST(SrdFontsTest, ReferencesMapByFontSet) {
  // A character beyond U+FFFF is listed as its surrogates: U+1D12A less 0x10000 is 0xD12A, whose
  // top bits 0x34 give 0xD834 and low ten bits 0x12A give 0xDD2A.
  const Case cases[] = {
      {kSrdFontNone, 0x41, 2, {0x2B1A}},          // outside any run
      {kSrdFontG0, 0x41, 2, {0x0041}},
      {kSrdFontG0, 0x00, 2, {0x2B1A}},
      {kSrdFontG0, 0xFF, 2, {0x00FF}},
      {kSrdFontG1, 0x43, 2, {0x028C, 0x0301}},    // letter and mark
      {kSrdFontG1, 0xAF, 2, {0x00AF}},            // stands for itself
      {kSrdFontG1, 0x75, 2, {0x2B1A}},            // not listed
      {kSrdFontG2, 0x8D, 2, {0xD834, 0xDD2A}},    // U+1D12A as a pair
      {kSrdFontG2, 0xB4, 2, {0x1D1A}},
      {kSrdFontG3, 0xCF, 2, {0x0251, 0x1DC4}},
      {kSrdFontG4, 0x89, 2, {0x21E8}},            // the headword arrow
      {kSrdFontG5, 0x41, 2, {0x0041}},
      {kSrdFontG5, 0x5B, 2, {0x00C6}},
      {kSrdFontG5, 0x8B, 2, {0x2B1A}},
      {kSrdFontG6, 0x62, 1, {0xD862, 0xDEE4}},    // U+28AE4
      {kSrdFontG6, 0x6B, 1, {0x729B}},
      {kSrdFontG6, 0x6B, 2, {0x9134}},
      {kSrdFontG6, 0x80, 1, {0x8E70}},
      {kSrdFontG6, 0x80, 2, {0x2B1A}},
      {kSrdFontG6, 0x8E, 2, {0x017D}},
      {kSrdFontG6, 0x40, 2, {0x6963}},            // the same in both editions
      {kSrdFontG99, 0x5C, 2, {0x2212, 0x0301}},
      {kSrdFontG99, 0x8D, 2, {0x2126}},
      {kSrdFontG99, 0xC0, 2, {0x00C0}},
      {kSrdFontG99, 0xB7, 2, {0x00A5}},
      {kSrdFontG99, 0x25, 2, {0x2B1A}},
      {9, 0x41, 2, {0x2B1A}},                     // no such font set
  };
  for (const Case& c : cases) {
    char16_t out[2] = {};
    const int n = SrdFontCharUnits(c.fontSet, c.code, c.edition, out);
    // Building the vector from n units checks the returned count along with the units; the code is
    // printed as int because a uint8_t would stream as a character.
    EXPECT_EQ(std::vector<char16_t>(out, out + n), c.units)
        << "set " << c.fontSet << " code " << int(c.code) << " edition " << c.edition;
  }
}

TEST(SrdFontsTest, MapFontCharGivesZeroWhenUnmapped) {
  // Starts nonzero, so the check for 0 below proves that an unmapped code clears it.
  char16_t second = 0x1234;
  // SrdFontCharUnits gives two units for this same code, so that pair does not come from the
  // mapping.
  EXPECT_EQ(MapSrdFontChar(kSrdFontG99, 0x5C, 2, &second), 0);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(MapSrdFontChar(kSrdFontNone, 0x41, 2, &second), 0);
  EXPECT_EQ(MapSrdFontChar(-1, 0x41, 2, &second), 0);
  EXPECT_EQ(MapSrdFontChar(kSrdFontG1, 0x43, 2, &second), 0x028C);
  EXPECT_EQ(second, 0x0301);
}

}  // namespace
