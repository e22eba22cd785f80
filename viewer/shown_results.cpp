/*
 * Reruns a kept normal or custom search, compares hit lists, and works out which dictionaries a
 * page or an earlier list involves. RunShownSearchAgain does not check TakesLong itself, so
 * RunsAgainAfterChange has to be asked first. ShownPages keeps the entries passed to Record under
 * their page path; DictionariesOf looks there before it falls back on the marker in the page's
 * file, and ShowsAny builds on its answer. The free functions keep no state between calls.
 */
#include "viewer/shown_results.h"

#include <algorithm>

#include "dictionary/dic_list_names.h"
#include "search/hit_order.h"
#include "viewer/entry_stepping.h"
#include "viewer/startup.h"

bool TakesLong(const NormalSearchRequest& request) { return request.fullText && !request.incremental; }

bool TakesLong(const CustomSearchRequest& request) {
  // The smaller of the two counts keeps the loop inside a short field list and ignores fields past
  // kCustomFieldCount.
  const size_t shown = std::min<size_t>(request.fields.size(), kCustomFieldCount);
  for (size_t i = 0; i < shown; ++i) {
    const CustomFieldQuery& field = request.fields[i];
    // The selector alone does not make a search long: a partial-match field with empty text is
    // passed over.
    if (!field.text.empty() && (field.selectorIndex == kCustomPartial || field.selectorIndex == kCustomFullText))
      return true;
  }
  return false;
}

bool RunsAgainAfterChange(const ShownSearch& shown) {
  switch (shown.kind) {
    case ShownSearch::Kind::kNormal:
      return !TakesLong(shown.normal);
    case ShownSearch::Kind::kCustom:
      return !TakesLong(shown.custom);
    case ShownSearch::Kind::kNone:
    case ShownSearch::Kind::kOther:
      return false;
  }
  // Reached only if kind holds a value outside the enum; such a search is not run again.
  return false;
}

SearchRunAgain RunShownSearchAgain(SearchBackend& engine, const std::vector<VRDicListDBItem>& dicList,
                                   const std::vector<uint32_t>& chosenIds, const ShownSearch& shown) {
  SearchRunAgain again;
  std::vector<std::u16string> words;  // recorded when the user searched
  // For kNone and kOther neither branch runs: the engine is not asked, hits stays empty and normal
  // keeps kEmptyInput.
  if (shown.kind == ShownSearch::Kind::kNormal)
    again.normal = RunNormalSearch(engine, dicList, chosenIds, shown.normal, again.hits, words);
  else if (shown.kind == ShownSearch::Kind::kCustom)
    again.custom = RunCustomSearch(engine, dicList, chosenIds, shown.custom, again.hits, words);
  // The chosen ids give the order within one headword: with {2, 1}, a hit of dictionary 2 comes
  // before one of dictionary 1.
  SortResultsByHeadword(chosenIds, again.hits);
  return again;
}

bool SameHits(const std::vector<VRSearchResultItem>& a, const std::vector<VRSearchResultItem>& b) {
  // Passing both ends makes lists of different length unequal instead of reading past the shorter
  // one.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const VRSearchResultItem& x, const VRSearchResultItem& y) {
    return x.dicId == y.dicId && x.itemId == y.itemId && x.headword == y.headword;
  });
}

std::vector<VRDicListDBItem> DictionariesGone(const std::vector<VRDicListDBItem>& before,
                                              const std::vector<VRDicListDBItem>& after) {
  std::vector<VRDicListDBItem> gone;
  for (const VRDicListDBItem& r : before) {
    if (!IsUsableDictionary(r)) continue;
    // Being listed is not enough: a record with the same id that is no longer usable counts as
    // gone too.
    const bool stays = std::any_of(after.begin(), after.end(),
                                   [&](const VRDicListDBItem& a) { return a.id == r.id && IsUsableDictionary(a); });
    if (!stays) gone.push_back(r);
  }
  return gone;
}

void ShownPages::Record(const std::string& pagePath, const std::vector<VRMergedDicEntry>& entries) {
  pages_[pagePath] = entries;
}

std::vector<uint32_t> ShownPages::DictionariesOf(const std::string& path, const std::string& pageFolder) const {
  std::vector<uint32_t> ids;
  const auto composed = pages_.find(path);
  if (composed != pages_.end()) {
    // Keeps the first appearance of each id, so entries of dictionaries 1, 2, 1 give {1, 2}.
    for (const VRMergedDicEntry& e : composed->second)
      if (std::find(ids.begin(), ids.end(), e.dicId) == ids.end()) ids.push_back(e.dicId);
    // A recorded page is answered from its entries alone, even when they are empty; its file is
    // not read.
    return ids;
  }
  const std::optional<std::string> file = PageFileInFolder(path, pageFolder);
  if (!file) return ids;
  if (const std::optional<PageEntryMarker> marker = ReadPageEntryMarker(*file)) ids.push_back(marker->dicId);
  return ids;
}

bool ShownPages::ShowsAny(const std::string& path, const std::vector<VRDicListDBItem>& dictionaries,
                          const std::string& pageFolder) const {
  const std::vector<uint32_t> ids = DictionariesOf(path, pageFolder);
  return std::any_of(dictionaries.begin(), dictionaries.end(), [&](const VRDicListDBItem& r) {
    return std::find(ids.begin(), ids.end(), r.id) != ids.end();
  });
}

bool ShownPages::Shows(const std::string& path, const std::vector<VRMergedDicEntry>& entries) const {
  const auto composed = pages_.find(path);
  // A path that was not recorded gives false even for an empty entry list.
  return composed != pages_.end() && composed->second == entries;
}

std::vector<GoneDictionaryNote> NotesOfClosedDictionaries(const std::vector<uint32_t>& ids,
                                                          const DictionaryRegistry& open,
                                                          const std::vector<VRDicListDBItem>& list,
                                                          const std::map<uint32_t, VRDicListDBItem>& left) {
  std::vector<GoneDictionaryNote> notes;
  for (uint32_t id : ids) {
    if (open.Find(id)) continue;
    // A later record takes an id over, as it does when the list is opened.
    const auto listed = std::find_if(list.rbegin(), list.rend(), [id](const VRDicListDBItem& r) { return r.id == id; });
    // The flag in each note tells removed (true) from still listed but not open (false), so the
    // current list is asked before the removed records.
    if (listed != list.rend()) {
      notes.push_back({ShownTitle(listed->displayName, listed->sourcePath), false});
    } else if (const auto gone = left.find(id); gone != left.end()) {
      notes.push_back({ShownTitle(gone->second.displayName, gone->second.sourcePath), true});
    } else {
      notes.push_back({std::string(), true});
    }
  }
  return notes;
}
