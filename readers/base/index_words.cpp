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

IndexWordListBuilder IndexWordCollector::TakeForward() {
  forwardAdded_.AddMap(forward_);
  forward_ = IndexWordMap();
  return std::exchange(forwardAdded_, IndexWordListBuilder());
}

bool IndexWordCollector::HandOver(char kind) {
  // The words go as their calls, unsorted: the sink sorts them, or leaves
  // that to its key making.
  const bool reversed = backwardSource_ == Backward::kReversedForward;
  if (kind == kIndexForward && (reversed || !forwardAdded_.empty())) {
    IndexWordListBuilder calls = TakeForward();
    if (reversed) {
      calls.AddReversedTo(reversed_, reversedLimit_);
      reversedMade_ = true;
    }
    return sink_.AddWordCalls(dicId_, kind, std::move(calls));
  }
  if (kind == kIndexBackward && reversed) {
    if (!reversedMade_) TakeForward().AddReversedTo(reversed_, reversedLimit_);
    reversedMade_ = false;
    return sink_.AddWordCalls(dicId_, kind, std::exchange(reversed_, IndexWordListBuilder()));
  }
  if (kind == kIndexKeyword && !keywordsAdded_.empty()) {
    keywordsAdded_.AddMap(keywords_);
    keywords_ = IndexWordMap();
    return sink_.AddWordCalls(dicId_, kind, std::exchange(keywordsAdded_, IndexWordListBuilder()));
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
