// Shared pieces of the E-DIC tests: the synthetic de-scrambling installed
// for a test's duration, and a sample installation in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "readers/formats/edic/edic_descramble.h"
#include "readers/formats/edic/edic_reader.h"
#include "tests/fixtures/edic_fixture.h"
#include "tests/fixtures/temp_dir.h"

namespace edic_test {

// Installs the fixture's synthetic transform as the reader's de-scrambling.
class ScopedSyntheticDescrambler {
 public:
  ScopedSyntheticDescrambler() { g_edic_word_descrambler = fixtures::EdicSyntheticDescramble; }
  ~ScopedSyntheticDescrambler() { g_edic_word_descrambler = nullptr; }
  ScopedSyntheticDescrambler(const ScopedSyntheticDescrambler&) = delete;
  ScopedSyntheticDescrambler& operator=(const ScopedSyntheticDescrambler&) = delete;
};

// An installation written into a fresh folder ("dic"), with a working
// folder ("work") and an index folder ("index").
class Installation {
 public:
  explicit Installation(const fixtures::EdicInstallation& spec = fixtures::SampleEdicInstallation())
      : dir_("edic") {
    fixtures::WriteEdicInstallation(folder(), spec);
    std::filesystem::create_directories(workFolder());
    std::filesystem::create_directories(indexFolder());
  }
  std::string folder() const { return dir_.Path("dic"); }
  std::string workFolder() const { return dir_.Path("work"); }
  std::string indexFolder() const { return dir_.Path("index"); }
  const fixtures::ScopedTempDir& dir() const { return dir_; }

  std::unique_ptr<CE_DIC> Open(uint32_t id = 42) const {
    return std::make_unique<CE_DIC>("E-DIC sample", folder(), "CODE", id, workFolder());
  }

 private:
  fixtures::ScopedTempDir dir_;
};

}  // namespace edic_test
