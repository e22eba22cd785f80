// The result lists on Qt's model/view: a model over the rows of one list
// (the flat list's rows are the hits themselves, the grouped lists' rows
// come from GroupedResultList) and the delegate that paints them. Rows
// carry no text for hits; a visible hit row asks its dictionary for the
// headword when it is painted, so a list of 100,000 hits costs nothing but
// its count until it is scrolled.
#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QFont>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dictionary/dictionary_registry.h"
#include "viewer/result_lists.h"

// Roles of the rows besides the caption (Qt::DisplayRole, group rows only).
inline constexpr int kResultRowKindRole = Qt::UserRole + 1;  // ResultRowKind as int
inline constexpr int kResultRowIndexRole = Qt::UserRole + 2; // hit index, or group index
inline constexpr int kResultGroupExpandedRole = Qt::UserRole + 3;
inline constexpr int kResultHitMarkRole = Qt::UserRole + 4;  // text after a hit's headword

// What a model reads of its list.
struct ResultRowSource {
  std::function<size_t()> count;
  std::function<ResultRow(size_t row)> row;
  std::function<QString(uint32_t group)> caption;  // a group row's caption
  std::function<bool(uint32_t group)> expanded;
  // Drawn after a hit row's headword (what tells its dictionary from
  // another of the same title); none when not set or empty.
  std::function<QString(uint32_t hit)> hitMark;
};

class ResultListModel : public QAbstractListModel {
 public:
  ResultListModel(ResultRowSource source, QObject* parent);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // Takes the source's rows anew (all at once: the view keeps no row).
  void Reset();
  // Rows inserted below `row` or removed there by `change`, which changes
  // the source; the view keeps its selection on the rows that stay.
  void InsertBelow(int row, int count, const std::function<void()>& change);
  void RemoveBelow(int row, int count, const std::function<void()>& change);

 private:
  void ChangeBelow(int row, int count, bool insert, const std::function<void()>& change);

  ResultRowSource source_;
  int rows_ = 0;
};

// Paints hit rows as their headword pieces (text runs in their fonts,
// external-character pictures) and group rows as a glyph and a caption.
class ResultItemDelegate : public QStyledItemDelegate {
 public:
  // hits: the window's hit vector; indent: hit rows of the grouped lists are
  // indented by the glyph's width.
  ResultItemDelegate(const DictionaryRegistry& registry, const std::vector<VRSearchResultItem>& hits,
                     std::string prefFolder, bool indentHits, QObject* parent);

  // The list font (name and size), the background colour; the row height
  // is the height of "Ag" and the glyph width that of "▶ " in that font.
  void SetListFont(const QFont& font, const QColor& background);
  int rowHeight() const { return rowHeight_; }
  int glyphWidth() const { return glyphWidth_; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // A row cut at the list's edge shows its whole text as a tooltip.
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;
  // The whole text of a row (a hit's headword, an external character of it
  // as "*", and its mark; a group's caption) when it runs past the row's
  // right edge, that is, when the list cuts it; none when it shows whole.
  std::optional<QString> CutRowText(const QStyleOptionViewItem& option, const QModelIndex& index) const;

 private:
  void PaintGroup(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
  void PaintHit(QPainter* painter, const QStyleOptionViewItem& option, uint32_t hit, int indent,
                const QString& mark) const;

  const DictionaryRegistry& registry_;
  const std::vector<VRSearchResultItem>& hits_;
  std::string prefFolder_;
  bool indentHits_ = false;
  QFont font_;
  QColor background_ = Qt::white;
  int rowHeight_ = 16;
  int glyphWidth_ = 12;
};

// The group glyphs: collapsed and expanded.
inline constexpr char16_t kCollapsedGlyph[] = u"\u25B6 ";
inline constexpr char16_t kExpandedGlyph[] = u"\u25BC ";
