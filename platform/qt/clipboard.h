// The system clipboard's text. Changes are signalled by
// QGuiApplication::clipboard()'s dataChanged.
#pragma once

#include <QString>

#include <optional>

namespace platform {

// The clipboard's text, or nothing when it offers no text.
std::optional<QString> ClipboardText();
void SetClipboardText(const QString& text);

}  // namespace platform
