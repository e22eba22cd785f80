// A test's own settings store and preference folder: the settings database
// and the data folder move into a fresh temporary folder, and the manager's
// "pref_path" names a preference folder inside it. Everything returns to the
// previous environment when the sandbox goes.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/registry.h"
#include "tests/fixtures/temp_dir.h"

namespace test_support {

class SettingsSandbox {
 public:
  SettingsSandbox() {
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
      const char* old = std::getenv(name);
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }
    ::setenv("XDG_CONFIG_HOME", dir_.Path("config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", dir_.Path("data").c_str(), 1);
    prefFolder_ = dir_.Path("prefs/Vocabrine Preferences");
    platform::Registry registry;
    EXPECT_TRUE(registry.OpenKey(platform::kManagerRegistryKey, true));
    EXPECT_TRUE(registry.WriteString("pref_path", prefFolder_));
  }
  ~SettingsSandbox() {
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }
  SettingsSandbox(const SettingsSandbox&) = delete;
  SettingsSandbox& operator=(const SettingsSandbox&) = delete;

  // The preference folder that "pref_path" names (not created here).
  const std::string& prefFolder() const { return prefFolder_; }
  // A path inside the sandbox's temporary folder.
  std::string Path(std::string_view name) const { return dir_.Path(name); }
  const fixtures::ScopedTempDir& dir() const { return dir_; }

 private:
  fixtures::ScopedTempDir dir_{"vr_settings"};
  std::string prefFolder_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace test_support
