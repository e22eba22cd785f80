// The page reader of an S-EBXA book, whose body text is stored compressed:
// LZSS slices of 4096 bytes (area 0x21) with a table of where each slice
// ends (area 0x22). Reads inside the body (area 0x00) are decompressed slice
// by slice; every other read is served from the file at the same position,
// so that the book sees one plain stream of 2048-byte pages.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "readers/eb/page_reader.h"
#include "platform/file.h"
#include "readers/eb/eb_types.h"

inline constexpr int kSebxaSliceSize = 4096;

class CSEBXAReader : public CStreamPageReader {
 public:
  CSEBXAReader() = default;
  ~CSEBXAReader() override;

  // Fills buffer with length bytes from the position and advances by the
  // bytes delivered. A position outside every area of the table reads
  // nothing and leaves the buffer as it was.
  void Read(void* buffer, int64_t length) override;
  void Open(const char* path) override;
  void Close() override;
  // (1 + the pages of every table area but 0x21 and 0x22) x 2048, each area
  // counted only as far as the file can back it.
  int64_t GetSize() override;

  // The book's index directory followed by its multi-search records.
  void SetTable(std::vector<EBIndex> table);
  const std::vector<EBIndex>& table() const { return table_; }
  // How many slices were decoded: a slice read again while it is among the
  // last few decoded costs none.
  uint64_t SliceDecodes() const { return sliceDecodes_; }

 private:
  // The body part of Read: length bytes from the position, decompressed.
  void ReadCompressedBlock(uint8_t* buffer, int64_t length);
  // The slice whose compressed bytes are the size bytes at the file
  // position, decoded; sets the number of bytes it produced.
  const uint8_t* DecodedSliceAt(uint64_t at, size_t size, int& produced);
  void ForgetDecodedSlices();

  platform::File file_;
  std::vector<EBIndex> table_;
  // The last slices decoded (a book comes back to the same slices: a
  // heading, then its text; the body scan's steps overlap by a page), by
  // where their compressed bytes lie; used in turn. Size 0 is a free slot.
  struct DecodedSlice {
    uint64_t at = 0;
    size_t size = 0;
    int produced = 0;
    uint8_t bytes[kSebxaSliceSize];
  };
  static constexpr size_t kDecodedSlices = 4;
  std::array<DecodedSlice, kDecodedSlices> decoded_;
  size_t nextDecoded_ = 0;
  uint64_t sliceDecodes_ = 0;
};

// Decodes one compressed slice into slice (4096 bytes) and gives the number
// of bytes produced: a 4096-byte window whose first byte is ring position
// 0xFEE, flag bytes read from their lowest bit, 1 a literal, 0 a 12-bit ring
// position with a 4-bit length (+3). A ring position not yet written gives 0.
int LzssDecode(const unsigned char* input, unsigned char* slice, int inputLength);
