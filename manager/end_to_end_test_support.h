// The way a dictionary goes from the folder scan to a search, as the manager
// and the viewer take it: registered on the shelf as not built, indexed by
// the index run, opened through the factory, searched by the engine.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/encoding.h"
#include "dictionary/dictionary_registry.h"
#include "manager/index_run.h"
#include "readers/discovery.h"
#include "readers/factory.h"
#include "search/search_engine.h"

namespace test_support {

// What the manager's folder scan finds under `folder` (sub-folders included), in its order.
inline std::vector<DiscoveryHit> ScanFolder(const std::string& folder) {
  std::vector<DiscoveryHit> hits;
  DiscoverDictionaries(folder, true, {{}, {}, [&](const DiscoveryHit& h) { hits.push_back(h); }, {}});
  return hits;
}

// The record the manager makes of a scan hit, with the given code and id;
// `kinds` names the indexes the dictionary has and uses: 'f', 'b', 'k', and
// 't' for the full-text index (used only: its having is found by the run).
inline VRDicListDBItem RecordOfHit(const DiscoveryHit& hit, const std::string& code, uint32_t id,
                                   std::string_view kinds) {
  VRDicListDBItem item;
  item.displayName = WideToUtf8(hit.title);
  item.formatName = hit.formatName;
  item.sourcePath = hit.sourcePath;
  item.code = code;
  item.id = id;
  for (char kind : kinds) {
    switch (kind) {
      case 'f': item.hasForwardIndex = item.useForwardIndex = 1; break;
      case 'b': item.hasBackwardIndex = item.useBackwardIndex = 1; break;
      case 'k': item.hasKeywordIndex = item.useKeywordIndex = 1; break;
      case 't': item.useFullTextIndex = 1; break;
      default: ADD_FAILURE() << "no index kind '" << kind << "'"; break;
    }
  }
  return item;
}

// Adds `item` (its flags as the caller chose them) to the shelf as not built
// and runs the index run over it; the run must end without failures and
// leave the record "OK".
inline void RegisterAndIndex(DictionaryShelf& shelf, VRDicListDBItem item) {
  item.status = kDicStatusNotBuilt;
  shelf.dicList.push_back(item);
  IndexRun run(shelf, IndexRunSettings{});
  IndexRunProgress progress;
  const IndexRunOutcome outcome = run.Run({shelf.dicList.size() - 1}, progress);
  EXPECT_TRUE(outcome.failures.empty());
  EXPECT_EQ(shelf.dicList.back().status, kDicStatusOK);
}

// Opens the shelf's record through the factory into `registry`, as the viewer does.
inline CVRDictionary* OpenRecord(const DictionaryShelf& shelf, const VRDicListDBItem& item,
                                 DictionaryRegistry& registry) {
  registry.Set(item.id, CreateDictionary(item.displayName, item.formatName, item.sourcePath,
                                         DictionaryDataDir(shelf.prefFolder(), item.code), item.code, item.id));
  return registry.Find(item.id);
}

// The item ids a search finds in one dictionary, in the engine's order.
inline std::vector<uint32_t> FoundItems(CVRSearchEngine& engine, uint32_t id, const char* word, char kind,
                                        bool exact) {
  std::vector<VRSearchResultItem> found;
  engine.Search(Utf8ToWide(word), kind, exact, {id}, found);
  std::vector<uint32_t> items;
  for (const VRSearchResultItem& h : found) items.push_back(h.itemId);
  return items;
}

}  // namespace test_support
