// Opening generated EB books in tests: the stream as the sub-book's text
// file in a scoped folder, the book set up as the EBXA creator does it.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "readers/eb/ebxa.h"
#include "readers/eb/page_reader.h"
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

// A stream that claims far more than its file holds, as a damaged set of
// member files can: past the file it reads as zeros. It counts the bytes
// asked of it, so that a test sees how far a scan went.
class ClaimedSizeReader : public CStreamPageReader {
 public:
  ClaimedSizeReader(std::unique_ptr<CFileReader> file, int64_t claimed)
      : file_(std::move(file)), real_(file_->GetSize()), claimed_(claimed) {}
  void Read(void* buffer, int64_t length) override {
    bytesRead += length;
    std::memset(buffer, 0, static_cast<size_t>(length));
    if (position_ < real_) {
      file_->Seek(position_);
      file_->Read(buffer, std::min(length, real_ - position_));
    }
    position_ += length;
  }
  void Open(const char*) override {}
  void Close() override {}
  int64_t GetSize() override { return claimed_; }
  int64_t bytesRead = 0;

 private:
  std::unique_ptr<CFileReader> file_;
  int64_t real_;
  int64_t claimed_;
};

// Puts the book's stream behind a ClaimedSizeReader claiming claimed bytes.
inline ClaimedSizeReader& ClaimSize(CEBXA& book, int64_t claimed) {
  auto reader = std::make_unique<ClaimedSizeReader>(std::move(book.pageReader), claimed);
  ClaimedSizeReader& r = *reader;
  book.pageReader = std::move(reader);
  return r;
}

}  // namespace eb_test
