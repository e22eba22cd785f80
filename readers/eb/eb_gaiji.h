// The external characters of an EB book: its two bitmap fonts, the code
// test, the glyphs, the folders of their pictures and the user's replacement
// texts; and the conversion of raw book text (index keys) to UTF-16, which
// spells them by those texts. One part of CEBXA, which owns it and which it
// reads through (whether the text is single-byte, the book's code and data
// folder). Where the fonts come from is the book's (CEBXA::LoadGaiji): it
// hands their bytes to DecodeGaijiFont.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/byte_view.h"
#include "readers/base/gaiji_glyph.h"
#include "dictionary/gaiji_files.h"

class CEBXA;

// One loaded external-character font. All zero (count 0, end code 0) for a
// book without that font, so that no code passes the code test.
struct EBGaijiInfo {
  int32_t width = 0;
  int32_t height = 0;
  uint16_t firstCode = 0;
  uint16_t endCode = 0;  // the code after the last glyph
  int32_t count = 0;
  // The glyphs in code order, each byte the complement of the book's; in a
  // font 8 pixels wide each byte is followed by a zero byte (16-bit rows).
  std::vector<uint8_t> bitmap;

  // Bytes of one glyph in the bitmap.
  size_t GlyphBytes() const {
    const size_t g = static_cast<size_t>(width) * static_cast<size_t>(height) / 8;
    return width == 8 ? 2 * g : g;
  }
};

// One external character of a loaded font, as the manager lists them.
struct EB_Gaiji {
  int32_t width = 0;
  int32_t height = 0;
  // The glyph's rows inside the book's font (not owned; null when the font
  // has no bitmap for the code), bits inverted: 1 background, 0 a dot.
  // Rows of 2 bytes for a font 8 dots wide, else width / 8 bytes.
  const uint8_t* bitmap = nullptr;
  uint16_t code = 0;
  size_t bytes = 0;  // the glyph's bytes in the font, 0 without a bitmap
};

// The 1-bit BMP file of one glyph (a dot black, the background white);
// empty for a glyph without a dot, without a bitmap, or whose rows would
// not fit in the glyph's bytes in the font.
std::string GaijiGlyphBmp(const EB_Gaiji& glyph);

class EbGaiji {
 public:
  explicit EbGaiji(CEBXA& book) : book_(book) {}
  EbGaiji(const EbGaiji&) = delete;
  EbGaiji& operator=(const EbGaiji&) = delete;

  // Decodes a font area or file (a header page, then the glyphs) into font.
  void DecodeGaijiFont(ByteView data, EBGaijiInfo& font);
  // The end code of a font from its first code and count, by the text's
  // width (rows of 94 codes in a double-byte book).
  void ComputeGaijiEnd(EBGaijiInfo& font);
  // The same for both loaded fonts, when the text's width changed.
  void ComputeGaijiEnds();
  // Whether the code is one of the narrow (true) or wide font's characters.
  // Asked for every character the translator meets.
  bool IsGaijiCode(uint8_t high, uint8_t low, bool narrow) const {
    const EBGaijiInfo& font = narrow ? narrowFont : wideFont;
    const uint16_t c = static_cast<uint16_t>(high << 8 | low);
    return font.firstCode <= c && c < font.endCode;
  }
  // The picture folders as the body pages in the preference folder's "h"
  // folder see them.
  void SetGaijiFolders();
  // The user's replacement files of each font that has characters.
  void LoadGaijiReplaceFiles();

  // A narrow or wide font that holds a character.
  bool HasGaiji() const { return narrowFont.count > 0 || wideFont.count > 0; }
  const char* GetGaijiFolder(bool narrow) const {
    return narrow ? narrowGaijiFolder.c_str() : wideGaijiFolder.c_str();
  }
  // The glyph of a code; no bitmap for a code outside the font.
  void GetGaijiGlyph(GaijiGlyph& out, uint8_t codeHigh, uint8_t codeLow, bool narrow) const;
  const std::string* FindGaijiReplacement(uint16_t code, bool narrow) const;
  // Every character of the narrow (true) or wide font, in code order:
  // rows of 94 codes in a double-byte book, of 256 in a single-byte one.
  // Appends to out; the first `most` characters only, when given (a caller
  // that draws a few need not look up every glyph of a large font).
  void CollectGaiji(std::vector<EB_Gaiji>& out, bool narrow, size_t most = SIZE_MAX) const;
  // Raw book text (keys of the book's indexes) as UTF-16.
  void ConvertTextToWide(std::u16string& out, const unsigned char* text, int length) const;

  EBGaijiInfo wideFont;
  EBGaijiInfo narrowFont;
  std::string wideGaijiFolder;
  std::string narrowGaijiFolder;
  std::map<uint32_t, std::string> wideReplacements;  // code -> UTF-8 text
  std::map<uint32_t, std::string> narrowReplacements;

 private:
  bool SingleByte() const;

  CEBXA& book_;
};
