#include "readers/formats/srd/srd_markup.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/japanese.h"
#include "readers/base/escape_text.h"
#include "readers/formats/srd/srd_fonts.h"

namespace {

using namespace std::string_view_literals;

// Where the read position goes after a line key.
enum class After : uint8_t {
  kNextLine,      // the line is dropped: through its line feed
  kEquals,        // through the first "=" after the key's first byte
  kEqualsParen,   // through "=", then on to the first "(" (read as text)
  kForward,       // a fixed number of bytes on
};

enum KeyFlag : uint8_t {
  kNone = 0,
  kKeyword = 1,      // ESC_KEYWORD_IN now, ESC_KEYWORD_OUT at the line feed
  kAlternates = 2,   // the next "|" drops the rest of its line
  kBlackSquare = 4,  // the Shift-JIS black square before the value
};

struct LineKey {
  std::string_view key;
  int indent;  // ESC_INDENT level, or -1 for none
  After after;
  uint8_t forward;
  uint8_t flags;
};

// The line keys after "RA" and "RN", in the order they are tried: a key
// that begins another comes before it ("J2E=END" before "J2E=", "TRSUB"
// before "TR"). A line that matches none is text from its first byte.
constexpr LineKey kLineKeys[] = {
    {"KEY"sv, -1, After::kNextLine, 0, kNone},
    {"RES1"sv, -1, After::kNextLine, 0, kNone},
    {"CMT"sv, -1, After::kNextLine, 0, kNone},
    {"SM"sv, -1, After::kNextLine, 0, kNone},
    {"J2E=END"sv, -1, After::kNextLine, 0, kNone},
    {"LOC"sv, -1, After::kNextLine, 0, kNone},
    {"EN"sv, -1, After::kEquals, 0, kKeyword | kAlternates},
    {"PR"sv, -1, After::kEquals, 0, kNone},
    // "SND" and "IMG" come here (media references).
    {"TRSUB"sv, 2, After::kEqualsParen, 0, kNone},
    {"TLSUB"sv, 2, After::kEquals, 0, kNone},
    {"TR"sv, 2, After::kEquals, 0, kNone},
    {"MN="sv, 2, After::kForward, 3, kNone},
    {"ET="sv, 2, After::kForward, 3, kNone},
    {"DR="sv, 2, After::kForward, 3, kAlternates},
    {"EX"sv, 3, After::kEquals, 0, kNone},
    {"NB"sv, 4, After::kEquals, 0, kNone},
    {"PS"sv, -1, After::kEquals, 0, kBlackSquare},
    {"TL="sv, 2, After::kForward, 3, kNone},
    {"J2E="sv, 2, After::kForward, 4, kNone},
    {"OT"sv, 4, After::kEquals, 0, kNone},
    {"SRC"sv, -1, After::kEquals, 0, kNone},
    {"ID="sv, -1, After::kForward, 3, kNone},
    {"IDSUB="sv, -1, After::kForward, 6, kNone},
    {"X="sv, -1, After::kForward, 2, kNone},
    {"D="sv, -1, After::kForward, 2, kNone},
    {"IF="sv, -1, After::kForward, 3, kNone},
    {"TQ="sv, -1, After::kForward, 3, kNone},
};
// Index in kLineKeys before which the media keys are tried.
constexpr size_t kMediaKeysAt = 8;

// What an inline tag does.
enum class TagAction : uint8_t {
  kEscape,    // write `code`
  kText,      // write `text`
  kNothing,
  kLink,      // ESC_LINK_IN; the next ":" begins the link's target
  kFontSet,   // font set `fontSet`, and `text` as ESC_HTML when not empty
};

struct Tag {
  std::string_view tag;
  TagAction action;
  EscapeCode code;
  std::string_view text;
  int fontSet;
};

constexpr Tag kTags[] = {
    {"<I>"sv, TagAction::kEscape, ESC_ITALIC_IN, {}, 0},
    {"</I>"sv, TagAction::kEscape, ESC_ITALIC_OUT, {}, 0},
    {"<B>"sv, TagAction::kEscape, ESC_BOLD_IN, {}, 0},
    {"</B>"sv, TagAction::kEscape, ESC_BOLD_OUT, {}, 0},
    {"<RUBY>"sv, TagAction::kText, ESC_END, "("sv, 0},
    {"</RUBY>"sv, TagAction::kText, ESC_END, ")"sv, 0},
    {"<SPO>"sv, TagAction::kNothing, ESC_END, {}, 0},
    {"</SPO>"sv, TagAction::kNothing, ESC_END, {}, 0},
    {"<SC>"sv, TagAction::kNothing, ESC_END, {}, 0},
    {"</SC>"sv, TagAction::kNothing, ESC_END, {}, 0},
    {"<SUP>"sv, TagAction::kEscape, ESC_SUP_IN, {}, 0},
    {"</SUP>"sv, TagAction::kEscape, ESC_SUP_OUT, {}, 0},
    {"<SUB>"sv, TagAction::kEscape, ESC_SUB_IN, {}, 0},
    {"</SUB>"sv, TagAction::kEscape, ESC_SUB_OUT, {}, 0},
    {"<DSR>"sv, TagAction::kNothing, ESC_END, {}, 0},
    {"</DSR>"sv, TagAction::kNothing, ESC_END, {}, 0},
    {"<SO>"sv, TagAction::kNothing, ESC_END, {}, 0},
    {"</SO>"sv, TagAction::kNothing, ESC_END, {}, 0},
    {"<OBJ>"sv, TagAction::kNothing, ESC_END, {}, 0},
    {"</OBJ>"sv, TagAction::kNothing, ESC_END, {}, 0},
    {"<HL>"sv, TagAction::kLink, ESC_LINK_IN, {}, 0},
    {"<G0>"sv, TagAction::kFontSet, ESC_END, {}, kSrdFontG0},
    {"<G1>"sv, TagAction::kFontSet, ESC_END, {}, kSrdFontG1},
    {"<G2>"sv, TagAction::kFontSet, ESC_END, {}, kSrdFontG2},
    {"<G3>"sv, TagAction::kFontSet, ESC_END, {}, kSrdFontG3},
    {"<G4>"sv, TagAction::kFontSet, ESC_END, {}, kSrdFontG4},
    {"<G5>"sv, TagAction::kFontSet, ESC_END, "<font size=\"-1\">"sv, kSrdFontG5},
    {"<G6>"sv, TagAction::kFontSet, ESC_END, {}, kSrdFontG6},
    {"<G99>"sv, TagAction::kFontSet, ESC_END, {}, kSrdFontG99},
    {"</G0>"sv, TagAction::kFontSet, ESC_END, {}, kSrdFontNone},
    {"</G1>"sv, TagAction::kFontSet, ESC_END, {}, kSrdFontNone},
    {"</G2>"sv, TagAction::kFontSet, ESC_END, {}, kSrdFontNone},
    {"</G3>"sv, TagAction::kFontSet, ESC_END, {}, kSrdFontNone},
    {"</G4>"sv, TagAction::kFontSet, ESC_END, {}, kSrdFontNone},
    {"</G5>"sv, TagAction::kFontSet, ESC_END, "</font>"sv, kSrdFontNone},
    {"</G6>"sv, TagAction::kFontSet, ESC_END, {}, kSrdFontNone},
    {"</G99>"sv, TagAction::kFontSet, ESC_END, {}, kSrdFontNone},
    // <FONT FACE="MS ゴシック"> and the same with a full-width "ＭＳ".
    {"<FONT FACE=\"MS \x83\x53\x83\x56\x83\x62\x83\x4E\">"sv, TagAction::kEscape, ESC_BOLD_IN, {}, 0},
    {"<FONT FACE=\"\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E\">"sv, TagAction::kEscape,
     ESC_BOLD_IN, {}, 0},
    {"</FONT>"sv, TagAction::kEscape, ESC_BOLD_OUT, {}, 0},
};

constexpr std::string_view kLinkEnd = "</HL>"sv;
constexpr size_t kSoundReference = 17;    // "SND", separator, 13-byte name
constexpr size_t kPictureReference = 21;  // "IMG", separator, 17-byte name
constexpr uint8_t kSoundKind = 0x1D;
constexpr uint8_t kPictureKind = 0x29;
constexpr uint8_t kLinkKind = 0x01;
constexpr size_t kMaxLinkTarget = 255;

// Bytes that are text as they stand in any line: not a line feed, no
// start of a reference, tag, link target or alternate, no zero (dropped)
// and no Shift-JIS lead byte (whose trail is checked).
constexpr auto kPlainText = [] {
  std::array<bool, 256> plain{};
  for (int c = 1; c < 256; ++c) plain[c] = !IsSjisLeadByte(static_cast<unsigned char>(c));
  for (char c : {'\n', '#', '<', ':', '|'}) plain[static_cast<unsigned char>(c)] = false;
  return plain;
}();

class Converter {
 public:
  Converter(ByteView in, char* out, size_t outSize, int edition,
            const std::vector<uint32_t>& anchors, SrdMarkupExtent extent)
      : p_(reinterpret_cast<const char*>(in.data())),
        n_(in.size()),
        w_(out, outSize),
        outSize_(outSize),
        edition_(edition),
        anchors_(anchors),
        firstLineOnly_(extent == SrdMarkupExtent::kFirstLine) {}

  SrdMarkupResult Run() {
    for (;;) {
      if (pos_ >= n_) {
        reachedEnd_ = true;
        break;
      }
      if (!Room()) break;
      const Next next = LineStart();
      if (next == Next::kStop) break;
      if (next == Next::kText && !TextOfLine()) break;
    }
    return SrdMarkupResult{w_.Finish(), reachedEnd_};
  }

 private:
  enum class Next { kLine, kText, kStop };

  bool Room() const { return !w_.overflowed() && w_.size() + kSrdMarkupReserve < outSize_; }

  // True when the input at the read position begins with `key`. A key cut
  // short by the end of the input does not match, but the answer could
  // change with more input.
  bool Match(std::string_view key) {
    const size_t left = n_ - pos_;
    if (left >= key.size()) return std::memcmp(p_ + pos_, key.data(), key.size()) == 0;
    if (std::memcmp(p_ + pos_, key.data(), left) == 0) reachedEnd_ = true;
    return false;
  }
  // Position of the first `c` at or after `from`, or n_ (the end reached).
  size_t Find(char c, size_t from) {
    if (from < n_) {
      if (const void* at = std::memchr(p_ + from, c, n_ - from)) {
        return static_cast<size_t>(static_cast<const char*>(at) - p_);
      }
    }
    reachedEnd_ = true;
    return n_;
  }
  size_t FindText(std::string_view s, size_t from) {
    const size_t at = std::string_view(p_, n_).find(s, from);
    if (at != std::string_view::npos) return at;
    reachedEnd_ = true;
    return n_;
  }
  // Moves past the first `c` after the key's first byte.
  void SkipThrough(char c) { pos_ = std::min(Find(c, pos_ + 1) + 1, n_); }
  void Forward(size_t k) {
    if (k > n_ - pos_) {
      reachedEnd_ = true;
      pos_ = n_;
    } else {
      pos_ += k;
    }
  }

  void Indent(int level) {
    const char e[4] = {0, static_cast<char>(ESC_INDENT), 0, static_cast<char>(level)};
    w_.Raw(std::string_view(e, 4));
  }
  void Utf16(char16_t unit) {
    const char e[4] = {0, static_cast<char>(ESC_UTF16), static_cast<char>(unit & 0xFF),
                       static_cast<char>(unit >> 8)};
    w_.Raw(std::string_view(e, 4));
  }

  Next LineStart() {
    if (Match("RA"sv)) {
      if (!firstRecordSeen_) {
        firstRecordSeen_ = true;
        SkipThrough('\n');
        return Next::kLine;
      }
      return Next::kStop;  // the next record
    }
    if (Match("RN"sv)) {
      Forward(3);
      const size_t lf = Find('\n', pos_);
      recordNumber_.append(p_ + pos_, lf - pos_);
      pos_ = std::min(lf + 1, n_);
      return Next::kLine;
    }
    // A key whose first byte differs does not match, and says nothing of
    // the input's end (the read position is before it).
    const char first = p_[pos_];
    for (size_t i = 0; i < std::size(kLineKeys); ++i) {
      if (i == kMediaKeysAt) {
        if (first == 'S' && Match("SND"sv)) return Sound();
        if (first == 'I' && Match("IMG"sv)) return Picture();
      }
      const LineKey& k = kLineKeys[i];
      if (k.key[0] != first || !Match(k.key)) continue;
      if (k.flags & kKeyword) {
        w_.Escape(ESC_KEYWORD_IN);
        keywordOpen_ = true;
      }
      if (k.flags & kAlternates) alternatesPending_ = true;
      if (k.flags & kBlackSquare) w_.Text("\x81\xA1"sv);
      if (k.indent >= 0) Indent(k.indent);
      switch (k.after) {
        case After::kNextLine:
          SkipThrough('\n');
          return Next::kLine;
        case After::kEquals:
          SkipThrough('=');
          break;
        case After::kEqualsParen:
          SkipThrough('=');
          pos_ = Find('(', pos_);
          break;
        case After::kForward:
          Forward(k.forward);
          break;
      }
      return Next::kText;
    }
    return Next::kText;
  }

  // A media reference of `size` bytes: the key, a separator and the name.
  // All of it is consumed; one cut short by the end of the input is none.
  bool TakeReference(size_t size, std::string_view& name) {
    if (n_ - pos_ < size) {
      reachedEnd_ = true;
      pos_ = n_;
      return false;
    }
    name = std::string_view(p_ + pos_ + 4, size - 4);
    pos_ += size;
    return true;
  }

  // "SND", a separator and a 13-byte name: an offset, a separator and a
  // length. A name of zeros (the separator aside) is no sound.
  Next Sound() {
    std::string_view name;
    if (!TakeReference(kSoundReference, name)) return Next::kText;
    bool any = false;
    for (size_t i = 0; i < name.size(); ++i) any = any || (i != 8 && name[i] != '0');
    if (any) {
      std::string e;
      e.append("\0"sv).push_back(static_cast<char>(ESC_SOUND_IN));
      e.append("\0"sv).push_back(static_cast<char>(ESC_SOUND_OUT));
      e.push_back(static_cast<char>(kSoundKind));
      e.push_back(static_cast<char>(name.size()));
      e.append(name);
      w_.Raw(e);  // all of it or nothing
    }
    return Next::kText;
  }

  // "IMG", a separator and a 17-byte name, shown under the label "図".
  Next Picture() {
    std::string_view name;
    if (!TakeReference(kPictureReference, name)) return Next::kText;
    std::string e;
    e.append("\0"sv).push_back(static_cast<char>(ESC_MEDIA_IN));
    e.append("\x90\x7D"sv);
    e.append("\0"sv).push_back(static_cast<char>(ESC_MEDIA_OUT));
    e.push_back(static_cast<char>(kPictureKind));
    e.push_back(static_cast<char>(name.size()));
    e.append(name);
    w_.Raw(e);
    return Next::kText;
  }

  // The text of a line; true at its line feed, false when the conversion ends.
  bool TextOfLine() {
    for (;;) {
      if (pos_ >= n_) {
        reachedEnd_ = true;
        return false;
      }
      if (!Room()) return false;
      if (anchor_ < anchors_.size() && pos_ >= anchors_[anchor_]) {
        if (anchors_[anchor_++] != 0) {
          w_.Escape(ESC_ANCHOR);
          anchoredLine_ = true;
        }
      }
      const auto c = static_cast<unsigned char>(p_[pos_]);
      if (c == '\n') {
        if (keywordOpen_) w_.Escape(ESC_KEYWORD_OUT);
        if (anchoredLine_) w_.Escape(ESC_ANCHOR_END);
        keywordOpen_ = anchoredLine_ = false;
        w_.Newline();
        if (firstLineOnly_) return false;
        Indent(0);
        ++pos_;
        return true;
      }
      if (c == '#') {
        if (!FontReference()) return false;
      } else if (c == '<') {
        if (!InlineTag()) return false;
      } else if (c == ':' && linkTargetPending_) {
        LinkTarget();
      } else if (c == '|' && alternatesPending_) {
        alternatesPending_ = false;
        pos_ = Find('\n', pos_);  // the line feed is handled next
      } else if (kPlainText[c]) {
        CopyPlainRun();
      } else {
        CopyCharacter(c);
      }
    }
  }

  // The plain text from the read position on, written at once as far as
  // steps of one byte would have gone: up to the next anchor still to
  // come (its step writes it), and no further into the output's reserve.
  void CopyPlainRun() {
    size_t limit = std::min(n_, pos_ + (outSize_ - kSrdMarkupReserve - w_.size()));
    if (anchor_ < anchors_.size()) {
      limit = std::min(limit, std::max<size_t>(anchors_[anchor_], pos_ + 1));
    }
    size_t end = pos_ + 1;
    while (end < limit && kPlainText[static_cast<unsigned char>(p_[end])]) ++end;
    w_.Text(std::string_view(p_ + pos_, end - pos_));
    pos_ = end;
  }

  // "#", two hexadecimal digits (read as the C library reads a number of
  // base 16 from two characters) and one byte that is not used.
  bool FontReference() {
    if (n_ - pos_ < 4) {
      reachedEnd_ = true;
      return false;
    }
    const char digits[3] = {p_[pos_ + 1], p_[pos_ + 2], 0};
    const auto code = static_cast<uint8_t>(std::strtol(digits, nullptr, 16) & 0xFF);
    char16_t units[2];
    const int count = SrdFontCharUnits(fontSet_, code, edition_, units);
    for (int i = 0; i < count; ++i) Utf16(units[i]);
    pos_ += 4;
    return true;
  }

  // A tag through its ">"; false when there is none.
  bool InlineTag() {
    const size_t gt = Find('>', pos_ + 1);
    if (gt >= n_) return false;
    const std::string_view tag(p_ + pos_, gt + 1 - pos_);
    pos_ = gt + 1;
    for (const Tag& t : kTags) {
      if (t.tag != tag) continue;
      switch (t.action) {
        case TagAction::kEscape:
          w_.Escape(t.code);
          break;
        case TagAction::kText:
          w_.Text(t.text);
          break;
        case TagAction::kNothing:
          break;
        case TagAction::kLink:
          w_.Escape(ESC_LINK_IN);
          linkTargetPending_ = true;
          break;
        case TagAction::kFontSet:
          if (!t.text.empty()) w_.Html(t.text);
          fontSet_ = t.fontSet;
          break;
      }
      return true;
    }
    // Any other tag is text, all of it or nothing.
    std::string text;
    for (char ch : tag) {
      if (ch != 0) text += ch;
    }
    w_.Text(text);
    return true;
  }

  // After the ":" of a link: its target up to "</HL>". "0:" at its start
  // stands for the number of the record being converted.
  void LinkTarget() {
    linkTargetPending_ = false;
    ++pos_;
    std::string target;
    if (Match("0:"sv)) {
      target = recordNumber_;
      target += ':';
      pos_ += 2;
    }
    const size_t end = FindText(kLinkEnd, pos_);
    for (size_t i = pos_; i < end && target.size() < kMaxLinkTarget; ++i) {
      target += p_[i] == '"' ? '?' : p_[i];
    }
    // The escape's length is one byte.
    if (target.size() > kMaxLinkTarget) target.resize(kMaxLinkTarget);
    pos_ = std::min(end + kLinkEnd.size(), n_);
    w_.Reference(ESC_LINK_OUT, kLinkKind, target);
  }

  void CopyCharacter(unsigned char c) {
    if (IsSjisLeadByte(c)) {
      if (pos_ + 1 < n_ && IsSjisTrailByte(static_cast<unsigned char>(p_[pos_ + 1]))) {
        w_.Text(std::string_view(p_ + pos_, 2));
        pos_ += 2;
        return;
      }
      if (pos_ + 1 == n_) reachedEnd_ = true;  // its trail byte may follow
    }
    if (c != 0) w_.Text(std::string_view(p_ + pos_, 1));
    ++pos_;
  }

  const char* p_;
  size_t n_;
  size_t pos_ = 0;
  EscapeTextWriter w_;
  size_t outSize_;
  int edition_;
  const std::vector<uint32_t>& anchors_;
  size_t anchor_ = 0;

  bool reachedEnd_ = false;
  bool firstRecordSeen_ = false;
  std::string recordNumber_;
  int fontSet_ = kSrdFontNone;
  bool keywordOpen_ = false;
  bool alternatesPending_ = false;
  bool linkTargetPending_ = false;
  bool anchoredLine_ = false;
  const bool firstLineOnly_;
};

}  // namespace

SrdMarkupResult ConvertSrdMarkup(ByteView input, char* out, size_t outSize, int edition,
                                 const std::vector<uint32_t>& anchors, SrdMarkupExtent extent) {
  return Converter(input, out, outSize, edition, anchors, extent).Run();
}
