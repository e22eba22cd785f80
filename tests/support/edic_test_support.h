// Shared pieces of the E-DIC tests: the synthetic de-scrambling installed
// for a test's duration, and a sample installation in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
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
  explicit Installation(const fixtures::EdicInstallation& setup = fixtures::SampleEdicInstallation())
      : dir_("edic") {
    fixtures::WriteEdicInstallation(folder(), setup);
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

// One change to a file of a volume: the file (0 list, 1 information, 2
// data), then a 32-bit little-endian word set at `at` when `value` is
// given, or the file cut to `cut` bytes when that is not 0.
struct VolumeDamage {
  int file = 0;
  size_t at = 0;
  std::optional<uint32_t> value;
  size_t cut = 0;
};

// Writes volume 1 of the installation anew from `volume` with the damage.
inline void WriteDamagedVolume1(const Installation& inst, const fixtures::EdicVolumePlan& volume,
                                const VolumeDamage& damage) {
  fixtures::EdicVolumeFiles files = fixtures::BuildEdicVolume(volume);
  std::string& file = damage.file == 0 ? files.list : damage.file == 1 ? files.info : files.data;
  if (damage.cut) file.resize(damage.cut);
  for (int i = 0; damage.value && i < 4; ++i) {
    file.at(damage.at + i) = static_cast<char>(*damage.value >> (8 * i));
  }
  fixtures::WriteEdicVolume(inst.folder(), 1, files);
}

}  // namespace edic_test
