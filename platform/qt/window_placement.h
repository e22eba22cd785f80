// A window's placement as the settings store keeps it: the 44-byte native
// window placement record (little-endian 32-bit fields): length (44), flags,
// show state, minimised position, maximised position and the normal
// rectangle (left, top, right, bottom).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

class QWidget;

namespace platform::qt {

inline constexpr int32_t kShowNormal = 1;
inline constexpr int32_t kShowMinimized = 2;
inline constexpr int32_t kShowMaximized = 3;
inline constexpr uint32_t kWindowPlacementBytes = 44;

struct WindowPlacement {
  int32_t flags = 0;
  int32_t showCmd = kShowNormal;
  int32_t minX = -1, minY = -1;
  int32_t maxX = -1, maxY = -1;
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // the normal rectangle

  bool operator==(const WindowPlacement&) const = default;
};

std::vector<uint8_t> EncodeWindowPlacement(const WindowPlacement& placement);
// nullopt unless the bytes are exactly one record whose length field is 44.
std::optional<WindowPlacement> DecodeWindowPlacement(const std::vector<uint8_t>& bytes);

// The placement of a top-level window: its normal geometry (the frame left
// out), and whether it is minimised or maximised.
WindowPlacement CaptureWindowPlacement(const QWidget& window);
// Moves and sizes the window to the normal rectangle (a rectangle off every
// screen is moved onto the primary screen; an empty one keeps the size) and
// maximises it when the placement says so. Call before the window is shown.
void ApplyWindowPlacement(QWidget& window, const WindowPlacement& placement);

}  // namespace platform::qt
