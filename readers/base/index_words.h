// What every reader's index routine shares: the words of its index kinds,
// handed kind by kind to the sink the index run passes (index/index_sink.h),
// and its browse order, written as divmap.dat with the end mark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "index/index_keys.h"
#include "index/index_sink.h"
#include "index/index_word_list.h"

// The words of one dictionary's forward (f), backward (b) and keyword (k)
// kinds. By default the backward words are the forward words reversed, made
// when the forward kind is handed over; a reader whose format stores its
// own backward words gives them instead.
//
// Words are added one by one, gathered flat (IndexWordListBuilder), and
// reach the sink as their calls, sorted once there: no tree is built for
// them. A word added several times keeps its items in
// the order of the calls.
class IndexWordCollector {
 public:
  enum class Backward {
    kReversedForward,  // each forward word reversed unit by unit, with the same items
    kGiven,            // the words the reader adds to the backward kind
  };
  IndexWordCollector(IndexSink& sink, uint32_t dicId, Backward backward = Backward::kReversedForward);

  // A word of an item in kind ('f', 'b' or 'k'). Backward words are added
  // only by readers that give their own (Backward::kGiven).
  void Add(char kind, std::u16string_view word, uint32_t item) { Added(kind).Add(word, item); }
  // The forward word of an item.
  void AddWord(std::u16string_view word, uint32_t item) { forwardAdded_.Add(word, item); }
  void AddKeyword(std::u16string_view word, uint32_t item) { keywordsAdded_.Add(word, item); }
  // The (word, item) calls of a kind not yet handed over.
  size_t pending(char kind) { return Added(kind).calls(); }
  // Room for about that many calls of a kind and units of their words
  // (a hint: more may be added).
  void Reserve(char kind, size_t calls, size_t units) { Added(kind).Reserve(calls, units); }

  // Reversed backward words are made only of forward words shorter than
  // this many units.
  void LimitReversedWords(size_t units) { reversedLimit_ = units; }

  // Hands one kind's words to the sink and lets them go. The backward kind
  // made of reversed forward words is made of the forward words as they are
  // when the forward kind is handed over (or, when that has not happened,
  // when the backward kind is, taking the forward words with it); words
  // added to the forward kind after its hand-over are not in it. A sink
  // that holds what it is given reverses them itself, later. True when the
  // sink took them.
  bool HandOver(char kind);
  // f, b and k in that order; every kind is handed over even when one
  // before it failed. True when the sink took all three.
  bool HandOverAll();

 private:
  IndexSink& sink_;
  uint32_t dicId_;
  Backward backwardSource_;
  IndexWordListBuilder& Added(char kind);
  // A kind's words' calls.
  IndexWordListBuilder TakeAdded(char kind);

  size_t reversedLimit_ = SIZE_MAX;
  IndexWordListBuilder forwardAdded_, backwardAdded_, keywordsAdded_;
  IndexWordListBuilder reversed_;  // the backward words made at the forward hand-over
  // Or, for a sink that holds what it is given, the forward calls it shares
  // with the backward kind until that is handed over.
  std::shared_ptr<const IndexWordListBuilder> shared_;
  bool reversedMade_ = false;
};

// The browse order of a dictionary whose divmap.dat lists item ids: the
// items in any order, written sorted without repeats and followed by the end
// mark (kDivMapEndMark), which only this builder appends.
class BrowseOrderBuilder {
 public:
  void Reserve(size_t items) { items_.reserve(items + 1); }
  void Add(uint32_t item) { items_.push_back(item); }
  size_t size() const { return items_.size(); }

  // Replaces the dictionary's divmap.dat (in its working folder), and the
  // browse order it had loaded from the old one; false, the old file kept,
  // when it cannot be written. The items are let go either way.
  bool Write(CVRDictionary& dictionary);

 private:
  std::vector<uint32_t> items_;
};
