/*
 * Checks the quirk table through its two public functions, with literal titles and index paths and
 * no book opened. The first test compares whole EbBookQuirks values, so a row that sets one flag
 * too many fails just like a row that sets none. The other two look at a single result, the
 * body-dividing choice and the encyclopedia mark.
 */
#include "readers/eb/eb_book_quirks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kGenius = "\xE3\x82\xB8\xE3\x83\xBC\xE3\x83\x8B\xE3\x82\xA2\xE3\x82\xB9";  // ジーニアス
const std::string kMerriam =
    "\xE3\x83\xA1\xE3\x83\xAA\xE3\x82\xA2\xE3\x83\xA0\xE3\x83\xBB\xE3\x82\xA6\xE3\x82\xA7"
    "\xE3\x83\x96\xE3\x82\xB9\xE3\x82\xBF\xE3\x83\xBC\xE8\x8B\xB1\xE8\x8B\xB1\xE8\xBE\x9E"
    "\xE5\x85\xB8";  // メリアム・ウェブスター英英辞典
const std::string kBigApple =
    "\xE3\x83\x93\xE3\x83\x83\xE3\x82\xB0\xE3\x83\xBB\xE3\x82\xA2\xE3\x83\x83\xE3\x83\x97"
    "\xE3\x83\xAB\xE8\x8B\xB1\xE8\xAA\x9E\xE8\xBE\x9E\xE5\x85\xB8";  // ビッグ・アップル英語辞典

// Starts with every flag false, so an expected value also demands that the other quirks stay off.
EbBookQuirks Only(bool EbBookQuirks::* quirk) {
  EbBookQuirks q;
  q.*quirk = true;
  return q;
}

// The Genius heading anywhere in the title, the other titles exactly, the
// readers' layout by the edition index's name only.
TEST(EbBookQuirks, ChosenByTitleAndEditionIndex) {
  struct Case {
    std::string title, index;
    EbBookQuirks quirks;
  };
  // These Japanese characters take three UTF-8 bytes each: substr(0, 12) keeps four of the five in
  // kGenius, and size() - 3 drops the last of kMerriam, near misses that must set nothing.
  const Case cases[] = {
      {kGenius, "", Only(&EbBookQuirks::headingBeforeItemStart)},
      {"New " + kGenius + " 4th", "", Only(&EbBookQuirks::headingBeforeItemStart)},
      {kGenius.substr(0, 12), "", {}},
      {kMerriam, "", Only(&EbBookQuirks::soundMarkA427)},
      {kMerriam + " ", "", {}},
      {kMerriam.substr(0, kMerriam.size() - 3), "", {}},
      {"", "", {}},
      {kBigApple, "", Only(&EbBookQuirks::hidesJpegGraphics)},
      {"x" + kBigApple, "", {}},
      {"Readers", "/cd/LVEDBRSR/Readers3.IDX", Only(&EbBookQuirks::readersLayout)},
      {"Readers", "/cd/LVEDBRSR/Readers3.IDX.bak", {}},
      {"Readers", "/cd/LVEDBRSR/xReaders3.IDX", {}},
      {"/Readers3.IDX", "", {}},  // a title is no index path
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title + " | " + c.index);
    EXPECT_EQ(ChooseEbBookQuirks({c.title, c.index}), c.quirks);
  }
  // Rows add up.
  EbBookQuirks both = Only(&EbBookQuirks::headingBeforeItemStart);
  // A title row and an index row both match; each sets only its own flag.
  both.readersLayout = true;
  EXPECT_EQ(ChooseEbBookQuirks({kGenius, "/x/Readers3.IDX"}), both);
}

TEST(DefaultEBFlagByTitle, TitlesThatDivideByTheIndex) {
  // "2010" does not hold "200", so its row matches and gives 0; "2008" does, which rules the row
  // out and leaves 1.
  const struct {
    const char* title;
    uint8_t flag;
  } cases[] = {
      {"大修館 ジーニアス英和大辞典", 0},
      {"類義語使い分け辞典", 0},
      {"ブリタニカ国際大百科事典2010", 0},
      {"ブリタニカ国際大百科事典2008", 1},  // contains "200"
      {"新 ブリタニカ国際大百科事典", 1},   // not at the start
      {"広辞苑", 1},
      {"", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(DefaultEBFlagByTitle(c.title), c.flag) << c.title;
}

// The encyclopedia's title anywhere in the display name.
TEST(EbBookQuirks, EncyclopediaTitle) {
  EXPECT_TRUE(ChooseEbBookQuirks({"ブリタニカ国際大百科事典", {}}).encyclopediaTitle);
  EXPECT_TRUE(ChooseEbBookQuirks({"新 ブリタニカ国際大百科事典 2010", {}}).encyclopediaTitle);
  EXPECT_FALSE(ChooseEbBookQuirks({"ブリタニカ国際大百科", {}}).encyclopediaTitle);
  // The row reads the title alone, so the same text in the path sets nothing.
  EXPECT_FALSE(ChooseEbBookQuirks({"", "/x/ブリタニカ国際大百科事典.IDX"}).encyclopediaTitle);
}

}  // namespace
