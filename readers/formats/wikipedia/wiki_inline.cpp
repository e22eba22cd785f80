// The passes of the page renderer that work on the page text as one string:
// quotes, internal links, templates, redirect keywords and external links.
// Each builds a new text in one walk: a replacement never shifts the rest
// of the text, so a page of any size costs time in proportion to it.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "common/html_escape.h"
#include "readers/formats/wikipedia/wikipedia_dump.h"

namespace {

// ---- Quotes ----------------------------------------------------------------

// Runs pair in order of appearance; the search after a pair goes on behind
// its closing run.
void PairRuns(const std::string& in, std::string_view run, std::string_view open,
              std::string_view close, std::string& out) {
  out.clear();
  size_t pos = 0;
  for (;;) {
    const size_t a = in.find(run, pos);
    if (a == std::string::npos) break;
    const size_t b = in.find(run, a + run.size());
    if (b == std::string::npos) break;
    out.append(in, pos, a - pos);
    out += open;
    out.append(in, a + run.size(), b - a - run.size());
    out += close;
    pos = b + run.size();
  }
  out.append(in, pos, std::string::npos);
}

// ---- Double brackets and braces ------------------------------------------------

// Walks the text for "[[" ... "]]" (or "{{" ... "}}") spans, innermost
// first, and hands each span, both pairs included, to `rule`, whose
// replacement takes its place. The walk goes on at the replacement's first
// byte. Everything before a span's start is final when the span closes, so
// the text is built in `out`, with the open pairs' positions on a stack.
// Of a replacement, the walk only has to see again what begins at its first
// bracket byte: that part goes back in front of the text not walked yet
// (`back`, held reversed). Replacements rarely hold a bracket byte, so the
// walk stays a single pass in practice.
template <typename Rule>
void ReplaceSpans(std::string& text, char openChar, char closeChar, Rule rule) {
  if (text.find(openChar) == std::string::npos) return;
  std::string out;
  out.reserve(text.size());
  std::vector<size_t> starts;
  std::string replacement;
  std::string back;  // bytes to walk before text[i], the next one last
  const size_t n = text.size();
  size_t i = 0;
  auto at = [&](size_t k) -> int {  // byte k of what is left to walk, -1 past the end
    if (k < back.size()) return static_cast<unsigned char>(back[back.size() - 1 - k]);
    k -= back.size();
    return i + k < n ? static_cast<unsigned char>(text[i + k]) : -1;
  };
  auto advance = [&](size_t count) {
    for (; count > 0; --count) {
      if (!back.empty()) back.pop_back();
      else ++i;
    }
  };
  const int open = static_cast<unsigned char>(openChar);
  const int close = static_cast<unsigned char>(closeChar);
  auto isBracket = [&](char c) { return c == openChar || c == closeChar; };
  while (!back.empty() || i < n) {
    if (back.empty()) {
      // Plain text up to the next bracket byte goes over in one piece.
      size_t next = i;
      while (next < n && !isBracket(text[next])) ++next;
      out.append(text, i, next - i);
      i = next;
      if (i >= n) break;
    }
    const int c0 = at(0);
    const int c1 = at(1);
    if (c0 == open && c1 == open) {
      starts.push_back(out.size());
      out += openChar;
      out += openChar;
      advance(2);
    } else if (c0 == close && c1 == close) {
      advance(2);
      out += closeChar;
      out += closeChar;
      if (starts.empty()) continue;
      const size_t start = starts.back();
      starts.pop_back();
      replacement.clear();
      rule(std::string_view(out).substr(start), replacement);
      out.resize(start);
      const size_t again = static_cast<size_t>(
          std::find_if(replacement.begin(), replacement.end(), isBracket) - replacement.begin());
      if (again == replacement.size()) {
        out += replacement;
      } else {
        out.append(replacement, 0, again);
        back.append(replacement.rbegin(), replacement.rend() - static_cast<std::ptrdiff_t>(again));
      }
    } else {
      out += static_cast<char>(c0);
      advance(1);
    }
  }
  text = std::move(out);
}

void InternalLinkRule(std::string_view span, std::string& out) {
  const std::string_view inner = span.substr(2, span.size() - 4);
  if (inner.find(':') != std::string_view::npos) return;  // categories, files, other languages...
  const size_t bar = inner.find('|');
  out.append(bar == std::string_view::npos ? inner : inner.substr(bar + 1));
}

void TemplateRule(std::string_view span, std::string& out) {
  constexpr std::string_view kEra = "{{和暦";
  constexpr std::string_view kEraSpaced = "{{ 和暦";
  constexpr std::string_view kIndent = "{{Indent|";
  if (span.starts_with(kEra) || span.starts_with(kEraSpaced)) {
    const size_t bar = span.find('|');
    if (bar == std::string_view::npos) {
      out = " ";
    } else {
      // The parameters without the closing braces, then the year's "年".
      out.append(span.substr(bar + 1, span.size() - bar - 1 - 2));
      out += "年";
    }
  } else if (span.starts_with(kIndent)) {
    out = "<blockquote>";
    out.append(span.substr(kIndent.size(), span.size() - kIndent.size() - 2));
    out += "</blockquote>";
  } else if (span.size() == 7) {
    const std::string code(span.substr(2, 3));
    if (!CVRWikipediaDump::CountryName(code.c_str(), out)) out = " ";
  } else {
    out = " ";
  }
}

// ---- External links ------------------------------------------------------------

constexpr std::string_view kNoLabel = "外部リンク";

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The addresses the wiki itself makes a link of: a web address, its scheme
// in any letter case, or one without a scheme ("//host/...", which the
// wiki's own pages read as https).
constexpr std::string_view kWebPrefixes[] = {"http:", "https:", "ftp:", "mailto:", "//"};
constexpr size_t kLongestWebPrefix = [] {
  size_t longest = 0;
  for (std::string_view prefix : kWebPrefixes) longest = std::max(longest, prefix.size());
  return longest;
}();

// head: the first bytes of a bracketed text (as many as the longest prefix
// has, or all it holds).
bool BeginsWithWebAddress(std::string_view head) {
  for (std::string_view prefix : kWebPrefixes) {
    if (head.size() < prefix.size()) continue;
    size_t k = 0;
    while (k < prefix.size() && Lower(head[k]) == prefix[k]) ++k;
    if (k == prefix.size()) return true;
  }
  return false;
}

}  // namespace

void CVRWikipediaDump::ConvertQuotes(std::string& text) {
  if (text.find("''") == std::string::npos) return;
  std::string out;
  PairRuns(text, "'''''", "<i><b>", "</b></i>", out);
  PairRuns(out, "'''", "<b>", "</b>", text);
  PairRuns(text, "''", "<i>", "</i>", out);
  text = std::move(out);
}

void CVRWikipediaDump::FlattenInternalLinks(std::string& text) {
  ReplaceSpans(text, '[', ']', InternalLinkRule);
}

void CVRWikipediaDump::ConvertTemplates(std::string& text) {
  ReplaceSpans(text, '{', '}', TemplateRule);
}

void CVRWikipediaDump::ReplaceRedirectMarkers(std::string& text) {
  // The arrow holds no byte of any keyword, so no replacement makes a new one.
  for (std::string_view keyword : {"#REDIRECT", "#redirect", "#Redirect", "#転送"}) {
    size_t at = text.find(keyword);
    if (at == std::string::npos) continue;
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    for (; at != std::string::npos; at = text.find(keyword, pos)) {
      out.append(text, pos, at - pos);
      out += "→";
      pos = at + keyword.size();
    }
    out.append(text, pos, std::string::npos);
    text = std::move(out);
  }
}

// Each "[" up to the next "]" whose text begins with a web address becomes
// an anchor, and the search for the next "[" starts again at the text's
// first byte; any other "[" stays as text (with its text and "]"), and the
// search goes on behind it. So the label of the anchor just made (and its
// "</a>") may still be cut by the next link; the anchor's opening tag never
// is. That label is kept in `label` (from `from` on) until a later link or
// the end settles it; everything in `out` is final. A "[" that stays
// consumes no "]", so the first "]" ahead is kept, not looked for again.
void CVRWikipediaDump::ConvertExternalLinks(std::string& text) {
  if (text.find('[') == std::string::npos) return;
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  std::string label;
  size_t from = 0;
  size_t i = 0;  // the text not walked yet
  size_t close = 0;  // the first "]" at or after i, once looked for
  std::string address;
  std::string head;
  for (;;) {
    // The first "[": in the pending label, else in the text.
    const size_t inLabel = label.find('[', from);
    size_t open = std::string::npos;
    if (inLabel == std::string::npos) {
      out.append(label, from, std::string::npos);
      label.clear();
      from = 0;
      open = text.find('[', i);
      if (open == std::string::npos) break;
      out.append(text, i, open - i);
      i = open + 1;
    }
    // The first "]" after it; labels hold none.
    if (close < i) close = text.find(']', i);
    if (close == std::string::npos) {
      if (inLabel == std::string::npos) i = open;
      break;
    }
    // The inner text: the rest of the label after its "[" (when the "[" is
    // there), then the text up to the "]".
    const std::string_view rest(text.data() + i, close - i);
    head.clear();
    if (inLabel != std::string::npos) head.assign(label, inLabel + 1, kLongestWebPrefix);
    head.append(rest.substr(0, kLongestWebPrefix - head.size()));
    if (!BeginsWithWebAddress(head)) {
      // Shown as the wiki shows it: the walk goes on behind the "[".
      if (inLabel == std::string::npos) {
        out += '[';
      } else {
        out.append(label, from, inLabel + 1 - from);
        from = inLabel + 1;
      }
      continue;
    }
    // The address ends at its first space, and the label is what follows it.
    address.clear();
    bool spaced = false;
    if (inLabel != std::string::npos) {
      out.append(label, from, inLabel - from);
      const size_t space = label.find(' ', inLabel + 1);
      if (space != std::string::npos) {
        address.assign(label, inLabel + 1, space - inLabel - 1);
        from = space + 1;  // the label goes on from here, in place
        label.append(rest);
        spaced = true;
      } else {
        address.assign(label, inLabel + 1, std::string::npos);
      }
    }
    if (!spaced) {
      const size_t space = rest.find(' ');
      address.append(rest.substr(0, space));
      label.clear();
      from = 0;
      if (space == std::string_view::npos) {
        label = kNoLabel;
      } else {
        label.assign(rest.substr(space + 1));
      }
    }
    i = close + 1;
    // A restored section in an attribute could end it: the address keeps no
    // marker. An address without a scheme is the wiki's https one (in the
    // page, a file, it would name a file of a host).
    out += "<a href=\"";
    if (address.starts_with("//")) out += "https:";
    AppendEscapedHtml(RemoveWikiMarkers(address), out);
    out += "\">";
    label += "</a>";
    if (from > 4096 && from > label.size() / 2) {
      label.erase(0, from);
      from = 0;
    }
  }
  if (from < label.size()) out.append(label, from, std::string::npos);
  if (i < text.size()) out.append(text, i, std::string::npos);
  text = std::move(out);
}
