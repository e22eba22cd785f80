/*
 * Checks the byte layout of the local-id file, what loading makes of damaged files, and how ids
 * are given out. The file tests share a fixture with a temporary folder: one side of each check
 * goes through SaveLocalIdTable or LoadLocalIdTable, the other through raw bytes. Header, Record
 * and CodeOf build those bytes without the serializer, so a mistake made alike in saving and
 * loading still shows. The id tests need no folder and pass tables and lists straight in.
 */
#include "dictionary/local_id.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/atomic_file.h"
#include "tests/fixtures/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class LocalIdTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = tmp_.path();
    folder_ = dir_.string();
  }
  // The fault hook is global. Left set, it would reach the saves of later tests; TearDown also
  // runs after a failed ASSERT.
  void TearDown() override {
    platform::g_atomic_write_fault = nullptr;
  }
  const char* Folder() const { return folder_.c_str(); }
  // A missing file reads as an empty string, because the iterator of a stream that did not open is
  // at its end at once.
  std::string FileBytes() const {
    std::ifstream in(dir_ / "local_id", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The unnamed stream closes at the end of the statement, so the bytes are in the file before a
  // load reads it.
  void PutFile(const std::string& bytes) const {
    std::ofstream(dir_ / "local_id", std::ios::binary) << bytes;
  }

  fixtures::ScopedTempDir tmp_{"vr_local_id"};
  fs::path dir_;
  // Keeps the characters alive that Folder() points to; dir_.string() alone would give a
  // temporary.
  std::string folder_;
};

const std::string kCode = "0123456789ABCDEF0123456789ABCDEF";

// The text has 10 characters, so resize adds six zero bytes and byte 10 is the first of them.
std::string Header(const char* text = "VRIDDB 1.0") {
  std::string h(text);
  h.resize(16, '\0');
  return h;
}

// The id goes in lowest byte first: 3 becomes 03 00 00 00. The code's length is not checked, so
// callers must pass 32 bytes for a well-formed record.
std::string Record(const std::string& code, uint32_t id) {
  std::string r = code;
  for (int i = 0; i < 4; ++i) r.push_back(static_cast<char>(id >> (8 * i)));
  return r;
}

// A valid code whose digits spell n.
std::string CodeOf(uint32_t n) {
  // 32 digits and the terminating zero. The zero padding makes byte order the same as number
  // order.
  char buf[33];
  std::snprintf(buf, sizeof buf, "%032X", n);
  return buf;
}

TEST_F(LocalIdTest, WorkedExampleIsByteExactAndLoadsBack) {
  const LocalIdTable table = {{kCode, 3}};
  ASSERT_TRUE(SaveLocalIdTable(Folder(), table));
  const std::string bytes = FileBytes();
  // 16 header bytes and one record of 36.
  EXPECT_EQ(bytes.size(), 52u);
  // The length 4 is needed: without it the string would end at the first zero byte.
  EXPECT_EQ(bytes, Header() + kCode + std::string("\x03\x00\x00\x00", 4));
  // The stale entry must be gone afterwards, which shows that loading empties the table first.
  LocalIdTable loaded = {{"stale", 1}};
  LoadLocalIdTable(Folder(), loaded);
  EXPECT_EQ(loaded, table);
}

TEST_F(LocalIdTest, EntriesAreSavedInByteOrderOfTheirCodes) {
  LocalIdTable table;
  // Entered in the opposite order to the one expected in the file, where '0' (0x30) comes before
  // 'A' (0x41).
  table["A" + kCode.substr(1)] = 1;
  table["0" + kCode.substr(1)] = 2;
  ASSERT_TRUE(SaveLocalIdTable(Folder(), table));
  EXPECT_EQ(FileBytes(), Header() + Record("0" + kCode.substr(1), 2) + Record("A" + kCode.substr(1), 1));

  ASSERT_TRUE(SaveLocalIdTable(Folder(), {}));
  EXPECT_EQ(FileBytes(), Header());
}

TEST_F(LocalIdTest, DamagedFilesLoadWhatFits) {
  const std::string two = Header() + Record(kCode, 1) + Record(CodeOf(5), 2);
  std::string badZero = two;
  badZero[10] = ' ';
  struct Case {
    const char* name;
    std::string bytes;
    LocalIdTable expected;
  };
  // The two full records end at byte 88 (16 + 2 * 36), so 1 or 35 further bytes make no third one.
  // The last case has a code of 3 + 29 = 32 bytes with a zero byte inside: loading checks neither
  // digits nor letters.
  const Case cases[] = {
      {"header alone", Header(), {}},
      {"shorter than the header", two.substr(0, 15), {}},
      {"other header", Header("VRIDDB 1.1") + Record(kCode, 1), {}},
      {"byte 10 not zero", badZero, {}},
      {"one byte of a third record", two + "x", {{kCode, 1}, {CodeOf(5), 2}}},
      {"35 bytes of a third record", two + Record(CodeOf(9), 3).substr(0, 35),
       {{kCode, 1}, {CodeOf(5), 2}}},
      {"same code twice: the later id", two + Record(kCode, 9), {{kCode, 9}, {CodeOf(5), 2}}},
      {"code bytes taken as they stand",
       Header() + Record(std::string("AB\0", 3) + std::string(29, 'z'), 4),
       {{std::string("AB\0", 3) + std::string(29, 'z'), 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutFile(c.bytes);
    LocalIdTable table = {{"stale", 1}};
    LoadLocalIdTable(Folder(), table);
    EXPECT_EQ(table, c.expected);
  }
  fs::remove(dir_ / "local_id");
  LocalIdTable table = {{"stale", 1}};
  LoadLocalIdTable(Folder(), table);
  EXPECT_TRUE(table.empty());
}

TEST_F(LocalIdTest, UnstorableTablesAndFailedWritesKeepTheOldFile) {
  ASSERT_TRUE(SaveLocalIdTable(Folder(), {{kCode, 1}}));
  const std::string oldBytes = FileBytes();
  // The storable entry sorts before "SHORT", so one good record must not lead to a partly written
  // file.
  EXPECT_FALSE(SaveLocalIdTable(Folder(), {{kCode, 1}, {"SHORT", 2}}));
  EXPECT_EQ(FileBytes(), oldBytes);
  platform::g_atomic_write_fault = [](uint64_t) { return true; };
  EXPECT_FALSE(SaveLocalIdTable(Folder(), {{kCode, 5}}));
  EXPECT_EQ(FileBytes(), oldBytes);
}

std::vector<VRDicListDBItem> ListOf(std::initializer_list<std::pair<std::string, uint32_t>> rows) {
  std::vector<VRDicListDBItem> list;
  for (const auto& [code, id] : rows) {
    VRDicListDBItem item;
    item.code = code;
    item.id = id;
    list.push_back(item);
  }
  return list;
}

// With ids 1 and 3 in the table, entries plus one would be 3, a live id; the answer is 2, or 4
// when the list holds 2. An id of 0 takes no place.
TEST(NewLocalIdTest, IsTheSmallestIdNeitherTableNorListUses) {
  const struct {
    const char* name;
    LocalIdTable table;
    std::vector<VRDicListDBItem> list;
    uint32_t expected;
  } cases[] = {
      {"nothing used", {}, {}, 1},
      {"1 to 3 in the table", {{CodeOf(1), 1}, {CodeOf(2), 2}, {CodeOf(3), 3}}, {}, 4},
      {"a gap is filled first", {{CodeOf(1), 1}, {CodeOf(5), 5}}, {}, 2},
      {"the gap below the count", {{CodeOf(1), 1}, {CodeOf(3), 3}}, {}, 2},
      {"the next id and the gap held by the list", {{CodeOf(1), 1}, {CodeOf(3), 3}},
       ListOf({{CodeOf(7), 2}}), 4},
      {"table lost, list remains", {}, ListOf({{CodeOf(1), 1}, {CodeOf(2), 2}}), 3},
      {"duplicates and zero", {{CodeOf(1), 0}, {CodeOf(2), 1}}, ListOf({{CodeOf(2), 1}}), 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NewLocalId(c.table, c.list), c.expected) << c.name;
  }
}

TEST(AssignLocalIdTest, KeepsKnownIdsAndNeverGivesOneIdTwice) {
  LocalIdTable table = {{CodeOf(1), 1}, {CodeOf(2), 2}};
  // Starts as true, so that the false expected below must have been written by the call.
  bool changed = true;
  // A removed dictionary registered again gets its old id back.
  EXPECT_EQ(AssignLocalId(table, {}, CodeOf(2), &changed), 2u);
  EXPECT_FALSE(changed);
  // A new code gets the smallest free id and is entered.
  EXPECT_EQ(AssignLocalId(table, ListOf({{CodeOf(9), 3}}), CodeOf(4), &changed), 4u);
  // Ids 1 and 2 are in the table and 3 is in the list, which leaves 4.
  EXPECT_TRUE(changed);
  EXPECT_EQ(table.at(CodeOf(4)), 4u);
  // A stored id that another listed dictionary now holds is not reused.
  table[CodeOf(5)] = 7;
  EXPECT_EQ(AssignLocalId(table, ListOf({{CodeOf(6), 7}}), CodeOf(5), &changed), 3u);
  // The table holds 1, 2, 4 and the disputed 7, and this list no longer holds 3, so 3 is the
  // smallest free id.
  EXPECT_TRUE(changed);
  EXPECT_EQ(table.at(CodeOf(5)), 3u);
  // A code that could not be saved or name a folder gets no id.
  for (const std::string& bad : {std::string("SHORT"), std::string("0123456789abcdef0123456789abcdef")}) {
    EXPECT_EQ(AssignLocalId(table, {}, bad, &changed), 0u) << bad;
    // The flag is still true from the step before, so a refusal has to reset it too.
    EXPECT_FALSE(changed);
    EXPECT_EQ(table.count(bad), 0u);
  }
}

TEST(AssignLocalIdTest, AFullTableIsRebuiltFromTheList) {
  LocalIdTable table;
  // Codes ascend with i, so the end is the right hint for each insertion.
  for (uint32_t i = 1; i <= kLocalIdTableLimit; ++i) table.emplace_hint(table.end(), CodeOf(i), i);
  const auto list = ListOf({{CodeOf(1), 1}, {"", 4}, {CodeOf(3), 3}});
  bool changed = false;
  // The rebuilt table holds 1 and 3. The record without a code still keeps 4 in use through the
  // list, so 2 is free; without the rebuild the answer would be 65534.
  EXPECT_EQ(AssignLocalId(table, list, CodeOf(0xFFFFF), &changed), 2u);
  EXPECT_TRUE(changed);
  // The record with an odd code gets no entry, so the table can be saved.
  const LocalIdTable expected = {{CodeOf(1), 1}, {CodeOf(3), 3}, {CodeOf(0xFFFFF), 2}};
  EXPECT_EQ(table, expected);
  std::string bytes;
  EXPECT_TRUE(SerializeLocalIdTable(table, bytes));
}

}  // namespace
