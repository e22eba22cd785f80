// The dictionary page of the tool window without its widgets: the rows the
// dictionary list shows for a set, the ids a saved list gives, and moving
// sets and rows as the drag and drop handlers do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "viewer/dic_menu.h"
#include "viewer/tool_files.h"

enum class DicRowState { kUnchecked, kChecked, kGrayed };

struct DicCheckRow {
  uint32_t id = 0;
  std::string name;  // display name, UTF-8
  DicRowState state = DicRowState::kUnchecked;

  friend bool operator==(const DicCheckRow&, const DicCheckRow&) = default;
};

// The rows of set k: its open members in set order (checked; grayed for
// set 0), then, for a set other than 0, every other open dictionary in
// ascending id order, unchecked. openIds in ascending order.
std::vector<DicCheckRow> DicCheckRows(const std::vector<VRDicSet>& sets, size_t k,
                                      const std::vector<uint32_t>& openIds, const DictionaryNameLookup& open);

// The ids a save takes from the rows: every row not unchecked, top to bottom.
std::vector<uint32_t> IdsOfCheckedRows(const std::vector<DicCheckRow>& rows);

// Moves the element at from to index to; those between shift by one.
template <typename T>
void MoveElement(std::vector<T>& v, size_t from, size_t to) {
  if (from >= v.size() || to >= v.size() || from == to) return;
  T moved = std::move(v[from]);
  v.erase(v.begin() + std::ptrdiff_t(from));
  v.insert(v.begin() + std::ptrdiff_t(to), std::move(moved));
}

// Where a dragged set lands: the row under the drop point, the last row
// below the rows; row 0 (set 0) stays put, so a drop there lands on row 1.
// Nothing when set 0 is dragged, or set 1 is dropped on row 0.
std::optional<size_t> DicSetDropTarget(size_t dragged, std::optional<size_t> rowUnderPoint, size_t rowCount);
