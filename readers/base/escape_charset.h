// Character conversions shared by the two escape-text renderers: the text
// bytes of one character to UTF-16 or UTF-8, and code points given by
// ESC_UTF16 and ESC_UCS4.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "common/byte_view.h"
#include "common/japanese.h"
#include "readers/base/escape_text.h"

// The reference that stands for <, > or " in rendered text; empty for any
// other character (& passes unchanged, so that the references a reader
// wrote into its text stay as they are).
inline std::string_view TextReference(char32_t c) {
  switch (c) {
    case '"':
      return "&quot;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    default:
      return {};
  }
}

// Where the first of <, > and " lies in the n bytes at p (n if none): eight
// bytes a step, as text holds few of them.
inline size_t FindReservedByte(const char* p, size_t n) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  auto anyZero = [](uint64_t w) { return (w - kOnes) & ~w & kHighs; };
  size_t i = 0;
  for (; n - i >= 8; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (anyZero(w ^ (kOnes * '<')) | anyZero(w ^ (kOnes * '>')) | anyZero(w ^ (kOnes * '"'))) break;
  }
  for (; i < n; ++i) {
    if (p[i] == '<' || p[i] == '>' || p[i] == '"') return i;
  }
  return n;
}

// One byte by itself: code page 932 when shiftJis, else code page 1252.
// Bytes the code page leaves undefined give its default character.
char16_t SingleByteToUtf16(uint8_t byte, bool shiftJis);

// A Shift-JIS lead and trail byte (code page 932); undefined pairs give the
// code page's default character.
char16_t ShiftJisPairToUtf16(uint8_t lead, uint8_t trail);

// The characters of one text item, appended to out as UTF-16.
void AppendTextItemWide(const EscapeItem& item, bool shiftJis, std::u16string& out);

// Appends the UTF-16 form of a code point: one unit, or a surrogate pair
// above U+FFFF; U+FFFD for surrogates and values beyond U+10FFFF.
void AppendCodePointWide(char32_t cp, std::u16string& out);

// Appends the UTF-8 form of a code point, with the same replacements.
void AppendCodePointUtf8(char32_t cp, std::string& out);

// Appends a text run (the bytes up to the next escape) to out, read as the
// cursor's Next reads it character by character: a byte below 0x80 by
// itself, a Shift-JIS lead with its trail as one character, any other byte
// by itself. Stretches of bytes below 0x80 go to ascii(ByteView) whole; the
// other characters go through a buffer on the stack, each written by
// put(char16_t, unit*) (which returns the units it wrote, at most 6), a
// single byte's reserved character as its reference. A renderer needs no
// item and no call per character.
template <typename String, typename Ascii, typename Put>
void AppendTextRun(ByteView run, bool shiftJis, String& out, Ascii&& ascii, Put&& put) {
  typename String::value_type units[256];
  size_t n = 0;
  const uint8_t* p = run.data();
  const uint8_t* const end = p + run.size();
  while (p < end) {
    const uint8_t* stretch = p;
    for (; end - stretch >= 8; stretch += 8) {
      uint64_t w;
      std::memcpy(&w, stretch, 8);
      if (w & 0x8080808080808080ull) break;
    }
    while (stretch < end && *stretch < 0x80) ++stretch;
    if (stretch != p) {
      ascii(ByteView(p, static_cast<size_t>(stretch - p)));
      p = stretch;
      continue;
    }
    while (p < end && *p >= 0x80) {
      if (n > std::size(units) - 6) {
        out.append(units, n);
        n = 0;
      }
      if (shiftJis && end - p >= 2 && IsSjisLeadByte(p[0]) && IsSjisTrailByte(p[1])) {
        n += put(ShiftJisPairToUtf16(p[0], p[1]), units + n);  // converted as it is
        p += 2;
        continue;
      }
      const char16_t u = SingleByteToUtf16(*p++, shiftJis);
      if (const std::string_view reference = TextReference(u); !reference.empty()) {
        for (const char r : reference) units[n++] = static_cast<typename String::value_type>(r);
      } else {
        n += put(u, units + n);
      }
    }
    out.append(units, n);
    n = 0;
  }
}
