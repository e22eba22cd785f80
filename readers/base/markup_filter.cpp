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

// name (any case) equals lower (lower case), without a lower-case copy:
// the filter asks this of every tag and attribute of a page.
bool SameNoCase(std::string_view name, std::string_view lower) {
  if (name.size() != lower.size()) return false;
  const char* a = name.data();
  const char* b = lower.data();
  for (size_t i = 0, n = name.size(); i < n; ++i) {
    if (Lower(a[i]) != b[i]) return false;
  }
  return true;
}

// What a dictionary page may show as markup, and per element the
// attributes it may keep besides the common ones. No list names an address
// or an event handler.
struct AllowedElement {
  std::string_view name;
  std::string_view attributes;  // blank-separated, lower case
};

constexpr std::string_view kCommonAttributes = "class style title lang xml:lang dir id align";

constexpr std::string_view kCellAttributes =
    "abbr axis bgcolor char charoff colspan headers height nowrap rowspan scope valign width";

constexpr AllowedElement kAllowedElements[] = {
    // formatting
    {"b", ""}, {"i", ""}, {"u", ""}, {"s", ""}, {"strike", ""}, {"em", ""}, {"strong", ""},
    {"small", ""}, {"big", ""}, {"sub", ""}, {"sup", ""}, {"tt", ""}, {"code", ""}, {"kbd", ""},
    {"samp", ""}, {"var", ""}, {"cite", ""}, {"dfn", ""}, {"abbr", ""}, {"acronym", ""}, {"q", ""},
    {"del", "datetime"}, {"ins", "datetime"}, {"mark", ""}, {"center", ""}, {"bdi", ""}, {"bdo", ""},
    {"wbr", ""}, {"font", "color size face"},
    // headings and blocks
    {"h1", ""}, {"h2", ""}, {"h3", ""}, {"h4", ""}, {"h5", ""}, {"h6", ""}, {"p", ""}, {"span", ""},
    {"div", ""}, {"br", "clear"}, {"hr", "color noshade size width"}, {"blockquote", ""},
    {"pre", "width"},
    // ruby and lists
    {"ruby", ""}, {"rb", ""}, {"rt", ""}, {"rp", ""}, {"rtc", ""}, {"ul", "type compact"},
    {"ol", "type start reversed compact"}, {"li", "type value"}, {"dl", "compact"}, {"dt", ""}, {"dd", ""},
    // tables
    {"table", "bgcolor border bordercolor cellpadding cellspacing frame height rules summary width"},
    {"caption", ""}, {"thead", "char charoff valign"}, {"tbody", "char charoff valign"},
    {"tfoot", "char charoff valign"}, {"tr", "bgcolor char charoff height valign"}, {"td", kCellAttributes},
    {"th", kCellAttributes}, {"col", "char charoff span valign width"},
    {"colgroup", "char charoff span valign width"},
};

// Links and pictures: allowed only with the reader's own address, in the
// attribute named here.
constexpr AllowedElement kLinkElements[] = {
    {"a", "href name"},
    {"img", "src alt border height hspace vspace width"},
};

// Elements whose content goes with them: script and style text would show
// as text otherwise; frames, objects, vector pictures and formulas load or
// hold live things; the rest hold no page text.
constexpr std::string_view kDroppedWithContent[] = {"script",  "style",   "iframe",   "object",   "svg",
                                                    "math",    "textarea", "title",   "xmp",      "noembed",
                                                    "noframes", "noscript", "template", "select"};

// The entry of the table that names the element (name in any case).
const std::string_view* FindNoCase(std::span<const std::string_view> table, std::string_view name) {
  for (const std::string_view& entry : table) {
    if (SameNoCase(name, entry)) return &entry;
  }
  return nullptr;
}

const AllowedElement* FindElement(std::span<const AllowedElement> table, std::string_view name) {
  for (const AllowedElement& e : table) {
    if (SameNoCase(name, e.name)) return &e;
  }
  return nullptr;
}

// True when the blank-separated list holds the name (in any case).
bool Lists(std::string_view list, std::string_view name) {
  while (!list.empty()) {
    const size_t blank = list.find(' ');
    if (SameNoCase(name, list.substr(0, blank))) return true;
    if (blank == std::string_view::npos) break;
    list.remove_prefix(blank + 1);
  }
  return false;
}

bool IsPlainName(std::string_view name) {
  if (name.empty() || !IsLetter(name[0])) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return IsLetter(c) || IsDigit(c) || c == '-' || c == '_' || c == ':' || c == '.';
  });
}

bool IsStyle(const TagAttribute& a) { return a.hasValue && SameNoCase(a.name, "style"); }

// The declarations of a style value that stay (AppendSafeStyle) into kept;
// false when a value that held some keeps none. A link's own box keeps to
// its text.
bool KeepStyle(const AllowedElement& element, const TagAttribute& a, std::string& kept) {
  kept.clear();
  AppendSafeStyle(a.value, kept, element.name == "a" ? StyledBox::kLink : StyledBox::kAny);
  return kept == a.value || kept.find_first_not_of(" \t\n\r\f;") != std::string::npos;
}

// The presentational sizes and how far each may go, as the style bounds
// them: widths up to 1000 px or 100 %, heights up to 1000 px, paddings,
// spacings, borders and a rule's thickness up to 64 px (a font's size the
// browser itself holds to seven steps).
struct SizeAttribute {
  std::string_view name;
  std::string_view element;  // empty: any
  double maxPixels;
  bool percent;
};
constexpr SizeAttribute kSizeAttributes[] = {
    {"width", "", 1000, true},       {"height", "", 1000, false},     {"cellpadding", "", 64, false},
    {"cellspacing", "", 64, false}, {"border", "", 64, false},       {"size", "hr", 64, false},
};

// A size attribute's value within its bound, read as the browser reads a
// length in an attribute: blanks, digits with an optional fraction, then
// "%" where a share of the whole is meant; "px" and blanks after it are
// passed over. An empty value (the element's default) stays; anything
// else the browser would read another way goes.
bool IsSizeWithin(const SizeAttribute& size, std::string_view raw) {
  std::string value;
  DecodeAttributeAsBrowser(raw, value);
  std::string_view v = value;
  while (!v.empty() && IsBlank(v.front())) v.remove_prefix(1);
  while (!v.empty() && IsBlank(v.back())) v.remove_suffix(1);
  if (v.empty()) return true;
  size_t i = 0;
  double number = 0;
  while (i < v.size() && IsDigit(v[i]) && number <= size.maxPixels) number = number * 10 + (v[i++] - '0');
  if (i == 0) return false;
  if (i < v.size() && v[i] == '.') {
    for (++i; i < v.size() && IsDigit(v[i]);) ++i;  // a fraction below the next whole number
  }
  const std::string_view unit = v.substr(i);
  if (unit == "%") return size.percent && number <= 100;
  return (unit.empty() || SameNoCase(unit, "px")) && number <= size.maxPixels;
}

// An attribute of page data that the element may keep (a style among them
// when some of it stays). A link or picture's address attribute is never
// kept: the reader writes its own.
bool IsAllowedAttribute(const AllowedElement& element, const TagAttribute& a, std::string& style) {
  if (!IsPlainName(a.name) || a.unterminated) return false;
  if (SameNoCase(a.name, "href") || SameNoCase(a.name, "src")) return false;
  if (!Lists(kCommonAttributes, a.name) && !Lists(element.attributes, a.name)) return false;
  if (!a.hasValue) return true;
  if (IsScriptUrl(a.value)) return false;
  for (const SizeAttribute& size : kSizeAttributes) {
    if (SameNoCase(a.name, size.name) && (size.element.empty() || size.element == element.name)) {
      return IsSizeWithin(size, a.value);
    }
  }
  return !IsStyle(a) || KeepStyle(element, a, style);
}

// An attribute that the browser reads exactly as the filter did; style:
// what of a style stays (KeepStyle), which must be all of it.
bool IsWrittenPlainly(const TagAttribute& a, const std::string& style) {
  if (IsStyle(a) && style != a.value) return false;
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
// written plainly (and no own address is given), else rebuilt from the
// allowed ones, behind the own address when there is one.
void AppendStartTag(const AllowedElement& element, const ParsedTag& tag, std::string_view ownAddress,
                    std::string& out) {
  std::string style;  // what stays of a style, rebuilt with the tag's attributes
  const bool asWritten = std::all_of(tag.attrs.begin(), tag.attrs.end(), [&](const TagAttribute& a) {
    return IsAllowedAttribute(element, a, style) && IsWrittenPlainly(a, style);
  });
  if (asWritten && ownAddress.empty() && IsPlainName(tag.name)) {
    out.append(tag.token);
    return;
  }
  out += '<';
  out.append(element.name);
  out.append(ownAddress);
  for (const TagAttribute& a : tag.attrs) {
    if (!IsAllowedAttribute(element, a, style)) continue;
    out += ' ';
    out.append(a.name);
    if (!a.hasValue) continue;
    out += "=\"";
    if (IsStyle(a)) {
      // As the browser read it, so that it reads again what was checked.
      AppendEscapedHtml(style, out);
    } else {
      AppendAttributeValue(a.value, out);
    }
    out += '"';
  }
  out += tag.selfClosing ? " />" : ">";
}

// A tag token (ReadTagName true) as the filter keeps it; false when dropped.
// A link's end tag stays (the reader may have written its start). A start
// tag is read into tag (whatever it held goes).
bool AppendTag(std::string_view token, bool closing, std::string_view name, ParsedTag& tag, std::string& out) {
  const AllowedElement* element = FindElement(kAllowedElements, name);
  if (!element && !(closing && SameNoCase(name, "a"))) return false;
  if (!closing) {
    tag.Parse(token);
    AppendStartTag(*element, tag, {}, out);
  } else if (token.size() == name.size() + 3) {
    out.append(token);  // "</name>"
  } else {
    out += "</";
    out += element ? element->name : "a";
    out += '>';
  }
  return true;
}

// The reader's own address as the link or picture may carry it: an entry
// link, an installed or temporary file, or (a link only) a web address.
bool IsOwnAddress(std::string_view elementName, std::string_view url) {
  if (url.empty() || IsScriptUrl(url)) return false;
  if (url.starts_with("VRL_") || url.starts_with("file://")) return true;
  return elementName == "a" && IsWebUrl(url);
}

// A link or picture start tag, read, behind the reader's own address.
bool AppendLinkTag(const AllowedElement& element, const ParsedTag& tag, std::string_view url, std::string& out) {
  std::string address;
  if (IsOwnAddress(element.name, url)) {
    address = element.name == "a" ? " href=\"" : " src=\"";
    AppendEscapedHtml(url, address);
    address += '"';
  } else if (element.name == "img") {
    return false;  // a picture without a picture
  }
  AppendStartTag(element, tag, address, out);
  return true;
}

}  // namespace

bool ReadTagName(std::string_view token, bool& closing, std::string_view& name) {
  const char* p = token.data();
  const size_t n = token.size();
  if (n < 3 || p[0] != '<' || p[n - 1] != '>') return false;
  size_t i = 1;
  closing = p[1] == '/';
  if (closing) ++i;
  if (i >= n || !IsLetter(p[i])) return false;
  const size_t start = i;
  while (i < n && !IsBlank(p[i]) && p[i] != '/' && p[i] != '>') ++i;
  name = std::string_view(p + start, i - start);
  return true;
}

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
    if (isTag && closing && SameNoCase(name, dropUntil_)) dropUntil_.clear();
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
    if (const std::string_view* dropped = FindNoCase(kDroppedWithContent, name)) {
      if (!token.ends_with("/>")) dropUntil_ = *dropped;
      return Kind::kDropped;
    }
  }
  return AppendTag(token, closing, name, tag_, out) ? Kind::kTag : Kind::kDropped;
}

void AppendFilteredMarkup(std::string_view html, std::string& out) { AppendFilteredMarkup(html, out, {}); }

void AppendTitleText(std::string_view pageText, std::string& out) {
  TagPieceCursor pieces(pageText);
  SafeMarkupFilter filter;
  std::string_view token;
  while (pieces.Next(token)) {
    const size_t before = out.size();
    const SafeMarkupFilter::Kind kind = filter.Feed(token, out);
    if (kind == SafeMarkupFilter::Kind::kTag) {
      out.resize(before);
    } else if (kind == SafeMarkupFilter::Kind::kText && token.front() == '<') {
      // A "<" that begins no tag: only it is escaped (no other "<" is in
      // the token), so the references after it stay as written.
      out.resize(before);
      out += "&lt;";
      out.append(token.substr(1));
    }
  }
}

bool ParsedTag::Parse(std::string_view tagToken) {
  token = tagToken;
  name = {};
  attrs.clear();  // ParseTag appends
  selfClosing = false;
  return ParseTag(tagToken, name, attrs, selfClosing);
}

void AppendFilteredMarkup(std::string_view html, std::string& out, const OwnAddressOf& ownAddressOf) {
  // The pieces of TokenizeMarkup without its CR tokens, as views: a CR
  // after a tag is text either way, and no piece is copied.
  TagPieceCursor pieces(html);
  SafeMarkupFilter filter;
  ParsedTag tag;  // one attribute list for the whole text
  std::string_view token;
  while (pieces.Next(token)) {
    bool closing = false;
    std::string_view name;
    if (ownAddressOf && !filter.Dropping() && ReadTagName(token, closing, name) && !closing) {
      if (const AllowedElement* element = FindElement(kLinkElements, name)) {
        tag.Parse(token);
        AppendLinkTag(*element, tag, ownAddressOf(tag), out);
        continue;
      }
    }
    filter.Feed(token, out);
  }
}

bool TagAttributeValue(const ParsedTag& tag, std::string_view name, std::string& value) {
  for (const TagAttribute& a : tag.attrs) {
    // The browser keeps the first of two attributes of one name.
    if (a.unterminated || !SameNoCase(a.name, name)) continue;
    value.clear();
    DecodeAttributeAsBrowser(a.value, value);
    return true;
  }
  return false;
}

bool TagAttributeValue(std::string_view tag, std::string_view name, std::string& value) {
  ParsedTag parsed;
  return parsed.Parse(tag) && TagAttributeValue(parsed, name, value);
}

std::string WebAddressOf(const ParsedTag& tag) {
  std::string href;
  return TagAttributeValue(tag, "href", href) && IsWebUrl(href) ? href : std::string();
}

std::string WebAddressOf(std::string_view tag) {
  ParsedTag parsed;
  return parsed.Parse(tag) ? WebAddressOf(parsed) : std::string();
}

bool AppendAllowedTag(std::string_view token, std::string& out) {
  bool closing = false;
  std::string_view name;
  if (!ReadTagName(token, closing, name)) return false;
  // Renderers copy tag after tag through here: one attribute list for all.
  thread_local ParsedTag tag;
  return AppendTag(token, closing, name, tag, out);
}

bool AppendAllowedTagWithLink(std::string_view token, std::string_view url, std::string& out) {
  bool closing = false;
  std::string_view name;
  if (!ReadTagName(token, closing, name) || closing) return false;
  const AllowedElement* element = FindElement(kLinkElements, name);
  if (!element) return false;
  if (element->name == "img" && !IsOwnAddress(element->name, url)) return false;  // not worth reading
  ParsedTag tag;
  tag.Parse(token);
  return AppendLinkTag(*element, tag, url, out);
}
