#include "platform/qt/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "common/byte_view.h"

namespace platform::qt {

std::vector<uint8_t> EncodeWindowPlacement(const WindowPlacement& p) {
  const int32_t fields[11] = {int32_t(kWindowPlacementBytes), p.flags, p.showCmd, p.minX, p.minY, p.maxX,
                              p.maxY, p.left, p.top, p.right, p.bottom};
  std::vector<uint8_t> out;
  out.reserve(kWindowPlacementBytes);
  for (int32_t f : fields) {
    const uint32_t v = static_cast<uint32_t>(f);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  return out;
}

std::optional<WindowPlacement> DecodeWindowPlacement(const std::vector<uint8_t>& bytes) {
  if (bytes.size() != kWindowPlacementBytes) return std::nullopt;
  ByteCursor in{ByteView(bytes.data(), bytes.size())};
  auto next = [&in] { return static_cast<int32_t>(in.U32LE()); };
  if (next() != int32_t(kWindowPlacementBytes)) return std::nullopt;
  WindowPlacement p;
  p.flags = next();
  p.showCmd = next();
  p.minX = next();
  p.minY = next();
  p.maxX = next();
  p.maxY = next();
  p.left = next();
  p.top = next();
  p.right = next();
  p.bottom = next();
  return p;
}

WindowPlacement CaptureWindowPlacement(const QWidget& window) {
  WindowPlacement p;
  const QRect r = window.normalGeometry().isValid() ? window.normalGeometry() : window.geometry();
  p.left = r.left();
  p.top = r.top();
  p.right = r.left() + r.width();
  p.bottom = r.top() + r.height();
  if (window.isMinimized()) p.showCmd = kShowMinimized;
  else if (window.isMaximized()) p.showCmd = kShowMaximized;
  return p;
}

void ApplyWindowPlacement(QWidget& window, const WindowPlacement& p) {
  const int64_t width = int64_t(p.right) - p.left;
  const int64_t height = int64_t(p.bottom) - p.top;
  if (width > 0 && height > 0 && width < 100000 && height < 100000) {
    QRect r(p.left, p.top, int(width), int(height));
    bool onScreen = false;
    for (QScreen* screen : QGuiApplication::screens()) onScreen = onScreen || screen->availableGeometry().intersects(r);
    if (!onScreen) {
      if (QScreen* primary = QGuiApplication::primaryScreen()) r.moveTopLeft(primary->availableGeometry().topLeft());
    }
    window.setGeometry(r);
  }
  if (p.showCmd == kShowMaximized) window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

}  // namespace platform::qt
