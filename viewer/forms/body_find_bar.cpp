/*
 * Builds a search bar whose buttons, Enter and Escape end in Find or Close; both ask the callback
 * for the browser anew, so the bar follows a tab change and keeps no browser pointer.
 */
#include "viewer/forms/body_find_bar.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

#include "viewer/forms/body_browser.h"

BodyFindBar::BodyFindBar(std::function<BodyBrowser*()> currentBrowser, QWidget* parent)
    : QWidget(parent), currentBrowser_(std::move(currentBrowser)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  layout->addWidget(new QLabel(QStringLiteral("検索:"), this));
  input = new QLineEdit(this);
  layout->addWidget(input, 1);
  auto* previous = new QToolButton(this);
  previous->setText(QStringLiteral("前へ"));
  auto* next = new QToolButton(this);
  next->setText(QStringLiteral("次へ"));
  auto* close = new QToolButton(this);
  close->setText(QStringLiteral("×"));
  status = new QLabel(this);
  layout->addWidget(previous);
  layout->addWidget(next);
  layout->addWidget(status);
  layout->addWidget(close);
  // returnPressed carries no modifiers, so Shift is read as the signal arrives: Shift+Enter
  // searches backward.
  QObject::connect(input, &QLineEdit::returnPressed, this,
                   [this] { Find((QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) != 0); });
  QObject::connect(next, &QToolButton::clicked, this, [this] { Find(false); });
  QObject::connect(previous, &QToolButton::clicked, this, [this] { Find(true); });
  QObject::connect(close, &QToolButton::clicked, this, [this] { Close(); });
  // Hidden explicitly, or the bar would appear together with its parent.
  hide();
}

void BodyFindBar::Open() {
  show();
  input->setFocus();
  input->selectAll();
}

void BodyFindBar::Close() {
  if (BodyBrowser* b = currentBrowser_()) b->FindText(QString(), false);
  // Otherwise the next Open would still show the last search's failure.
  status->clear();
  hide();
}

void BodyFindBar::Find(bool backward) {
  BodyBrowser* b = currentBrowser_();
  if (!b || input->text().isEmpty()) return;
  // The callback may outlive the bar; the guarded pointer turns null once the label is deleted.
  QPointer<QLabel> label(status);
  b->FindText(input->text(), backward, [label](bool found) {
    if (label) label->setText(found ? QString() : QStringLiteral("見つかりません"));
  });
}

void BodyFindBar::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    Close();
    return;
  }
  // The base class ignores the key, which passes it on to the parent; Escape above stays accepted
  // and stops here.
  QWidget::keyPressEvent(event);
}
