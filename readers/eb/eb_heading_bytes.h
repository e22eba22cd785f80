// The stream bytes a book's headings are read from, kept in memory by
// blocks once read. A result list asks for the heading of every hit, each
// a short text somewhere in the book, and a file read for each costs more
// than all the rest of the heading; a block read once serves every heading
// in it after that. Only for page readers whose bytes depend on the
// position alone (a plain file, a compressed EPWING file): the others read
// on the way a read began, so their headings are read from the stream each
// time, as are all headings once a book keeps kMaxBlocks blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CEBXA;
class CFileReader;

class EbHeadingBytes {
 public:
  static constexpr size_t kBlock = 4096;
  static constexpr size_t kMaxBlocks = 4096;  // 16 MiB a book

  explicit EbHeadingBytes(CEBXA& book) : book_(book) {}
  EbHeadingBytes(const EbHeadingBytes&) = delete;
  EbHeadingBytes& operator=(const EbHeadingBytes&) = delete;

  // The `length` bytes (at most 2048) of the stream from position, as
  // CEBXA::ReadStream gives them: in a kept block, or read into scratch,
  // which holds `length` bytes.
  const uint8_t* Get(uint32_t position, size_t length, uint8_t* scratch);
  // Drops the kept blocks; the book calls it when it gets a page reader.
  void Forget();
  size_t keptBlocks() const { return kept_; }

 private:
  // The kept block; null when it is not kept and cannot be.
  const uint8_t* Block(uint64_t index);

  CEBXA& book_;
  const CFileReader* reader_ = nullptr;  // the page reader the blocks came from
  bool keeps_ = false;                   // it reads by position alone
  int64_t streamSize_ = 0;               // its size when the first block was asked for
  std::vector<std::unique_ptr<uint8_t[]>> blocks_;  // by position / kBlock
  size_t kept_ = 0;
};
