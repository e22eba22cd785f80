// Where a dictionary's index words go while its indexes are made. A reader's
// index routine and the full-text build hand every kind to the sink they are
// given: the merge-now sink rewrites the shared index files at once
// (MergeNowSink), the index run's batch keeps the words of many
// dictionaries and rewrites each kind once for all of them (IndexMergeBatch,
// index_batch.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "dictionary/vr_dictionary.h"
#include "index/index_keys.h"
#include "index/index_merge.h"
#include "index/index_word_list.h"

class IndexSink {
 public:
  virtual ~IndexSink() = default;

  // One dictionary's words of one kind (f, b and k become their index keys,
  // z words are stored as they are; b words arrive reversed), as AddToIndex
  // takes them. An empty map changes nothing and is taken. False for a kind
  // without index files, or when the merge failed (the old files stay).
  virtual bool AddWords(uint32_t dicId, char kind, const IndexWordMap& words) = 0;
  // AddWords for the same words as a word list (index_word_list.h): the
  // words in order, each once, its ids in any order, repeats allowed. The
  // sink may take the list's buffers. By default the list becomes the map
  // it stands for; the sinks that merge take it as it is, with no tree.
  virtual bool AddWordList(uint32_t dicId, char kind, IndexKeyList&& words);
  // AddWordList for the same words still as their unsorted calls, as a
  // reader added them (index_word_list.h). By default they are sorted into
  // their word list here; a sink that makes keys on helper threads takes
  // the calls and leaves the sort to the key making there.
  virtual bool AddWordCalls(uint32_t dicId, char kind, IndexWordListBuilder&& calls);
  // AddWordCalls of calls that two kinds hold in common: a reader's forward
  // calls as they are (no `reversedBelow`), and the backward kind made of
  // them, each call whose word is shorter than `reversedBelow` units with
  // its word reversed (IndexWordListBuilder::AddReversedTo). By default
  // they are copied, or reversed, here and go to AddWordCalls; a sink that
  // keeps what it is given (HoldsPostings) holds them and reverses them on
  // its helper threads.
  virtual bool AddSharedWordCalls(uint32_t dicId, char kind, std::shared_ptr<const IndexWordListBuilder> calls,
                                  std::optional<size_t> reversedBelow);
  // New postings of one dictionary and kind from a source (every group of it
  // belongs to dicId), and the bytes of memory the source holds. A sink that
  // keeps sources until later (HoldsPostings) owns it from now on.
  virtual bool AddPostings(uint32_t dicId, char kind, std::unique_ptr<IndexPostingSource> source,
                           size_t memoryBytes) = 0;
  // True when the sink keeps what it is given and writes it later: a large
  // source should then hold its data on disk rather than in memory.
  virtual bool HoldsPostings() const = 0;
};

// The sink that merges into the index files of one folder at once.
class MergeNowSink : public IndexSink {
 public:
  explicit MergeNowSink(std::string indexFolder) : folder_(std::move(indexFolder)) {}
  const std::string& indexFolder() const { return folder_; }

  bool AddWords(uint32_t dicId, char kind, const IndexWordMap& words) override;
  bool AddWordList(uint32_t dicId, char kind, IndexKeyList&& words) override;
  bool AddPostings(uint32_t dicId, char kind, std::unique_ptr<IndexPostingSource> source,
                   size_t memoryBytes) override;
  bool HoldsPostings() const override { return false; }

 private:
  std::string folder_;
};

// Makes the dictionary's indexes straight into the index files of
// indexFolder (its MakeIndex with a MergeNowSink).
bool MakeIndexNow(CVRDictionary& dictionary, const std::string& indexFolder,
                  const IndexMakeOptions& options = {});
