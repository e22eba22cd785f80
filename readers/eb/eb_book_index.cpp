#include "readers/eb/eb_book_index.h"

#include "index/index_kind.h"
#include "readers/base/index_words.h"

bool MakeEbBookIndexes(CEBXA& book, IndexSink& sink, const std::string& workingFolder, int bodyDividing,
                       bool keywordStepMayFail) {
  // The book's indexes hold their own backward words.
  IndexWordCollector words(sink, book.id, IndexWordCollector::Backward::kGiven);
  EBPositionMap positions;
  bool ok = true;
  book.CollectIndexWords(words.forward(), positions, kIndexForward);
  ok = words.HandOver(kIndexForward) && ok;
  const DivisionMapResult first = book.WriteDivisionMap(positions, workingFolder, bodyDividing);
  book.CollectIndexWords(words.backward(), positions, kIndexBackward);
  ok = words.HandOver(kIndexBackward) && ok;
  auto keywords = [&] {
    book.CollectIndexWords(words.keywords(), positions, kIndexKeyword);
    ok = words.HandOver(kIndexKeyword) && ok;
  };
  if (keywordStepMayFail) {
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

bool CEBXA::MakeIndex(IndexSink& sink, const IndexMakeOptions& options) {
  return MakeEbBookIndexes(*this, sink, dataDir, options.bodyDividing, options.keywordStepMayFail);
}
