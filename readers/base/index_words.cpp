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

IndexWordMap& IndexWordCollector::words(char kind) {
  switch (kind) {
    case kIndexBackward: return backward_;
    case kIndexKeyword: return keywords_;
    default: return forward_;
  }
}

size_t IndexWordCollector::pending(char kind) {
  size_t calls = Added(kind).calls();
  for (const auto& [word, ids] : words(kind)) calls += ids.size();
  return calls;
}

IndexWordListBuilder IndexWordCollector::TakeAdded(char kind) {
  IndexWordListBuilder& added = Added(kind);
  IndexWordMap& map = words(kind);
  added.AddMap(map);
  map = IndexWordMap();
  return std::exchange(added, IndexWordListBuilder());
}

bool IndexWordCollector::HandOver(char kind) {
  // The words go as their calls, unsorted: the sink sorts them, or leaves
  // that to its key making.
  const bool reversed = backwardSource_ == Backward::kReversedForward;
  if (kind == kIndexForward && reversed) {
    IndexWordListBuilder calls = TakeAdded(kIndexForward);
    reversed_ = IndexWordListBuilder();
    calls.AddReversedTo(reversed_, reversedLimit_);
    reversedMade_ = true;
    return sink_.AddWordCalls(dicId_, kind, std::move(calls));
  }
  if (kind == kIndexBackward && reversed) {
    if (!reversedMade_) TakeAdded(kIndexForward).AddReversedTo(reversed_, reversedLimit_);
    reversedMade_ = false;
    return sink_.AddWordCalls(dicId_, kind, std::exchange(reversed_, IndexWordListBuilder()));
  }
  if (!Added(kind).empty()) return sink_.AddWordCalls(dicId_, kind, TakeAdded(kind));
  // Only a filled map: it goes as it is.
  IndexWordMap& map = words(kind);
  const bool taken = sink_.AddWords(dicId_, kind, map);
  map = IndexWordMap();
  return taken;
}

bool IndexWordCollector::HandOverAll() {
  bool ok = HandOver(kIndexForward);
  ok = HandOver(kIndexBackward) && ok;
  return HandOver(kIndexKeyword) && ok;
}

bool BrowseOrderBuilder::Write(const std::string& dataDir) {
  items_.push_back(kDivMapEndMark);
  const bool written = WriteDivMap(dataDir, items_);
  items_ = std::vector<uint32_t>();
  return written;
}
