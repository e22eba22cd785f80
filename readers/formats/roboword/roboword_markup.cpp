#include "readers/formats/roboword/roboword_markup.h"

#include <array>
#include <cstring>
#include <iterator>
#include <string_view>

#include "common/japanese.h"

namespace roboword {

namespace {

using namespace std::string_view_literals;

// The codes after ESC in the order they are tested: the first whose letters
// follow the ESC decides. A one-letter code matches whatever follows it.
enum class Effect : uint8_t { kMarkup, kFont, kSkipRun };
struct EscCode {
  std::string_view letters;
  uint8_t length;  // bytes in all, the ESC included
  Effect effect;
  Code code;
  Font font;
};
constexpr EscCode kEscCodes[] = {
    {"B1"sv, 3, Effect::kMarkup, Code::kBoldOn, Font::kCp1252},
    {"B0"sv, 3, Effect::kMarkup, Code::kBoldOff, Font::kCp1252},
    {"I1"sv, 3, Effect::kMarkup, Code::kItalicOn, Font::kCp1252},
    {"I0"sv, 3, Effect::kMarkup, Code::kItalicOff, Font::kCp1252},
    {"F80"sv, 4, Effect::kFont, Code::kNone, Font::kCp932},
    {"F86"sv, 4, Effect::kFont, Code::kNone, Font::kCp936},
    {"F88"sv, 4, Effect::kFont, Code::kNone, Font::kCp950},
    {"F00"sv, 4, Effect::kFont, Code::kNone, Font::kCp1252},
    {"F01"sv, 6, Effect::kFont, Code::kListedFont, Font::kListed},
    {"F02"sv, 4, Effect::kFont, Code::kNone, Font::kPhonetic},
    {"L1"sv, 3, Effect::kMarkup, Code::kNone, Font::kCp1252},
    {"L2"sv, 3, Effect::kMarkup, Code::kNone, Font::kCp1252},
    {"L3"sv, 3, Effect::kMarkup, Code::kNone, Font::kCp1252},
    {"L4"sv, 3, Effect::kMarkup, Code::kNone, Font::kCp1252},
    {"AL#"sv, 17, Effect::kMarkup, Code::kLinkSame, Font::kCp1252},
    {"AL"sv, 24, Effect::kMarkup, Code::kLinkCross, Font::kCp1252},
    {"Al"sv, 3, Effect::kMarkup, Code::kLinkEnd, Font::kCp1252},
    {"VL"sv, 3, Effect::kSkipRun, Code::kNone, Font::kCp1252},
    {"Vl"sv, 3, Effect::kMarkup, Code::kNone, Font::kCp1252},
    {"AD0#"sv, 13, Effect::kMarkup, Code::kSound, Font::kCp1252},
    {"AD1#"sv, 13, Effect::kMarkup, Code::kPicture, Font::kCp1252},
    {"Ad"sv, 3, Effect::kMarkup, Code::kNone, Font::kCp1252},
    {"Z1"sv, 3, Effect::kMarkup, Code::kNone, Font::kCp1252},
    {"Z2"sv, 3, Effect::kMarkup, Code::kNone, Font::kCp1252},
    {"z"sv, 2, Effect::kMarkup, Code::kNone, Font::kCp1252},
    {"S1"sv, 3, Effect::kMarkup, Code::kSupOn, Font::kCp1252},
    {"S0"sv, 3, Effect::kMarkup, Code::kSupOff, Font::kCp1252},
    {"s1"sv, 3, Effect::kMarkup, Code::kSubOn, Font::kCp1252},
    {"s0"sv, 3, Effect::kMarkup, Code::kSubOff, Font::kCp1252},
    {"S2"sv, 3, Effect::kMarkup, Code::kNone, Font::kCp1252},
    {"S3"sv, 3, Effect::kMarkup, Code::kNone, Font::kCp1252},
    {"C"sv, 8, Effect::kMarkup, Code::kNone, Font::kCp1252},
    {"c"sv, 2, Effect::kMarkup, Code::kNone, Font::kCp1252},
};

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kFs = 0x1C;
// After ESC "VL" the run up to the next ESC is skipped, looked for in at
// most this many bytes; without one, this many and one more go.
constexpr size_t kSkipRunWindow = 255;

// The codes by their first letter, each list in the order above (at most
// kMostCodesALetter share one), so that a match looks only at those.
constexpr size_t kMostCodesALetter = 8;
struct CodesOfLetter {
  uint8_t count = 0;
  uint8_t codes[kMostCodesALetter] = {};
};
constexpr std::array<CodesOfLetter, 256> kCodesByLetter = [] {
  std::array<CodesOfLetter, 256> table{};
  for (size_t i = 0; i < std::size(kEscCodes); ++i) {
    CodesOfLetter& of = table[static_cast<uint8_t>(kEscCodes[i].letters[0])];
    of.codes[of.count++] = static_cast<uint8_t>(i);  // a ninth one would not compile
  }
  return table;
}();

const EscCode* MatchEscCode(std::string_view after) {
  if (after.empty()) return nullptr;
  const CodesOfLetter& of = kCodesByLetter[static_cast<uint8_t>(after[0])];
  for (uint8_t i = 0; i < of.count; ++i) {
    const EscCode& c = kEscCodes[of.codes[i]];
    const size_t length = c.letters.size();
    if (length > after.size()) continue;
    size_t k = 1;
    while (k < length && c.letters[k] == after[k]) ++k;
    if (k == length) return &c;
  }
  return nullptr;
}

// Bytes of the character at t[i] in the font, or 0 when its second byte
// would lie past the end.
size_t CharacterLength(const uint8_t* t, size_t i, size_t n, Font font) {
  const uint8_t b = t[i];
  switch (font) {
    case Font::kCp932:
      if (!IsSjisLeadByte(b)) return 1;
      if (i + 1 >= n) return 0;
      return IsSjisTrailByte(t[i + 1]) ? 2 : 1;
    case Font::kCp936:
    case Font::kCp950:
      // A byte from 0x80 up takes the next byte, whatever it is.
      if (b < 0x80) return 1;
      return i + 1 < n ? 2 : 0;
    default:
      return 1;
  }
}

constexpr uint64_t kEachByte = 0x0101010101010101u;
constexpr uint64_t kHighBits = 0x8080808080808080u;

uint64_t Load8(const uint8_t* p) {
  uint64_t x;
  std::memcpy(&x, p, sizeof x);
  return x;
}

}  // namespace

size_t EndOfBytesFrom(const uint8_t* t, size_t i, size_t n, uint8_t limit) {
  // Some byte of x is below limit exactly when this is not 0 (limit <= 128).
  const uint64_t below = kEachByte * limit;
  while (n - i >= 8) {
    const uint64_t x = Load8(t + i);
    if (((x - below) & ~x & kHighBits) != 0) break;
    i += 8;
  }
  while (i < n && t[i] >= limit) ++i;
  return i;
}

size_t EndOfAscii(const uint8_t* t, size_t i, size_t n) {
  while (n - i >= 8 && (Load8(t + i) & kHighBits) == 0) i += 8;
  while (i < n && t[i] < 0x80) ++i;
  return i;
}

void ScanBody(ByteView text, BodySink& sink) {
  const uint8_t* t = text.data();
  const size_t n = text.size();
  const std::string_view all = text.AsString();
  Font font = Font::kCp1252;
  size_t i = 0;
  while (i < n) {
    const uint8_t b = t[i];
    if (b == kEsc) {
      const EscCode* code = MatchEscCode(std::string_view(all.data() + i + 1, n - i - 1));
      if (!code) {
        ++i;  // the ESC alone; what follows is read as ordinary input
        continue;
      }
      if (n - i < code->length) return;  // cut by the end
      const ByteView bytes(t + i, code->length);
      i += code->length;
      switch (code->effect) {
        case Effect::kFont:
          font = code->font;
          if (code->code != Code::kNone) sink.Markup(code->code, bytes);
          break;
        case Effect::kMarkup:
          if (code->code != Code::kNone) sink.Markup(code->code, bytes);
          break;
        case Effect::kSkipRun: {
          size_t k = 0;
          while (k < kSkipRunWindow && i + k < n && t[i + k] != kEsc) ++k;
          if (k < kSkipRunWindow && i + k >= n) return;  // the run reaches past the end
          const size_t skip = k < kSkipRunWindow ? k + 1 : kSkipRunWindow + 1;
          if (n - i < skip) return;
          i += skip;
          break;
        }
      }
      continue;
    }
    if (b == kFs) {
      // "P" or "p" and any byte, "T1" or "t1": three bytes in all.
      if (i + 1 < n && (t[i + 1] == 'P' || t[i + 1] == 'p')) {
        if (n - i < 3) return;
        i += 3;
      } else if (n - i >= 3 && (t[i + 1] == 'T' || t[i + 1] == 't') && t[i + 2] == '1') {
        i += 3;
      } else {
        ++i;
      }
      continue;
    }
    if (b == 0x0D) {
      sink.LineBreak();
      ++i;
      continue;
    }
    if (b < 0x20) {
      ++i;
      continue;
    }
    const size_t start = i;
    bool cut = false;
    if (font == Font::kCp1252 || font == Font::kPhonetic || font == Font::kListed) {
      // One byte a character: the run is every byte up to the next code.
      i = EndOfBytesFrom(t, i, n, 0x20);
    }
    while (i < n && t[i] >= 0x20) {
      const size_t length = CharacterLength(t, i, n, font);
      if (length == 0) {
        cut = true;
        break;
      }
      i += length;
    }
    sink.Text(ByteView(t + start, i - start), font);
    if (cut) return;
  }
}

TextEncoding EncodingOfLanguage(uint32_t languageCode) {
  switch (languageCode) {
    case 1024: return Cp932;
    case 512: return Cp936;
    case 768: return Cp950;
    default: return Cp1252;
  }
}

namespace {

constexpr char16_t kNone = 0xFFFF;
constexpr char16_t kPair = 0xFFFE;  // 0x83: "))", 0x9C: "(("

// The phonetic font's characters by byte; the byte's own value where it
// stands for itself.
constexpr char16_t kPhonetic[256] = {
    0x0000, 0x0001, 0x0002, 0x0003, 0x0004, 0x0005, 0x0006, 0x0007,  // 00
    0x0008, 0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x000E, 0x000F,  // 08
    0x0010, 0x0011, 0x0012, 0x0013, 0x0014, 0x0015, 0x0016, 0x0017,  // 10
    0x0018, 0x0019, 0x001A, 0x001B, 0x001C, 0x001D, 0x001E, 0x001F,  // 18
    0x0020, 0x0301, 0x02C8, 0x030C, 0x0302, 0x1DC4, 0x1DC8, 0x02BC,  // 20
    0x030A, 0x0303, 0x0306, 0x033D, 0x002C, 0x02D7, 0x0323, 0x0294,  // 28
    0x0330, 0x032A, 0x0320, 0x032C, 0x033B, 0x0318, 0x031D, 0x0339,  // 30
    0x032F, 0x0325, 0x026B, 0x003B, 0x0021, 0x0273, 0x0298, 0x0295,  // 38
    0x0304, 0x0251, 0x03B2, 0x00E7, 0x00F0, 0x0259, 0x0278, 0x0262,  // 40
    0x0266, 0x026A, 0x029D, 0x0237, 0x026E, 0x0271, 0x014B, 0x0254,  // 48
    0x029A, 0x003F, 0x0280, 0x0283, 0x03B8, 0x026F, 0x0263, 0x02B7,  // 50
    0x03C7, 0x028F, 0x0292, 0x005B, 0x002F, 0x005D, 0x1DC7, 0x030B,  // 58
    0x02CC, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x0153, 0x027E, 0x031A, 0x0300, kNone,  // 78
    0x0080, 0x0252, 0x0255, kPair, 0x2016, 0x028D, 0x003A, 0x007B,  // 80
    0x026A, 0x02E5, kNone, 0x2197, 0x0250, 0x035C, 0x007D, 0x1D4A,  // 88
    0x02E6, kNone, 0x0131, 0x2071, 0x02E7, kNone, 0x007C, kNone,  // 90
    0x028A, 0x02E8, kNone, 0x2191, kPair, 0x01D5, 0x02E9, kNone,  // 98
    kNone, 0x0311, 0x002E, 0x033C, 0x031E, 0x035C, 0x031C, 0x0282,  // A0
    0x0279, 0x0127, 0x208A, 0x0258, 0x0289, 0x0272, 0x02CC, 0x028C,  // A8
    0x0319, 0x02DE, 0x2016, 0x0E42, 0x028E, 0x0265, 0x00B6, 0x00B7,  // B0
    0x025C, 0x0275, 0x0253, 0x0324, 0x0334, 0x0290, 0x02BB, 0x0264,  // B8
    0x02A2, 0x033A, 0x02E1, 0x028B, 0x0260, 0x02E3, 0x02B2, 0x027D,  // C0
    0x027A, 0x02D0, 0x0353, 0x1DBF, 0x2198, 0x2193, 0x0276, 0x00E6,  // C8
    0x0274, 0x030F, 0x0028, 0x025B, 0x0029, 0x027B, 0x02A1, 0x02E0,  // D0
    kNone, 0x0256, 0x0301, 0x0304, 0x030C, 0x0302, 0x1DC5, 0x1DC6,  // D8
    0x1DC9, 0x0308, 0x0300, 0x00F8, 0x0281, 0x0270, 0x0288, 0x01B1,  // E0
    kNone, 0x02B6, 0x0267, 0x0257, 0x029B, 0x02B4, 0x02B0, 0x025F,  // E8
    0x026D, 0x026C, 0x02D1, 0x003D, 0x02B5, 0x0299, 0x0268, 0x207F,  // F0
    0x01C2, 0x01C0, 0x0284, 0x029F, 0x0291, 0x029C, kNone, 0x20F0,  // F8
};

}  // namespace

int PhoneticUnits(uint8_t byte, char16_t units[2]) {
  const char16_t u = kPhonetic[byte];
  if (u == kNone) return 0;
  if (u == kPair) {
    units[0] = units[1] = byte == 0x83 ? u')' : u'(';
    return 2;
  }
  units[0] = u;
  return 1;
}

}  // namespace roboword
