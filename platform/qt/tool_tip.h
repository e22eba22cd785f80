// A tooltip that shows a text as it is: as rich text of its own, so that a
// "<" or "&" of a dictionary's text is no markup, and on one line.
#pragma once

#include <QString>

namespace platform {

inline QString PlainToolTip(const QString& text) {
  return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

}  // namespace platform
