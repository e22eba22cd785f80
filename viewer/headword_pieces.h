// What a hit row of the result lists shows: the hit's headword asked from
// its dictionary at paint time (CVRDictionary::ReadHeadword), as pieces the
// list draws one after the other: text in runs of one font, and the
// pictures of external characters. An external character without either
// shows as "*".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dictionary/headword_sink.h"  // kRawHeadwordBufferSize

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

// The pieces of the item's headword, in drawing order (neighbouring text of
// one font is one piece). prefFolder is the preference folder, against which
// the books' external-character folders are resolved. A dictionary that
// throws, or a null one, gives no pieces.
void BuildHeadwordPieces(CVRDictionary* dic, uint32_t itemId, const std::string& prefFolder,
                         std::vector<HeadwordPiece>& out);
