// The tokens of one entry as views into its text, and the cursor the title
// renderers walk them with. The cut is TokenizeMarkup's (no byte dropped): a
// tag runs from "<" to the next ">", text lies between tags, a ">" in text
// ends its token, and a CR or CR LF right after a tag's ">" is a token of its
// own. Nothing is copied.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "common/markup.h"

// A cursor over tokens. The current token is the one being handled; the
// loop of a renderer calls Next() after each. Nothing moves past the last
// token: once at the end, every move stays there and current() is empty.
class IdmTokenCursor {
 public:
  explicit IdmTokenCursor(std::span<const std::string_view> tokens) : tokens_(tokens) {}

  bool AtEnd() const { return pos_ >= tokens_.size(); }
  size_t position() const { return pos_; }
  size_t size() const { return tokens_.size(); }
  std::string_view current() const { return AtEnd() ? std::string_view() : tokens_[pos_]; }
  // The k-th token after the current one (peek(0) is the current one);
  // empty past the end.
  std::string_view peek(size_t k) const {
    return k < tokens_.size() - std::min(pos_, tokens_.size()) ? tokens_[pos_ + k]
                                                               : std::string_view();
  }
  void Next() {
    if (!AtEnd()) ++pos_;
  }
  // Skips the tokens after the current one up to the first whose whole text
  // is `text`, which becomes the current one (so the loop goes on after
  // it). False when none follows: the cursor is then at the end.
  bool SkipTo(std::string_view text);
  // SkipTo, to the first token that begins with `prefix`.
  bool SkipToPrefix(std::string_view prefix);
  // SkipTo("</" + name + ">").
  bool SkipToClose(std::string_view name);
  // Moves so that the next token the loop takes is the first one after the
  // current one whose whole text is `text`. False when none follows: the
  // cursor is then at the end.
  bool StartAt(std::string_view text);

 private:
  std::span<const std::string_view> tokens_;
  size_t pos_ = 0;
};
