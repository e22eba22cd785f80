/*
 * Checks the byte record of a window's placement and the reader that finds a version mark in a
 * program file. The first test encodes a placement, decodes it and then offers records the decoder
 * must refuse. The second writes files into a temporary folder and reads them back.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/qt/program_version.h"
#include "platform/qt/window_placement.h"
#include "tests/fixtures/temp_dir.h"

namespace {

using platform::DecodeWindowPlacement;
using platform::EncodeWindowPlacement;
using platform::WindowPlacement;

TEST(WindowPlacement, RecordRoundTripAndRefusedRecords) {
  WindowPlacement p;
  p.showState = platform::kShowMaximized;
  // A negative coordinate must come back signed.
  p.left = -20;
  p.top = 30;
  p.right = 611;
  p.bottom = 488;
  const auto bytes = EncodeWindowPlacement(p);
  EXPECT_EQ(bytes[0], 44);  // the record's length field
  EXPECT_EQ(bytes[8], 3);   // show state
  const auto back = DecodeWindowPlacement(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->showState, platform::kShowMaximized);
  EXPECT_EQ(back->left, -20);
  EXPECT_EQ(back->bottom, 488);

  // One byte short of the 44 that the record's length field states.
  EXPECT_FALSE(DecodeWindowPlacement(std::span<const uint8_t>(bytes.data(), 43)));
  WindowPlacement empty = p;
  empty.right = empty.left;  // no width
  EXPECT_FALSE(DecodeWindowPlacement(EncodeWindowPlacement(empty)));
  WindowPlacement huge = p;
  huge.right = 2000000000;
  EXPECT_FALSE(DecodeWindowPlacement(EncodeWindowPlacement(huge)));
}

TEST(ProgramVersion, MarkAnywhereInTheFile) {
  fixtures::ScopedTempDir dir("vr_version");
  const std::string mark = std::string("<<VR") + "VERSION:ProductVersion=1.6;FileVersion=1.6.0.0>>";
  // Across the reader's 1 MiB chunks.
  std::string big((1u << 20) - 10, 'x');
  // The filler is 1048566 bytes, so 10 bytes of the 52-byte mark lie before the 1048576 boundary
  // and 42 behind it; the mark is found whole only because each read runs on past its chunk.
  const auto version = platform::ReadProgramVersion(dir.Write("big", big + mark + "tail"));
  ASSERT_TRUE(version);
  EXPECT_EQ(version->product, "1.6");
  EXPECT_EQ(version->file, "1.6.0.0");
  EXPECT_FALSE(platform::ReadProgramVersion(dir.Write("none", "no version here")));
  EXPECT_FALSE(platform::ReadProgramVersion(dir.Path("missing")));
  // A mark without its end is no mark.
  EXPECT_FALSE(platform::ReadProgramVersion(dir.Write("open", std::string("<<VR") + "VERSION:ProductVersion=1")));
}

}  // namespace
