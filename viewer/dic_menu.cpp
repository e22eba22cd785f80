#include "viewer/dic_menu.h"

#include <algorithm>
#include <string_view>

#include "common/encoding.h"

namespace {

// Accelerators run from 'A' up to and including 'a' (33 items); shortcuts
// from F2 to F12 (11 items).
constexpr char16_t kFirstAccelerator = u'A';
constexpr char16_t kLastAccelerator = u'a';
constexpr int kFirstFunctionKey = 2;
constexpr int kLastFunctionKey = 12;

class ItemNumbering {
 public:
  DicMenuItem Next(const std::string& name, int32_t tag) {
    DicMenuItem item;
    item.caption = Utf8ToWide(name);
    if (accelerator_ <= kLastAccelerator) {
      item.caption += u"(&";
      item.caption += accelerator_++;
      item.caption += u')';
    }
    if (key_ <= kLastFunctionKey) item.functionKey = key_++;
    item.tag = tag;
    return item;
  }

 private:
  char16_t accelerator_ = kFirstAccelerator;
  int key_ = kFirstFunctionKey;
};

DicMenuItem Separator() {
  DicMenuItem s;
  s.separator = true;
  s.caption.assign(1, u'-');
  return s;
}

}  // namespace

std::vector<DicMenuItem> BuildDicMenu(const std::vector<VRDicSet>& sets, const DictionaryNameLookup& open) {
  std::vector<DicMenuItem> items;
  if (sets.empty()) return items;
  ItemNumbering numbering;
  items.push_back(numbering.Next(sets[0].name, 0));
  items.push_back(Separator());
  for (size_t k = 1; k < sets.size(); ++k) items.push_back(numbering.Next(sets[k].name, -int32_t(k)));
  if (sets.size() > 1) items.push_back(Separator());
  for (uint32_t id : sets[0].ids) {
    if (std::optional<std::string> name = open(id)) items.push_back(numbering.Next(*name, int32_t(id)));
  }
  return items;
}

size_t DicMenuItemToCheck(const std::vector<DicMenuItem>& items, int32_t oldTag) {
  for (size_t i = 0; i < items.size(); ++i)
    if (!items[i].separator && items[i].tag == oldTag) return i;
  return 0;
}

std::vector<uint32_t> DicMenuSearchIds(const std::vector<VRDicSet>& sets, int32_t tag) {
  if (tag > 0) return {uint32_t(tag)};
  const size_t k = size_t(-int64_t(tag));
  if (k >= sets.size()) return {};
  return sets[k].ids;
}

std::u16string DicMenuItemName(const std::vector<VRDicSet>& sets, int32_t tag, const DictionaryNameLookup& open) {
  if (tag > 0) {
    std::optional<std::string> name = open(uint32_t(tag));
    return name ? Utf8ToWide(*name) : std::u16string();
  }
  const size_t k = size_t(-int64_t(tag));
  return k < sets.size() ? Utf8ToWide(sets[k].name) : std::u16string();
}

namespace {

// The components of a registered path, split at either slash.
std::vector<std::string_view> PathComponents(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/' && path[i] != '\\') continue;
    if (i > start) parts.push_back(path.substr(start, i - start));
    start = i + 1;
  }
  return parts;
}

// The last n components of parts (all when fewer), joined by slashes.
std::string LastComponents(const std::vector<std::string_view>& parts, size_t n) {
  std::string out;
  for (size_t i = parts.size() > n ? parts.size() - n : 0; i < parts.size(); ++i) {
    if (!out.empty()) out += '/';
    out += parts[i];
  }
  return out;
}

// For dictionaries of one name: the shortest tails of their paths, after the
// tail all of them share, that differ from one another; empty when the
// paths do not differ.
std::vector<std::string> TellingTails(const std::vector<const ShownDictionary*>& same) {
  std::vector<std::vector<std::string_view>> parts;
  for (const ShownDictionary* d : same) parts.push_back(PathComponents(d->path));
  // What every path ends with ("data/honmon" of one book's copies) tells
  // nothing apart.
  for (;;) {
    bool shared = true;
    for (const auto& p : parts) shared = shared && p.size() > 1 && p.back() == parts[0].back();
    if (!shared) break;
    for (auto& p : parts) p.pop_back();
  }
  size_t longest = 0;
  for (const auto& p : parts) longest = std::max(longest, p.size());
  for (size_t n = 1; n <= longest; ++n) {
    std::vector<std::string> tails;
    for (const auto& p : parts) tails.push_back(LastComponents(p, n));
    std::vector<std::string> sorted = tails;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) return tails;
  }
  return {};
}

}  // namespace

std::map<uint32_t, std::string> DistinguishingNames(const std::vector<ShownDictionary>& dictionaries) {
  std::map<std::string, std::vector<const ShownDictionary*>> byName;
  for (const ShownDictionary& d : dictionaries) byName[d.name].push_back(&d);
  std::map<uint32_t, std::string> names;
  for (auto& [name, same] : byName) {
    if (same.size() < 2) continue;
    std::sort(same.begin(), same.end(), [](const ShownDictionary* a, const ShownDictionary* b) { return a->id < b->id; });
    const std::vector<std::string> tails = TellingTails(same);
    for (size_t i = 0; i < same.size(); ++i) {
      // Paths that do not tell them apart: numbered in id order instead.
      const std::string tail = tails.empty() ? std::to_string(i + 1) : tails[i];
      names[same[i]->id] = name + "（" + tail + "）";
    }
  }
  return names;
}
