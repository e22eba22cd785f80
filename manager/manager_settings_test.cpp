/*
 * Checks the start modes, the installer notices, the window values and the preferences, and the
 * folder rule on plain strings. Tests that touch the store create a SettingsSandbox before their
 * Registry, and the sandbox leaves a manager key holding pref_path. Keys opened by hand for
 * writing are closed again before the functions under test open their own through the same
 * Registry object.
 */
#include "manager/manager_settings.h"

#include <gtest/gtest.h>

#include "tests/support/settings_sandbox.h"

namespace {

using platform::kManagerRegistryKey;
using platform::kViewerRegistryKey;

TEST(ParseStartMode, OnlyTheExactSwitches) {
  // The kNormal cases are near misses: a trailing blank, other letter case, a slash for the dash,
  // an extra argument, and empty input in two forms.
  const struct {
    std::vector<std::string> args;
    StartMode mode;
  } cases[] = {
      {{"-install"}, StartMode::kInstall},
      {{"-uninstall"}, StartMode::kUninstall},
      {{}, StartMode::kNormal},
      {{"-install "}, StartMode::kNormal},
      {{"-INSTALL"}, StartMode::kNormal},
      {{"/install"}, StartMode::kNormal},
      {{"-install", "x"}, StartMode::kNormal},
      {{"-Uninstall"}, StartMode::kNormal},
      {{""}, StartMode::kNormal},
  };
  for (const auto& c : cases) {
    // With no arguments there is no args[0] to print, hence the substitute text.
    EXPECT_EQ(ParseStartMode(c.args), c.mode) << (c.args.empty() ? "(none)" : c.args[0]);
  }
}

TEST(InstallerModes, InstallNoticeAndUninstallOnTheStore) {
  test_support::SettingsSandbox sandbox;  // writes the manager's key
  platform::Registry registry;
  EXPECT_EQ(InstallNoticeFor(registry).title, "Vocabrine");
  EXPECT_EQ(InstallNoticeFor(registry).text, "Vocabrineのインストールが終了しました");

  // Puts a subkey below the viewer's key, so the uninstall has to delete a key that is not a plain
  // leaf.
  ASSERT_TRUE(registry.OpenKey(std::string(kViewerRegistryKey) + "\\Forms_0", true));
  ASSERT_TRUE(registry.WriteInteger("left", 3));
  registry.CloseKey();
  // A neighbour under the same parent, which shows that the deletion stays within the two keys.
  ASSERT_TRUE(registry.OpenKey("Software\\Quillmarsh\\Other", true));
  ASSERT_TRUE(registry.WriteInteger("kept", 1));
  registry.CloseKey();

  RunUninstall(registry);
  EXPECT_FALSE(registry.KeyExists(kViewerRegistryKey));
  EXPECT_FALSE(registry.KeyExists(kManagerRegistryKey));
  EXPECT_TRUE(registry.KeyExists("Software\\Quillmarsh\\Other"));
  RunUninstall(registry);  // nothing left to delete: nothing happens

  const InstallNotice advice = InstallNoticeFor(registry);
  EXPECT_EQ(advice.title, "Vocabrineのインストールが終了しました");
  EXPECT_EQ(advice.text,
            "最初に Vocashelf で辞書の登録とインデックス作成を行ってから Vocabrine を起動して下さい");
}

TEST(ManagerWindowSettings, StoredValuesRoundTripAndAbsentOnesStayAbsent) {
  test_support::SettingsSandbox sandbox;
  platform::Registry registry;
  // The manager's key exists at this point but holds none of these values, so this covers absent
  // values and not a missing key.
  ManagerWindowSettings empty = LoadManagerWindowSettings(registry);
  EXPECT_FALSE(empty.form);
  EXPECT_FALSE(empty.columns[0]);
  EXPECT_FALSE(empty.searchSubFolders);

  const std::vector<uint8_t> form(44, 7);
  ASSERT_TRUE(SaveManagerWindowSettings(registry, form, {90, 210, 110, 300}, false));
  const ManagerWindowSettings stored = LoadManagerWindowSettings(registry);
  EXPECT_EQ(stored.form, form);
  EXPECT_EQ(stored.columns[0], 90);
  EXPECT_EQ(stored.columns[3], 300);
  // An empty optional does not equal false, so this passes only if false was really stored and
  // read back.
  EXPECT_EQ(stored.searchSubFolders, false);
  // pref_path was not touched.
  ASSERT_TRUE(registry.OpenKeyReadOnly(kManagerRegistryKey));
  EXPECT_EQ(registry.ReadString("pref_path"), sandbox.prefFolder());
}

TEST(Preferences, DefaultsClampingAndFullTextDefault) {
  test_support::SettingsSandbox sandbox;
  platform::Registry registry;
  EXPECT_FALSE(ReadFtsDefaultOn(registry));
  EXPECT_FALSE(LoadStoredPreferences(registry).ftsIndexSize);
  // 12 lies above the range and 2 below it, so the two saves cover both ends of the clamp; the
  // second also replaces a stored true with false.
  ASSERT_TRUE(SavePreferences(registry, true, 12));
  EXPECT_TRUE(ReadFtsDefaultOn(registry));
  EXPECT_EQ(LoadStoredPreferences(registry).ftsIndexSize, 10);
  ASSERT_TRUE(SavePreferences(registry, false, 2));
  EXPECT_EQ(LoadStoredPreferences(registry).ftsIndexSize, 4);
  EXPECT_FALSE(ReadFtsDefaultOn(registry));
}

TEST(NormalizePreferenceFolder, AppendsTheFolderNameOnce) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"/home/abcd/Desktop", "/home/abcd/Desktop/Vocabrine Preferences"},
      {"/data/", "/data/Vocabrine Preferences"},
      {"/", "/Vocabrine Preferences"},
      {"/x/Vocabrine Preferences", "/x/Vocabrine Preferences"},
      {"/x/Vocabrine Preferences/", "/x/Vocabrine Preferences"},
      {"/x/vocabrine preferences", "/x/vocabrine preferences/Vocabrine Preferences"},
  };
  // The last case shows that the comparison is case-sensitive: the lower-case folder counts as
  // another name and gets the proper one appended.
  for (const auto& c : cases) EXPECT_EQ(NormalizePreferenceFolder(c.in), c.out) << c.in;
}

}  // namespace
