// The kept blocks of heading bytes: the stream's bytes wherever a window
// lies (inside a block, across two, at or past the end of the stream),
// read from the file once per block, at most kMaxBlocks a book, and never
// kept for a reader that reads on the way a read began.
#include "readers/eb/eb_heading_bytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "readers/eb/ebxa.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/support/eb_test_support.h"

namespace {

constexpr size_t kBlock = EbHeadingBytes::kBlock;

// The byte the test stream holds at position i.
uint8_t Pattern(uint64_t i) { return static_cast<uint8_t>(i * 7 + i / 251 + 3); }

std::string PatternBytes(uint64_t from, size_t n) {
  std::string s;
  for (uint64_t i = from; i < from + n; ++i) s += static_cast<char>(Pattern(i));
  return s;
}

// A plain book whose text file holds `size` bytes of the pattern.
struct PatternBook {
  explicit PatternBook(size_t size) {
    path = dir.Write("DATA/HONMON", PatternBytes(0, size));
    book = std::make_unique<CEBXA>("t", "TESTCODE", 1, dir.path());
    book->OpenTextFile("\x30\x21\x30\x22", path);
  }
  std::string Get(uint32_t position, size_t length) {
    uint8_t scratch[2048];
    const uint8_t* bytes = book->headingBytes.Get(position, length, scratch);
    return std::string(reinterpret_cast<const char*>(bytes), length);
  }
  fixtures::ScopedTempDir dir;
  std::string path;
  std::unique_ptr<CEBXA> book;
};

TEST(EbHeadingBytes, TheStreamsBytesWhereverTheWindowLies) {
  const size_t size = 3 * kBlock + 1000;
  PatternBook b(size);
  struct Case {
    uint32_t position;
    size_t length;
  };
  const Case inside[] = {{0, 128}, {100, 2048}, {kBlock - 128, 128}, {kBlock - 10, 128}, {kBlock - 1, 2048},
                         {2 * kBlock - 2047, 2048}, {3 * kBlock, 1000}};
  for (const Case& c : inside) {
    EXPECT_EQ(b.Get(c.position, c.length), PatternBytes(c.position, c.length)) << c.position << "+" << c.length;
  }
  // Up to the end of the file and past it: zeros after its last byte.
  EXPECT_EQ(b.Get(size - 8, 128), PatternBytes(size - 8, 8) + std::string(120, '\0'));
  EXPECT_EQ(b.Get(size + 5000, 128), std::string(128, '\0'));
  // A position far past the stream (a damaged record) keeps nothing.
  const size_t kept = b.book->headingBytes.keptBlocks();
  EXPECT_EQ(kept, 4u);
  EXPECT_EQ(b.Get(0xFFFFF000, 2048), std::string(2048, '\0'));
  EXPECT_EQ(b.book->headingBytes.keptBlocks(), kept);
}

TEST(EbHeadingBytes, ABlockIsReadOnceUntilTheBookGetsAnotherReader) {
  PatternBook b(4 * kBlock);
  EXPECT_EQ(b.Get(kBlock + 5, 128), PatternBytes(kBlock + 5, 128));
  // The file cut short: the kept block still gives its bytes; one not read
  // before reads what the file holds now.
  std::filesystem::resize_file(b.path, kBlock);
  EXPECT_EQ(b.Get(kBlock + 300, 128), PatternBytes(kBlock + 300, 128));
  EXPECT_EQ(b.Get(3 * kBlock, 128), std::string(128, '\0'));
  // Opened anew (the text file replaced): the blocks of the old one go.
  const std::string other = b.dir.Write("DATA/OTHER", std::string(2 * kBlock, 'x'));
  b.book->OpenTextFile("\x30\x21\x30\x22", other);
  EXPECT_EQ(b.Get(kBlock + 5, 4), "xxxx");
}

TEST(EbHeadingBytes, KeepsAtMostItsBlocks) {
  // A file of one block more than a book keeps, marked in its last block.
  fixtures::ScopedTempDir dir;
  const size_t blocks = EbHeadingBytes::kMaxBlocks + 1;
  std::string bytes(blocks * kBlock, '\0');
  bytes.replace((blocks - 1) * kBlock + 10, 4, "mark");
  const std::string path = dir.Write("DATA/HONMON", bytes);
  CEBXA book("t", "TESTCODE", 1, dir.path());
  book.OpenTextFile("\x30\x21\x30\x22", path);
  uint8_t scratch[2048];
  for (size_t i = 0; i + 1 < blocks; ++i) book.headingBytes.Get(static_cast<uint32_t>(i * kBlock), 1, scratch);
  EXPECT_EQ(book.headingBytes.keptBlocks(), EbHeadingBytes::kMaxBlocks);
  const uint8_t* last = book.headingBytes.Get(static_cast<uint32_t>((blocks - 1) * kBlock + 10), 4, scratch);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(last), 4), "mark");
  EXPECT_EQ(book.headingBytes.keptBlocks(), EbHeadingBytes::kMaxBlocks);
}

TEST(EbHeadingBytes, NothingIsKeptForAnotherKindOfReader) {
  PatternBook b(2 * kBlock);
  // A reader of the tests' own: the bytes come from it at every call.
  eb_test::ClaimedSizeReader& reader = eb_test::ClaimSize(*b.book, 2 * kBlock);
  EXPECT_EQ(b.Get(kBlock - 10, 128), PatternBytes(kBlock - 10, 128));
  EXPECT_EQ(b.Get(kBlock - 10, 128), PatternBytes(kBlock - 10, 128));
  EXPECT_EQ(reader.bytesRead, 256);
  EXPECT_EQ(b.book->headingBytes.keptBlocks(), 0u);
}

}  // namespace
