// Escape text to text without markup: the walk behind
// CDictionary::GetPlainText, and the flattening of a buffer of escape text
// into bytes for the COBUILD index builder.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/byte_view.h"

class CDictionary;

// Appends the plain text of the escape text to out (UTF-16): <, > and " as
// "&lt;", "&gt;" and "&quot;", & and the references a reader wrote
// unchanged, ESC_NEWLINE as U+000A, a space for link and media escapes,
// external characters by their replacement text or "*". Returns the bytes
// walked (up to and including ESC_END).
size_t RenderEscapeTextToPlain(CDictionary& dic, ByteView text, std::u16string& out);

// Copies the text bytes of [begin, end) into out unchanged and ends them with
// a zero byte: ESC_NEWLINE becomes CR, ESC_INDENT a tab, an external
// character "*", every other escape nothing. For each escape appends
// (output offset where it stood, input bytes it took beyond what it wrote).
// Stops at ESC_END, at end, or at an escape cut short by end. out must hold
// (end - begin) + 1 bytes.
void FlattenEscapeText(const char* begin, const char* end, char* out,
                       std::vector<std::pair<int, int>>& removed);
