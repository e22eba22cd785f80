// What a browser would find live in a page: it reads the HTML the way a
// browser's tokenizer does (quoted and bare attribute values, attributes
// without a blank between them, comments, raw-text elements, every
// character reference of HTML in values, numeric ones without ";" too, a
// NUL as U+FFFD) and lists every element that is not plain formatting or
// structure, every event handler, every address other than an http(s), ftp
// or mailto link or a relative one (judged as a URL parser does), and every
// style that loads something or positions or transforms a box, read with
// its CSS escapes and comments as the browser reads them. Tests of readers
// that copy page data check their pages with it. It is written apart from
// the project's own decoders (it shares only the table of reference names),
// so that it sees what they miss.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/html_named_references.h"

namespace live_markup {

inline char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
inline bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
inline bool Letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

inline std::string LowerCopy(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Lower(c);
  return out;
}

// The elements a page may hold; everything else is reported. (A hashed set:
// fuzz targets check every page they render.)
inline bool PlainElement(std::string_view name) {
  static const std::unordered_set<std::string_view> kPlain = {
      "a", "b", "i", "u", "s", "strike", "em", "strong", "small", "big", "sub", "sup", "tt", "code",
      "kbd", "samp", "var", "cite", "dfn", "abbr", "acronym", "q", "del", "ins", "mark", "center",
      "bdi", "bdo", "wbr", "h1", "h2", "h3", "h4", "h5", "h6", "p", "span", "div", "font", "br", "hr",
      "blockquote", "pre", "ruby", "rb", "rt", "rp", "rtc", "ul", "ol", "li", "dl", "dt", "dd",
      "table", "caption", "thead", "tbody", "tfoot", "tr", "td", "th", "col", "colgroup"};
  return kPlain.contains(name);
}

// The lower-case form of s into out (its room kept for the next one).
inline void AssignLower(std::string_view s, std::string& out) {
  out.assign(s);
  for (char& c : out) c = Lower(c);
}

// An address is judged as a URL parser reads it: leading and trailing
// blanks and control bytes go, tabs and line breaks go everywhere, and a
// scheme is an ASCII letter, then letters, digits, "+", "-" or ".", up to
// the first ":". Without one (":x", "1:x", "a b:") the address is relative;
// with one it is safe only for http(s), ftp and mailto. Read as it goes:
// the scheme is all that is kept.
inline bool SafeHref(std::string_view value) {
  char scheme[7];
  size_t length = 0;  // characters of the scheme so far
  bool leading = true;
  for (char raw : value) {
    if (raw == '\t' || raw == '\n' || raw == '\r') continue;
    const char c = Lower(raw);
    if (leading && static_cast<unsigned char>(c) <= 0x20) continue;
    leading = false;
    if (c == ':') {
      if (length == 0) return true;  // no scheme: a relative address
      const std::string_view s(scheme, std::min(length, sizeof scheme));
      return length <= sizeof scheme && (s == "http" || s == "https" || s == "ftp" || s == "mailto");
    }
    // A character no scheme has, before any ':': no scheme at all.
    if (!(Letter(c) || (length > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))) return true;
    if (length < sizeof scheme) scheme[length] = c;
    ++length;
  }
  return true;
}

inline void AppendUtf8(uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

inline bool AsciiAlnum(char c) { return Letter(c) || (c >= '0' && c <= '9'); }

// An attribute value as the tokenizer reads it. (Code points 0x80 to 0x9F
// stay as they are: what code page 1252 makes of them is no ASCII either.)
inline void DecodeValue(std::string_view v, std::string& out) {
  static const std::unordered_map<std::string_view, std::string_view> kNames = [] {
    std::unordered_map<std::string_view, std::string_view> names;
    for (const HtmlNamedReference& r : kHtmlNamedReferences) names.emplace(r.name, r.text);
    return names;
  }();
  out.clear();
  size_t i = 0;
  while (i < v.size()) {
    const char c = v[i];
    if (c == '\0') {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    if (c != '&' || i + 1 >= v.size()) {
      out += c;
      ++i;
      continue;
    }
    if (v[i + 1] == '#') {
      size_t k = i + 2;
      const bool hex = k < v.size() && (v[k] == 'x' || v[k] == 'X');
      if (hex) ++k;
      const size_t digits = k;
      uint32_t cp = 0;
      for (; k < v.size(); ++k) {
        const char d = Lower(v[k]);
        const int value = d >= '0' && d <= '9' ? d - '0' : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10 : -1;
        if (value < 0) break;
        cp = cp > 0x10FFFF ? cp : cp * (hex ? 16 : 10) + static_cast<uint32_t>(value);
      }
      if (k == digits) {  // no digits: the text as it stands
        out += c;
        ++i;
        continue;
      }
      if (k < v.size() && v[k] == ';') ++k;
      AppendUtf8(cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ? 0xFFFD : cp, out);
      i = k;
      continue;
    }
    // Named: the longest name of the table that the text begins with.
    size_t run = i + 1;
    while (run < v.size() && run - i <= kLongestHtmlReferenceName && AsciiAlnum(v[run])) ++run;
    if (run < v.size() && v[run] == ';') ++run;
    size_t matched = 0;
    std::string_view text;
    for (size_t end = run; end > i + 1 && matched == 0; --end) {
      const auto found = kNames.find(v.substr(i + 1, end - i - 1));
      if (found != kNames.end()) {
        matched = end - i;
        text = found->second;
      }
    }
    const size_t after = i + matched;
    const bool bareInWord = matched > 0 && v[after - 1] != ';' && after < v.size() &&
                            (AsciiAlnum(v[after]) || v[after] == '=');
    if (matched == 0 || bareInWord) {
      out += c;
      ++i;
      continue;
    }
    out += text;
    i = after;
  }
}

inline int HexValue(char c) {
  const char l = Lower(c);
  if (l >= '0' && l <= '9') return l - '0';
  if (l >= 'a' && l <= 'f') return l - 'a' + 10;
  return -1;
}

// A style as CSS reads it, in lower case: each escape ("\72 ", "\(")
// the character it stands for, each comment a blank (it ends a name as a
// blank does), a string's content left out (no name or function is made
// of it). An escaped line break is dropped, which can only join more.
inline void ReadCss(std::string_view css, std::string& out) {
  out.clear();
  size_t i = 0;
  while (i < css.size()) {
    const char c = css[i];
    if (c == '"' || c == '\'') {
      // Up to the same quote (not an escaped one) or a line break.
      out += c;
      for (++i; i < css.size() && css[i] != c && css[i] != '\n'; ++i) {
        if (css[i] == '\\') ++i;
      }
      if (i < css.size() && css[i] == c) out += css[i++];
      continue;
    }
    if (c == '/' && i + 1 < css.size() && css[i + 1] == '*') {
      const size_t end = css.find("*/", i + 2);
      i = end == std::string_view::npos ? css.size() : end + 2;
      out += ' ';
      continue;
    }
    if (c != '\\') {
      out += Lower(c);
      ++i;
      continue;
    }
    ++i;
    if (i >= css.size()) {
      out += "\xEF\xBF\xBD";
      break;
    }
    if (HexValue(css[i]) < 0) {
      if (css[i] == '\n' || css[i] == '\r' || css[i] == '\f') {
        ++i;
      } else {
        out += Lower(css[i++]);
      }
      continue;
    }
    uint32_t cp = 0;
    for (int n = 0; n < 6 && i < css.size() && HexValue(css[i]) >= 0; ++n) cp = cp * 16 + HexValue(css[i++]);
    if (i < css.size() && Blank(css[i])) ++i;
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    AppendUtf8(cp < 0x80 ? static_cast<unsigned char>(Lower(static_cast<char>(cp))) : cp, out);
  }
}

inline std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && Blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && Blank(s.back())) s.remove_suffix(1);
  return s;
}

// Whether a style (read by ReadCss) loads something, runs an expression,
// binds a behaviour, or takes a box out of its place: a position other than
// static, a transform. (A name such as "expressions" is no call.)
inline bool LiveStyle(std::string_view css) {
  for (std::string_view load :
       {"url(", "image-set(", "image(", "cross-fade(", "element(", "src(", "expression(", "@import"}) {
    if (css.find(load) != std::string_view::npos) return true;
  }
  while (!css.empty()) {
    const size_t semi = css.find(';');
    const std::string_view declaration = css.substr(0, semi);
    css = semi == std::string_view::npos ? std::string_view() : css.substr(semi + 1);
    const size_t colon = declaration.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = TrimBlanks(declaration.substr(0, colon));
    std::string_view value = TrimBlanks(declaration.substr(colon + 1));
    if (const size_t bang = value.find('!'); bang != std::string_view::npos) value = TrimBlanks(value.substr(0, bang));
    if (name == "behavior" || name == "-moz-binding") return true;
    if (name == "position" && value != "static") return true;
    if ((name == "transform" || name == "translate" || name == "scale" || name == "rotate") && value != "none") {
      return true;
    }
  }
  return false;
}

// Whether s is one of the names (lengths compared first: a page's
// attributes and elements are many, and most match none).
inline bool OneOf(std::string_view s, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) {
    if (s.size() == name.size() && s == name) return true;
  }
  return false;
}

// Every problem of one attribute (name and value lower-case and decoded)
// of an element, appended.
inline void AttributeProblems(const std::string& element, const std::string& attr, const std::string& value,
                              std::string& lower, std::vector<std::string>& problems) {
  const std::string_view a(attr);
  if (a.size() >= 2 && a[0] == 'o' && a[1] == 'n') problems.push_back(element + " handler " + attr);
  if (OneOf(a, {"style"})) {
    ReadCss(value, lower);
    if (LiveStyle(lower)) problems.push_back(element + " style " + value);
  }
  if (OneOf(a, {"href"}) ? !OneOf(element, {"a"}) || !SafeHref(value)
                         : OneOf(a, {"src", "background", "srcset", "action", "formaction", "data", "poster",
                                     "ping", "xlink:href", "lowsrc", "dynsrc", "codebase", "srcdoc",
                                     "manifest"})) {
    problems.push_back(element + " address " + attr + "=" + value);
  }
}

// The problems of a page in the order they stand: for each element, the
// element itself, then its attributes in order. (The texts a tag needs are
// kept between tags: fuzz targets check every page they render.)
inline std::vector<std::string> Problems(std::string_view html) {
  std::vector<std::string> problems;
  std::string name, attrName, value, decoded, lower;
  const size_t n = html.size();
  size_t i = 0;
  while (i < n) {
    const size_t lt = html.find('<', i);
    if (lt == std::string_view::npos || lt + 1 >= n) break;
    i = lt + 1;
    const char c = html[i];
    if (html.substr(lt).starts_with("<!--")) {
      const size_t end = html.find("-->", lt + 4);
      i = end == std::string_view::npos ? n : end + 3;
      continue;
    }
    if (c == '!' || c == '?' || (c == '/' && i + 1 < n && !Letter(html[i + 1]))) {
      const size_t end = html.find('>', i);  // a bogus comment
      i = end == std::string_view::npos ? n : end + 1;
      continue;
    }
    const bool closing = c == '/';
    if (closing) ++i;
    if (i >= n || !Letter(html[i])) continue;  // text
    size_t k = i;
    while (k < n && !Blank(html[k]) && html[k] != '/' && html[k] != '>') ++k;
    AssignLower(html.substr(i, k - i), name);
    if (!closing && !PlainElement(name)) problems.push_back("element " + name);
    // Attributes, as the tokenizer reads them.
    while (k < n && html[k] != '>') {
      if (Blank(html[k]) || html[k] == '/') {
        ++k;
        continue;
      }
      const size_t a = k;
      ++k;  // the first character belongs to the name, "=" included
      while (k < n && !Blank(html[k]) && html[k] != '/' && html[k] != '>' && html[k] != '=') ++k;
      const std::string_view rawName = html.substr(a, k - a);
      size_t m = k;
      while (m < n && Blank(html[m])) ++m;
      value.clear();
      if (m < n && html[m] == '=') {
        ++m;
        while (m < n && Blank(html[m])) ++m;
        if (m < n && (html[m] == '"' || html[m] == '\'')) {
          const size_t close = html.find(html[m], m + 1);
          const size_t end = close == std::string_view::npos ? n : close;
          value.assign(html.substr(m + 1, end - m - 1));
          k = end == n ? n : end + 1;
        } else {
          size_t e = m;
          while (e < n && !Blank(html[e]) && html[e] != '>') ++e;
          value.assign(html.substr(m, e - m));
          k = e;
        }
      }
      if (closing) continue;  // an end tag's attributes do nothing
      AssignLower(rawName, attrName);
      DecodeValue(value, decoded);
      AttributeProblems(name, attrName, decoded, lower, problems);
    }
    i = k < n ? k + 1 : n;
    if (closing) continue;
    // Raw text: nothing in it is markup, up to its end tag.
    if (OneOf(name, {"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes", "plaintext"})) {
      const size_t length = name.size() + 2;  // "</" and the name
      auto endsHere = [&](size_t at) {
        if (at + length > n || html[at] != '<' || html[at + 1] != '/') return false;
        for (size_t j = 0; j < name.size(); ++j) {
          if (Lower(html[at + 2 + j]) != name[j]) return false;
        }
        return true;
      };
      size_t at = i;
      while (at < n && !endsHere(at)) ++at;
      i = at;
    }
  }
  return problems;
}

}  // namespace live_markup
