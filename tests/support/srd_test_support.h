// A generated SRD dictionary in a fresh folder for one test: the source
// folder, a working folder, and a home folder of its own, so that the
// preference folder (and its temp folder, where media files go) lies inside
// the test's folder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/preferences.h"
#include "readers/formats/srd/srd_dictionary.h"
#include "tests/fixtures/srd_fixture.h"
#include "tests/fixtures/temp_dir.h"

namespace srd_test {

// Sets environment variables for the life of the object.
class ScopedEnv {
 public:
  void Set(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

inline constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
inline constexpr uint32_t kDicId = 0xABCD;

class SrdFolder {
 public:
  SrdFolder() {
    env_.Set("HOME", dir_.Path("home"));
    env_.Set("XDG_CONFIG_HOME", dir_.Path("config"));
    std::filesystem::create_directories(dir_.Path("src"));
    std::filesystem::create_directories(dir_.Path("work"));
    tempFolder = GetPreferencePathUtf8(kPrefTemp);
    std::filesystem::create_directories(tempFolder);
  }

  // Writes the fixture into the source folder.
  fixtures::SrdLayout Write(const fixtures::SrdFixture& f) {
    layout = fixtures::WriteSrdFolder(source(), f);
    return layout;
  }
  // A CSRD opened on the source folder, or null when Open fails.
  std::unique_ptr<CSRD> Open() {
    auto dic = std::make_unique<CSRD>("Sample SRD", kCode, kDicId, work());
    if (!CSRD::Open(*dic, source())) return nullptr;
    return dic;
  }

  std::string source() const { return dir_.Path("src"); }
  std::string work() const { return dir_.Path("work"); }
  const fixtures::ScopedTempDir& dir() const { return dir_; }
  // The path a page's temp link names, as the viewer builds it.
  std::string TempPath(const std::string& name) const {
    return tempFolder + "/vrd_" + kCode + name;
  }

  std::string tempFolder;
  fixtures::SrdLayout layout;

 private:
  fixtures::ScopedTempDir dir_{"srd"};
  ScopedEnv env_;
};

}  // namespace srd_test
