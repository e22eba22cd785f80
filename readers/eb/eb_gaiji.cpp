/*
 * Turns a book's font data into inverted bitmaps with a code range, and works from these to look
 * up glyphs, list characters, make BMP pictures and spell raw text as UTF-16. Decoding comes
 * first: the code test relies on the end code it computes, and the replacement files are read just
 * for fonts with a nonzero count. Whether the text is single-byte is asked of the book at each
 * use, so the end codes must be computed again when that changes. Glyph pointers handed out lie
 * inside a font's bitmap and last no longer than its present contents.
 */
#include "readers/eb/eb_gaiji.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/encoding.h"
#include "common/japanese.h"
#include "platform/file.h"
#include "readers/base/bitmap.h"
#include "readers/eb/ebxa.h"

namespace {

void AppendBracketedCode(uint8_t high, uint8_t low, std::u16string& out) {
  // Six characters and the terminating zero, as in "[A121]", fit in the 8 bytes.
  char text[8];
  std::snprintf(text, sizeof text, "[%02X%02X]", high, low);
  for (const char* c = text; *c; ++c) out += static_cast<char16_t>(*c);
}

}  // namespace

bool EbGaiji::SingleByte() const { return book_.singleByte; }

void EbGaiji::ComputeGaijiEnd(EBGaijiInfo& font) {
  if (SingleByte()) {
    font.endCode = static_cast<uint16_t>(font.firstCode + font.count);
    return;
  }
  // Double-byte codes run in rows of 94 cells, 0x21 to 0x7E.
  int row = font.count / 94 + (font.firstCode >> 8);
  // The remainder may run past the row's last cell, but by less than one row, so a single carry is
  // enough. From 0xA150 with 60 glyphs the column is 0x50 + 60 = 140; less 94 that is 0x2E in the
  // next row, so the end code is 0xA22E.
  int column = font.count % 94 + (font.firstCode & 0xFF);
  if (column > 0x7E) {
    column -= 94;
    row += 1;
  }
  font.endCode = static_cast<uint16_t>(row * 256 + column);
}

void EbGaiji::DecodeGaijiFont(ByteView data, EBGaijiInfo& font) {
  // Cleared before the header is read, so a header cut short leaves an empty font rather than the
  // previous one's codes and glyphs.
  font = EBGaijiInfo{};
  // Header page: byte 8 width, 9 height, 10-11 first code, 12-13 count.
  const auto width = data.U8(8);
  const auto height = data.U8(9);
  const auto first = data.U16BE(10);
  const auto count = data.U16BE(12);
  if (!width || !height || !first || !count) return;
  font.width = *width;
  font.height = *height;
  font.firstCode = *first;
  const size_t glyph = static_cast<size_t>(font.width) * static_cast<size_t>(font.height) / 8;
  // The glyphs follow the header page; a count the data cannot back is cut
  // to the glyphs that are there.
  const size_t available = data.size() > kEbPageSize ? data.size() - kEbPageSize : 0;
  // A 16 by 16 font takes 32 bytes a glyph, so 320 bytes after the header back 10 glyphs whatever
  // count is claimed. A glyph size of 0 would divide by zero; the count then stays as it is, and
  // the lookup returns no bitmap for its codes.
  const size_t fits = glyph == 0 ? *count : available / glyph;
  font.count = static_cast<int32_t>(std::min<size_t>(*count, fits));
  // Must follow the cut of the count, or the code test would accept codes whose glyphs are not in
  // the data.
  ComputeGaijiEnd(font);
  // Empty when the font has no glyphs (its data may end inside the header).
  const ByteView glyphs =
      data.Sub(kEbPageSize, glyph * static_cast<size_t>(font.count)).value_or(ByteView());
  const uint8_t* g = glyphs.data();
  const size_t n = glyphs.size();
  if (font.width == 8) {
    // Glyph bytes go to the even places and the zeros between them stay, which doubles the size;
    // GlyphBytes counts these padding bytes too.
    font.bitmap.assign(2 * n, 0);
    for (size_t i = 0; i < n; ++i) font.bitmap[2 * i] = static_cast<uint8_t>(~g[i]);
  } else {
    font.bitmap.resize(n);
    for (size_t i = 0; i < n; ++i) font.bitmap[i] = static_cast<uint8_t>(~g[i]);
  }
}

void EbGaiji::ComputeGaijiEnds() {
  if (wideFont.count != 0) ComputeGaijiEnd(wideFont);
  if (narrowFont.count != 0) ComputeGaijiEnd(narrowFont);
}

void EbGaiji::SetGaijiFolders() {
  wideGaijiFolder = "../dic/" + book_.code + "/z_gaiji";
  narrowGaijiFolder = "../dic/" + book_.code + "/h_gaiji";
}

void EbGaiji::LoadGaijiReplaceFiles() {
  // The counts decide which files are read, so both fonts must be decoded before this call.
  if (narrowFont.count != 0) LoadGaijiReplaceFile(book_.dataDir + "/" + kNarrowGaijiReplaceFile, narrowReplacements);
  if (wideFont.count != 0) LoadGaijiReplaceFile(book_.dataDir + "/" + kWideGaijiReplaceFile, wideReplacements);
}

void EbGaiji::GetGaijiGlyph(GaijiGlyph& out, uint8_t codeHigh, uint8_t codeLow, bool narrow) const {
  const EBGaijiInfo& font = narrow ? narrowFont : wideFont;
  // Signed and wide, so that a code before the font's first gives a negative index, which the
  // range check below rejects.
  int64_t index;
  if (SingleByte()) {
    index = int64_t{codeHigh} * 256 + codeLow - font.firstCode;
  } else {
    // The inverse of the row layout: with first code 0xA121, the code 0xA223 is 1 * 94 + 2 = 96.
    index = (int64_t{codeHigh} - (font.firstCode >> 8)) * 94 + (int64_t{codeLow} - (font.firstCode & 0xFF));
  }
  // The size is the font's, set even when the code turns out to have no glyph.
  out.width = font.width;
  out.height = font.height;
  // A code outside the font has no glyph.
  const size_t bytes = font.GlyphBytes();
  if (index < 0 || index >= font.count || bytes == 0 ||
      static_cast<size_t>(index + 1) * bytes > font.bitmap.size()) {
    out.bitmap = nullptr;
    return;
  }
  out.bitmap = font.bitmap.data() + static_cast<size_t>(index) * bytes;
}

std::string GaijiGlyphBmp(const EB_Gaiji& glyph) {
  if (!glyph.bitmap || glyph.width <= 0 || glyph.height <= 0) return {};
  const auto width = static_cast<size_t>(glyph.width);
  const auto height = static_cast<size_t>(glyph.height);
  // The font's rows: 2 bytes for 8 dots (the second one padding), else as
  // many bytes as the dots need. They must lie within the glyph's bytes.
  const size_t row = width == 8 ? 2 : (width + 7) / 8;
  // A width that is no multiple of 8 can fail here: 12 by 12 dots need 2 * 12 = 24 bytes, while
  // the font holds 144 / 8 = 18 for each glyph.
  if (row * height > glyph.bytes) return {};
  const size_t stride = (width + 7) / 8;
  std::string rows;
  rows.reserve(stride * height);
  bool dot = false;
  for (size_t y = 0; y < height; ++y) {
    for (size_t x = 0; x < stride; ++x) {
      const uint8_t b = glyph.bitmap[y * row + x];
      // Bits past the width are no pixels; a clear pixel bit is a dot.
      const size_t bits = std::min<size_t>(8, width - 8 * x);
      // For 12 dots the second byte of a row has 4 bits in use, giving the mask 0xF0.
      const auto mask = static_cast<uint8_t>(0xFF << (8 - bits));
      if ((b & mask) != mask) dot = true;
      rows += static_cast<char>(b);
    }
  }
  if (!dot) return {};
  return EncodeMonochromeBmp(static_cast<uint32_t>(width), static_cast<uint32_t>(height), ByteView(rows));
}

void EbGaiji::CollectGaiji(std::vector<EB_Gaiji>& out, bool narrow, size_t most) const {
  const EBGaijiInfo& font = narrow ? narrowFont : wideFont;
  if (font.count <= 0) return;
  const size_t count = std::min(static_cast<size_t>(font.count), most);
  out.reserve(out.size() + count);
  const bool doubleByte = !SingleByte();
  int high = font.firstCode >> 8;
  int low = font.firstCode & 0xFF;
  for (size_t i = 0; i < count; ++i) {
    EB_Gaiji g;
    // Code and index advance together, so the codes listed are those the lookup maps to glyphs 0,
    // 1, 2 and so on.
    g.code = static_cast<uint16_t>(high << 8 | low);
    GaijiGlyph glyph;
    GetGaijiGlyph(glyph, static_cast<uint8_t>(high), static_cast<uint8_t>(low), narrow);
    g.width = glyph.width;
    g.height = glyph.height;
    g.bitmap = glyph.bitmap;
    g.bytes = glyph.bitmap ? font.GlyphBytes() : 0;
    out.push_back(g);
    ++low;
    if (doubleByte && low == 0x7F) {
      ++high;
      low = 0x21;
    } else if (!doubleByte && low == 0x100) {
      ++high;
      low = 0;
    }
  }
}

// The pointer refers to the map's own string. An entry with an empty text is still found here,
// whereas ConvertTextToWide treats it as missing.
const std::string* EbGaiji::FindGaijiReplacement(uint16_t code, bool narrow) const {
  const auto& map = narrow ? narrowReplacements : wideReplacements;
  const auto it = map.find(code);
  return it == map.end() ? nullptr : &it->second;
}

void EbGaiji::ConvertTextToWide(std::u16string& out, const unsigned char* text, int length) const {
  out.clear();
  for (int i = 0; i < length;) {
    const uint8_t b0 = text[i];
    // A lone last byte is paired with 0. In a double-byte book, unless the pair is an external
    // character, it fails the cell range below and appears in brackets, 0x41 as "[4100]".
    const uint8_t b1 = i + 1 < length ? text[i + 1] : 0;
    // External characters are tested before the text's width matters, so they take two bytes in a
    // single-byte book as well. A code in both fonts' ranges counts as narrow.
    const bool narrow = IsGaijiCode(b0, b1, true);
    if (narrow || IsGaijiCode(b0, b1, false)) {
      const auto& map = narrow ? narrowReplacements : wideReplacements;
      const auto it = map.find(uint32_t{b0} << 8 | b1);
      if (it != map.end() && !it->second.empty()) {
        std::u16string decoded;
        DecodeUtf8ToWide(it->second, decoded);
        out += decoded;
      } else {
        AppendBracketedCode(b0, b1, out);
      }
      i += 2;
      continue;
    }
    if (SingleByte()) {
      out += static_cast<char16_t>(b0);
      i += 1;
      continue;
    }
    i += 2;
    if (b0 < 0x21 || b0 > 0x7E || b1 < 0x21 || b1 > 0x7E) {
      AppendBracketedCode(b0, b1, out);
      continue;
    }
    unsigned char s0 = b0;
    unsigned char s1 = b1;
    // Converts both bytes in place: JIS 0x2341, the full-width A, becomes Shift-JIS 0x8260, the
    // start of the first candidate range.
    JisToSjisChar(s0, s1);
    const uint16_t s = static_cast<uint16_t>(s0 << 8 | s1);
    // Full-width Latin letters, digits and most signs become half-width.
    const bool candidate = (s >= 0x8260 && s <= 0x8279) || (s >= 0x8281 && s <= 0x829A) ||
                           (s >= 0x824F && s <= 0x8258) ||
                           (s < 0x824F && s != 0x814A && s != 0x8157 && s != 0x8158 && s != 0x8159 &&
                            s != 0x815B);
    char16_t u = 0;
    if (candidate) {
      unsigned char mark = 0;
      const unsigned char half = FullToHalfWidthChar(s0, s1, mark);
      // The half-width form is used only if neither result equals the byte it is compared with;
      // otherwise u stays 0 and the full-width character is converted below.
      if (half != s0 && mark != s1) u = Cp932ToUtf16(half);
    }
    if (u == 0) u = Cp932ToUtf16(s);
    if (u != 0) {
      out += u;
    } else {
      // These brackets show the Shift-JIS bytes, while those above show the bytes as they stand in
      // the book.
      AppendBracketedCode(s0, s1, out);
    }
  }
}
