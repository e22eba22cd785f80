#include "readers/formats/promedica/promedica_descramble.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "readers/base/transform_file.h"
#include "tests/support/promedica_test_support.h"
#include "tests/support/settings_sandbox.h"

namespace {

std::vector<uint8_t> Descrambled(std::vector<uint8_t> bytes) {
  DescramblePromedicaBytes(bytes);
  return bytes;
}

void WriteTable(const test_support::SettingsSandbox& sandbox, const std::string& bytes) {
  sandbox.dir().Write(std::string("data/quillmarsh/transforms/") + kPromedicaByteTableFile, bytes);
}

const std::vector<uint8_t> kBytes = {0x00, 0x41, 0x81, 0x98, 0xFF};

TEST(PromedicaDescramble, IdentityWithoutFunctionOrTable) {
  test_support::SettingsSandbox sandbox;
  EXPECT_EQ(TransformFilePath(kPromedicaByteTableFile),
            sandbox.Path("data") + "/quillmarsh/transforms/promedica-bytes.bin");
  EXPECT_EQ(Descrambled(kBytes), kBytes);
  // A table of another size is no table.
  WriteTable(sandbox, std::string(255, '\x01'));
  EXPECT_EQ(Descrambled(kBytes), kBytes);
}

TEST(PromedicaDescramble, TableFileSubstitutesEachByte) {
  test_support::SettingsSandbox sandbox;
  std::string table(256, '\0');
  for (int b = 0; b < 256; ++b) table[b] = static_cast<char>(255 - b);
  WriteTable(sandbox, table);
  EXPECT_EQ(Descrambled(kBytes), (std::vector<uint8_t>{0xFF, 0xBE, 0x7E, 0x67, 0x00}));
  // Only the range is touched.
  std::vector<uint8_t> bytes = kBytes;
  DescramblePromedicaBytes(std::span<uint8_t>(bytes.data() + 1, 2));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x00, 0xBE, 0x7E, 0x98, 0xFF}));
  // A longer run: every byte of it, and none beside it.
  bytes.clear();
  for (uint8_t b = 0; b <= 20; ++b) bytes.push_back(b);
  DescramblePromedicaBytes(std::span<uint8_t>(bytes.data() + 1, 19));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x00, 0xFE, 0xFD, 0xFC, 0xFB, 0xFA, 0xF9, 0xF8, 0xF7, 0xF6,
                                         0xF5, 0xF4, 0xF3, 0xF2, 0xF1, 0xF0, 0xEF, 0xEE, 0xED, 0xEC,
                                         0x14}));
}

TEST(PromedicaDescramble, FunctionWinsOverTheTable) {
  test_support::SettingsSandbox sandbox;
  WriteTable(sandbox, std::string(256, '\0'));
  promedica_test::ScopedSyntheticTransform synthetic;
  std::vector<uint8_t> expected;
  for (uint8_t b : kBytes) expected.push_back(fixtures::PromedicaSyntheticDescramble(b));
  EXPECT_EQ(Descrambled(kBytes), expected);
  // The synthetic transform is a permutation that moves every byte.
  for (int b = 0; b < 256; ++b) {
    const auto stored = static_cast<uint8_t>(b);
    EXPECT_NE(fixtures::PromedicaSyntheticDescramble(stored), stored);
    EXPECT_EQ(fixtures::PromedicaSyntheticScramble(fixtures::PromedicaSyntheticDescramble(stored)),
              stored);
  }
}

}  // namespace
