#include "index/index_sink.h"

#include "index/index_kind.h"
#include "index/index_word_list.h"

bool IndexSink::AddWordList(uint32_t dicId, char kind, IndexKeyList&& words) {
  IndexWordMap map;
  WordListToMap(words, map);
  words = IndexKeyList();
  return AddWords(dicId, kind, map);
}

bool IndexSink::AddWordCalls(uint32_t dicId, char kind, IndexWordListBuilder&& calls) {
  IndexKeyList list;
  calls.Take(list);
  return AddWordList(dicId, kind, std::move(list));
}

bool IndexSink::AddSharedWordCalls(uint32_t dicId, char kind, std::shared_ptr<const IndexWordListBuilder> calls,
                                   std::optional<size_t> reversedBelow) {
  IndexWordListBuilder own;
  if (reversedBelow) {
    calls->AddReversedTo(own, *reversedBelow);
  } else {
    own = *calls;
  }
  calls.reset();
  return AddWordCalls(dicId, kind, std::move(own));
}

bool MergeNowSink::AddWords(uint32_t dicId, char kind, const IndexWordMap& words) {
  return AddToIndex(folder_, dicId, words, kind);
}

bool MergeNowSink::AddWordList(uint32_t dicId, char kind, IndexKeyList&& words) {
  // The full-text kind keeps its words as they are, with sorted ids: its
  // map path does that.
  if (kind == kIndexFullText) return IndexSink::AddWordList(dicId, kind, std::move(words));
  if (IndexFileKindSlot(kind) < 0) return false;
  // Keys made from runs of the list side by side, and a big kind's merge
  // split by blocks; false when memory ran out (the old files stay).
  return AddWordListToIndex(folder_, dicId, words, kind);
}

bool MergeNowSink::AddPostings(uint32_t, char kind, std::unique_ptr<IndexPostingSource> source, size_t) {
  return source && MergePostingsIntoIndex(folder_, kind, *source);
}

bool MakeIndexNow(CVRDictionary& dictionary, const std::string& indexFolder, const IndexMakeOptions& options) {
  MergeNowSink sink(indexFolder);
  return dictionary.MakeIndex(sink, options);
}
