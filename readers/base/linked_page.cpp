#include "readers/base/linked_page.h"

#include "dictionary/page_policy.h"
#include "readers/base/markup_filter.h"
#include "readers/base/markup_nesting.h"
#include "readers/base/markup_safety.h"

namespace {

// The text size of a page that sets none, px.
constexpr double kBrowserMediumFontPx = 16;

bool IsSheetBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSheetBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSheetBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Names, classes, ids, "*" and the combinators, nothing else.
bool IsPlainSelectorList(std::string_view selectors) {
  if (Trim(selectors).empty()) return false;
  for (char ch : selectors) {
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.' || c == '#' || c == '*' || c == ',' || c == '>' || c == '+' ||
                       c == '~' || IsSheetBlank(ch);
    if (!plain) return false;
  }
  return true;
}

// The sheet without its comments (an open one runs to the end).
std::string WithoutComments(std::string_view sheet) {
  std::string out;
  out.reserve(sheet.size());
  for (size_t i = 0; i < sheet.size();) {
    if (sheet.substr(i, 2) == "/*") {
      const size_t end = sheet.find("*/", i + 2);
      if (end == std::string_view::npos) break;
      out += ' ';
      i = end + 2;
      continue;
    }
    out += sheet[i++];
  }
  return out;
}

}  // namespace

void AppendSafeStyleSheet(std::string_view sheet, std::string& out) {
  const std::string text = WithoutComments(sheet);
  const std::string_view v = text;
  size_t i = 0;
  while (i < v.size()) {
    const size_t open = v.find('{', i);
    if (open == std::string_view::npos) return;
    const std::string_view prelude = v.substr(i, open - i);
    // The block's end: the "}" that closes it, blocks inside it (those of
    // an at-rule) counted.
    size_t close = open + 1;
    for (int depth = 1; close < v.size(); ++close) {
      if (v[close] == '{') ++depth;
      if (v[close] == '}' && --depth == 0) break;
    }
    const std::string_view block = v.substr(open + 1, std::min(close, v.size()) - open - 1);
    i = close + 1;
    // An at-rule (and what a ";" ended before this rule, "@import ...;")
    // goes whole, as does a rule of any other selector.
    const size_t semicolon = prelude.rfind(';');
    const std::string_view selectors = semicolon == std::string_view::npos ? prelude : prelude.substr(semicolon + 1);
    if (!IsPlainSelectorList(selectors) || block.find('{') != std::string_view::npos) continue;
    std::string kept;
    AppendSafeStyle(block, kept);
    // The kept text is read back as a style attribute reads it (its
    // references decoded): nothing of it may end the element or the rule.
    if (Trim(kept).empty() || kept.find_first_of("<>{}@\\") != std::string::npos) continue;
    out += Trim(selectors);
    out += " { ";
    out += Trim(kept);
    out += " }\n";
  }
}

void AppendLinkedPage(std::string_view titlePageText, std::string_view sheet, std::string_view body,
                      std::string& page) {
  page += "<?xml version=\"1.0\"?><html lang=\"ja\"><head>";
  page += "<meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\" />";
  AppendContentPolicyMeta(page);
  // The page's own elements, as on the composer's pages: the style, then the title.
  std::string rules;
  AppendSafeStyleSheet(sheet, rules);
  if (!rules.empty()) {
    page += "<style type=\"text/css\">\n";
    page += rules;
    page += "</style>";
  }
  page += "<title>";
  AppendTitleText(titlePageText, page);
  page += "</title></head><body>";
  // However the data nests, the page shows at once and its text at a
  // readable size. It sets no text size of its own: the browser's medium.
  AppendNestingBounded(body, PageNestingBounds(kBrowserMediumFontPx), page);
  page += kLinkSheet;
  page += "</body></html>\n";
}
