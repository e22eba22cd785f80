/*
 * Builds the dictionary menu from the sets, and turns an item's tag back into the ids or the name
 * it stands for. The sign of the tag makes the choice: above zero it is a dictionary id, otherwise
 * a negated index into the sets.
 */
#include "viewer/dic_menu.h"

#include "common/encoding.h"
#include "viewer/caption_text.h"

namespace {

// Accelerators run from 'A' up to and including 'a' (33 items); shortcuts
// from F2 to F12 (11 items).
constexpr char16_t kFirstAccelerator = u'A';
constexpr char16_t kLastAccelerator = u'a';
constexpr int kFirstFunctionKey = 2;
constexpr int kLastFunctionKey = 12;

// One instance numbers a whole menu: sets and dictionaries draw on the same letters and keys,
// while separators and dictionaries that are not open use up none.
class ItemNumbering {
 public:
  DicMenuItem Next(const std::string& name, int32_t tag) {
    DicMenuItem item;
    item.caption = AsCaptionText(Utf8ToWide(name));
    if (accelerator_ <= kLastAccelerator) {
      // Added after the name's ampersands are doubled, so that this one stays single and marks the
      // accelerator.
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

// Separators keep the default tag 0, which is also set 0's, so they are told apart by their flag.
size_t DicMenuItemToCheck(const std::vector<DicMenuItem>& items, int32_t oldTag) {
  for (size_t i = 0; i < items.size(); ++i)
    if (!items[i].separator && items[i].tag == oldTag) return i;
  return 0;
}

std::vector<uint32_t> DicMenuSearchIds(const std::vector<VRDicSet>& sets, int32_t tag) {
  if (tag > 0) return {uint32_t(tag)};
  // Widened before negating, since the lowest int32_t has no positive counterpart; tag -2 gives
  // index 2.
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
