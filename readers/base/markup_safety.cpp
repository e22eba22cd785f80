#include "readers/base/markup_safety.h"

#include <string>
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
    DecodeCharacterReferences(std::string(value), decoded);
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

bool IsLoadingStyle(std::string_view value) {
  std::string decoded;
  DecodeCharacterReferences(std::string(value), decoded);
  for (char& c : decoded) c = Lower(c);
  for (std::string_view bad : {"url(", "expression", "@import", "image-set(", "\\"}) {
    if (decoded.find(bad) != std::string::npos) return true;
  }
  return false;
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
  DecodeCharacterReferences(std::string(path), decoded);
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
