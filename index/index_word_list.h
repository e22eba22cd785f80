// A dictionary's index words gathered flat: each (word, item) is appended
// to one text and one record array as the reader finds it, and the whole
// kind is sorted once when it is handed over. A word map (IndexWordMap)
// allocates a tree node and a vector per distinct word and walks the tree
// on every insert, which costs several times the key making of the same
// words.
//
// The result is a word list: a key list (IndexKeyList) of the words in
// order, each once, with the items it was given in the order they came
// (repeats kept), so that it says exactly what the word map of the same
// calls would say.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "index/index_keys.h"

class IndexWordListBuilder {
 public:
  // One item of a word.
  void Add(std::u16string_view word, uint32_t item) { Add(word, &item, 1); }
  // Several items of a word, in order.
  void Add(std::u16string_view word, const uint32_t* items, size_t count);
  // The word reversed unit by unit, with its items.
  void AddReversed(std::u16string_view word, const uint32_t* items, size_t count);
  // Every word of the map with its items, after what was added so far.
  void AddMap(const IndexWordMap& words);

  bool empty() const { return records_.empty(); }
  // The (word, items) calls kept so far.
  size_t calls() const { return records_.size(); }
  // The units of their words and their items, all calls together.
  size_t units() const { return text_.size(); }
  size_t items() const { return ids_.size(); }
  void Reserve(size_t calls, size_t units);
  // The bytes of memory the calls hold.
  size_t memoryBytes() const {
    return text_.capacity() * sizeof(char16_t) + ids_.capacity() * sizeof(uint32_t) +
           records_.capacity() * sizeof(Record);
  }

  // f(word, items, count) for every call kept, in the order they came
  // (not sorted, words repeated as they were added).
  template <typename F>
  void ForEachCall(F&& f) const {
    for (const Record& r : records_) {
      f(std::u16string_view(text_.data() + r.textPos, r.length), ids_.data() + r.idPos, size_t(r.idCount));
    }
  }
  // Adds every call kept here whose word is shorter than `limit` units to
  // `out`, the word reversed: the calls of the backward words made of
  // forward words (their word list is ReverseWordList of this one's).
  void AddReversedTo(IndexWordListBuilder& out, size_t limit) const;
  // The calls kept whose word is shorter than `limit` units: those
  // AddReversedTo adds.
  size_t CallsShorterThan(size_t limit) const;

  // The word list of everything added (see above); the builder is empty
  // afterwards. Throws std::length_error past 4 G units or items.
  void Take(IndexKeyList& out);
  void Clear();

 private:
  struct Record {
    uint64_t prefix;   // the first four units, first highest, zero after the end
    uint32_t textPos;
    uint32_t length;
    uint32_t idPos;
    uint32_t idCount;
  };
  void Append(std::u16string_view word, bool reversed, const uint32_t* items, size_t count);
  template <typename Less>
  void SortRecords(Less&& less);

  std::vector<char16_t> text_;
  std::vector<uint32_t> ids_;
  std::vector<Record> records_;
};

// The backward words made of forward words: every word of the word list
// `forward` shorter than `limit` units, reversed, with its items, as a word
// list.
void ReverseWordList(const IndexKeyList& forward, size_t limit, IndexKeyList& out);

// The word map a word list stands for (for a sink that takes maps).
void WordListToMap(const IndexKeyList& words, IndexWordMap& out);
