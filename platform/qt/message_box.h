// Message boxes and the system beep, with a hook through which tests see
// what would have been shown instead of a modal box.
#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

namespace platform {

// Shows a modal box with the text (plain text, never read as markup), the
// caption and the buttons; returns the button chosen.
QMessageBox::StandardButton ShowMessageBox(QWidget* parent, const QString& text, const QString& caption,
                                           QMessageBox::Icon icon = QMessageBox::Information,
                                           QMessageBox::StandardButtons buttons = QMessageBox::Ok);
void Beep();

// Test hook: when set, ShowMessageBox calls it instead of showing a box and
// returns its answer.
using MessageBoxHook = std::function<QMessageBox::StandardButton(const QString& text, const QString& caption)>;
void SetMessageBoxHook(MessageBoxHook hook);

}  // namespace platform
