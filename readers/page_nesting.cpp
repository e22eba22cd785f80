/*
 * Cuts the entry off the end of the page and appends it again through the readers' nesting gate.
 */
#include "readers/page_nesting.h"

#include <string_view>

#include "readers/base/markup_nesting.h"

void BoundEntryNesting(std::string& page, size_t entryStart, int bodyFontPoints) {
  if (entryStart >= page.size()) return;
  // Copied before the resize, which would destroy the text.
  const std::string entry = page.substr(entryStart);
  page.resize(entryStart);
  // A point is 4/3 of a CSS pixel.
  AppendNestingBounded(entry, PageNestingBounds(bodyFontPoints * 4.0 / 3), page);
}
