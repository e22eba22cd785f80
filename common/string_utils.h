// Small stateless string functions shared by the readers, the search and
// the windows: byte comparison, reversal (the keys of backward search),
// control-byte removal, splitting, and matching against a `*`/`?` pattern.
//
// Narrow texts described as zero-terminated are read up to their first NUL,
// whether they come as a C string or as a std::string with an embedded NUL.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A text argument ends at its first NUL (byte or unit); what follows is never
// looked at. C strings and std::strings with an embedded NUL read alike.
inline std::string_view UpToNul(std::string_view s) {
  if (s.empty()) return s;  // an empty view may have no data pointer, which memchr must not get
  const void* nul = std::memchr(s.data(), 0, s.size());
  return nul ? s.substr(0, static_cast<size_t>(static_cast<const char*>(nul) - s.data())) : s;
}
inline std::u16string_view UpToNul(std::u16string_view s) {
  const size_t nul = s.find(u'\0');
  return nul == std::u16string_view::npos ? s : s.substr(0, nul);
}

// True when the first n bytes of a and b are equal; true when n <= 0.
bool BytesEqual(const void* a, const void* b, int n);

// The number at the start of the text as C's strtol reads it in base 10 or
// 16, held to 32 bits: leading white space, an optional sign and, in base
// 16, an optional "0x" or "0X"; digits up to the first other character. No
// digit gives 0; a value beyond the signed 32-bit range is held at its ends.
int32_t ParseInt32(std::string_view text, int base);

// True when the text ends with the suffix, byte for byte (case counts).
// A text shorter than the suffix gives false; an empty suffix gives true.
bool EndsWith(std::string_view text, std::string_view suffix);

// Removes every occurrence of `what` from the text in one pass (what the
// removals join up is not searched again); an empty `what` removes nothing.
void EraseAll(std::string& text, std::string_view what);

// Reverses the bytes of a one-byte key in place.
void ReverseBytes(std::string& text);

// Reverses a key of two-byte characters in place, keeping the two bytes of
// each character in order. Pairs are taken from the end; on an odd length
// the first byte has no partner and ends up last.
void ReverseDoubleByteChars(std::string& text);

// Reverses the UTF-16 code units in place, one by one. A surrogate pair
// comes out as low then high surrogate: stored backward keys rely on it.
void ReverseWideString(std::u16string& text);

// out = the bytes of `in` up to its first NUL, without the bytes 0x01-0x1F.
// `in` and `out` may be the same string.
void StripControlChars(std::string_view in, std::string& out);

// Clears out and fills it with the non-empty fields of the text between
// occurrences of the delimiter (matched left to right, no overlap).
// Returns the number of fields. An empty delimiter splits nothing: the whole
// (non-empty) text is one field.
int SplitString(std::string_view text, std::string_view delimiter,
                std::vector<std::string>& out);

// The value of one hexadecimal digit (either case); -1 for any other byte.
int HexDigitValue(char c);

// The value of 1 to 8 hexadecimal digits (either case) and nothing else;
// none for an empty text, a longer one or any other character.
std::optional<uint32_t> ParseHexU32(std::string_view text);

// Clears out and fills it with the non-empty words between U+0020 and
// U+3000 (ideographic space) units.
void SplitWideAtSpaces(std::u16string_view in, std::vector<std::u16string>& out);

// As SplitWideAtSpaces, each word converted to UTF-8.
void SplitWideAtSpacesToUtf8(std::u16string_view in, std::vector<std::string>& out);

// True when the whole text matches the pattern: `*` stands for any run of
// code units (the empty one included), `?` for exactly one; every other
// unit stands for itself (exact UTF-16 unit, no folding, no escape).
bool WildcardMatch(std::u16string_view pattern, std::u16string_view text);

// As above, but a pattern unit whose `literal` flag is set stands for itself
// even when it is `*` or `?` (an escaped wildcard). Units past the end of
// `literal` are not escaped, so an empty vector gives the plain match.
bool WildcardMatch(std::u16string_view pattern, std::u16string_view text, const std::vector<bool>& literal);
