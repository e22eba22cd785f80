// The page reader of LogoVista books and the encyclopedia sets: a sub-book's
// data lies in several member files, each compressed in blocks of 32,768
// bytes, and the stream's first page, the index directory, is made from the
// member list itself.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "readers/eb/page_reader.h"
#include "platform/file.h"

// One member file and the part of the joined stream it holds.
struct NewSSFInfo {
  uint8_t id = 0;      // the index id the member stands for on the first page
  int32_t start = 0;   // first stream byte of the member (a multiple of 2048)
  int32_t end = 0;     // first stream byte after it
  std::string path;    // full path of the member file
};

inline constexpr int32_t kNewSSBlockSize = 32768;
inline constexpr size_t kNewSSDecodeBuffer = 0x8800;

class CNewSSReader : public CStreamPageReader {
 public:
  CNewSSReader();
  ~CNewSSReader() override;

  // Copies length bytes of the joined stream. A position no member covers,
  // or whose block cannot be read, gives zeros for the rest; reads at or
  // beyond GetSize() leave the rest of the buffer as it was.
  void Read(void* buffer, int64_t length) override;
  void Open(const char*) override {}
  void Close() override;
  // The largest member end, each member counted only as far as its file's
  // block table reaches; 0 without members.
  int64_t GetSize() override;

  // Replaces the member list (a copy is kept).
  virtual void SetFiles(const std::vector<NewSSFInfo>& files);
  const std::vector<NewSSFInfo>& files() const { return files_; }
  // How many blocks were read from the member files (decoded or failed):
  // reading the same spot again costs none.
  uint64_t BlockReads() const { return blockReads_; }

 private:
  // Makes the block of the position current.
  bool PrepareBlock();
  void MakeIndexPage();
  bool LoadBlock(size_t member);
  // The block's record from its member file: the fill byte, then the
  // triples; false when the file does not hold it whole.
  bool ReadBlockRecord(size_t member, int64_t block, std::vector<uint8_t>& data);
  // Decodes the triples (3 bytes each) with the fill byte into out
  // (kNewSSDecodeBuffer bytes); gives the bytes produced.
  size_t DecodeLzss(const uint8_t* triples, size_t size, uint8_t fill, uint8_t* out);
  // The member's data end as far as its file can back it.
  int64_t BackedEnd(size_t member);
  // Forgets every decoded block, and which blocks failed.
  void DropBlocks();

  std::vector<NewSSFInfo> files_;
  int64_t blockStart_ = 0;
  std::unique_ptr<uint8_t[]> indexPage_;
  const uint8_t* current_ = nullptr;  // the index page or a decoded block: what reads copy from

  // Decoded blocks and the open member file, kept between reads: a page at
  // a time would otherwise decode the same 32 KB block sixteen times, and a
  // book's lookups go back and forth between an index member and the text
  // member (a few blocks are kept, the one used longest ago replaced).
  static constexpr size_t kNone = SIZE_MAX;
  static constexpr size_t kKeptBlocks = 4;
  struct DecodedBlock {
    size_t member = kNone;
    int64_t block = -1;
    uint64_t lastUse = 0;
    std::unique_ptr<uint8_t[]> bytes;
  };
  std::array<DecodedBlock, kKeptBlocks> blocks_;
  std::set<std::pair<size_t, int64_t>> failedBlocks_;  // member and block of each that could not be read
  uint64_t useClock_ = 0;
  uint64_t blockReads_ = 0;
  size_t cachedMember_ = kNone;  // the member of current_ (kNone for the index page)
  size_t openMember_ = kNone;
  platform::File file_;
  std::vector<int64_t> backedEnds_;  // per member, -1 until measured
  int64_t size_ = -1;                // GetSize, -1 until measured
};
