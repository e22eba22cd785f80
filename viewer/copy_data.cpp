/*
 * Turns a search text into little-endian UTF-16 bytes with a closing zero unit, and reads such
 * bytes back.
 */
#include "viewer/copy_data.h"

#include "common/byte_view.h"

std::string SearchTextMessageData(std::u16string_view text) {
  std::string out;
  out.reserve(2 * (text.size() + 1));
  for (char16_t unit : text) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
  }
  out.append(2, '\0');
  return out;
}

std::u16string SearchTextFromMessageData(std::string_view data) {
  std::u16string text;
  const ByteView bytes(data);
  // Both bytes of a unit must fit before it is read, so a single last byte ends the loop.
  for (size_t at = 0; bytes.Fits(at, 2); at += 2) {
    const uint16_t unit = *bytes.U16LE(at);
    if (unit == 0) break;
    text.push_back(static_cast<char16_t>(unit));
  }
  return text;
}
