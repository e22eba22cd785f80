// The search with English ending adjustment: a lookup that also finds the
// base forms of English words (irregular forms, possessive 's, inflection
// endings and, without exact, ever shorter beginnings of the query).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/search_result.h"

struct QueryBeginnings;
struct SearchWork;

// Most candidate texts one ending-adjusted search tries (before the
// letter-corrected copies, which can double them).
inline constexpr size_t kMaxEndingCandidates = 32;

// The candidate texts of a query's words, word by word: every candidate so
// far combined with every form of the next word (its irregular base forms,
// the word itself and, for a word ending in "'S", the word without it), in
// order, the first `most` kept. The texts are made only when asked for, so
// that a phrase of many words costs its length, not its length for every
// word.
class BaseFormCandidates {
 public:
  explicit BaseFormCandidates(size_t most = static_cast<size_t>(-1)) : most_(most) {}
  // Candidates to begin with, in place of the first word's forms.
  void Start(const std::vector<std::string>& texts);
  void AddWord(const std::string& word, const std::map<std::string, std::vector<std::string>>& irregularForms);
  // The candidate texts (the words' forms joined by single spaces), in order.
  void Texts(std::vector<std::string>& out);
  // The bytes of text made so far: the forms kept and the texts given.
  size_t bytesMade() const { return bytesMade_; }

 private:
  static constexpr uint32_t kNoParent = UINT32_MAX;
  // A candidate is a chain of forms, one a word, from its last back.
  struct Node {
    uint32_t parent;
    uint32_t piece;
  };
  size_t most_;
  size_t bytesMade_ = 0;
  std::vector<std::string> pieces_;
  std::vector<Node> nodes_;
  std::vector<uint32_t> candidates_;  // the chains' last nodes, in order
};

// Extends the candidate texts of an ending-adjusted search by one query
// word: its irregular base forms, the word itself and, for a word ending in
// "'S", the word without it; every existing candidate is combined with every
// form. The list never grows beyond maxCandidates (the first ones are kept).
void AddBaseFormCandidates(const std::string& word, std::vector<std::string>& candidates,
                           const std::map<std::string, std::vector<std::string>>& irregularForms,
                           size_t maxCandidates = static_cast<size_t>(-1));

// How many units of a query the longest of its beginnings holds whose key
// finds anything, as trying the whole query and then ever shorter
// beginnings, a unit less each time, would tell; 0 when none does.
// `finds(key)` looks a key up (a beginning's NormalizeQuery form, from
// `beginnings`); keys no lookup of the kind can find anything under are not
// given to it (KeyCanBeFound), nor a key twice in a row. With
// `prefixLookup` (the lookup takes the words that begin with its key or
// with that key without separators, as the f and k kinds do without
// exact), a key finds nothing when a beginning of it that holds a unit
// other than a separator finds nothing: the longest beginning is then
// halved towards in a few lookups, not one a unit.
size_t LongestFindingBeginning(const QueryBeginnings& beginnings, char kind, bool prefixLookup,
                               const std::function<bool(std::u16string_view key)>& finds);

class EndingAdjuster {
 public:
  // One lookup of a key already in the kind's form (NormalizeQuery's; for
  // z the text itself): appends its hits, sorted and without repeats, to
  // the list given.
  using KeyLookup = std::function<int(std::u16string_view key, char kind, bool exact,
                                      const std::vector<uint32_t>& dicIds, std::vector<VRSearchResultItem>& hits)>;

  // The lookups of the query's candidate texts through `lookup`, appended
  // to `hits`; returns its size. Each text is folded into its key once
  // (QueryKeyOf, counted in `work`), and one too long for any index word to
  // hold is not looked up.
  int Search(const std::u16string& query, char kind, bool exact, bool letterCorrection,
             const std::vector<uint32_t>& dicIds, std::vector<VRSearchResultItem>& hits, const KeyLookup& lookup,
             SearchWork& work);
  // Fills irregularForms from irregularFormsFile unless it holds entries;
  // false only when the file cannot be read.
  bool LoadIrregularForms();

  // res/001.dat beside the program; set by the main window.
  std::string irregularFormsFile;
  std::map<std::string, std::vector<std::string>> irregularForms;
};
