// The system clipboard's text. Changes are signalled by
// QGuiApplication::clipboard()'s dataChanged.
#pragma once

#include <QString>

#include <optional>

namespace platform {

// What the clipboard holds as text.
struct ClipboardRead {
  enum class State {
    kNoText,      // it offers no text
    kText,        // text, in `text`
    kUnreadable,  // it offers text, but what it gives cannot be read as such
  };
  State state = State::kNoText;
  QString text;
};
ClipboardRead ReadClipboardText();

// The clipboard's text, or nothing when it offers none or it cannot be read.
std::optional<QString> ClipboardText();
void SetClipboardText(const QString& text);

}  // namespace platform
