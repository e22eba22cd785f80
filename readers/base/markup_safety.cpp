#include "readers/base/markup_safety.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/html_escape.h"
#include "common/string_utils.h"
#include "platform/file.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (Lower(text[i]) != prefix[i]) return false;
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

thread_local uint64_t tagsParsed = 0;

}  // namespace

uint64_t TagsParsedOnThisThread() { return tagsParsed; }

bool ParseTag(std::string_view token, std::string_view& name, std::vector<TagAttribute>& attrs,
              bool& selfClosing) {
  ++tagsParsed;
  if (token.size() < 2 || token.front() != '<' || token.back() != '>') return false;
  // The walk indexes the bytes directly: it runs over every tag of a page.
  const char* p = token.data() + 1;
  size_t n = token.size() - 2;
  selfClosing = n > 0 && p[n - 1] == '/';
  if (selfClosing) --n;
  auto view = [p](size_t from, size_t to) { return std::string_view(p + from, to - from); };
  // The name ends at a blank or, as a browser reads it, at a "/" after its
  // first byte ("<img/src=x/onerror=f()>" has two attributes).
  size_t i = n > 0 && p[0] == '/' ? 1 : 0;
  while (i < n && !IsBlank(p[i]) && p[i] != '/') ++i;
  name = view(0, i);
  while (i < n) {
    while (i < n && (IsBlank(p[i]) || p[i] == '/')) ++i;
    if (i >= n) break;
    TagAttribute a;
    const size_t n0 = i;
    while (i < n && !IsBlank(p[i]) && p[i] != '=' && p[i] != '/') ++i;
    if (i == n0) ++i;  // a stray "=": skip it
    a.name = view(n0, i);
    size_t j = i;
    while (j < n && IsBlank(p[j])) ++j;
    if (j < n && p[j] == '=') {
      ++j;
      while (j < n && IsBlank(p[j])) ++j;
      a.hasValue = true;
      if (j < n && (p[j] == '"' || p[j] == '\'')) {
        const char q = p[j];
        size_t close = j + 1;
        while (close < n && p[close] != q) ++close;
        a.value = view(j + 1, close);
        a.quoted = true;
        a.unterminated = close == n;
        i = close == n ? n : close + 1;
      } else {
        const size_t v0 = j;
        while (j < n && !IsBlank(p[j])) ++j;
        a.value = view(v0, j);
        i = j;
      }
    }
    attrs.push_back(a);
  }
  return true;
}

void AppendEscapedData(std::string_view text, std::string& out) { AppendEscapedHtml(text, out); }

bool AppendNumber(std::string_view text, std::string& out) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  out.append(text);
  return true;
}

bool IsScriptUrl(std::string_view value) {
  // The value as the browser reads it: references decoded (only a value
  // with an "&" holds any), blanks and control bytes gone, in lower case.
  // The schemes are decided by its first 11 bytes.
  std::string decoded;
  if (value.find('&') != std::string_view::npos) {
    DecodeAttributeAsBrowser(value, decoded);
    value = decoded;
  }
  char head[11];
  size_t n = 0;
  for (size_t i = 0; i < value.size() && n < sizeof head; ++i) {
    if (static_cast<unsigned char>(value[i]) > 0x20) head[n++] = Lower(value[i]);
  }
  const std::string_view squeezed(head, n);
  for (std::string_view scheme : {"javascript:", "vbscript:", "livescript:"}) {
    if (squeezed.starts_with(scheme)) return true;
  }
  return squeezed.starts_with("data:") && !squeezed.starts_with("data:image/");
}

namespace {

// How the numbers of a style property's value may go. A length counts in
// CSS pixels; em, ex, ch and (where it is of the font) % as a factor of the
// font size; a number without unit as pixels (the page is read in quirks
// mode) or, for a line height, as a factor.
enum class Percent { kRefused, kOfFont, kUpToWhole };
struct StyleNumbers {
  bool bounded = false;   // else any number, any unit
  bool negative = false;  // negative numbers allowed
  double maxFactor = 0;   // of the font size
  double maxPixels = 0;
  Percent percent = Percent::kRefused;
  bool unitlessFactor = false;
};

constexpr StyleNumbers kAnyNumber{.negative = true};
// A negative margin pulls a box over the boxes beside it.
constexpr StyleNumbers kMargin{};
// An inline box's padding and borders reach over the lines around it.
constexpr StyleNumbers kEdge{.bounded = true, .maxFactor = 4, .maxPixels = 64};
constexpr StyleNumbers kSpacing{.bounded = true, .negative = true, .maxFactor = 4, .maxPixels = 64};
// Text no taller than a few lines: a glyph reaches past a short line box,
// and a relative size that grows would grow again in every nested element.
constexpr StyleNumbers kFontSize{.bounded = true, .maxFactor = 1, .maxPixels = 48, .percent = Percent::kOfFont};
constexpr StyleNumbers kLineHeight{
    .bounded = true, .maxFactor = 4, .maxPixels = 64, .percent = Percent::kOfFont, .unitlessFactor = true};
constexpr StyleNumbers kWidth{.bounded = true, .maxFactor = 20, .maxPixels = 1000, .percent = Percent::kUpToWhole};
constexpr StyleNumbers kHeight{.bounded = true, .maxFactor = 20, .maxPixels = 1000};
// A link's own padding, borders and spacing: a few pixels around its text,
// so that no blank space around it is the link.
constexpr StyleNumbers kLinkEdge{.bounded = true, .maxFactor = 0.1, .maxPixels = 4};
constexpr StyleNumbers kLinkSpacing{.bounded = true, .negative = true, .maxFactor = 0.1, .maxPixels = 4};

struct StyleProperty {
  std::string_view name;
  const StyleNumbers* numbers;
};

// What a dictionary page styles. Nothing here positions, transforms or
// layers a box, loads a picture (background-image, list-style-image,
// cursor, content) or filters the page.
constexpr StyleProperty kStyleProperties[] = {
    // colours and text
    {"color", &kAnyNumber}, {"background-color", &kAnyNumber}, {"background", &kAnyNumber},
    {"font-family", &kAnyNumber}, {"font-style", &kAnyNumber}, {"font-variant", &kAnyNumber},
    {"font-weight", &kAnyNumber}, {"font-size", &kFontSize}, {"line-height", &kLineHeight},
    {"text-align", &kAnyNumber}, {"text-decoration", &kAnyNumber}, {"text-decoration-line", &kAnyNumber},
    {"text-decoration-style", &kAnyNumber}, {"text-decoration-color", &kAnyNumber},
    {"text-transform", &kAnyNumber}, {"text-indent", &kSpacing}, {"letter-spacing", &kSpacing},
    {"word-spacing", &kSpacing}, {"vertical-align", &kSpacing}, {"white-space", &kAnyNumber},
    {"word-break", &kAnyNumber}, {"overflow-wrap", &kAnyNumber}, {"word-wrap", &kAnyNumber},
    {"ruby-position", &kAnyNumber},
    // boxes
    {"margin", &kMargin}, {"margin-top", &kMargin}, {"margin-right", &kMargin}, {"margin-bottom", &kMargin},
    {"margin-left", &kMargin}, {"padding", &kEdge}, {"padding-top", &kEdge}, {"padding-right", &kEdge},
    {"padding-bottom", &kEdge}, {"padding-left", &kEdge}, {"border", &kEdge}, {"border-top", &kEdge},
    {"border-right", &kEdge}, {"border-bottom", &kEdge}, {"border-left", &kEdge}, {"border-width", &kEdge},
    {"border-top-width", &kEdge}, {"border-right-width", &kEdge}, {"border-bottom-width", &kEdge},
    {"border-left-width", &kEdge}, {"border-style", &kAnyNumber}, {"border-top-style", &kAnyNumber},
    {"border-right-style", &kAnyNumber}, {"border-bottom-style", &kAnyNumber},
    {"border-left-style", &kAnyNumber}, {"border-color", &kAnyNumber}, {"border-top-color", &kAnyNumber},
    {"border-right-color", &kAnyNumber}, {"border-bottom-color", &kAnyNumber},
    {"border-left-color", &kAnyNumber}, {"border-radius", &kEdge}, {"width", &kWidth},
    {"min-width", &kWidth}, {"max-width", &kMargin}, {"height", &kHeight}, {"min-height", &kHeight},
    {"max-height", &kMargin}, {"display", &kAnyNumber}, {"float", &kAnyNumber}, {"clear", &kAnyNumber},
    // lists and tables
    {"list-style", &kAnyNumber}, {"list-style-type", &kAnyNumber}, {"list-style-position", &kAnyNumber},
    {"border-collapse", &kAnyNumber}, {"border-spacing", &kEdge}, {"table-layout", &kAnyNumber},
    {"caption-side", &kAnyNumber}, {"empty-cells", &kAnyNumber},
};

// The functions a value may call: colours only.
constexpr std::string_view kStyleFunctions[] = {"rgb", "rgba", "hsl", "hsla"};

bool IsCssBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }
// A character of a CSS name: letters, digits, "-", "_" and every non-ASCII one.
bool IsCssNameChar(char c) {
  return IsAsciiLetter(c) || IsDigitChar(c) || c == '-' || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

std::string_view TrimCss(std::string_view s) {
  while (!s.empty() && IsCssBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsCssBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool SameNoCaseAscii(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != lower[i]) return false;
  }
  return true;
}

const StyleProperty* FindStyleProperty(std::string_view name) {
  for (const StyleProperty& p : kStyleProperties) {
    if (SameNoCaseAscii(name, p.name)) return &p;
  }
  return nullptr;
}

// The units of a length: pixels each, or a factor of the font size.
struct CssUnit {
  std::string_view unit;
  double pixels;  // 0: a factor of the font size instead
  double factor;
};
constexpr CssUnit kCssUnits[] = {{"px", 1, 0},         {"pt", 4.0 / 3, 0},    {"pc", 16, 0},         {"in", 96, 0},
                                 {"cm", 96 / 2.54, 0}, {"mm", 9.6 / 2.54, 0}, {"q", 2.4 / 2.54, 0}, {"rem", 16, 0},
                                 {"em", 0, 1},         {"ex", 0, 0.5},        {"ch", 0, 0.5}};

// A number with its unit ("" or "%" or letters), as the rule lets it be.
bool NumberAllowed(double number, std::string_view unit, const StyleNumbers& rule) {
  if (number < 0 && !rule.negative) return false;
  if (!rule.bounded) return true;
  const double size = number < 0 ? -number : number;
  if (unit.empty()) return rule.unitlessFactor ? size <= rule.maxFactor : size <= rule.maxPixels;
  if (unit == "%") {
    switch (rule.percent) {
      case Percent::kOfFont: return size / 100 <= rule.maxFactor;
      case Percent::kUpToWhole: return size <= 100;
      case Percent::kRefused: return false;
    }
  }
  for (const CssUnit& u : kCssUnits) {
    if (!SameNoCaseAscii(unit, u.unit)) continue;
    return u.pixels > 0 ? size * u.pixels <= rule.maxPixels : size * u.factor <= rule.maxFactor;
  }
  return false;  // viewport units and the like (sizes of the window), or an exponent
}

// Reads a number at v[i] (a sign, digits, a point, digits) and its unit
// (an exponent, "1e4px", reads as a unit that no bound knows); false for no
// number.
bool ReadCssNumber(std::string_view v, size_t& i, double& number, std::string_view& unit) {
  size_t k = i;
  bool minus = false;
  if (k < v.size() && (v[k] == '+' || v[k] == '-')) minus = v[k++] == '-';
  const size_t digits = k;
  double value = 0;
  while (k < v.size() && IsDigitChar(v[k])) value = value * 10 + (v[k++] - '0');
  if (k < v.size() && v[k] == '.' && k + 1 < v.size() && IsDigitChar(v[k + 1])) {
    double scale = 0.1;
    for (++k; k < v.size() && IsDigitChar(v[k]); ++k, scale /= 10) value += (v[k] - '0') * scale;
  }
  if (k == digits) return false;
  const size_t unitStart = k;
  if (k < v.size() && v[k] == '%') {
    ++k;
  } else {
    while (k < v.size() && IsCssNameChar(v[k])) ++k;
  }
  number = minus ? -value : value;
  unit = v.substr(unitStart, k - unitStart);
  i = k;
  return true;
}

// A colour function's arguments from v[i] (behind its "(") through its ")":
// numbers, units, commas, slashes and keywords ("none"), nothing nested.
bool ReadColourArguments(std::string_view v, size_t& i) {
  for (; i < v.size(); ++i) {
    const char c = v[i];
    if (c == ')') {
      ++i;
      return true;
    }
    if (!(IsCssBlank(c) || IsCssNameChar(c) || c == '.' || c == '%' || c == ',' || c == '/' || c == '+')) return false;
  }
  return false;
}

bool IsAllowedStyleValue(std::string_view v, const StyleNumbers& rule, bool fontSize) {
  bool any = false;
  size_t i = 0;
  while (i < v.size()) {
    const char c = v[i];
    if (IsCssBlank(c) || c == ',' || c == '/') {
      ++i;
      continue;
    }
    any = true;
    if (c == '!') {
      // "!important" ends the value.
      return SameNoCaseAscii(TrimCss(v.substr(i + 1)), "important");
    }
    if (c == '"' || c == '\'') {
      const size_t close = v.find(c, i + 1);
      if (close == std::string_view::npos || v.substr(i, close - i).find('\n') != std::string_view::npos) return false;
      i = close + 1;
      continue;
    }
    if (c == '#') {
      const size_t start = ++i;
      while (i < v.size() && IsCssNameChar(v[i])) ++i;
      if (i == start) return false;
      continue;
    }
    double number = 0;
    std::string_view unit;
    if (IsDigitChar(c) || c == '.' || ((c == '+' || c == '-') && i + 1 < v.size() &&
                                       (IsDigitChar(v[i + 1]) || v[i + 1] == '.'))) {
      if (!ReadCssNumber(v, i, number, unit) || !NumberAllowed(number, unit, rule)) return false;
      continue;
    }
    if (!IsCssNameChar(c) || IsDigitChar(c)) return false;
    const size_t start = i;
    while (i < v.size() && IsCssNameChar(v[i])) ++i;
    const std::string_view word = v.substr(start, i - start);
    if (i < v.size() && v[i] == '(') {
      bool colour = false;
      for (std::string_view f : kStyleFunctions) colour = colour || SameNoCaseAscii(word, f);
      ++i;
      if (!colour || !ReadColourArguments(v, i)) return false;
      continue;
    }
    // A size that grows with every element it is nested in.
    if (fontSize && SameNoCaseAscii(word, "larger")) return false;
  }
  return any;
}

bool IsSpacing(const StyleProperty& p) { return p.name == "letter-spacing" || p.name == "word-spacing"; }

// What the page's own sheet holds a link and its content to (display,
// floats, box sizes, edges and spacing): an "!important" of the data would
// win over the sheet's.
bool IsHeldByPage(const StyleProperty& p) {
  return p.numbers == &kMargin || p.numbers == &kEdge || p.numbers == &kWidth || p.numbers == &kHeight ||
         IsSpacing(p) || p.name == "display" || p.name == "float";
}

// The position of a value's "!" outside its strings; npos for none.
size_t BangAt(std::string_view v) {
  char quote = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    if (quote != 0) {
      if (v[i] == quote) quote = 0;
    } else if (v[i] == '"' || v[i] == '\'') {
      quote = v[i];
    } else if (v[i] == '!') {
      return i;
    }
  }
  return std::string_view::npos;
}

// One declaration ("name: value", no ";") as the allow-list keeps it, on
// the box given. dropFrom: where the "!important" to drop begins, npos for
// none.
bool IsAllowedDeclaration(std::string_view declaration, StyledBox box, size_t& dropFrom) {
  dropFrom = std::string_view::npos;
  const size_t colon = declaration.find(':');
  if (colon == std::string_view::npos) return false;
  const StyleProperty* property = FindStyleProperty(TrimCss(declaration.substr(0, colon)));
  if (property == nullptr) return false;
  const StyleNumbers* numbers = property->numbers;
  if (box == StyledBox::kLink && numbers == &kEdge) numbers = &kLinkEdge;
  if (box == StyledBox::kLink && IsSpacing(*property)) numbers = &kLinkSpacing;
  const std::string_view value = declaration.substr(colon + 1);
  if (!IsAllowedStyleValue(value, *numbers, property->name == "font-size")) return false;
  if (IsHeldByPage(*property)) {
    const size_t bang = BangAt(value);
    if (bang != std::string_view::npos) dropFrom = colon + 1 + bang;
  }
  return true;
}

// Each declaration of a style: it ends at a ";" outside its strings (a line
// break ends a string, as the browser reads it) or at the style's end;
// each(start, end), end at its ";" or the style's end.
template <class Each>
void ForEachDeclaration(std::string_view v, Each&& each) {
  size_t start = 0;
  char quote = 0;
  for (size_t i = 0; i <= v.size(); ++i) {
    const char c = i < v.size() ? v[i] : ';';
    if (quote != 0) {
      if (c == quote || c == '\n') quote = 0;
      if (i < v.size()) continue;
    } else if (c == '"' || c == '\'') {
      quote = c;
      continue;
    }
    if (c != ';') continue;
    each(start, i);
    start = i + 1;
  }
}

void NormalizeCssLineBreaks(std::string& text) {
  if (text.find_first_of("\r\f") == std::string::npos) return;
  size_t out = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // the LF stands for both
    text[out++] = c == '\r' || c == '\f' ? '\n' : c;
  }
  text.resize(out);
}

}  // namespace

void AppendSafeStyle(std::string_view value, std::string& kept, StyledBox box) {
  std::string decoded;
  DecodeAttributeAsBrowser(value, decoded);
  // The browser's CSS reads a CR, a CR LF and an FF each as one line break
  // (a reference such as "&#13;" leaves a bare CR), and a line break ends a
  // quoted string: the style is judged, and kept, as it reads it.
  NormalizeCssLineBreaks(decoded);
  const std::string_view v = decoded;
  if (v.find('\\') != std::string_view::npos || v.find("/*") != std::string_view::npos) return;
  // Declarations end at a ";" outside quotes; each is kept with its ";".
  ForEachDeclaration(v, [&](size_t start, size_t end) {
    const std::string_view declaration = v.substr(start, end - start);
    size_t dropFrom = std::string_view::npos;
    if (!TrimCss(declaration).empty() && !IsAllowedDeclaration(declaration, box, dropFrom)) return;
    if (dropFrom == std::string_view::npos) {
      kept.append(v.substr(start, std::min(end + 1, v.size()) - start));
    } else {
      kept.append(declaration.substr(0, dropFrom));
      if (end < v.size()) kept += ';';
    }
  });
}

namespace {

// The size one font-size value (or the size of a font shorthand, where a
// number without unit is a weight) gives, as the browser reads it.
std::optional<CssFontSize> ReadFontSizeValue(std::string_view v, bool shorthand) {
  // The keywords at the browser's default size of 16 px.
  static constexpr std::pair<std::string_view, double> kKeywords[] = {
      {"xx-small", 9}, {"x-small", 10}, {"small", 13}, {"medium", 16}, {"large", 18},
      {"x-large", 24}, {"xx-large", 32}, {"xxx-large", 48}, {"initial", 16}};
  for (const auto& [word, pixels] : kKeywords) {
    if (SameNoCaseAscii(v, word)) return CssFontSize{false, pixels};
  }
  if (SameNoCaseAscii(v, "larger")) return CssFontSize{true, 1.2};
  if (SameNoCaseAscii(v, "smaller")) return CssFontSize{true, 1 / 1.2};
  size_t i = 0;
  double number = 0;
  std::string_view unit;
  if (!ReadCssNumber(v, i, number, unit) || i != v.size() || number < 0) return std::nullopt;
  if (unit == "%") return CssFontSize{true, number / 100};
  // A number alone is pixels in quirks mode.
  if (unit.empty()) return shorthand ? std::nullopt : std::optional<CssFontSize>(CssFontSize{false, number});
  for (const CssUnit& u : kCssUnits) {
    if (!SameNoCaseAscii(unit, u.unit)) continue;
    // ex and ch measure a letter, a little over half of the font's size.
    if (u.pixels == 0) return CssFontSize{true, number * (u.factor < 1 ? 0.6 : u.factor)};
    return CssFontSize{false, number * u.pixels};
  }
  return std::nullopt;
}

}  // namespace

std::optional<CssFontSize> StyleFontSize(std::string_view style) {
  std::optional<CssFontSize> size;
  ForEachDeclaration(style, [&](size_t start, size_t end) {
    const std::string_view declaration = style.substr(start, end - start);
    const size_t colon = declaration.find(':');
    if (colon == std::string_view::npos) return;
    const std::string_view name = TrimCss(declaration.substr(0, colon));
    std::string_view value = declaration.substr(colon + 1);
    if (const size_t bang = BangAt(value); bang != std::string_view::npos) value = value.substr(0, bang);
    value = TrimCss(value);
    if (SameNoCaseAscii(name, "font-size")) {
      if (const std::optional<CssFontSize> read = ReadFontSizeValue(value, false)) size = read;
    } else if (SameNoCaseAscii(name, "font")) {
      // The first word that is a size ("bold 130%/150% Arial": its line
      // height after the "/").
      while (!value.empty()) {
        const size_t blank = std::min(value.find_first_of(" \t\n\r\f"), value.size());
        const std::string_view word = value.substr(0, blank);
        value = TrimCss(value.substr(blank));
        if (const std::optional<CssFontSize> read = ReadFontSizeValue(word.substr(0, word.find('/')), true)) {
          size = read;
          break;
        }
      }
    }
  });
  return size;
}

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsAsciiAlnum(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

void AppendPercentByte(unsigned char c, std::string& out) {
  out.push_back('%');
  out.push_back(kHexDigits[c >> 4]);
  out.push_back(kHexDigits[c & 15]);
}

}  // namespace

std::string InstalledFileUrl(std::string_view path) {
  // The page opens what it links, and the browser's open of a pipe would
  // wait for ever (the viewer then cannot even end).
  if (!platform::IsRegularFileOrMissing(std::string(path))) return std::string();
  std::string url = "file://";
  for (char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    const bool keep = IsAsciiAlnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~';
    if (keep) {
      url.push_back(ch);
    } else {
      AppendPercentByte(c, url);
    }
  }
  return url;
}

bool MayLeaveFolder(std::string_view path) {
  std::string decoded;
  DecodeAttributeAsBrowser(path, decoded);
  for (char& c : decoded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return decoded.find("..") != std::string::npos || decoded.find("%2e") != std::string::npos;
}

void AppendEntryLinkLocator(std::string_view bytes, std::string& out) {
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsAsciiAlnum(c) || c == '-') {
      out.push_back(ch);
    } else {
      // "%25" is the browser's "%": the dispatcher is handed "%XX".
      out += "%25";
      out.push_back(kHexDigits[c >> 4]);
      out.push_back(kHexDigits[c & 15]);
    }
  }
}

std::string DecodeEntryLinkLocator(std::string_view locator) {
  std::string out;
  out.reserve(locator.size());
  for (size_t i = 0; i < locator.size(); ++i) {
    const int high = locator[i] == '%' && i + 2 < locator.size() ? HexDigitValue(locator[i + 1]) : -1;
    const int low = high >= 0 ? HexDigitValue(locator[i + 2]) : -1;
    if (low >= 0) {
      out.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else {
      out.push_back(locator[i]);
    }
  }
  return out;
}

bool IsWebUrl(std::string_view url) {
  const std::string_view u = Trim(url);
  return StartsWithNoCase(u, "http://") || StartsWithNoCase(u, "https://");
}

void AppendWebLink(std::string_view url, std::string_view labelHtml, std::string& out) {
  if (!IsWebUrl(url)) {
    out.append(labelHtml);
    return;
  }
  out.append("<a href=\"");
  AppendEscapedHtml(Trim(url), out);
  out.append("\">");
  out.append(labelHtml);
  out.append("</a>");
}
