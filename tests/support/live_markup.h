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
#include <string>
#include <string_view>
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

// The elements a page may hold; everything else is reported. (A sorted
// list looked up by halving: fuzz targets check every page they render.)
inline bool PlainElement(std::string_view name) {
  static const std::vector<std::string_view> kPlain = [] {
    std::vector<std::string_view> names = {
        "a", "b", "i", "u", "s", "strike", "em", "strong", "small", "big", "sub", "sup", "tt", "code",
        "kbd", "samp", "var", "cite", "dfn", "abbr", "acronym", "q", "del", "ins", "mark", "center",
        "bdi", "bdo", "wbr", "h1", "h2", "h3", "h4", "h5", "h6", "p", "span", "div", "font", "br", "hr",
        "blockquote", "pre", "ruby", "rb", "rt", "rp", "rtc", "ul", "ol", "li", "dl", "dt", "dd",
        "table", "caption", "thead", "tbody", "tfoot", "tr", "td", "th", "col", "colgroup"};
    std::sort(names.begin(), names.end());
    return names;
  }();
  return std::binary_search(kPlain.begin(), kPlain.end(), name);
}

inline bool SafeHref(const std::string& value) {
  std::string v;
  for (char c : value) {
    if (c != '\t' && c != '\n' && c != '\r') v += Lower(c);
  }
  size_t k = 0;
  while (k < v.size() && static_cast<unsigned char>(v[k]) <= 0x20) ++k;
  v.erase(0, k);
  const size_t colon = v.find(':');
  if (colon == std::string::npos) return true;
  for (size_t i = 0; i < colon; ++i) {
    const char c = v[i];
    if (!(Letter(c) || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))) return true;
  }
  const std::string scheme = v.substr(0, colon);
  return scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "mailto";
}

inline std::vector<std::string> Problems(std::string_view html) {
  std::vector<std::string> problems;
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
    const std::string name = LowerCopy(html.substr(i, k - i));
    // Attributes, as the tokenizer reads them.
    std::vector<std::pair<std::string, std::string>> attrs;
    while (k < n && html[k] != '>') {
      if (Blank(html[k]) || html[k] == '/') {
        ++k;
        continue;
      }
      const size_t a = k;
      ++k;  // the first character belongs to the name, "=" included
      while (k < n && !Blank(html[k]) && html[k] != '/' && html[k] != '>' && html[k] != '=') ++k;
      std::string attrName = LowerCopy(html.substr(a, k - a));
      size_t m = k;
      while (m < n && Blank(html[m])) ++m;
      std::string value;
      if (m < n && html[m] == '=') {
        ++m;
        while (m < n && Blank(html[m])) ++m;
        if (m < n && (html[m] == '"' || html[m] == '\'')) {
          const size_t close = html.find(html[m], m + 1);
          const size_t end = close == std::string_view::npos ? n : close;
          value = std::string(html.substr(m + 1, end - m - 1));
          k = end == n ? n : end + 1;
        } else {
          size_t e = m;
          while (e < n && !Blank(html[e]) && html[e] != '>') ++e;
          value = std::string(html.substr(m, e - m));
          k = e;
        }
      }
      std::string decoded;
      DecodeCharacterReferences(value, decoded);
      if (!closing) attrs.emplace_back(attrName, decoded);
    }
    i = k < n ? k + 1 : n;
    if (closing) continue;
    if (!PlainElement(name)) problems.push_back("element " + name);
    for (const auto& [attr, value] : attrs) {
      if (attr.starts_with("on")) problems.push_back(name + " handler " + attr);
      const std::string lower = LowerCopy(value);
      if (attr == "style" && (lower.find("url(") != std::string::npos ||
                              lower.find("expression") != std::string::npos ||
                              lower.find("@import") != std::string::npos ||
                              lower.find("image-set(") != std::string::npos)) {
        problems.push_back(name + " style " + value);
      }
      if (attr == "href" ? name != "a" || !SafeHref(value)
                         : attr == "src" || attr == "background" || attr == "srcset" || attr == "action" ||
                               attr == "formaction" || attr == "data" || attr == "poster" || attr == "ping" ||
                               attr == "xlink:href" || attr == "lowsrc" || attr == "dynsrc" ||
                               attr == "codebase" || attr == "srcdoc" || attr == "manifest") {
        problems.push_back(name + " address " + attr + "=" + value);
      }
    }
    // Raw text: nothing in it is markup, up to its end tag.
    if (name == "script" || name == "style" || name == "textarea" || name == "title" || name == "xmp" ||
        name == "iframe" || name == "noembed" || name == "noframes" || name == "plaintext") {
      const std::string end = "</" + name;
      size_t at = i;
      while (at < n && LowerCopy(html.substr(at, end.size())) != end) ++at;
      i = at;
    }
  }
  return problems;
}

}  // namespace live_markup
