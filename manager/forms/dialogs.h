// The manager's two small dialogs: the preferences (preference folder,
// full-text defaults) and the about box. The preferences dialog stores
// nothing itself: its caller fills it from the settings and reads it after
// OK. Its one behaviour of its own is the folder choice of "変更".
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

// Sets the label's text and paints it at once: long loops keep the event
// loop from running, yet their progress text must be seen.
void SetLabelTextAndRepaint(QLabel* label, const QString& text);

class TVSHPrefForm : public QDialog {
 public:
  explicit TVSHPrefForm(QWidget* owner);

  // "変更": a folder chooser that starts at the preference folder in effect
  // (not at a folder chosen before in this dialog); a confirmed folder goes
  // into PrefPathLabel, a cancelled choice changes nothing.
  void CahngePathClick();

  // The folder chooser (caption, start folder or empty) -> the chosen
  // folder, empty when cancelled. Tests replace it.
  std::function<QString(const QString& caption, const QString& start)> chooseFolder;

  QLabel* PrefPathLabel = nullptr;
  QPushButton* CahngePath = nullptr;
  // The n-gram length, 4 to 10; its field takes no typing, only the arrows.
  QSpinBox* FTSSizeUpDown = nullptr;
  QCheckBox* FTSIsDefault = nullptr;
  QPushButton* Button1 = nullptr;  // OK
  QPushButton* Button2 = nullptr;  // Cancel
};

class TVSHVersionForm : public QDialog {
 public:
  // Reads the version from the running program's file.
  explicit TVSHVersionForm(QWidget* owner);
  // The same with the program file given (tests).
  TVSHVersionForm(QWidget* owner, const QString& programFile);

  QLabel* Image1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Version = nullptr;  // "0.0.0" when the program file carries no version
  QLabel* CopyRight = nullptr;
  QPushButton* OKButton = nullptr;  // "OK": closes the box
};
