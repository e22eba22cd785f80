// Escape text to HTML: the walk behind CDictionary::GetHTML, also usable on a
// buffer of escape text that is already at hand.
#pragma once

#include <string>

#include "common/byte_view.h"

class CDictionary;
struct EscapeItem;

// Appends the HTML of the escape text to html, asking `dic` for what the
// text cannot say itself (Shift-JIS or not, link and media markup, external
// characters). markAnchor: write the anchor "VR_REF" at the first
// ESC_ANCHOR. lineHeight: pixel height of a text line; external-character
// pictures are drawn lineHeight - 5 high (at least 1). The walk ends at
// ESC_END, at the end of the bytes, or at an escape cut short by the end.
// Returns the bytes walked (up to and including ESC_END).
size_t RenderEscapeTextToHtml(CDictionary& dic, ByteView text, bool markAnchor, int lineHeight,
                              std::string& html);

// The part of an external character (ESC_GAIJI_NARROW or ESC_GAIJI_WIDE, its
// two operand bytes the code) that every page shows alike: its replacement
// text, else "*" when the book has no picture folder for its width; either
// is appended to html and null returned. Otherwise the picture folder, with
// `name` set to the picture's file name there ("A121.bmp"); how the picture
// is drawn is the caller's.
const char* ExternalCharacterPictureFolder(CDictionary& dic, const EscapeItem& item, std::string& html,
                                           std::string& name);

// While html holds "<br /> <br />", removes the first "<br />" of the first
// occurrence: each run of line breaks separated by single spaces becomes the
// spaces followed by one line break. One pass over html.
void CollapseLineBreakRuns(std::string& html);
