/*
 * Feeds and paints the rows of a result list without storing them: the model keeps only a row
 * count and asks the source's functions whenever the view wants data. The delegate reads the
 * model's roles and builds a hit's headword pieces from its dictionary at paint time, and again
 * when a tooltip is wanted. A change of the source has to go through Reset, InsertBelow or
 * RemoveBelow, so that the stored count and the view stay in step. The delegate holds the registry
 * and the hit vector by reference, so both must outlive it. CutRowText repeats the layout
 * arithmetic of the paint methods, and the two must be changed together.
 */
#include "viewer/forms/result_list_view.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include "platform/qt/tool_tip.h"
#include "viewer/headword_pieces.h"

// The source must have count and row set, as they are called unchecked; caption, expanded and
// hitMark may be left empty. The model has no rows until the first Reset.
ResultListModel::ResultListModel(ResultRowSource source, QObject* parent)
    : QAbstractListModel(parent), source_(std::move(source)) {}

// A valid parent is a row, and rows of a list have no children.
int ResultListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

QVariant ResultListModel::data(const QModelIndex& index, int role) const {
  // The limit is rows_, the count last told to the view, not a fresh count from the source.
  if (!index.isValid() || index.row() < 0 || index.row() >= rows_) return {};
  const ResultRow row = source_.row(static_cast<size_t>(index.row()));
  const bool group = row.kind == ResultRowKind::kGroup;
  switch (role) {
    case Qt::DisplayRole:
      return group && source_.caption ? source_.caption(row.index) : QString();
    case kResultRowKindRole:
      return static_cast<int>(row.kind);
    case kResultRowIndexRole:
      return static_cast<qulonglong>(row.index);
    case kResultGroupExpandedRole:
      return group && source_.expanded && source_.expanded(row.index);
    case kResultHitMarkRole:
      return !group && source_.hitMark ? source_.hitMark(row.index) : QString();
    default:
      return {};
  }
}

// The count is read between the begin and end calls, so the view finds the new one when it starts
// over.
void ResultListModel::Reset() {
  beginResetModel();
  rows_ = static_cast<int>(source_.count());
  endResetModel();
}

void ResultListModel::InsertBelow(int row, int count, const std::function<void()>& change) {
  ChangeBelow(row, count, true, change);
}

void ResultListModel::RemoveBelow(int row, int count, const std::function<void()>& change) {
  ChangeBelow(row, count, false, change);
}

// Qt needs the range announced before the source changes and closed after rows_ is updated, so
// `change` runs in between. `count` must be just the number of rows that `change` adds or removes,
// because rows_ is read anew from the source. With nothing to add or remove, `change` still runs
// but no range is announced, since Qt takes no empty one.
void ResultListModel::ChangeBelow(int row, int count, bool insert, const std::function<void()>& change) {
  if (count <= 0) {
    change();
    return;
  }
  // Both ends of the range are inclusive: row 4 with count 3 means rows 5 to 7.
  if (insert) beginInsertRows(QModelIndex(), row + 1, row + count);
  else beginRemoveRows(QModelIndex(), row + 1, row + count);
  change();
  rows_ = static_cast<int>(source_.count());
  if (insert) endInsertRows();
  else endRemoveRows();
}

ResultItemDelegate::ResultItemDelegate(const DictionaryRegistry& registry, const std::vector<VRSearchResultItem>& hits,
                                       std::string prefFolder, bool indentHits, QObject* parent)
    : QStyledItemDelegate(parent),
      registry_(registry),
      hits_(hits),
      prefFolder_(std::move(prefFolder)),
      indentHits_(indentHits) {
  // Sets the row height and glyph width from a real font before the view asks for a size.
  SetListFont(QApplication::font(), Qt::white);
}

void ResultItemDelegate::SetListFont(const QFont& font, const QColor& background) {
  font_ = font;
  background_ = background;
  const QFontMetrics metrics(font_);
  // At least 1, so that no row has a height of zero.
  rowHeight_ = std::max(metrics.size(0, QStringLiteral("Ag")).height(), 1);
  glyphWidth_ = metrics.horizontalAdvance(QString::fromUtf16(kCollapsedGlyph));
}

// All rows have the same height, and the width is a mere 1, so laying out a long list measures no
// text and asks no dictionary.
QSize ResultItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  return QSize(1, rowHeight_);
}

void ResultItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (!index.isValid() || index.row() < 0) return;
  // The paint methods change font, pen and clip; save and restore keep that from the next row. The
  // clip stops long headwords at the row's edge.
  painter->save();
  painter->setClipRect(option.rect);
  if (index.data(kResultRowKindRole).toInt() == static_cast<int>(ResultRowKind::kGroup)) {
    PaintGroup(painter, option, index);
  } else {
    PaintHit(painter, option, static_cast<uint32_t>(index.data(kResultRowIndexRole).toULongLong()),
             indentHits_ ? glyphWidth_ : 0, index.data(kResultHitMarkRole).toString());
  }
  // Drawn last, so that the row's background does not cover the frame.
  if (option.state & QStyle::State_HasFocus) {
    QStyleOptionFocusRect focus;
    focus.rect = option.rect;
    focus.palette = option.palette;
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, option.widget);
  }
  painter->restore();
}

// Adds up the widths as the paint methods would place them and compares the end with the row's
// right edge. For a row 100 wide at left 0, a glyph of 12 and a caption of 90 end at 102, so the
// caption is returned; a caption of 88 ends at exactly 100 and counts as whole.
std::optional<QString> ResultItemDelegate::CutRowText(const QStyleOptionViewItem& option,
                                                      const QModelIndex& index) const {
  if (!index.isValid()) return std::nullopt;
  const QRect& r = option.rect;
  QString text;
  int right = r.left();
  if (index.data(kResultRowKindRole).toInt() == static_cast<int>(ResultRowKind::kGroup)) {
    text = index.data(Qt::DisplayRole).toString();
    const QFontMetrics metrics(font_);
    right += metrics.horizontalAdvance(QString::fromUtf16(kCollapsedGlyph)) + metrics.horizontalAdvance(text);
  } else {
    const size_t hit = static_cast<size_t>(index.data(kResultRowIndexRole).toULongLong());
    if (hit >= hits_.size()) return std::nullopt;
    std::vector<HeadwordPiece> pieces;
    BuildHeadwordPieces(registry_.Find(hits_[hit].dicId), hits_[hit].itemId, prefFolder_, pieces);
    // As PaintHit lays the pieces out.
    right += (indentHits_ ? glyphWidth_ : 0) + 2;
    const int h = r.height() - 2;
    for (const HeadwordPiece& piece : pieces) {
      if (piece.kind == HeadwordPiece::kText) {
        QFont font = font_;
        if (!piece.fontName.empty()) font.setFamily(QString::fromStdU16String(piece.fontName));
        const QString run = QString::fromStdU16String(piece.text);
        text += run;
        right += QFontMetrics(font).horizontalAdvance(run);
      } else {
        text += QLatin1Char('*');
        // The width is that of the picture, not of the "*" put in the text. In a row 18 high, h is
        // 16, so a picture takes 18 with its gap and a narrow one 10.
        right += (piece.narrow ? h / 2 : h) + 2;
      }
    }
    const QString mark = index.data(kResultHitMarkRole).toString();
    text += mark;
    right += QFontMetrics(font_).horizontalAdvance(mark);
  }
  if (text.isEmpty() || right <= r.left() + r.width()) return std::nullopt;
  return text;
}

bool ResultItemDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
  if (!event || event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
  // The row as far as the list shows it.
  QStyleOptionViewItem shown = option;
  // A row's rectangle may be wider than what is visible. With a row of 400 in a viewport of 250, a
  // text of 300 fits the row but still counts as cut.
  if (view) shown.rect = option.rect.intersected(view->viewport()->rect());
  if (const std::optional<QString> text = CutRowText(shown, index)) {
    // Given the row's rectangle, Qt takes the tooltip away once the mouse leaves that row.
    QToolTip::showText(event->globalPos(), platform::PlainToolTip(*text), view ? view->viewport() : nullptr,
                       option.rect);
  } else {
    // Removes a tooltip still standing from another row. The event counts as handled either way,
    // so the base class shows nothing of its own.
    QToolTip::hideText();
    event->ignore();
  }
  return true;
}

void ResultItemDelegate::PaintGroup(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
  const QRect& r = option.rect;
  painter->setFont(font_);
  painter->fillRect(r, background_);
  const QString glyph = QString::fromUtf16(index.data(kResultGroupExpandedRole).toBool() ? kExpandedGlyph
                                                                                          : kCollapsedGlyph);
  const QString caption = index.data(Qt::DisplayRole).toString();
  const QFontMetrics metrics(font_);
  const int gw = metrics.horizontalAdvance(glyph);
  const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
  // Only the caption is highlighted; the glyph stays as it is.
  painter->setPen(option.palette.color(QPalette::Text));
  painter->drawText(QRect(r.left(), r.top(), gw, r.height()), flags, glyph);
  // As wide as the caption, because this rectangle is also what the highlight fills.
  const QRect text(r.left() + gw, r.top(), metrics.horizontalAdvance(caption), r.height());
  if (option.state & QStyle::State_Selected) {
    painter->fillRect(text, option.palette.color(QPalette::Highlight));
    painter->setPen(Qt::white);
  }
  painter->drawText(text, flags, caption);
}

// Lays the pieces out from left to right, with x as the place of the next one. The background or
// highlight covers the whole row, indent included, and is painted before the index check, so a hit
// index past the vector leaves an empty row.
void ResultItemDelegate::PaintHit(QPainter* painter, const QStyleOptionViewItem& option, uint32_t hit,
                                  int indent, const QString& mark) const {
  const QRect& r = option.rect;
  const bool selected = option.state & QStyle::State_Selected;
  painter->fillRect(r, selected ? option.palette.color(QPalette::Highlight) : background_);
  painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
  if (hit >= hits_.size()) return;

  std::vector<HeadwordPiece> pieces;
  BuildHeadwordPieces(registry_.Find(hits_[hit].dicId), hits_[hit].itemId, prefFolder_, pieces);
  int x = r.left() + indent + 2;
  for (const HeadwordPiece& piece : pieces) {
    if (piece.kind == HeadwordPiece::kText) {
      QFont font = font_;
      if (!piece.fontName.empty()) font.setFamily(QString::fromStdU16String(piece.fontName));
      painter->setFont(font);
      const QString text = QString::fromStdU16String(piece.text);
      const int width = QFontMetrics(font).horizontalAdvance(text);
      // One pixel wider than the measured run to leave the last glyph some room; x moves on by the
      // measured width alone.
      painter->drawText(QRect(x, r.top(), width + 1, r.height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                        text);
      x += width;
      continue;
    }
    // An external character: stretched to the row (half as wide when
    // narrow); black glyph pixels stay black on the background, or turn
    // white on the highlight.
    const int h = r.height() - 2;
    const int w = piece.narrow ? h / 2 : h;
    const QString path = QString::fromStdString(piece.picturePath);
    // The ending picks the format, in either case of letters: .png or .PNG is read as PNG,
    // anything else as BMP.
    const QImage image(path, path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive) ? "PNG" : "BMP");
    if (!image.isNull() && w > 0 && h > 0) {
      const QPainter::CompositionMode mode = painter->compositionMode();
      // On a plain row, AND keeps the background under white pixels (all bits 1) and gives black
      // under black ones (all 0). On the highlight the source is inverted and ORed, so black
      // becomes all ones, which is white, and white becomes 0 and leaves the highlight as it is.
      painter->setCompositionMode(selected ? QPainter::RasterOp_NotSourceOrDestination
                                           : QPainter::RasterOp_SourceAndDestination);
      painter->drawImage(QRect(x, r.top() + 1, w, h), image.convertToFormat(QImage::Format_RGB32));
      // Text, marks and the focus frame that follow need the normal mode again.
      painter->setCompositionMode(mode);
    }
    // Moves on even when the picture could not be loaded, so the later pieces keep their places
    // and CutRowText still agrees.
    x += w + 2;
  }
  if (!mark.isEmpty()) {
    // In the list font, paler than the headword unless the row is highlighted.
    painter->setFont(font_);
    if (!selected) painter->setPen(QColor(Qt::darkGray));
    // Starts right where the last piece ended, so any space before the mark has to be part of the
    // mark itself.
    painter->drawText(QRect(x, r.top(), QFontMetrics(font_).horizontalAdvance(mark) + 1, r.height()),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, mark);
  }
}
