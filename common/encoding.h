// Text encodings: moving text between UTF-8 (narrow strings), UTF-16 (wide
// strings, std::u16string) and the code pages that dictionaries store their
// text in. Conversions never fail: malformed bytes become replacement or
// default characters, an unrecognised encoding gives an empty result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Encoding selector that readers keep with a book. Any other integer value
// (e.g. TextEncoding(5)) is an unrecognised encoding and gives empty output.
enum TextEncoding : int {
  Cp932 = 0,   // Japanese Shift-JIS with the NEC and IBM extensions
  Cp1252 = 1,  // Western European
  Cp936 = 2,   // Simplified Chinese (GBK)
  Cp950 = 3,   // Traditional Chinese (Big5)
  Utf8 = 4,
};

// UTF-8 to UTF-16, up to the first NUL byte. Each malformed sequence (maximal
// invalid subpart) becomes U+FFFD.
void Utf8ToWide(std::string_view utf8, std::u16string& out);
std::u16string Utf8ToWide(std::string_view utf8);

// UTF-16 to UTF-8, up to the first zero unit. An unpaired surrogate becomes
// U+FFFD.
void WideToUtf8(std::u16string_view wide, std::string& out);
std::string WideToUtf8(std::u16string_view wide);

// The longest start of a UTF-8 text of at most maxBytes bytes that does not
// end inside a character (the cut goes back to a character's first byte).
std::string_view Utf8Prefix(std::string_view utf8, size_t maxBytes);

// Book text in the given encoding to UTF-8 / UTF-16, up to the first NUL.
// Bytes the code page does not define become its default character. With
// Utf8, CodePageToUtf8 copies the whole input unchanged (NULs included).
// Both always return true; an unrecognised encoding empties the output.
bool CodePageToUtf8(std::string_view text, std::string& out, TextEncoding encoding);
bool CodePageToWide(std::string_view text, std::u16string& out, TextEncoding encoding);

// Lenient UTF-8 decoder that keeps NUL bytes and decodes every form by plain
// arithmetic (overlong forms and encoded surrogates included). Decoding stops
// at a stray continuation byte or at a form cut short by the end of input;
// what was decoded before stays in the output.
void DecodeUtf8ToWide(std::string_view utf8, std::u16string& out);

// One step of DecodeUtf8ToWide: decodes the character starting at `p` (which
// must be below `end`), appends its unit(s) to `out` and returns the bytes
// consumed (1 to 4), or 0 to stop.
int DecodeUtf8Step(const char* p, const char* end, std::u16string& out);

// Encodes one UTF-16 unit (surrogates one by one) into `out`, which must hold
// at least 4 bytes, followed by a NUL. Returns the length of the text
// written, 0 for the unit 0.
int CodePointToUtf8(char16_t unit, char* out);

// The UTF-16 unit of one code page 932 code (a single byte, or lead byte *
// 256 + trail byte), by the Microsoft vendor table; 0 when unmapped.
char16_t Cp932ToUtf16(uint16_t code);

// The default character that replaces undefined bytes of code page 932
// (KATAKANA MIDDLE DOT, as the Japanese code page conventionally uses).
inline constexpr char16_t kCp932DefaultChar = u'\u30FB';
