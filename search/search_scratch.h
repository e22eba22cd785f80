// What the searches reuse from one search to the next: the chosen
// dictionaries as a set, the hit collector and scratch strings (shared by
// the search classes' own files only).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "search/full_text.h"
#include "search/partial_match.h"
#include "search/search_index.h"
#include "search/search_hits.h"
#include "index/word_grams.h"

// The chosen dictionaries, asked once for every pair of every entry list
// read: a small hash set, and the answer for the last id kept (the pairs of
// one list come grouped by dictionary). Reset keeps its memory.
class ChosenIds {
 public:
  void Reset(const std::vector<uint32_t>& ids) {
    size_t size = 8;
    while (size < ids.size() * 2) size *= 2;
    mask_ = size - 1;
    slots_.assign(size, 0);
    for (uint32_t id : ids) {
      size_t at = Hash(id);
      while (slots_[at] != 0 && slots_[at] != uint64_t{id} + 1) at = (at + 1) & mask_;
      slots_[at] = uint64_t{id} + 1;  // 0 marks an empty slot
    }
    haveLast_ = false;
  }
  bool Has(uint32_t id) {
    if (id == lastId_ && haveLast_) return lastAnswer_;
    size_t at = Hash(id);
    bool found = false;
    while (slots_[at] != 0) {
      if (slots_[at] == uint64_t{id} + 1) {
        found = true;
        break;
      }
      at = (at + 1) & mask_;
    }
    lastId_ = id;
    lastAnswer_ = found;
    haveLast_ = true;
    return found;
  }

 private:
  size_t Hash(uint32_t id) const { return static_cast<size_t>((id * 0x9E3779B1u) >> 7) & mask_; }

  std::vector<uint64_t> slots_;
  size_t mask_ = 0;
  uint32_t lastId_ = 0;
  bool lastAnswer_ = false;
  bool haveLast_ = false;
};

// Gathers the hits of one lookup compactly into a SearchHits (entry ids
// with a reference to their word in its text pool), then puts them in
// (dictionary, item) order with the first hit of each entry kept. Keeps its
// memory from one search to the next.
class HitCollector {
 public:
  void Begin(SearchHits& out) {
    out_ = &out;
    out.clear();
    raw_.clear();
  }
  uint32_t Word(std::u16string_view word) { return out_->AddWord(word); }
  void Add(uint32_t dic, uint32_t item, uint32_t word) {
    raw_.push_back(Raw{static_cast<uint64_t>(dic) << 32 | item, word});
  }
  void AddItem(const VRSearchResultItem& hit) { Add(hit.dicId, hit.itemId, Word(hit.headword)); }
  size_t size() const { return raw_.size(); }

  // Sorts by id; among equal ids the order of finding stays. Many hits
  // (a prefix over many words) are sorted by radix, one pass for each
  // 11-bit digit in which the ids differ (usually three: the item's low
  // digits and the dictionary); few by comparison.
  void Finish() {
    std::vector<SearchHits::Hit>& hits = out_->hits();
    hits.clear();
    bool ordered = true;
    for (size_t i = 1; i < raw_.size() && ordered; ++i) ordered = raw_[i - 1].id < raw_[i].id;
    if (ordered) {
      hits.reserve(raw_.size());
      for (const Raw& r : raw_) hits.push_back({static_cast<uint32_t>(r.id >> 32), static_cast<uint32_t>(r.id), r.word});
      return;
    }
    keys_.resize(raw_.size());
    for (size_t i = 0; i < raw_.size(); ++i) keys_[i] = Key{raw_[i].id, static_cast<uint32_t>(i)};
    SortKeys();
    for (size_t i = 0; i < keys_.size(); ++i) {
      if (i > 0 && keys_[i].id == keys_[i - 1].id) continue;
      const Raw& r = raw_[keys_[i].pos];
      hits.push_back({static_cast<uint32_t>(r.id >> 32), static_cast<uint32_t>(r.id), r.word});
    }
  }

 private:
  struct Raw {
    uint64_t id;
    uint32_t word;
  };
  struct Key {
    uint64_t id;
    uint32_t pos;  // order of finding: earlier hits first
  };
  void SortKeys() {
    if (keys_.size() < 256) {
      std::sort(keys_.begin(), keys_.end(), [](const Key& a, const Key& b) { return a.id != b.id ? a.id < b.id : a.pos < b.pos; });
      return;
    }
    uint64_t any = 0, all = ~uint64_t{0};
    for (const Key& k : keys_) {
      any |= k.id;
      all &= k.id;
    }
    constexpr int kBits = 11;
    constexpr uint64_t kMask = (1u << kBits) - 1;
    spare_.resize(keys_.size());
    counts_.resize(kMask + 2);
    for (int shift = 0; shift < 64; shift += kBits) {
      if ((((any ^ all) >> shift) & kMask) == 0) continue;  // the same digit in every id
      std::fill(counts_.begin(), counts_.end(), 0);
      for (const Key& k : keys_) ++counts_[((k.id >> shift) & kMask) + 1];
      for (size_t d = 1; d < counts_.size(); ++d) counts_[d] += counts_[d - 1];
      for (const Key& k : keys_) spare_[counts_[(k.id >> shift) & kMask]++] = k;
      keys_.swap(spare_);
    }
  }

  SearchHits* out_ = nullptr;
  std::vector<Raw> raw_;
  std::vector<Key> keys_, spare_;
  std::vector<uint32_t> counts_;
};

// The hits of one piece of a partial-match scan, in word order.
struct PartialPiece {
  std::u16string pool;
  struct Hit {
    uint32_t dic, item, start, length;  // the word: pool.substr(start, length)
  };
  std::vector<Hit> hits;
  std::vector<uint32_t> places;  // scratch of the block search
  bool ended = false;            // a damaged block or entry list ended the scan here
  bool scanned = false;
  void Clear() {
    pool.clear();
    hits.clear();
    ended = scanned = false;
  }
};

struct SearchIndex::Scratch {
  std::u16string comparisonKey, word, units;
  ChosenIds chosen;
  HitCollector collector;
  std::vector<VRSearchResultItem> direct;
};

struct PartialMatchSearcher::Scratch {
  HitCollector collector;
  std::vector<VRSearchResultItem> direct;
  std::vector<PartialPiece> pieces;
  // Per index kind (f, b, k, z): the gram table and the mapping of the
  // files it was made for (0: none yet).
  struct Grams {
    uint64_t maps = 0;
    WordGramTable table;
  } grams[4];
  std::vector<std::u16string_view> runs;
  std::vector<uint32_t> candidates, spare;
};

struct FullTextSearcher::Scratch {
  ChosenIds chosen;
  HitCollector collector;
  std::vector<VRSearchResultItem> direct;
};
