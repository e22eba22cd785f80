#include "readers/idm/render/token_cursor.h"


namespace {

// The bytes that end a run of ordinary bytes.
struct Stops {
  bool stop[256] = {};
  constexpr Stops() { stop[static_cast<unsigned char>('<')] = stop[static_cast<unsigned char>('>')] = true; }
};
constexpr Stops kStops;

}  // namespace

void TokenizeMarkupViews(std::string_view text, std::vector<std::string_view>& tokens) {
  const char* const base = text.data();
  const size_t n = text.size();
  size_t begin = 0;  // start of the token being gathered
  size_t i = 0;
  while (i < n) {
    while (i < n && !kStops.stop[static_cast<unsigned char>(base[i])]) ++i;
    if (i == n) break;
    if (base[i] == '<') {
      if (i > begin) tokens.emplace_back(base + begin, i - begin);
      begin = i++;
      continue;
    }
    // ">": ends the tag (or the text token that holds it).
    tokens.emplace_back(base + begin, i + 1 - begin);
    begin = ++i;
    if (i < n && base[i] == '\r') {
      const size_t len = (i + 1 < n && base[i + 1] == '\n') ? 2 : 1;
      tokens.emplace_back(base + i, len);
      i = begin = i + len;
    }
  }
  if (n > begin) tokens.emplace_back(base + begin, n - begin);
}

bool IdmTokenCursor::SkipTo(std::string_view text) {
  for (size_t j = pos_ + 1; j < tokens_.size(); ++j) {
    if (tokens_[j] == text) {
      pos_ = j;
      return true;
    }
  }
  pos_ = tokens_.size();
  return false;
}

bool IdmTokenCursor::SkipToClose(std::string_view name) {
  for (size_t j = pos_ + 1; j < tokens_.size(); ++j) {
    const std::string_view t = tokens_[j];
    if (t.size() == name.size() + 3 && t.starts_with("</") && t.back() == '>' &&
        t.substr(2, name.size()) == name) {
      pos_ = j;
      return true;
    }
  }
  pos_ = tokens_.size();
  return false;
}

bool IdmTokenCursor::StartAt(std::string_view text) {
  for (size_t j = pos_ + 1; j < tokens_.size(); ++j) {
    if (tokens_[j] == text) {
      pos_ = j - 1;
      return true;
    }
  }
  pos_ = tokens_.size();
  return false;
}
