// The preferences dialog ("環境設定"): fonts, list lengths, colours, the
// version-check interval and the input options. The main window fills it,
// shows it modally and stores what it gives after OK; OK is taken only when
// every field holds a valid value, so a bad field never leaves half the
// values saved.
#pragma once

#include <QDialog>
#include <QFont>

#include <cstdint>

#include "viewer/viewer_preferences.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class TPrefForm : public QDialog {
 public:
  explicit TPrefForm(QWidget* owner);

  // Shows the values.
  void SetPreferences(const ViewerPreferences& prefs);
  // The values the dialog holds; false (prefs untouched) when a typed field
  // is not valid, with the field in *bad.
  bool ReadPreferences(ViewerPreferences& prefs, PreferenceField* bad = nullptr) const;

  void BodyFontButtonClick();
  void ListyFontButtonClick();
  void IncrementalSearchMinChange();
  void SetBodyFont(const QFont& font);  // what the body font dialog confirms
  void SetListFont(const QFont& font);
  void SetColor(QPushButton* button, uint32_t color);
  uint32_t ColorOf(const QPushButton* button) const;

  QLabel* BodyFontLabel = nullptr;
  QPushButton* BodyFontButton = nullptr;
  QComboBox* LatinFontName = nullptr;
  QLabel* ListFontLabel = nullptr;
  QPushButton* ListyFontButton = nullptr;
  QComboBox* InputFontSize = nullptr;
  QLineEdit* NumHistories = nullptr;
  QLineEdit* NumInputs = nullptr;
  QPushButton* WordColoringColor = nullptr;
  QLineEdit* VersionCheckInterval = nullptr;
  QCheckBox* UseSmallLetterForEachWordList = nullptr;
  QCheckBox* IgnoreFocusForInput = nullptr;
  QSpinBox* ISMUpDown = nullptr;           // up-down from 1 to 10
  QLineEdit* IncrementalSearchMin = nullptr;  // its edit
  QPushButton* BackgroundColor = nullptr;
  QCheckBox* UseRealPlayer = nullptr;
  QPushButton* OKButton = nullptr;
  QPushButton* CancelButton = nullptr;

  // The fonts the two font dialogs hold.
  QFont bodyFont;
  QFont listFont;

  void accept() override;
};
