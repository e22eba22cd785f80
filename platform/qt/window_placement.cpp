/*
 * Turns a window's placement into the stored 44-byte record and back, and works out where windows
 * fit on a screen. Restoring reads the record from the registry, validates it while decoding and
 * only then touches the window; storing captures, encodes and writes. FitOnScreen and
 * PlaceWindowPair only compute rectangles, while KeepOnScreen and ShowOnScreen move real windows.
 * The record's right and bottom edges are exclusive but QRect's are inclusive, hence the + 1
 * terms.
 */
#include "platform/qt/window_placement.h"

#include <algorithm>

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include "common/byte_view.h"
#include "platform/registry.h"

namespace platform {

namespace {

constexpr int32_t kMaxExtent = 100000;  // larger than any screen

// Writes v low byte first: 44 becomes 2C 00 00 00. The unsigned copy turns -1 into FF FF FF FF.
void Put(std::array<uint8_t, kWindowPlacementSize>& out, size_t at, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(u >> (8 * i));
}

}  // namespace

std::array<uint8_t, kWindowPlacementSize> EncodeWindowPlacement(const WindowPlacement& p) {
  std::array<uint8_t, kWindowPlacementSize> out{};
  // The order is the record's layout, 11 numbers of 4 bytes making 44; DecodeWindowPlacement reads
  // them in the same order.
  const int32_t fields[] = {static_cast<int32_t>(kWindowPlacementSize), p.flags, p.showState,
                            p.minX, p.minY, p.maxX, p.maxY, p.left, p.top, p.right, p.bottom};
  for (size_t i = 0; i < std::size(fields); ++i) Put(out, 4 * i, fields[i]);
  return out;
}

std::optional<WindowPlacement> DecodeWindowPlacement(std::span<const uint8_t> bytes) {
  if (bytes.size() != kWindowPlacementSize) return std::nullopt;
  ByteCursor cur{ByteView(bytes)};
  const auto next = [&cur]() { return static_cast<int32_t>(cur.U32LE()); };
  next();  // the record's length field; the size was checked above
  WindowPlacement p;
  p.flags = next();
  p.showState = next();
  p.minX = next();
  p.minY = next();
  p.maxX = next();
  p.maxY = next();
  p.left = next();
  p.top = next();
  p.right = next();
  p.bottom = next();
  // Computed in 64 bits, as a damaged record could hold edges whose difference overflows 32 bits.
  // The limits below also keep the int subtractions in ApplyWindowPlacement in range.
  const int64_t width = int64_t{p.right} - p.left;
  const int64_t height = int64_t{p.bottom} - p.top;
  if (width <= 0 || height <= 0 || width > kMaxExtent || height > kMaxExtent) return std::nullopt;
  if (p.left < -kMaxExtent || p.left > kMaxExtent || p.top < -kMaxExtent || p.top > kMaxExtent) {
    return std::nullopt;
  }
  return p;
}

WindowPlacement CaptureWindowPlacement(const QWidget& window) {
  WindowPlacement p;
  p.showState = window.isMinimized()   ? kShowMinimized
                : window.isMaximized() ? kShowMaximized
                                       : kShowNormal;
  QRect normal = window.normalGeometry();
  if (!normal.isValid() || normal.isEmpty()) normal = window.geometry();
  p.left = normal.x();
  p.top = normal.y();
  // Not normal.right(), which is one less: x 100 and width 800 give 900 here but 899 there.
  p.right = normal.x() + normal.width();
  p.bottom = normal.y() + normal.height();
  return p;
}

void ApplyWindowPlacement(QWidget& window, const WindowPlacement& p) {
  // The normal rectangle is set first so that a maximised window has it to return to. A minimised
  // state is not applied.
  window.setGeometry(QRect(p.left, p.top, p.right - p.left, p.bottom - p.top));
  if (p.showState == kShowMaximized) window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

QRect FitOnScreen(const QRect& frame, const QRect& available) {
  if (available.isEmpty()) return frame;
  QRect fitted = frame;
  fitted.setWidth(std::min(frame.width(), available.width()));
  fitted.setHeight(std::min(frame.height(), available.height()));
  // The size was cut first, so the clamp's upper bound is never below its lower one. On an area
  // 1920 wide from 0, a frame 400 wide at 1800 moves to 1920 - 400 = 1520.
  fitted.moveLeft(std::clamp(fitted.left(), available.left(), available.right() + 1 - fitted.width()));
  fitted.moveTop(std::clamp(fitted.top(), available.top(), available.bottom() + 1 - fitted.height()));
  return fitted;
}

void KeepOnScreen(QWidget& window) {
  const QRect frame = window.frameGeometry();
  QScreen* screen = QGuiApplication::screenAt(frame.center());
  if (screen == nullptr) screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect fitted = FitOnScreen(frame, screen->availableGeometry());
  if (fitted == frame) return;
  // The frame (title bar and borders) is what must fit; the client area
  // shrinks by what the frame adds.
  const QSize chrome = frame.size() - window.size();
  // With a frame 1100 high around a client area 1060 high, chrome is 40, so a fit to 1040 makes
  // the client area 1000.
  if (fitted.size() != frame.size()) window.resize(fitted.size() - chrome);
  window.move(fitted.topLeft());
}

void ShowOnScreen(QWidget& window, const QWidget* over) {
  if (over != nullptr && !window.testAttribute(Qt::WA_Moved)) {
    QRect placed(QPoint(), window.size());
    placed.moveCenter(over->frameGeometry().center());
    window.move(placed.topLeft());
  }
  QScreen* screen = QGuiApplication::screenAt(window.geometry().center());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen != nullptr) {
    // Room for a title bar the window manager adds.
    const int titleBar = window.style() ? 2 * window.style()->pixelMetric(QStyle::PM_TitleBarHeight) : 40;
    // A window not yet shown may have no frame to measure, so its height is estimated;
    // KeepOnScreen checks again after show().
    const QRect expected(window.pos(), window.size() + QSize(0, titleBar));
    window.move(FitOnScreen(expected, screen->availableGeometry()).topLeft());
  }
  window.show();
  KeepOnScreen(window);
}

PairPlacement PlaceWindowPair(const QRect& available, const QSize& windowFrame, const QSize& sideFrame, int gap,
                              int index, int step) {
  PairPlacement p;
  const QSize window = windowFrame.boundedTo(available.size());
  const QSize side(std::min(sideFrame.width(), available.width()), window.height());
  const int total = window.width() + gap + side.width();
  const bool besides = total <= available.width();
  const int left = available.left() + (besides ? (available.width() - total) / 2 : 0);
  const int top = available.top() + (available.height() - window.height()) / 2;
  // Later windows step down and to the right while the pair stays inside,
  // then start again.
  const int width = besides ? total : window.width();
  const int room = std::min(available.right() + 1 - (left + width), available.bottom() + 1 - (top + window.height()));
  // Take an area of 1920 x 1040 at 0,0, a window of 1000 x 700, side width 300, gap 10 and step
  // 30: left is 305, top 170 and room min(305, 170) = 170, so steps is 5. Indexes 0 to 5 get
  // offsets 0 to 150 and index 6 starts again at 0. No room or a step of 0 gives offset 0 without
  // dividing.
  const int steps = step > 0 && room > 0 ? room / step : 0;
  const int offset = index > 0 ? (index % (steps + 1)) * step : 0;
  p.window = QRect(QPoint(left + offset, top + offset), window);
  // An overlapping side window stays at the area's right edge and follows only the downward
  // offset.
  const int sideLeft = besides ? p.window.right() + 1 + gap : available.right() + 1 - side.width();
  p.side = QRect(QPoint(sideLeft, p.window.top()), side);
  return p;
}

bool RestoreWindowPlacement(Registry& reg, const std::string& name, QWidget& window) {
  if (reg.GetDataSize(name) <= 0) return false;
  std::vector<uint8_t> bytes;
  if (!reg.ReadBinaryData(name, bytes)) return false;
  const std::optional<WindowPlacement> p = DecodeWindowPlacement(bytes);
  if (!p) return false;
  ApplyWindowPlacement(window, *p);
  return true;
}

bool StoreWindowPlacement(Registry& reg, const std::string& name, const QWidget& window) {
  const WindowPlacement p = CaptureWindowPlacement(window);
  // Returning before the write leaves the last stored placement as it was.
  if (p.showState == kShowMinimized) return false;
  const auto bytes = EncodeWindowPlacement(p);
  return reg.WriteBinaryData(name, bytes.data(), int(bytes.size()));
}

}  // namespace platform
