// How deep one entry's elements nest on its page, and how large its text
// grows: a bound on the HTML of every reader, whatever its data nests.
// The browser lays a page out in time that grows with the depth of its
// elements (a few thousand nested lists keep the page blank for minutes),
// and relative sizes compound in every element nested in the last (forty
// nested <big> make letters of 10,000 px). No real dictionary nests more
// than a few tens of elements or sets its text at more than a few times
// the body size.
//
// The walk follows the elements as the browser's parser opens and closes
// them: void elements, the paragraphs, list items, definitions, cells and
// rows that the next one closes, the rows and table sections the browser
// adds, the formatting elements that it opens again after a block has
// closed them (at most three alike), end tags that close nothing. Where it
// cannot tell, it counts an element as open rather than closed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct NestingBounds {
  // Elements of the entry open at once (the page's html and body aside).
  size_t deepest = 64;
  // The page's text size, px: its paragraphs and tables are set to it.
  double bodyFontPx = 16;
  // The largest text of the page, px.
  double largestFontPx = 48;
};

// The bounds of a page whose body text is bodyFontPx: 64 levels, text up to
// 48 px or three times the body's, whichever is larger.
NestingBounds PageNestingBounds(double bodyFontPx);

// Appends the HTML of one entry (written inside the page's body) with
// every start tag that would open an element past the bounds left out with
// its end tag, its content left in the element around it: one that would
// stand deeper than `deepest` open elements, or whose text would be larger
// than largestFontPx. Every other byte is appended as it stands; the
// elements still open at the entry's end are closed after it, so that the
// next entry starts at the body again. Linear in the HTML's length.
void AppendNestingBounded(std::string_view html, const NestingBounds& bounds, std::string& out);
