// Opening generated EB books in tests: the stream as the sub-book's text
// file in a scoped folder, the book set up as the EBXA creator does it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

// One area of the directory an EB text file opens with: its id and the
// bytes it spans.
struct TextArea {
  int id = 0;
  uint64_t start = 0, end = 0;
};
// The first area (the lowest start) among the forward (0x90-0x92),
// backward (0x70-0x72) and keyword (0x80, 0x81) indexes of the directory
// in the text's first page, read here from the layout (a count in byte 1,
// then 16-byte entries from byte 16: id, a byte, the 1-based start page and
// the page count, big-endian), not by the reader. A copy cut at its start
// keeps the text and loses every word index. None when the page names no
// such area.
inline std::optional<TextArea> FirstWordIndex(std::string_view text) {
  auto u32 = [&](size_t at) {
    return uint32_t(uint8_t(text[at])) << 24 | uint32_t(uint8_t(text[at + 1])) << 16 |
           uint32_t(uint8_t(text[at + 2])) << 8 | uint32_t(uint8_t(text[at + 3]));
  };
  if (text.size() < 2048) return std::nullopt;
  std::optional<TextArea> first;
  for (size_t i = 0, count = uint8_t(text[1]); i < count && 16 + 16 * i + 16 <= 2048; ++i) {
    const size_t at = 16 + 16 * i;
    const int id = uint8_t(text[at]);
    const bool words = (id >= 0x90 && id <= 0x92) || (id >= 0x70 && id <= 0x72) || id == 0x80 || id == 0x81;
    const uint32_t page = u32(at + 2), pages = u32(at + 6);
    if (!words || page == 0 || pages == 0) continue;
    const TextArea area{id, uint64_t{page - 1} * 2048, uint64_t{page - 1 + pages} * 2048};
    if (!first || area.start < first->start) first = area;
  }
  return first;
}

}  // namespace eb_test
