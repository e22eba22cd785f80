// What a browser would find live in a page: it reads the HTML the way a
// browser's tokenizer does (quoted and bare attribute values, attributes
// without a blank between them, comments, raw-text elements, character
// references in values) and lists every element that is not plain
// formatting or structure, every event handler, every address other than
// an http(s), ftp or mailto link or a relative one, and every style that
// loads something. Tests of readers that copy page data check their pages
// with it.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/html_escape.h"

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

// An address without a scheme is relative; one with a scheme is safe only
// for http(s), ftp and mailto. Tabs and line breaks are dropped and leading
// blanks and control bytes skipped, as a browser does, before the scheme.
// Read as it goes: the scheme is all that is kept.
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
    AssignLower(value, lower);
    if (lower.find("url(") != std::string::npos || lower.find("expression") != std::string::npos ||
        lower.find("@import") != std::string::npos || lower.find("image-set(") != std::string::npos) {
      problems.push_back(element + " style " + value);
    }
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
      if (value.find('&') == std::string::npos) {
        decoded.assign(value, 0, value.find('\0'));  // what decoding gives: the text up to a zero byte
      } else {
        DecodeCharacterReferences(value, decoded);
      }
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
