/*
 * Checks the preference code at three points: parsing typed text, saving and loading through the
 * registry, and reading the word colour along both paths. The parser runs on plain values, while
 * the other two tests work inside a settings sandbox with the registry class itself, so they cover
 * the stored byte layout as well as the round trip.
 */
#include "viewer/viewer_preferences.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/registry.h"
#include "tests/support/settings_sandbox.h"

namespace {

TEST(ViewerPreferencesTest, TypedFieldsAreCheckedBeforeAnyIsTaken) {
  const struct {
    PreferenceTexts texts;
    PreferenceField bad;
    int32_t histories, inputs, interval, fontSize;
  } cases[] = {
      {{"100", "100", "30", "9"}, PreferenceField::kNone, 100, 100, 30, 9},
      {{"1500", "0", "120", "48"}, PreferenceField::kNone, 999, 0, 90, 48},  // capped
      {{"99999999999999", "5", "0", "13"}, PreferenceField::kNone, 999, 5, 0, 13},
      {{"", "5", "0", "9"}, PreferenceField::kNumHistories, 0, 0, 0, 0},
      {{"1", "x", "0", "9"}, PreferenceField::kNumInputs, 0, 0, 0, 0},
      {{"1", "2", "", "9"}, PreferenceField::kVersionCheck, 0, 0, 0, 0},
      {{"1", "2", "3", ""}, PreferenceField::kInputFontSize, 0, 0, 0, 0},
      {{"1", "2", "3", "5"}, PreferenceField::kInputFontSize, 0, 0, 0, 0},
      {{"1", "2", "3", "97"}, PreferenceField::kInputFontSize, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    ViewerPreferences before;
    // No digit text parses to -1, so a field assigned before a later one failed would show up in
    // the comparison with before.
    before.numHistories = before.numInputs = before.versionCheck = before.inputFontSize = -1;
    ViewerPreferences p = before;
    EXPECT_EQ(ParsePreferenceTexts(c.texts, p), c.bad) << c.texts.numHistories << "/" << c.texts.inputFontSize;
    if (c.bad != PreferenceField::kNone) {
      EXPECT_EQ(p, before);  // nothing taken
      continue;
    }
    EXPECT_EQ(p.numHistories, c.histories);
    EXPECT_EQ(p.numInputs, c.inputs);
    EXPECT_EQ(p.versionCheck, c.interval);
    EXPECT_EQ(p.inputFontSize, c.fontSize);
  }
}

TEST(ViewerPreferencesTest, DefaultsThenSavedValuesRoundTrip) {
  test_support::SettingsSandbox sandbox;
  ViewerPreferences defaults = LoadViewerPreferences(4);
  EXPECT_EQ(defaults.bodyFontName, "Noto Sans CJK JP");
  EXPECT_EQ(defaults.numHistories, 100);
  EXPECT_EQ(defaults.wordColor, 0x0000FFu);
  EXPECT_EQ(defaults.versionCheck, 30);
  EXPECT_TRUE(defaults.useSmallLetter);
  EXPECT_EQ(defaults.latinFontName, "Times New Roman");
  EXPECT_EQ(defaults.backgroundColor, 0xFFFFFFu);
  EXPECT_EQ(defaults.inputFontSize, 9);

  // Every field differs from its default, so a value dropped by either saving or loading breaks
  // the equality below.
  ViewerPreferences p;
  p.bodyFontName = "Noto Serif CJK JP";
  p.bodyFontSize = 14;
  p.listFontName = "DejaVu Sans";
  p.listFontSize = 11;
  p.latinFontName = "指定しない";
  p.numHistories = 0;
  p.numInputs = 999;
  p.wordColor = 0x00FF00;
  p.versionCheck = 0;
  p.useSmallLetter = false;
  p.ignoreFocus = true;
  p.incrementalSearchMin = 7;
  p.backgroundColor = 0xEEDDCC;
  p.useRealPlayer = true;
  p.inputFontSize = 20;
  ASSERT_TRUE(SaveViewerPreferences(p));
  // The length has to be passed as 7 because loading takes it from its argument; the stored value
  // is therefore checked separately through the registry.
  EXPECT_EQ(LoadViewerPreferences(7), p);

  platform::Registry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(platform::kViewerRegistryKey));
  EXPECT_EQ(reg.ReadInteger("incremental_search_min"), 7);
  // The raw bytes are compared because a round trip alone would also pass if writer and reader
  // agreed on another byte order.
  std::vector<uint8_t> color;
  ASSERT_TRUE(reg.ReadBinaryData("background_color", color));
  EXPECT_EQ(color, (std::vector<uint8_t>{0xCC, 0xDD, 0xEE, 0}));  // red first
}

TEST(ViewerPreferencesTest, TheDialogAndThePagesReadTheWordColourAlike) {
  // The stored bytes (red first), and the colour both take: one to four
  // bytes the value they hold, none (or an empty value, or more than four)
  // red.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    // Tells an absent value from an empty one, since both have no bytes.
    bool stored;
    uint32_t color;
  } cases[] = {
      {"absent", {}, false, 0x0000FF},
      {"empty", {}, true, 0x0000FF},
      {"four bytes", {0x11, 0x22, 0x33, 0x00}, true, 0x332211},
      {"two bytes", {0x00, 0xFF}, true, 0x00FF00},
      {"one byte", {0x80}, true, 0x000080},
      {"five bytes", {1, 2, 3, 4, 5}, true, 0x0000FF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Created anew for each case, since all cases use the same value name and the absent one needs
    // it missing.
    test_support::SettingsSandbox sandbox;
    if (c.stored) {
      // The writer goes out of scope before the two reads, which open the key themselves.
      platform::Registry reg;
      ASSERT_TRUE(reg.OpenKey(platform::kViewerRegistryKey, true));
      ASSERT_TRUE(reg.WriteBinaryData("word_color", c.bytes.data(), static_cast<int>(c.bytes.size())));
    }
    EXPECT_EQ(ReadWordColor(), c.color);
    EXPECT_EQ(LoadViewerPreferences(4).wordColor, c.color);
  }
}

}  // namespace
