/*
 * Turns the characters of escape text, and plain code points, into UTF-16 or UTF-8 appended to the
 * caller's string. Text items are dispatched by their unit kind: single bytes, Shift-JIS pairs, or
 * pairs of code pages 936 and 950. Code points go through one UTF-16 step first, so both output
 * forms replace invalid values alike.
 */
#include "readers/base/escape_charset.h"

#include <array>
#include <string_view>

#include "common/encoding.h"

namespace {

// The upper half of code page 1252, taken once from the platform conversion.
const std::array<char16_t, 128>& Cp1252High() {
  static const std::array<char16_t, 128> table = [] {
    std::array<char16_t, 128> t{};
    std::u16string wide;
    for (int b = 0x80; b <= 0xFF; ++b) {
      const char byte = static_cast<char>(b);
      CodePageToWide(std::string_view(&byte, 1), wide, Cp1252);
      // A byte that does not convert to exactly one unit becomes '?', so each slot holds a usable
      // character.
      t[b - 0x80] = wide.size() == 1 ? wide[0] : u'?';
    }
    return t;
  }();
  return table;
}

// The UTF-16 units of a code point; returns how many (1 or 2).
int ToUtf16(char32_t cp, char16_t units[2]) {
  // Surrogate values and anything above U+10FFFF become U+FFFD, so no lone surrogate reaches the
  // output.
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
  if (cp < 0x10000) {
    units[0] = static_cast<char16_t>(cp);
    return 1;
  }
  // U+1F600 leaves 0xF600: the top bits 0x3D give 0xD83D, the low ten bits 0x200 give 0xDE00.
  cp -= 0x10000;
  units[0] = static_cast<char16_t>(0xD800 + (cp >> 10));
  units[1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  return 2;
}

}  // namespace

char16_t SingleByteToUtf16(uint8_t byte, bool shiftJis) {
  // ASCII is the same in both character sets; only bytes from 0x80 up depend on shiftJis.
  if (byte < 0x80) return byte;
  if (!shiftJis) return Cp1252High()[byte - 0x80];
  const char16_t u = Cp932ToUtf16(byte);
  return u ? u : kCp932DefaultChar;
}

char16_t ShiftJisPairToUtf16(uint8_t lead, uint8_t trail) {
  // The lead byte is the high half: 0x82 and 0xA0 look up 0x82A0. A result of 0 counts as unmapped
  // and gives the default character.
  const char16_t u = Cp932ToUtf16(static_cast<uint16_t>(lead << 8 | trail));
  return u ? u : kCp932DefaultChar;
}

void AppendTextItemWide(const EscapeItem& item, bool shiftJis, std::u16string& out) {
  const uint8_t* b = item.bytes.data();
  switch (item.unit) {
    case EscapeTextUnit::kSingle:
      out += SingleByteToUtf16(b[0], shiftJis);
      return;
    case EscapeTextUnit::kShiftJisPair:
      out += ShiftJisPairToUtf16(b[0], b[1]);
      return;
    case EscapeTextUnit::kCp936Pair:
    case EscapeTextUnit::kCp950Pair: {
      std::u16string wide;  // at most two units: no allocation
      CodePageToWide(item.bytes.AsString(), wide,
                     item.unit == EscapeTextUnit::kCp936Pair ? Cp936 : Cp950);
      out += wide;
      return;
    }
  }
}

void AppendCodePointWide(char32_t cp, std::u16string& out) {
  char16_t units[2];
  out.append(units, static_cast<size_t>(ToUtf16(cp, units)));
}

void AppendCodePointUtf8(char32_t cp, std::string& out) {
  char16_t units[2];
  if (ToUtf16(cp, units) == 1) {
    char utf8[4];
    out.append(utf8, static_cast<size_t>(CodePointToUtf8(units[0], utf8)));
    return;
  }
  std::string pair;  // four bytes: no allocation
  WideToUtf8(std::u16string_view(units, 2), pair);
  out += pair;
}
