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
      t[b - 0x80] = wide.size() == 1 ? wide[0] : u'?';
    }
    return t;
  }();
  return table;
}

}  // namespace

char16_t SingleByteToUtf16(uint8_t byte, bool shiftJis) {
  if (byte < 0x80) return byte;
  if (!shiftJis) return Cp1252High()[byte - 0x80];
  const char16_t u = Cp932ToUtf16(byte);
  return u ? u : kCp932DefaultChar;
}

char16_t ShiftJisPairToUtf16(uint8_t lead, uint8_t trail) {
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
      std::u16string wide;
      CodePageToWide(item.bytes.AsString(), wide,
                     item.unit == EscapeTextUnit::kCp936Pair ? Cp936 : Cp950);
      out += wide;
      return;
    }
  }
}

void AppendCodePointUtf8(char32_t cp, std::string& out) {
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}
