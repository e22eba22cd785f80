#include "readers/base/markup_safety.h"

#include <string>
#include <vector>

#include "common/html_escape.h"
#include "common/string_utils.h"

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

}  // namespace

bool ParseTag(std::string_view token, std::string_view& name, std::vector<TagAttribute>& attrs,
              bool& selfClosing) {
  if (token.size() < 2 || token.front() != '<' || token.back() != '>') return false;
  std::string_view body = token.substr(1, token.size() - 2);
  selfClosing = body.ends_with('/');
  if (selfClosing) body.remove_suffix(1);
  // The name ends at a blank or, as a browser reads it, at a "/" after its
  // first byte ("<img/src=x/onerror=f()>" has two attributes).
  size_t i = body.starts_with('/') ? 1 : 0;
  while (i < body.size() && !IsBlank(body[i]) && body[i] != '/') ++i;
  name = body.substr(0, i);
  while (i < body.size()) {
    while (i < body.size() && (IsBlank(body[i]) || body[i] == '/')) ++i;
    if (i >= body.size()) break;
    TagAttribute a;
    const size_t n0 = i;
    while (i < body.size() && !IsBlank(body[i]) && body[i] != '=' && body[i] != '/') ++i;
    if (i == n0) ++i;  // a stray "=": skip it
    a.name = body.substr(n0, i - n0);
    size_t j = i;
    while (j < body.size() && IsBlank(body[j])) ++j;
    if (j < body.size() && body[j] == '=') {
      ++j;
      while (j < body.size() && IsBlank(body[j])) ++j;
      a.hasValue = true;
      if (j < body.size() && (body[j] == '"' || body[j] == '\'')) {
        const char q = body[j];
        const size_t close = body.find(q, j + 1);
        const size_t end = close == std::string_view::npos ? body.size() : close;
        a.value = body.substr(j + 1, end - j - 1);
        a.quoted = true;
        a.unterminated = close == std::string_view::npos;
        i = close == std::string_view::npos ? body.size() : close + 1;
      } else {
        const size_t v0 = j;
        while (j < body.size() && !IsBlank(body[j])) ++j;
        a.value = body.substr(v0, j - v0);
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
