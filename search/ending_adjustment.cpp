#include "search/ending_adjustment.h"

#include <algorithm>

#include "common/encoding.h"
#include "common/string_utils.h"
#include "dictionary/file_helpers.h"
#include "index/index_keys.h"
#include "index/index_kind.h"
#include "index/word_list_block.h"
#include "search/english_endings.h"
#include "search/formula.h"
#include "search/hit_order.h"
#include "search/irregular_forms.h"
#include "search/search_index.h"

void ParseIrregularForms(std::string_view text, std::map<std::string, std::vector<std::string>>& forms) {
  auto tagAt = [&](size_t p, std::string_view tag) { return text.substr(p, tag.size()) == tag; };
  std::string base;
  size_t baseStart = 0, formStart = 0;
  bool baseOpen = false, formOpen = false;
  size_t p = 0;
  while (p < text.size()) {
    if (tagAt(p, "<w>")) {
      baseStart = p + 3;
      baseOpen = true;
      p += 3;
    } else if (baseOpen && tagAt(p, "</w>")) {
      base.assign(text.substr(baseStart, p - baseStart));
      p += 4;
    } else if (tagAt(p, "<v>")) {
      formStart = p + 3;
      formOpen = true;
      p += 3;
    } else if (formOpen && tagAt(p, "</v>")) {
      forms[std::string(text.substr(formStart, p - formStart))].push_back(base);
      p += 4;
    } else {
      ++p;
    }
  }
}

void BaseFormCandidates::Start(const std::vector<std::string>& texts) {
  for (const std::string& t : texts) {
    candidates_.push_back(static_cast<uint32_t>(nodes_.size()));
    nodes_.push_back(Node{kNoParent, static_cast<uint32_t>(pieces_.size())});
    pieces_.push_back(t);
    bytesMade_ += t.size();
  }
}

void BaseFormCandidates::AddWord(const std::string& word,
                                 const std::map<std::string, std::vector<std::string>>& irregularForms) {
  const uint32_t first = static_cast<uint32_t>(pieces_.size());
  if (auto it = irregularForms.find(word); it != irregularForms.end()) {
    pieces_.insert(pieces_.end(), it->second.begin(), it->second.end());
  }
  pieces_.push_back(word);
  // A possessive: the first "'S" of the word is its last two bytes.
  if (const size_t at = word.find("'S"); at != std::string::npos && at + 2 == word.size())
    pieces_.push_back(word.substr(0, at));
  const uint32_t end = static_cast<uint32_t>(pieces_.size());
  for (uint32_t f = first; f < end; ++f) bytesMade_ += pieces_[f].size();

  std::vector<uint32_t> combined;
  auto add = [&](uint32_t parent, uint32_t piece) {
    combined.push_back(static_cast<uint32_t>(nodes_.size()));
    nodes_.push_back(Node{parent, piece});
  };
  if (candidates_.empty()) {
    for (uint32_t f = first; f < end && combined.size() < most_; ++f) add(kNoParent, f);
  } else {
    for (uint32_t c : candidates_) {
      for (uint32_t f = first; f < end && combined.size() < most_; ++f) add(c, f);
    }
  }
  candidates_ = std::move(combined);
}

void BaseFormCandidates::Texts(std::vector<std::string>& out) {
  out.clear();
  std::vector<uint32_t> chain;
  for (uint32_t c : candidates_) {
    chain.clear();
    for (uint32_t n = c; n != kNoParent; n = nodes_[n].parent) chain.push_back(nodes_[n].piece);
    std::string text;
    for (size_t i = chain.size(); i-- > 0;) {
      if (i + 1 < chain.size()) text.push_back(' ');
      text += pieces_[chain[i]];
    }
    bytesMade_ += text.size();
    out.push_back(std::move(text));
  }
}

void AddBaseFormCandidates(const std::string& word, std::vector<std::string>& candidates,
                           const std::map<std::string, std::vector<std::string>>& irregularForms,
                           size_t maxCandidates) {
  BaseFormCandidates combined(maxCandidates);
  combined.Start(candidates);
  combined.AddWord(word, irregularForms);
  combined.Texts(candidates);
}

size_t LongestFindingBeginning(const QueryBeginnings& beginnings, char kind, bool prefixLookup,
                               const std::function<bool(std::u16string_view key)>& finds) {
  const QueryBeginnings& b = beginnings;
  const std::u16string_view folded(b.folded);
  const size_t n = folded.size();
  // kept[l]: the units of folded[0, l) other than separators.
  std::vector<uint32_t> kept(n + 1, 0);
  for (size_t l = 0; l < n; ++l) kept[l + 1] = kept[l] + !IsIndexKeySeparator(folded[l]);
  // Beginning m's key is folded[0, e - 1) and then lasts[m - 1], where e is
  // ends[m - 1]: folded[0, e) itself unless a sound mark further on joined
  // that last unit.
  auto keptOf = [&](size_t m) { return kept[b.ends[m - 1] - 1] + !IsIndexKeySeparator(b.lasts[m - 1]); };
  std::u16string scratch;
  size_t askedEnd = 0;
  char16_t askedLast = 0;
  bool askedFound = false;
  auto beginningFinds = [&](size_t m) {
    const size_t e = b.ends[m - 1];
    if (e == askedEnd && b.lasts[m - 1] == askedLast) return askedFound;  // the same key again
    askedEnd = e;
    askedLast = b.lasts[m - 1];
    return askedFound = finds(b.Key(m, scratch));
  };

  if (!prefixLookup) {
    for (size_t m = b.units(); m > 0; --m) {
      if (b.ends[m - 1] == 0 || !KeyCanBeFound(b.ends[m - 1], keptOf(m), kind)) continue;
      if (beginningFinds(m)) return m;
    }
    return 0;
  }

  // By prefix, the beginnings of the folded query that hold a unit other
  // than a separator (lengths from lmin on) find something up to some
  // length and nothing beyond: a word that begins with one, or with it
  // without separators, begins with each shorter one or with it without
  // separators. So do the beginnings of separators alone (below lmin), which
  // are looked up only as they are.
  size_t lmin = 1;
  while (lmin <= n && kept[lmin] == 0) ++lmin;
  std::vector<std::pair<size_t, bool>> asked;
  auto prefixFinds = [&](size_t l) {
    for (const auto& [length, found] : asked) {
      if (length == l) return found;
    }
    const bool found = finds(folded.substr(0, l));
    asked.emplace_back(l, found);
    return found;
  };
  // The longest length in [lo, hi] that finds anything; 0 when none does.
  auto longest = [&](size_t lo, size_t hi) {
    size_t best = 0;
    while (lo <= hi) {
      const size_t mid = lo + (hi - lo) / 2;
      if (prefixFinds(mid)) {
        best = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    return best;
  };
  size_t longestCanBeFound = n;
  while (longestCanBeFound >= lmin && !KeyCanBeFound(longestCanBeFound, kept[longestCanBeFound], kind)) {
    --longestCanBeFound;
  }
  const size_t longestFinding = lmin <= longestCanBeFound ? longest(lmin, longestCanBeFound) : 0;
  bool separatorsAsked = false;
  size_t longestOfSeparators = 0;
  auto longestSeparatorsFinding = [&] {
    if (!separatorsAsked) {
      separatorsAsked = true;
      longestOfSeparators = longest(1, std::min(lmin - 1, kMaxIndexWordLength));
    }
    return longestOfSeparators;
  };

  // The beginnings from the longest, each told from those lengths, but for
  // a key whose last unit a sound mark further on joined: it is looked up,
  // unless what comes before its last unit already finds nothing.
  for (size_t m = b.units(); m > 0; --m) {
    const size_t e = b.ends[m - 1];
    if (e == 0) continue;
    if (folded[e - 1] == b.lasts[m - 1]) {
      if (e >= lmin ? e <= longestFinding : e <= longestSeparatorsFinding()) return m;
      continue;
    }
    if (!KeyCanBeFound(e, keptOf(m), kind)) continue;
    if (e - 1 >= lmin && e - 1 > longestFinding) continue;
    if (beginningFinds(m)) return m;
  }
  return 0;
}

bool EndingAdjuster::LoadIrregularForms() {
  if (!irregularForms.empty()) return true;
  uint64_t size = 0;
  std::unique_ptr<char[]> data = ReadWholeFile(irregularFormsFile.c_str(), &size, false);
  if (!data) return false;
  ScrambleIrregularForms(data.get(), size);
  ParseIrregularForms(std::string_view(data.get(), size), irregularForms);
  return true;
}

int EndingAdjuster::Search(const std::u16string& query, char kind, bool exact, bool letterCorrection,
                           const std::vector<uint32_t>& dicIds, std::vector<VRSearchResultItem>& hits,
                           const KeyLookup& lookup, SearchWork& work) {
  if (query.empty()) return 0;
  LoadIrregularForms();

  std::vector<std::string> words;
  SplitWideAtSpacesToUtf8(query, words);
  // A phrase whose words all have several forms would multiply into a
  // search per combination; only the first combinations are tried.
  std::vector<std::string> candidates;
  {
    BaseFormCandidates combined(kMaxEndingCandidates);
    for (const std::string& w : words) combined.AddWord(w, irregularForms);
    combined.Texts(candidates);
  }

  if (letterCorrection) {
    std::vector<std::string> joined;
    for (const std::string& c : candidates) {
      std::string copy;
      for (size_t i = 0; i < c.size(); ++i) {
        if (c[i] == ' ') continue;
        if (c.compare(i, 3, "\xE3\x80\x80") == 0) {  // U+3000
          i += 2;
          continue;
        }
        copy.push_back(c[i]);
      }
      if (copy != c) joined.push_back(std::move(copy));
    }
    candidates.insert(candidates.end(), joined.begin(), joined.end());
  }

  // Every text is folded into its key once, and only as far as a key can
  // be found. The keys looked up are kept: a key met again gives the hits
  // it gave, which are in already, or (after the first stage) none.
  std::vector<std::u16string> asked, vuKeys;
  std::u16string key;
  auto lookupText = [&](const std::u16string& text, std::vector<VRSearchResultItem>& out) {
    if (!QueryKeyOf(text, kind, key, work) || key.empty()) return;
    if (std::find(asked.begin(), asked.end(), key) != asked.end()) return;
    asked.push_back(key);
    lookup(key, kind, exact, dicIds, out);
    // A text typed with the hiragana vu meets the hiragana keys under its own.
    HiraganaVuKeysOf(text, key, kind, exact, vuKeys);
    for (const std::u16string& k : vuKeys) lookup(k, kind, exact, dicIds, out);
  };

  for (const std::string& c : candidates) {
    std::vector<VRSearchResultItem> found;
    lookupText(Utf8ToWide(c), found);
    hits.insert(hits.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
  }
  if (!hits.empty()) {
    SortAndUniqueHits(hits);
    return static_cast<int>(hits.size());
  }

  // Nothing under any candidate: take the inflection endings off.
  std::string spaced, joined;
  for (size_t i = 0; i < words.size(); ++i) {
    StripEnglishEnding(words[i]);
    if (i > 0) spaced.push_back(' ');
    spaced += words[i];
    joined += words[i];
  }
  lookupText(Utf8ToWide(spaced), hits);
  if (joined != spaced) {
    std::vector<VRSearchResultItem> found;
    lookupText(Utf8ToWide(joined), found);
    hits.insert(hits.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
  }
  if (hits.empty() && !exact) {
    // The longest beginning of the query that finds anything, from one
    // folding of the query.
    QueryBeginnings beginnings;
    QueryBeginningsOf(query, kind, beginnings, work);
    std::vector<VRSearchResultItem> found;
    const size_t units = LongestFindingBeginning(beginnings, kind, kind == kIndexForward || kind == kIndexKeyword,
                                                 [&](std::u16string_view k) {
                                                   found.clear();
                                                   return lookup(k, kind, exact, dicIds, found) > 0;
                                                 });
    if (units > 0) lookup(beginnings.Key(units, key), kind, exact, dicIds, hits);
  }
  SortAndUniqueHits(hits);
  return static_cast<int>(hits.size());
}
