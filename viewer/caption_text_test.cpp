/*
 * Checks the doubling of marks and the way back on literal strings, with lone, adjacent and
 * incomplete marks and empty texts.
 */
#include "viewer/caption_text.h"

#include <gtest/gtest.h>

namespace {

TEST(CaptionText, MarksOfCaptionsAreDoubled) {
  EXPECT_EQ(AsCaptionText(u"t-->\"<!--&amp;"), u"t-->\"<!--&&amp;");
  EXPECT_EQ(AsCaptionText(u"&&R&D&"), u"&&&&R&&D&&");
  EXPECT_EQ(AsCaptionText(u"辞書"), u"辞書");
  EXPECT_EQ(AsCaptionText(u""), u"");
  EXPECT_EQ(AsWindowTitleText(u"辞書[*]"), u"辞書[*][*]");
  // The trailing "[*" lacks its bracket, so it is copied unchanged.
  EXPECT_EQ(AsWindowTitleText(u"[*][*]x[*"), u"[*][*][*][*]x[*");
  EXPECT_EQ(AsWindowTitleText(u"A&B"), u"A&B");
}

TEST(CaptionText, ACaptionReadsBackAsWritten) {
  const struct {
    std::u16string_view caption, shown;
  } cases[] = {
      {u"A&&B（R&&D）", u"A&B（R&D）"},
      {u"&&&&R&&D&&", u"&&R&D&"},
      {u"lone & and &x", u"lone & and &x"},  // not made by AsCaptionText: as it stands
      {u"&&&", u"&&"},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(FromCaptionText(c.caption), c.shown);
  // Doubling makes each run of ampersands even in length, so the way back pairs it off exactly.
  EXPECT_EQ(FromCaptionText(AsCaptionText(u"t-->\"<!--&amp;&")), u"t-->\"<!--&amp;&");
}

}  // namespace
