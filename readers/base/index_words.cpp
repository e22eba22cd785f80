/*
 * Gathers words as flat calls and passes them to the sink kind by kind, and writes the browse
 * order. With reversed backward words, the forward hand-over leaves material for the backward one:
 * a reversed list, or the shared forward calls when the sink holds postings. The flag
 * reversedMade_ records that this material is waiting.
 */
#include "readers/base/index_words.h"

#include <utility>

#include "dictionary/browse_order.h"
#include "index/index_kind.h"

IndexWordCollector::IndexWordCollector(IndexSink& sink, uint32_t dicId, Backward backward)
    : sink_(sink), dicId_(dicId), backwardSource_(backward) {}

IndexWordListBuilder& IndexWordCollector::Added(char kind) {
  switch (kind) {
    case kIndexBackward: return backwardAdded_;
    case kIndexKeyword: return keywordsAdded_;
    default: return forwardAdded_;
  }
}

IndexWordListBuilder IndexWordCollector::TakeAdded(char kind) {
  return std::exchange(Added(kind), IndexWordListBuilder());
}

bool IndexWordCollector::HandOver(char kind) {
  // The words go as their calls, unsorted: the sink sorts them, or leaves
  // that to its key making.
  const bool reversed = backwardSource_ == Backward::kReversedForward;
  if (reversed && sink_.HoldsPostings() && (kind == kIndexForward || kind == kIndexBackward)) {
    // The sink keeps the calls for its helper threads: the forward calls go
    // shared with the backward kind, which is reversed there.
    if (kind == kIndexForward) {
      shared_ = std::make_shared<const IndexWordListBuilder>(TakeAdded(kIndexForward));
      reversedMade_ = true;
      return sink_.AddSharedWordCalls(dicId_, kind, shared_, std::nullopt);
    }
    // With no forward hand-over before it, this takes the forward calls itself, so a later forward
    // hand-over sends only words added since.
    if (!reversedMade_) shared_ = std::make_shared<const IndexWordListBuilder>(TakeAdded(kIndexForward));
    reversedMade_ = false;
    return sink_.AddSharedWordCalls(dicId_, kind, std::exchange(shared_, nullptr), reversedLimit_);
  }
  if (kind == kIndexForward && reversed) {
    IndexWordListBuilder calls = TakeAdded(kIndexForward);
    reversed_ = IndexWordListBuilder();
    // Reversing must precede the move below, which gives the calls away. With a limit of 6, abc
    // yields cba, while abcdef is left out.
    calls.AddReversedTo(reversed_, reversedLimit_);
    reversedMade_ = true;
    return sink_.AddWordCalls(dicId_, kind, std::move(calls));
  }
  if (kind == kIndexBackward && reversed) {
    if (!reversedMade_) TakeAdded(kIndexForward).AddReversedTo(reversed_, reversedLimit_);
    // Cleared so that another backward hand-over draws on newly added forward words, not on the
    // emptied list.
    reversedMade_ = false;
    return sink_.AddWordCalls(dicId_, kind, std::exchange(reversed_, IndexWordListBuilder()));
  }
  return sink_.AddWordCalls(dicId_, kind, TakeAdded(kind));
}

bool IndexWordCollector::HandOverAll() {
  bool ok = HandOver(kIndexForward);
  // HandOver stands left of && so that it runs even when ok is already false.
  ok = HandOver(kIndexBackward) && ok;
  return HandOver(kIndexKeyword) && ok;
}

bool BrowseOrderBuilder::Write(CVRDictionary& dictionary) {
  items_.push_back(kDivMapEndMark);
  const bool written = dictionary.ReplaceDivMap(items_);
  // Assigning a new vector releases the storage, which clear() would keep.
  items_ = std::vector<uint32_t>();
  return written;
}
