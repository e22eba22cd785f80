#include "common/latin.h"

#include <array>
#include <cstdint>

namespace {

// Accent folding of UTF-16 letters: each unit in [first, last] becomes the
// row's ASCII capitals. Small letters of U+0100-U+017E fold to capitals too.
struct FoldRow {
  char16_t first;
  char16_t last;
  const char* letters;
};

constexpr FoldRow kFoldRows[] = {
    {0x00C0, 0x00C5, "A"},  {0x00C6, 0x00C6, "AE"}, {0x00C7, 0x00C7, "C"},
    {0x00C8, 0x00CB, "E"},  {0x00CC, 0x00CF, "I"},  {0x00D0, 0x00D0, "D"},
    {0x00D1, 0x00D1, "N"},  {0x00D2, 0x00D6, "O"},  {0x00D8, 0x00D8, "O"},
    {0x00D9, 0x00DC, "U"},  {0x00DD, 0x00DD, "Y"},  {0x0100, 0x0105, "A"},
    {0x0106, 0x010D, "C"},  {0x010E, 0x0111, "D"},  {0x0112, 0x011B, "E"},
    {0x011C, 0x0123, "G"},  {0x0124, 0x0127, "H"},  {0x0128, 0x0131, "I"},
    {0x0132, 0x0133, "IJ"}, {0x0134, 0x0135, "J"},  {0x0136, 0x0138, "K"},
    {0x0139, 0x0142, "L"},  {0x0143, 0x014B, "N"},  {0x014C, 0x0151, "O"},
    {0x0152, 0x0153, "OE"}, {0x0154, 0x0159, "R"},  {0x015A, 0x0161, "S"},
    {0x0162, 0x0167, "T"},  {0x0168, 0x0173, "U"},  {0x0174, 0x0175, "W"},
    {0x0176, 0x0178, "Y"},  {0x0179, 0x017E, "Z"},
};

constexpr char16_t kFoldFirst = 0x00C0;
constexpr char16_t kFoldLast = 0x017E;

// Per unit of U+00C0-U+017E: up to two ASCII capitals, {0, 0} for "copy".
constexpr auto kFold = [] {
  std::array<std::array<char, 2>, kFoldLast - kFoldFirst + 1> table{};
  for (const FoldRow& row : kFoldRows) {
    for (char16_t u = row.first; u <= row.last; ++u) {
      table[u - kFoldFirst][0] = row.letters[0];
      table[u - kFoldFirst][1] = row.letters[1];
    }
  }
  return table;
}();

// Byte tables of code page 1252, built from the rules they are named after.
using ByteTable = std::array<unsigned char, 256>;

constexpr ByteTable IdentityTable() {
  ByteTable t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i);
  return t;
}

// Upper case of the accented small letters; ð (0xF0) has none here.
constexpr ByteTable kUpperAccented = [] {
  ByteTable t = IdentityTable();
  for (int c = 0xE0; c <= 0xFE; ++c) {
    if (c != 0xF0 && c != 0xF7) t[c] = static_cast<unsigned char>(c - 0x20);
  }
  t[0xFF] = 0x9F;  // ÿ → Ÿ
  t[0x9A] = 0x8A;  // š → Š
  t[0x9C] = 0x8C;  // œ → Œ
  return t;
}();

// Upper case of whole names: ASCII letters too, and ð becomes Ð.
constexpr ByteTable kUpperLatin1 = [] {
  ByteTable t = IdentityTable();
  for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<unsigned char>(c - 0x20);
  for (int c = 0xE0; c <= 0xFE; ++c) {
    if (c != 0xF7) t[c] = static_cast<unsigned char>(c - 0x20);
  }
  t[0xFF] = 0x9F;
  t[0x9A] = 0x8A;
  t[0x9C] = 0x8C;
  return t;
}();

constexpr bool IsAccentedLetterByte(int c) {
  return c == 0x8A || c == 0x8C || c == 0x9A || c == 0x9C || c == 0x9F ||
         (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7);
}

struct ByteFoldRow {
  unsigned char first;
  unsigned char last;
  char letter;
  char second;
};

constexpr ByteFoldRow kByteFoldRows[] = {
    {0xC0, 0xC5, 'A', 0},   {0xC6, 0xC6, 'A', 'E'}, {0xC7, 0xC7, 'C', 0},
    {0xC8, 0xCB, 'E', 0},   {0xCC, 0xCF, 'I', 0},   {0xD0, 0xD0, 'D', 0},
    {0xD1, 0xD1, 'N', 0},   {0xD2, 0xD6, 'O', 0},   {0xD8, 0xD8, 'O', 0},
    {0xD9, 0xDC, 'U', 0},   {0xDE, 0xDE, 'P', 0},   {0xDF, 0xDF, 'S', 'S'},
    {0x8A, 0x8A, 'S', 0},   {0x8C, 0x8C, 'O', 'E'}, {0x9F, 0x9F, 'Y', 0},
};

struct ByteFold {
  unsigned char letter;
  unsigned char second;
};

constexpr auto kByteFold = [] {
  std::array<ByteFold, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = {static_cast<unsigned char>(i), 0};
  for (const ByteFoldRow& row : kByteFoldRows) {
    for (int c = row.first; c <= row.last; ++c) {
      t[c] = {static_cast<unsigned char>(row.letter), static_cast<unsigned char>(row.second)};
    }
  }
  return t;
}();

}  // namespace

void FoldLatinAccents(const std::u16string& in, std::u16string& out) {
  if (&in == &out) {
    const std::u16string copy(in);
    FoldLatinAccents(copy, out);
    return;
  }
  // Room for the worst case (every unit a ligature), cut to what was
  // written: the units go in through a pointer, not appended one by one.
  out.resize(2 * in.size());
  char16_t* p = out.data();
  for (const char16_t u : in) {
    const unsigned at = static_cast<unsigned>(u - kFoldFirst);  // wraps below the range
    if (at > unsigned{kFoldLast - kFoldFirst} || kFold[at][0] == 0) {
      *p++ = u;
      continue;
    }
    *p++ = static_cast<char16_t>(kFold[at][0]);
    if (kFold[at][1] != 0) *p++ = static_cast<char16_t>(kFold[at][1]);
  }
  out.resize(static_cast<size_t>(p - out.data()));
}

std::u16string& ToUpperLatin1Wide(std::u16string& text) {
  for (char16_t& u : text) {
    if ((u >= u'a' && u <= u'z') || (u >= 0x00E0 && u <= 0x00FE && u != 0x00F7)) {
      u = static_cast<char16_t>(u - 0x20);
    }
  }
  return text;
}

void ToUpperLatin1(const char* in, std::string& out) {
  if (in == nullptr) return;
  for (; *in != '\0'; ++in) {
    out += static_cast<char>(kUpperLatin1[static_cast<unsigned char>(*in)]);
  }
}

void ToUpperAscii(const char* in, std::string& out) {
  out.clear();
  if (in == nullptr) return;
  for (; *in != '\0'; ++in) {
    const char c = *in;
    out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c;
  }
}

unsigned char PassLatin1Char(unsigned char c) { return c; }

unsigned char ToUpperAccentedChar(unsigned char c) { return kUpperAccented[c]; }

unsigned char IsAccentedLetter(unsigned char c) { return IsAccentedLetterByte(c) ? c : 0; }

unsigned char FoldLatin1Accent(unsigned char c, unsigned char& second) {
  second = kByteFold[c].second;
  return kByteFold[c].letter;
}

unsigned char NbspToSpace(unsigned char c) { return c == 0xA0 ? 0x20 : c; }

unsigned char FullWidthToAscii(const char* p, const char* end, unsigned char& out) {
  // U+FF01-U+FF3F are EF BC 81-BF, U+FF40-U+FF5E are EF BD 80-9E.
  if (p == nullptr || end - p < 1 || static_cast<unsigned char>(p[0]) != 0xEF) return 0;
  if (end - p < 3) return 0;
  const unsigned char second = static_cast<unsigned char>(p[1]);
  const unsigned char third = static_cast<unsigned char>(p[2]);
  unsigned char ascii = 0;
  if (second == 0xBC && third >= 0x81 && third <= 0xBF) {
    ascii = static_cast<unsigned char>(third - 0x60);
  } else if (second == 0xBD && third >= 0x80 && third <= 0x9E) {
    ascii = static_cast<unsigned char>(third - 0x20);
  }
  if (ascii != 0) out = ascii;
  return ascii;
}

unsigned char FullWidthToAscii(const char* p, unsigned char& out) {
  if (p == nullptr || static_cast<unsigned char>(p[0]) != 0xEF) return 0;
  // Read the second byte only after the first matched, the third only
  // after the second did: a NUL ends the text before any further read.
  const unsigned char second = static_cast<unsigned char>(p[1]);
  if (second != 0xBC && second != 0xBD) return 0;
  return FullWidthToAscii(p, p + 3, out);
}
