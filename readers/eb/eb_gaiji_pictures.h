// The pictures of an EB book's external characters in its working folder
// (dictionary/gaiji_files.h): one 1-bit BMP file per character
// that has a dot. The manager writes them (CVRDictionary::ExtractGaijiPictures),
// the viewer links them from entry pages and the replacement editor lists them.
#pragma once

#include <string>

#include "dictionary/gaiji_files.h"
#include "readers/eb/ebxa.h"

// Empties (or creates) both folders, then writes every glyph of the narrow
// font and then of the wide one, a progress tick of 10 per file. False when
// a folder or a file could not be written; what was written stays.
bool ExtractGaijiBitmaps(CEBXA& book, const std::string& workingFolder);
