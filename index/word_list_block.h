// The one decoder of a word-list block, and the one scan over a range of
// blocks. A block is 4096 bytes:
//   u16 word count n       at least 1, and it must agree with the records
//   n records              u16 length L (at most 2000), L UTF-16LE code
//                          units, u64 offset of the word's entry list
//   u16 end mark 0xFFFF    right after the last record, inside the block
//   zero padding
// Decode checks the header; the cursor checks each record as it walks, and
// Check the whole block at once.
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
  // The block, when it is 4096 bytes with a word count of 1 to 65534;
  // nothing otherwise. The records are checked as they are walked, or all
  // at once by Check.
  static std::optional<WordListBlock> Decode(ByteView block) {
    if (block.size() != kWordListBlockSize) return std::nullopt;
    const uint16_t count = LoadU16LE(block.data());
    if (count == 0 || count == kWordListEndMark) return std::nullopt;
    return WordListBlock(block, count);
  }
  // True when every record lies inside the block (no word longer than 2000
  // units) and the end mark follows the last one: the count agrees with
  // the records, as the search relies on.
  bool Check() const;

  uint32_t count() const { return count_; }
  ByteView bytes() const { return block_; }

  // Walks the records front to back. A record that would run past the
  // block (with room left for the end mark), or a word longer than 2000
  // units, ends the walk and marks it damaged.
  class Cursor {
   public:
    explicit Cursor(const WordListBlock& block)
        : p_(block.block_.data() + 2), end_(block.block_.data() + kWordListBlockSize - 2), left_(block.count_) {}
    bool Next(WordListRecord& record) {
      if (left_ == 0 || damaged_) return false;
      // Record: u16 length L, L code units, u64 entry-list offset.
      const size_t room = static_cast<size_t>(end_ - p_);
      const uint16_t length = room >= 2 ? LoadU16LE(p_) : 0;
      const size_t size = 2u * length + 10;
      if (room < size || length > kMaxIndexWordLength) {
        damaged_ = true;
        return false;
      }
      record.units = ByteView(p_ + 2, 2u * length);
      record.offset = LoadU64LE(p_ + 2 + 2u * length);
      p_ += size;
      --left_;
      return true;
    }
    bool damaged() const { return damaged_; }

   private:
    const uint8_t* p_;
    const uint8_t* end_;  // where the end mark must still fit
    uint32_t left_;
    bool damaged_ = false;
  };
  Cursor Records() const { return Cursor(*this); }
  // The first record; false for a block whose first record is damaged.
  bool First(WordListRecord& record) const { return Records().Next(record); }

 private:
  WordListBlock(ByteView block, uint32_t count) : block_(block), count_(count) {}
  ByteView block_;
  uint32_t count_ = 0;
};

// The number of whole blocks in a word list.
inline uint64_t WordListBlockCount(ByteView wordList) { return wordList.size() / kWordListBlockSize; }

// The one walk over a range of blocks: calls fn(block index, block) for the
// blocks first .. end-1 that lie whole inside the word list, in order, until
// fn returns false; block is null for a block whose header does not check
// out (its records are checked as they are walked).
template <typename Fn>
void ForEachWordListBlock(ByteView wordList, uint64_t first, uint64_t end, Fn&& fn) {
  end = std::min(end, WordListBlockCount(wordList));
  for (uint64_t b = first; b < end; ++b) {
    const std::optional<WordListBlock> block = WordListBlock::Decode(*wordList.Sub(b * kWordListBlockSize, kWordListBlockSize));
    if (!fn(b, block ? &*block : nullptr)) return;
  }
}
