// HTML escaping for text put into entry pages, and decoding of entities and
// character references found in dictionary markup. All texts are UTF-8.
// Functions that take a whole string stop at its first NUL byte, but for
// DecodeAttributeAsBrowser.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// One named reference of HTML 4.01: its full text ("&nbsp;", '&' and ';'
// included) and the code point it stands for.
struct HtmlEntityRecord {
  const char* text;
  unsigned short codePoint;
};

// The 252 named references of HTML 4.01 (Latin-1, symbol and special sets,
// in that order), ended by a record whose code point is 0.
inline constexpr size_t kHtmlEntityCount = 252;
extern const HtmlEntityRecord HtmlEntityTable[kHtmlEntityCount + 1];

// "&quot;", "&amp;", "&lt;" or "&gt;" for the four reserved characters,
// null for every other character.
const char* HtmlEntityOf(char c);

// out = in with the four reserved characters escaped; bytes 0x80 and up and
// the apostrophe are copied as they are.
void EscapeHtml(const std::string& in, std::string& out);
// The same escaping, appended to out (for renderers that build one page).
void AppendEscapedHtml(std::string_view in, std::string& out);

// Undoes exactly the four entities of EscapeHtml in one pass, so "&amp;lt;"
// becomes "&lt;". Every other '&' is copied.
void UnescapeHtml(const std::string& in, std::string& out);
// The same over every byte of `in` (NUL bytes included), appended to out.
void AppendUnescapedHtml(std::string_view in, std::string& out);

// Decodes numeric references ("&#65;", "&#x41;", "&#x20BB7;") only; named
// ones are copied. A reference to 0 disappears; one to a surrogate or past
// U+10FFFF gives U+FFFD.
void DecodeNumericReferences(const std::string& in, std::string& out);

// Decodes the one reference at the start of text (NUL-terminated; it runs
// from the '&' to the first ';'). out receives the UTF-8 of the decoded
// character. Returns the reference's length in bytes, or 0 (out empty)
// when text does not start with a decodable reference.
size_t DecodeCharacterReference(const char* text, std::string& out);

// Decodes every numeric and named reference of the text, once.
void DecodeCharacterReferences(const std::string& in, std::string& out);

// An attribute value as the browser's tokenizer reads it, appended to out,
// for the checks of what a page may carry: every named reference of HTML
// (html_named_references.h; the longest name that matches, the old ones
// without ";" too, unless a letter, digit or "=" follows one in the value),
// numeric references with or without ";" (0, a surrogate or a value past
// U+10FFFF as U+FFFD, 0x80 to 0x9F as code page 1252 reads them), a NUL as
// U+FFFD and CR LF or CR as LF. The whole of in is read, NUL bytes included.
void DecodeAttributeAsBrowser(std::string_view in, std::string& out);
