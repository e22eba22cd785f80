#include "readers/eb/eb_book_index.h"

#include "index/index_kind.h"
#include "readers/base/index_words.h"
#include "readers/eb/eb_book_check.h"

namespace {

// Why the book gave no word: what its tables say, else that its index
// pages held none (damaged, or of a layout the walks do not read).
std::string NoWordsReason(const CEBXA& book) {
  std::string reason = EbBookNoWordsReason(book);
  return reason.empty() ? "索引から検索語を一つも読み取れませんでした" : reason;
}

}  // namespace

bool MakeEbBookIndexes(CEBXA& book, IndexSink& sink, const std::string& workingFolder, int bodyDividing,
                       bool keywordStepMayFail) {
  book.indexFailure.emplace();
  // A text file the page reader cannot read (missing, empty, or in a
  // storage it does not know) gives no book to index.
  if (book.StreamSize() <= 0) {
    book.indexFailure = NoWordsReason(book);
    return false;
  }
  // The book's indexes hold their own backward words.
  IndexWordCollector words(sink, book.id, IndexWordCollector::Backward::kGiven);
  EBPositionMap positions;
  bool ok = true;
  size_t collected = 0;
  book.CollectIndexWords(words, positions, kIndexForward);
  collected += words.pending(kIndexForward);
  ok = words.HandOver(kIndexForward) && ok;
  const DivisionMapResult first = book.WriteDivisionMap(positions, workingFolder, bodyDividing);
  // A map that could not be written leaves the book without its browse
  // order: the run fails (the old map stays).
  bool mapWritten = first.written;
  book.CollectIndexWords(words, positions, kIndexBackward);
  collected += words.pending(kIndexBackward);
  ok = words.HandOver(kIndexBackward) && ok;
  auto keywords = [&] {
    book.CollectIndexWords(words, positions, kIndexKeyword);
    collected += words.pending(kIndexKeyword);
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
  // No word of any kind: the book's text was not what its reader reads (a
  // file in another storage, a damaged index directory), and an index run
  // that went on would call an index that holds nothing built.
  if (collected == 0) {
    book.indexFailure = NoWordsReason(book);
    return false;
  }
  // The division map now with the positions of every kind (the menu's are
  // not among them: they reach only the entry files). A first map without
  // items found no item in the body either, so the body is not scanned again.
  if (!first.items) mapWritten = book.WriteDivisionMap(positions, workingFolder, 0).written;
  ok = mapWritten && ok;
  book.CollectMenuEntries(positions);
  ok = book.MakeEntryFiles(positions, workingFolder) && ok;
  return ok;
}

bool CEBXA::MakeIndex(IndexSink& sink, const IndexMakeOptions& options) {
  return MakeEbBookIndexes(*this, sink, dataDir, options.bodyDividing, options.keywordStepMayFail);
}

std::string CEBXA::IndexFailureReason() const { return indexFailure ? *indexFailure : EbBookNoWordsReason(*this); }

IndexShortfall CEBXA::GetIndexShortfall() const {
  IndexShortfall shortfall;
  shortfall.cutShort = IsEbBookCutShort(*this);
  return shortfall;
}
