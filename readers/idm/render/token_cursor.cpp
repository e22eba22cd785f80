#include "readers/idm/render/token_cursor.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

// High bit set in each byte of x that is zero (exact for the lowest such
// byte, which is all that is used).
inline uint64_t ZeroBytes(uint64_t x) { return (x - kOnes) & ~x & kHighs; }

}  // namespace

size_t FindEitherByte(const char* p, size_t from, size_t n, char a, char b) {
  size_t i = from;
#if defined(__SSE2__)
  // Sixteen bytes at a time where the target has them.
  const __m128i va = _mm_set1_epi8(a);
  const __m128i vb = _mm_set1_epi8(b);
  for (; i + 16 <= n; i += 16) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const int hit = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(w, va), _mm_cmpeq_epi8(w, vb)));
    if (hit != 0) return i + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(hit)));
  }
#endif
  const uint64_t wa = kOnes * static_cast<unsigned char>(a);
  const uint64_t wb = kOnes * static_cast<unsigned char>(b);
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    const uint64_t hit = ZeroBytes(w ^ wa) | ZeroBytes(w ^ wb);
    if (hit != 0) {
      if constexpr (std::endian::native == std::endian::little) {
        return i + static_cast<size_t>(std::countr_zero(hit) / 8);
      } else {
        break;  // the byte loop below finds it
      }
    }
  }
  for (; i < n; ++i) {
    if (p[i] == a || p[i] == b) return i;
  }
  return n;
}

void TokenizeMarkupViews(std::string_view text, std::vector<std::string_view>& tokens) {
  const char* const base = text.data();
  const size_t n = text.size();
  size_t begin = 0;  // start of the token being gathered
  size_t i = 0;
  while (i < n) {
    i = FindEitherByte(base, i, n, '<', '>');
    if (i == n) break;
    if (base[i] == '<') {
      if (i > begin) tokens.emplace_back(base + begin, i - begin);
      begin = i++;
      continue;
    }
    // ">": ends the tag (or the text token that holds it).
    tokens.emplace_back(base + begin, i + 1 - begin);
    begin = ++i;
    if (i < n && base[i] == '\r') {
      const size_t len = (i + 1 < n && base[i + 1] == '\n') ? 2 : 1;
      tokens.emplace_back(base + i, len);
      i = begin = i + len;
    }
  }
  if (n > begin) tokens.emplace_back(base + begin, n - begin);
}

bool IdmTokenCursor::SkipTo(std::string_view text) {
  for (size_t j = pos_ + 1; j < tokens_.size(); ++j) {
    if (tokens_[j] == text) {
      pos_ = j;
      return true;
    }
  }
  pos_ = tokens_.size();
  return false;
}

bool IdmTokenCursor::SkipToPrefix(std::string_view prefix) {
  for (size_t j = pos_ + 1; j < tokens_.size(); ++j) {
    if (tokens_[j].starts_with(prefix)) {
      pos_ = j;
      return true;
    }
  }
  pos_ = tokens_.size();
  return false;
}

bool IdmTokenCursor::SkipToClose(std::string_view name) {
  for (size_t j = pos_ + 1; j < tokens_.size(); ++j) {
    const std::string_view t = tokens_[j];
    if (t.size() == name.size() + 3 && t.starts_with("</") && t.back() == '>' &&
        t.substr(2, name.size()) == name) {
      pos_ = j;
      return true;
    }
  }
  pos_ = tokens_.size();
  return false;
}

bool IdmTokenCursor::StartAt(std::string_view text) {
  for (size_t j = pos_ + 1; j < tokens_.size(); ++j) {
    if (tokens_[j] == text) {
      pos_ = j - 1;
      return true;
    }
  }
  pos_ = tokens_.size();
  return false;
}
