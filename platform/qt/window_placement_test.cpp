#include "platform/qt/window_placement.h"

#include <QApplication>
#include <QRect>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/registry.h"
#include "tests/support/qt_window_test_support.h"
#include "tests/support/settings_sandbox.h"

namespace {

TEST(WindowPlacementTest, WindowTakesItsNormalRectangleBack) {
  QWidget window;
  platform::WindowPlacement p;
  p.left = 40;
  p.top = 50;
  p.right = 540;
  p.bottom = 450;
  platform::ApplyWindowPlacement(window, p);
  EXPECT_EQ(window.geometry(), QRect(40, 50, 500, 400));
  const platform::WindowPlacement captured = platform::CaptureWindowPlacement(window);
  EXPECT_EQ(captured.left, 40);
  EXPECT_EQ(captured.bottom, 450);
  EXPECT_EQ(captured.showState, platform::kShowNormal);
  // Through the stored record and back.
  const auto record = platform::EncodeWindowPlacement(captured);
  const auto decoded = platform::DecodeWindowPlacement(record);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->right, 540);
}

}  // namespace

namespace {

TEST(WindowPlacementTest, StoredAsASettingsValueAndRestored) {
  test_support::SettingsSandbox sandbox;
  platform::Registry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Quillmarsh\\Test", true));
  QWidget window;
  window.setGeometry(30, 40, 300, 200);
  ASSERT_TRUE(platform::StoreWindowPlacement(reg, "form", window));
  EXPECT_EQ(reg.GetDataSize("form"), int(platform::kWindowPlacementSize));
  QWidget other;
  other.setGeometry(0, 0, 100, 100);
  ASSERT_TRUE(platform::RestoreWindowPlacement(reg, "form", other));
  EXPECT_EQ(other.geometry(), QRect(30, 40, 300, 200));
  // A missing value or a record of another size leaves the window alone.
  EXPECT_FALSE(platform::RestoreWindowPlacement(reg, "none", other));
  ASSERT_TRUE(reg.WriteBinaryData("short", "abc", 3));
  EXPECT_FALSE(platform::RestoreWindowPlacement(reg, "short", other));
  EXPECT_EQ(other.geometry(), QRect(30, 40, 300, 200));
}

}  // namespace

namespace {

TEST(FitOnScreen, MovesAndShrinksIntoTheAvailableArea) {
  const QRect screen(0, 0, 1024, 768);
  const struct {
    QRect frame, fitted;
  } cases[] = {
      {{100, 100, 400, 300}, {100, 100, 400, 300}},  // inside: unchanged
      {{900, 700, 400, 300}, {624, 468, 400, 300}},  // past the bottom right
      {{-50, -20, 400, 300}, {0, 0, 400, 300}},      // past the top left
      {{10, 10, 2000, 900}, {0, 0, 1024, 768}},      // larger than the screen
  };
  for (const auto& c : cases) EXPECT_EQ(platform::FitOnScreen(c.frame, screen), c.fitted);
  EXPECT_EQ(platform::FitOnScreen(QRect(5, 5, 10, 10), QRect()), QRect(5, 5, 10, 10));
}

}  // namespace

namespace platform {
namespace {

// The viewer's window and its tool window where neither has a stored place.
TEST(WindowPlacementTest, AWindowPairStandsSideBySideLevelAndOnTheScreen) {
  const QSize window(656, 590), side(216, 620);
  const QRect wide(0, 0, 1600, 1000);
  // Centred, the side window as high as the window and level with it.
  PairPlacement p = PlaceWindowPair(wide, window, side, 8, 0, 32);
  EXPECT_EQ(p.window, QRect(360, 205, 656, 590));
  EXPECT_EQ(p.side, QRect(1024, 205, 216, 590));
  // The second window of the program one step lower and to the right.
  p = PlaceWindowPair(wide, window, side, 8, 1, 32);
  EXPECT_EQ(p.window, QRect(392, 237, 656, 590));
  EXPECT_EQ(p.side, QRect(1056, 237, 216, 590));
  // Room for six steps (205 / 32): the eighth window starts again.
  EXPECT_EQ(PlaceWindowPair(wide, window, side, 8, 6, 32).window.topLeft(), QPoint(552, 397));
  EXPECT_EQ(PlaceWindowPair(wide, window, side, 8, 7, 32).window.topLeft(), QPoint(360, 205));
  // Too narrow for both: the side window covers the window's right part,
  // inside the area; a window taller than the area is cut to it.
  p = PlaceWindowPair(QRect(0, 0, 800, 600), window, side, 8, 0, 32);
  EXPECT_EQ(p.window, QRect(0, 5, 656, 590));
  EXPECT_EQ(p.side, QRect(584, 5, 216, 590));
  p = PlaceWindowPair(QRect(100, 20, 800, 600), QSize(700, 700), side, 8, 3, 32);
  EXPECT_EQ(p.window, QRect(100, 20, 700, 600));
  EXPECT_EQ(p.side, QRect(684, 20, 216, 600));
}

}  // namespace
}  // namespace platform
