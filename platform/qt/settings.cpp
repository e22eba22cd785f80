/*
 * Converts between the registry's strings and numbers and Qt's strings and colours, and gives
 * widgets a background colour.
 */
#include "platform/qt/settings.h"

#include <QPalette>
#include <QWidget>

namespace platform {

QString ReadQString(Registry& reg, const std::string& name, const QString& def) {
  // A value of another type yields the default instead of being converted.
  if (reg.GetDataType(name) != RegistryDataType::String) return def;
  return QString::fromStdString(reg.ReadString(name));
}

bool WriteQString(Registry& reg, const std::string& name, const QString& value) {
  return reg.WriteString(name, value.toStdString());
}

QColor ColorFromValue(uint32_t value) {
  // 0x00FF8000 gives red 0, green 128 and blue 255.
  return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

void SetBaseColor(std::initializer_list<QWidget*> widgets, const QColor& color) {
  for (QWidget* w : widgets) {
    // Changing a copy of the widget's own palette keeps its other colours.
    QPalette palette = w->palette();
    palette.setColor(QPalette::Base, color);
    w->setPalette(palette);
  }
}

uint32_t ValueFromColor(const QColor& color) {
  return uint32_t(color.red()) | uint32_t(color.green()) << 8 | uint32_t(color.blue()) << 16;
}

}  // namespace platform
