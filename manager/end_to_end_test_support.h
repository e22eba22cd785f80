// The way a dictionary goes from the folder scan to a search, as the manager
// and the viewer take it: registered on the shelf as not built, indexed by
// the index run, opened through the factory, searched by the engine.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "dictionary/dictionary_registry.h"
#include "manager/index_run.h"
#include "readers/factory.h"
#include "search/search_engine.h"

namespace test_support {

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
