// The viewer's about box ("Vocabrineのバージョン情報"): the product name,
// its picture and the product version marked in the program file.
#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QPushButton;
class QWidget;

class TVersionForm : public QDialog {
 public:
  // Reads the version from programPath; the running program by default.
  explicit TVersionForm(QWidget* owner, const std::string& programPath = std::string());

  QWidget* Panel1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Image1 = nullptr;
  QLabel* Version = nullptr;
  QPushButton* OKButton = nullptr;  // closes the box
};

// The about box while it is shown.
extern TVersionForm* VersionForm;
