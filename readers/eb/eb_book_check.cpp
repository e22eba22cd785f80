#include "readers/eb/eb_book_check.h"

#include <cstdint>

#include "readers/eb/ebxa.h"

bool IsEbBookCutShort(CEBXA& book) {
  // A stream ending inside its last page still holds that page.
  const int64_t size = (book.StreamSize() + kEbPageSize - 1) / kEbPageSize * kEbPageSize;
  if (size <= 0) return false;
  for (const EBIndex& area : book.indexDirectory) {
    // The S-EBXA compressed text and its slice table lie outside the stream
    // the page reader presents.
    if (area.id == 0x21 || area.id == 0x22 || area.startPage <= 0 || area.pageCount <= 0) continue;
    if (area.End() > size) return true;
  }
  return false;
}

bool CEBXA::IsCutShort() { return IsEbBookCutShort(*this); }
