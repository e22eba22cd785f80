#include "platform/qt/window_placement.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

using platform::qt::WindowPlacement;

TEST(WindowPlacementTest, RecordRoundTripsAndOnlyWholeRecordsAreRead) {
  WindowPlacement p;
  p.showCmd = platform::qt::kShowMaximized;
  p.left = -20;
  p.top = 30;
  p.right = 600;
  p.bottom = 700;
  const std::vector<uint8_t> bytes = platform::qt::EncodeWindowPlacement(p);
  ASSERT_EQ(bytes.size(), 44u);
  EXPECT_EQ(bytes[0], 44);  // the record's own length first
  EXPECT_EQ(platform::qt::DecodeWindowPlacement(bytes), p);

  std::vector<uint8_t> shortRecord(bytes.begin(), bytes.end() - 1);
  std::vector<uint8_t> wrongLength = bytes;
  wrongLength[0] = 40;
  EXPECT_FALSE(platform::qt::DecodeWindowPlacement(shortRecord));
  EXPECT_FALSE(platform::qt::DecodeWindowPlacement(wrongLength));
  EXPECT_FALSE(platform::qt::DecodeWindowPlacement({}));
}

TEST(WindowPlacementTest, WindowTakesTheNormalRectangleBack) {
  QWidget window;
  WindowPlacement p;
  p.left = 40;
  p.top = 50;
  p.right = 540;
  p.bottom = 450;
  platform::qt::ApplyWindowPlacement(window, p);
  EXPECT_EQ(window.geometry(), QRect(40, 50, 500, 400));
  const WindowPlacement captured = platform::qt::CaptureWindowPlacement(window);
  EXPECT_EQ(captured.left, 40);
  EXPECT_EQ(captured.bottom, 450);
  EXPECT_EQ(captured.showCmd, platform::qt::kShowNormal);

  WindowPlacement empty;  // nothing sensible: the size stays
  const QSize before = window.size();
  platform::qt::ApplyWindowPlacement(window, empty);
  EXPECT_EQ(window.size(), before);
}

}  // namespace
