// Shared pieces of the Roboword tests: the synthetic substitution installed
// for a test's duration, and a generated installation in a settings sandbox
// of its own (so that the preference folder's temp folder, where media files
// go, lies inside the test's folder).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/preferences.h"
#include "readers/formats/roboword/roboword.h"
#include "readers/formats/roboword/roboword_support_text.h"
#include "tests/fixtures/roboword_fixture.h"
#include "tests/support/settings_sandbox.h"

namespace roboword_test {

namespace rw = fixtures::roboword;

inline constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";

class ScopedSyntheticSubstitution {
 public:
  ScopedSyntheticSubstitution() { g_roboword_substitution = rw::SyntheticSubstitution; }
  ~ScopedSyntheticSubstitution() { g_roboword_substitution = nullptr; }
  ScopedSyntheticSubstitution(const ScopedSyntheticSubstitution&) = delete;
  ScopedSyntheticSubstitution& operator=(const ScopedSyntheticSubstitution&) = delete;
};

// A dictionary with its data files in "<sandbox>/rw", a working folder and an
// index folder, and the temp folder of the sandbox's preference folder.
class Installation {
 public:
  explicit Installation(const rw::Dictionary& dictionary = rw::SampleDictionary(), bool withIni = true,
                        const std::string& name = "SAMPLE.DIC")
      : inst(rw::WriteInstallation(sandbox_.Path("rw"), dictionary, rw::SampleSounds(),
                                   rw::SamplePictures(), name, withIni)) {
    for (const std::string& f : {work(), index(), temp()}) std::filesystem::create_directories(f);
  }

  std::string folder() const { return sandbox_.Path("rw"); }
  std::string work() const { return sandbox_.Path("work"); }
  std::string index() const { return sandbox_.Path("index"); }
  std::string temp() const { return GetPreferencePathUtf8(kPrefTemp); }
  // The path a page's temp link names, as the viewer builds it.
  std::string TempPath(const std::string& name) const { return temp() + "/vrd_" + kCode + name; }
  const test_support::SettingsSandbox& sandbox() const { return sandbox_; }

  std::unique_ptr<CRoboword> Open(uint32_t id = 0x2A) const {
    return std::make_unique<CRoboword>("Sample <RW>", inst.dictionaryPath, kCode, id, work());
  }

 private:
  test_support::SettingsSandbox sandbox_;
  ScopedSyntheticSubstitution substitution_;

 public:
  const rw::Installation inst;
};

}  // namespace roboword_test
