/*
 * Builds the controls of both search modes and sets their starting state; no signal is connected
 * here, so behaviour has to be attached by the owner through the public pointers. The constructor
 * fills the normal mode's row first, then the custom mode's header and five field rows, and hides
 * the custom panel at the end. Neither mode panel is put into a layout of the outer widget, so
 * their geometry must be set from outside.
 */
#include "viewer/forms/search_panel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QToolButton>

#include <initializer_list>

namespace {

// Makes a small on/off button. It takes no keyboard focus, so clicking it leaves the cursor in the
// input. The width is measured once from the caption in the font of that moment, plus 12 pixels; a
// later change of font or caption does not adjust it.
QToolButton* MakeToggle(QWidget* parent, const char* name, const QString& caption, bool down) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setText(caption);
  // This must come before setChecked, which Qt ignores on a button that is not checkable.
  b->setCheckable(true);
  b->setChecked(down);
  b->setFocusPolicy(Qt::NoFocus);
  b->setFixedWidth(b->fontMetrics().horizontalAdvance(caption) + 12);
  return b;
}

// A push button no wider than its caption needs.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setFocusPolicy(Qt::NoFocus);
  b->setFixedWidth(b->fontMetrics().horizontalAdvance(caption) + 16);
  return b;
}

}  // namespace

SearchPanel::SearchPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TopPanel"));

  NormalModePanel = new QWidget(this);
  NormalModePanel->setObjectName(QStringLiteral("NormalModePanel"));
  auto* normalRow = new QHBoxLayout(NormalModePanel);
  normalRow->setContentsMargins(2, 2, 2, 2);
  normalRow->setSpacing(2);
  NormalInput = new QLineEdit(NormalModePanel);
  NormalInput->setObjectName(QStringLiteral("NormalInput"));
  // Stretch 1 gives the input the width left over by the buttons, which have stretch 0.
  normalRow->addWidget(NormalInput, 1);
  NormalInputControlsPanel = new QWidget(NormalModePanel);
  NormalInputControlsPanel->setObjectName(QStringLiteral("NormalInputControlsPanel"));
  normalRow->addWidget(NormalInputControlsPanel, 0, Qt::AlignVCenter);
  auto* controls = new QHBoxLayout(NormalInputControlsPanel);
  controls->setContentsMargins(0, 0, 0, 0);
  controls->setSpacing(1);
  // Forward and letter correction start pressed, the other toggles released. Nothing here groups
  // the toggles, so Qt lets several be down at once.
  NormalForward = MakeToggle(NormalInputControlsPanel, "NormalForward", QStringLiteral("前"), true);
  NormalBackward = MakeToggle(NormalInputControlsPanel, "NormalBackward", QStringLiteral("後"), false);
  NormalKeyword = MakeToggle(NormalInputControlsPanel, "NormalKeyword", QStringLiteral("キ"), false);
  NormalFullText = MakeToggle(NormalInputControlsPanel, "NormalFullText", QStringLiteral("全"), false);
  NormalMultiWords = MakeButton(NormalInputControlsPanel, "NormalMultiWords", QStringLiteral("成句"));
  NormalExact = MakeToggle(NormalInputControlsPanel, "NormalExact", QStringLiteral("完"), false);
  NormalEndingAdjustment = MakeToggle(NormalInputControlsPanel, "NormalEndingAdjustment", QStringLiteral("語"), false);
  NormalLetterCorrection = MakeToggle(NormalInputControlsPanel, "NormalLetterCorrection", QStringLiteral("字"), true);
  NormalDoSearch = MakeButton(NormalInputControlsPanel, "NormalDoSearch", QStringLiteral("検索"));
  NormalCount = new QLabel(QStringLiteral("-"), NormalInputControlsPanel);
  NormalCount->setObjectName(QStringLiteral("NormalCount"));
  NormalCount->setMinimumWidth(24);
  // This order is the order on screen from left to right. The element type is spelled out because
  // the pointers have different types and could not be deduced from the braces.
  for (QWidget* c : std::initializer_list<QWidget*>{NormalForward, NormalBackward, NormalKeyword, NormalFullText,
                                                    NormalMultiWords, NormalExact, NormalEndingAdjustment,
                                                    NormalLetterCorrection, NormalDoSearch, NormalCount})
    controls->addWidget(c);

  CustomModePanel = new QWidget(this);
  CustomModePanel->setObjectName(QStringLiteral("CustomModePanel"));
  auto* grid = new QGridLayout(CustomModePanel);
  grid->setContentsMargins(2, 2, 2, 2);
  grid->setHorizontalSpacing(2);
  grid->setVerticalSpacing(1);
  auto* header = new QHBoxLayout();
  header->setSpacing(4);
  // Qt makes radio buttons with the same parent exclusive, so one of these three is checked at a
  // time, starting with And.
  CustomAnd = new QRadioButton(QStringLiteral("And"), CustomModePanel);
  CustomOr = new QRadioButton(QStringLiteral("Or"), CustomModePanel);
  CustomUseFormula = new QRadioButton(QStringLiteral("論理演算"), CustomModePanel);
  CustomAnd->setChecked(true);
  CustomFormula = new QLineEdit(QStringLiteral("A&B&C&D&E"), CustomModePanel);
  CustomFormula->setObjectName(QStringLiteral("CustomFormula"));
  CustomFormula->hide();
  CustomPlus = new QToolButton(CustomModePanel);
  CustomPlus->setText(QStringLiteral("＋"));
  // Plus starts disabled and minus enabled, matching a panel that starts with its five rows in
  // place.
  CustomPlus->setEnabled(false);
  CustomMinus = new QToolButton(CustomModePanel);
  CustomMinus->setText(QStringLiteral("－"));
  Button3 = MakeButton(CustomModePanel, "Button3", QStringLiteral("検索"));
  CustomCount = new QLabel(QStringLiteral("-"), CustomModePanel);
  CustomCount->setMinimumWidth(24);
  header->addWidget(CustomAnd);
  header->addWidget(CustomOr);
  header->addWidget(CustomUseFormula);
  header->addWidget(CustomFormula, 1);
  // While the formula is hidden this spacer takes the free width and keeps the buttons at the
  // right; once the formula is shown, its stretch of 1 takes that width instead.
  header->addStretch(0);
  header->addWidget(CustomPlus);
  header->addWidget(CustomMinus);
  header->addWidget(Button3);
  header->addWidget(CustomCount);
  grid->addLayout(header, 0, 0, 1, 4);
  const QStringList kinds = {QStringLiteral("前方一致"), QStringLiteral("後方一致"), QStringLiteral("キーワード"),
                             QStringLiteral("部分一致"), QStringLiteral("全文検索")};
  // The header fills grid row 0 across the four columns, so field i sits in grid row i + 1. Object
  // names count from 0, so the first field has ccb0, ce0, cob0 and cnh0. The bound must match the
  // size of customFields.
  for (int i = 0; i < 5; ++i) {
    CustomFieldRow& row = customFields[i];
    row.selector = new QComboBox(CustomModePanel);
    row.selector->setObjectName(QStringLiteral("ccb%1").arg(i));
    row.selector->addItems(kinds);
    row.input = new QLineEdit(CustomModePanel);
    row.input->setObjectName(QStringLiteral("ce%1").arg(i));
    row.operatorButton = new QToolButton(CustomModePanel);
    row.operatorButton->setObjectName(QStringLiteral("cob%1").arg(i));
    row.operatorButton->setCheckable(true);
    row.operatorButton->setFocusPolicy(Qt::NoFocus);
    row.countLabel = new QLabel(QStringLiteral("-"), CustomModePanel);
    row.countLabel->setObjectName(QStringLiteral("cnh%1").arg(i));
    row.countLabel->setMinimumWidth(24);
    grid->addWidget(row.selector, i + 1, 0);
    grid->addWidget(row.input, i + 1, 1);
    grid->addWidget(row.operatorButton, i + 1, 2);
    grid->addWidget(row.countLabel, i + 1, 3);
  }
  grid->setColumnStretch(1, 1);
  CustomModePanel->hide();
}
