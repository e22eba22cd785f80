#include "readers/base/index_words.h"

#include <utility>

#include "common/string_utils.h"
#include "dictionary/browse_order.h"
#include "index/index_kind.h"

IndexWordCollector::IndexWordCollector(IndexSink& sink, uint32_t dicId, Backward backward)
    : sink_(sink), dicId_(dicId), backwardSource_(backward) {}

void IndexWordCollector::AddWord(const std::u16string& word, uint32_t item) {
  forward_[word].push_back(item);
}

void IndexWordCollector::AddKeyword(const std::u16string& word, uint32_t item) {
  keywords_[word].push_back(item);
}

IndexWordMap& IndexWordCollector::words(char kind) {
  switch (kind) {
    case kIndexBackward: return backward_;
    case kIndexKeyword: return keywords_;
    default: return forward_;
  }
}

bool IndexWordCollector::HandOver(char kind) {
  if (kind == kIndexBackward && backwardSource_ == Backward::kReversedForward) {
    // The forward nodes move over with their keys reversed: no word is
    // copied, and the forward words are gone afterwards.
    backward_.clear();
    while (!forward_.empty()) {
      auto node = forward_.extract(forward_.begin());
      if (node.key().size() >= reversedLimit_) continue;
      ReverseWideString(node.key());
      backward_.insert(std::move(node));
    }
  }
  IndexWordMap& map = words(kind);
  const bool taken = sink_.AddWords(dicId_, kind, map);
  // The forward words stay for the backward kind that is made of them.
  if (kind != kIndexForward || backwardSource_ == Backward::kGiven) map = IndexWordMap();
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
