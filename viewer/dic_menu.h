// The main window's dictionary menu as the tool window builds it from the
// dictionary sets: which items, with which captions, tags and shortcut
// keys, and what the checked item stands for.
//
// Tags: 0 is set 0 (all dictionaries), -k is set k, a positive tag is the
// id of one dictionary (ids stay positive and below 2^31).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "viewer/tool_files.h"

struct DicMenuItem {
  bool separator = false;
  // With its accelerator, "name(&A)", for the first 33 items; an ampersand
  // of the name is doubled ("A&&B(&A)"), so that the menu shows the name as
  // written.
  std::u16string caption;
  int32_t tag = 0;
  int functionKey = 0;  // 2 to 12 for F2 to F12; 0: no shortcut
};

// The open dictionaries as the menu sees them: the display name (UTF-8) of
// an open id, nothing for one that is not open.
using DictionaryNameLookup = std::function<std::optional<std::string>(uint32_t id)>;

// The items in menu order: set 0, a separator, sets 1 and up, a second
// separator when there are such sets, then each open dictionary of set 0 in
// its order. sets must hold set 0.
std::vector<DicMenuItem> BuildDicMenu(const std::vector<VRDicSet>& sets, const DictionaryNameLookup& open);

// The index of the item to check after a rebuild: the item with the old tag
// when there is one, else set 0's item (index 0).
size_t DicMenuItemToCheck(const std::vector<DicMenuItem>& items, int32_t oldTag);

// The ids a search over the item with the tag covers: the one dictionary of
// a positive tag, or the ids of set -tag in set order (empty for a set that
// does not exist).
std::vector<uint32_t> DicMenuSearchIds(const std::vector<VRDicSet>& sets, int32_t tag);

// The name the caption shows for a tag: the display name of an open
// dictionary (empty when it is not open), or the set's name.
std::u16string DicMenuItemName(const std::vector<VRDicSet>& sets, int32_t tag, const DictionaryNameLookup& open);
