// Escape text to the pieces of a result list row: the walk behind
// CDictionary::ReadHeadword, beside the HTML and the plain-text renderers.
#pragma once

#include <cstddef>
#include <string>

#include "common/byte_view.h"

class CDictionary;
class HeadwordSink;

// Hands the escape text of a raw heading to the sink: its characters (in
// the book's character set) as text, ESC_FONT_IN and ESC_FONT_OUT as faces,
// ESC_UTF16 and ESC_UCS4 as their characters, an external character as its
// replacement text, else its picture (the book's folder, relative to the
// page folder, resolved under prefFolder; GetGaijiPicture may put another
// in its place), or none when no file is there. Every other escape gives
// nothing and takes two bytes (links, raw HTML, small capitals). The walk
// ends at ESC_END, at the end of the bytes, or at an escape cut short by
// the end. Returns the bytes walked.
size_t RenderEscapeTextToHeadword(CDictionary& dic, ByteView text, const std::string& prefFolder,
                                  HeadwordSink& sink);
