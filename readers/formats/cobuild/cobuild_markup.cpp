#include "readers/formats/cobuild/cobuild_markup.h"

#include <algorithm>

namespace cobuild {
namespace {

constexpr EscapeCode kNoStyle = static_cast<EscapeCode>(0);

// One pass over a text. Positions past the end read as "no character", so
// look-aheads never leave the text; a rule that jumps past the end ends the
// walk.
class MarkupWalk {
 public:
  MarkupWalk(std::string_view text, const std::vector<uint32_t>* sounds, EscapeTextWriter& out)
      : t_(text), sounds_(sounds), out_(out) {}

  void Run() {
    size_t k = 0;
    while (k < t_.size() && !out_.overflowed()) {
      const char c = t_[k];
      if (c == '<') {
        k = Tag(k);
      } else if (c == '>') {
        CloseStyle();
        ++k;
      } else {
        // A run of plain characters goes out in one write.
        const size_t end = std::min(t_.find_first_of("<>", k), t_.size());
        out_.Text(t_.substr(k, end - k));
        k = end;
      }
    }
    // Styles the text did not close stay open: nothing is added for them.
  }

 private:
  char At(size_t i) const { return i < t_.size() ? t_[i] : '\0'; }
  bool HasAt(size_t i, std::string_view word) const {
    return i <= t_.size() && t_.substr(i).starts_with(word);
  }
  // Just after the first ">" at or after `from`; the end of the text when
  // there is none.
  size_t AfterNextClose(size_t from) const {
    if (from >= t_.size()) return t_.size();
    const size_t gt = t_.find('>', from);
    return gt == std::string_view::npos ? t_.size() : gt + 1;
  }

  // A ">" that no tag took: ends the innermost style still open.
  void CloseStyle() {
    if (!styles_.empty()) {
      out_.Escape(styles_.back());
      styles_.pop_back();
    }
    reopen_ = kNoStyle;
  }

  void OpenStyle(EscapeCode start, EscapeCode end) {
    out_.Escape(start);
    styles_.push_back(end);
    reopen_ = start;
  }

  // A sound reference for the tag's letter, when the table has that entry.
  void Sound(char letter) {
    if (!sounds_ || letter < 'a') return;
    const size_t n = static_cast<size_t>(letter - 'a');
    if (n >= sounds_->size()) return;
    const uint32_t number = (*sounds_)[n];
    const char data[4] = {static_cast<char>(number & 0xFF), static_cast<char>(number >> 8 & 0xFF),
                          static_cast<char>(number >> 16 & 0xFF),
                          static_cast<char>(number >> 24 & 0xFF)};
    out_.Escape(ESC_SOUND_IN);
    out_.Reference(ESC_SOUND_OUT, kSoundKind, std::string_view(data, 4));
  }

  // The tag that starts at p; returns where the walk goes on.
  size_t Tag(size_t p) {
    const char c1 = At(p + 1);
    const char c2 = At(p + 2);
    // Sound tags: a "z" tag may be followed by a strength word, an "A" or
    // "B" tag by a strength tag; both are dropped with the tag.
    if (c1 == 'z') {
      Sound(c2);
      if (HasAt(p + 4, "WEAK")) return p + 8;
      if (HasAt(p + 4, "STRONG")) return p + 10;
      return p + 4;
    }
    if ((c1 == 'B' || c1 == 'A') && c2 != '>') {
      Sound(c2);
      if (HasAt(p + 4, "<w.WEAK>")) return p + 12;
      if (HasAt(p + 4, "<w.STRONG>")) return p + 14;
      return p + 4;
    }
    switch (c1) {
      case 'e': case 'f': case 'A': case 'x': case 'B': case 'b':
        OpenStyle(ESC_BOLD_IN, ESC_BOLD_OUT);
        return p + 3;
      default:
        break;
    }
    if (HasAt(p + 1, "inferior")) return p + 10;
    switch (c1) {
      case '/':
        return AfterNextClose(p + 1);
      case 'i': case 'u': case 'v':
        // The content stays; the tag's ">" ends whatever style is open.
        return p + 3;
      case 'g':
        OpenStyle(ESC_ITALIC_IN, ESC_ITALIC_OUT);
        return p + 3;
      case 'o':
        // Plain text inside a style: end the style now, and let this tag's
        // ">" start it again.
        if (!styles_.empty() && reopen_ != kNoStyle) {
          out_.Escape(styles_.back());
          styles_.push_back(reopen_);
        }
        reopen_ = kNoStyle;
        return p + 3;
      case 'c': case 'O':
        return Parenthesised(p);
      case 'D':
        if (c2 == 'W') return p + 4;
        break;
      case 'E':
        return p + 5;
      case 'l':
        // List items after the first are joined with ", ".
        if (c2 == 'i' && !listStarted_) out_.Text(", ");
        if (c2 == 'b') listStarted_ = true;
        if (c2 == 'i') listStarted_ = false;
        return p + 4;
      case '.':
        if (c2 == '!') return AfterNextClose(p + 2);
        return Literal(p);
      case 'h':
        out_.Text("-");
        return p + 3;
      default:
        break;
    }
    if (c1 == 'S' && c2 != '.') {
      out_.Text("[?]");
      return AfterNextClose(p + 1);
    }
    if (c1 == 'p' && c2 == '.') return AfterBalancedClose(p + 3);
    if (c1 == 'q') return AfterNextClose(p + 1);
    if ((c1 == 'm' || c1 == 'n' || c1 == 'S') && c2 == '.') return AfterNextClose(p + 1);
    // Any other tag goes with its content.
    return AfterNextClose(p + 2);
  }

  // A "c" or "O" tag: its content in italics and parentheses, without
  // doubling parentheses that the text already has around the tag.
  size_t Parenthesised(size_t p) {
    out_.Escape(ESC_ITALIC_IN);
    if (p == 0 || t_[p - 1] != '(') out_.Text("(");
    const size_t from = std::min(p + 3, t_.size());
    const size_t gt = t_.find('>', from);
    size_t next = t_.size();
    if (gt == std::string_view::npos) {
      out_.Text(t_.substr(from));
    } else {
      out_.Text(t_.substr(from, gt - from));
      if (At(gt + 1) != ')') out_.Text(")");
      next = gt + 1;
    }
    out_.Escape(ESC_ITALIC_OUT);
    return next;
  }

  // A tag named ".": shown as it stands, from its "<" through its ">".
  size_t Literal(size_t p) {
    const size_t next = AfterNextClose(p + 2);
    out_.Text("<");
    out_.Text(t_.substr(p + 2, next - (p + 2)));
    return next;
  }

  // Just after the ">" that closes a tag whose content begins at `from`,
  // counting the tags nested in it; the end of the text when none does.
  size_t AfterBalancedClose(size_t from) const {
    int depth = 1;
    for (size_t j = from; j < t_.size(); ++j) {
      if (t_[j] == '<') ++depth;
      if (t_[j] == '>' && --depth == 0) return j + 1;
    }
    return t_.size();
  }

  std::string_view t_;
  const std::vector<uint32_t>* sounds_;
  EscapeTextWriter& out_;
  // The end code of each open style, innermost last.
  std::vector<EscapeCode> styles_;
  // The start code of the style opened last, until a ">" or an "o" tag.
  EscapeCode reopen_ = kNoStyle;
  bool listStarted_ = false;
};

}  // namespace

void ConvertMarkup(std::string_view text, const std::vector<uint32_t>* sounds, bool copyMarkup,
                   EscapeTextWriter& out) {
  if (copyMarkup) {
    out.Text(text);
    return;
  }
  MarkupWalk(text, sounds, out).Run();
}

}  // namespace cobuild
