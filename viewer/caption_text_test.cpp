#include "viewer/caption_text.h"

#include <gtest/gtest.h>

namespace {

TEST(CaptionText, MarksOfCaptionsAreDoubled) {
  EXPECT_EQ(AsCaptionText(u"t-->\"<!--&amp;"), u"t-->\"<!--&&amp;");
  EXPECT_EQ(AsCaptionText(u"&&R&D&"), u"&&&&R&&D&&");
  EXPECT_EQ(AsCaptionText(u"辞書"), u"辞書");
  EXPECT_EQ(AsCaptionText(u""), u"");
  EXPECT_EQ(AsWindowTitleText(u"辞書[*]"), u"辞書[*][*]");
  EXPECT_EQ(AsWindowTitleText(u"[*][*]x[*"), u"[*][*][*][*]x[*");
  EXPECT_EQ(AsWindowTitleText(u"A&B"), u"A&B");
}

}  // namespace
