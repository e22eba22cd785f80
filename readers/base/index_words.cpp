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

IndexKeyList IndexWordCollector::TakeAdded(char kind) {
  IndexWordListBuilder& added = Added(kind);
  IndexWordMap& map = words(kind);
  added.AddMap(map);
  map = IndexWordMap();
  IndexKeyList list;
  added.Take(list);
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
  if (!Added(kind).empty()) return sink_.AddWordList(dicId_, kind, TakeAdded(kind));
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
