#include "readers/base/markup_filter.h"

#include <algorithm>
#include <span>
#include <vector>

#include "common/html_escape.h"
#include "common/markup.h"
#include "readers/base/markup_safety.h"

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerCopy(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Lower(c);
  return out;
}

// Structure and formatting: what a dictionary page may show as markup.
constexpr std::string_view kAllowedTags[] = {
    // formatting
    "b", "i", "u", "s", "strike", "em", "strong", "small", "big", "sub", "sup", "tt", "code", "kbd",
    "samp", "var", "cite", "dfn", "abbr", "acronym", "q", "del", "ins", "mark", "center", "bdi",
    "bdo", "wbr",
    // headings and blocks
    "h1", "h2", "h3", "h4", "h5", "h6", "p", "span", "div", "font", "br", "hr", "blockquote", "pre",
    // ruby, lists, tables
    "ruby", "rb", "rt", "rp", "rtc", "ul", "ol", "li", "dl", "dt", "dd", "table", "caption", "thead",
    "tbody", "tfoot", "tr", "td", "th", "col", "colgroup"};

// Elements whose content goes with them (script and style text would show
// as text otherwise; frames and objects load things).
constexpr std::string_view kDroppedWithContent[] = {"script", "style", "iframe", "object"};

// Attributes that make the browser load or follow an address.
constexpr std::string_view kAddressAttributes[] = {
    "href",   "src",    "srcset", "background", "action",     "formaction", "poster",   "data",
    "lowsrc", "dynsrc", "ping",   "codebase",   "xlink:href", "srcdoc",     "manifest", "longdesc"};

bool Contains(std::span<const std::string_view> table, std::string_view name) {
  return std::find(table.begin(), table.end(), name) != table.end();
}

bool IsAllowedTag(std::string_view lowerName) { return Contains(kAllowedTags, lowerName); }

// A tag the browser would take as one: "<" (or "</") and a letter, and the
// token closed by its ">". name: the browser's tag name (up to a blank, "/"
// or ">"), as written.
bool ReadTagName(std::string_view token, bool& closing, std::string_view& name) {
  if (token.size() < 3 || token.front() != '<' || token.back() != '>') return false;
  size_t i = 1;
  closing = token[1] == '/';
  if (closing) ++i;
  if (i >= token.size() || !IsLetter(token[i])) return false;
  const size_t start = i;
  while (i < token.size() && !IsBlank(token[i]) && token[i] != '/' && token[i] != '>') ++i;
  name = token.substr(start, i - start);
  return true;
}

bool IsPlainName(std::string_view name) {
  if (name.empty() || !IsLetter(name[0])) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return IsLetter(c) || IsDigit(c) || c == '-' || c == '_' || c == ':' || c == '.';
  });
}

bool IsAllowedAttribute(const TagAttribute& a) {
  if (!IsPlainName(a.name) || a.unterminated) return false;
  const std::string name = LowerCopy(a.name);
  if (name.starts_with("on") || Contains(kAddressAttributes, name)) return false;
  if (!a.hasValue) return true;
  if (IsScriptUrl(a.value)) return false;
  return name != "style" || !IsLoadingStyle(a.value);
}

// An attribute that the browser reads exactly as the filter did.
bool IsWrittenPlainly(const TagAttribute& a) {
  if (!a.hasValue || a.quoted) return true;
  return !a.value.empty() && a.value.find_first_of("\"'<=`") == std::string_view::npos;
}

void AppendAttributeValue(std::string_view value, std::string& out) {
  // References stay: the value was checked as the browser decodes it.
  for (char c : value) {
    switch (c) {
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
}

// An allowed start tag: as written when every attribute is allowed and
// written plainly, else rebuilt from the allowed ones.
void AppendStartTag(std::string_view token, std::string& out) {
  std::string_view name;
  std::vector<TagAttribute> attrs;
  bool selfClosing = false;
  ParseTag(token, name, attrs, selfClosing);
  const bool asWritten = std::all_of(attrs.begin(), attrs.end(), [](const TagAttribute& a) {
    return IsAllowedAttribute(a) && IsWrittenPlainly(a);
  });
  if (asWritten && IsPlainName(name)) {
    out.append(token);
    return;
  }
  out += '<';
  out += LowerCopy(name);
  for (const TagAttribute& a : attrs) {
    if (!IsAllowedAttribute(a)) continue;
    out += ' ';
    out.append(a.name);
    if (a.hasValue) {
      out += "=\"";
      AppendAttributeValue(a.value, out);
      out += '"';
    }
  }
  out += selfClosing ? " />" : ">";
}

// A tag token (ReadTagName true) as the filter keeps it; false when dropped.
bool AppendTag(std::string_view token, bool closing, std::string_view name, std::string& out) {
  const std::string lower = LowerCopy(name);
  if (!IsAllowedTag(lower)) return false;
  if (!closing) {
    AppendStartTag(token, out);
  } else if (token.size() == name.size() + 3) {
    out.append(token);  // "</name>"
  } else {
    out += "</";
    out += lower;
    out += '>';
  }
  return true;
}

}  // namespace

SafeMarkupFilter::Kind SafeMarkupFilter::Feed(std::string_view token, std::string& out) {
  if (token.empty()) return Kind::kDropped;
  if (dropUntil_ == "-->") {
    if (token.find("-->") != std::string_view::npos) dropUntil_.clear();
    return Kind::kDropped;
  }
  bool closing = false;
  std::string_view name;
  const bool isTag = ReadTagName(token, closing, name);
  if (!dropUntil_.empty()) {
    if (isTag && closing && LowerCopy(name) == dropUntil_) dropUntil_.clear();
    return Kind::kDropped;
  }
  if (token.starts_with("<!--")) {
    // "<!-->" and "<!--->" close themselves, as the browser reads them.
    if (token.find("-->", 2) == std::string_view::npos) dropUntil_ = "-->";
    return Kind::kDropped;
  }
  if (token.front() != '<') {
    out.append(token);
    return Kind::kText;
  }
  if (token.size() >= 3 && token.back() == '>' && (token[1] == '!' || token[1] == '?')) {
    return Kind::kDropped;  // a declaration or processing instruction
  }
  if (!isTag) {
    AppendEscapedHtml(token, out);
    return Kind::kText;
  }
  if (!closing) {
    const std::string lower = LowerCopy(name);
    if (Contains(kDroppedWithContent, lower)) {
      if (!token.ends_with("/>")) dropUntil_ = lower;
      return Kind::kDropped;
    }
  }
  return AppendTag(token, closing, name, out) ? Kind::kTag : Kind::kDropped;
}

void AppendFilteredMarkup(std::string_view html, std::string& out) {
  std::vector<std::string> tokens;
  TokenizeMarkup(html, tokens, false);
  SafeMarkupFilter filter;
  for (const std::string& token : tokens) filter.Feed(token, out);
}

bool AppendAllowedTag(std::string_view token, std::string& out) {
  bool closing = false;
  std::string_view name;
  if (!ReadTagName(token, closing, name)) return false;
  return AppendTag(token, closing, name, out);
}
