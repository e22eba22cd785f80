// Where a dictionary's index words go while its indexes are made. A reader's
// index routine and the full-text build hand every kind to the sink they are
// given. The one sink that writes is the index run's batch
// (IndexMergeBatch, index_batch.h): it keeps the words of many dictionaries
// and rewrites each kind once for all of them. Writing at once is a batch
// of one dictionary flushed at its end (MakeIndexNow, AddToIndex), so that
// whatever builds an index writes it as the run does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dictionary/vr_dictionary.h"
#include "index/index_keys.h"
#include "index/index_merge.h"
#include "index/index_word_list.h"

class IndexSink {
 public:
  virtual ~IndexSink() = default;

  // One dictionary's words of one kind as their unsorted calls, as a reader
  // added them (index_word_list.h): f, b and k become their index keys, z
  // words are stored as they are; b words arrive reversed. Empty calls
  // change nothing and are taken. False for a kind without index files.
  virtual bool AddWordCalls(uint32_t dicId, char kind, IndexWordListBuilder&& calls) = 0;
  // AddWordCalls of calls that two kinds hold in common: a reader's forward
  // calls as they are (no `reversedBelow`), and the backward kind made of
  // them, each call whose word is shorter than `reversedBelow` units with
  // its word reversed (IndexWordListBuilder::AddReversedTo). Only a sink
  // that keeps what it is given (HoldsPostings) is handed them; it holds
  // them and reverses them on its helper threads. By default they are
  // copied, or reversed, here and go to AddWordCalls.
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

// Makes the dictionary's indexes into the index files of indexFolder at
// once: its MakeIndex into a batch of its own, flushed at the end, as the
// index run makes and writes them (its old pairs go from every kind
// rewritten). False when indexFolder is no folder (the dictionary is not
// read then), when the index making failed (nothing is written then) or
// when the rewrite did (the old files stay).
bool MakeIndexNow(CVRDictionary& dictionary, const std::string& indexFolder,
                  const IndexMakeOptions& options = {});
// The same for several dictionaries at once, as the index run builds them:
// their index making into one batch, written by one flush. A dictionary
// whose index making fails leaves nothing of it in the files (the others
// are written); false then.
bool MakeIndexNow(const std::vector<CVRDictionary*>& dictionaries, const std::string& indexFolder,
                  const IndexMakeOptions& options = {});
