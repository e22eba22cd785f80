// The markup of a Roboword entry body: ESC (0x1B) and 0x1C open codes of
// fixed lengths, 0x0D breaks the line, other bytes below 0x20 carry nothing,
// and every other byte is text in the font in force (code page 1252 at the
// start). One scanner walks it for the page and for the plain text, handing
// each run of text of one font to a sink at once. A code or character cut
// by the end of the text ends the walk.
#pragma once

#include <cstdint>
#include <string>

#include "common/byte_view.h"
#include "common/encoding.h"

namespace roboword {

enum class Font : uint8_t {
  kCp1252,    // ESC "F00", and at the start of every body
  kCp932,     // ESC "F80"
  kCp936,     // ESC "F86"
  kCp950,     // ESC "F88"
  kPhonetic,  // ESC "F02": each byte a glyph of the phonetic font
  kListed,    // ESC "F01": a face from the file's font names
};

// What a code means for the page; kNone for the codes the page drops.
enum class Code : uint8_t {
  kNone,
  kBoldOn, kBoldOff, kItalicOn, kItalicOff,
  kSupOn, kSupOff, kSubOn, kSubOff,
  kListedFont,  // ESC "F01": byte 5 minus '0' picks the font name
  kLinkSame,    // ESC "AL#": bytes 5-16 the locator (17 bytes)
  kLinkCross,   // ESC "AL": bytes 3-23, id text, ESC, locator (24 bytes)
  kLinkEnd,     // ESC "Al"
  kSound,       // ESC "AD0#": bytes 5-12 the media key (13 bytes)
  kPicture,     // ESC "AD1#": likewise
};

class BodySink {
 public:
  // Whole characters of one font, none of them a code.
  virtual void Text(ByteView run, Font font) = 0;
  // A code that means something to the page, all of its bytes from the ESC.
  virtual void Markup(Code code, ByteView bytes) = 0;
  virtual void LineBreak() = 0;

 protected:
  ~BodySink() = default;
};

void ScanBody(ByteView text, BodySink& sink);

// The end of the run of t[i, n) whose bytes are all at least `limit` (1 to
// 128), and of the run whose bytes are all below 0x80: eight bytes at a time
// where they can.
size_t EndOfBytesFrom(const uint8_t* t, size_t i, size_t n, uint8_t limit);
size_t EndOfAscii(const uint8_t* t, size_t i, size_t n);

// Zero bytes give nothing, and a code or character that begins before a run
// of them reaches at most this many bytes into it (ESC "VL" and its skipped
// run the farthest): a text whose bytes from some point on are all zero
// scans the same cut this many bytes after that point.
inline constexpr size_t kScanReachIntoZeros = 3 + 255 + 1 + 1;

// The text encoding of an index's language code: 1024 Japanese (932), 512
// simplified Chinese (936), 768 traditional Chinese (950), else 1252.
TextEncoding EncodingOfLanguage(uint32_t languageCode);

// The phonetic font's character for a byte: 0 when it has none, else the
// number of UTF-16 units stored in `units` (1, or 2 for the two doubled
// parentheses).
int PhoneticUnits(uint8_t byte, char16_t units[2]);

}  // namespace roboword
