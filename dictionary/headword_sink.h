// What a dictionary hands on of an item's headword for the result lists to
// draw (CVRDictionary::ReadHeadword), in drawing order: text, the marks that
// set the face of the text after them, and the external characters that
// have no replacement text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The bytes of the buffer a raw heading (CVRDictionary::GetRawHeadWord) is
// written into, for a row and for a page alike.
inline constexpr size_t kRawHeadwordBufferSize = 2058;

class HeadwordSink {
 public:
  virtual ~HeadwordSink() = default;
  // Text, in the face the last Font gave (the list's font before any).
  virtual void Text(std::u16string_view text) = 0;
  // The face of the text that follows; empty: the list's font again.
  virtual void Font(std::u16string_view face) = 0;
  // An external character without a replacement text: the picture file to
  // draw in its place (an existing BMP or PNG file, drawn half as wide as
  // high when narrow), or an empty path when it has none.
  virtual void ExternalCharacter(const std::string& picturePath, bool narrow) = 0;
};

// A UTF-8 headword handed to the sink: its text runs as they are (entities
// not decoded), a `<span style="font-family:` tag the face up to its first
// ';', "</span>" the list's font again; other tags give nothing.
void ReadUtf8Headword(const std::string& utf8, HeadwordSink& sink);
