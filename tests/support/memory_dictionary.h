// A dictionary held in memory for tests of the index builders: item ids
// with plain texts, walked in id order, and switches that make it fail.
#pragma once

#include <cstdint>
#include <iterator>
#include <map>
#include <string>

#include "common/encoding.h"
#include "dictionary/vr_dictionary.h"

namespace test_support {

class MemoryDictionary : public CVRDictionary {
 public:
  explicit MemoryDictionary(uint32_t dicId, const std::string& name = "memory")
      : CVRDictionary(name, "", dicId, "") {}

  // Item id -> UTF-8 plain text.
  std::map<uint32_t, std::string> texts;
  // The item whose text throws (the integer code a reader throws), if any.
  int64_t throwAt = -1;
  bool sawPlainTextMode = false;

  uint32_t GetItemCount() override { return static_cast<uint32_t>(texts.size()); }
  bool GetItemAt(uint32_t index, uint32_t* itemId) override {
    if (index >= texts.size()) return false;
    *itemId = std::next(texts.begin(), index)->first;
    return true;
  }
  bool GetNextItem(uint32_t itemId, uint32_t* nextId) override {
    auto it = texts.upper_bound(itemId);
    if (it == texts.end()) return false;
    *nextId = it->first;
    return true;
  }
  void GetPlainText(uint32_t itemId, std::u16string& out) override {
    if (int64_t(itemId) == throwAt) throw 100;
    sawPlainTextMode = sawPlainTextMode || plainTextMode;
    auto it = texts.find(itemId);
    out = it == texts.end() ? std::u16string() : Utf8ToWide(it->second);
  }
};

}  // namespace test_support
