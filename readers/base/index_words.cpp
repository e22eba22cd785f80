#include "readers/base/index_words.h"

#include <utility>

#include "dictionary/browse_order.h"
#include "index/index_kind.h"

IndexWordCollector::IndexWordCollector(IndexSink& sink, uint32_t dicId, Backward backward)
    : sink_(sink), dicId_(dicId), backwardSource_(backward) {}

void IndexWordCollector::AddWord(const std::u16string& word, uint32_t item) { forwardAdded_.Add(word, item); }

void IndexWordCollector::AddKeyword(const std::u16string& word, uint32_t item) { keywordsAdded_.Add(word, item); }

IndexWordMap& IndexWordCollector::words(char kind) {
  switch (kind) {
    case kIndexBackward: return backward_;
    case kIndexKeyword: return keywords_;
    default: return forward_;
  }
}

IndexKeyList IndexWordCollector::TakeForward() {
  forwardAdded_.AddMap(forward_);
  forward_ = IndexWordMap();
  IndexKeyList list;
  forwardAdded_.Take(list);
  return list;
}

bool IndexWordCollector::HandOver(char kind) {
  const bool reversed = backwardSource_ == Backward::kReversedForward;
  if (kind == kIndexForward && (reversed || !forwardAdded_.empty())) {
    IndexKeyList list = TakeForward();
    if (reversed) {
      ReverseWordList(list, reversedLimit_, reversed_);
      reversedMade_ = true;
    }
    return sink_.AddWordList(dicId_, kind, std::move(list));
  }
  if (kind == kIndexBackward && reversed) {
    if (!reversedMade_) ReverseWordList(TakeForward(), reversedLimit_, reversed_);
    reversedMade_ = false;
    return sink_.AddWordList(dicId_, kind, std::exchange(reversed_, IndexKeyList()));
  }
  if (kind == kIndexKeyword && !keywordsAdded_.empty()) {
    keywordsAdded_.AddMap(keywords_);
    keywords_ = IndexWordMap();
    IndexKeyList list;
    keywordsAdded_.Take(list);
    return sink_.AddWordList(dicId_, kind, std::move(list));
  }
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
