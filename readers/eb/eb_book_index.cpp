#include "readers/eb/eb_book_index.h"

#include "index/index_merge.h"

bool MakeEbBookIndexes(CEBXA& book, const std::string& indexFolder, const std::string& workingFolder,
                       int bodyDividing, bool guardKeywords) {
  IndexWordMap words;
  EBPositionMap positions;
  bool ok = true;
  book.CollectIndexWords(words, positions, 'f');
  ok = AddToIndex(indexFolder, book.id, words, 'f') && ok;
  const DivisionMapResult first = book.WriteDivisionMap(positions, workingFolder, bodyDividing);
  book.CollectIndexWords(words, positions, 'b');
  ok = AddToIndex(indexFolder, book.id, words, 'b') && ok;
  auto keywords = [&] {
    book.CollectIndexWords(words, positions, 'k');
    ok = AddToIndex(indexFolder, book.id, words, 'k') && ok;
  };
  if (guardKeywords) {
    try {
      keywords();
    } catch (...) {
      // The keyword step of these books may fail alone; the rest goes on.
    }
  } else {
    keywords();
  }
  // The division map now with the positions of every kind (the menu's are
  // not among them: they reach only the entry files).
  if (!first.items) book.WriteDivisionMap(positions, workingFolder, bodyDividing);
  book.CollectMenuEntries(positions);
  ok = book.MakeEntryFiles(positions, workingFolder) && ok;
  return ok;
}
