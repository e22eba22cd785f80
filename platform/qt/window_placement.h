// A window's placement as the programs store it in the settings: the
// 44-byte record of the native placement (length, flags, show state,
// minimised and maximised positions, normal rectangle; little-endian 32-bit
// numbers), read back and applied to a Qt window.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include <QRect>
#include <QSize>

class QWidget;

namespace platform {

inline constexpr size_t kWindowPlacementSize = 44;

// Show states of the record.
inline constexpr int32_t kShowNormal = 1;
inline constexpr int32_t kShowMinimized = 2;
inline constexpr int32_t kShowMaximized = 3;

struct WindowPlacement {
  int32_t flags = 0;
  int32_t showState = kShowNormal;
  int32_t minX = -1, minY = -1;
  int32_t maxX = -1, maxY = -1;
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // the normal rectangle
};

std::array<uint8_t, kWindowPlacementSize> EncodeWindowPlacement(const WindowPlacement& p);
// Nothing unless the record is exactly 44 bytes and its normal rectangle
// has a positive size that a screen could show.
std::optional<WindowPlacement> DecodeWindowPlacement(std::span<const uint8_t> bytes);

// The window's placement now: its normal (restored) geometry and its state.
WindowPlacement CaptureWindowPlacement(const QWidget& window);
// Moves and sizes the window to the normal rectangle and maximises it when
// the record says so.
void ApplyWindowPlacement(QWidget& window, const WindowPlacement& p);

// The frame rectangle moved (and, when larger, shrunk) so that it lies
// inside the screen's available area.
QRect FitOnScreen(const QRect& frame, const QRect& available);
// Moves a shown window onto the screen it mostly lies on (the primary one
// when none): a new or restored window never opens partly off-screen.
void KeepOnScreen(QWidget& window);
// Shows a top-level window on screen: centred over `over` (when given and
// the window was not placed before), inside the screen's available area.
void ShowOnScreen(QWidget& window, const QWidget* over);

// Where a window and the side window that goes with it (the viewer's tool
// window) stand when neither has a stored place (frame rectangles): side by
// side, `gap` apart, the side window as high as the window and level with
// it, the pair centred on the available area. The index-th window of a
// program (from 0) stands index steps lower and to the right, as far as the
// pair stays inside, then starts again, so that windows opened one after
// the other do not cover each other exactly. A pair wider than the area
// puts the side window over the window's right part, inside the area; a
// window larger than the area is cut to it.
struct PairPlacement {
  QRect window;
  QRect side;
};
PairPlacement PlaceWindowPair(const QRect& available, const QSize& windowFrame, const QSize& sideFrame, int gap,
                              int index, int step);

class Registry;
// The placement stored as the binary value name of the open key, applied
// when it is there and valid; false otherwise.
bool RestoreWindowPlacement(Registry& reg, const std::string& name, QWidget& window);
// Stores the window's placement as the value name; nothing while the
// window is minimised (false then).
[[nodiscard]] bool StoreWindowPlacement(Registry& reg, const std::string& name, const QWidget& window);

}  // namespace platform
