// The code page 932 table (Microsoft vendor mapping) behind Cp932ToUtf16,
// generated into cp932_table.cpp by tools/gen_cp932.py.
#pragma once

#include <cstdint>

namespace cp932 {

// Double-byte rows hold one unit per trail byte kTrailFirst..kTrailLast.
inline constexpr int kTrailFirst = 0x40;
inline constexpr int kTrailLast = 0xFC;
inline constexpr int kTrailCount = kTrailLast - kTrailFirst + 1;

// Units of the single-byte codes 0x00..0xFF; 0 = unmapped.
extern const char16_t kSingle[256];
// 1 + the row of a lead byte in kRows; 0 when that lead has no mapped code.
extern const uint8_t kLeadRow[256];
// Units of the double-byte codes, indexed [row][trail - kTrailFirst]; 0 = unmapped.
extern const char16_t kRows[][kTrailCount];

}  // namespace cp932
