/*
 * Exercises preference paths, display settings, colour text and folder clearing with a real
 * settings store and real files in a temporary folder. The fixture points HOME and XDG_CONFIG_HOME
 * into that folder before a test body runs and puts the old values back afterwards. Tests fill the
 * store through platform::Registry, then call the public functions, which look at the store again
 * on each call. Most tests are tables whose rows share one environment, so a row either rebuilds
 * the key it uses or builds on the rows before it.
 */
#include "common/preferences.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "common/encoding.h"
#include "platform/registry.h"
#include "tests/fixtures/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// A fresh home and settings store for each test.
class PreferencesTest : public testing::Test {
 protected:
  // dir_ has to be set first, since both values are built from it. Neither folder is created here,
  // so tests that write into the config folder create it themselves.
  void SetUp() override {
    dir_ = tmp_.path();
    Save("HOME", dir_ + "/home");
    Save("XDG_CONFIG_HOME", dir_ + "/config");
  }
  // An empty optional means the variable was not set before. It is then removed, because an empty
  // value and an unset one are different states to getenv.
  void TearDown() override {
    for (auto& [name, old] : saved_) {
      if (old) ::setenv(name.c_str(), old->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }
  // Call it once per name. TearDown restores in saving order, so a second entry for the same name
  // would put back the test's own value last.
  void Save(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    // The old value is copied into a string before setenv runs, as setenv may invalidate the
    // pointer that getenv returned.
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  std::string DefaultBase() const { return dir_ + "/home/Documents/Vocabrine/Vocabrine Preferences"; }

  // Runs `fill` on a key of the store, created afresh.
  static void WithKey(const char* key, const std::function<void(platform::Registry&)>& fill) {
    platform::Registry reg;
    // Dropping the key first keeps values of an earlier row from leaking into this one.
    reg.DeleteKey(key);
    // A failed ASSERT returns from this helper only: fill is skipped, but the calling test goes on
    // to its own checks.
    ASSERT_TRUE(reg.OpenKey(key, true));
    fill(reg);
  }

  fixtures::ScopedTempDir tmp_{"vr_prefs"};
  std::string dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(PreferencesTest, PathOfEveryKind) {
  const std::string base = DefaultBase();
  struct Case {
    int kind;
    std::string expected;
  };
  // Kinds are plain ints so that the table can hold values without an enumerator. The enum has int
  // as its fixed underlying type, which makes casting -1 or 13 to it well defined.
  const Case cases[] = {
      {0, base},
      {3, base + "/index"},
      {4, base + "/temp"},
      {5, base + "/h"},
      {6, base + "/dic"},
      {8, base + "/mw2.ini"},
      {9, base + "/history.ini"},
      {10, base + "/words.ini"},
      {11, "h_gaiji"},
      {12, "z_gaiji"},
      // Not kinds: no path, and the program goes on.
      {1, ""},
      {2, ""},
      {7, ""},
      {-1, ""},
      {13, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // The old content shows that out is replaced even for a kind that has no path.
    std::u16string out = u"stale";
    GetPreferencePath(static_cast<PreferencePathKind>(c.kind), out);
    EXPECT_EQ(out, Utf8ToWide(c.expected));
    EXPECT_EQ(GetPreferencePathUtf8(static_cast<PreferencePathKind>(c.kind)), c.expected);
  }
}

TEST_F(PreferencesTest, StoredPrefPathIsUsedUnchanged) {
  struct Case {
    const char* what;
    std::function<void(platform::Registry&)> fill;
    PreferencePathKind kind;
    std::string expected;
  };
  const std::string base = DefaultBase();
  // A stored value counts only if it has data and reads as a non-empty string. The empty string,
  // the integer and the missing value therefore all end at the default base.
  const Case cases[] = {
      {"stored", [](platform::Registry& r) { EXPECT_TRUE(r.WriteString("pref_path", "/data/Prefs")); }, kPrefPages,
       "/data/Prefs/h"},
      {"trailing separator kept", [](platform::Registry& r) { EXPECT_TRUE(r.WriteString("pref_path", "/data/Prefs/")); },
       kPrefPages, "/data/Prefs//h"},
      {"non-ASCII", [](platform::Registry& r) { EXPECT_TRUE(r.WriteString("pref_path", "/data/設定")); }, kPrefBase,
       "/data/設定"},
      {"bare names ignore it", [](platform::Registry& r) { EXPECT_TRUE(r.WriteString("pref_path", "/data/Prefs")); },
       kPrefZGaiji, "z_gaiji"},
      {"empty string", [](platform::Registry& r) { EXPECT_TRUE(r.WriteString("pref_path", "")); }, kPrefIndex,
       base + "/index"},
      {"other type", [](platform::Registry& r) { EXPECT_TRUE(r.WriteInteger("pref_path", 5)); }, kPrefIndex, base + "/index"},
      {"key without value", [](platform::Registry& r) { EXPECT_TRUE(r.WriteString("other", "/x")); }, kPrefDic, base + "/dic"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WithKey(platform::kManagerRegistryKey, c.fill);
    EXPECT_EQ(GetPreferencePathUtf8(c.kind), c.expected);
  }
}

// Each look at the folder follows what was changed since the last one: the
// documents setting made and removed, a stored folder, the store removed,
// another home and another config folder.
TEST_F(PreferencesTest, EveryLookSeesWhatChangedSinceTheLast) {
  // Lies directly in the folder XDG_CONFIG_HOME names; the steps below create and remove it while
  // the path stays the same.
  const std::string userDirs = dir_ + "/config/user-dirs.dirs";
  struct Step {
    const char* what;
    std::function<void()> change;
    std::string expected;
  };
  const std::string under = "/Vocabrine/Vocabrine Preferences";
  // The steps build on each other and must stay in this order. HOME is still the other home in the
  // last step, and by then both the first config folder's user-dirs file and its store are gone,
  // so the result is the default under that other home.
  const Step steps[] = {
      {"nothing stored", [] {}, dir_ + "/home/Documents" + under},
      {"documents setting made",
       [&] {
         // An ofstream does not create missing folders. The temporary stream closes at the end of
         // its statement, so the text is on disk before the next look.
         fs::create_directories(dir_ + "/config");
         std::ofstream(userDirs) << "XDG_DOCUMENTS_DIR=\"$HOME/文書\"\n";
       },
       dir_ + "/home/文書" + under},
      {"documents setting removed", [&] { fs::remove(userDirs); }, dir_ + "/home/Documents" + under},
      {"folder stored",
       [] { WithKey(platform::kManagerRegistryKey, [](platform::Registry& r) { EXPECT_TRUE(r.WriteString("pref_path", "/data/P")); }); },
       "/data/P"},
      {"store removed", [&] { fs::remove_all(dir_ + "/config/quillmarsh"); }, dir_ + "/home/Documents" + under},
      {"another home", [&] { ::setenv("HOME", (dir_ + "/other").c_str(), 1); }, dir_ + "/other/Documents" + under},
      {"another config folder",
       [&] {
         fs::create_directories(dir_ + "/config2");
         // An absolute path is taken without HOME. The folder it names is never created here,
         // since composing the path does not need it to exist.
         std::ofstream(dir_ + "/config2/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"/abs/docs\"\n";
         ::setenv("XDG_CONFIG_HOME", (dir_ + "/config2").c_str(), 1);
       },
       "/abs/docs" + under},
      {"back to the first", [&] { ::setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1); },
       dir_ + "/other/Documents" + under},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    // Twice: the second look is one after nothing changed.
    EXPECT_EQ(GetPreferencePathUtf8(kPrefBase), step.expected);
    // Asking for another kind also shows that a remembered base is kept without a suffix: "/temp"
    // is added to it on this call.
    EXPECT_EQ(GetPreferencePathUtf8(kPrefTemp), step.expected + "/temp");
  }
}

// $HOME is literal text in the file and is expanded when the setting is read; the non-ASCII folder
// name comes through as UTF-8.
TEST_F(PreferencesTest, DocumentsFolderComesFromUserDirs) {
  fs::create_directories(dir_ + "/config");
  std::ofstream(dir_ + "/config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/文書\"\n";
  EXPECT_EQ(GetPreferencePathUtf8(kPrefTemp), dir_ + "/home/文書/Vocabrine/Vocabrine Preferences/temp");
}

TEST_F(PreferencesTest, DisplaySettings) {
  using Fill = std::function<void(platform::Registry&)>;
  const std::u16string kDefault = kDefaultJapaneseFont;
  struct Case {
    const char* what;
    std::optional<Fill> fill;  // nullopt: no viewer key at all
    int which;
    std::u16string name;
    int size;
    uint32_t color;
  };
  // The bytes are copied into a vector owned by the returned function, because the array behind an
  // initializer_list is gone by the time the row runs.
  auto bytes = [](std::initializer_list<uint8_t> b) {
    return [v = std::vector<uint8_t>(b)](platform::Registry& r) {
      EXPECT_TRUE(r.WriteBinaryData("background_color", v.data(), static_cast<int>(v.size())));
    };
  };
  // Makes the key exist without any display value. This separates two defaults of the input field:
  // size 10 when the key cannot be opened, 9 when it opens but has no input_font_size.
  const Fill nothing = [](platform::Registry& r) { EXPECT_TRUE(r.WriteString("unrelated", "x")); };
  // The colour is taken only from a value of exactly 4 bytes, read as little-endian: 12 34 56 00
  // gives 0x563412, with red 0x12 lowest. Selector 7 matches no row, so the stored body font is
  // ignored and the size stays 10, yet the default font is still filled in, as only the Latin
  // selector goes without one.
  const Case cases[] = {
      {"no key: body", std::nullopt, 0, kDefault, 10, 0xFFFFFF},
      {"no key: latin", std::nullopt, 2, u"", 10, 0xFFFFFF},
      {"no key: input", std::nullopt, 3, kDefault, 10, 0xFFFFFF},
      {"key: input without value", nothing, 3, kDefault, 9, 0xFFFFFF},
      {"input size", [](platform::Registry& r) { EXPECT_TRUE(r.WriteInteger("input_font_size", 12)); }, 3, kDefault, 12,
       0xFFFFFF},
      {"body font and size",
       [](platform::Registry& r) {
         EXPECT_TRUE(r.WriteString("body_font_name", "IPAGothic"));
         EXPECT_TRUE(r.WriteInteger("body_font_size", 14));
       },
       0, u"IPAGothic", 14, 0xFFFFFF},
      {"empty body name takes the default", [](platform::Registry& r) { EXPECT_TRUE(r.WriteString("body_font_name", "")); }, 0,
       kDefault, 10, 0xFFFFFF},
      {"list values", [](platform::Registry& r) { EXPECT_TRUE(r.WriteString("list_font_name", "游ゴシック")); }, 1,
       u"游ゴシック", 10, 0xFFFFFF},
      {"list size of another type", [](platform::Registry& r) { EXPECT_TRUE(r.WriteString("list_font_size", "12")); }, 1,
       kDefault, 10, 0xFFFFFF},
      {"latin not specified", [](platform::Registry& r) { EXPECT_TRUE(r.WriteString("latin_font_name", "指定しない")); }, 2, u"",
       10, 0xFFFFFF},
      {"latin arial", [](platform::Registry& r) { EXPECT_TRUE(r.WriteString("latin_font_name", "Arial")); }, 2, u"Arial", 10,
       0xFFFFFF},
      {"latin of another type", [](platform::Registry& r) { EXPECT_TRUE(r.WriteInteger("latin_font_name", 1)); }, 2, u"", 10,
       0xFFFFFF},
      {"latin empty stays empty", [](platform::Registry& r) { EXPECT_TRUE(r.WriteString("latin_font_name", "")); }, 2, u"", 10,
       0xFFFFFF},
      {"colour", bytes({0x12, 0x34, 0x56, 0x00}), 0, kDefault, 10, 0x563412},
      {"colour of 3 bytes", bytes({0x12, 0x34, 0x56}), 0, kDefault, 10, 0xFFFFFF},
      {"colour of 5 bytes", bytes({1, 2, 3, 4, 5}), 1, kDefault, 10, 0xFFFFFF},
      {"colour of another type", [](platform::Registry& r) { EXPECT_TRUE(r.WriteInteger("background_color", 0)); }, 0, kDefault,
       10, 0xFFFFFF},
      {"unknown selector", [](platform::Registry& r) { EXPECT_TRUE(r.WriteString("body_font_name", "X")); }, 7, kDefault, 10,
       0xFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // Needed for rows without a fill too, or they would see the previous row's key. The block
      // ends this Registry object before WithKey makes its own.
      platform::Registry reg;
      reg.DeleteKey(platform::kViewerRegistryKey);
    }
    if (c.fill) WithKey(platform::kViewerRegistryKey, *c.fill);
    // Starting values that no row expects, so a result left unset would show up.
    std::u16string name = u"stale";
    int size = -1;
    uint32_t color = 0;
    GetDisplaySetting(name, size, c.which, &color);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(color, c.color);
    // Without a colour pointer the font is the same.
    std::u16string name2;
    int size2 = -1;
    // A bare nullptr picks the std::nullptr_t overload; with only the two pointer overloads the
    // call would be ambiguous.
    GetDisplaySetting(name2, size2, c.which, nullptr);
    EXPECT_EQ(name2, c.name);
    EXPECT_EQ(size2, c.size);
  }
}

TEST_F(PreferencesTest, ColorToHtmlWritesRedFirst) {
  // The lowest byte is written first and the top byte dropped: 0xAB00CD0E gives 0E, CD, 00, hence
  // "#0ECD00".
  const std::pair<uint32_t, const char*> cases[] = {
      {0x0000FF, "#FF0000"}, {0xFFFFFF, "#FFFFFF"}, {0x00FF0000, "#0000FF"},
      {0xFF000000, "#000000"}, {0x123456, "#563412"}, {0xAB00CD0E, "#0ECD00"},
  };
  for (const auto& [color, html] : cases) {
    std::string out = "stale";
    ColorToHtml(color, out);
    EXPECT_EQ(out, html) << std::hex << color;
  }
}

TEST_F(PreferencesTest, ClearFolderDeletesFilesOnly) {
  const std::string folder = dir_ + "/temp";
  fs::create_directories(folder + "/sub");
  for (const char* name : {"a.wav", "b.html", ".hidden", "sub/inner"}) std::ofstream(folder + "/" + name) << "x";
  // A link to a folder counts as a file here: the link itself must go, while sub/inner behind it
  // must survive.
  fs::create_symlink(folder + "/sub", folder + "/link");
  ClearFolder(Utf8ToWide(folder));
  std::vector<std::string> left;
  for (const auto& e : fs::recursive_directory_iterator(folder)) left.push_back(e.path().lexically_relative(folder));
  // Directory iteration has no fixed order, so the names are sorted before comparing.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"sub", "sub/inner"}));

  // Nothing to compare: a missing folder and an empty name must simply return without throwing.
  ClearFolder(Utf8ToWide(dir_ + "/does-not-exist"));
  ClearFolder(u"");
}

}  // namespace
