/*
 * Turns one byte of a numbered font set into UTF-16 text, either one unit or two when the result
 * is a surrogate pair or a letter with a combining mark. The mappings are kept as text rows, which
 * constexpr code parses into 256-entry tables at compile time, so a lookup at run time is just an
 * array access. MapSrdFontChar picks the table and reports a missing mapping as 0.
 * SrdFontCharUnits builds on it and writes at least one unit, falling back to a placeholder. The
 * edition matters for one set only, whose second table is the first with some rows overwritten.
 */
#include "readers/formats/srd/srd_fonts.h"

#include <array>
#include <string_view>

namespace {

// The tables as rows of "code:value": a value of four hexadecimal digits is
// one character, "hhhh+mmmm" a character followed by a combining mark, five
// digits a character beyond U+FFFF, "none" no character. Codes a table does
// not list (and does not let stand for themselves, below) have no mapping.
constexpr std::string_view kG1Rows =
    "41:0251 42:0254 43:028C+0301 44:00E9 45:00E8 46:00ED 47:00EC 48:00FA 49:00F9 4A:01FD 4B:00E6+0300 4C:01DD+0301 4D:01DD+0300 4E:0251+0301 4F:0251+0300 "
    "50:0283 51:0254+0301 52:0254+0300 53:025B+0301 54:025B+0300 55:00F3 56:00F2 57:01E3 58:0113 59:012B 5A:016B 5B:014D 5C:0101 5D:0100 5E:0233 5F:004E+0304 "
    "60:0072+0304 61:0252 62:0197+0301 63:0268 64:0111 65:0251+0304 66:014C 67:006E+0304 68:016A 69:00F0 6A:03B8 6B:00E1 6C:00E0 6D:00C1 6E:00C0 6F:00C9 "
    "70:00C8 71:2212+0301 72:2212+0300 73:0292 74:00CD 76:014B 77:0155 78:0072+0300 79:00FD 7A:1EF3 7B:00DA 7C:00D9 7D:01FF 7E:00F8+0300 7F:2022 "
    "80:0112 81:012A 86:025B 87:00DD 88:1EF2 89:0272 8A:0042+0300 8B:0106 8C:0252+0301 "
    "91:00EF 92:0129 93:00EE 94:00D4 95:0103 96:011F 97:012D 98:0115 99:016D 9A:014F 9B:0073+0306 9C:0063+0306 9D:0177 9F:0251+0304 "
    "A0:0070+0304 A1:0070+0304 A2:00C2 A3:0175 A5:0077+0304 A6:0078+0304 A7:0058+0301 A8:0063+0304 A9:0250 AA:00DF AB:00E7 AC:0079+0306 AD:02D8 AE:0103 "
    "B0:0227 B2:0153 B4:0263 B6:017C B7:0227 B8:2212 B9:1E0F BA:1E5F BB:203F BC:0268 BD:00C6 BE:00F1 BF:00E3 "
    "C0:00F5 C1:0169 C3:028E C4:1E41 C5:1E45 C6:0117 C7:1E92 C8:0647 C9:2108 CA:0639 CC:0627 CD:006C+0324 CE:0072+0324 CF:0159 "
    "D0:01F0 D1:01D4 D2:011B D3:0161 D4:01CE D5:010D D6:01D0 D7:010C D8:0148 DA:208A DE:2113 DF:1E2B "
    "E0:1E53 E1:2297 E4:0630 E5:1E17 E6:02D1 E8:264F E9:2125 EB:015B EC:00ED+0358 ED:01EB EE:0155 EF:1E31 "
    "F0:05E5 F1:0628 F2:1E63 F5:0128+0303 F6:0113+0303 F7:016B+0303 FB:02C0 FC:1E4D";
// The space that ends each literal but the last is needed: the compiler joins adjacent literals,
// and without it two rows would merge into one and the second code would be lost.
constexpr std::string_view kG2Rows =
    "40:0141 41:05D4 43:0142 44:026B 46:006C+0325 47:00F6 48:0273 49:0153+0300 4A:0153+0301 4B:0131+0336 "
    "54:028D 55:015F 5B:00F4 5D:00FC 5F:0163 "
    "62:1E24 63:1E25 65:006F+0302 66:1E6D 67:2040 6F:00A9 "
    "75:0201 79:1E0D 7A:0073+0325 7B:0634 7C:1E0C 7D:00F8 7E:062F "
    "83:02D1 8A:045B 8D:1D12A "
    "92:027C 95:0105 98:0064+0325 99:0641 9E:017E 9F:1D111 "
    "A1:261E A7:063A AA:05D1 AB:0062+0325 "
    "B1:00E4 B4:1D1A B5:1DA1 B6:062D B8:02C7 B9:0621 BC:00E2 BD:006D+0325 BE:006F+0358 "
    "C1:05D7 C2:1E2F C6:007A+0300 C8:0051+0300 C9:1D161 CA:025A CB:0215 CE:1E6C "
    "D0:203D D1:0129+0301 D3:062C D5:0643 D8:05E0 D9:05D3 DB:05D0 DC:05E7 DD:03D8 DE:03D9 "
    "E0:0644 E1:028C+0300 E2:05DC E4:25B6 E8:026C E9:017A EB:006D+0301 EC:017F ED:0083 EF:00E5 "
    "F0:0070+0300 F3:016F F7:05DE F8:05DD F9:2127 FB:004D+0304 FC:0645";
constexpr std::string_view kG3Rows =
    "40:0077+0303 41:1E93 44:266E 45:0117+0301 46:0197+0301 47:00D1 49:05D2 4A:05DA 4B:0646 4C:0152 4F:2934 "
    "50:2935 52:24C5 54:05E4 55:05E3 5E:210A+0325 "
    "63:1E15 64:00EA 66:017E 67:1EBD+0301 68:00FB 69:012B+0301 6B:0642 6D:0631 "
    "70:0119 73:0072+0325 74:0295 75:015A 77:028C 78:0635 79:1E62 7A:05E6 7B:05E5 7C:05E1 "
    "80:00CE 81:FB2A 82:0636 86:FB2B 87:0633 88:0209 89:1EC7 8C:01E7 8F:0637 "
    "90:062A 91:1E37 93:05EA 94:05D8 95:062B 96:00FE 9A:042F 9B:0287 9C:012B 9E:017E 9F:00FA+0336 "
    "A0:2200 A1:2200 A3:1ED9 A8:00F3 A9:064A AA:0079+0364 AE:05D9 "
    "B1:0632 B2:0638 B3:05D5 B9:01DD BA:2194 BC:03AC BD:1E47 BE:1E5B BF:0050+0358 "
    "C1:025B+0303 C2:1E05 C3:006B+0358 C4:0107 C5:1E43 C6:0065+0358 C7:00D3 CA:0044+0301 CB:0054+0301 CC:0050+0300 CD:0154 CE:01F8 CF:0251+1DC4 "
    "D2:006F+0358 D3:01F5 D4:00D3+0330 D5:0053+1DC4 D6:004D+0300 D7:1E54 D8:0233+0301 D9:0056+0301 DA:0143 DB:0042+0301 DC:0048+0301 DD:004A+0301 DE:1E3E "
    "E1:0250+0301 E5:1E33 E6:0251+0358 E7:0032+0300 E8:0031+0301 E9:0046+0301 EA:1E30 EB:0037+0301 EC:0139 ED:1E82 EE:00F3+0358 EF:0032+0301 "
    "F0:0033+0301 F1:0039+0301 F3:0034+0301 F5:00EB F6:0036+0301 F7:0038+0301 F8:00DC F9:0074+0301 FA:0078+0301 FB:1E3F";
// Different codes may give the same character, as 7B and 9F both give FF5F here, so the tables
// can't be inverted to find a unique code.
constexpr std::string_view kG4Rows =
    "40:0071+0300 41:0078+0300 42:0106 43:005A+0300 44:017D 45:0056+0300 46:0054+0300 47:0047+0300 48:004A+0300 49:004B+0300 4A:0046+0300 4B:0049+0300 4C:0179 4D:004C+0300 4E:1E55 4F:0044+0300 "
    "50:0053+0300 51:0052+0300 52:0062+0301 53:0048+0300 54:1E80 55:00D6 56:01DD+0308 57:01F4 59:0144 5A:00FF 5B:0064+0301 5C:0254+0303 5E:0250+0303 5F:0066+0301 "
    "60:0031+0300 61:0153+0303 62:00E6+0303 63:010C 64:0067+0303 67:0075+0358 68:05DB 69:05E8 6A:062E 6B:006B+0358 6C:221A 6D:0070+0358 "
    "70:0648 71:05DF 73:05D6 76:0131 77:02D0 78:00CA 79:0131+0358 7B:FF5F 7C:00CB 7D:FF60 7E:00CF "
    "88:2192 89:21E8 8C:2026 8D:00BD 8E:2153 8F:00BC "
    "90:215B 91:215C 92:215D 93:215E 94:00BE 99:2156 9A:2154 9B:2190 9C:2192 9D:016B+0301 9E:00FA 9F:FF5F "
    "A0:FF60 A1:3018 A2:3019 "
    "CE:0265 CF:03B2";
// Codes 01 to 5A are missing here because MakeTable fills them with Identity. Codes above 8B stay
// unmapped.
constexpr std::string_view kG5Rows =
    "5B:00C6 5C:0152 5D:00D8 5E:00C4 5F:00C1 "
    "60:00C0 61:00C2 62:00C3 63:00C5 64:0100 65:0102 66:00C7 67:00D0 68:00CB 69:00C9 6A:00C8 6B:00CA 6C:0112 6D:0114 6E:011E 6F:00CF "
    "70:00CD 71:00CC 72:00CE 73:012A 74:1D0C 75:00D1 76:00D6 77:00D3 78:00D2 79:00D4 7A:00D5 7B:014C 7C:00DE 7D:0160 7E:0162 "
    "80:00DC 81:00DA 82:00D9 83:00D8 84:016A 85:016C 86:0178 87:00DD 88:017D 89:010C 8A:0106";
constexpr std::string_view kG6Rows =
    "40:6963 41:75E4 42:766D 43:70BB 44:68A3 45:82BE 46:579C 47:6798 48:698D 49:76B6 4A:685B 4B:57F5 4C:7664 4D:7146 4E:8DD7 4F:587C "
    "50:9B5E 51:6EC7 52:7FEE 53:8532 54:9AB6 55:7AA0 56:9AC1 58:7D47 59:837D 5A:55C9 5B:7B2F 5C:9F70 5D:7619 5E:96A5 5F:744B "
    "60:5257 61:5212 62:28AE4 63:5676 64:87A0 65:4E22 66:762D 67:5914 68:9BB8 69:9B10 6A:95A9 6B:729B 6C:58A9 6D:9D32 6E:7447 6F:9134 "
    "70:5E2E 71:7868 72:78F2 73:6677 74:65C8 75:560E 76:99C3 77:9A20 78:74E4 79:6C74 7A:7095 7B:8A22 7C:7D3D 7D:7C0E 7E:53B4 "
    "80:8E70 81:5AA7 82:6F33 83:96DE 84:9239 85:73A2 86:8611 87:9095 88:5535 89:9B9E 8A:869C 8B:8DD1 8C:62FC 8D:7A03 8E:9EAC "
    "90:9DF4 91:7FE8 92:3BB6 93:9371 94:8932 95:82C6 96:8DC6 97:6FF0 98:766E 99:911E 9A:6C85 9B:728E 9C:6F33 9D:6DC4 9E:6BAD";
// Lists just the codes that differ from their own value. MakeTable adds the identity ranges, and a
// code in neither place, such as 41, has no mapping.
constexpr std::string_view kG99Rows =
    "22:03B3 23:2126 2F:2215 "
    "3D:2018 "
    "5E:010C 5F:1E24 "
    "60:0141 "
    "7B:042F 7C:1E6C 7D:017D 7E:0101 "
    "82:0103 83:0105 84:0101 85:2026 86:0063+0304 87:1E0D 88:0113 89:011B 8A:0119 8B:01E7 8C:011D 8D:2126 "
    "91:1E25 92:012B 93:201C 94:201D 95:0129 96:0142 97:0148 98:01D2 99:014D 9A:00F8 9B:0159 9C:0161 9F:015F "
    "A1:1E63 A2:0163 A4:1E6D A5:2027 A6:0169 A7:016B A8:016D A9:016F AA:016B+0301 AB:1E93 AC:017E AD:2010 AE:00B0 AF:2033 "
    "B0:03B8 B1:03C7 B2:010D B7:00A5 BE:0160";
// Holds changes to kG6Rows, not a full table: 40 is not listed and keeps 6963, while 6B changes
// from 729B to 9134. Code 80 needs an explicit "none", since leaving it out would keep 8E70.
constexpr std::string_view kG6Edition2Rows =
    "6B:9134 6C:5E2E 6D:7868 6E:78F2 6F:6677 70:65C8 71:560E 72:729B 73:58A9 74:9D32 75:7447 80:none 81:6F33 82:96DE 83:9239 84:73A2 85:8611 86:9095 87:5AA7 8E:017D 9E:017E";

// Two UTF-16 units. A first of 0 means the code has no mapping, and a second of 0 means one unit
// is enough. Otherwise second is a combining mark or a low surrogate, and a reader can append it
// the same way in both cases.
struct Cell {
  char16_t first = 0;
  char16_t second = 0;
};
using Table = std::array<Cell, 256>;

// Takes upper-case digits only. ParseHex adds the result without looking for -1, so the rows must
// not use lower case.
constexpr int HexValue(char c) {
  return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

constexpr uint32_t ParseHex(std::string_view s) {
  uint32_t v = 0;
  for (char c : s) v = v * 16 + static_cast<uint32_t>(HexValue(c));
  return v;
}

// Writes the rows into the table over what it holds.
constexpr void Apply(Table& t, std::string_view rows) {
  while (!rows.empty()) {
    const size_t space = rows.find(' ');
    const std::string_view row = rows.substr(0, space);
    // The last row has no space after it. Without the npos test, npos + 1 would wrap to 0 and the
    // same row would be parsed forever.
    rows = space == std::string_view::npos ? std::string_view() : rows.substr(space + 1);
    const uint32_t code = ParseHex(row.substr(0, 2));
    // Skips the two code digits and the colon, so a code must be written with exactly two digits,
    // as in "0A".
    const std::string_view value = row.substr(3);
    Cell cell;
    if (value != "none") {
      const size_t plus = value.find('+');
      const uint32_t cp = ParseHex(value.substr(0, plus));
      // Splits the character into a surrogate pair: 1D12A less 10000 is D12A, whose upper bits 34
      // give D834 and whose low ten bits 12A give DD2A. The pair fills both units, so a five-digit
      // value has no room for a combining mark.
      if (cp > 0xFFFF) {
        cell.first = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        cell.second = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        cell.first = static_cast<char16_t>(cp);
        // Without a plus sign the test keeps second at 0; npos + 1 would wrap to 0 and parse the
        // base character again as its own mark.
        if (plus != std::string_view::npos) cell.second = static_cast<char16_t>(ParseHex(value.substr(plus + 1)));
      }
    }
    // Stored for "none" too, where the empty cell erases an earlier mapping.
    t[code] = cell;
  }
}

// Codes first..last that stand for the character of the same value.
constexpr void Identity(Table& t, unsigned first, unsigned last) {
  // The counter is wider than a byte, so a range ending at 0xFF still terminates.
  for (unsigned c = first; c <= last; ++c) t[c] = Cell{static_cast<char16_t>(c), 0};
}

constexpr Table MakeTable(int set, bool edition2) {
  // Starts with no mappings, and an unknown set returns it that way.
  Table t{};
  switch (set) {
    case kSrdFontG0:
      // Starts at 1 because a first unit of 0 already means unmapped.
      Identity(t, 0x01, 0xFF);
      break;
    case kSrdFontG1:
      Identity(t, 0xAF, 0xAF);
      Apply(t, kG1Rows);
      break;
    case kSrdFontG2:
      Apply(t, kG2Rows);
      break;
    case kSrdFontG3:
      Apply(t, kG3Rows);
      break;
    case kSrdFontG4:
      Apply(t, kG4Rows);
      break;
    case kSrdFontG5:
      Identity(t, 0x01, 0x5A);
      Apply(t, kG5Rows);
      break;
    case kSrdFontG6:
      Apply(t, kG6Rows);
      // Must follow the base rows, because the later write to a code wins.
      if (edition2) Apply(t, kG6Edition2Rows);
      break;
    case kSrdFontG99:
      Identity(t, 0x26, 0x26);
      Identity(t, 0xA3, 0xA3);
      Identity(t, 0xB3, 0xB6);
      Identity(t, 0xB8, 0xBD);
      Identity(t, 0xBF, 0xFF);
      Apply(t, kG99Rows);
      break;
    default:
      break;
  }
  return t;
}

// One table per font set 1 to 8, and the "<G6>" table of edition 2 last.
constexpr std::array<Table, 9> kTables = {
    MakeTable(kSrdFontG0, false), MakeTable(kSrdFontG1, false), MakeTable(kSrdFontG2, false),
    MakeTable(kSrdFontG3, false), MakeTable(kSrdFontG4, false), MakeTable(kSrdFontG5, false),
    MakeTable(kSrdFontG6, false), MakeTable(kSrdFontG99, false), MakeTable(kSrdFontG6, true),
};

}  // namespace

char16_t MapSrdFontChar(int fontSet, uint8_t code, int edition, char16_t* second) {
  // Cleared before any early return, so a caller never reads a stale second unit when there is no
  // mapping.
  if (second) *second = 0;
  if (fontSet < kSrdFontG0 || fontSet > kSrdFontG99) return 0;
  // kTables is ordered by set number, so set 1 is at index 0, and the extra table is at index 8.
  // Every edition other than 1, 0 included, selects that extra table for this set. The range check
  // above must come first, as set 0 would wrap to a huge index.
  const size_t table = fontSet == kSrdFontG6 && edition != 1 ? 8 : static_cast<size_t>(fontSet - 1);
  const Cell cell = kTables[table][code];
  if (cell.first == 0) return 0;
  if (second) *second = cell.second;
  return cell.first;
}

// Returns how many units of out to use. The caller should read no more than that, since out[1] is
// left unwritten when the placeholder is returned.
int SrdFontCharUnits(int fontSet, uint8_t code, int edition, char16_t out[2]) {
  char16_t second = 0;
  if (const char16_t first = MapSrdFontChar(fontSet, code, edition, &second)) {
    out[0] = first;
    out[1] = second;
    return second ? 2 : 1;
  }
  // No table row covers this code, so MapSrdFontChar returns 0 for it and a direct caller sees it
  // as unmapped. The pair comes only from here, and a row added for 5C would take precedence over
  // this branch.
  if (fontSet == kSrdFontG99 && code == 0x5C) {  // a minus sign with an acute accent
    out[0] = 0x2212;
    out[1] = 0x0301;
    return 2;
  }
  out[0] = kSrdUnmappedChar;
  return 1;
}
