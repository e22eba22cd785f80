/*
 * Checks the record readers on small files and byte strings whose right answers are known. The
 * table tests write an "rnoff.dat" to a temp folder and load it whole, while the lookup tests
 * search such a file on disk for one number. Both then go on to cut or false data, where whole
 * records before the damage must still be found and the rest must give an empty result. Entry and
 * keyword records are parsed straight from memory, and there a cut record is refused outright.
 */
#include "readers/formats/srd/srd_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fixtures/le_bytes.h"
#include "tests/fixtures/srd_fixture.h"
#include "tests/fixtures/temp_dir.h"

namespace {

using fixtures::SrdOffsetRecord;
using fixtures::SrdRnoffBytes;

std::string Le(uint32_t v) { return fixtures::LeU32(v); }

std::vector<SRDRNInfo> Load(const std::string& bytes) {
  fixtures::ScopedTempDir dir("srd_rec");
  const std::string path = dir.Write("rnoff.dat", bytes);
  // The vector starts with a stray record, so a loader that did not clear its output would fail
  // every comparison.
  std::vector<SRDRNInfo> out{{9, 9, 9}};
  LoadRecordTable(path, out);
  return out;
}

TEST(SrdRecordTableTest, LoadsEveryRecordInFileOrder) {
  // One group offset (4), then one group of three records.
  const std::string file = Le(4) + Le(3) + Le(100) + Le(1) + Le(10) + Le(200) + Le(11) + Le(20) +
                           Le(300) + Le(31) + Le(30);
  EXPECT_EQ(Load(file), (std::vector<SRDRNInfo>{{100, 1, 10}, {200, 11, 20}, {300, 31, 30}}));

  std::vector<SrdOffsetRecord> many;
  for (uint32_t i = 0; i < 10; ++i) many.push_back({i * 100, i * 50, 50});
  // Four records to a group make groups of 4, 4 and 2, so the table has to be joined across group
  // borders.
  const std::vector<SRDRNInfo> table = Load(SrdRnoffBytes(many, 4));
  ASSERT_EQ(table.size(), 10u);
  EXPECT_EQ(table[9], (SRDRNInfo{900, 450, 50}));
}

TEST(SrdRecordTableTest, DamagedFilesGiveEmptyOrPartialTables) {
  const std::string group = Le(2) + Le(100) + Le(1) + Le(10) + Le(200) + Le(11) + Le(20);
  struct Case {
    const char* name;
    std::string bytes;
    size_t records;
  };
  // The group is 28 bytes: a count and two records of 12. Cutting 5 bytes leaves 19 after the
  // count, room for one whole record, so the case of the short record expects 1.
  const Case cases[] = {
      {"empty file", "", 0},
      {"first word cut", "\x04\x00", 0},
      {"first group offset past the end", Le(4000) + group, 0},
      {"table only", Le(4), 0},
      {"count past the end keeps whole records", Le(4) + Le(1000) + group.substr(4), 2},
      {"a record cut short", Le(4) + group.substr(0, group.size() - 5), 1},
      {"a count of 0 ends the groups", Le(4) + group + Le(0) + group, 2},
      {"huge count", Le(4) + Le(0xFFFFFFFF) + group.substr(4), 2},
  };
  for (const Case& c : cases) EXPECT_EQ(Load(c.bytes).size(), c.records) << c.name;

  std::vector<SRDRNInfo> out{{1, 1, 1}};
  LoadRecordTable("/nonexistent/rnoff.dat", out);
  EXPECT_TRUE(out.empty());
}

TEST(SrdRecordTableTest, FindRecordHolding) {
  const std::vector<SRDRNInfo> t = {{0, 0, 100}, {100, 100, 150}, {200, 250, 50}};
  struct Case {
    uint32_t value;
    std::optional<size_t> index;
  };
  // The length plays no part: 400 lies past the end of the last record, 250 + 50 = 300, and still
  // gives index 2.
  for (const Case& c : {Case{100, 1}, Case{120, 1}, Case{400, 2}, Case{0, 0}, Case{249, 1},
                        Case{250, 2}, Case{0xFFFFFFFF, 2}}) {
    EXPECT_EQ(FindRecordHolding(t, c.value), c.index) << c.value;
  }
  EXPECT_EQ(FindRecordHolding({}, 5), std::nullopt);
  EXPECT_EQ(FindRecordHolding({{0, 10, 5}, {100, 20, 5}}, 5), std::nullopt);  // before the first
  EXPECT_EQ(FindRecordHolding({{0, 10, 5}, {100, 20, 5}}, 15), 0u);
  // Equal offsets: the last of them.
  EXPECT_EQ(FindRecordHolding({{0, 10, 5}, {1, 10, 5}, {2, 30, 5}}, 12), 1u);
}

// Every Write uses the same file name, so a test can replace the file and look it up again under
// the same path.
class SrdRecordLookupTest : public testing::Test {
 protected:
  std::string Write(const std::string& bytes) { return dir_.Write("rnoff.dat", bytes); }
  fixtures::ScopedTempDir dir_{"srd_lookup"};
};

TEST_F(SrdRecordLookupTest, FindsEveryNumberThroughTheSamples) {
  // 1000 records, numbers 1..1000 (keys x 100), in 334 groups: the sampling
  // steps 3 group offsets at a time.
  std::vector<SrdOffsetRecord> records;
  for (uint32_t n = 1; n <= 1000; ++n) records.push_back({n * 100, n * 64, 64});
  // 334 offsets give a step of 334 / 100 = 3, so two of three groups are reached only by the scan
  // that follows the sampling.
  const std::string path = Write(SrdRnoffBytes(records, 3));
  for (int32_t n = 1; n <= 1000; ++n) {
    const auto r = FindRecordByNumber(path, n);
    ASSERT_TRUE(r) << n;
    EXPECT_EQ(r->offset, static_cast<uint32_t>(n) * 64) << n;
  }
  // The wanted key 0 is below the first group's key 100, so the sampling finds no group to start
  // from and the scan never runs.
  EXPECT_FALSE(FindRecordByNumber(path, 0));      // below the first key
  EXPECT_FALSE(FindRecordByNumber(path, 1001));   // after the last
  EXPECT_FALSE(FindRecordByNumber(path, -1));     // wraps to a key never held
  // number x 100 in 32 bits: 42949673 x 100 wraps to 4, a key not held.
  EXPECT_FALSE(FindRecordByNumber(path, 42949673));
}

TEST_F(SrdRecordLookupTest, SmallTablesDuplicatesAndWrappedKeys) {
  // Two groups only (a step below one sample), a duplicate key and a key 4.
  const std::string path = Write(SrdRnoffBytes(
      {{4, 1, 1}, {100, 10, 1}, {200, 20, 1}, {200, 30, 1}, {300, 40, 1}}, 3));
  // The groups hold the keys 4, 100, 200 and 200, 300. The second begins above 100, so the scan
  // starts in the first.
  EXPECT_EQ(FindRecordByNumber(path, 1)->offset, 10u);
  // Two records of key 200: the scan starts at the last sampled group whose
  // first key is not above it, the second group, and finds its record.
  EXPECT_EQ(FindRecordByNumber(path, 2)->offset, 30u);
  EXPECT_EQ(FindRecordByNumber(path, 3)->offset, 40u);
  // 42949673 x 100 is 4294967300, which leaves 4 in 32 bits, and here a record has that key.
  EXPECT_EQ(FindRecordByNumber(path, 42949673)->offset, 1u);
  // Number 4 looks for key 400, not for the key 4.
  EXPECT_FALSE(FindRecordByNumber(path, 4));
  EXPECT_FALSE(FindRecordByNumber(dir_.Path("missing.dat"), 1));
}

TEST_F(SrdRecordLookupTest, DamagedFilesEndTheLookup) {
  const std::string good = SrdRnoffBytes({{100, 10, 1}, {200, 20, 1}, {300, 30, 1}}, 2);
  struct Case {
    const char* name;
    std::string bytes;
    int32_t number;
    bool found;
  };
  // The sound file is 52 bytes, with its second group at 36. Cutting 6 bytes leaves that group 6
  // bytes after its count, less than one record, so number 3 is lost while number 2, in the first
  // group, is still found.
  const Case cases[] = {
      {"empty", "", 1, false},
      {"huge table size", Le(0xFFFFFFF0) + good.substr(4), 1, false},
      {"first group offset past the end", Le(5000) + good.substr(4), 1, false},
      {"last group cut", good.substr(0, good.size() - 6), 3, false},
      {"before the cut", good.substr(0, good.size() - 6), 2, true},
      {"count past the end", good.substr(0, 8) + Le(0x40000000) + good.substr(12), 2, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindRecordByNumber(Write(c.bytes), c.number).has_value(), c.found) << c.name;
  }
}

TEST(SrdEntryRecordTest, ParsesTheLayout) {
  // a = 0 and b = 0: the block at 6, the text at 27.
  std::string r = fixtures::SrdWordRecordBytes("", "", 0x01020304, "abc");
  SrdEntryRecord e;
  ASSERT_TRUE(ParseEntryRecord(ByteView(r), e));
  EXPECT_EQ(e.mainOffset, 0x01020304u);
  EXPECT_EQ(e.text, "abc");
  EXPECT_EQ(e.size, 30u);
  // Lengths are unsigned: 200-byte texts are read whole.
  const std::string t200(200, 'x');
  // Assigning to r invalidates the views that e holds into it, so e is parsed again before its
  // texts are compared. The length 200 would be negative if read as a signed byte.
  r = fixtures::SrdWordRecordBytes("abc", "de", 7, t200);
  ASSERT_TRUE(ParseEntryRecord(ByteView(r), e));
  EXPECT_EQ(e.forwardKey, "abc");
  EXPECT_EQ(e.backwardKey, "de");
  EXPECT_EQ(e.text, t200);
  EXPECT_EQ(e.size, 27u + 3 + 2 + 200);
  // Cut anywhere: refused.
  for (size_t n = 0; n < r.size(); ++n) EXPECT_FALSE(ParseEntryRecord(ByteView(r.data(), n), e)) << n;

  const std::string k = fixtures::SrdKeywordRecordBytes("fruit", 0x55);
  SrdKeywordRecord kr;
  ASSERT_TRUE(ParseKeywordRecord(ByteView(k), kr));
  EXPECT_EQ(kr.keyword, "fruit");
  EXPECT_EQ(kr.mainOffset, 0x55u);
  // 15 fixed bytes and the five of "fruit".
  EXPECT_EQ(kr.size, 20u);
  EXPECT_FALSE(ParseKeywordRecord(ByteView(k.data(), k.size() - 1), kr));
}

}  // namespace
