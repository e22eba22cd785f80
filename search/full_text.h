// The full-text search: the entries whose text contains the query, over the
// z index of n-grams (an entry must be found under every n-gram of the
// query, then its own text decides), and the text dictionaries' own
// full-text search.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/search_result.h"

class SearchHits;
class SearchIndex;

// The long-search progress: StepLongSearchProgress counts every call and
// calls the hook (the viewer's progress bar step) when the count before the
// call is a multiple of `interval`. Unset in tests and in the manager.
extern std::function<void()> LongSearchProgressCallback;
void StepLongSearchProgress(uint32_t interval);

class FullTextSearcher {
 public:
  explicit FullTextSearcher(SearchIndex& index);
  ~FullTextSearcher();
  FullTextSearcher(const FullTextSearcher&) = delete;
  FullTextSearcher& operator=(const FullTextSearcher&) = delete;

  // The entries whose text contains the query, over the z index built with
  // n-grams of n units (n is kept within 4..10), every hit under the
  // normalised query; then the text dictionaries' hits. Replaces `out`.
  int Search(const std::u16string& query, const std::vector<uint32_t>& dicIds, uint32_t n, SearchHits& out);
  // The index part alone, appended to `out`; 0 when it stops early.
  int SearchIndexPart(const std::u16string& query, const std::vector<uint32_t>& dicIds, uint32_t n,
                      std::vector<VRSearchResultItem>& out);

 private:
  struct Scratch;
  // The index part into compact pairs (sorted, no repeats); the normalised
  // query in q. False when it stopped early.
  bool Pairs(const std::u16string& query, const std::vector<uint32_t>& dicIds, uint32_t n, std::u16string& q,
             std::vector<uint64_t>& pairs);

  SearchIndex& index_;
  std::unique_ptr<Scratch> scratch_;
};
