/*
 * Stateless helpers shared by the book classes: linear lookups in a directory, decoding of
 * packed-BCD and hexadecimal addresses, and a test for blank data. BcdAddressToPosition turns six
 * BCD bytes into the 32-bit stream position that the rest of the engine works with. The lookups
 * return pointers into the caller's vector, so a result is good only until that vector changes.
 */
#include "readers/eb/eb_types.h"

#include <algorithm>
#include <optional>

#include "common/string_utils.h"

const EBIndex* FindIndexEntry(const std::vector<EBIndex>& directory, int id) {
  for (const EBIndex& e : directory) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

bool IsIndexOfKind(int id, char kind) {
  switch (kind) {
    case 'f':
      return id == 0x90 || id == 0x91 || id == 0x92;
    case 'b':
      return id == 0x70 || id == 0x71 || id == 0x72;
    case 'k':
      return id == 0x80 || id == 0x81;
    default:
      return false;
  }
}

const EBIndex* FindIndexEntryByPosition(const std::vector<EBIndex>& directory, uint32_t position) {
  for (const EBIndex& e : directory) {
    if (e.id == 0x21 || e.id == 0x22) continue;
    if (e.Holds(position)) return &e;
  }
  return nullptr;
}

uint32_t BcdToInt(const unsigned char* bytes, int n) {
  uint32_t value = 0;
  for (int i = 0; i < n; ++i) {
    // Each byte adds two decimal digits, and the scaling is left out after the last one: bytes 01
    // 23 give 1, then 100, then 123.
    value += (bytes[i] & 0x0F) + 10u * (bytes[i] >> 4);
    if (i + 1 < n) value *= 100;
  }
  return value;
}

uint32_t BcdAddressToPosition(const unsigned char* address) {
  // Bytes 00 00 00 02 00 16 mean page 2, offset 16, and so position 2048 + 16 = 2064.
  return EbBytePosition(BcdToInt(address, 4), BcdToInt(address + 4, 2));
}

long ParseHexLong(std::string_view text) {
  auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // "0x" counts only when a digit follows it; otherwise the 0 alone is read.
  if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
      digit(text[i + 2]) >= 0)
    i += 2;
  // The range of a 32-bit long; the magnitude saturates one past its top.
  constexpr int64_t kMax = 0x7FFFFFFF;
  int64_t magnitude = 0;
  for (; i < text.size() && digit(text[i]) >= 0; ++i) {
    // Clamping at every step keeps long input from overflowing 64 bits. The value one past kMax is
    // kept so that "-80000000" can reach the lowest 32-bit number.
    magnitude = std::min<int64_t>(magnitude * 16 + digit(text[i]), kMax + 1);
  }
  if (negative) return static_cast<long>(-magnitude);
  return static_cast<long>(std::min(magnitude, kMax));
}

bool HoldsData(const uint8_t* bytes, size_t n) {
  return std::any_of(bytes, bytes + n, [](uint8_t b) { return b != 0; });
}

bool ParseHexBytes(std::string_view text, uint8_t* bytes, size_t n) {
  if (text.size() != 2 * n) return false;
  for (size_t i = 0; i < n; ++i) {
    const std::optional<uint32_t> pair = ParseHexU32(text.substr(2 * i, 2));
    // Pairs before the bad one are already stored, so the buffer is partly written when this
    // returns false.
    if (!pair) return false;
    bytes[i] = static_cast<uint8_t>(*pair);
  }
  return true;
}
