// The one decoder of a word-list block, and the one scan over a range of
// blocks. A block is 4096 bytes:
//   u16 word count n       at least 1, and it must agree with the records
//   n records              u16 length L (at most 2000), L UTF-16LE code
//                          units, u64 offset of the word's entry list
//   u16 end mark 0xFFFF    right after the last record, inside the block
//   zero padding
// Decode checks all of it once; walking the records of a decoded block
// needs no further checks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/byte_view.h"

inline constexpr size_t kWordListBlockSize = 4096;
// Longest word the word list can hold, in UTF-16 code units.
inline constexpr size_t kMaxIndexWordLength = 2000;
inline constexpr uint16_t kWordListEndMark = 0xFFFF;

// One word of a block, in place.
struct WordListRecord {
  ByteView units;       // the word's 2L bytes
  uint64_t offset = 0;  // where its entry list starts in the entry-list file

  size_t length() const { return units.size() / 2; }
  // The word: in place where the host allows, else decoded into scratch.
  std::u16string_view Word(std::u16string& scratch) const { return units.UnitsLE(scratch); }
};

class WordListBlock {
 public:
  // The block, when it is 4096 bytes and its count, records and end mark
  // check out; nothing otherwise.
  static std::optional<WordListBlock> Decode(ByteView block);

  uint32_t count() const { return count_; }
  ByteView bytes() const { return block_; }

  // Walks the records front to back.
  class Cursor {
   public:
    explicit Cursor(const WordListBlock& block) : p_(block.block_.data() + 2), left_(block.count_) {}
    bool Next(WordListRecord& record) {
      if (left_ == 0) return false;
      const uint16_t length = LoadU16LE(p_);
      record.units = ByteView(p_ + 2, 2u * length);
      record.offset = LoadU64LE(p_ + 2 + 2u * length);
      p_ += 2u * length + 10;
      --left_;
      return true;
    }
    // Bytes from the block's start to the next record.
    const uint8_t* position() const { return p_; }

   private:
    const uint8_t* p_;
    uint32_t left_;
  };
  Cursor Records() const { return Cursor(*this); }
  WordListRecord First() const {
    WordListRecord r;
    Records().Next(r);
    return r;
  }

 private:
  WordListBlock(ByteView block, uint32_t count) : block_(block), count_(count) {}
  ByteView block_;
  uint32_t count_ = 0;
};

// The number of whole blocks in a word list.
inline uint64_t WordListBlockCount(ByteView wordList) { return wordList.size() / kWordListBlockSize; }

// The one walk over a range of blocks: calls fn(block index, block) for the
// blocks first .. end-1 that lie whole inside the word list, in order, until
// fn returns false; block is null for a block that does not check out.
template <typename Fn>
void ForEachWordListBlock(ByteView wordList, uint64_t first, uint64_t end, Fn&& fn) {
  end = std::min(end, WordListBlockCount(wordList));
  for (uint64_t b = first; b < end; ++b) {
    const std::optional<WordListBlock> block = WordListBlock::Decode(*wordList.Sub(b * kWordListBlockSize, kWordListBlockSize));
    if (!fn(b, block ? &*block : nullptr)) return;
  }
}
