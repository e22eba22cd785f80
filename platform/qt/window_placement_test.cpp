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
