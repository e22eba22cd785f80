#include "viewer/result_lists.h"

#include "common/encoding.h"
#include "common/latin.h"
#include "index/index_keys.h"
#include "viewer/headword_pieces.h"

void FlatListEntries(const std::vector<size_t>& selectedRows, const std::vector<VRSearchResultItem>& hits,
                     std::vector<VRDicEntry>& out) {
  for (size_t row : selectedRows)
    if (row < hits.size()) out.push_back(VRDicEntry{hits[row].dicId, hits[row].itemId});
}

namespace {

// One unit in the form the key comparison uses: normalised, accents folded,
// katakana as hiragana, no key separators (a separator gives nothing).
void AppendKeyForm(char16_t c, std::u16string& out) {
  std::u16string normal;
  NormalizeIndexText(std::u16string_view(&c, 1), normal);
  std::u16string folded;
  FoldLatinAccents(normal, folded);
  for (char16_t u : folded) {
    if (IsIndexKeySeparator(u)) continue;
    if (u == 0x30F4) u = 0x3076;                       // ヴ: ぶ
    else if (u >= 0x30A1 && u <= 0x30F6) u -= 0x60;  // katakana: hiragana
    out.push_back(u);
  }
}

// How many of a group's hits are asked for their headword.
constexpr size_t kWrittenFormTries = 8;

}  // namespace

std::optional<std::u16string> WrittenFormOfKey(std::u16string_view written, std::u16string_view key) {
  std::u16string target;
  for (char16_t c : key) AppendKeyForm(c, target);
  if (target.empty()) return std::nullopt;
  std::u16string form;
  for (size_t start = 0; start < written.size(); ++start) {
    form.clear();
    AppendKeyForm(written[start], form);
    // A part starts with a unit of the key, not with a separator.
    if (form.empty() || target.compare(0, form.size(), form) != 0) continue;
    for (size_t end = start + 1;; ++end) {
      if (form == target) return std::u16string(written.substr(start, end - start));
      if (end == written.size()) break;
      AppendKeyForm(written[end], form);
      if (form.size() > target.size() || target.compare(0, form.size(), form) != 0) break;
    }
  }
  return std::nullopt;
}

std::u16string WrittenGroupHeadword(const DictionaryRegistry& registry, const VREachWordListItem& group,
                                    const std::vector<VRSearchResultItem>& hits, const std::string& prefFolder) {
  for (size_t i = 0; i < group.indices.size() && i < kWrittenFormTries; ++i) {
    if (group.indices[i] >= hits.size()) continue;
    const VRSearchResultItem& hit = hits[group.indices[i]];
    std::vector<HeadwordPiece> pieces;
    BuildHeadwordPieces(registry.Find(hit.dicId), hit.itemId, prefFolder, pieces);
    // A picture of an external character stands for no letter.
    std::u16string written;
    for (const HeadwordPiece& piece : pieces) written += piece.kind == HeadwordPiece::kText ? piece.text : u"\uFFFC";
    if (std::optional<std::u16string> part = WrittenFormOfKey(written, group.headword)) return *part;
  }
  return group.headword;
}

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

template class GroupedResultList<VREachDicListItem>;
template class GroupedResultList<VREachWordListItem>;
