// Upper-casing and accent folding of Latin letters: UTF-16 index keys and
// queries, single code page 1252 bytes of EB search keys, and narrow
// strings compared with fixed names.
#pragma once

#include <string>

// out = in with accented Latin letters (U+00C0-U+00DD, U+0100-U+017E)
// replaced by their ASCII capitals ("AE", "IJ", "OE" for the ligatures);
// every other unit is copied. Small Latin-1 letters are not folded: callers
// upper-case first.
void FoldLatinAccents(const std::u16string& in, std::u16string& out);

// In place: a-z, U+00E0-U+00F6 and U+00F8-U+00FE become capitals.
std::u16string& ToUpperLatin1Wide(std::u16string& text);

// Appends the zero-terminated code page 1252 bytes upper-cased (a-z,
// 0xE0-0xFE except 0xF7, and ÿ š œ). out is not cleared first.
void ToUpperLatin1(const char* in, std::string& out);

// out = the zero-terminated bytes with a-z upper-cased.
void ToUpperAscii(const char* in, std::string& out);

// Returns its argument (the identity step of the EB Latin key builder).
unsigned char PassLatin1Char(unsigned char c);

// Capital of a non-ASCII cp1252 small letter; other bytes unchanged.
unsigned char ToUpperAccentedChar(unsigned char c);

// c when it is a non-ASCII cp1252 letter, else 0.
unsigned char IsAccentedLetter(unsigned char c);

// Base ASCII capital of an accented cp1252 capital; second receives the
// second letter of Æ, Œ and ß (E, E, S), else 0. Other bytes unchanged.
unsigned char FoldLatin1Accent(unsigned char c, unsigned char& second);

// 0xA0 (no-break space) becomes 0x20; other bytes unchanged.
unsigned char NbspToSpace(unsigned char c);

// When p starts with the UTF-8 of a full-width ASCII character
// (U+FF01-U+FF5E), stores its ASCII byte in out and returns it; else
// returns 0 and leaves out alone. p must be NUL-terminated (a byte is read
// only when the ones before it matched).
unsigned char FullWidthToAscii(const char* p, unsigned char& out);
// The same for a text that ends at end (not necessarily NUL-terminated).
unsigned char FullWidthToAscii(const char* p, const char* end, unsigned char& out);
