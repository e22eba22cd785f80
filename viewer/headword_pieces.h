// What a hit row of the result lists shows: the hit's headword asked from
// its dictionary at paint time, as pieces the list draws one after the
// other. Books built on the reader base give their raw headword (escape
// text in the book's code page, with external characters and font runs);
// every other dictionary its UTF-8 headword, whose font-family spans
// become font runs. An external character becomes its replacement text, a
// picture of it, or "*" when neither exists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CVRDictionary;

struct HeadwordPiece {
  enum Kind : uint8_t { kText, kPicture };
  Kind kind = kText;
  std::u16string text;      // kText
  std::u16string fontName;  // kText: the face of a marked run; empty for the list font
  std::string picturePath;  // kPicture: an existing BMP or PNG file
  bool narrow = false;      // kPicture: drawn half as wide as high

  bool operator==(const HeadwordPiece&) const = default;
};

// The raw headword buffer the result lists give a reader.
inline constexpr size_t kRawHeadwordBufferSize = 2058;

// The pieces of the item's headword, in drawing order (neighbouring text of
// one font is one piece). prefFolder is the preference folder, against which
// the books' external-character folders are resolved. A dictionary that
// throws, or a null one, gives no pieces.
void BuildHeadwordPieces(CVRDictionary* dic, uint32_t itemId, const std::string& prefFolder,
                         std::vector<HeadwordPiece>& out);
