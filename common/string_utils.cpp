/*
 * Helpers for byte strings and UTF-16 text: parsing numbers, comparing, erasing, reversing,
 * splitting and wildcard matching. They work on bytes or code units, not on whole characters, and
 * keep no state between calls. The two wide splitters share one template that hands over each
 * piece, and both WildcardMatch forms run the same matcher, differing only in which pattern units
 * count as literal.
 */
#include "common/string_utils.h"

#include <algorithm>
#include <cstring>

#include "common/encoding.h"

namespace {


// The loop runs one past the last unit so that the end closes the final piece like a separator.
// Runs of separators give no empty pieces. The emitted views point into `in`, so a callback that
// keeps them must copy.
template <typename Emit>
void SplitAtWideSpaces(std::u16string_view in, Emit emit) {
  size_t start = 0;
  for (size_t i = 0; i <= in.size(); ++i) {
    if (i == in.size() || in[i] == u' ' || in[i] == u'\u3000') {
      if (i > start) emit(in.substr(start, i - start));
      start = i + 1;
    }
  }
}

}  // namespace

// Reads leading blanks, a sign and digits, and stops at the first other character: "  -12x" in
// base 10 gives -12. Without digits the result is 0; values out of range end at the nearest
// int32_t limit.
int32_t ParseInt32(std::string_view text, int base) {
  auto digit = [base](char c) -> int {
    int d = 99;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'z') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'Z') d = c - 'A' + 10;
    return d < base ? d : -1;
  };
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // "0x" is a prefix only when a digit follows it; else the "0" is the number.
  if (base == 16 && i + 2 < text.size() && text[i] == '0' && (text[i + 1] | 0x20) == 'x' &&
      digit(text[i + 2]) >= 0) {
    i += 2;
  }
  int64_t value = 0;
  for (; i < text.size() && digit(text[i]) >= 0; ++i) {
    // Capping at 2^31 on each step keeps the product within int64_t however many digits follow.
    // The cap is one above INT32_MAX so that "-2147483648" still comes out exactly.
    value = std::min<int64_t>(value * base + digit(text[i]), int64_t{INT32_MAX} + 1);
  }
  if (negative) value = -value;
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

bool BytesEqual(const void* a, const void* b, int n) {
  // Neither pointer is read for a count of zero or less.
  if (n <= 0) return true;
  return std::memcmp(a, b, static_cast<size_t>(n)) == 0;
}

// One pass from left to right within the same buffer. Text that only forms a match once its
// neighbours have closed up stays: erasing "ab" from "aabb" leaves "ab". `what` must not view
// `text`, whose bytes move during the pass.
void EraseAll(std::string& text, std::string_view what) {
  // An empty `what` would match everywhere without advancing `in`.
  if (what.empty()) return;
  size_t out = text.find(what);
  if (out == std::string::npos) return;
  size_t in = out;
  while (in < text.size()) {
    if (text.compare(in, what.size(), what) == 0) {
      in += what.size();
      continue;
    }
    const size_t next = std::min(text.find(what, in), text.size());
    std::copy(text.begin() + static_cast<std::ptrdiff_t>(in), text.begin() + static_cast<std::ptrdiff_t>(next),
              text.begin() + static_cast<std::ptrdiff_t>(out));
    out += next - in;
    in = next;
  }
  text.resize(out);
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  text = UpToNul(text);
  suffix = UpToNul(suffix);
  // Keeps the subtraction below from wrapping around.
  if (text.size() < suffix.size()) return false;
  return text.substr(text.size() - suffix.size()) == suffix;
}

void ReverseBytes(std::string& text) { std::reverse(text.begin(), text.end()); }

// Pairs are counted from the end, and the bytes within a pair keep their order: "ABCD" becomes
// "CDAB", "ABCDE" becomes "DEBCA".
void ReverseDoubleByteChars(std::string& text) {
  const size_t n = text.size();
  if (n < 2) return;
  std::string out;
  out.reserve(n);
  size_t end = n;
  while (end >= 2) {
    out.push_back(text[end - 2]);
    out.push_back(text[end - 1]);
    end -= 2;
  }
  if (end == 1) out.push_back(text[0]);  // odd length: the unpaired first byte goes last
  text.swap(out);
}

void ReverseWideString(std::u16string& text) { std::reverse(text.begin(), text.end()); }

void StripControlChars(std::string_view in, std::string& out) {
  in = UpToNul(in);
  std::string result;  // `in` may view `out`
  result.reserve(in.size());
  for (char c : in) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative and be dropped
    // with the control characters.
    if (static_cast<unsigned char>(c) >= 0x20) result.push_back(c);
  }
  out.swap(result);
}

// Empty pieces are left out: "a,,b," at "," gives "a" and "b". `out` is cleared before the text is
// read, so `text` must not view one of its strings.
int SplitString(std::string_view text, std::string_view delimiter,
                std::vector<std::string>& out) {
  text = UpToNul(text);
  delimiter = UpToNul(delimiter);
  out.clear();
  // Searching for an empty delimiter would hit at `start` each time and never advance.
  if (delimiter.empty()) {
    if (!text.empty()) out.emplace_back(text);
    return static_cast<int>(out.size());
  }
  size_t start = 0;
  for (;;) {
    const size_t hit = text.find(delimiter, start);
    const size_t end = hit == std::string_view::npos ? text.size() : hit;
    if (end > start) out.emplace_back(text.substr(start, end - start));
    if (hit == std::string_view::npos) break;
    start = hit + delimiter.size();
  }
  return static_cast<int>(out.size());
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<uint32_t> ParseHexU32(std::string_view text) {
  // Eight digits fill 32 bits exactly, so the shift below never loses any.
  if (text.empty() || text.size() > 8) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<uint32_t>(digit);
  }
  return value;
}

void SplitWideAtSpaces(std::u16string_view in, std::vector<std::u16string>& out) {
  out.clear();
  SplitAtWideSpaces(in, [&](std::u16string_view w) { out.emplace_back(w); });
}

// Splitting comes before conversion, so the ideographic space is still a single unit to compare.
void SplitWideAtSpacesToUtf8(std::u16string_view in, std::vector<std::string>& out) {
  out.clear();
  SplitAtWideSpaces(in, [&](std::u16string_view w) {
    std::string utf8;
    WideToUtf8(w, utf8);
    out.push_back(std::move(utf8));
  });
}

namespace {

// Two-pointer matching: on a mismatch, the most recent star takes one more
// unit and matching resumes after it. Every step advances the text or the
// star's resume point, so the work is bounded by pattern x text.
// isLiteral(i) tells that pattern unit i stands for itself whatever it is.
template <typename IsLiteral>
bool MatchWildcards(std::u16string_view pattern, std::u16string_view text, IsLiteral isLiteral) {
  auto isStar = [&](size_t i) { return pattern[i] == u'*' && !isLiteral(i); };
  auto isOne = [&](size_t i) { return pattern[i] == u'?' && !isLiteral(i); };
  constexpr size_t kNone = static_cast<size_t>(-1);
  size_t p = 0;
  size_t t = 0;
  size_t starP = kNone;  // pattern position of the last star seen
  size_t starT = 0;      // text position that star currently stops at
  while (t < text.size()) {
    if (p < pattern.size() && isStar(p)) {
      // Only the latest star is remembered: whatever an earlier one could still take in, this one
      // can take in too.
      starP = p++;
      starT = t;
    } else if (p < pattern.size() && (isOne(p) || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (starP != kNone) {
      // For "*ab" on "aab", the star first takes nothing and 'b' fails at the second 'a'; it then
      // takes one unit, and "ab" matches the rest.
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && isStar(p)) ++p;
  // The text is used up, so what remains of the pattern may only be stars.
  return p == pattern.size();
}

}  // namespace

bool WildcardMatch(std::u16string_view pattern, std::u16string_view text) {
  return MatchWildcards(pattern, text, [](size_t) { return false; });
}

// `literal` may be shorter than the pattern; units beyond its end keep their wildcard meaning. A
// literal star matches only a star in the text.
bool WildcardMatch(std::u16string_view pattern, std::u16string_view text, const std::vector<bool>& literal) {
  return MatchWildcards(pattern, text, [&](size_t i) { return i < literal.size() && literal[i]; });
}
