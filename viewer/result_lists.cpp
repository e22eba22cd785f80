/*
 * Turns selected result rows into dictionary entries and finds the rows of given hits again, for a
 * flat list (row number = hit index) and for a list whose group rows open into hit rows. In the
 * grouped list `rows_` is derived from `groups_` and their `expanded` flags, and holds indices
 * rather than copies. A toggle takes two steps: `Press` flips the flag and notes the row,
 * `PendingChange` describes the change while the old rows still stand, and `ApplyPendingToggle`
 * brings `rows_` in line. The headword code works apart from that, mapping a folded key back onto
 * the text the dictionary shows.
 */
#include "viewer/result_lists.h"

#include <algorithm>

#include "common/encoding.h"
#include "index/index_keys.h"
#include "viewer/headword_pieces.h"

// Appends to `out` without clearing it; row numbers past the end of `hits` are skipped.
void FlatListEntries(const std::vector<size_t>& selectedRows, const std::vector<VRSearchResultItem>& hits,
                     std::vector<VRDicEntry>& out) {
  for (size_t row : selectedRows)
    if (row < hits.size()) out.push_back(VRDicEntry{hits[row].dicId, hits[row].itemId});
}

namespace {

// How many of a group's hits are asked for their headword.
constexpr size_t kWrittenFormTries = 8;

}  // namespace

// Folds both texts, looks for the key in the folded text and maps the first match back through the
// spans. "Straße" folded has seven letters, the fifth and sixth both from ß, so a key ending in
// "stras" stops inside the ß and is refused.
std::optional<std::u16string> WrittenFormOfKey(std::u16string_view written, std::u16string_view key) {
  std::u16string target, form;
  FoldKeyForComparison(key, target, nullptr);
  // An empty target would match at once, and `end - 1` below would wrap around.
  if (target.empty()) return std::nullopt;
  std::vector<FoldedSpan> spans;
  FoldKeyForComparison(written, form, &spans);
  // A part begins and ends with whole units of the text (not inside the
  // two letters of one ß), and holds no separator at either end.
  auto startsUnit = [&](size_t i) { return i == 0 || i == form.size() || spans[i].first != spans[i - 1].first; };
  // Written as a sum because `form.size() - target.size()` would wrap when the key is the longer
  // one.
  for (size_t at = 0; at + target.size() <= form.size(); ++at) {
    const size_t end = at + target.size();
    if (!startsUnit(at) || !startsUnit(end) || form.compare(at, target.size(), target) != 0) continue;
    // The cut is made in the original text, so units the fold dropped between the first and last
    // matched ones come back with it.
    return std::u16string(written.substr(spans[at].first, spans[end - 1].last - spans[at].first));
  }
  return std::nullopt;
}

// Falls back to the group's own headword, with `written` false, when none of the hits tried
// contains it. `written` may be null.
std::u16string WrittenGroupHeadword(const DictionaryRegistry& registry, const VREachWordListItem& group,
                                    const std::vector<VRSearchResultItem>& hits, const std::string& prefFolder,
                                    bool* written) {
  if (written) *written = false;
  for (size_t i = 0; i < group.indices.size() && i < kWrittenFormTries; ++i) {
    // A stale index still uses up one of the tries, since `i` counts positions in the group.
    if (group.indices[i] >= hits.size()) continue;
    const VRSearchResultItem& hit = hits[group.indices[i]];
    std::vector<HeadwordPiece> pieces;
    BuildHeadwordPieces(registry.Find(hit.dicId), hit.itemId, prefFolder, pieces);
    // A picture of an external character stands for no letter.
    std::u16string text;
    for (const HeadwordPiece& piece : pieces) text += piece.kind == HeadwordPiece::kText ? piece.text : u"\uFFFC";
    if (std::optional<std::u16string> part = WrittenFormOfKey(text, group.headword)) {
      if (written) *written = true;
      return *part;
    }
  }
  return group.headword;
}

// Starts with every group closed, so row i is group i until the first toggle. Must run again after
// `groups_` changes, because the rows refer to it by index.
template <class Group>
void GroupedResultList<Group>::Fill() {
  rows_.clear();
  rows_.reserve(groups_.size());
  for (size_t i = 0; i < groups_.size(); ++i) {
    groups_[i].expanded = false;
    rows_.push_back(ResultRow{ResultRowKind::kGroup, static_cast<uint32_t>(i)});
  }
  selection_.clear();
  pendingToggleRow_ = -1;
}

template <class Group>
void GroupedResultList<Group>::Clear() {
  rows_.clear();
  selection_.clear();
  pendingToggleRow_ = -1;
}

template <class Group>
const Group* GroupedResultList<Group>::GroupOfRow(size_t i) const {
  if (!IsGroupRow(i) || rows_[i].index >= groups_.size()) return nullptr;
  return &groups_[rows_[i].index];
}

// Only a press left of `glyphWidth` on a group row toggles. The flag changes here but `rows_` does
// not, so the toggle has to be applied before the next press, which forgets the pending one.
template <class Group>
bool GroupedResultList<Group>::Press(int rowIndex, int x, int glyphWidth) {
  pendingToggleRow_ = -1;
  if (rowIndex < 0 || !IsGroupRow(static_cast<size_t>(rowIndex)) || x >= glyphWidth) return false;
  Group& group = groups_[rows_[static_cast<size_t>(rowIndex)].index];
  group.expanded = !group.expanded;
  pendingToggleRow_ = rowIndex;
  pendingToggleExpand_ = group.expanded;
  return true;
}

// Reads the rows as they are before the change, so it has to be asked before `ApplyPendingToggle`.
// With 6 rows and the group at row 2, a collapse removes at most 6 - 2 - 1 = 3.
template <class Group>
auto GroupedResultList<Group>::PendingChange() const -> std::optional<RowChange> {
  if (pendingToggleRow_ < 0) return std::nullopt;
  const Group* group = GroupOfRow(static_cast<size_t>(pendingToggleRow_));
  if (!group) return std::nullopt;
  RowChange change;
  change.row = static_cast<size_t>(pendingToggleRow_);
  change.expand = pendingToggleExpand_;
  // A collapse removes no more rows than stand below the group.
  change.count = change.expand ? group->indices.size()
                               : std::min(group->indices.size(), rows_.size() - change.row - 1);
  return change;
}

template <class Group>
void GroupedResultList<Group>::ApplyPendingToggle() {
  // Taken before the reset on the next line, since `PendingChange` answers none once the pending
  // row is -1.
  const std::optional<RowChange> change = PendingChange();
  pendingToggleRow_ = -1;
  if (!change) return;
  const auto below = rows_.begin() + static_cast<std::ptrdiff_t>(change->row + 1);
  if (change->expand) {
    const Group& group = groups_[rows_[change->row].index];
    std::vector<ResultRow> hitRows;
    hitRows.reserve(group.indices.size());
    for (uint32_t hit : group.indices) hitRows.push_back(ResultRow{ResultRowKind::kHit, hit});
    rows_.insert(below, hitRows.begin(), hitRows.end());
  } else {
    rows_.erase(below, below + static_cast<std::ptrdiff_t>(change->count));
  }
}

// A group row yields all its hits, open or closed; selecting it together with one of its hit rows
// gives that entry twice. `selection_` keeps just the rows that exist.
template <class Group>
void GroupedResultList<Group>::CollectEntries(const std::vector<size_t>& selectedRows,
                                              const std::vector<VRSearchResultItem>& hits,
                                              std::vector<VRDicEntry>& out) {
  selection_.clear();
  auto addHit = [&](uint32_t hit) {
    if (hit < hits.size()) out.push_back(VRDicEntry{hits[hit].dicId, hits[hit].itemId});
  };
  for (size_t row : selectedRows) {
    if (row >= rows_.size()) continue;
    selection_.push_back(row);
    if (const Group* group = GroupOfRow(row)) {
      for (uint32_t hit : group->indices) addHit(hit);
    } else if (rows_[row].kind == ResultRowKind::kHit) {
      addHit(rows_[row].index);
    }
  }
}

namespace {

// The headword counts too, as one entry can be hit under several words.
bool SameHit(const VRSearchResultItem& a, const VRSearchResultItem& b) {
  return a.dicId == b.dicId && a.itemId == b.itemId && a.headword == b.headword;
}

// The position in `hits` of each wanted hit, a hit taken once; none unless
// all are there.
std::optional<std::vector<uint32_t>> HitPositions(const std::vector<VRSearchResultItem>& wanted,
                                                  const std::vector<VRSearchResultItem>& hits) {
  std::vector<uint32_t> positions;
  // Lets equal hits pair off one to one: wanting A, A from A, B, A gives 0 and 2, while a single A
  // in `hits` gives none.
  std::vector<bool> taken(hits.size(), false);
  for (const VRSearchResultItem& w : wanted) {
    size_t i = 0;
    while (i < hits.size() && (taken[i] || !SameHit(hits[i], w))) ++i;
    if (i == hits.size()) return std::nullopt;
    taken[i] = true;
    positions.push_back(static_cast<uint32_t>(i));
  }
  return positions;
}

}  // namespace

std::optional<std::vector<size_t>> FlatListRowsOf(const std::vector<VRSearchResultItem>& wanted,
                                                  const std::vector<VRSearchResultItem>& hits) {
  const std::optional<std::vector<uint32_t>> positions = HitPositions(wanted, hits);
  if (!positions) return std::nullopt;
  std::vector<size_t> rows(positions->begin(), positions->end());
  // Positions come in the order of `wanted`; the rows are returned ascending.
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Returns group rows if `asGroups` is set and no group is only partly wanted; otherwise it opens
// the groups concerned and returns hit rows. `hits` must be the list the groups index, as
// `isWanted` is read without a range check. Unlike the flat list, an empty `wanted` gives none.
template <class Group>
std::optional<std::vector<size_t>> GroupedResultList<Group>::RowsOf(const std::vector<VRSearchResultItem>& wanted,
                                                                    const std::vector<VRSearchResultItem>& hits,
                                                                    bool asGroups) {
  const std::optional<std::vector<uint32_t>> positions = HitPositions(wanted, hits);
  if (!positions || positions->empty()) return std::nullopt;
  std::vector<bool> isWanted(hits.size(), false);
  for (uint32_t p : *positions) isWanted[p] = true;
  // Whole groups: every hit of each group that holds one is wanted.
  bool whole = asGroups;
  for (const Group& group : groups_) {
    const bool any = std::any_of(group.indices.begin(), group.indices.end(), [&](uint32_t h) { return isWanted[h]; });
    const bool all = std::all_of(group.indices.begin(), group.indices.end(), [&](uint32_t h) { return isWanted[h]; });
    if (any && !all) whole = false;
  }
  std::vector<size_t> rows;
  if (whole) {
    for (size_t r = 0; r < rows_.size(); ++r) {
      const Group* group = GroupOfRow(r);
      // The first hit speaks for the group, since here each group is wanted entirely or not at
      // all.
      if (group && !group->indices.empty() && isWanted[group->indices.front()]) rows.push_back(r);
    }
    return rows;
  }
  // Their own rows: the groups that hold them open, the others as they are.
  std::vector<ResultRow> opened;
  for (uint32_t g = 0; g < groups_.size(); ++g) {
    Group& group = groups_[g];
    if (std::any_of(group.indices.begin(), group.indices.end(), [&](uint32_t h) { return isWanted[h]; }))
      group.expanded = true;
    opened.push_back(ResultRow{ResultRowKind::kGroup, g});
    if (!group.expanded) continue;
    for (uint32_t h : group.indices) {
      // The size before the push is the row the hit is about to get. With groups {0, 1} and {2}
      // closed and hit 1 wanted, the rows become group, 0, 1, group, and the answer is row 2.
      if (isWanted[h]) rows.push_back(opened.size());
      opened.push_back(ResultRow{ResultRowKind::kHit, h});
    }
  }
  rows_ = std::move(opened);
  // The pending row number belonged to the old rows; its flag is already reflected in the rebuilt
  // ones.
  pendingToggleRow_ = -1;
  return rows;
}

// The template members are defined in this source file, so a further group type needs its own line
// here to link.
template class GroupedResultList<VREachDicListItem>;
template class GroupedResultList<VREachWordListItem>;
