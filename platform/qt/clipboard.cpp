#include "platform/qt/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace platform {

std::optional<QString> ClipboardText() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
  if (!data || !data->hasText()) return std::nullopt;
  return data->text();
}

void SetClipboardText(const QString& text) { QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard); }

}  // namespace platform
