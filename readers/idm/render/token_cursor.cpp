/*
 * Forward scans that move the cursor to a matching token. Each starts at pos_ + 1, so the current
 * token is never matched, and a failed scan leaves pos_ at tokens_.size(), where later scans find
 * nothing.
 */
#include "readers/idm/render/token_cursor.h"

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

bool IdmTokenCursor::SkipToPrefix(std::string_view prefix) {
  for (size_t j = pos_ + 1; j < tokens_.size(); ++j) {
    if (tokens_[j].starts_with(prefix)) {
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
    // The 3 is the two bytes before the name plus the closing bracket, so name "a" needs a 4-byte
    // token.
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
      // One before the match, so the loop's Next() lands on it; j - 1 is never below the old pos_.
      pos_ = j - 1;
      return true;
    }
  }
  pos_ = tokens_.size();
  return false;
}
