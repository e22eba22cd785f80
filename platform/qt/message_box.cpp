#include "platform/qt/message_box.h"

#include <QApplication>

namespace platform {

namespace {
MessageBoxHook& Hook() {
  static MessageBoxHook hook;
  return hook;
}
}  // namespace

QMessageBox::StandardButton ShowMessageBox(QWidget* parent, const QString& text, const QString& caption,
                                           QMessageBox::Icon icon, QMessageBox::StandardButtons buttons) {
  if (Hook()) return Hook()(text, caption);
  QMessageBox box(icon, caption, text, buttons, parent);
  // A message names titles, headwords and file names as they are: a "<b>"
  // or "<img ...>" among them is text, not markup.
  box.setTextFormat(Qt::PlainText);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

void Beep() { QApplication::beep(); }

void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

}  // namespace platform
