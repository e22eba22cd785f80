// Escape text: the intermediate text that the byte-text readers write and
// the reader base renders to HTML or plain text. It is a flat byte stream of
// text in the book's own character set, interrupted by escapes: the byte
// 0x00, a code byte and the code's operands. Text never holds 0x00, and the
// text ends at ESC_END.
//
// Every consumer walks the text with EscapeTextCursor, the one place that
// checks an escape's operands against the bytes that exist.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/byte_view.h"
#include "common/japanese.h"

enum EscapeCode : uint8_t {
  ESC_END = 0x01,
  ESC_TEXT_END = 0x02,
  ESC_KEYWORD_IN = 0x03,
  ESC_KEYWORD_OUT = 0x04,
  ESC_NEWLINE = 0x05,  // + 8 bytes: a reader position or zeros
  ESC_INDENT = 0x06,   // + 2 bytes: indent setting
  ESC_NOBREAK_IN = 0x07,
  ESC_NOBREAK_OUT = 0x08,
  ESC_BOLD_IN = 0x0D,
  ESC_BOLD_OUT = 0x0E,
  ESC_ITALIC_IN = 0x0F,
  ESC_ITALIC_OUT = 0x10,
  ESC_UNDERLINE_IN = 0x11,
  ESC_UNDERLINE_OUT = 0x12,
  ESC_SUP_IN = 0x15,
  ESC_SUP_OUT = 0x16,
  ESC_SUB_IN = 0x17,
  ESC_SUB_OUT = 0x18,
  ESC_GAIJI_NARROW = 0x20,  // + code high byte, low byte
  ESC_GAIJI_WIDE = 0x21,    // + code high byte, low byte
  ESC_LINK_IN = 0x27,
  ESC_SOUND_IN = 0x28,
  ESC_MEDIA_IN = 0x29,
  ESC_LINK_OUT = 0x2A,   // + kind, length n, n bytes
  ESC_SOUND_OUT = 0x2B,  // + kind, length n, n bytes
  ESC_MEDIA_OUT = 0x2C,  // + kind, length n, n bytes
  ESC_FONT_IN = 0x2D,    // + font code, length n (0-127), n bytes of face name
  ESC_FONT_OUT = 0x2F,
  ESC_HTML = 0x30,   // + length n, n bytes of HTML
  ESC_UTF16 = 0x31,  // + one UTF-16 unit, little-endian
  ESC_UCS4 = 0x32,   // + one code point, 4 bytes little-endian
  ESC_ANCHOR = 0x33,
  ESC_ANCHOR_END = 0x34,
  ESC_SMALLCAPS_IN = 0x35,  // + one of the forms of EscapeSmallCaps
  ESC_SMALLCAPS_OUT = 0x36,
};

// Bytes of the work buffer that the renderers give a reader for one entry.
inline constexpr int kEscapeTextWorkSize = 100000;
inline constexpr size_t kNewlineEscapeSize = 10;
inline constexpr size_t kMaxHtmlEscapeText = 255;
inline constexpr size_t kMaxFontFaceName = 127;

// How the text bytes of one character were read.
enum class EscapeTextUnit : uint8_t {
  kSingle,        // one byte by itself
  kShiftJisPair,  // Shift-JIS lead + trail byte (code page 932)
  kCp936Pair,     // two bytes under font code 'g'
  kCp950Pair,     // two bytes under font code 'b'
};

// What an ESC_SMALLCAPS_IN turned out to be, by what follows its code byte.
enum class EscapeSmallCaps : uint8_t {
  kVd,           // "Vd" form: the bytes it drops depend on the byte at offset 9
  kStartMarker,  // "W\#C!'#E" + ESC_SMALLCAPS_OUT: start of a small-capitals run
  kEndMarker,    // "W\#C!'#S" + ESC_SMALLCAPS_OUT: its end
  kBare,         // no operands, ordinary text follows (NEC HDH books)
  kSpan,         // the decoration's own bytes through the next ESC_SMALLCAPS_OUT
};

// One step of the walk: a text character or a whole escape.
struct EscapeItem {
  bool isText = false;
  EscapeTextUnit unit = EscapeTextUnit::kSingle;       // text only
  uint8_t code = 0;                                    // escape only
  EscapeSmallCaps smallCaps = EscapeSmallCaps::kBare;  // ESC_SMALLCAPS_IN only
  ByteView bytes;  // every byte of the item, the escape's 0x00 included
  // Escapes: the bytes after the code byte that belong to it (for
  // ESC_LINK_OUT, ESC_SOUND_OUT and ESC_MEDIA_OUT: kind, length, data; for
  // ESC_FONT_IN: code, length, name; for ESC_HTML: length, text).
  ByteView operands;
};

// How a cursor reads ESC_SMALLCAPS_IN.
enum class SmallCapsReading : uint8_t {
  kBookForms,  // "Vd", the two markers, else a span through ESC_SMALLCAPS_OUT
  kNecHdh,     // "Vd", the two markers, else bare: ordinary text follows
  kCodeOnly,   // always the two bytes of the escape, whatever follows
};

class EscapeTextCursor {
 public:
  explicit EscapeTextCursor(ByteView text, SmallCapsReading smallCaps)
      : text_(text), smallCaps_(smallCaps) {}
  // bareSmallCaps: ESC_SMALLCAPS_IN has no operands (NEC HDH books).
  explicit EscapeTextCursor(ByteView text, bool bareSmallCaps = false)
      : EscapeTextCursor(
            text, bareSmallCaps ? SmallCapsReading::kNecHdh : SmallCapsReading::kBookForms) {}

  // Reads the next item. `shiftJis` tells whether a lead and trail byte form
  // one Shift-JIS character (asked per character, as readers may answer
  // differently for parts of a book). False when the walk ends: at ESC_END
  // (ended() true), at the end of the bytes, or at an escape whose operands
  // do not fit in what is left (truncated() true). A two-byte unit under
  // font code 'g' or 'b' never takes the 0x00 of a following escape.
  bool Next(EscapeItem& item, bool shiftJis);

  // The longest run of text bytes 0x01-0x7F from the current position, each
  // one character by itself whatever IsShiftJisText answers (no such byte
  // leads a Shift-JIS pair, and every code page reads it as ASCII). Empty
  // under font code 'g' or 'b', where bytes pair up. Renderers take text in
  // such runs and fall back to Next for everything else.
  ByteView TakeAsciiRun();

  // The text bytes from the current position up to the next escape (or the
  // end of the text), taken whole, for a renderer that reads the characters
  // of a run by rules of its own. Empty at an escape and once the walk has
  // ended.
  ByteView TakeTextRun();

  // True when the next item is an escape (its text rules are not needed).
  bool AtEscape() const { return pos_ < text_.size() && text_.data()[pos_] == 0; }
  // The font code of the last ESC_FONT_IN read, '?' before the first.
  char fontCode() const { return fontCode_; }
  size_t pos() const { return pos_; }
  // The bytes from the current position to the end of the text.
  ByteView rest() const { return ByteView(text_.data() + pos_, text_.size() - pos_); }
  bool ended() const { return ended_; }
  bool truncated() const { return truncated_; }

 private:
  bool ReadEscape(EscapeItem& item);
  bool ReadSmallCaps(EscapeItem& item);
  bool Finish(bool truncated);

  ByteView text_;
  size_t pos_ = 0;
  char fontCode_ = '?';
  SmallCapsReading smallCaps_ = SmallCapsReading::kBookForms;
  bool ended_ = false;
  bool truncated_ = false;
};

// The text paths are inline: renderers call them once per character.
inline bool EscapeTextCursor::Next(EscapeItem& item, bool shiftJis) {
  if (ended_ || pos_ >= text_.size()) return false;
  const uint8_t* p = text_.data() + pos_;
  if (*p == 0) return ReadEscape(item);
  item.isText = true;
  item.code = 0;
  item.operands = ByteView();
  item.unit = EscapeTextUnit::kSingle;
  size_t n = 1;
  // A two-byte unit needs its second byte inside the text; under 'g' and
  // 'b' that byte must not be the 0x00 that starts the next escape.
  if (text_.size() - pos_ >= 2) {
    if (shiftJis && IsSjisLeadByte(p[0]) && IsSjisTrailByte(p[1])) {
      item.unit = EscapeTextUnit::kShiftJisPair;
      n = 2;
    } else if (p[1] != 0 && fontCode_ == 'g') {
      item.unit = EscapeTextUnit::kCp936Pair;
      n = 2;
    } else if (p[1] != 0 && fontCode_ == 'b') {
      item.unit = EscapeTextUnit::kCp950Pair;
      n = 2;
    }
  }
  item.bytes = ByteView(p, n);
  pos_ += n;
  return true;
}

inline ByteView EscapeTextCursor::TakeAsciiRun() {
  if (ended_ || fontCode_ == 'g' || fontCode_ == 'b') return ByteView();
  const uint8_t* start = text_.data() + pos_;
  const uint8_t* end = text_.data() + text_.size();
  const uint8_t* p = start;
  // Eight bytes at a time while none is 0x00 or 0x80 and up.
  while (end - p >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    const uint64_t zero = (w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull;
    if ((w & 0x8080808080808080ull) | zero) break;
    p += 8;
  }
  while (p < end && *p != 0 && *p < 0x80) ++p;
  pos_ += static_cast<size_t>(p - start);
  return ByteView(start, static_cast<size_t>(p - start));
}

inline ByteView EscapeTextCursor::TakeTextRun() {
  const ByteView rest = this->rest();
  if (ended_ || rest.empty()) return ByteView();
  const void* zero = std::memchr(rest.data(), 0, rest.size());
  const size_t n = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - rest.data()) : rest.size();
  pos_ += n;
  return ByteView(rest.data(), n);
}

// The bytes an escape-text producer writes into a caller's buffer of known
// capacity. Writes that do not fit set overflowed() and write nothing, so
// that the text can always be ended with ESC_END (Finish keeps two bytes
// for it from the start).
class EscapeTextWriter {
 public:
  // The buffer must hold at least 2 bytes for Finish to end it; a smaller
  // buffer gets nothing.
  EscapeTextWriter(char* buffer, size_t capacity);

  bool Text(std::string_view bytes);  // text bytes; a 0x00 among them is refused
  bool Escape(EscapeCode code);       // a two-byte escape
  bool Newline();                     // ESC_NEWLINE with zero operands
  bool Html(std::string_view html);   // ESC_HTML, split into pieces of at most 255 bytes
  bool Font(uint8_t fontCode, std::string_view face);  // ESC_FONT_IN, face cut to 127 bytes
  // ESC_LINK_OUT, ESC_SOUND_OUT or ESC_MEDIA_OUT; data at most 255 bytes.
  bool Reference(EscapeCode code, uint8_t kind, std::string_view data);
  bool Raw(std::string_view bytes);  // any bytes (operands a caller built itself)
  // Two text bytes, neither 0 (a Shift-JIS character): Text without the
  // test, for the per-character path of the translators.
  bool Pair(char first, char second) {
    if (overflowed_ || !buffer_ || limit_ - used_ < 2) {
      overflowed_ = true;
      return false;
    }
    buffer_[used_] = first;
    buffer_[used_ + 1] = second;
    used_ += 2;
    return true;
  }
  // Writes ESC_END after what fits; returns the bytes used, ESC_END included.
  size_t Finish();

  size_t size() const { return used_; }
  bool overflowed() const { return overflowed_; }

 private:
  bool Room(size_t size);  // false, and overflowed, when size bytes do not fit
  bool Put(std::string_view bytes);
  char* buffer_;
  size_t limit_;  // capacity less the two bytes kept for ESC_END
  size_t used_ = 0;
  bool overflowed_ = false;
};
