// Shared pieces of the search tests: indexes built through AddToIndex (or
// one batch of several dictionaries) from small word maps, and an in-memory
// dictionary whose texts, menu, entry keys and navigation a test sets.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "common/encoding.h"
#include "dictionary/dictionary_registry.h"
#include "dictionary/vr_dictionary.h"
#include "index/index_batch.h"
#include "index/index_merge.h"
#include "index/index_sink.h"
#include "readers/factory.h"
#include "search/hit_order.h"
#include "search/search_engine.h"
#include "tests/fixtures/word_lists.h"

namespace search_test {

inline std::u16string W(const std::string& utf8) { return Utf8ToWide(utf8); }
inline std::string N(const std::u16string& wide) { return WideToUtf8(wide); }

// A word map of UTF-8 words for one dictionary and kind.
using Words = std::map<std::string, std::vector<uint32_t>>;

// Every kind's files in the folder laid out as the format says (whole
// blocks, words in order, lists packed, pairs increasing), as read apart
// from the writer (fixtures::DecodeIndexFiles).
inline void ExpectWellFormedIndex(const std::string& folder) {
  for (char kind : {'f', 'b', 'k', 'z'}) {
    const fixtures::IndexFileBytes files = fixtures::ReadIndexFiles(folder, kind);
    if (files.wl.empty() && files.el.empty() && files.wlt.empty()) continue;
    std::vector<fixtures::IndexWordEntry> words;
    std::string why;
    EXPECT_TRUE(fixtures::DecodeIndexFiles(files, words, &why)) << folder << " " << kind << ": " << why;
  }
}

inline void AddWords(const std::string& folder, uint32_t dicId, const Words& words, char kind) {
  IndexWordMap map;
  for (const auto& [w, ids] : words) map[W(w)] = ids;
  ASSERT_TRUE(AddToIndex(folder, dicId, map, kind));
  ExpectWellFormedIndex(folder);
}

// The words of several dictionaries and kinds written into the folder at
// once, as the index run writes several dictionaries: one batch, one flush
// (the pairs the files hold stay, as with AddWords).
struct DictionaryWords {
  uint32_t dicId;
  char kind;
  Words words;
};
inline void AddWordsTogether(const std::string& folder, const std::vector<DictionaryWords>& all) {
  IndexMergeBatch batch(folder, IndexMergeBatch::OldPairs::kKept);
  for (const DictionaryWords& d : all) {
    IndexWordMap map;
    for (const auto& [w, ids] : d.words) map[W(w)] = ids;
    ASSERT_TRUE(batch.Add(d.dicId, d.kind, map));
  }
  ASSERT_TRUE(batch.Flush());
  ExpectWellFormedIndex(folder);
}

// Hits as comparable (headword, dictionary, item) rows.
using Row = std::tuple<std::string, uint32_t, uint32_t>;
inline std::vector<Row> Rows(const std::vector<VRSearchResultItem>& hits) {
  std::vector<Row> rows;
  for (const auto& h : hits) rows.emplace_back(N(h.headword), h.dicId, h.itemId);
  return rows;
}

// A dictionary held in memory.
class FakeDictionary : public CVRDictionary {
 public:
  explicit FakeDictionary(uint32_t dicId) : CVRDictionary("fake", "", dicId, "") {}

  void GetPlainText(uint32_t itemId, std::u16string& out) override {
    ++plainTextCalls;
    sawPlainTextMode = sawPlainTextMode || plainTextMode;
    auto it = texts.find(itemId);
    out = it == texts.end() ? std::u16string() : W(it->second);
  }
  void GetMenuItems(std::vector<VRSearchResultItem>& out) override {
    for (const auto& [word, item] : menu) out.push_back(VRSearchResultItem{W(word), id, item});
  }
  void GetEntryKey(uint32_t itemId, uint32_t* entryKey, uint32_t* sub) override {
    auto it = entries.find(itemId);
    *entryKey = it == entries.end() ? itemId : it->second.first;
    *sub = it == entries.end() ? 0 : it->second.second;
  }
  uint32_t GetItemCount() override {
    if (noNavigation) throw kNavigationNotOffered;
    return itemCount;
  }
  bool GetItemAt(uint32_t index, uint32_t* itemId) override {
    if (noNavigation) throw kNavigationNotOffered;
    askedPositions.push_back(index);
    if (index >= itemCount) return false;
    *itemId = 1000 + index;
    return true;
  }

  std::map<uint32_t, std::string> texts;                     // item -> plain text (UTF-8)
  std::vector<std::pair<std::string, uint32_t>> menu;        // headword, item
  std::map<uint32_t, std::pair<uint32_t, uint32_t>> entries; // item -> entry key, sub-key
  uint32_t itemCount = 0;
  bool noNavigation = false;
  std::vector<uint32_t> askedPositions;
  int plainTextCalls = 0;
  bool sawPlainTextMode = false;
};

// One dictionary in a registry of its own and an engine over the index
// folder its MakeIndex wrote: exact searches, as rows.
class SingleDictionarySearch {
 public:
  SingleDictionarySearch(std::unique_ptr<CVRDictionary> dic, const std::string& indexFolder)
      : id_(dic->id), dic_(*dic), engine_(registry_) {
    registry_.Set(id_, std::move(dic));
    ready_ = engine_.Init(indexFolder);
  }
  bool ready() const { return ready_; }
  CVRDictionary& dic() { return dic_; }
  std::vector<Row> Find(const std::string& query, char kind) {
    std::vector<VRSearchResultItem> hits;
    engine_.Search(W(query), kind, true, {id_}, hits);
    return Rows(hits);
  }

 private:
  uint32_t id_;
  CVRDictionary& dic_;
  DictionaryRegistry registry_;
  CVRSearchEngine engine_;
  bool ready_ = false;
};

// A reader of one format created through the factory from `folder`, its
// forward and backward indexes built into indexFolder, and put into
// `registry` under `dicId`. Null, with the test failed, when the factory
// gives no reader or the build fails or leaves index files out.
inline CVRDictionary* CreateIndexedDictionary(DictionaryRegistry& registry,
                                              const std::string& format, const std::string& folder,
                                              const std::string& workFolder,
                                              const std::string& indexFolder, uint32_t dicId) {
  std::unique_ptr<CVRDictionary> created = CreateDictionary(
      "Sample", format, folder, workFolder, "0123456789ABCDEF0123456789ABCDEF", dicId);
  EXPECT_NE(created, nullptr) << format;
  if (!created) return nullptr;
  const bool built = MakeIndexNow(*created, indexFolder);
  EXPECT_TRUE(built) << format;
  ExpectWellFormedIndex(indexFolder);
  for (const char* name : {"f_wl", "f_wlt", "f_el", "b_wl", "b_wlt", "b_el"}) {
    EXPECT_TRUE(std::filesystem::exists(indexFolder + "/" + name)) << format << " " << name;
  }
  if (!built) return nullptr;
  registry.Set(dicId, std::move(created));
  return registry.Find(dicId);
}

}  // namespace search_test
