// The rows of the three result lists and what a click on them chooses. The
// flat list has one row per hit of the window's hit vector; the two grouped
// lists (by dictionary, by headword) start with one collapsed row per group,
// and a group row opens to show its hits right below it. Every row says
// what it is, so that a group with an empty caption is still a group.
//
// Rows hold positions only: a hit row's headword is asked from its
// dictionary when it is painted, so that 100,000 hits cost 100,000 small
// rows and no text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/dictionary_registry.h"
#include "dictionary/vr_dictionary.h"
#include "search/hit_order.h"

enum class ResultRowKind : uint8_t { kHit, kGroup };

// One row: a hit (index into the hit vector) or a group (index into the
// list's groups).
struct ResultRow {
  ResultRowKind kind = ResultRowKind::kHit;
  uint32_t index = 0;
  bool operator==(const ResultRow&) const = default;
};

// The entries of the chosen hits of the flat list, top to bottom.
void FlatListEntries(const std::vector<size_t>& selectedRows, const std::vector<VRSearchResultItem>& hits,
                     std::vector<VRDicEntry>& out);

// The rows of the flat list that hold the hits (headword, dictionary and
// item alike), top to bottom; none unless every one of them is there.
std::optional<std::vector<size_t>> FlatListRowsOf(const std::vector<VRSearchResultItem>& wanted,
                                                  const std::vector<VRSearchResultItem>& hits);

// The headword of a by-headword group as a dictionary writes it. The group
// is keyed by the index word the hits were found under, which is
// normalised (capitals, katakana as hiragana, accents folded...); its row
// shows that word as written: the part of a hit's headword (asked from its
// dictionary, as the rows draw it) whose index form is the key, from the
// first of the group's first few hits that has one ("猫カフェ" of
// "猫カフェ【ねこカフェ】" for the key "猫かふぇ"). The key itself when no hit
// gives it (a keyword, a full-text query), and then *written (when given)
// is false: only the key, which is in capitals, is the list's to lower-case;
// a headword as written keeps its own case (ＣＤ－ＲＯＭ). prefFolder as for
// the rows.
std::u16string WrittenGroupHeadword(const DictionaryRegistry& registry, const VREachWordListItem& group,
                                    const std::vector<VRSearchResultItem>& hits, const std::string& prefFolder,
                                    bool* written = nullptr);
// The part of `written` whose index form is `key`, the earliest one; none
// when no part is. Index forms are compared in the form in which every key
// of a word is alike (FoldKeyForComparison), so every key form finds it.
std::optional<std::u16string> WrittenFormOfKey(std::u16string_view written, std::u16string_view key);

// One grouped result list over the window's groups (dicGroups or
// wordGroups), which it fills and whose expanded flags it keeps.
template <class Group>
class GroupedResultList {
 public:
  explicit GroupedResultList(std::vector<Group>& groups) : groups_(groups) {}

  // One collapsed row per group; the remembered selection and a pending
  // toggle are forgotten.
  void Fill();
  // No rows, no groups' rows, no remembered selection.
  void Clear();

  size_t rowCount() const { return rows_.size(); }
  const ResultRow& row(size_t i) const { return rows_[i]; }
  bool IsGroupRow(size_t i) const { return i < rows_.size() && rows_[i].kind == ResultRowKind::kGroup; }
  // The group of a group row; null for a hit row or a row out of range.
  const Group* GroupOfRow(size_t i) const;

  // A press at x on a row. On a group row left of the glyph width it
  // toggles the group: the group's flag flips now and its rows change on
  // the click that follows (ApplyPendingToggle). True for such a press,
  // whose selection change the list must undo.
  bool Press(int rowIndex, int x, int glyphWidth);

  // The rows the pending toggle inserts (below `row`) or removes.
  struct RowChange {
    size_t row = 0;     // the group row
    size_t count = 0;   // hit rows inserted or removed right below it
    bool expand = false;
  };
  std::optional<RowChange> PendingChange() const;
  // Carries out the pending toggle, if any.
  void ApplyPendingToggle();

  // The entries of the selected rows (indices ascending): every hit of a
  // selected group in the group's order, the hit of a selected hit row. The
  // rows are remembered as the list's selection.
  void CollectEntries(const std::vector<size_t>& selectedRows, const std::vector<VRSearchResultItem>& hits,
                      std::vector<VRDicEntry>& out);

  // The rows that hold the hits (headword, dictionary and item alike),
  // top to bottom: with asGroups, the rows of the groups whose hits they
  // are, when they are whole groups; else their own rows, their groups
  // opened (the rows change as they do for a click on a group's glyph, all
  // at once). None, the rows as they were, unless every one of them is
  // among the hits.
  std::optional<std::vector<size_t>> RowsOf(const std::vector<VRSearchResultItem>& wanted,
                                            const std::vector<VRSearchResultItem>& hits, bool asGroups);

  // The rows selected after the last click.
  const std::vector<size_t>& selection() const { return selection_; }
  int pendingToggleRow() const { return pendingToggleRow_; }

 private:
  std::vector<Group>& groups_;
  std::vector<ResultRow> rows_;
  std::vector<size_t> selection_;
  int pendingToggleRow_ = -1;
  bool pendingToggleExpand_ = false;
};

using EachDicResultList = GroupedResultList<VREachDicListItem>;
using EachWordResultList = GroupedResultList<VREachWordListItem>;
