#include "viewer/search_driver.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <unordered_set>

#include "common/encoding.h"
#include "common/string_utils.h"
#include "index/index_keys.h"
#include "search/formula.h"
#include "search/hit_order.h"
#include "search/letter_correction.h"
#include "search/search_engine.h"

EngineSearchBackend::EngineSearchBackend(CVRSearchEngine& engine) : engine_(engine) { engine_.BeginQuery(); }

int EngineSearchBackend::Search(const std::u16string& query, char kind, bool exact,
                                const std::vector<uint32_t>& dicIds, std::vector<VRSearchResultItem>& hits) {
  return engine_.Search(query, kind, exact, dicIds, hits);
}

int EngineSearchBackend::SearchWithEndingAdjustment(const std::u16string& query, char kind, bool exact,
                                                    bool letterCorrection, const std::vector<uint32_t>& dicIds,
                                                    std::vector<VRSearchResultItem>& hits) {
  return engine_.SearchWithEndingAdjustment(query, kind, exact, letterCorrection, dicIds, hits);
}

int EngineSearchBackend::FullTextSearch(const std::u16string& query, const std::vector<uint32_t>& dicIds,
                                        uint32_t gramLength, std::vector<VRSearchResultItem>& hits) {
  return engine_.FullTextSearch(query, dicIds, gramLength, hits);
}

bool DictionaryUsesKind(const VRDicListDBItem& record, char kind) {
  switch (kind) {
    case 'f':
    case 'p':
      return record.useForwardIndex != 0;
    case 'b':
      return record.useBackwardIndex != 0;
    case 'k':
    case 'P':
      return record.useKeywordIndex != 0;
    case 'z':
      return record.useFullTextIndex != 0;
    default:
      return false;
  }
}

void FilterDictionaryIdsByKind(const std::vector<VRDicListDBItem>& dicList, const std::vector<uint32_t>& chosenIds,
                               char kind, std::vector<uint32_t>& out) {
  out.clear();
  for (uint32_t id : chosenIds) {
    auto record = std::find_if(dicList.begin(), dicList.end(), [id](const VRDicListDBItem& r) { return r.id == id; });
    if (record != dicList.end() && DictionaryUsesKind(*record, kind)) out.push_back(id);
  }
}

std::u16string TrimQuery(const std::u16string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && text[begin] <= u' ') ++begin;
  while (end > begin && text[end - 1] <= u' ') --end;
  return text.substr(begin, end - begin);
}

namespace {

bool IsWordSpace(char16_t c) { return c == u' ' || c == u'\u3000'; }

// The letter-corrected form of a text, as wide text.
std::u16string Corrected(const std::u16string& text, bool keepSpaces) {
  std::string out;
  CorrectLetters(WideToUtf8(text).c_str(), out, keepSpaces);
  return Utf8ToWide(out);
}

// Whether a text as typed would meet other keys than its corrected form:
// then the index kinds search both, so that a word typed as a book spells
// it (１．５次会, ＰＭ２．５) is found although the correction drops marks
// that its keys keep.
bool MeetsOtherKeys(const std::u16string& typed, const std::u16string& corrected) {
  std::u16string a, b;
  NormalizeQuery(typed, a);
  NormalizeQuery(corrected, b);
  return !a.empty() && a != b;
}

// One word to search: the text the index kinds take (and, with letter
// correction, the text as typed when it meets other keys) and the text the
// full-text kind takes.
struct SearchWord {
  std::u16string text;
  std::u16string typed;
  std::u16string fullText;
};

// The words of an And or Or search, one search at a time, each with the
// word as typed at the same place: a word met again (as typed, or as the
// searches take it) is left out, since it gives the hits it gave. The
// index text of a word is its part inside the trimmed input (so that
// control units around the input do not reach the index), corrected word
// by word when asked, and only when it comes to be searched (And stops at
// the first empty intersection). The full-text kind takes the word as
// typed, so that words differing only there are one search unless that
// kind is searched (`fullText`).
class SearchWordSource {
 public:
  // Splits the input and appends every word as typed, repeats included, to
  // `typedWords`.
  SearchWordSource(std::u16string_view raw, bool letterCorrection, bool fullText,
                   std::vector<std::u16string>& typedWords)
      : raw_(raw), letterCorrection_(letterCorrection), fullText_(fullText) {
    size_t trimBegin = 0, trimEnd = raw.size();
    while (trimBegin < trimEnd && raw[trimBegin] <= u' ') ++trimBegin;
    while (trimEnd > trimBegin && raw[trimEnd - 1] <= u' ') --trimEnd;
    // A word at most for each space, and one.
    typedWords.reserve(typedWords.size() + 1 + static_cast<size_t>(std::count(raw.begin(), raw.end(), u' ')) +
                       static_cast<size_t>(std::count(raw.begin(), raw.end(), u'\u3000')));

    // A word as typed is its place in the input; the same text at two
    // places is one.
    std::unordered_set<std::u16string_view> typedSeen;
    std::u16string_view lastTyped;
    const char16_t* const units = raw.data();
    const size_t size = raw.size();
    size_t i = 0;
    while (i < size) {
      while (i < size && IsWordSpace(units[i])) ++i;
      const size_t begin = i;
      while (i < size && !IsWordSpace(units[i])) ++i;
      if (i == begin) break;
      const std::u16string_view typed(units + begin, i - begin);
      typedWords.emplace_back(typed);
      const size_t from = std::max(begin, trimBegin), to = std::min(i, trimEnd);
      if (from >= to) continue;  // only blanks outside the trimmed input
      // The first and last words may lose units to the trimming: the part
      // searched goes with the word as typed.
      if (from == begin && to == i) {
        // A paste repeats its last word most often: that is one comparison.
        if (typed == lastTyped) continue;
        lastTyped = typed;
        if (!typedSeen.insert(typed).second) continue;
      }
      places_.push_back({from, to, begin, i});
    }
  }

  // The next word to search; false when none is left.
  bool Next(SearchWord& out) {
    while (pendingNext_ == pending_.size()) {
      if (placeNext_ == places_.size()) return false;
      pending_.clear();
      pendingNext_ = 0;
      Take(places_[placeNext_++]);
    }
    out = std::move(pending_[pendingNext_++]);
    return true;
  }

 private:
  struct Place {
    size_t from, to;    // the part searched
    size_t begin, end;  // the word as typed
  };
  void Take(const Place& place) {
    const std::u16string_view typed = raw_.substr(place.begin, place.end - place.begin);
    std::u16string text(raw_.substr(place.from, place.to - place.from));
    if (!letterCorrection_) {
      Add(std::move(text), {}, typed);
      return;
    }
    // The correction never makes a space of another unit today; should it,
    // the pieces are words of their own, as they would be in the whole text.
    std::vector<std::u16string> pieces;
    SplitWideAtSpaces(Corrected(text, true), pieces);
    for (std::u16string& piece : pieces) {
      std::u16string asTyped = MeetsOtherKeys(text, piece) ? text : std::u16string();
      Add(std::move(piece), std::move(asTyped), typed);
    }
  }
  // U+FFFF, not a character, joins the parts of a search's key.
  void Add(std::u16string text, std::u16string asTyped, std::u16string_view typed) {
    std::u16string key = text;
    key.push_back(u'\uFFFF');
    key += asTyped;
    if (fullText_) {
      key.push_back(u'\uFFFF');
      key += typed;
    }
    if (searched_.insert(std::move(key)).second) {
      pending_.push_back({std::move(text), std::move(asTyped), std::u16string(typed)});
    }
  }

  std::u16string_view raw_;
  bool letterCorrection_, fullText_;
  std::vector<Place> places_;
  size_t placeNext_ = 0;
  std::vector<SearchWord> pending_;
  size_t pendingNext_ = 0;
  std::unordered_set<std::u16string> searched_;
};

// Combines the sets in order by one operator; false without any set.
bool CombineSets(std::vector<std::vector<VRSearchResultItem>>& sets, char op, std::vector<VRSearchResultItem>& out) {
  std::vector<VRLogicalOperationElement> formula;
  for (auto& set : sets) {
    if (!formula.empty()) formula.emplace_back(nullptr, op);
    formula.emplace_back(&set, 0);
  }
  out.clear();
  if (formula.empty()) return false;
  const bool ok = EvaluateFormula(formula, out);
  if (!ok) out.clear();
  return ok;
}

}  // namespace

NormalSearchOutcome RunNormalSearch(SearchBackend& engine, const std::vector<VRDicListDBItem>& dicList,
                                    const std::vector<uint32_t>& chosenIds, const NormalSearchRequest& request,
                                    std::vector<VRSearchResultItem>& hits, std::vector<std::u16string>& words) {
  hits.clear();
  // No more than the search box holds, and never half a surrogate pair.
  size_t length = std::min(request.input.size(), kMaxSearchInputLength);
  if (length < request.input.size() && length > 0 && (request.input[length - 1] & 0xFC00) == 0xD800) --length;
  const std::u16string_view input(request.input.data(), length);
  if (std::all_of(input.begin(), input.end(), [](char16_t c) { return c <= u' '; })) {
    return NormalSearchOutcome::kEmptyInput;
  }
  const bool phrase = request.multiWords == MultiWordMode::kPhrase;
  // The phrase's texts; the words of the And and Or modes are views into
  // the input.
  const std::u16string raw = phrase ? std::u16string(input) : std::u16string();
  std::u16string query = phrase ? TrimQuery(raw) : std::u16string();

  const bool ending = request.endingAdjustment;
  // With letter correction the phrase as typed is searched beside it when
  // the two meet other keys (the hits of both are united).
  std::u16string typedQuery;
  if (request.letterCorrection && phrase) {
    typedQuery = query;
    query = Corrected(query, ending);
    if (!MeetsOtherKeys(typedQuery, query)) typedQuery.clear();
  }
  const bool exact = request.externalSearch ? request.exact : request.exact != request.shiftHeld;
  const char op = request.multiWords == MultiWordMode::kAnd ? '&' : '|';

  std::vector<char> kinds;
  if (request.forward) kinds.push_back('f');
  if (request.backward) kinds.push_back('b');
  if (request.keyword) kinds.push_back('k');
  if (request.fullText && !request.incremental) kinds.push_back('z');
  if (kinds.empty()) return NormalSearchOutcome::kNoKind;

  // One kind over every admitted dictionary at once.
  std::vector<uint32_t> ids;
  auto searchKind = [&](char kind, const std::u16string& text, const std::u16string& fullText, bool letter) {
    FilterDictionaryIdsByKind(dicList, chosenIds, kind, ids);
    std::vector<VRSearchResultItem> found;
    if (!request.incremental && ending && (kind == 'f' || kind == 'k'))
      engine.SearchWithEndingAdjustment(text, kind, exact, letter, ids, found);
    else if (kind == 'z')
      engine.FullTextSearch(fullText, ids, request.ftsIndexSize, found);
    else
      engine.Search(text, kind, exact, ids, found);
    return found;
  };

  std::vector<std::vector<VRSearchResultItem>> operands;
  if (phrase) {
    // Phrase mode unites every operand: the typed phrase's are just more.
    for (char kind : kinds) {
      operands.push_back(searchKind(kind, query, raw, request.letterCorrection));
      if (!typedQuery.empty() && kind != 'z') operands.push_back(searchKind(kind, typedQuery, raw, false));
    }
  }
  bool ok = false;
  if (phrase) {
    ok = CombineSets(operands, op, hits);
  } else {
    // Word by word, each word's kinds united, the words combined as they
    // come: And keeps the running intersection and stops at the first empty
    // one, which no later word can fill; Or keeps the union, each entry as
    // the first word to find it has it. So a search keeps its result and
    // one word's hits, whatever the number of words.
    const bool fullText = std::find(kinds.begin(), kinds.end(), 'z') != kinds.end();
    std::unordered_set<uint64_t> united;
    bool unordered = false;  // hits appended after the first word's
    SearchWordSource source(input, request.letterCorrection, fullText, words);
    for (SearchWord word; source.Next(word);) {
      std::vector<std::vector<VRSearchResultItem>> perKind;
      for (char kind : kinds) {
        perKind.push_back(searchKind(kind, word.text, word.fullText, false));
        if (!word.typed.empty() && kind != 'z') perKind.push_back(searchKind(kind, word.typed, word.fullText, false));
      }
      std::vector<VRSearchResultItem> found;
      CombineSets(perKind, '|', found);
      perKind.clear();
      if (op == '&') {
        if (ok) {
          std::vector<VRSearchResultItem> both;
          IntersectHitSets(hits, found, both);
          hits = std::move(both);
        } else {
          hits = std::move(found);
        }
        ok = true;
        if (hits.empty()) break;
      } else if (!ok) {
        hits = std::move(found);  // in order already
        ok = true;
      } else {
        // The entries found so far are told apart once a second word comes.
        if (!unordered) {
          for (const VRSearchResultItem& h : hits) united.insert(uint64_t{h.dicId} << 32 | h.itemId);
          unordered = true;
        }
        for (VRSearchResultItem& h : found) {
          if (united.insert(uint64_t{h.dicId} << 32 | h.itemId).second) hits.push_back(std::move(h));
        }
      }
    }
    if (unordered) std::sort(hits.begin(), hits.end(), ResultItemLess);
  }

  // The words as typed, whether or not anything was left to search (those
  // of the And and Or modes went in as they were split).
  if (phrase) words.push_back(raw);
  return ok ? NormalSearchOutcome::kDone : NormalSearchOutcome::kFailed;
}

char CustomFieldIndexKind(const CustomFieldQuery& field) {
  switch (std::clamp(field.selectorIndex, 0, kCustomFieldCount - 1)) {
    case kCustomForward:
      return 'f';
    case kCustomBackward:
      return 'b';
    case kCustomKeyword:
      return 'k';
    case kCustomPartial:
      return field.optionDown ? 'P' : 'p';
    default:
      return 'z';
  }
}

bool CustomFieldExact(const CustomFieldQuery& field) {
  const char kind = CustomFieldIndexKind(field);
  return field.optionDown && (kind == 'f' || kind == 'b' || kind == 'k');
}

CustomSearchResult RunCustomSearch(SearchBackend& engine, const std::vector<VRDicListDBItem>& dicList,
                                   const std::vector<uint32_t>& chosenIds, const CustomSearchRequest& request,
                                   std::vector<VRSearchResultItem>& hits, std::vector<std::u16string>& words,
                                   const std::function<void(size_t field, int count)>& fieldDone) {
  hits.clear();
  CustomSearchResult result;
  const size_t shown = std::min<size_t>(request.fields.size(), kCustomFieldCount);

  // One hit set per shown field; none for an empty one.
  std::vector<std::unique_ptr<std::vector<VRSearchResultItem>>> sets(shown);
  std::vector<uint32_t> ids;
  for (size_t i = 0; i < shown; ++i) {
    const CustomFieldQuery& field = request.fields[i];
    if (field.text.empty()) {
      result.fieldCounts.emplace_back();
      continue;
    }
    const char kind = CustomFieldIndexKind(field);
    FilterDictionaryIdsByKind(dicList, chosenIds, kind, ids);
    sets[i] = std::make_unique<std::vector<VRSearchResultItem>>();
    const int count = kind == 'z' ? engine.FullTextSearch(field.text, ids, request.ftsIndexSize, *sets[i])
                                  : engine.Search(field.text, kind, CustomFieldExact(field), ids, *sets[i]);
    result.fieldCounts.emplace_back(count);
    if (fieldDone) fieldDone(i, count);
  }

  std::vector<VRLogicalOperationElement> tokens;
  if (request.combine == CustomCombine::kFormula) {
    for (char16_t c : request.formula) {
      if (c >= u'a' && c <= u'e') c = static_cast<char16_t>(c - u'a' + u'A');
      if (c >= u'A' && c <= u'E') {
        // A field that is empty or not shown has no set: its token is
        // neither a set nor an operator, and the formula fails on it.
        const size_t field = static_cast<size_t>(c - u'A');
        tokens.emplace_back(field < shown ? sets[field].get() : nullptr, 0);
      } else if (c == u'&' || c == u'|' || c == u'(' || c == u')') {
        tokens.emplace_back(nullptr, static_cast<char>(c));
      }
    }
  } else {
    const char op = request.combine == CustomCombine::kAnd ? '&' : '|';
    for (auto& set : sets) {
      if (!set) continue;
      tokens.emplace_back(set.get(), 0);
      tokens.emplace_back(nullptr, op);
    }
    if (!tokens.empty()) tokens.pop_back();
  }
  result.evaluated = !tokens.empty() && EvaluateFormula(tokens, hits);
  if (!result.evaluated) hits.clear();

  for (size_t i = 0; i < shown; ++i)
    if (!request.fields[i].text.empty()) words.push_back(request.fields[i].text);
  return result;
}

bool IncrementalSearchGate::ShouldSearch(const std::u16string& text, bool enabled, bool fullTextDown, bool customMode,
                                         int minLength) {
  if (!enabled || fullTextDown || customMode) return false;
  if (text.size() < static_cast<size_t>(std::max(minLength, 0)) || text == lastText_) return false;
  lastText_ = text;
  return true;
}
