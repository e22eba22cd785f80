// The search panel at the top of the viewer's main window: the normal
// mode's input with its option buttons and count, and the custom mode's
// rows. The two mode panels lie on top of each other; the window shows one
// and decides the panel's height.
#pragma once

#include <QWidget>

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

// One field of the custom search.
struct CustomFieldRow {
  QComboBox* selector = nullptr;
  QLineEdit* input = nullptr;
  QToolButton* operatorButton = nullptr;
  QLabel* countLabel = nullptr;
};

// The panel's controls, under the names the main window also knows them by
// (it takes them over as its own).
struct SearchPanelControls {
  QWidget* NormalModePanel = nullptr;
  QWidget* NormalInputControlsPanel = nullptr;
  QLineEdit* NormalInput = nullptr;
  QToolButton* NormalForward = nullptr;
  QToolButton* NormalBackward = nullptr;
  QToolButton* NormalKeyword = nullptr;
  QToolButton* NormalFullText = nullptr;
  QToolButton* NormalExact = nullptr;
  QToolButton* NormalEndingAdjustment = nullptr;
  QToolButton* NormalLetterCorrection = nullptr;
  QPushButton* NormalMultiWords = nullptr;
  QPushButton* NormalDoSearch = nullptr;
  QLabel* NormalCount = nullptr;
  QWidget* CustomModePanel = nullptr;
  QRadioButton* CustomAnd = nullptr;
  QRadioButton* CustomOr = nullptr;
  QRadioButton* CustomUseFormula = nullptr;
  QLineEdit* CustomFormula = nullptr;
  QToolButton* CustomPlus = nullptr;
  QToolButton* CustomMinus = nullptr;
  QPushButton* Button3 = nullptr;
  QLabel* CustomCount = nullptr;
};

class SearchPanel : public QWidget, public SearchPanelControls {
 public:
  explicit SearchPanel(QWidget* parent);

  std::array<CustomFieldRow, 5> customFields;
};
