// A dictionary that only has headwords, for tests of the result lists that
// ask each hit's dictionary how it writes its headword.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "dictionary/vr_dictionary.h"

namespace test_support {

// Headwords as a dictionary writes them (UTF-8), by item id.
class HeadwordDictionary : public CVRDictionary {
 public:
  explicit HeadwordDictionary(uint32_t id) : CVRDictionary("h", "", id, "") {}
  void GetUTF8HeadWord(uint32_t itemId, std::string& out) override {
    auto it = heads.find(itemId);
    out = it == heads.end() ? std::string() : it->second;
  }
  std::map<uint32_t, std::string> heads;
};

}  // namespace test_support
