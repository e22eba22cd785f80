// The search caches of a text user dictionary (internal to userdic/): what a
// search derives from an item, kept until the item changes, and the sorted
// word tables of all items, rebuilt after any edit.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "userdic/text_dic.h"

// Forms of one item's keys: for every key in list order, the forms that
// MakeIndexKeys gives in its order, each as a 32-bit length in two units
// followed by its units (forms may be empty or hold any unit).
struct PackedFormsView {
  std::u16string_view units;

  // Calls f(form) for each form in order until f returns true; true then.
  template <typename F>
  bool AnyOf(F&& f) const {
    size_t pos = 0;
    while (pos + 2 <= units.size()) {
      const uint32_t length = uint32_t{units[pos]} | (uint32_t{units[pos + 1]} << 16);
      pos += 2;
      if (f(units.substr(pos, length))) return true;
      pos += length;
    }
    return false;
  }
};

struct PackedForms {
  std::u16string units;

  void Add(std::u16string_view form) {
    const auto length = static_cast<uint32_t>(form.size());
    units.push_back(static_cast<char16_t>(length & 0xFFFF));
    units.push_back(static_cast<char16_t>(length >> 16));
    units.append(form);
  }
  template <typename F>
  bool AnyOf(F&& f) const {
    return PackedFormsView{units}.AnyOf(std::forward<F>(f));
  }
};

// The packed forms of all items back to back: item i owns the units from
// starts[i] to starts[i + 1]. A partial search scans it in one pass.
struct PackedFormsOfAll {
  std::u16string units;
  std::vector<size_t> starts;

  void Append(const std::u16string& item) {
    starts.push_back(units.size());
    units.append(item);
  }
  std::u16string_view Of(uint32_t item) const {
    return std::u16string_view(units).substr(starts[item], starts[item + 1] - starts[item]);
  }
  // The item whose units hold position pos.
  uint32_t ItemAt(size_t pos) const {
    return static_cast<uint32_t>(std::upper_bound(starts.begin(), starts.end(), pos) -
                                 starts.begin() - 1);
  }
};

struct CVRTextDic::ItemCache {
  PackedForms forwardForms;
  PackedForms keywordForms;
  std::u16string plainText;  // NormalizeQuery of GetPlainText, while not modified
  bool keysReady = false;
  bool plainReady = false;
};

// All index words of one key kind, each with its item, sorted by the word's
// bytes and then by item: prefix and exact lookups are binary searches.
struct TextDicWordTable {
  struct Entry {
    uint64_t offset;
    uint32_t length;
    uint32_t item;
  };
  std::string pool;  // the words back to back
  std::vector<Entry> entries;

  std::string_view Word(const Entry& e) const {
    return std::string_view(pool).substr(e.offset, e.length);
  }
  void Sort();
};

struct CVRTextDic::SearchIndex {
  PackedFormsOfAll forwardForms;  // for the partial search of kind p
  PackedFormsOfAll keywordForms;  // for the other partial kinds
  TextDicWordTable forward;   // forward key words
  TextDicWordTable reversed;  // the same words with their bytes reversed (suffix lookup)
  TextDicWordTable keyword;   // keyword key words
};
