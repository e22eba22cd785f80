#include "readers/eb/eb_book_check.h"

#include <cstdint>

#include "readers/eb/ebxa.h"

namespace {

// The stream's size in whole pages: a stream ending inside its last page
// still holds that page.
int64_t StreamPages(const CEBXA& book) {
  return (book.StreamSize() + kEbPageSize - 1) / kEbPageSize * kEbPageSize;
}

// The areas the index walks take words from: the forward, backward and
// keyword indexes, and the multi-search definitions (0xFF).
bool HoldsWords(const EBIndex& area) {
  return IsIndexOfKind(area.id, 'f') || IsIndexOfKind(area.id, 'b') || IsIndexOfKind(area.id, 'k') ||
         area.id == 0xFF;
}

}  // namespace

bool IsEbBookCutShort(const CEBXA& book) {
  const int64_t size = StreamPages(book);
  if (size <= 0) return false;
  for (const EBIndex& area : book.indexDirectory) {
    // The S-EBXA compressed text and its slice table lie outside the stream
    // the page reader presents.
    if (area.id == 0x21 || area.id == 0x22 || area.startPage <= 0 || area.pageCount <= 0) continue;
    if (area.End() > size) return true;
  }
  return false;
}

std::string EbBookNoWordsReason(const CEBXA& book) {
  if (book.StreamSize() <= 0) return "本文のファイルが空か、読めない形式です";
  // A directory with no area: the first page names nothing (a file of
  // zeros, or one that is no EB text at all).
  if (book.indexDirectory.empty()) return "本文のファイルに本文も索引もありません";
  const int64_t size = StreamPages(book);
  bool anyIndex = false, anyInReach = false;
  for (const EBIndex& area : book.indexDirectory) {
    if (!HoldsWords(area)) continue;
    anyIndex = true;
    if (area.startPage > 0 && area.Start() < size) anyInReach = true;
  }
  if (!anyIndex) return "本文のファイルに検索語の索引がありません";
  if (!anyInReach) return "本文のファイルが途中で切れていて、検索語の索引はその先にあります";
  return {};
}
