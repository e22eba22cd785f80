/*
 * Turns a query into index keys and looks each one up in a single SearchIndex, over which the
 * partial-match and full-text searchers are built as well. QueryKeyOf folds the query first; then
 * the key is tried as it stands, without its separators, and in its hiragana vu variants, each
 * round joining the hits of the rounds before. Hits come back as a list of records or as compact
 * SearchHits, and list lookups by key pass through hits_ on the way. Since key_, joined_, vuKeys_
 * and hits_ are shared by the lookups, two searches must not run on one engine at the same time.
 */
#include "search/search_engine.h"

#include "common/string_utils.h"
#include "index/index_keys.h"
#include "index/index_kind.h"
#include "index/word_list_block.h"

CVRSearchEngine::CVRSearchEngine() : CVRSearchEngine(DictionaryRegistry::Instance()) {}

// The reference members are bound to fields of index_ and ending_, so a write through indexFolder
// or irregularForms changes the very data the searches use. A memberwise copy would stay bound to
// the source engine's fields.
CVRSearchEngine::CVRSearchEngine(const DictionaryRegistry& registry)
    : index_(registry),
      partial_(index_),
      fullText_(index_),
      menu_(registry),
      indexFolder(index_.folder),
      forwardFirstWords(index_.forwardFirstWords),
      backwardFirstWords(index_.backwardFirstWords),
      keywordFirstWords(index_.keywordFirstWords),
      fullTextFirstWords(index_.fullTextFirstWords),
      irregularFormsFile(ending_.irregularFormsFile),
      irregularForms(ending_.irregularForms) {}

CVRSearchEngine::~CVRSearchEngine() = default;

bool CVRSearchEngine::Init(const std::string& folder) {
  // Allocated once, so a pointer a caller took from blockBuffer stays valid over a second Init.
  // The bytes start uninitialised.
  if (!blockBuffer) blockBuffer.reset(new uint8_t[kWordListBlockSize]);
  return index_.Init(folder);
}

void CVRSearchEngine::BeginQuery() { index_.BeginQuery(); }

bool CVRSearchEngine::WatchIndexFolder() { return index_.WatchFolder(); }

bool CVRSearchEngine::LoadFirstWordTable(char kind, std::vector<std::u16string>& table) {
  return index_.LoadFirstWordTable(kind, table);
}

// ---- Lookup ----

// Some books leave the separators out of their words (ＣＤ−ＲＯＭ is filed
// as ＣＤＲＯＭ, アイ・ラブ as アイラブ): a query that holds any is looked up
// without them too. False when the key has none (or nothing else).
bool CVRSearchEngine::JoinedKey(std::u16string_view key, std::u16string& joined) {
  joined.clear();
  for (char16_t c : key) {
    if (!IsIndexKeySeparator(c)) joined.push_back(c);
  }
  // Sizes differ exactly when a separator was dropped: CD-ROM (6 units) gives CDROM (5), true;
  // CDROM gives itself, false. A key of separators alone is refused, as an empty key would be a
  // prefix of every word.
  return !joined.empty() && joined.size() != key.size();
}

int CVRSearchEngine::Search(const std::u16string& query, char kind, bool exact, const std::vector<uint32_t>& dicIds,
                            std::vector<VRSearchResultItem>& results) {
  // A query too long for any index word to hold finds nothing, and is
  // folded only so far.
  std::u16string key;
  if (!QueryKeyOf(query, kind, key, index_.work) || key.empty()) return 0;
  LookupKey(key, kind, exact, dicIds, results);
  // A word typed with the hiragana vu meets the words' hiragana keys under
  // keys of its own.
  std::vector<std::u16string> vuKeys;
  HiraganaVuKeysOf(query, key, kind, exact, vuKeys);
  for (const std::u16string& k : vuKeys) LookupKey(k, kind, exact, dicIds, results);
  return static_cast<int>(results.size());
}

// Does no folding, so the caller must pass a finished key. It also makes no vu variants.
int CVRSearchEngine::LookupKey(std::u16string_view key, char kind, bool exact, const std::vector<uint32_t>& dicIds,
                               std::vector<VRSearchResultItem>& results) {
  if (key.empty()) return 0;
  if (IsPartialMatchKind(kind)) return PartialMatchSearch(std::u16string(key), kind, dicIds, results);
  if (!index_.HasKind(kind)) return 0;
  // Whatever `results` holds already stays in front of the new hits.
  if (key.size() <= kMaxIndexWordLength) {
    // SearchKey is given the old results, so hits_ ends up holding old and new together. Hence
    // `results` is cleared before the copy back, and only after the search has read it.
    index_.SearchKey(key, kind, exact, dicIds, &results, hits_);
    results.clear();
    hits_.AppendTo(results);
  }
  // Outside the length check above, because a key too long with its separators may fit without
  // them.
  if (kind != kIndexFullText && JoinedKeyToLookUp(key)) {
    index_.SearchKey(joined_, kind, exact, dicIds, &results, hits_);
    results.clear();
    hits_.AppendTo(results);
  }
  return static_cast<int>(results.size());
}

bool CVRSearchEngine::JoinedKeyToLookUp(std::u16string_view key) {
  // Counts the whole key, whether or not a second lookup follows. joined_ is to be used only after
  // a true return, and only until the next call.
  index_.work.unitsFolded += key.size();
  return JoinedKey(key, joined_) && joined_.size() <= kMaxIndexWordLength;
}

int CVRSearchEngine::Search(const std::u16string& query, char kind, bool exact, const std::vector<uint32_t>& dicIds,
                            SearchHits& hits) {
  std::u16string& key = key_;
  hits.clear();
  if (!QueryKeyOf(query, kind, key, index_.work) || key.empty()) return 0;
  HiraganaVuKeysOf(query, key, kind, exact, vuKeys_);
  // Tested before the kind, so that partial-match kinds get their vu variants too.
  if (!vuKeys_.empty()) {
    // Rare (a word typed with the hiragana vu): through the records.
    std::vector<VRSearchResultItem> found;
    Search(query, kind, exact, dicIds, found);
    for (const VRSearchResultItem& h : found) hits.Add(h.dicId, h.itemId, hits.AddWord(h.headword));
    return static_cast<int>(hits.size());
  }
  if (IsPartialMatchKind(kind)) return PartialMatchSearch(std::u16string(key), kind, dicIds, hits);
  if (!index_.HasKind(kind)) return 0;
  const bool joined = kind != kIndexFullText && JoinedKeyToLookUp(key);
  if (key.size() > kMaxIndexWordLength) {
    return joined ? index_.SearchKey(joined_, kind, exact, dicIds, nullptr, hits) : 0;
  }
  const int found = index_.SearchKey(key, kind, exact, dicIds, nullptr, hits);
  if (!joined) return found;
  // SearchKey replaces what `hits` holds, so the first round's hits are copied out to serve as its
  // prior hits. Only a query with separators pays for this list.
  std::vector<VRSearchResultItem> prior;
  hits.AppendTo(prior);
  return index_.SearchKey(joined_, kind, exact, dicIds, &prior, hits);
}

// ---- Partial match ----

int CVRSearchEngine::PartialMatchSearch(const std::u16string& query, char kind, const std::vector<uint32_t>& dicIds,
                                        SearchHits& out) {
  return partial_.Search(query, kind, dicIds, nullptr, out);
}

int CVRSearchEngine::PartialMatchSearch(const std::u16string& query, char kind,
                                        const std::vector<uint32_t>& dicIds,
                                        std::vector<VRSearchResultItem>& out) {
  // What `out` holds already comes first among equal hits.
  partial_.Search(query, kind, dicIds, &out, hits_);
  // Cleared only now, since the searcher was handed `out` as its prior hits.
  out.clear();
  hits_.AppendTo(out);
  return static_cast<int>(out.size());
}

// ---- Full text ----

int CVRSearchEngine::FullTextSearch(const std::u16string& query, const std::vector<uint32_t>& dicIds, uint32_t n,
                                    SearchHits& out) {
  return fullText_.Search(query, dicIds, n, out);
}

int CVRSearchEngine::FullTextSearch(const std::u16string& query, const std::vector<uint32_t>& dicIds,
                                    uint32_t n, std::vector<VRSearchResultItem>& out) {
  // Nothing is merged here: the hits go behind whatever `out` holds, so the order is kept only if
  // it came in empty.
  SearchHits hits;
  fullText_.Search(query, dicIds, n, hits);
  hits.AppendTo(out);
  return static_cast<int>(out.size());
}

int CVRSearchEngine::SearchFullTextIndex(const std::u16string& query, const std::vector<uint32_t>& dicIds,
                                         uint32_t n, std::vector<VRSearchResultItem>& out) {
  return fullText_.SearchIndexPart(query, dicIds, n, out);
}

// ---- Menu and random entry ----

int CVRSearchEngine::MenuSearch(const std::vector<uint32_t>& dicIds, std::vector<VRSearchResultItem>& results) {
  return menu_.MenuSearch(dicIds, results);
}

bool CVRSearchEngine::RandomSearch(const std::vector<uint32_t>& dicIds, std::vector<VRSearchResultItem>& results) {
  return menu_.RandomSearch(dicIds, results);
}

// ---- Ending adjustment ----

int CVRSearchEngine::SearchWithEndingAdjustment(const std::u16string& query, char kind, bool exact,
                                                bool letterCorrection, const std::vector<uint32_t>& dicIds,
                                                std::vector<VRSearchResultItem>& hits) {
  // The adjuster makes its lookups through LookupKey, so each text it tries is also looked up
  // without separators and its hits join those already found. It shares the index's work counter,
  // which puts its folding and the lookups into one total.
  return ending_.Search(query, kind, exact, letterCorrection, dicIds, hits,
                        [this](std::u16string_view key, char k, bool e, const std::vector<uint32_t>& ids,
                               std::vector<VRSearchResultItem>& found) { return LookupKey(key, k, e, ids, found); },
                        index_.work);
}

bool CVRSearchEngine::LoadIrregularForms() { return ending_.LoadIrregularForms(); }
