#include <algorithm>
#include <iterator>

#include "dictionary/page_text.h"
#include "search/formula.h"
#include "index/index_keys.h"
#include "index/index_kind.h"
#include "search/search_engine.h"

std::function<void()> LongSearchProgressCallback;

void StepLongSearchProgress(uint32_t interval) {
  static uint32_t counter = 0;
  const uint32_t before = counter++;
  if (interval != 0 && before % interval == 0 && LongSearchProgressCallback) LongSearchProgressCallback();
}

namespace {

// The index can only have been built with n-grams of 4 to 10 units.
uint32_t ClampGram(uint32_t n) { return std::clamp(n, kMinFullTextGram, kMaxFullTextGram); }

// Whether the unescaped, normalised text holds q (already normalised).
// Normalising maps each unit on its own and leaves the units of a
// normalised text as they are, so when the text has no entity to decode
// and already holds q as it stands, the normalised text holds it too; only
// the other texts are unescaped and normalised before the test.
bool ContainsNormalized(const std::u16string& text, const std::u16string& q, std::u16string& unescaped,
                        std::u16string& normal) {
  const bool plain = text.find(u'&') == std::u16string::npos;
  if (plain && text.find(q) != std::u16string::npos) return true;
  if (plain) {
    NormalizeQuery(text, normal);
  } else {
    UnescapeHtmlWide(text, unescaped);
    NormalizeQuery(unescaped, normal);
  }
  return normal.find(q) != std::u16string::npos;
}

}  // namespace

int CVRSearchEngine::SearchFullTextIndex(const std::u16string& query, const std::vector<uint32_t>& dicIds,
                                         uint32_t n, std::vector<VRSearchResultItem>& out) {
  n = ClampGram(n);
  std::u16string q;
  NormalizeQuery(query, q);
  if (q.empty()) return 0;
  StepLongSearchProgress(1);

  if (q.size() <= n) {
    // Every index word is cut from one line of one entry: a word that
    // begins with the query proves the entry holds it.
    std::vector<uint64_t> pairs;
    LookupPairs(q, kIndexFullText, false, dicIds, pairs);
    out.reserve(out.size() + pairs.size());
    for (uint64_t p : pairs) out.push_back(VRSearchResultItem{q, static_cast<uint32_t>(p >> 32), static_cast<uint32_t>(p)});
    StepLongSearchProgress(1);
    return static_cast<int>(out.size());
  }

  std::vector<std::u16string> grams;
  for (size_t i = 0; i + n <= q.size(); ++i) grams.push_back(q.substr(i, n));
  std::sort(grams.begin(), grams.end());
  grams.erase(std::unique(grams.begin(), grams.end()), grams.end());

  // An entry must be found under every n-gram: the sets are intersected,
  // and an n-gram without entries ends the search.
  std::vector<uint64_t> candidates, hits, both;
  for (size_t g = 0; g < grams.size(); ++g) {
    StepLongSearchProgress(1);
    if (LookupPairs(grams[g], kIndexFullText, true, dicIds, hits) == 0) return 0;
    if (g == 0) {
      candidates.swap(hits);
    } else {
      both.clear();
      std::set_intersection(candidates.begin(), candidates.end(), hits.begin(), hits.end(), std::back_inserter(both));
      candidates.swap(both);
    }
    if (candidates.empty()) return 0;
  }

  // Holding every n-gram does not mean holding them in a row: each
  // candidate's own text decides.
  std::u16string text, unescaped, normal;
  for (uint64_t c : candidates) {
    const uint32_t dicId = static_cast<uint32_t>(c >> 32);
    const uint32_t itemId = static_cast<uint32_t>(c);
    CVRDictionary* dic = registry_->Find(dicId);
    if (!dic) continue;
    text.clear();
    dic->plainTextMode = true;
    try {
      dic->GetPlainText(itemId, text);
    } catch (...) {
      text.clear();  // a reader that fails has no text to match
    }
    dic->plainTextMode = false;
    if (ContainsNormalized(text, q, unescaped, normal)) out.push_back(VRSearchResultItem{q, dicId, itemId});
    if (SearchAbortRequested()) break;
    StepLongSearchProgress(10);
  }
  return static_cast<int>(out.size());
}

int CVRSearchEngine::FullTextSearch(const std::u16string& query, const std::vector<uint32_t>& dicIds,
                                    uint32_t n, std::vector<VRSearchResultItem>& out) {
  SearchFullTextIndex(query, dicIds, n, out);
  if (SearchAbortRequested()) return static_cast<int>(out.size());
  for (uint32_t id : dicIds) {
    if (CVRDictionary* target = DirectSearchTarget(registry_->Find(id))) target->SearchFullText(query, out);
  }
  SortAndUniqueHits(out);
  return static_cast<int>(out.size());
}
