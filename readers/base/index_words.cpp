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

IndexKeyList IndexWordCollector::TakeAdded(char kind) {
  IndexKeyList list;
  Added(kind).Take(list);
  return list;
}

bool IndexWordCollector::HandOver(char kind) {
  const bool reversed = backwardSource_ == Backward::kReversedForward;
  if (kind == kIndexForward && reversed) {
    IndexKeyList list = TakeAdded(kIndexForward);
    ReverseWordList(list, reversedLimit_, reversed_);
    reversedMade_ = true;
    return sink_.AddWordList(dicId_, kind, std::move(list));
  }
  if (kind == kIndexBackward && reversed) {
    if (!reversedMade_) ReverseWordList(TakeAdded(kIndexForward), reversedLimit_, reversed_);
    reversedMade_ = false;
    return sink_.AddWordList(dicId_, kind, std::exchange(reversed_, IndexKeyList()));
  }
  return sink_.AddWordList(dicId_, kind, TakeAdded(kind));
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
