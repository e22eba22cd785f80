#include "index/index_sink.h"

bool MergeNowSink::AddWords(uint32_t dicId, char kind, const IndexWordMap& words) {
  return AddToIndex(folder_, dicId, words, kind);
}

bool MergeNowSink::AddPostings(uint32_t, char kind, std::unique_ptr<IndexPostingSource> source, size_t) {
  return source && MergePostingsIntoIndex(folder_, kind, *source);
}

bool MakeIndexNow(CVRDictionary& dictionary, const std::string& indexFolder, const IndexMakeOptions& options) {
  MergeNowSink sink(indexFolder);
  return dictionary.MakeIndex(sink, options);
}
