#include "common/encoding.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>

#include "common/cp932_table.h"
#include "common/undecodable.h"
#include "common/string_utils.h"

namespace {

constexpr char16_t kReplacementChar = u'\uFFFD';
// Windows' Unicode default character for the other ANSI code pages.
constexpr char16_t kIconvDefaultChar = u'?';

// True when the next 8 bytes at p are all ASCII.
inline bool EightAscii(const unsigned char* p) {
  uint64_t word;
  std::memcpy(&word, p, 8);
  return (word & 0x8080808080808080ull) == 0;
}

inline void WidenEight(const unsigned char* p, char16_t* o) {
  for (int i = 0; i < 8; ++i) o[i] = p[i];
}

inline bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Writes the UTF-8 form of one Unicode scalar value (or U+FFFD for a lone
// surrogate handed over by the caller) and returns the advanced pointer.
inline char* PutUtf8(char32_t cp, char* o) {
  if (cp < 0x80) {
    *o++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *o++ = static_cast<char>(0xC0 | (cp >> 6));
    *o++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *o++ = static_cast<char>(0xE0 | (cp >> 12));
    *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *o++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *o++ = static_cast<char>(0xF0 | (cp >> 18));
    *o++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *o++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return o;
}

// ---- UTF-8 to UTF-16 (strict; malformed input becomes U+FFFD) -------------

// Decodes UTF-8 from [p, end) into o, which has room for end - p units.
// Each maximal invalid subpart gives one U+FFFD. Returns the end of output.
char16_t* DecodeStrictUtf8(const unsigned char* p, const unsigned char* end, char16_t* o) {
  while (p < end) {
    if (end - p >= 8 && EightAscii(p)) {
      WidenEight(p, o);
      p += 8;
      o += 8;
      continue;
    }
    const unsigned char b = *p;
    if (b < 0x80) {
      *o++ = b;
      ++p;
      continue;
    }
    // Japanese text is mostly three-byte forms whose lead needs no range check.
    if (b >= 0xE1 && b != 0xED && b <= 0xEF && end - p >= 3 && IsContinuation(p[1]) &&
        IsContinuation(p[2])) {
      *o++ = static_cast<char16_t>(((b & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
      p += 3;
      continue;
    }
    // Number of continuation bytes and the allowed range of the first one.
    int need;
    unsigned char lo = 0x80, hi = 0xBF;
    char32_t cp;
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      cp = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;        // no overlong forms
      else if (b == 0xED) hi = 0x9F;   // no encoded surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      cp = b & 0x07;
      if (b == 0xF0) lo = 0x90;        // no overlong forms
      else if (b == 0xF4) hi = 0x8F;   // nothing above U+10FFFF
    } else {
      *o++ = kReplacementChar;
      ++p;
      continue;
    }
    int taken = 1;
    bool ok = true;
    for (int i = 0; i < need; ++i) {
      if (p + taken >= end) {
        ok = false;
        break;
      }
      const unsigned char c = p[taken];
      const bool in_range = i == 0 ? (c >= lo && c <= hi) : IsContinuation(c);
      if (!in_range) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (c & 0x3F);
      ++taken;
    }
    p += taken;
    if (!ok) {
      *o++ = kReplacementChar;
    } else if (cp < 0x10000) {
      *o++ = static_cast<char16_t>(cp);
    } else {
      cp -= 0x10000;
      *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
  }
  return o;
}

// ---- Code page 932 ---------------------------------------------------------

inline bool IsCp932Lead(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

inline bool IsCp932Trail(unsigned char b) {
  return b >= cp932::kTrailFirst && b <= cp932::kTrailLast && b != 0x7F;
}

inline char16_t Cp932Pair(unsigned char lead, unsigned char trail) {
  const unsigned row = cp932::kLeadRow[lead];
  return row ? cp932::kRows[row - 1][trail - cp932::kTrailFirst] : 0;
}

// Decodes one non-ASCII character at p (p < end): stores its unit (or the
// default character) and returns the bytes consumed. A lead byte takes its
// trail only when that is a valid trail byte, so a broken pair never
// swallows the ASCII character after it.
inline int Cp932NonAscii(const unsigned char* p, const unsigned char* end, char16_t& unit) {
  const unsigned char b = *p;
  if (IsCp932Lead(b)) {
    if (end - p >= 2 && IsCp932Trail(p[1])) {
      const char16_t u = Cp932Pair(b, p[1]);
      unit = u ? u : kCp932DefaultChar;
      return 2;
    }
    unit = kCp932DefaultChar;
    return 1;
  }
  const char16_t u = cp932::kSingle[b];
  unit = u ? u : kCp932DefaultChar;
  return 1;
}

void Cp932ToWideString(std::string_view text, std::u16string& out) {
  out.resize(text.size());
  auto p = reinterpret_cast<const unsigned char*>(text.data());
  const auto end = p + text.size();
  char16_t* const begin = out.data();
  char16_t* o = begin;
  while (p < end) {
    if (end - p >= 8 && EightAscii(p)) {
      WidenEight(p, o);
      p += 8;
      o += 8;
    } else if (*p < 0x80) {
      *o++ = *p++;
    } else {
      p += Cp932NonAscii(p, end, *o++);
    }
  }
  out.resize(o - begin);
}

// Text of a code page whose bytes below 0x80 are ASCII, into UTF-8: ASCII
// eight bytes a step, the rest through decode(p, end, unit), which stores
// one character's unit and gives the bytes it took (one or two, which give
// at most three bytes of UTF-8).
template <typename Decode>
void AsciiBasedToUtf8(std::string_view text, std::string& out, Decode decode) {
  out.resize(text.size() * 3);
  auto p = reinterpret_cast<const unsigned char*>(text.data());
  const auto end = p + text.size();
  char* const begin = out.data();
  char* o = begin;
  while (p < end) {
    if (end - p >= 8 && EightAscii(p)) {
      std::memcpy(o, p, 8);
      p += 8;
      o += 8;
    } else if (*p < 0x80) {
      *o++ = static_cast<char>(*p++);
    } else {
      char16_t unit;
      p += decode(p, end, unit);
      o = PutUtf8(unit, o);
    }
  }
  out.resize(o - begin);
}

void Cp932ToUtf8String(std::string_view text, std::string& out) { AsciiBasedToUtf8(text, out, Cp932NonAscii); }

// ---- Code page 1252 ---------------------------------------------------------

// Windows' Western code page is Latin-1 but for 0x80-0x9F; the five bytes it
// leaves undefined there give the default character, as iconv's converter
// does. A table of every byte, not iconv: a call into iconv costs far more
// than a headword's bytes looked up.
constexpr std::array<char16_t, 256> kCp1252 = [] {
  constexpr char16_t kHigh[32] = {
      0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88
      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98
  };
  std::array<char16_t, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = static_cast<char16_t>(b);
  for (int i = 0; i < 32; ++i) table[0x80 + i] = kHigh[i] ? kHigh[i] : kIconvDefaultChar;
  return table;
}();

void Cp1252ToWideString(std::string_view text, std::u16string& out) {
  out.resize(text.size());
  auto p = reinterpret_cast<const unsigned char*>(text.data());
  char16_t* o = out.data();
  // Eight bytes a step: a fuzzing build traces every comparison, and a
  // byte's own step cost more than its look-up.
  const size_t n = text.size();
  size_t i = 0;
  for (; n - i >= 8; i += 8) {
    o[i] = kCp1252[p[i]];
    o[i + 1] = kCp1252[p[i + 1]];
    o[i + 2] = kCp1252[p[i + 2]];
    o[i + 3] = kCp1252[p[i + 3]];
    o[i + 4] = kCp1252[p[i + 4]];
    o[i + 5] = kCp1252[p[i + 5]];
    o[i + 6] = kCp1252[p[i + 6]];
    o[i + 7] = kCp1252[p[i + 7]];
  }
  for (; i < n; ++i) o[i] = kCp1252[p[i]];
}

void Cp1252ToUtf8String(std::string_view text, std::string& out) {
  AsciiBasedToUtf8(text, out, [](const unsigned char* p, const unsigned char*, char16_t& unit) {
    unit = kCp1252[*p];
    return 1;
  });
}

// ---- Other code pages through iconv ---------------------------------------

// Converters are kept per thread: opening one loads a module and costs far
// more than converting a headword.
class IconvCache {
 public:
  ~IconvCache() {
    for (iconv_t cd : cds_) {
      if (cd != kNone) iconv_close(cd);
    }
  }
  // The converter from `encoding` (Cp936 or Cp950) to native UTF-16,
  // or kNone when the system has none.
  iconv_t Get(TextEncoding encoding) {
    const int slot = encoding - Cp1252;
    if (!opened_[slot]) {
      opened_[slot] = true;
      static constexpr const char* kNames[] = {"CP1252", "CP936", "CP950"};
      const char* to = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
      cds_[slot] = iconv_open(to, kNames[slot]);
    }
    return cds_[slot];
  }
  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

 private:
  std::array<iconv_t, 3> cds_{kNone, kNone, kNone};
  std::array<bool, 3> opened_{};
};

// Bytes that one undefined character of a double-byte code page spans: a
// lead byte with a trail byte after it counts as one character.
size_t UndefinedLength(TextEncoding encoding, const unsigned char* p, size_t left) {
  if (encoding == Cp1252 || left < 2 || p[0] < 0x81 || p[0] == 0xFF) return 1;
  const unsigned char t = p[1];
  const bool trail = encoding == Cp936 ? (t >= 0x40 && t <= 0xFE && t != 0x7F)
                                       : ((t >= 0x40 && t <= 0x7E) || (t >= 0xA1 && t <= 0xFE));
  return trail ? 2 : 1;
}

void IconvToWideString(std::string_view text, std::u16string& out, TextEncoding encoding) {
  thread_local IconvCache cache;
  const iconv_t cd = cache.Get(encoding);
  if (cd == IconvCache::kNone) {
    // No converter on this system: keep what is certain (ASCII).
    out.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      const auto b = static_cast<unsigned char>(text[i]);
      out[i] = b < 0x80 ? b : kIconvDefaultChar;
    }
    return;
  }
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // fresh shift state

  // These code pages give at most one unit per byte; one spare unit keeps
  // room for a default character at the very end.
  out.resize(text.size() + 1);
  char* in = const_cast<char*>(text.data());
  size_t in_left = text.size();
  size_t written = 0;
  while (in_left > 0) {
    char* o = reinterpret_cast<char*>(out.data() + written);
    size_t o_left = (out.size() - written) * sizeof(char16_t);
    const size_t rc = iconv(cd, &in, &in_left, &o, &o_left);
    written = out.size() - o_left / sizeof(char16_t);
    if (rc != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      out.resize(out.size() * 2 + 8);
      continue;
    }
    if (written >= out.size()) out.resize(out.size() * 2 + 8);
    out[written++] = kIconvDefaultChar;
    if (errno == EILSEQ) {
      const size_t skip =
          UndefinedLength(encoding, reinterpret_cast<const unsigned char*>(in), in_left);
      in += skip;
      in_left -= skip;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    } else {
      break;  // EINVAL: a character cut short by the end of the text
    }
  }
  out.resize(written);
}

}  // namespace

size_t CountUndecodable(std::string_view text, TextEncoding encoding) {
  size_t count = 0;
  auto p = reinterpret_cast<const unsigned char*>(text.data());
  const auto end = p + text.size();
  switch (encoding) {
    case Cp932:
      while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
          ++p;
        } else if (IsCp932Lead(b) && end - p >= 2 && IsCp932Trail(p[1])) {
          if (Cp932Pair(b, p[1]) == 0) ++count;
          p += 2;
        } else {
          if (IsCp932Lead(b) || cp932::kSingle[b] == 0) ++count;
          ++p;
        }
      }
      break;
    case Cp1252:
      for (; p < end; ++p) {
        if (*p == 0x81 || *p == 0x8D || *p == 0x8F || *p == 0x90 || *p == 0x9D) ++count;
      }
      break;
    case Utf8: {
      // Replacement characters the decoding made, less those the text spells.
      std::u16string wide;
      for (size_t at = 0; at < text.size();) {
        const size_t nul = text.find('\0', at);
        const std::string_view piece = text.substr(at, nul == std::string_view::npos ? std::string_view::npos : nul - at);
        Utf8ToWide(piece, wide);
        count += static_cast<size_t>(std::count(wide.begin(), wide.end(), u'\uFFFD'));
        for (size_t f = piece.find("\xEF\xBF\xBD"); f != std::string_view::npos; f = piece.find("\xEF\xBF\xBD", f + 3)) {
          --count;
        }
        if (nul == std::string_view::npos) break;
        at = nul + 1;
      }
      break;
    }
    default:
      break;
  }
  return count;
}

std::string_view Utf8Prefix(std::string_view utf8, size_t maxBytes) {
  if (utf8.size() <= maxBytes) return utf8;
  size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
  return utf8.substr(0, end);
}

void Utf8ToWide(std::string_view utf8, std::u16string& out) {
  const std::string_view text = UpToNul(utf8);
  out.resize(text.size());
  auto p = reinterpret_cast<const unsigned char*>(text.data());
  char16_t* const end = DecodeStrictUtf8(p, p + text.size(), out.data());
  out.resize(end - out.data());
}

std::u16string Utf8ToWide(std::string_view utf8) {
  std::u16string out;
  Utf8ToWide(utf8, out);
  return out;
}

void WideToUtf8(std::u16string_view wide, std::string& out) {
  const std::u16string_view text = UpToNul(wide);
  out.resize(text.size() * 3);
  char* const begin = out.data();
  char* o = begin;
  const char16_t* p = text.data();
  const char16_t* const end = p + text.size();
  while (p < end) {
    const char16_t u = *p++;
    if (u < 0x80) {
      *o++ = static_cast<char>(u);
    } else if (u < 0xD800 || u > 0xDFFF) {
      o = PutUtf8(u, o);
    } else if (u <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF) {
      const char32_t cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (*p++ - 0xDC00);
      o = PutUtf8(cp, o);
    } else {
      o = PutUtf8(kReplacementChar, o);
    }
  }
  out.resize(o - begin);
}

std::string WideToUtf8(std::u16string_view wide) {
  std::string out;
  WideToUtf8(wide, out);
  return out;
}

bool CodePageToUtf8(std::string_view text, std::string& out, TextEncoding encoding) {
  switch (encoding) {
    case Cp932:
      Cp932ToUtf8String(UpToNul(text), out);
      break;
    case Cp1252:
      Cp1252ToUtf8String(UpToNul(text), out);
      break;
    case Cp936:
    case Cp950: {
      std::u16string wide;
      IconvToWideString(UpToNul(text), wide, encoding);
      WideToUtf8(wide, out);
      break;
    }
    case Utf8:
      out.assign(text.data(), text.size());
      break;
    default:
      out.clear();
      break;
  }
  return true;
}

bool CodePageToWide(std::string_view text, std::u16string& out, TextEncoding encoding) {
  switch (encoding) {
    case Cp932:
      Cp932ToWideString(UpToNul(text), out);
      break;
    case Cp1252:
      Cp1252ToWideString(UpToNul(text), out);
      break;
    case Cp936:
    case Cp950:
      IconvToWideString(UpToNul(text), out, encoding);
      break;
    case Utf8:
      Utf8ToWide(text, out);
      break;
    default:
      out.clear();
      break;
  }
  return true;
}

int DecodeUtf8Step(const char* p, const char* end, std::u16string& out) {
  if (p >= end) return 0;
  const auto lead = static_cast<unsigned char>(*p);
  int length;
  if ((lead & 0xF0) == 0xF0) length = 4;
  else if ((lead & 0xE0) == 0xE0) length = 3;
  else if ((lead & 0xC0) == 0xC0) length = 2;
  else if (lead < 0x80) length = 1;
  else return 0;  // a continuation byte where a character should start
  if (end - p < length) return 0;  // cut short by the end of the input

  auto cont = [p](int i) { return static_cast<unsigned char>(p[i]) & 0x3Fu; };
  switch (length) {
    case 1:
      out.push_back(lead);
      break;
    case 2:
      out.push_back(static_cast<char16_t>(((lead & 0x1Fu) << 6) | cont(1)));
      break;
    case 3:
      out.push_back(static_cast<char16_t>(((lead & 0x0Fu) << 12) | (cont(1) << 6) | cont(2)));
      break;
    default: {
      const int32_t cp = static_cast<int32_t>(((lead & 0x07u) << 18) | (cont(1) << 12) |
                                              (cont(2) << 6) | cont(3));
      // Arithmetic shift: overlong four-byte forms keep the historical result.
      const int32_t offset = cp - 0x10000;
      out.push_back(static_cast<char16_t>((0xD800 + (offset >> 10)) & 0xFFFF));
      out.push_back(static_cast<char16_t>((0xDC00 + (cp & 0x3FF)) & 0xFFFF));
      break;
    }
  }
  return length;
}

void DecodeUtf8ToWide(std::string_view utf8, std::u16string& out) {
  out.clear();
  out.reserve(utf8.size());
  const char* p = utf8.data();
  const char* const end = p + utf8.size();
  while (p < end) {
    const int used = DecodeUtf8Step(p, end, out);
    if (used == 0) break;
    p += used;
  }
}

int CodePointToUtf8(char16_t unit, char* out) {
  unsigned char* o = reinterpret_cast<unsigned char*>(out);
  int n;
  if (unit < 0x80) {
    o[0] = static_cast<unsigned char>(unit);
    n = 1;
  } else if (unit < 0x800) {
    o[0] = static_cast<unsigned char>(0xC0 | (unit >> 6));
    o[1] = static_cast<unsigned char>(0x80 | (unit & 0x3F));
    n = 2;
  } else {
    o[0] = static_cast<unsigned char>(0xE0 | (unit >> 12));
    o[1] = static_cast<unsigned char>(0x80 | ((unit >> 6) & 0x3F));
    o[2] = static_cast<unsigned char>(0x80 | (unit & 0x3F));
    n = 3;
  }
  o[n] = 0;
  return unit == 0 ? 0 : n;
}

char16_t Cp932ToUtf16(uint16_t code) {
  if (code < 0x100) return cp932::kSingle[code];
  const unsigned trail = code & 0xFF;
  if (trail < cp932::kTrailFirst || trail > cp932::kTrailLast) return 0;
  return Cp932Pair(static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(trail));
}
