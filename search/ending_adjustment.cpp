#include "search/ending_adjustment.h"

#include <algorithm>

#include "common/encoding.h"
#include "common/string_utils.h"
#include "dictionary/file_helpers.h"
#include "search/english_endings.h"
#include "search/formula.h"
#include "search/hit_order.h"
#include "search/irregular_forms.h"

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

void AddBaseFormCandidates(const std::string& word, std::vector<std::string>& candidates,
                           const std::map<std::string, std::vector<std::string>>& irregularForms,
                           size_t maxCandidates) {
  std::vector<std::string> forms;
  if (auto it = irregularForms.find(word); it != irregularForms.end()) forms = it->second;
  forms.push_back(word);
  // A possessive: the first "'S" of the word is its last two bytes.
  if (const size_t at = word.find("'S"); at != std::string::npos && at + 2 == word.size())
    forms.push_back(word.substr(0, at));

  if (candidates.empty()) {
    for (const std::string& f : forms) {
      if (candidates.size() >= maxCandidates) break;
      candidates.push_back(f);
    }
    return;
  }
  std::vector<std::string> combined;
  for (const std::string& c : candidates) {
    for (const std::string& f : forms) {
      if (combined.size() >= maxCandidates) break;
      combined.push_back(c + " " + f);
    }
  }
  candidates = std::move(combined);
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
                           const Lookup& lookup) {
  if (query.empty()) return 0;
  LoadIrregularForms();

  std::vector<std::string> words;
  SplitWideAtSpacesToUtf8(query, words);
  // A phrase whose words all have several forms would multiply into a
  // search per combination; only the first combinations are tried.
  std::vector<std::string> candidates;
  for (const std::string& w : words) AddBaseFormCandidates(w, candidates, irregularForms, kMaxEndingCandidates);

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

  for (const std::string& c : candidates) {
    std::vector<VRSearchResultItem> found;
    lookup(Utf8ToWide(c), kind, exact, dicIds, found);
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
  lookup(Utf8ToWide(spaced), kind, exact, dicIds, hits);
  if (joined != spaced) {
    std::vector<VRSearchResultItem> found;
    lookup(Utf8ToWide(joined), kind, exact, dicIds, found);
    hits.insert(hits.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
  }
  if (hits.empty() && !exact) {
    // The longest beginning of the query that finds anything.
    std::u16string copy = query;
    while (!copy.empty() && hits.empty()) {
      lookup(copy, kind, exact, dicIds, hits);
      copy.pop_back();
    }
  }
  SortAndUniqueHits(hits);
  return static_cast<int>(hits.size());
}
