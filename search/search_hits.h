// Search hits in compact form: (dictionary, item) pairs, each with a
// reference to the word it was found under in one text pool. A search
// fills them without a string per hit; a list asks for a hit's headword,
// or for whole VRSearchResultItem records, only when it shows them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/search_result.h"

class SearchHits {
 public:
  size_t size() const { return hits_.size(); }
  bool empty() const { return hits_.empty(); }
  uint32_t dicId(size_t i) const { return hits_[i].dicId; }
  uint32_t itemId(size_t i) const { return hits_[i].itemId; }
  // (dictionary id << 32 | item id).
  uint64_t key(size_t i) const { return uint64_t{hits_[i].dicId} << 32 | hits_[i].itemId; }
  std::u16string_view headword(size_t i) const {
    const Word& w = words_[hits_[i].word];
    return std::u16string_view(pool_).substr(w.start, w.length);
  }
  VRSearchResultItem Item(size_t i) const {
    return VRSearchResultItem{std::u16string(headword(i)), dicId(i), itemId(i)};
  }
  // Appends every hit as a record, in order.
  void AppendTo(std::vector<VRSearchResultItem>& out) const {
    out.reserve(out.size() + hits_.size());
    for (size_t i = 0; i < hits_.size(); ++i) out.push_back(Item(i));
  }
  // Empties the hits, keeping their memory for the next search.
  void clear() {
    hits_.clear();
    words_.clear();
    pool_.clear();
  }

  // ---- Building ----
  // Adds a word to the pool; the index to give Add.
  uint32_t AddWord(std::u16string_view word) {
    words_.push_back(Word{static_cast<uint32_t>(pool_.size()), static_cast<uint32_t>(word.size())});
    pool_.append(word);
    return static_cast<uint32_t>(words_.size() - 1);
  }
  void Add(uint32_t dicId, uint32_t itemId, uint32_t word) { hits_.push_back(Hit{dicId, itemId, word}); }
  struct Hit {
    uint32_t dicId;
    uint32_t itemId;
    uint32_t word;
  };
  std::vector<Hit>& hits() { return hits_; }
  const std::vector<Hit>& hits() const { return hits_; }

 private:
  struct Word {
    uint32_t start, length;
  };
  std::vector<Hit> hits_;
  std::vector<Word> words_;
  std::u16string pool_;
};
