#include "readers/base/escape_text.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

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
    if (rest.size() <= shape.lengthAt) return Finish(true);
    operandSize += rest.data()[shape.lengthAt];
  }
  if (!rest.Fits(2, operandSize)) return Finish(true);
  item.operands = ByteView(rest.data() + 2, operandSize);
  item.bytes = ByteView(rest.data(), 2 + operandSize);
  if (code == ESC_FONT_IN) fontCode_ = static_cast<char>(rest.data()[2]);
  pos_ += 2 + operandSize;
  return true;
}

bool EscapeTextCursor::ReadSmallCaps(EscapeItem& item) {
  const ByteView rest = this->rest();
  size_t size = 2;
  if (smallCaps_ == SmallCapsReading::kCodeOnly) {
    item.smallCaps = EscapeSmallCaps::kBare;
  } else if (HasAt(rest, 2, "Vd")) {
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
  } else if (smallCaps_ == SmallCapsReading::kNecHdh) {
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

namespace {

// Bytes that `length` bytes of HTML take as ESC_HTML escapes of at most 255
// bytes of text each (one escape for the empty text).
size_t HtmlEscapeSize(size_t length) {
  const size_t pieces = std::max<size_t>(1, (length + kMaxHtmlEscapeText - 1) / kMaxHtmlEscapeText);
  return length + 3 * pieces;
}

// Writes those escapes at p and returns the end of what it wrote.
char* PutHtmlEscapes(char* p, std::string_view html) {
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
  return p;
}

}  // namespace

EscapeTextWriter::EscapeTextWriter(char* buffer, size_t capacity)
    : buffer_(capacity >= 2 ? buffer : nullptr), limit_(capacity >= 2 ? capacity - 2 : 0) {}

bool EscapeTextWriter::Room(size_t size) {
  if (overflowed_ || !buffer_ || size > limit_ - used_) {
    overflowed_ = true;
    return false;
  }
  return true;
}

bool EscapeTextWriter::Put(std::string_view bytes) {
  if (!Room(bytes.size())) return false;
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
  if (!Room(kNewlineEscapeSize)) return false;
  // 0x00 0x05 and eight zero bytes: no reader position.
  std::memset(buffer_ + used_, 0, kNewlineEscapeSize);
  buffer_[used_ + 1] = static_cast<char>(ESC_NEWLINE);
  used_ += kNewlineEscapeSize;
  return true;
}

bool EscapeTextWriter::Html(std::string_view html) {
  // All pieces or none, so that a cut never leaves half a tag.
  if (!Room(HtmlEscapeSize(html.size()))) return false;
  used_ = static_cast<size_t>(PutHtmlEscapes(buffer_ + used_, html) - buffer_);
  return true;
}

bool EscapeTextWriter::Font(uint8_t fontCode, std::string_view face) {
  face = face.substr(0, kMaxFontFaceName);
  if (!Room(4 + face.size())) return false;
  const char head[4] = {0, static_cast<char>(ESC_FONT_IN), static_cast<char>(fontCode),
                        static_cast<char>(face.size())};
  Put(std::string_view(head, 4));
  return Put(face);
}

bool EscapeTextWriter::Reference(EscapeCode code, uint8_t kind, std::string_view data) {
  if (data.size() > 255 || !Room(4 + data.size())) {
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
