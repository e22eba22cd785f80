// The URL editor ("URLの編集"): one web search's name and address template.
// OK is enabled only while both fields hold text.
#pragma once

#include <QDialog>

class QAction;
class QLineEdit;
class QPushButton;

class TURLEditForm : public QDialog {
 public:
  explicit TURLEditForm(QWidget* owner);

  void actOKUpdate();

  QLineEdit* Name = nullptr;
  QLineEdit* URL = nullptr;
  QPushButton* OKButton = nullptr;
  QPushButton* Button2 = nullptr;
  QAction* actOK = nullptr;
};
