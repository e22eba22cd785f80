/*
 * Answers the searches of a text dictionary by index word, by partial match over index forms and
 * by full text. Each search has a cached path and a direct scan, chosen by searchCacheEnabled_,
 * and the cached path arranges its hits in the order of the scan. KeysOf fills the forms of single
 * items, Index gathers them into sorted word tables and packed texts for the key searches, and
 * PlainTextOf keeps the normalised text for full-text search. Hits are appended to what the
 * caller's vector already holds. Index-word and partial searches clear modified_, while full-text
 * search reads it and leaves it as it is.
 */
#include <algorithm>
#include <iterator>
#include <functional>
#include <string_view>

#include "common/encoding.h"
#include "common/string_utils.h"  // WildcardMatch
#include "index/index_keys.h"
#include "index/index_kind.h"
#include "userdic/text_dic.h"
#include "userdic/text_dic_cache.h"

namespace {

// The partial-match test of one index form.
bool PartialMatches(std::u16string_view pattern, bool wildcard, std::u16string_view form) {
  if (wildcard) return WildcardMatch(pattern, form);
  // An empty pattern is found at position 0, so it matches any form.
  return form.find(pattern) != std::u16string_view::npos;
}

// Substring search of one pattern over many texts (Horspool, with the shift
// table keyed by the low byte of a unit: units that share it take the
// smallest shift, which is always safe).
class UnitFinder {
 public:
  // Keeps a view only: the storage behind the pattern must outlive the finder.
  explicit UnitFinder(std::u16string_view pattern) : pattern_(pattern) {
    const size_t m = pattern_.size();
    for (size_t& s : shift_) s = m == 0 ? 1 : m;
    // The last unit is left out: it would get shift 0 and Find would stop advancing. Later
    // positions overwrite earlier ones with smaller shifts. For APPLE the table holds A 4, P 2
    // (first 3, then overwritten), L 1, and 5 for E and the rest.
    for (size_t j = 0; j + 1 < m; ++j) shift_[pattern_[j] & 0xFF] = m - 1 - j;
  }
  // The first position at or after `from` where the pattern starts, or npos.
  size_t Find(std::u16string_view text, size_t from) const {
    const size_t m = pattern_.size();
    if (from > text.size()) return std::u16string_view::npos;
    // An empty pattern is found at once, even at the very end of the text, which SearchPartial has
    // to allow for.
    if (m == 0) return from;
    const char16_t last = pattern_[m - 1];
    const char16_t* t = text.data();
    // Testing i + m against the size, rather than i against size - m, avoids an unsigned wrap when
    // the text is shorter than the pattern.
    for (size_t i = from; i + m <= text.size();) {
      const char16_t c = t[i + m - 1];
      if (c == last && std::u16string_view(t + i, m - 1) == pattern_.substr(0, m - 1)) {
        return i;
      }
      // The shift depends on the text unit under the pattern's last place, whether or not it
      // matched. Looking for APPLE in PINEAPPLE, the window at 0 ends on A and moves by 4, and the
      // window at 4 ends on E and matches.
      i += shift_[c & 0xFF];
    }
    return std::u16string_view::npos;
  }
  bool In(std::u16string_view text) const { return Find(text, 0) != std::u16string_view::npos; }
  bool empty() const { return pattern_.empty(); }

 private:
  std::u16string_view pattern_;
  size_t shift_[256];
};

// The longest run of a wildcard pattern without '*' or '?': every text that
// matches the pattern holds it.
std::u16string_view LongestLiteralRun(std::u16string_view pattern) {
  // The result is a view into the pattern's own storage, and is empty when the pattern has
  // wildcards only.
  std::u16string_view best;
  size_t start = 0;
  for (size_t i = 0; i <= pattern.size(); ++i) {
    // The extra round at pattern.size() closes a run that reaches the end. In *APP?E the runs are
    // APP and E, so APP is returned; of two equally long runs the first stays.
    if (i == pattern.size() || pattern[i] == u'*' || pattern[i] == u'?') {
      if (i - start > best.size()) best = pattern.substr(start, i - start);
      start = i + 1;
    }
  }
  return best;
}

// The forms of every key of a list, in key order and MakeIndexKeys's order.
void ForEachKeyForms(const std::vector<std::string>& keys,
                     const std::function<bool(std::u16string_view)>& f) {
  std::u16string wide;
  std::vector<std::u16string> forms;
  for (const std::string& key : keys) {
    Utf8ToWide(key, wide);
    forms.clear();
    MakeIndexKeys(wide, forms);
    for (const std::u16string& form : forms) {
      // A true result from f ends the whole walk, not just the current key. The view passed to f
      // points into a buffer reused for the next key, so f must copy what it keeps.
      if (f(form)) return;
    }
  }
}

void PackKeyForms(const std::vector<std::string>& keys, PackedForms& out) {
  out.units.clear();
  ForEachKeyForms(keys, [&](std::u16string_view form) {
    out.Add(form);
    return false;
  });
}

// The index words of one item from its cached forms: UTF-8, non-empty,
// sorted by bytes, without repeats (ExpandIndexKeys of its key list).
void WordsOfForms(const PackedForms& forms, std::vector<std::string>& words) {
  words.clear();
  std::string utf8;
  forms.AnyOf([&](std::u16string_view form) {
    WideToUtf8(form, utf8);
    if (!utf8.empty()) words.push_back(utf8);
    return false;
  });
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
}

// Appends the words to the pool and records where each one starts. Entries come out in item order,
// so the table must be sorted before LowerBound can be used on it.
void AddWords(TextDicWordTable& table, const std::vector<std::string>& words, uint32_t item,
              bool reversed) {
  for (const std::string& word : words) {
    const uint64_t offset = table.pool.size();
    if (reversed) {
      // Reversal is by bytes, so a multi-byte character is stored back to front and the word is
      // not readable UTF-8 until it is reversed again.
      table.pool.append(word.rbegin(), word.rend());
    } else {
      table.pool.append(word);
    }
    table.entries.push_back({offset, static_cast<uint32_t>(word.size()), item});
  }
}

void AddHit(std::string_view word, uint32_t dicId, uint32_t item,
            std::vector<VRSearchResultItem>& hits) {
  VRSearchResultItem hit;
  Utf8ToWide(word, hit.headword);
  hit.dicId = dicId;
  hit.itemId = item;
  hits.push_back(std::move(hit));
}

// First entry whose word is not below `key`.
size_t LowerBound(const TextDicWordTable& table, std::string_view key) {
  // Needs the table sorted by the same byte comparison as TextDicWordTable::Sort. Returns
  // entries.size() when all words are below the key.
  const auto it = std::lower_bound(
      table.entries.begin(), table.entries.end(), key,
      [&](const TextDicWordTable::Entry& e, std::string_view k) { return table.Word(e) < k; });
  return static_cast<size_t>(it - table.entries.begin());
}

}  // namespace

// Moves the entries only; the pool stays put because each entry carries its own offset. Equal
// words are ordered by item, which makes the result independent of the sort algorithm.
void TextDicWordTable::Sort() {
  std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
    const int c = Word(a).compare(Word(b));
    return c != 0 ? c < 0 : a.item < b.item;
  });
}

void CVRTextDic::ExpandIndexKeys(const std::vector<std::string>& keys,
                                 std::vector<std::string>& out) {
  std::string utf8;
  ForEachKeyForms(keys, [&](std::u16string_view form) {
    WideToUtf8(form, utf8);
    if (!utf8.empty()) out.push_back(utf8);
    return false;
  });
  // Sorts all of `out`, including anything it held before the call, so a caller that wants the
  // words of one key list must clear it first.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

// Computes the forms of an item on first use and returns the stored ones afterwards. They go stale
// if the item's keys change while keysReady stays set.
const CVRTextDic::ItemCache& CVRTextDic::KeysOf(uint32_t index) {
  ItemCache& cache = caches_[index];
  if (!cache.keysReady) {
    PackKeyForms(items_[index].forwardKeys, cache.forwardForms);
    PackKeyForms(items_[index].keywordKeys, cache.keywordForms);
    cache.keysReady = true;
  }
  return cache;
}

const std::u16string& CVRTextDic::PlainTextOf(uint32_t index) {
  // Only called while not modified: then GetPlainText renders the item itself.
  ItemCache& cache = caches_[index];
  if (!cache.plainReady) {
    std::u16string plain;
    GetPlainText(index, plain);
    // Stored in normalised form, so that a query put through the same NormalizeQuery can be
    // compared unit by unit.
    NormalizeQuery(plain, cache.plainText);
    cache.plainReady = true;
  }
  return cache.plainText;
}

// Builds the index over all items on the first call and returns the same one until index_ is
// reset. Nothing here resets it, so code that changes items_ has to.
const CVRTextDic::SearchIndex& CVRTextDic::Index() {
  if (index_) return *index_;
  auto index = std::make_unique<SearchIndex>();
  std::vector<std::string> words;
  index->forwardForms.starts.reserve(items_.size() + 1);
  index->keywordForms.starts.reserve(items_.size() + 1);
  for (uint32_t i = 0; i < items_.size(); ++i) {
    const ItemCache& cache = KeysOf(i);
    // Items are appended in ascending order, which lets a scan of the packed units meet them in
    // item order.
    index->forwardForms.Append(cache.forwardForms.units);
    index->keywordForms.Append(cache.keywordForms.units);
    WordsOfForms(cache.forwardForms, words);
    AddWords(index->forward, words, i, false);
    AddWords(index->reversed, words, i, true);
    WordsOfForms(cache.keywordForms, words);
    AddWords(index->keyword, words, i, false);
  }
  // One closing start after the last item: SearchPartial reads starts[i + 1] for every item it
  // tries, the last one included.
  index->forwardForms.starts.push_back(index->forwardForms.units.size());
  index->keywordForms.starts.push_back(index->keywordForms.units.size());
  index->forward.Sort();
  index->reversed.Sort();
  index->keyword.Sort();
  // Stored only when complete, so an exception during the build leaves index_ empty and not half
  // filled.
  index_ = std::move(index);
  return *index_;
}

// The query is compared as given, without normalising, so it must already be in the form of the
// index words. The result is hits.size(), which counts hits present before the call. A kind other
// than the three tested below adds nothing but still clears modified_.
uint32_t CVRTextDic::SearchIndexKeys(const std::u16string& query, char kind, bool exact,
                                     std::vector<VRSearchResultItem>& hits) {
  const std::string q = WideToUtf8(query);
  if (!searchCacheEnabled_) return SearchIndexKeysUncached(q, kind, exact, hits);

  if (kind == kIndexForward || kind == kIndexBackward || kind == kIndexKeyword) {
    const SearchIndex& index = Index();
    // Exact backward matches are the words equal to q: the forward table.
    const bool suffix = kind == kIndexBackward && !exact;
    const TextDicWordTable& table =
        kind == kIndexKeyword ? index.keyword : (suffix ? index.reversed : index.forward);
    // A suffix of a word is a prefix of the reversed word: PIE becomes EIP, which starts EIP
    // ELPPA, the stored form of APPLE PIE.
    const std::string key = suffix ? std::string(q.rbegin(), q.rend()) : q;

    // Matching entries, then in the order of a scan: by item, and within an
    // item by word (words of one item are distinct).
    std::vector<const TextDicWordTable::Entry*> matches;
    for (size_t i = LowerBound(table, key); i < table.entries.size(); ++i) {
      const std::string_view word = table.Word(table.entries[i]);
      // Words sharing a prefix lie side by side in the sorted table, so the first mismatch ends
      // the range. An empty key takes the whole table as a prefix, but finds nothing when exact,
      // since stored words are not empty.
      if (exact ? word != key : !word.starts_with(key)) break;
      matches.push_back(&table.entries[i]);
    }
    std::vector<std::string> reversedWords;
    if (suffix) {
      reversedWords.reserve(matches.size());
      for (const auto* e : matches) {
        const std::string_view w = table.Word(*e);
        reversedWords.emplace_back(w.rbegin(), w.rend());
      }
      std::vector<size_t> order(matches.size());
      for (size_t i = 0; i < order.size(); ++i) order[i] = i;
      // The table is ordered by reversed words, which is not the order of a scan. For the suffix
      // E, BAE (stored EAB) comes before AZE (stored EZA), and this sort puts AZE first again
      // within an item.
      std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (matches[a]->item != matches[b]->item) return matches[a]->item < matches[b]->item;
        return reversedWords[a] < reversedWords[b];
      });
      for (size_t i : order) AddHit(reversedWords[i], id, matches[i]->item, hits);
    } else {
      // The matches arrive in word order, and a stable sort keeps that order within each item.
      std::stable_sort(matches.begin(), matches.end(),
                       [](const auto* a, const auto* b) { return a->item < b->item; });
      for (const auto* e : matches) AddHit(table.Word(*e), id, e->item, hits);
    }
  }
  modified_ = false;
  return static_cast<uint32_t>(hits.size());
}

// The direct scan: expands the keys of each item anew and tests each word. Its order, by item and
// then by word, is the one the cached path reproduces.
uint32_t CVRTextDic::SearchIndexKeysUncached(const std::string& q, char kind, bool exact,
                                             std::vector<VRSearchResultItem>& hits) {
  std::vector<std::string> words;
  for (uint32_t i = 0; i < items_.size(); ++i) {
    const VRTextItem& item = items_[i];
    const std::vector<std::string>* keys = nullptr;
    if (kind == kIndexForward || kind == kIndexBackward) keys = &item.forwardKeys;
    if (kind == kIndexKeyword) keys = &item.keywordKeys;
    if (keys == nullptr) continue;
    words.clear();
    ExpandIndexKeys(*keys, words);
    for (const std::string& word : words) {
      bool match;
      if (exact) {
        match = word == q;
      } else if (kind == kIndexBackward) {
        match = word.size() >= q.size() && std::string_view(word).ends_with(q);
      } else {
        match = std::string_view(word).starts_with(q);
      }
      if (match) AddHit(word, id, i, hits);
    }
  }
  modified_ = false;
  return static_cast<uint32_t>(hits.size());
}

uint32_t CVRTextDic::SearchPartial(const std::u16string& pattern, char kind, bool wildcard,
                                   std::vector<VRSearchResultItem>& hits) {
  if (!searchCacheEnabled_) return SearchPartialUncached(pattern, kind, wildcard, hits);
  // An item none of whose forms can match is passed over by one search of
  // its packed forms for the pattern (or the pattern's longest literal run):
  // a form that holds it makes the packed text hold it too.
  const UnitFinder prefilter(wildcard ? LongestLiteralRun(pattern) : std::u16string_view(pattern));
  const SearchIndex& index = Index();
  // Any kind other than kIndexPartialForward searches the keyword forms, as in
  // SearchPartialUncached.
  const PackedFormsOfAll& all = kind == kIndexPartialForward ? index.forwardForms : index.keywordForms;
  auto tryItem = [&](uint32_t i) {
    PackedFormsView{all.Of(i)}.AnyOf([&](std::u16string_view form) {
      if (!PartialMatches(pattern, wildcard, form)) return false;
      hits.push_back(VRSearchResultItem{std::u16string(form), id, i});
      // Stopping at the first matching form gives at most one hit per item, with that form as its
      // headword.
      return true;
    });
  };
  // Without a literal, as for the pattern *, Find would succeed at any position, even the end of
  // the units, and say nothing about items.
  if (prefilter.empty()) {
    for (uint32_t i = 0; i < items_.size(); ++i) tryItem(i);
  } else {
    // Only items whose packed forms hold the literal can match; one scan of
    // the forms of all items finds them in item order.
    const std::u16string_view units(all.units);
    size_t pos = prefilter.Find(units, 0);
    while (pos != std::u16string_view::npos) {
      const uint32_t i = all.ItemAt(pos);
      // Holding the literal is necessary but not sufficient: APPLE PIE holds PIE, yet ?PIE still
      // has to be tested against the form itself.
      tryItem(i);
      // Going on at the next item's start tries each item once, however often it holds the
      // literal.
      pos = prefilter.Find(units, all.starts[i + 1]);
    }
  }
  modified_ = false;
  return static_cast<uint32_t>(hits.size());
}

uint32_t CVRTextDic::SearchPartialUncached(const std::u16string& pattern, char kind,
                                           bool wildcard, std::vector<VRSearchResultItem>& hits) {
  for (uint32_t i = 0; i < items_.size(); ++i) {
    const VRTextItem& item = items_[i];
    ForEachKeyForms(kind == kIndexPartialForward ? item.forwardKeys : item.keywordKeys,
                    [&](std::u16string_view form) {
                      if (!PartialMatches(pattern, wildcard, form)) return false;
                      hits.push_back(VRSearchResultItem{std::u16string(form), id, i});
                      return true;
                    });
  }
  modified_ = false;
  return static_cast<uint32_t>(hits.size());
}

uint32_t CVRTextDic::SearchFullText(const std::u16string& query,
                                    std::vector<VRSearchResultItem>& hits) {
  std::u16string nq;
  NormalizeQuery(query, nq);
  // Returns 0 and not hits.size(), leaving earlier hits in place. An empty text would otherwise be
  // found in every item.
  if (nq.empty()) return 0;
  if (!searchCacheEnabled_) return SearchFullTextUncached(nq, hits);

  if (modified_) {
    // Every item renders as the same request to search again.
    if (items_.empty()) return static_cast<uint32_t>(hits.size());
    std::u16string plain, normalised;
    // Rendering item 0 decides for all items. It bypasses PlainTextOf, which would store the
    // request as that item's text and return it after modified_ is cleared.
    GetPlainText(0, plain);
    NormalizeQuery(plain, normalised);
    if (normalised.find(nq) != std::u16string::npos) {
      for (uint32_t i = 0; i < items_.size(); ++i) hits.push_back({nq, id, i});
    }
    return static_cast<uint32_t>(hits.size());
  }
  const UnitFinder finder(nq);
  for (uint32_t i = 0; i < items_.size(); ++i) {
    // The headword of a full-text hit is the normalised query, not the item's own headword.
    if (finder.In(PlainTextOf(i))) hits.push_back({nq, id, i});
  }
  return static_cast<uint32_t>(hits.size());
}

// Takes a query already normalised by SearchFullText, and renders and normalises each item on
// every call.
uint32_t CVRTextDic::SearchFullTextUncached(const std::u16string& nq,
                                            std::vector<VRSearchResultItem>& hits) {
  std::u16string plain, normalised;
  for (uint32_t i = 0; i < items_.size(); ++i) {
    GetPlainText(i, plain);
    NormalizeQuery(plain, normalised);
    if (normalised.find(nq) != std::u16string::npos) hits.push_back({nq, id, i});
  }
  return static_cast<uint32_t>(hits.size());
}

// Replaces `keys` with the unexpanded keys of the item. An id out of range returns false and
// leaves `keys` untouched.
bool CVRTextDic::GetSearchKeys(uint32_t itemId, char kind, std::vector<std::string>& keys) {
  if (itemId >= items_.size()) return false;
  const VRTextItem& item = items_[itemId];
  keys = kind == kIndexPartialForward ? item.forwardKeys : item.keywordKeys;
  return true;
}
