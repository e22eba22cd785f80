// The Qt side of the registry-backed settings: Qt strings and colours read
// from and written to platform::Registry as the native store typed them.
#pragma once

#include <QColor>
#include <QString>

#include <cstdint>
#include <initializer_list>

class QWidget;

#include "platform/registry.h"

namespace platform {

QString ReadQString(Registry& reg, const std::string& name, const QString& def = QString());
[[nodiscard]] bool WriteQString(Registry& reg, const std::string& name, const QString& value);

// A stored colour: 32 bits with red in the lowest byte, then green, then
// blue (the top byte unused).
QColor ColorFromValue(uint32_t value);
uint32_t ValueFromColor(const QColor& color);

// Gives each widget the colour as the background of its text area.
void SetBaseColor(std::initializer_list<QWidget*> widgets, const QColor& color);

}  // namespace platform
