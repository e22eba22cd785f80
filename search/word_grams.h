// A table of the three-unit grams of a word list's words, made in memory
// from the mapped word list on a partial match's first use of it, so that a
// query of three units or more reads the words that hold its grams instead
// of every word. The table belongs to one mapping of the word list: it is
// made again when the files are read anew.
//
// Grams are kept by a hash of their units, so a bucket may also list words
// of other grams; the caller tests every word it is given. Words of fewer
// than three units have no gram and are never listed (no query with a gram
// can find them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "common/byte_view.h"
#include "index/word_list_block.h"

class WordGramTable {
 public:
  static constexpr size_t kGramUnits = 3;

  // Makes the table over every word of the word list, on the search pool's
  // threads. False, the table left empty, for a list the scan must read
  // itself: a damaged block (the scan ends there), a list past 4 GiB, or
  // too little memory.
  bool Build(ByteView wordList);
  void Clear();
  bool built() const { return built_; }

  // The words in list order: the ordinal's record, read from the word list
  // the table was made from (it must still be mapped).
  uint32_t words() const { return words_; }
  WordListRecord Record(uint32_t ordinal) const;
  // Asks for the ordinal's record to be brought near, ahead of its Record.
  void Prefetch(uint32_t ordinal) const { __builtin_prefetch(wordList_.data() + records_[ordinal]); }

  // The ordinals (ascending) of the words that may hold every run's grams
  // (each run a stretch of at least three units that a matching word holds
  // as they are), at most two lists of ordinals intersected; the caller
  // tests each word. False, out undefined, when no run has a gram or even
  // the shortest list is longer than `limit` words (a scan is then
  // cheaper).
  bool Candidates(const std::vector<std::u16string_view>& runs, size_t limit, std::vector<uint32_t>& out,
                  std::vector<uint32_t>& spare) const;

  // The table's memory, and the grams it lists (one per word and distinct
  // gram hash).
  size_t memoryBytes() const;
  size_t postings() const { return postingCount_; }

 private:
  std::span<const uint32_t> Bucket(const char16_t* gram) const;

  // Arrays left unfilled when made, so that the threads that fill them
  // touch their memory first.
  ByteView wordList_;
  std::unique_ptr<uint32_t[]> records_;   // byte offset of each word's record
  std::unique_ptr<uint32_t[]> starts_;    // per bucket, where its ordinals start (one past the last bucket too)
  std::unique_ptr<uint32_t[]> postings_;  // the buckets' ordinals, ascending within each
  uint32_t words_ = 0;
  size_t postingCount_ = 0;
  int bits_ = 0;  // log2 of the bucket count
  bool built_ = false;
};
