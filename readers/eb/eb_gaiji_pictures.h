// The pictures of an EB book's external characters in its working folder:
// one 1-bit BMP file per character that has a dot, named by its code
// ("A121.bmp"), in "h_gaiji" for the narrow and "z_gaiji" for the wide
// font. The manager writes them (CVRDictionary::ExtractGaijiPictures), the
// viewer links them from entry pages and the replacement editor lists them.
#pragma once

#include <string>

#include "readers/eb/ebxa.h"

inline constexpr char kNarrowGaijiFolder[] = "h_gaiji";
inline constexpr char kWideGaijiFolder[] = "z_gaiji";

// Empties (or creates) both folders, then writes every glyph of the narrow
// font and then of the wide one, a progress tick of 10 per file. False when
// a folder or a file could not be written; what was written stays.
bool ExtractGaijiBitmaps(CEBXA& book, const std::string& workingFolder);
