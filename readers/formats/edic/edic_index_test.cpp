#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "common/encoding.h"
#include "index/index_files.h"
#include "index/index_progress.h"
#include "index/index_sink.h"
#include "readers/formats/edic/edic_reader.h"
#include "tests/fixtures/sjis_text.h"
#include "tests/fixtures/word_lists.h"
#include "tests/support/edic_test_support.h"

namespace {

using edic_test::Installation;
using fixtures::ToSjis;

// Index keys (UTF-8) of one kind with their (dictionary, item) pairs.
using Keys = fixtures::IndexKeyPairs;

Keys ReadKeys(const std::string& folder, char kind) {
  Keys keys;
  std::string why;
  EXPECT_TRUE(fixtures::ReadIndexKeys(folder, kind, keys, &why)) << why;
  return keys;
}

std::vector<uint32_t> DivMap(const std::string& folder) {
  std::ifstream in(folder + "/divmap.dat", std::ios::binary);
  std::vector<uint32_t> values;
  uint8_t raw[4];
  while (in.read(reinterpret_cast<char*>(raw), 4)) {
    values.push_back(raw[0] | raw[1] << 8 | raw[2] << 16 | uint32_t{raw[3]} << 24);
  }
  return values;
}

std::vector<VRDicEntry> Pairs(std::initializer_list<uint32_t> items, uint32_t dic = 42) {
  std::vector<VRDicEntry> pairs;
  for (uint32_t i : items) pairs.push_back({dic, i});
  return pairs;
}

class EdicIndex : public ::testing::Test {
 protected:
  edic_test::ScopedSyntheticDescrambler synthetic_;
};

TEST_F(EdicIndex, FilesWordsOfBothVolumesAndTheBrowseOrder) {
  Installation inst;
  auto dic = inst.Open();
  unsigned ticks = 0;
  IndexProgressCallback = [&ticks](unsigned interval) {
    EXPECT_EQ(interval, 1000u);
    ++ticks;
  };
  ASSERT_TRUE(MakeIndexNow(*dic, inst.indexFolder()));
  IndexProgressCallback = nullptr;
  EXPECT_GE(ticks, 8u);  // six records and two volumes, besides the merge's own

  const Keys f = ReadKeys(inst.indexFolder(), 'f');
  const std::map<std::string, std::vector<VRDicEntry>> forward = {
      {"APPLE", Pairs({0})},    {"りんご", Pairs({0})},    {"辞書", Pairs({1})},
      {"じしょ", Pairs({1})},   {"かな", Pairs({2})},      {"仮名", Pairs({2})},
      {"ABC", Pairs({3})},      {"エービーシー", Pairs({3})},
      {"ZEBRA", Pairs({0x30000000})}, {"しまうま", Pairs({0x30000000})},
      {"YAK", Pairs({0x30000001})},
  };
  for (const auto& [key, pairs] : forward) {
    auto it = f.find(key);
    ASSERT_NE(it, f.end()) << key;
    EXPECT_EQ(it->second, pairs) << key;
  }
  // Headword lines that gave no words.
  EXPECT_EQ(f.count("見出し"), 0u);
  EXPECT_EQ(f.count("LETTERS"), 0u);

  const Keys b = ReadKeys(inst.indexFolder(), 'b');
  EXPECT_EQ(b.at("ELPPA"), Pairs({0}));
  EXPECT_EQ(b.at("書辞"), Pairs({1}));
  EXPECT_EQ(b.at("名仮"), Pairs({2}));
  EXPECT_EQ(b.count("APPLE"), 0u);
  EXPECT_TRUE(ReadKeys(inst.indexFolder(), 'k').empty());

  EXPECT_EQ(DivMap(inst.workFolder()),
            (std::vector<uint32_t>{0x20000001, 0x20000002, 0x20000003, 0x20000004, 0x50000001,
                                   0x50000002, 0xFFFFFFFF}));
}

TEST_F(EdicIndex, OneVolumeAndRecordsWithoutItems) {
  auto setup = fixtures::SampleEdicInstallation();
  setup.volume2.reset();
  setup.volume1.records.push_back({ToSjis("0005／ghost"), 9});  // no item 8
  setup.volume1.records.push_back({ToSjis("0006／zero"), 0});   // no entry 0
  Installation inst(setup);
  auto dic = inst.Open();
  ASSERT_TRUE(MakeIndexNow(*dic, inst.indexFolder()));
  const Keys f = ReadKeys(inst.indexFolder(), 'f');
  EXPECT_EQ(f.count("GHOST"), 0u);
  EXPECT_EQ(f.count("ZEBRA"), 0u);
  EXPECT_EQ(f.at("APPLE"), Pairs({0}));
  EXPECT_EQ(DivMap(inst.workFolder()),
            (std::vector<uint32_t>{0x20000001, 0x20000002, 0x20000003, 0x20000004, 0xFFFFFFFF}));
}

TEST_F(EdicIndex, LongEntriesAndLongWords) {
  auto setup = fixtures::SampleEdicInstallation();
  // An entry of 100,000 bytes (past a 65535-byte buffer), its word past the
  // 2000 units a word may have.
  setup.volume1.entries.push_back({std::string(2500, 'q') + "\r" + std::string(97499, 'x'), {}});
  setup.volume1.records.push_back({"0005" + ToSjis("／") + "qqq", 5});
  Installation inst(setup);
  auto dic = inst.Open();
  ASSERT_TRUE(MakeIndexNow(*dic, inst.indexFolder()));
  const Keys f = ReadKeys(inst.indexFolder(), 'f');
  EXPECT_EQ(f.at(std::string(2000, 'Q')), Pairs({4}));
  EXPECT_EQ(ReadKeys(inst.indexFolder(), 'b').at(std::string(2000, 'Q')), Pairs({4}));
}

TEST_F(EdicIndex, FailsWithoutVolumeOneDataOrWhenAWriteFails) {
  {
    Installation inst;
    std::filesystem::remove(inst.folder() + "/HON/ALL1.DAT");
    auto dic = inst.Open();
    EXPECT_FALSE(MakeIndexNow(*dic, inst.indexFolder()));
    EXPECT_TRUE(std::filesystem::is_empty(inst.indexFolder()));
    EXPECT_FALSE(std::filesystem::exists(inst.workFolder() + "/divmap.dat"));
  }
  {
    Installation inst;
    auto dic = inst.Open();
    EXPECT_FALSE(MakeIndexNow(*dic, inst.dir().Path("no/such/folder")));
  }
  {
    Installation inst;
    auto dic = std::make_unique<CE_DIC>("x", inst.folder(), "C", 42, inst.dir().Path("missing"));
    EXPECT_FALSE(MakeIndexNow(*dic, inst.indexFolder()));
  }
}

// Damaged headers and tables: counts past the files, records too short for
// their fields, data that did not open.
TEST_F(EdicIndex, DamagedCountsAreBoundedByTheFiles) {
  struct Case {
    const char* name;
    edic_test::VolumeDamage damage;
    size_t words;     // forward words of volume 1 still found
    size_t divItems;  // volume-1 entries in divmap.dat; 0: as many as the pairs the file holds
  };
  const Case cases[] = {
      {"huge record count", {0, 12, 0xFFFFFFFF}, 4, 4},
      {"record size below its fields", {0, 16, 59}, 0, 4},
      {"record size zero", {0, 16, uint32_t{0}}, 0, 4},
      {"huge headword length", {0, 20, 0xFFFFFFF0}, 0, 4},
      {"entry references past the file", {0, 8, 0xFFFFFF00}, 0, 4},
      {"huge entry count", {2, 0, 0xFFFFFFFF}, 4, 0},
      {"entry count past 2^28", {2, 0, 0x10000000}, 4, 0},
      {"huge directory offset", {1, 8, 0xFFFFFFF0}, 3, 4},
      {"huge data length", {1, 8 + 8 * 4 + 24 + 8, 0xFFFFFFF0}, 3, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto setup = fixtures::SampleEdicInstallation();
    setup.volume2.reset();
    Installation inst(setup);
    edic_test::WriteDamagedVolume1(inst, setup.volume1, c.damage);
    auto dic = inst.Open();
    ASSERT_TRUE(MakeIndexNow(*dic, inst.indexFolder()));
    const Keys f = ReadKeys(inst.indexFolder(), 'f');
    size_t found = 0;
    for (const char* w : {"APPLE", "辞書", "かな", "ABC"}) found += f.count(w);
    EXPECT_EQ(found, c.words);
    const size_t dataSize = fixtures::BuildEdicVolume(setup.volume1).data.size();
    const size_t items = c.divItems ? c.divItems : (dataSize - 4) / 8;
    if (!c.divItems) {
      EXPECT_GT(items, 4u);
    }
    EXPECT_EQ(DivMap(inst.workFolder()).size(), items + 1);
  }
}

}  // namespace
