/*
 * Get finds the blocks a window touches, has Block read and keep those still absent, and returns a
 * pointer into a block or a copy joined in scratch. A change of page reader drops the old blocks
 * first. What cannot be kept is read from the stream into scratch.
 */
#include "readers/eb/eb_heading_bytes.h"

#include <cstring>

#include "readers/eb/comp_epwing_reader.h"
#include "readers/eb/ebxa.h"

const uint8_t* EbHeadingBytes::Get(uint32_t position, size_t length, uint8_t* scratch) {
  const CFileReader* reader = book_.pageReader.get();
  if (reader != reader_) {
    Forget();
    reader_ = reader;
    keeps_ = dynamic_cast<const CClosingFileReader*>(reader) || dynamic_cast<const CCompEPWINGReader*>(reader);
    streamSize_ = keeps_ ? book_.StreamSize() : 0;
  }
  if (keeps_ && length > 0 && length <= kBlock) {
    const uint64_t first = position / kBlock;
    const uint64_t last = (uint64_t{position} + length - 1) / kBlock;
    const size_t at = position % kBlock;
    const uint8_t* a = Block(first);
    if (a && first == last) return a + at;
    // This call may grow blocks_, but a stays valid: the vector moves only the owning pointers,
    // not the bytes they own.
    const uint8_t* b = a ? Block(last) : nullptr;
    if (b) {
      // A window of 128 bytes at 4086 takes 10 bytes from the first block and 118 from the second.
      std::memcpy(scratch, a + at, kBlock - at);
      std::memcpy(scratch + (kBlock - at), b, length - (kBlock - at));
      return scratch;
    }
  }
  book_.ReadStream(position, scratch, length);
  return scratch;
}

const uint8_t* EbHeadingBytes::Block(uint64_t index) {
  if (index < blocks_.size() && blocks_[index]) return blocks_[index].get();
  // A block past the stream holds nothing to keep (a damaged record may
  // name any position); the stream gives its zeros.
  if (kept_ >= kMaxBlocks || index * kBlock >= static_cast<uint64_t>(streamSize_)) return nullptr;
  if (index >= blocks_.size()) blocks_.resize(index + 1);
  auto block = std::make_unique<uint8_t[]>(kBlock);
  book_.ReadStream(static_cast<int64_t>(index * kBlock), block.get(), kBlock);
  blocks_[index] = std::move(block);
  ++kept_;
  return blocks_[index].get();
}

void EbHeadingBytes::Forget() {
  blocks_.clear();
  kept_ = 0;
  reader_ = nullptr;
  keeps_ = false;
  streamSize_ = 0;
}
