#include "readers/base/escape_text.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

inline bool IsShiftJisLead(uint8_t b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
inline bool IsShiftJisTrail(uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// The eight bytes after the code byte of the two small-capitals markers.
constexpr std::string_view kSmallCapsStart = "W\\#C!'#E";
constexpr std::string_view kSmallCapsEnd = "W\\#C!'#S";

// Operands of an escape: `fixed` bytes, plus the value of the length byte at
// offset `lengthAt` of the escape when that is not 0.
struct OperandShape {
  uint8_t fixed = 0;
  uint8_t lengthAt = 0;
};

constexpr std::array<OperandShape, 256> kOperandShapes = [] {
  std::array<OperandShape, 256> t{};  // every other code: no operands
  t[ESC_NEWLINE] = {8, 0};            // reader position or zeros
  t[ESC_INDENT] = {2, 0};             // indent setting
  t[ESC_GAIJI_NARROW] = {2, 0};       // code, high byte first
  t[ESC_GAIJI_WIDE] = {2, 0};
  t[ESC_LINK_OUT] = {2, 3};  // kind, length n, n bytes
  t[ESC_SOUND_OUT] = {2, 3};
  t[ESC_MEDIA_OUT] = {2, 3};
  t[ESC_FONT_IN] = {2, 3};  // font code, length n, face name
  t[ESC_HTML] = {1, 2};     // length n, n bytes of HTML
  t[ESC_UTF16] = {2, 0};    // one unit, little-endian
  t[ESC_UCS4] = {4, 0};     // one code point, little-endian
  return t;
}();

bool HasAt(ByteView v, size_t offset, std::string_view s) {
  return v.Fits(offset, s.size()) && std::memcmp(v.data() + offset, s.data(), s.size()) == 0;
}

// Position of the first 0x00 0x36 at or after `from`, or npos.
size_t FindSmallCapsOut(ByteView v, size_t from) {
  for (size_t i = from; i + 1 < v.size(); ++i) {
    if (v.data()[i] == 0 && v.data()[i + 1] == ESC_SMALLCAPS_OUT) return i;
  }
  return std::string_view::npos;
}

}  // namespace

bool EscapeTextCursor::Finish(bool truncated) {
  truncated_ = truncated;
  pos_ = text_.size();
  return false;
}

bool EscapeTextCursor::Next(EscapeItem& item, bool shiftJis) {
  if (ended_ || pos_ >= text_.size()) return false;
  const uint8_t* p = text_.data() + pos_;
  const size_t left = text_.size() - pos_;
  if (*p != 0) {
    item.isText = true;
    item.code = 0;
    item.operands = ByteView();
    size_t n = 1;
    item.unit = EscapeTextUnit::kSingle;
    // A two-byte unit needs its second byte inside the text; under 'g' and
    // 'b' that byte must not be the 0x00 that starts the next escape.
    if (left >= 2) {
      if (shiftJis && IsShiftJisLead(p[0]) && IsShiftJisTrail(p[1])) {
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
  return ReadEscape(item);
}

ByteView EscapeTextCursor::TakeAsciiRun() {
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

bool EscapeTextCursor::ReadEscape(EscapeItem& item) {
  const ByteView rest = this->rest();
  item.isText = false;
  item.unit = EscapeTextUnit::kSingle;
  if (rest.size() < 2) return Finish(true);  // a lone 0x00 at the very end
  const uint8_t code = rest.data()[1];
  item.code = code;
  if (code == ESC_END) {
    ended_ = true;
    item.bytes = ByteView(rest.data(), 2);
    item.operands = ByteView();
    pos_ += 2;
    return false;
  }
  if (code == ESC_SMALLCAPS_IN) return ReadSmallCaps(item);

  // Operand bytes after the code byte; for the variable escapes the length
  // byte is itself an operand and must exist before it is read.
  const OperandShape shape = kOperandShapes[code];
  size_t operandSize = shape.fixed;
  if (shape.lengthAt != 0) {
    const auto n = rest.U8(shape.lengthAt);
    if (!n) return Finish(true);
    operandSize += *n;
  }
  const auto operands = rest.Sub(2, operandSize);
  if (!operands) return Finish(true);
  item.operands = *operands;
  item.bytes = ByteView(rest.data(), 2 + operandSize);
  if (code == ESC_FONT_IN) fontCode_ = static_cast<char>(operands->data()[0]);
  pos_ += 2 + operandSize;
  return true;
}

bool EscapeTextCursor::ReadSmallCaps(EscapeItem& item) {
  const ByteView rest = this->rest();
  size_t size = 2;
  if (HasAt(rest, 2, "Vd")) {
    item.smallCaps = EscapeSmallCaps::kVd;
    const auto decider = rest.U8(9);
    if (!decider) return Finish(true);
    switch (*decider) {
      case 'c': {
        // Up to (not including) the next escape, searched from offset 11.
        if (rest.size() <= 11) return Finish(true);
        const void* zero = std::memchr(rest.data() + 11, 0, rest.size() - 11);
        if (!zero) return Finish(true);
        size = static_cast<size_t>(static_cast<const uint8_t*>(zero) - rest.data());
        break;
      }
      case 'd':
        size = 12;
        break;
      case 'r':
        size = 14;
        break;
      default:
        size = 2;
        break;
    }
  } else if (HasAt(rest, 2, kSmallCapsStart)) {
    item.smallCaps = EscapeSmallCaps::kStartMarker;
    size = 12;
  } else if (HasAt(rest, 2, kSmallCapsEnd)) {
    item.smallCaps = EscapeSmallCaps::kEndMarker;
    size = 12;
  } else if (bareSmallCaps_) {
    item.smallCaps = EscapeSmallCaps::kBare;
  } else {
    item.smallCaps = EscapeSmallCaps::kSpan;
    const size_t out = FindSmallCapsOut(rest, 2);
    if (out == std::string_view::npos) return Finish(true);
    size = out + 2;
  }
  if (!rest.Fits(0, size)) return Finish(true);
  item.bytes = ByteView(rest.data(), size);
  item.operands = ByteView(rest.data() + 2, size - 2);
  pos_ += size;
  return true;
}

// ---- writing ----

EscapeTextWriter::EscapeTextWriter(char* buffer, size_t capacity)
    : buffer_(capacity >= 2 ? buffer : nullptr), limit_(capacity >= 2 ? capacity - 2 : 0) {}

bool EscapeTextWriter::Put(std::string_view bytes) {
  if (overflowed_ || !buffer_ || bytes.size() > limit_ - used_) {
    overflowed_ = true;
    return false;
  }
  std::memcpy(buffer_ + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
  return true;
}

bool EscapeTextWriter::Text(std::string_view bytes) {
  if (bytes.find('\0') != std::string_view::npos) return false;
  return Put(bytes);
}

bool EscapeTextWriter::Escape(EscapeCode code) {
  const char e[2] = {0, static_cast<char>(code)};
  return Put(std::string_view(e, 2));
}

bool EscapeTextWriter::Newline() {
  char e[kNewlineEscapeSize] = {};
  e[1] = ESC_NEWLINE;
  return Put(std::string_view(e, sizeof e));
}

bool EscapeTextWriter::Html(std::string_view html) {
  // All pieces or none, so that a cut never leaves half a tag.
  const size_t pieces =
      std::max<size_t>(1, (html.size() + kMaxHtmlEscapeText - 1) / kMaxHtmlEscapeText);
  if (overflowed_ || !buffer_ || html.size() + 3 * pieces > limit_ - used_) {
    overflowed_ = true;
    return false;
  }
  size_t done = 0;
  do {
    const size_t n = std::min(kMaxHtmlEscapeText, html.size() - done);
    const char head[3] = {0, static_cast<char>(ESC_HTML), static_cast<char>(n)};
    Put(std::string_view(head, 3));
    Put(html.substr(done, n));
    done += n;
  } while (done < html.size());
  return true;
}

bool EscapeTextWriter::Font(uint8_t fontCode, std::string_view face) {
  face = face.substr(0, kMaxFontFaceName);
  if (overflowed_ || !buffer_ || 4 + face.size() > limit_ - used_) {
    overflowed_ = true;
    return false;
  }
  const char head[4] = {0, static_cast<char>(ESC_FONT_IN), static_cast<char>(fontCode),
                        static_cast<char>(face.size())};
  Put(std::string_view(head, 4));
  return Put(face);
}

bool EscapeTextWriter::Reference(EscapeCode code, uint8_t kind, std::string_view data) {
  if (data.size() > 255 || overflowed_ || !buffer_ || 4 + data.size() > limit_ - used_) {
    overflowed_ = true;
    return false;
  }
  const char head[4] = {0, static_cast<char>(code), static_cast<char>(kind),
                        static_cast<char>(data.size())};
  Put(std::string_view(head, 4));
  return Put(data);
}

bool EscapeTextWriter::Raw(std::string_view bytes) { return Put(bytes); }

size_t EscapeTextWriter::Finish() {
  if (!buffer_) return 0;
  buffer_[used_] = 0;
  buffer_[used_ + 1] = static_cast<char>(ESC_END);
  return used_ + 2;
}

void AppendNewlineEscape(char*& cursor) {
  std::memset(cursor, 0, kNewlineEscapeSize);
  cursor[1] = static_cast<char>(ESC_NEWLINE);
  cursor += kNewlineEscapeSize;
}

const char* WriteHtmlEscape(char** cursor, const char* text, const char* end) {
  if (!cursor || !*cursor || !text || !end || end < *cursor) return nullptr;
  const std::string_view html(text);
  const size_t pieces =
      std::max<size_t>(1, (html.size() + kMaxHtmlEscapeText - 1) / kMaxHtmlEscapeText);
  const size_t room = static_cast<size_t>(end - *cursor);
  if (html.size() + 3 * pieces + 1 > room) return nullptr;
  char* p = *cursor;
  const char* first = p + 3;
  size_t done = 0;
  do {
    const size_t n = std::min(kMaxHtmlEscapeText, html.size() - done);
    p[0] = 0;
    p[1] = static_cast<char>(ESC_HTML);
    p[2] = static_cast<char>(n);
    std::memcpy(p + 3, html.data() + done, n);
    p += 3 + n;
    done += n;
  } while (done < html.size());
  *p = 0;  // overwritten by whatever the caller writes next
  *cursor = p;
  return first;
}

int WriteFontEscape(uint8_t fontCode, const char* faceName, char* out) {
  const size_t n = faceName ? strnlen(faceName, kMaxFontFaceName) : 0;
  out[0] = 0;
  out[1] = static_cast<char>(ESC_FONT_IN);
  out[2] = static_cast<char>(fontCode);
  out[3] = static_cast<char>(n);
  if (n) std::memcpy(out + 4, faceName, n);
  return static_cast<int>(4 + n);
}
