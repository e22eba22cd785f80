/*
 * Builds the rows of a dictionary set's check list, turns rows back into ids, and picks the
 * landing row of a dragged set. Set 0 is special throughout: its rows are grayed members only, and
 * it neither moves nor gives up row 0.
 */
#include "viewer/dic_set_edit.h"

#include <algorithm>

std::vector<DicCheckRow> DicCheckRows(const std::vector<VRDicSet>& sets, size_t k,
                                      const std::vector<uint32_t>& openIds, const DictionaryNameLookup& open) {
  std::vector<DicCheckRow> rows;
  if (k >= sets.size()) return rows;
  const DicRowState member = k == 0 ? DicRowState::kGrayed : DicRowState::kChecked;
  for (uint32_t id : sets[k].ids) {
    // A set may hold an id twice; only its first place makes a row.
    const bool listed = std::any_of(rows.begin(), rows.end(), [&](const DicCheckRow& r) { return r.id == id; });
    if (listed) continue;
    if (std::optional<std::string> name = open(id)) rows.push_back(DicCheckRow{id, *name, member});
  }
  if (k == 0) return rows;
  for (uint32_t id : openIds) {
    // Members already had their turn above, so they are not repeated as unchecked.
    if (std::find(sets[k].ids.begin(), sets[k].ids.end(), id) != sets[k].ids.end()) continue;
    if (std::optional<std::string> name = open(id)) rows.push_back(DicCheckRow{id, *name, DicRowState::kUnchecked});
  }
  return rows;
}

std::vector<uint32_t> IdsOfCheckedRows(const std::vector<DicCheckRow>& rows) {
  std::vector<uint32_t> ids;
  for (const DicCheckRow& r : rows)
    if (r.state != DicRowState::kUnchecked) ids.push_back(r.id);
  return ids;
}

std::optional<size_t> DicSetDropTarget(size_t dragged, std::optional<size_t> rowUnderPoint, size_t rowCount) {
  if (dragged == 0 || dragged >= rowCount) return std::nullopt;
  // With four rows, a drop below them gives 3.
  size_t target = rowUnderPoint && *rowUnderPoint < rowCount ? *rowUnderPoint : rowCount - 1;
  if (target == 0) {
    if (dragged == 1) return std::nullopt;
    target = 1;
  }
  return target;
}
