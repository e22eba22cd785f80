// Opening generated EB books in tests: the stream as the sub-book's text
// file in a scoped folder, the book set up as the EBXA creator does it.
#pragma once

#include <memory>
#include <string>

#include "readers/eb/ebxa.h"
#include "tests/fixtures/temp_dir.h"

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

}  // namespace eb_test
