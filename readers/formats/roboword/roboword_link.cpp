/*
 * Turns the number text of a link into a registered dictionary: the text is parsed once, then the
 * registry is walked in its own order and the first match wins.
 */
#include "readers/formats/roboword/roboword_link.h"

#include <cctype>
#include <optional>

#include "common/string_utils.h"

std::optional<uint32_t> ScanRobowordHex(const char* text) {
  if (!text) return std::nullopt;
  const char* p = text;
  while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  // The prefix goes only when a hex digit follows it, so "0xg" still reads as 0, from its leading
  // zero.
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && HexDigitValue(p[2]) >= 0) p += 2;
  if (HexDigitValue(*p) < 0) return std::nullopt;
  uint64_t value = 0;
  for (; HexDigitValue(*p) >= 0; ++p) {
    value = value * 16 + static_cast<uint64_t>(HexDigitValue(*p));
    // Pinned just above the 32-bit range, so that the next step's multiplication by 16 cannot
    // overflow 64 bits.
    if (value > 0xFFFFFFFFu) value = 0x100000000ull;  // saturated; keep reading digits
  }
  return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
}

CVRDictionary* FindRobowordDictionary(const DictionaryRegistry& registry, const char* numberText,
                                      uint32_t* dictionaryId) {
  std::optional<uint32_t> number = ScanRobowordHex(numberText);
  if (!number) return nullptr;
  for (const auto& [id, dic] : registry) {
    // Null for a dictionary that does not implement the link interface, which is then passed over.
    auto* roboword = dynamic_cast<const RobowordLinkTarget*>(dic.get());
    if (roboword && roboword->GetRobowordNumber() == *number) {
      if (dictionaryId) *dictionaryId = id;
      return dic.get();
    }
  }
  return nullptr;
}

CVRDictionary* FindRobowordDictionary(const char* numberText, uint32_t* dictionaryId) {
  return FindRobowordDictionary(DictionaryRegistry::Instance(), numberText, dictionaryId);
}
