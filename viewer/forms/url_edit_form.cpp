/*
 * Runs a small dialog that edits one name and one URL and hands them back only on acceptance.
 * EditWebSearch fills the fields, passes the form to the given run function and copies the text
 * out if that returns true. Inside the form, both line edits feed actOKUpdate, which sets the
 * state shared by the action and the OK button.
 */
#include "viewer/forms/url_edit_form.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "viewer/forms/opened_windows.h"

TURLEditForm::TURLEditForm(QWidget* owner) : QDialog(owner) {
  setWindowTitle(QStringLiteral("URLの編集"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(11);
  setFont(f);
  resize(360, 94);

  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("名称"), this), 0, 0);
  Name = new QLineEdit(this);
  Name->setObjectName(QStringLiteral("Name"));
  grid->addWidget(Name, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("URL"), this), 1, 0);
  URL = new QLineEdit(this);
  URL->setObjectName(QStringLiteral("URL"));
  grid->addWidget(URL, 1, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setDefault(true);
  Button2 = new QPushButton(QStringLiteral("Cancel"), this);
  Button2->setObjectName(QStringLiteral("Button2"));
  buttons->addWidget(OKButton);
  buttons->addWidget(Button2);
  grid->addLayout(buttons, 2, 0, 1, 2);

  actOK = new QAction(QStringLiteral("OK"), this);
  addAction(actOK);
  connect(actOK, &QAction::triggered, this, [this] {
    if (actOK->isEnabled()) accept();
  });
  // The button triggers the action instead of accepting directly, so acceptance through either one
  // passes the same enabled check.
  connect(OKButton, &QPushButton::clicked, actOK, &QAction::trigger);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  connect(Name, &QLineEdit::textChanged, this, [this] { actOKUpdate(); });
  connect(URL, &QLineEdit::textChanged, this, [this] { actOKUpdate(); });
  // Empty fields have sent no textChanged yet, so this call sets the initial disabled state.
  actOKUpdate();
}

void TURLEditForm::actOKUpdate() {
  actOK->setEnabled(!Name->text().isEmpty() && !URL->text().isEmpty());
  OKButton->setEnabled(actOK->isEnabled());
}

bool RunUrlEditorModally(TURLEditForm& form) { return form.exec() == QDialog::Accepted; }

bool EditWebSearch(QWidget* owner, QString& name, QString& url, const UrlEditorRun& run) {
  TURLEditForm form(owner);
  form.Name->setText(name);
  form.URL->setText(url);
  // Returning here leaves the caller's name and url exactly as they were passed in.
  if (!run(form)) return false;
  name = form.Name->text();
  url = form.URL->text();
  return true;
}
