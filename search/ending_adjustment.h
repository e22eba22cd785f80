// The search with English ending adjustment: a lookup that also finds the
// base forms of English words (irregular forms, possessive 's, inflection
// endings and, without exact, ever shorter beginnings of the query).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dictionary/search_result.h"

// Most candidate texts one ending-adjusted search tries (before the
// letter-corrected copies, which can double them).
inline constexpr size_t kMaxEndingCandidates = 32;

// Extends the candidate texts of an ending-adjusted search by one query
// word: its irregular base forms, the word itself and, for a word ending in
// "'S", the word without it; every existing candidate is combined with every
// form. The list never grows beyond maxCandidates (the first ones are kept).
void AddBaseFormCandidates(const std::string& word, std::vector<std::string>& candidates,
                           const std::map<std::string, std::vector<std::string>>& irregularForms,
                           size_t maxCandidates = static_cast<size_t>(-1));

class EndingAdjuster {
 public:
  // One lookup of a text (the engine's Search): appends its hits, sorted
  // and without repeats, to the list given.
  using Lookup = std::function<int(const std::u16string& query, char kind, bool exact,
                                   const std::vector<uint32_t>& dicIds, std::vector<VRSearchResultItem>& hits)>;

  // The lookups of the query's candidate texts through `lookup`, appended
  // to `hits`; returns its size.
  int Search(const std::u16string& query, char kind, bool exact, bool letterCorrection,
             const std::vector<uint32_t>& dicIds, std::vector<VRSearchResultItem>& hits, const Lookup& lookup);
  // Fills irregularForms from irregularFormsFile unless it holds entries;
  // false only when the file cannot be read.
  bool LoadIrregularForms();

  // res/001.dat beside the program; set by the main window.
  std::string irregularFormsFile;
  std::map<std::string, std::vector<std::string>> irregularForms;
};
