/*
 * Tests how a window count maps to a key, that written fields come back equal, and which stored
 * values count as present. The tests that touch the registry run in a sandbox and compare optional
 * fields, so absent and false are told apart.
 */
#include "viewer/window_settings.h"

#include <gtest/gtest.h>

#include "tests/support/settings_sandbox.h"

namespace {

TEST(WindowSettingsTest, KeyFollowsTheNumberOfOpenWindows) {
  EXPECT_FALSE(WindowSettingsKey(0));
  EXPECT_EQ(*WindowSettingsKey(1), "Software\\Quillmarsh\\Vocabrine\\Forms_0");
  EXPECT_EQ(*WindowSettingsKey(2), "Software\\Quillmarsh\\Vocabrine\\Forms_1");
  EXPECT_EQ(*WindowSettingsKey(10), "Software\\Quillmarsh\\Vocabrine\\Forms_9");
  EXPECT_FALSE(WindowSettingsKey(11));  // the eleventh window neither restores nor saves
}

TEST(WindowSettingsTest, EveryValueRoundTripsAndAbsentOnesStayAbsent) {
  test_support::SettingsSandbox sandbox;
  const std::string key = *WindowSettingsKey(1) + kMainFormSubkey;
  MainFormSettings s;
  s.form = std::vector<uint8_t>(44, 7);
  s.listPage = 2;
  s.lastListWidth = 500;
  s.lastListHeight = 90;
  s.vertLayout = true;
  // An explicit false has to come back as false, not as absent; toolsVisible and autoSoundPlay
  // below test the same.
  s.nForward = false;
  s.nKeyword = true;
  s.nOr = true;
  s.nLetter = true;
  s.incrementalSearch = true;
  s.customSearchMode = true;
  s.cNumFields = 2;
  s.cUseFormula = true;
  s.cFormula = "A|(B&C)";
  // Five different numbers, so that a mix-up of the numbered value names would fail the
  // comparison.
  s.cSel = {4, 3, 2, 1, 0};
  s.cOp = {true, false, true, false, true};
  s.dicMenu = -2;
  s.cbsAlwaysNotify = true;
  s.toolsVisible = false;
  s.autoSoundPlay = false;
  {
    // The writing registry object is gone before the key is opened again for reading.
    platform::Registry reg;
    ASSERT_TRUE(reg.OpenKey(key, true));
    ASSERT_TRUE(WriteMainFormSettings(reg, s));
  }
  platform::Registry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(key));
  // Equality also covers the fields left empty above, since an empty optional differs from one
  // holding a value.
  EXPECT_EQ(ReadMainFormSettings(reg), s);
  const MainFormSettings read = ReadMainFormSettings(reg);
  EXPECT_FALSE(read.nBackward);  // never written
  EXPECT_FALSE(read.userdicEditorVisible);
}

TEST(WindowSettingsTest, PresenceNeedsDataAndTheRightType) {
  test_support::SettingsSandbox sandbox;
  platform::Registry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Quillmarsh\\Vocabrine\\Forms_0\\MainForm", true));
  EXPECT_TRUE(reg.WriteString("list_page", "1"));            // another type: absent
  EXPECT_TRUE(reg.WriteBinaryData("form", nullptr, 0));      // no data: absent
  EXPECT_TRUE(reg.WriteString("c_formula", ""));             // an empty text still has data
  EXPECT_TRUE(reg.WriteInteger("c_num_fields", 9));          // out of range is the window's business
  MainFormSettings s = ReadMainFormSettings(reg);
  EXPECT_FALSE(s.listPage);
  EXPECT_FALSE(s.form);
  ASSERT_TRUE(s.cFormula);
  EXPECT_EQ(*s.cFormula, "");
  // Comparing the optional itself with 9 also fails when it is empty.
  EXPECT_EQ(s.cNumFields, 9);
  EXPECT_FALSE(s.autoSoundPlay);
  // Written only now, so the same key shows the value first absent, then present.
  EXPECT_TRUE(reg.WriteInteger("auto_sound_play", 1));
  EXPECT_EQ(ReadMainFormSettings(reg).autoSoundPlay, true);

  platform::Registry closed;  // no key open: everything absent
  EXPECT_EQ(ReadMainFormSettings(closed), MainFormSettings{});
}

}  // namespace
