// The page reader of a Huffman-compressed EPWING file (a sub-book's text, or
// the file its sounds come from): a page table, a frequency table from which
// the code tree is built, and one compressed record per 2048-byte page.
// Each read decodes the pages it touches; the tables and the last few
// pages decoded stay in memory.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "readers/eb/eb_types.h"
#include "readers/eb/page_reader.h"
#include "platform/file.h"

// One page's compressed record in the file.
struct EPCompTable {
  uint32_t offset = 0;
  uint32_t length = 0;
};

// One node of the code tree: a leaf (1, 2 or 4 value bytes, or -1 for the
// end-of-page code) or an inner node with two children.
struct EPCompNode {
  int32_t weight = 0;
  int16_t parent = 0;  // 0 while the node has none
  int16_t child0 = 0;
  int16_t child1 = 0;
  int16_t leafLength = 0;
  uint8_t value[4] = {};
};

struct EPCompInfo {
  uint32_t header[5] = {};            // page table offset and length, frequency table offset and length, unused
  std::vector<EPCompTable> pages;     // one per page, then a closing entry
  std::vector<EPCompNode> nodes;      // the tree; empty until Open builds it
  int16_t root = 0;
};

class CCompEPWINGReader : public CStreamPageReader {
 public:
  // v6: the layout of hint 0x12 (4-byte values, stored pages); else 0x11.
  explicit CCompEPWINGReader(bool v6 = false) : v6_(v6) {}
  ~CCompEPWINGReader() override;

  // Copies length bytes of the uncompressed stream from the position on and
  // advances by the bytes copied; bytes past the last page are zeros.
  void Read(void* buffer, int64_t length) override;
  // Opens the file and loads its tables; IsReady() tells whether that worked.
  void Open(const char* path) override;
  void Close() override;
  // (pages) x 2048; -2048 while no page table is loaded.
  int64_t GetSize() override;

  const EPCompInfo& info() const { return info_; }
  // How many pages were decoded: a page read again while it is among the
  // last few decoded costs none.
  uint64_t PageDecodes() const { return pageDecodes_; }

 private:
  void LoadTables();
  bool BuildTree(int leafCount);
  // Decodes one page into page (4096 bytes); gives the bytes written.
  int DecodePage(const uint8_t* start, const uint8_t* end, uint8_t* page) const;

  platform::File file_;
  EPCompInfo info_;
  bool v6_ = false;
  // The last pages decoded (a book's readers come back to the same pages:
  // a heading, then its text), used in turn; page -1 is a free slot.
  struct DecodedPage {
    int64_t page = -1;
    uint8_t bytes[kEbPageSize];
  };
  static constexpr size_t kDecodedPages = 4;
  std::array<DecodedPage, kDecodedPages> decoded_;
  size_t nextDecoded_ = 0;
  uint64_t pageDecodes_ = 0;
};
