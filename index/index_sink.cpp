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
  return MakeIndexNow(std::vector<CVRDictionary*>{&dictionary}, indexFolder, options);
}

bool MakeIndexNow(const std::vector<CVRDictionary*>& dictionaries, const std::string& indexFolder,
                  const IndexMakeOptions& options) {
  // No folder to write into (the index run makes its folder before it
  // builds): no dictionary is read, so none of their own files change.
  if (!platform::IsDirectory(indexFolder)) return false;
  IndexMergeBatch batch(indexFolder);
  bool built = true;
  for (CVRDictionary* dictionary : dictionaries) {
    if (dictionary->MakeIndex(batch, options)) continue;
    // As in the run: nothing of a failed build reaches the files.
    batch.Discard(dictionary->id);
    built = false;
  }
  return batch.Flush() && built;
}

bool AddToIndex(const std::string& indexFolder, uint32_t dictionaryId, const IndexWordMap& words, char kind,
                unsigned threads) {
  // The words join what the files hold: a merge never removes a pair.
  IndexMergeBatch batch(indexFolder, IndexMergeBatch::OldPairs::kKept);
  if (threads != 0) batch.SetFlushSplit(threads);
  return batch.Add(dictionaryId, kind, words) && batch.Flush();
}
