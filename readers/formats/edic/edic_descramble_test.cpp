#include "readers/formats/edic/edic_descramble.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "readers/base/transform_file.h"
#include "tests/fixtures/edic_fixture.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/support/edic_test_support.h"

namespace {

// Points XDG_DATA_HOME at a fresh folder for one test.
class ScopedDataHome {
 public:
  ScopedDataHome() : dir_("xdg") {
    const char* old = std::getenv("XDG_DATA_HOME");
    if (old) old_ = old;
    had_ = old != nullptr;
    ::setenv("XDG_DATA_HOME", dir_.path().c_str(), 1);
  }
  ~ScopedDataHome() {
    if (had_) ::setenv("XDG_DATA_HOME", old_.c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
  }
  void WriteTable(const std::string& bytes) const {
    dir_.Write(std::string("quillmarsh/transforms/") + kEdicWordTableFile, bytes);
  }

 private:
  fixtures::ScopedTempDir dir_;
  std::string old_;
  bool had_ = false;
};

std::vector<uint8_t> Descrambled(std::vector<uint8_t> bytes, size_t length) {
  DescrambleEdicWords(std::span<uint8_t>(bytes.data(), length));
  return bytes;
}

const std::vector<uint8_t> kSeven = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70};

TEST(EdicDescramble, IdentityWithoutFunctionOrTable) {
  ScopedDataHome home;
  EXPECT_EQ(TransformFilePath(kEdicWordTableFile),
            std::string(std::getenv("XDG_DATA_HOME")) + "/quillmarsh/transforms/edic-words.bin");
  EXPECT_EQ(Descrambled(kSeven, 7), kSeven);
  // A table of the wrong size is no table.
  home.WriteTable(std::string(1023, '\x01'));
  EXPECT_EQ(Descrambled(kSeven, 7), kSeven);
}

TEST(EdicDescramble, FunctionTakesBigEndianGroupsAndAShortTail) {
  ScopedDataHome home;
  home.WriteTable(std::string(1024, '\0'));  // the function wins over the table
  std::vector<std::pair<uint32_t, unsigned>> calls;
  g_edic_word_descrambler = [&calls](uint32_t word, unsigned width) {
    calls.emplace_back(word, width);
    return ~word;
  };
  // Six bytes: one group and a short group of two; the seventh is not touched.
  EXPECT_EQ(Descrambled(kSeven, 6), (std::vector<uint8_t>{0xEF, 0xDF, 0xCF, 0xBF, 0xAF, 0x9F, 0x70}));
  EXPECT_EQ(calls, (std::vector<std::pair<uint32_t, unsigned>>{{0x10203040u, 4}, {0x5060u, 2}}));
  calls.clear();
  EXPECT_EQ(Descrambled(kSeven, 0), kSeven);
  EXPECT_TRUE(calls.empty());
  g_edic_word_descrambler = nullptr;
}

TEST(EdicDescramble, TableSubstitutesByPlaceInTheGroup) {
  ScopedDataHome home;
  std::string table(1024, '\0');
  for (int t = 0; t < 4; ++t) {
    for (int b = 0; b < 256; ++b) table[t * 256 + b] = static_cast<char>((b + t + 1) & 0xFF);
  }
  home.WriteTable(table);
  // Bytes 0-3 take tables 0-3; the tail bytes 4-6 take tables 0-2.
  EXPECT_EQ(Descrambled(kSeven, 7), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44, 0x51, 0x62, 0x73}));
}

TEST(EdicDescramble, SyntheticTransformUndoesTheFixturesScrambling) {
  edic_test::ScopedSyntheticDescrambler synthetic;
  for (size_t n = 0; n <= 9; ++n) {
    std::string plain = std::string("0123456789").substr(0, n);
    std::string bytes = plain;
    fixtures::EdicScramble(bytes);
    if (n > 0) {
      EXPECT_NE(bytes, plain);
    }
    DescrambleEdicWords(std::span<uint8_t>(reinterpret_cast<uint8_t*>(bytes.data()), n));
    EXPECT_EQ(bytes, plain);
  }
}

}  // namespace
