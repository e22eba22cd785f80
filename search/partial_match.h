// The partial-match search: every word of the forward (p) or keyword (P)
// word list that contains the query, or matches it as a pattern with
// wildcards (`*`, `?` and their full-width forms) and escapes (backslash,
// yen sign and their full-width forms, each making the next unit stand for
// itself); the text dictionaries are asked directly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/search_result.h"

class HitCollector;
class SearchHits;
class SearchIndex;
class WordGramTable;
class ChosenIdSet;

struct PartialPattern {
  std::u16string units;      // full-width wildcards written as `*` and `?`
  std::vector<bool> literal; // per unit: escaped, so never a wildcard
  bool wildcard = false;     // holds at least one unescaped wildcard
};

void BuildPartialPattern(std::u16string_view query, PartialPattern& out);

// With wildcards: the whole word matches the pattern, where an unescaped
// `*` stands for any run of units and an unescaped `?` for one unit.
// Without: the word contains the pattern as a run of units.
bool MatchPartialPattern(const PartialPattern& pattern, std::u16string_view word);

// The escape characters of a partial-match query: backslash, yen sign and
// their full-width forms.
bool IsPatternEscape(uint16_t c);

class PartialMatchSearcher {
 public:
  explicit PartialMatchSearcher(SearchIndex& index);
  ~PartialMatchSearcher();
  PartialMatchSearcher(const PartialMatchSearcher&) = delete;
  PartialMatchSearcher& operator=(const PartialMatchSearcher&) = delete;

  // The hits of the (normalised) query of kind p or P after the `prior`
  // hits (may be null), sorted and without repeats; a long word list is
  // scanned by the search pool's threads, with the same hits in the same
  // order. Returns the number of hits.
  int Search(const std::u16string& query, char kind, const std::vector<uint32_t>& dicIds,
             const std::vector<VRSearchResultItem>* prior, SearchHits& out);

  // Whether a query with a stretch of three units or more reads the words
  // of its grams (the default) instead of every word; the hits are the same.
  void UseWordGrams(bool use) { useWordGrams_ = use; }
  // True when the last search read the index through the gram table; and
  // through the table file the index run wrote (not one made in memory).
  bool usedWordGrams() const { return usedWordGrams_; }
  bool usedWordGramFile() const { return usedWordGramFile_; }
  // The memory of the gram tables made so far.
  size_t gramTableBytes() const;

 private:
  struct Scratch;
  // The kind's gram table for the files mapped now (Prepare must have
  // succeeded): the index run's file, else made in memory on first use, or
  // made in memory anew (`anew`: the file failed a check); null when none
  // can be had.
  WordGramTable* GramTable(char letter, bool anew);
  // The index hits through the gram table into the scratch's pieces, when
  // the pattern has a gram and its words are few enough: the number of
  // pieces to join in order. 0 (pieces untouched) when the word list must
  // be scanned instead.
  size_t SearchWordGrams(const PartialPattern& pattern, char letter, const ChosenIdSet& chosen);
  // Tests the listed candidates of `table` into the scratch's pieces: their
  // number, or 0 when a candidate's record does not lie whole in the word
  // list (the table is then not to be trusted).
  size_t CheckCandidates(const WordGramTable& table, const PartialPattern& pattern, char letter,
                         const ChosenIdSet& chosen);
  // The partial-match hits of the index, in word-list order.
  void ScanIndex(const PartialPattern& pattern, char kind, const std::vector<uint32_t>& dicIds,
                 HitCollector& collector);
  // The text dictionaries' partial-match hits, appended.
  void SearchDirect(const PartialPattern& pattern, char kind, const std::vector<uint32_t>& dicIds,
                    std::vector<VRSearchResultItem>& out);

  SearchIndex& index_;
  std::unique_ptr<Scratch> scratch_;
  bool useWordGrams_ = true;
  bool usedWordGrams_ = false;
  bool usedWordGramFile_ = false;
};
