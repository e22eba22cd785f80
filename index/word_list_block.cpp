#include "index/word_list_block.h"


std::optional<WordListBlock> WordListBlock::Decode(ByteView block) {
  if (block.size() != kWordListBlockSize) return std::nullopt;
  ByteCursor c(block);
  // Word count: at least 1 (no block is empty), and it must agree with the
  // records before the end mark, since the search relies on it.
  const uint16_t n = c.U16LE();
  if (n == 0 || n == kWordListEndMark) return std::nullopt;
  for (uint32_t i = 0; i < n; ++i) {
    // Word length in code units: at most 2000, and the record (length,
    // units, u64 offset) plus the end mark must fit inside the block.
    const uint16_t length = c.U16LE();
    if (c.bad() || length > kMaxIndexWordLength) return std::nullopt;
    c.Skip(2 * uint64_t(length) + 8);
    if (c.bad() || c.pos() > kWordListBlockSize - 2) return std::nullopt;
  }
  if (c.U16LE() != kWordListEndMark || c.bad()) return std::nullopt;
  return WordListBlock(block, n);
}
