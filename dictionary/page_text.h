// Text operations on the HTML of entry pages: the heading line of a page,
// colouring of search words, the copyright footer with the end-of-body
// marker, and decoding of the basic entities in UTF-16 plain text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Written by the page composer right after "<body>": the page body starts here.
inline constexpr std::string_view kBodyStartMarker = "<!-- Vocabrine -->";
// Written by AppendCopyrightFooter where an entry's body ends and its footer
// begins; plain text for full-text search stops here.
inline constexpr std::string_view kEndOfBodyMarker = "<!-- Vocabrine: END OF BODY -->";

// Appends to `out` the plain text of the first body line after
// kBodyStartMarker: up to "<br />" or "</p>", tags dropped (an external
// character's picture, a tag naming a ".tiff" picture or an image with the
// alternative text "*", gives "*"), CR/LF skipped, references kept as written.
// Appends nothing when the marker is absent.
void ExtractHeadingText(const std::string& html, std::string& out);

// Wraps every occurrence of `word` (UTF-8) in the page body (after "<body>")
// in "<font color=" + colour + ">" ... "</font>", in place. Letter case of
// Latin-1 letters and full-width ASCII forms do not matter, and inline tags
// (b, i, u, sup, sub, small, big, em, strong, plain font, span with
// attributes) inside a word do not hide it.
void HighlightSearchWords(const char* word, const char* colour, std::string& html);

// HighlightSearchWords for the words in turn, the page decoded once: the
// same page, but that a word folding as an earlier one does (a repeat, in
// any case or width) is coloured once, and only the first `most` different
// words are coloured at all. Returns the number coloured.
size_t HighlightSearchWordList(const std::vector<std::string>& words, size_t most, const char* colour,
                               std::string& html);

// The word as HighlightSearchWords compares it: ideographic space to space,
// full-width ASCII forms to ASCII, then Latin-1 small letters to capitals.
void FoldSearchWord(const std::u16string& in, std::u16string& out);
// Latin-1 small letters (a-z, U+00E0-U+00F6, U+00F8-U+00FE) to capitals.
void ToUpperLatin1WideCopy(const std::u16string& in, std::u16string& out);
// First match of the folded `word` in the upper-cased, NUL-terminated UTF-8
// `text`; null when none. On success *matchLength is the match's byte length.
const char* FindFoldedWord(const char* text, const char* word, uint32_t* matchLength);

// Appends kEndOfBodyMarker and a small right-aligned footer holding the
// text `copyright` (a dictionary's title, as the data or the dictionary
// list gives it), escaped: a title is never markup.
void AppendCopyrightFooter(std::string_view copyright, std::string& html);

// Adds markup-safe `text` to the footer of the entry that starts at
// `entryStart` of html and ends it: at the end of the footer's line when
// the entry ends with a footer of AppendCopyrightFooter, else as a small
// right-aligned line of its own after the entry.
void AppendToEntryFooter(std::string_view text, size_t entryStart, std::string& html);

// `in` with "&amp;", "&lt;", "&gt;" and "&quot;" (lower case only) decoded;
// replaces `out`. The result is not scanned again.
void UnescapeHtmlWide(const std::u16string& in, std::u16string& out);
