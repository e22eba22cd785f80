// How deep an entry's elements nest on its page and how large its text
// grows, for the programs, which reach the readers' gate only through here
// (readers/base/markup_nesting.h).
#pragma once

#include <cstddef>
#include <string>

// Bounds the HTML of one entry, the end of `page` from entryStart on, in
// place: nothing nests deeper than a dictionary page needs, no text grows
// larger than three times the body text of bodyFontPoints (48 px at the
// least), and what the entry leaves open is closed after it.
void BoundEntryNesting(std::string& page, size_t entryStart, int bodyFontPoints);
