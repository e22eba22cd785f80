#include "platform/qt/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringDecoder>

namespace platform {

ClipboardRead ReadClipboardText() {
  ClipboardRead read;
  const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
  if (!data || !data->hasText()) return read;
  QString text = data->text();
  // Qt decodes broken UTF-8 into replacement characters, which would then be
  // searched: text whose bytes are not what they claim is unreadable. (Text
  // that Qt read from another encoding, Latin-1 from an old program, has no
  // replacement characters and stays readable.)
  const QByteArray bytes = data->data(QStringLiteral("text/plain"));
  if (!bytes.isEmpty() && (text.isEmpty() || text.contains(QChar::ReplacementCharacter))) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(bytes);
    if (utf8.hasError() || decoded.isEmpty()) {
      read.state = ClipboardRead::State::kUnreadable;
      return read;
    }
  }
  read.state = ClipboardRead::State::kText;
  read.text = std::move(text);
  return read;
}

std::optional<QString> ClipboardText() {
  ClipboardRead read = ReadClipboardText();
  if (read.state != ClipboardRead::State::kText) return std::nullopt;
  return read.text;
}

void SetClipboardText(const QString& text) { QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard); }

}  // namespace platform
