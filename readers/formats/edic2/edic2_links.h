// The link constructs of E-DIC 2 body texts and the header keys they name.
// A construct is "▲▲", the link text, one separator byte, the target's
// 11-byte header key and "△△".
#pragma once

#include <string_view>

#include "readers/formats/edic2/edic2_reader.h"

inline constexpr std::string_view kEdic2LinkOpen = "\xE2\x96\xB2\xE2\x96\xB2";   // ▲▲
inline constexpr std::string_view kEdic2LinkClose = "\xE2\x96\xB3\xE2\x96\xB3";  // △△
// The separator byte and the key between the link text and "△△".
inline constexpr size_t kEdic2LinkTail = 1 + kEdic2KeySize;

// Walks the text once, front to back: onText(run) for the text between
// constructs, onLink(linkText, key) for each construct. A "▲▲" pairs with
// the first "△△" behind it; a pair too close to hold the separator and the
// key stays text, and so does a "▲▲" without a "△△". A link text is not
// searched again for constructs.
template <class OnText, class OnLink>
void ForEachEdic2Link(std::string_view text, OnText onText, OnLink onLink) {
  size_t pos = 0;
  size_t from = 0;  // where the next "▲▲" is looked for
  while (true) {
    const size_t a = text.find(kEdic2LinkOpen, from);
    const size_t b = a == std::string_view::npos ? a : text.find(kEdic2LinkClose, a + kEdic2LinkOpen.size());
    if (b == std::string_view::npos) break;
    const size_t textStart = a + kEdic2LinkOpen.size();
    if (b - textStart < kEdic2LinkTail) {
      from = b + kEdic2LinkClose.size();
      continue;
    }
    if (a > pos) onText(text.substr(pos, a - pos));
    onLink(text.substr(textStart, b - kEdic2LinkTail - textStart), text.substr(b - kEdic2KeySize, kEdic2KeySize));
    pos = from = b + kEdic2LinkClose.size();
  }
  if (pos < text.size()) onText(text.substr(pos));
}

// A key as a link writes it: its bytes up to the first zero byte.
inline std::string_view Edic2KeyText(std::string_view key) { return key.substr(0, key.find('\0')); }

// Whether a stored 11-byte key answers a locator: compared as zero-terminated
// texts over at most 11 bytes.
inline bool Edic2KeyMatches(std::string_view stored, std::string_view locator) {
  for (size_t i = 0; i < kEdic2KeySize; ++i) {
    const char s = i < stored.size() ? stored[i] : '\0';
    const char w = i < locator.size() ? locator[i] : '\0';
    if (s != w) return false;
    if (s == '\0') return true;
  }
  return true;
}
