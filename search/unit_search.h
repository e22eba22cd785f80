// Fast searches in UTF-16 text for the scans that read many words or texts:
// one code unit (eight at a time where the processor has SSE2), and a
// substring by Horspool's skips.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// True when the n units at p hold c.
inline bool ContainsUnit(const char16_t* p, size_t n, char16_t c) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i needle = _mm_set1_epi16(static_cast<short>(c));
  for (; i + 8 <= n; i += 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(units, needle)) != 0) return true;
  }
#endif
  for (; i < n; ++i) {
    if (p[i] == c) return true;
  }
  return false;
}

// A substring search for one pattern, made once and used on many texts.
// The skip table is keyed by the low byte of a unit (the smallest skip of
// all units that share it), so it stays small and exact.
class UnitSearcher {
 public:
  explicit UnitSearcher(std::u16string_view pattern) : pattern_(pattern) {
    const size_t m = pattern_.size();
    for (size_t& s : skip_) s = m == 0 ? 1 : m;
    for (size_t i = 0; i + 1 < m; ++i) {
      size_t& s = skip_[pattern_[i] & 0xFF];
      if (m - 1 - i < s) s = m - 1 - i;
    }
  }
  bool In(std::u16string_view text) const {
    const size_t m = pattern_.size();
    if (m == 0) return true;
    if (text.size() < m) return false;
    const char16_t last = pattern_[m - 1];
    for (size_t at = 0; at + m <= text.size();) {
      const char16_t c = text[at + m - 1];
      if (c == last && text.compare(at, m - 1, pattern_, 0, m - 1) == 0) return true;
      at += skip_[c & 0xFF];
    }
    return false;
  }

 private:
  std::u16string_view pattern_;
  size_t skip_[256];
};
