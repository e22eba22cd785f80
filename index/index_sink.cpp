#include "index/index_sink.h"

#include "index/index_batch.h"
#include "index/index_word_list.h"
#include "platform/path.h"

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

bool MakeIndexNow(CVRDictionary& dictionary, const std::string& indexFolder, const IndexMakeOptions& options) {
  // No folder to write into (the index run makes its folder before it
  // builds): the dictionary is not read, so none of its own files change.
  if (!platform::IsDirectory(indexFolder)) return false;
  // A failed build is dropped with the batch: nothing of it reaches the files.
  IndexMergeBatch batch(indexFolder);
  return dictionary.MakeIndex(batch, options) && batch.Flush();
}

bool AddToIndex(const std::string& indexFolder, uint32_t dictionaryId, const IndexWordMap& words, char kind,
                unsigned threads) {
  // The words join what the files hold: a merge never removes a pair.
  IndexMergeBatch batch(indexFolder, IndexMergeBatch::OldPairs::kKept);
  if (threads != 0) batch.SetFlushSplit(threads);
  return batch.Add(dictionaryId, kind, words) && batch.Flush();
}
