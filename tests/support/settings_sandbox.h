// A test's own settings store and preference folder: the settings database,
// the data folder and the runtime folder (where viewer windows put their
// sockets) move into a fresh temporary folder, and the manager's "pref_path"
// names a preference folder inside it. Everything returns to the previous
// environment when the sandbox goes.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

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
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
      const char* old = std::getenv(name);
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }
    ::setenv("XDG_CONFIG_HOME", dir_.Path("config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", dir_.Path("data").c_str(), 1);
    ::mkdir(dir_.Path("run").c_str(), 0700);  // a runtime folder is private
    ::setenv("XDG_RUNTIME_DIR", dir_.Path("run").c_str(), 1);
    prefFolder_ = dir_.Path(kPrefFolder);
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
  // Writes a file (its folders made as needed) inside the preference folder
  // and returns its path.
  std::string WritePref(std::string_view name, std::string_view bytes) const {
    return dir_.Write(std::string(kPrefFolder) + "/" + std::string(name), bytes);
  }
  // A path inside the sandbox's temporary folder.
  std::string Path(std::string_view name) const { return dir_.Path(name); }
  const fixtures::ScopedTempDir& dir() const { return dir_; }

 private:
  static constexpr char kPrefFolder[] = "prefs/Vocabrine Preferences";
  fixtures::ScopedTempDir dir_{"vr_settings"};
  std::string prefFolder_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace test_support
