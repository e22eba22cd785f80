// Index sinks for tests of index routines: they keep the words they are
// handed, kind by kind, as the word maps they stand for, instead of merging them.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "index/index_sink.h"
#include "index/index_word_list.h"
#include "readers/base/index_words.h"

namespace test_support {

// A sink that takes each kind's words as the word map they stand for, and
// writes nothing: a test's look at what an index routine hands over.
class WordMapSink : public IndexSink {
 public:
  virtual bool AddWords(uint32_t dicId, char kind, const IndexWordMap& words) = 0;
  bool AddWordCalls(uint32_t dicId, char kind, IndexWordListBuilder&& calls) override {
    IndexKeyList list;
    calls.Take(list);
    IndexWordMap map;
    WordListToMap(list, map);
    return AddWords(dicId, kind, map);
  }
  bool AddPostings(uint32_t, char, std::unique_ptr<IndexPostingSource>, size_t) override { return true; }
  bool HoldsPostings() const override { return false; }
};

class RecordingSink : public WordMapSink {
 public:
  bool AddWords(uint32_t dicId, char kind, const IndexWordMap& given) override {
    dicIds.push_back(dicId);
    kinds.push_back(kind);
    IndexWordMap& kept = words[kind];
    for (const auto& [word, ids] : given) {
      std::vector<uint32_t>& list = kept[word];
      list.insert(list.end(), ids.begin(), ids.end());
    }
    return accept;
  }
  bool AddPostings(uint32_t, char, std::unique_ptr<IndexPostingSource>, size_t) override { return accept; }
  bool HoldsPostings() const override { return holds; }

  bool accept = true;                 // what AddWords answers
  bool holds = false;                 // what HoldsPostings answers: shared calls come to it
  std::map<char, IndexWordMap> words;  // every word handed over, by kind
  std::vector<char> kinds;            // the kinds in the order they came
  std::vector<uint32_t> dicIds;
};

// The words a reader's collection adds to a collector, handed over kind by
// kind (f, b, k) as the maps they stand for. By default the reader gives its
// own backward words.
template <typename Collect>
std::map<char, IndexWordMap> CollectedWords(
    Collect&& collect, IndexWordCollector::Backward backward = IndexWordCollector::Backward::kGiven) {
  RecordingSink sink;
  IndexWordCollector words(sink, 1, backward);
  collect(words);
  words.HandOverAll();
  return sink.words;
}

}  // namespace test_support
