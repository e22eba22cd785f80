// The viewer's search drivers: what the search panel's state turns into
// engine calls. The normal mode searches one input over the chosen index
// kinds, as one phrase or word by word (And, Or); the custom mode searches
// up to five fields, each with its own kind, and combines them by And, Or or
// a formula over the field letters A to E. The menu and random searches and
// the gate of the incremental search live here too. The window only reads
// its controls into a request and shows what comes back.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dictionary/dic_list.h"
#include "dictionary/search_result.h"

class CVRSearchEngine;

// The engine operations the drivers use. The window hands its engine over
// through EngineSearchBackend, one for each user query; tests can watch
// the calls.
class SearchBackend {
 public:
  virtual ~SearchBackend() = default;
  virtual int Search(const std::u16string& query, char kind, bool exact, const std::vector<uint32_t>& dicIds,
                     std::vector<VRSearchResultItem>& hits) = 0;
  virtual int SearchWithEndingAdjustment(const std::u16string& query, char kind, bool exact, bool letterCorrection,
                                         const std::vector<uint32_t>& dicIds,
                                         std::vector<VRSearchResultItem>& hits) = 0;
  virtual int FullTextSearch(const std::u16string& query, const std::vector<uint32_t>& dicIds, uint32_t gramLength,
                             std::vector<VRSearchResultItem>& hits) = 0;
};

class EngineSearchBackend final : public SearchBackend {
 public:
  // Begins a user query on the engine: its searches share one look at the
  // index files.
  explicit EngineSearchBackend(CVRSearchEngine& engine);
  int Search(const std::u16string& query, char kind, bool exact, const std::vector<uint32_t>& dicIds,
             std::vector<VRSearchResultItem>& hits) override;
  int SearchWithEndingAdjustment(const std::u16string& query, char kind, bool exact, bool letterCorrection,
                                 const std::vector<uint32_t>& dicIds, std::vector<VRSearchResultItem>& hits) override;
  int FullTextSearch(const std::u16string& query, const std::vector<uint32_t>& dicIds, uint32_t gramLength,
                     std::vector<VRSearchResultItem>& hits) override;

 private:
  CVRSearchEngine& engine_;
};

// Whether the record admits a search of the kind: f and p by the forward
// use flag, b by the backward one, k and P by the keyword one, z by the
// full-text one; no other kind.
bool DictionaryUsesKind(const VRDicListDBItem& record, char kind);

// out = the chosen ids, in their order, whose first record in dicList
// admits the kind. An id without a record is left out.
void FilterDictionaryIdsByKind(const std::vector<VRDicListDBItem>& dicList, const std::vector<uint32_t>& chosenIds,
                               char kind, std::vector<uint32_t>& out);

// ---- Normal mode ----

enum class MultiWordMode { kPhrase, kAnd, kOr };

struct NormalSearchRequest {
  std::u16string input;  // the input's text as typed
  bool forward = true;   // the kind buttons
  bool backward = false;
  bool keyword = false;
  bool fullText = false;
  bool exact = false;
  bool endingAdjustment = false;
  bool letterCorrection = true;
  MultiWordMode multiWords = MultiWordMode::kPhrase;
  bool shiftHeld = false;       // inverts exact, except for a search handed over
  bool externalSearch = false;  // handed over by another window or a command line
  bool incremental = false;     // no full text, no ending adjustment
  uint32_t ftsIndexSize = 4;
};

enum class NormalSearchOutcome {
  kEmptyInput,  // nothing searched, no words recorded
  kNoKind,      // no kind button down: the window tells the user
  kFailed,      // no word left to search (count "-"); words recorded
  kDone,        // hits hold the result (count = its size); words recorded
};

// The most of an input a normal search reads, in UTF-16 units: what the
// search box holds (every search of the window, typed, pasted, handed over
// or taken from the clipboard, goes through the box, which cuts it there).
// As a key is folded only as far as an index word can hold it, the input is
// split only so far: at most 16,384 words, which bounds what a search, the
// word list and the colouring of its words cost for any caller.
inline constexpr size_t kMaxSearchInputLength = 32767;
// The most words such an input holds (a unit and a space each): the most
// different words a search takes, and a page colours.
inline constexpr size_t kMaxSearchWords = (kMaxSearchInputLength + 1) / 2;

// Runs the normal search into `hits` (emptied first; ResultItemLess order)
// and appends the words as typed to `words`.
//
// Phrase mode searches the whole (letter-corrected) text once per kind and
// unites the kinds. Letter correction never hides a word typed as a
// dictionary spells it: where the text as typed meets other keys than the
// corrected one, the index kinds search it too and the hits are united. And and Or modes search word by word: each word of the
// input is corrected on its own, so that the full-text kind, which takes
// the uncorrected text, always gets the word at the same place; a word that
// the correction empties drops out (with its uncorrected twin). A word met
// again is searched once, And stops at the first empty intersection, and
// only the running result is kept: a search costs its different words, not
// the words pasted. The input is read up to kMaxSearchInputLength units.
NormalSearchOutcome RunNormalSearch(SearchBackend& engine, const std::vector<VRDicListDBItem>& dicList,
                                    const std::vector<uint32_t>& chosenIds, const NormalSearchRequest& request,
                                    std::vector<VRSearchResultItem>& hits, std::vector<std::u16string>& words);

// The input without leading and trailing units at or below U+0020.
std::u16string TrimQuery(const std::u16string& text);

// ---- Custom mode ----

// The items of a field's kind selector, in their order.
enum CustomFieldKind : int {
  kCustomForward = 0,   // "前方一致"
  kCustomBackward = 1,  // "後方一致"
  kCustomKeyword = 2,   // "キーワード"
  kCustomPartial = 3,   // "部分一致"
  kCustomFullText = 4,  // "全文検索"
};
inline constexpr int kCustomFieldCount = 5;

struct CustomFieldQuery {
  int selectorIndex = kCustomForward;  // kept within 0..4
  bool optionDown = false;             // exact match; for partial match the keyword list
  std::u16string text;                 // as typed
};

// The index kind and exact flag of a field.
char CustomFieldIndexKind(const CustomFieldQuery& field);
bool CustomFieldExact(const CustomFieldQuery& field);

enum class CustomCombine { kAnd, kOr, kFormula };

struct CustomSearchRequest {
  std::vector<CustomFieldQuery> fields;  // the shown fields (at most 5 are used)
  CustomCombine combine = CustomCombine::kAnd;
  std::u16string formula;                // for kFormula, over the letters A to E
  uint32_t ftsIndexSize = 4;
};

struct CustomSearchResult {
  // Per shown field: its hit count, or none for an empty field ("-").
  std::vector<std::optional<int>> fieldCounts;
  bool evaluated = false;  // false: the total shows "-" and there are no hits
};

// Searches every non-empty shown field in order (fieldDone is told each
// field's count as soon as it is known), combines the fields' hit sets into
// `hits` (emptied first) and appends the non-empty inputs to `words`. In a
// formula a letter of an empty field, or of a field that is not shown,
// makes the formula fail.
CustomSearchResult RunCustomSearch(SearchBackend& engine, const std::vector<VRDicListDBItem>& dicList,
                                   const std::vector<uint32_t>& chosenIds, const CustomSearchRequest& request,
                                   std::vector<VRSearchResultItem>& hits, std::vector<std::u16string>& words,
                                   const std::function<void(size_t field, int count)>& fieldDone = {});

// ---- Incremental search ----

// Decides, at each idle moment, whether the normal input is searched again:
// incremental search on, the full-text button up, normal mode, at least
// `minLength` units typed, and a text other than the last one searched
// this way (which it then remembers).
class IncrementalSearchGate {
 public:
  bool ShouldSearch(const std::u16string& text, bool enabled, bool fullTextDown, bool customMode, int minLength);
  const std::u16string& lastText() const { return lastText_; }

 private:
  std::u16string lastText_;
};
