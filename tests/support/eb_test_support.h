// Opening generated EB books in tests: the stream as the sub-book's text
// file in a scoped folder, the book set up as the EBXA creator does it.
#pragma once

#include <memory>
#include <string>

#include "readers/eb/ebxa.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/support/index_sink_support.h"

namespace eb_test {

// The book's working folder is the temporary folder itself.
inline std::unique_ptr<CEBXA> OpenBook(const fixtures::ScopedTempDir& dir, const std::string& stream,
                                       const std::string& title = "\x30\x21\x30\x22",
                                       const std::string& displayName = "Test Book") {
  const std::string path = dir.Write("DATA/HONMON", stream);
  auto book = std::make_unique<CEBXA>(displayName, "TESTCODE", 0x1234, dir.path());
  book->OpenTextFile(title, path);
  book->SetUpBook();
  return book;
}

// The words one collection of the book gives for kind (those of a kind
// other than 'b' and 'k' are the forward words), as their map.
inline IndexWordMap CollectedWords(CEBXA& book, EBPositionMap& positions, char kind) {
  auto words = test_support::CollectedWords(
      [&](IndexWordCollector& collector) { book.CollectIndexWords(collector, positions, kind); });
  return words[kind == 'b' || kind == 'k' ? kind : 'f'];
}

}  // namespace eb_test
