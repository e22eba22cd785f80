#include "platform/qt/window_placement.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include "tests/support/qt_window_test_support.h"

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
