#include "common/html_escape.h"
#include "common/string_utils.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "common/encoding.h"
#include "common/html_named_references.h"

const HtmlEntityRecord HtmlEntityTable[kHtmlEntityCount + 1] = {
    // Latin-1 set
    {"&nbsp;", 0x00A0}, {"&iexcl;", 0x00A1}, {"&cent;", 0x00A2}, {"&pound;", 0x00A3},
    {"&curren;", 0x00A4}, {"&yen;", 0x00A5}, {"&brvbar;", 0x00A6}, {"&sect;", 0x00A7},
    {"&uml;", 0x00A8}, {"&copy;", 0x00A9}, {"&ordf;", 0x00AA}, {"&laquo;", 0x00AB},
    {"&not;", 0x00AC}, {"&shy;", 0x00AD}, {"&reg;", 0x00AE}, {"&macr;", 0x00AF},
    {"&deg;", 0x00B0}, {"&plusmn;", 0x00B1}, {"&sup2;", 0x00B2}, {"&sup3;", 0x00B3},
    {"&acute;", 0x00B4}, {"&micro;", 0x00B5}, {"&para;", 0x00B6}, {"&middot;", 0x00B7},
    {"&cedil;", 0x00B8}, {"&sup1;", 0x00B9}, {"&ordm;", 0x00BA}, {"&raquo;", 0x00BB},
    {"&frac14;", 0x00BC}, {"&frac12;", 0x00BD}, {"&frac34;", 0x00BE}, {"&iquest;", 0x00BF},
    {"&Agrave;", 0x00C0}, {"&Aacute;", 0x00C1}, {"&Acirc;", 0x00C2}, {"&Atilde;", 0x00C3},
    {"&Auml;", 0x00C4}, {"&Aring;", 0x00C5}, {"&AElig;", 0x00C6}, {"&Ccedil;", 0x00C7},
    {"&Egrave;", 0x00C8}, {"&Eacute;", 0x00C9}, {"&Ecirc;", 0x00CA}, {"&Euml;", 0x00CB},
    {"&Igrave;", 0x00CC}, {"&Iacute;", 0x00CD}, {"&Icirc;", 0x00CE}, {"&Iuml;", 0x00CF},
    {"&ETH;", 0x00D0}, {"&Ntilde;", 0x00D1}, {"&Ograve;", 0x00D2}, {"&Oacute;", 0x00D3},
    {"&Ocirc;", 0x00D4}, {"&Otilde;", 0x00D5}, {"&Ouml;", 0x00D6}, {"&times;", 0x00D7},
    {"&Oslash;", 0x00D8}, {"&Ugrave;", 0x00D9}, {"&Uacute;", 0x00DA}, {"&Ucirc;", 0x00DB},
    {"&Uuml;", 0x00DC}, {"&Yacute;", 0x00DD}, {"&THORN;", 0x00DE}, {"&szlig;", 0x00DF},
    {"&agrave;", 0x00E0}, {"&aacute;", 0x00E1}, {"&acirc;", 0x00E2}, {"&atilde;", 0x00E3},
    {"&auml;", 0x00E4}, {"&aring;", 0x00E5}, {"&aelig;", 0x00E6}, {"&ccedil;", 0x00E7},
    {"&egrave;", 0x00E8}, {"&eacute;", 0x00E9}, {"&ecirc;", 0x00EA}, {"&euml;", 0x00EB},
    {"&igrave;", 0x00EC}, {"&iacute;", 0x00ED}, {"&icirc;", 0x00EE}, {"&iuml;", 0x00EF},
    {"&eth;", 0x00F0}, {"&ntilde;", 0x00F1}, {"&ograve;", 0x00F2}, {"&oacute;", 0x00F3},
    {"&ocirc;", 0x00F4}, {"&otilde;", 0x00F5}, {"&ouml;", 0x00F6}, {"&divide;", 0x00F7},
    {"&oslash;", 0x00F8}, {"&ugrave;", 0x00F9}, {"&uacute;", 0x00FA}, {"&ucirc;", 0x00FB},
    {"&uuml;", 0x00FC}, {"&yacute;", 0x00FD}, {"&thorn;", 0x00FE}, {"&yuml;", 0x00FF},
    // Symbol set
    {"&fnof;", 0x0192}, {"&Alpha;", 0x0391}, {"&Beta;", 0x0392}, {"&Gamma;", 0x0393},
    {"&Delta;", 0x0394}, {"&Epsilon;", 0x0395}, {"&Zeta;", 0x0396}, {"&Eta;", 0x0397},
    {"&Theta;", 0x0398}, {"&Iota;", 0x0399}, {"&Kappa;", 0x039A}, {"&Lambda;", 0x039B},
    {"&Mu;", 0x039C}, {"&Nu;", 0x039D}, {"&Xi;", 0x039E}, {"&Omicron;", 0x039F},
    {"&Pi;", 0x03A0}, {"&Rho;", 0x03A1}, {"&Sigma;", 0x03A3}, {"&Tau;", 0x03A4},
    {"&Upsilon;", 0x03A5}, {"&Phi;", 0x03A6}, {"&Chi;", 0x03A7}, {"&Psi;", 0x03A8},
    {"&Omega;", 0x03A9}, {"&alpha;", 0x03B1}, {"&beta;", 0x03B2}, {"&gamma;", 0x03B3},
    {"&delta;", 0x03B4}, {"&epsilon;", 0x03B5}, {"&zeta;", 0x03B6}, {"&eta;", 0x03B7},
    {"&theta;", 0x03B8}, {"&iota;", 0x03B9}, {"&kappa;", 0x03BA}, {"&lambda;", 0x03BB},
    {"&mu;", 0x03BC}, {"&nu;", 0x03BD}, {"&xi;", 0x03BE}, {"&omicron;", 0x03BF},
    {"&pi;", 0x03C0}, {"&rho;", 0x03C1}, {"&sigmaf;", 0x03C2}, {"&sigma;", 0x03C3},
    {"&tau;", 0x03C4}, {"&upsilon;", 0x03C5}, {"&phi;", 0x03C6}, {"&chi;", 0x03C7},
    {"&psi;", 0x03C8}, {"&omega;", 0x03C9}, {"&thetasym;", 0x03D1}, {"&upsih;", 0x03D2},
    {"&piv;", 0x03D6}, {"&bull;", 0x2022}, {"&hellip;", 0x2026}, {"&prime;", 0x2032},
    {"&Prime;", 0x2033}, {"&oline;", 0x203E}, {"&frasl;", 0x2044}, {"&weierp;", 0x2118},
    {"&image;", 0x2111}, {"&real;", 0x211C}, {"&trade;", 0x2122}, {"&alefsym;", 0x2135},
    {"&larr;", 0x2190}, {"&uarr;", 0x2191}, {"&rarr;", 0x2192}, {"&darr;", 0x2193},
    {"&harr;", 0x2194}, {"&crarr;", 0x21B5}, {"&lArr;", 0x21D0}, {"&uArr;", 0x21D1},
    {"&rArr;", 0x21D2}, {"&dArr;", 0x21D3}, {"&hArr;", 0x21D4}, {"&forall;", 0x2200},
    {"&part;", 0x2202}, {"&exist;", 0x2203}, {"&empty;", 0x2205}, {"&nabla;", 0x2207},
    {"&isin;", 0x2208}, {"&notin;", 0x2209}, {"&ni;", 0x220B}, {"&prod;", 0x220F},
    {"&sum;", 0x2211}, {"&minus;", 0x2212}, {"&lowast;", 0x2217}, {"&radic;", 0x221A},
    {"&prop;", 0x221D}, {"&infin;", 0x221E}, {"&ang;", 0x2220}, {"&and;", 0x2227},
    {"&or;", 0x2228}, {"&cap;", 0x2229}, {"&cup;", 0x222A}, {"&int;", 0x222B},
    {"&there4;", 0x2234}, {"&sim;", 0x223C}, {"&cong;", 0x2245}, {"&asymp;", 0x2248},
    {"&ne;", 0x2260}, {"&equiv;", 0x2261}, {"&le;", 0x2264}, {"&ge;", 0x2265},
    {"&sub;", 0x2282}, {"&sup;", 0x2283}, {"&nsub;", 0x2284}, {"&sube;", 0x2286},
    {"&supe;", 0x2287}, {"&oplus;", 0x2295}, {"&otimes;", 0x2297}, {"&perp;", 0x22A5},
    {"&sdot;", 0x22C5}, {"&lceil;", 0x2308}, {"&rceil;", 0x2309}, {"&lfloor;", 0x230A},
    {"&rfloor;", 0x230B}, {"&lang;", 0x2329}, {"&rang;", 0x232A}, {"&loz;", 0x25CA},
    {"&spades;", 0x2660}, {"&clubs;", 0x2663}, {"&hearts;", 0x2665}, {"&diams;", 0x2666},
    // Special set
    {"&quot;", 0x0022}, {"&amp;", 0x0026}, {"&lt;", 0x003C}, {"&gt;", 0x003E},
    {"&OElig;", 0x0152}, {"&oelig;", 0x0153}, {"&Scaron;", 0x0160}, {"&scaron;", 0x0161},
    {"&Yuml;", 0x0178}, {"&circ;", 0x02C6}, {"&tilde;", 0x02DC}, {"&ensp;", 0x2002},
    {"&emsp;", 0x2003}, {"&thinsp;", 0x2009}, {"&zwnj;", 0x200C}, {"&zwj;", 0x200D},
    {"&lrm;", 0x200E}, {"&rlm;", 0x200F}, {"&ndash;", 0x2013}, {"&mdash;", 0x2014},
    {"&lsquo;", 0x2018}, {"&rsquo;", 0x2019}, {"&sbquo;", 0x201A}, {"&ldquo;", 0x201C},
    {"&rdquo;", 0x201D}, {"&bdquo;", 0x201E}, {"&dagger;", 0x2020}, {"&Dagger;", 0x2021},
    {"&permil;", 0x2030}, {"&lsaquo;", 0x2039}, {"&rsaquo;", 0x203A}, {"&euro;", 0x20AC},
    {nullptr, 0},
};

namespace {

// The longest reference text of the table ("&thetasym;").
constexpr size_t kLongestEntity = 10;


// UTF-8 of the character a numeric reference names: the whole code point
// (four bytes above U+FFFF); U+FFFD for a surrogate or a value past
// U+10FFFF. Nothing for 0.
void AppendReferencedUtf8(uint32_t value, std::string& out) {
  if (value == 0) return;
  if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) value = 0xFFFD;
  if (value <= 0xFFFF) {
    char bytes[4];
    out.append(bytes, static_cast<size_t>(CodePointToUtf8(static_cast<char16_t>(value), bytes)));
    return;
  }
  // Above U+FFFF: the surrogate pair's UTF-8, which is the code point's four bytes.
  const uint32_t v = value - 0x10000;
  const char16_t pair[2] = {static_cast<char16_t>(0xD800 + (v >> 10)), static_cast<char16_t>(0xDC00 + (v & 0x3FF))};
  out += WideToUtf8(std::u16string_view(pair, 2));
}

bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads an unsigned 32-bit number from the start of body the way the C
// library's string-to-unsigned conversion does: white space, a sign ('-'
// negates modulo 2^32), "0x" in base 16, then digits up to the first
// non-digit. No digit gives 0, overflow gives 0xFFFFFFFF.
uint32_t ReadNumber(std::string_view body, int base) {
  size_t i = 0;
  while (i < body.size() && IsCSpace(body[i])) ++i;
  bool negative = false;
  if (i < body.size() && (body[i] == '+' || body[i] == '-')) {
    negative = body[i] == '-';
    ++i;
  }
  if (base == 16 && i + 2 < body.size() && body[i] == '0' &&
      (body[i + 1] == 'x' || body[i + 1] == 'X') && DigitValue(body[i + 2]) >= 0) {
    i += 2;
  }
  uint64_t value = 0;
  bool overflow = false;
  for (; i < body.size(); ++i) {
    const int d = DigitValue(body[i]);
    if (d < 0 || d >= base) break;
    if (!overflow) {
      value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
      if (value > 0xFFFFFFFFu) overflow = true;
    }
  }
  if (overflow) return 0xFFFFFFFFu;
  uint32_t result = static_cast<uint32_t>(value);
  return negative ? 0u - result : result;
}

uint16_t LookUpEntity(std::string_view reference) {
  if (reference.size() > kLongestEntity) return 0;
  // The four that XML-escaped text is full of, before the table walk.
  if (reference == "&lt;") return '<';
  if (reference == "&gt;") return '>';
  if (reference == "&amp;") return '&';
  if (reference == "&quot;") return '"';
  for (const HtmlEntityRecord* e = HtmlEntityTable; e->codePoint != 0; ++e) {
    if (e->text[1] == reference[1] && reference == e->text) return e->codePoint;
  }
  return 0;
}

// Decodes the reference [p, semi] (p at '&', semi at its first ';') and
// appends its UTF-8 to out. Returns its length, or 0 with nothing appended.
size_t DecodeReferenceAt(const char* p, const char* semi, std::string& out) {
  const std::string_view reference(p, static_cast<size_t>(semi - p) + 1);
  uint32_t value = 0;
  if (reference.size() > 2 && reference[1] == '#') {
    const bool hex = reference[2] == 'x';
    const size_t bodyStart = hex ? 3 : 2;
    value = ReadNumber(reference.substr(bodyStart, reference.size() - 1 - bodyStart),
                       hex ? 16 : 10);
  } else {
    value = LookUpEntity(reference);
  }
  if (value == 0) return 0;
  AppendReferencedUtf8(value, out);
  return reference.size();
}

// The entity of one of the four reserved characters, empty for any other
// (a view of a string literal, so its data ends with a NUL).
constexpr std::string_view EntityOf(char c) {
  switch (c) {
    case '"': return "&quot;";
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: return {};
  }
}

}  // namespace

const char* HtmlEntityOf(char c) {
  const std::string_view entity = EntityOf(c);
  return entity.empty() ? nullptr : entity.data();
}

void AppendEscapedHtml(std::string_view in, std::string& out) {
  in = UpToNul(in);
  size_t runStart = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    const std::string_view entity = EntityOf(in[i]);
    if (entity.empty()) continue;
    out.append(in.data() + runStart, i - runStart);
    out.append(entity);
    runStart = i + 1;
  }
  out.append(in.data() + runStart, in.size() - runStart);
}

void EscapeHtml(const std::string& in, std::string& out) {
  if (&in == &out) {
    const std::string copy(in);
    EscapeHtml(copy, out);
    return;
  }
  out.clear();
  AppendEscapedHtml(in, out);
}

void UnescapeHtml(const std::string& in, std::string& out) {
  if (&in == &out) {
    const std::string copy(in);
    UnescapeHtml(copy, out);
    return;
  }
  out.clear();
  AppendUnescapedHtml(UpToNul(in), out);
}

void AppendUnescapedHtml(std::string_view s, std::string& out) {
  static constexpr struct {
    std::string_view entity;
    char character;
  } kEntities[] = {{"&quot;", '"'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}};

  out.reserve(out.size() + s.size());
  size_t i = 0;
  while (i < s.size()) {
    // Whole runs without an ampersand at a time.
    const size_t amp = s.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(s, i);
      return;
    }
    out.append(s, i, amp - i);
    i = amp;
    bool matched = false;
    for (const auto& e : kEntities) {
      if (s.substr(i, e.entity.size()) == e.entity) {
        out += e.character;
        i += e.entity.size();
        matched = true;
        break;
      }
    }
    if (!matched) out += s[i++];
  }
}

void DecodeNumericReferences(const std::string& in, std::string& out) {
  if (&in == &out) {
    const std::string copy(in);
    DecodeNumericReferences(copy, out);
    return;
  }
  const std::string_view s = UpToNul(in);
  const size_t n = s.size();
  out.clear();
  out.reserve(n);
  size_t i = 0;
  while (i < n) {
    if (s[i] != '&' || i + 1 >= n || s[i + 1] != '#') {
      out += s[i++];
      continue;
    }
    i += 2;
    int base = 10;
    if (i < n && s[i] == 'x') {  // only a small x makes it hexadecimal
      base = 16;
      ++i;
    }
    // The body's first byte always belongs to it, even a ';'; it ends
    // before the next ';' or at the end of the text.
    const size_t bodyStart = i;
    size_t bodyEnd = n;
    while (i < n) {
      ++i;
      if (i < n && s[i] == ';') {
        bodyEnd = i++;
        break;
      }
    }
    AppendReferencedUtf8(ReadNumber(s.substr(bodyStart, bodyEnd - bodyStart), base), out);
  }
}

size_t DecodeCharacterReference(const char* text, std::string& out) {
  std::string decoded;  // text may point into out
  size_t length = 0;
  if (text != nullptr && text[0] == '&') {
    if (const char* semi = std::strchr(text, ';')) length = DecodeReferenceAt(text, semi, decoded);
  }
  out.assign(decoded);
  return length;
}

void DecodeCharacterReferences(const std::string& in, std::string& out) {
  if (&in == &out) {
    const std::string copy(in);
    DecodeCharacterReferences(copy, out);
    return;
  }
  const std::string_view s = UpToNul(in);
  out.clear();
  out.reserve(s.size());
  // Position of the first ';' at or after the walk; kept across '&'s so
  // that a text full of '&' and no ';' is still walked in linear time.
  size_t semi = 0;
  bool semiKnown = false;
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '&') {
      if (!semiKnown || semi < i) {
        semi = s.find(';', i);
        semiKnown = true;
      }
      if (semi != std::string_view::npos) {
        const size_t n = DecodeReferenceAt(s.data() + i, s.data() + semi, out);
        if (n > 0) {
          i += n;
          continue;
        }
      }
    }
    out += s[i++];
  }
}

namespace {

bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// What the browser makes of a numeric reference's value: code page 1252's
// characters for 0x80 to 0x9F (0 where it keeps the value), U+FFFD for
// what no character is.
uint32_t BrowserCodePoint(uint32_t value) {
  static constexpr uint16_t kCp1252[32] = {
      0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0xFFFD;
  if (value >= 0x80 && value <= 0x9F && kCp1252[value - 0x80] != 0) return kCp1252[value - 0x80];
  return value;
}

// The named reference that the longest prefix of text (the bytes behind an
// "&") spells, or null.
const HtmlNamedReference* LongestNamedReference(std::string_view text) {
  size_t run = 0;
  while (run < text.size() && run < kLongestHtmlReferenceName && IsAsciiAlnum(text[run])) ++run;
  const bool semicolon = run < text.size() && run < kLongestHtmlReferenceName && text[run] == ';';
  const auto less = [](const HtmlNamedReference& r, std::string_view name) { return std::string_view(r.name) < name; };
  for (size_t length = run + (semicolon ? 1 : 0); length > 0; --length) {
    const std::string_view name = text.substr(0, length);
    const HtmlNamedReference* end = kHtmlNamedReferences + kHtmlNamedReferenceCount;
    const HtmlNamedReference* r = std::lower_bound(kHtmlNamedReferences, end, name, less);
    if (r != end && name == r->name) return r;
  }
  return nullptr;
}

// Decodes the reference at in[i] == '&' into out; returns the bytes it
// took, 0 when the browser reads the "&" as itself.
size_t DecodeBrowserReference(std::string_view in, size_t i, std::string& out) {
  const std::string_view rest = in.substr(i + 1);
  if (rest.empty()) return 0;
  if (rest[0] == '#') {
    const bool hex = rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X');
    size_t k = hex ? 2 : 1;
    const size_t first = k;
    uint32_t value = 0;
    for (; k < rest.size(); ++k) {
      const int d = HexDigitValue(rest[k]);
      if (d < 0 || (!hex && d > 9)) break;
      // Past U+10FFFF the exact value no longer matters.
      value = std::min<uint32_t>(value * (hex ? 16 : 10) + static_cast<uint32_t>(d), 0x110000);
    }
    if (k == first) return 0;  // "&#" or "&#x" without digits stays as it is
    if (k < rest.size() && rest[k] == ';') ++k;
    AppendReferencedUtf8(BrowserCodePoint(value), out);
    return k + 1;
  }
  const HtmlNamedReference* r = LongestNamedReference(rest);
  if (r == nullptr) return 0;
  const size_t length = std::strlen(r->name);
  if (r->name[length - 1] != ';' && length < rest.size() && (IsAsciiAlnum(rest[length]) || rest[length] == '=')) {
    return 0;  // an old bare name inside a longer word of a value is no reference there
  }
  out += r->text;
  return length + 1;
}

}  // namespace

void DecodeAttributeAsBrowser(std::string_view in, std::string& out) {
  out.reserve(out.size() + in.size());
  size_t i = 0;
  while (i < in.size()) {
    const char c = in[i];
    if (c == '&') {
      if (const size_t n = DecodeBrowserReference(in, i, out)) {
        i += n;
        continue;
      }
    } else if (c == '\0') {
      out += "\xEF\xBF\xBD";  // U+FFFD
      ++i;
      continue;
    } else if (c == '\r') {
      out += '\n';
      i += i + 1 < in.size() && in[i + 1] == '\n' ? 2 : 1;
      continue;
    }
    out += c;
    ++i;
  }
}
