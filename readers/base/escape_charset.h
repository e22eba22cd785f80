// Character conversions shared by the two escape-text renderers: the text
// bytes of one character to UTF-16, and UTF-8 output.
#pragma once

#include <cstdint>
#include <string>

#include "readers/base/escape_text.h"

// One byte by itself: code page 932 when shiftJis, else code page 1252.
// Bytes the code page leaves undefined give its default character.
char16_t SingleByteToUtf16(uint8_t byte, bool shiftJis);

// A Shift-JIS lead and trail byte (code page 932); undefined pairs give the
// code page's default character.
char16_t ShiftJisPairToUtf16(uint8_t lead, uint8_t trail);

// The characters of one text item, appended to out as UTF-16.
void AppendTextItemWide(const EscapeItem& item, bool shiftJis, std::u16string& out);

// Appends the UTF-8 form of a Unicode scalar value; U+FFFD for surrogates
// and values beyond U+10FFFF.
void AppendCodePointUtf8(char32_t cp, std::string& out);
