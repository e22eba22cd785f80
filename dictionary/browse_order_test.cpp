/*
 * Exercises the browse-order map file and the base dictionary navigation built on it, using a real
 * file in a temporary folder. Tests write raw bytes or call the writer, then ask a dictionary for
 * counts, items and neighbours, either by position or by stored value. Counting and range reads go
 * to the current file, while lookups by value use an image loaded on the first successful use and
 * kept from then on. The order of writing the file and making the first lookup therefore matters
 * in each test.
 */
#include "dictionary/browse_order.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/vr_dictionary.h"
#include "platform/atomic_file.h"
#include "tests/fixtures/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Lays out each value low byte first by shifting, so the result does not depend on the host's byte
// order: 10 becomes 0A 00 00 00.
std::string LE(std::vector<uint32_t> values) {
  std::string bytes;
  for (uint32_t v : values)
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
  return bytes;
}

// The member order matters: dir_ is initialised from temp_, so temp_ must be declared first. The
// folder lives as long as the fixture object, and each test gets a new one.
class BrowseOrderTest : public testing::Test {
 protected:
  void WriteRaw(const std::string& bytes) { temp_.Write("divmap.dat", bytes); }
  std::string ReadRaw() { return temp_.Read("divmap.dat"); }
  // Building a dictionary does not load the map; that waits for the first lookup by value. A test
  // may thus write the file after this call.
  std::unique_ptr<CVRDictionary> Dic(int32_t mode, const std::string& dataDir) {
    auto dic = std::make_unique<CVRDictionary>("T", "C", 1, dataDir);
    dic->navigationMode = mode;
    return dic;
  }
  std::unique_ptr<CVRDictionary> Dic(int32_t mode) { return Dic(mode, dir_); }

  fixtures::ScopedTempDir temp_{"browse_order"};
  const std::string dir_ = temp_.path();
};

constexpr uint32_t kEnd = 0xFFFFFFFFu;
// Output variables start with this value as well, so comparing them with the expected result also
// proves that a failed call left them untouched. No map in the tables may hold it as a real item.
constexpr uint32_t kFail = 0xDEADBEEFu;  // stands for "false" in the tables

// Position 3 holds the end value, which is no item, so asking for it fails. The same value stops a
// forward step from 30 and is not found when used as the starting item.
TEST_F(BrowseOrderTest, ByMapValues) {
  WriteRaw(LE({10, 20, 30, kEnd}));
  CVRDictionary dic("T", "C", 1, dir_);
  dic.navigationMode = kNavigateByDivMap;
  EXPECT_EQ(dic.GetItemCount(), 3u);

  struct Case {
    const char* op;
    uint32_t arg, want;
  } cases[] = {
      {"at", 0, 10},   {"at", 1, 20},     {"at", 2, 30},     {"at", 3, kFail},
      {"next", 10, 20}, {"next", 30, kFail}, {"next", 99, kFail},
      {"prev", 20, 10}, {"prev", 10, kFail}, {"prev", kEnd, kFail}, {"prev", 30, 20},
  };
  for (const Case& c : cases) {
    uint32_t out = kFail;
    std::string op = c.op;
    bool ok = op == "at" ? dic.GetItemAt(c.arg, &out)
              : op == "next" ? dic.GetNextItem(c.arg, &out)
                             : dic.GetPrevItem(c.arg, &out);
    EXPECT_EQ(ok, c.want != kFail) << op << " " << c.arg;
    EXPECT_EQ(out, c.want) << op << " " << c.arg;
  }
  // The image holds the end value too: four values of 4 bytes, though only three are items.
  EXPECT_EQ(dic.divMapSize, 16u);
}

// In this mode the stored values serve only for the count, and items are the numbers 0 to 2.
// Stepping on from 0xFFFFFFFF must fail: a 32-bit sum would wrap to 0, which is below the count of
// 3, and report success.
TEST_F(BrowseOrderTest, ByNumber) {
  WriteRaw(LE({10, 20, 30, kEnd}));
  CVRDictionary dic("T", "C", 1, dir_);
  dic.navigationMode = kNavigateByNumber;
  EXPECT_EQ(dic.GetItemCount(), 3u);
  struct Case {
    const char* op;
    uint32_t arg, want;
  } cases[] = {
      {"at", 2, 2},      {"at", 3, kFail},   {"fwd", 2, kFail}, {"back", 0, kFail},
      {"fwd", 0, 1},     {"back", 2, 1},     {"next", 1, 2},    {"prev", 1, 0},
      {"next", 0xFFFFFFFF, kFail},
  };
  for (const Case& c : cases) {
    uint32_t out = kFail;
    std::string op = c.op;
    bool ok = op == "at"     ? dic.GetItemAt(c.arg, &out)
              : op == "fwd"  ? dic.StepItem(c.arg, false, &out)
              : op == "back" ? dic.StepItem(c.arg, true, &out)
              : op == "next" ? dic.GetNextItem(c.arg, &out)
                             : dic.GetPrevItem(c.arg, &out);
    EXPECT_EQ(ok, c.want != kFail) << op << " " << c.arg;
    EXPECT_EQ(out, c.want) << op << " " << c.arg;
  }
}

// Item 1 spans 20 to 30, so its length is 10. The last item is measured against the end value,
// giving a very large length.
TEST_F(BrowseOrderTest, RangesOfItems) {
  WriteRaw(LE({10, 20, 30, kEnd}));
  uint32_t start = kFail, length = kFail;
  EXPECT_TRUE(ReadDivMapRange(dir_, 1, &start, &length));
  EXPECT_EQ(start, 20u);
  EXPECT_EQ(length, 10u);
  EXPECT_TRUE(ReadDivMapRange(dir_, 2, &start, &length));
  EXPECT_EQ(start, 30u);
  EXPECT_EQ(length, kEnd - 30);
  start = length = kFail;
  // Index 3 needs 8 bytes at offset 12 of a 16-byte file. Index 0x40000000 times 4 is exactly
  // 2^32, which would wrap to offset 0 in 32 bits and return item 0.
  for (uint32_t bad : {3u, 4u, 0x40000000u, 0xFFFFFFFFu}) {
    EXPECT_FALSE(ReadDivMapRange(dir_, bad, &start, &length)) << bad;
  }
  EXPECT_FALSE(ReadDivMapRange(dir_ + "/missing", 0, &start, &length));
  EXPECT_EQ(start, kFail);
  EXPECT_EQ(length, kFail);
}

TEST_F(BrowseOrderTest, WriterSortsAndDeduplicates) {
  std::vector<uint32_t> values = {5, 3, 5, kEnd};
  ASSERT_TRUE(WriteDivMap(dir_, values));
  EXPECT_EQ(values, (std::vector<uint32_t>{3, 5, kEnd}));
  // The explicit length is needed because the expected bytes contain NULs.
  EXPECT_EQ(ReadRaw(), std::string("\x03\0\0\0\x05\0\0\0\xFF\xFF\xFF\xFF", 12));

  std::vector<uint32_t> none;
  // An empty list is a successful write of a zero-length file, which then counts as no items.
  ASSERT_TRUE(WriteDivMap(dir_, none));
  EXPECT_EQ(ReadRaw(), "");
  EXPECT_EQ(Dic(kNavigateByNumber)->GetItemCount(), 0u);
}

TEST_F(BrowseOrderTest, WriterFailureKeepsOldFile) {
  WriteRaw(LE({1, kEnd}));
  // The hook is global, so it is cleared straight after the call and before any check. Left set,
  // it would make later writes fail too.
  platform::g_atomic_write_fault = [](uint64_t) { return true; };
  std::vector<uint32_t> values = {7, 8, kEnd};
  bool ok = WriteDivMap(dir_, values);
  platform::g_atomic_write_fault = nullptr;
  EXPECT_FALSE(ok);
  EXPECT_EQ(ReadRaw(), LE({1, kEnd}));
  EXPECT_EQ(values, (std::vector<uint32_t>{7, 8, kEnd}));

  // This vector starts out of order, so it shows that sorting happens even when the write then
  // fails.
  std::vector<uint32_t> again = {2, 1};
  EXPECT_FALSE(WriteDivMap(dir_ + "/no/such/folder", again));
  EXPECT_EQ(again, (std::vector<uint32_t>{1, 2}));
}

// The count is the number of whole values minus one. Two bytes hold no value and 4 bytes only the
// end value, so both give 0; 18 bytes give 18 / 4 - 1 = 3.
TEST_F(BrowseOrderTest, ShortAndRaggedFiles) {
  struct Case {
    std::string bytes;
    uint32_t count;
    uint32_t firstItem;  // kFail: none
  } cases[] = {
      {"", 0, kFail},
      {std::string("\x01\x02", 2), 0, kFail},
      {LE({9}), 0, kFail},                          // end value only
      {LE({10, 20, 30, kEnd}) + "\x01\x02", 3, 10},  // remainder ignored
  };
  for (const Case& c : cases) {
    WriteRaw(c.bytes);
    for (int32_t mode : {kNavigateByNumber, kNavigateByDivMap}) {
      EXPECT_EQ(Dic(mode)->GetItemCount(), c.count) << c.bytes.size();
    }
    auto dicOwner = Dic(kNavigateByDivMap);
    CVRDictionary& dic = *dicOwner;
    uint32_t out = kFail;
    EXPECT_EQ(dic.GetItemAt(0, &out), c.firstItem != kFail) << c.bytes.size();
    EXPECT_EQ(out, c.firstItem);
    EXPECT_FALSE(dic.GetItemAt(c.count, &out));
    EXPECT_FALSE(dic.GetNextItem(kEnd, &out));
    uint32_t s, l;
    // A range needs two adjacent values, so item 0 has one exactly when the count is above zero.
    EXPECT_EQ(ReadDivMapRange(dir_, 0, &s, &l), c.count > 0);
  }
}

TEST_F(BrowseOrderTest, MissingFileIsRetried) {
  auto dicOwner = Dic(kNavigateByDivMap);
  CVRDictionary& dic = *dicOwner;
  uint32_t out = kFail;
  EXPECT_EQ(dic.GetItemCount(), 0u);
  EXPECT_FALSE(dic.GetItemAt(0, &out));
  EXPECT_FALSE(dic.GetNextItem(0, &out));
  // A failed load must store nothing, since a set image would stop the next lookup from trying the
  // file again.
  EXPECT_EQ(dic.divMapImage, nullptr);

  WriteRaw(LE({4, 6, kEnd}));
  EXPECT_TRUE(dic.GetNextItem(4, &out));
  EXPECT_EQ(out, 6u);

  // Once loaded, the image stays; the count always reads the current file.
  WriteRaw(LE({100, kEnd}));
  // The new file has two values and so one item, yet item 1 below is still answered from the old
  // image, where it is 6.
  EXPECT_EQ(dic.GetItemCount(), 1u);
  EXPECT_TRUE(dic.GetItemAt(1, &out));
  EXPECT_EQ(out, 6u);
}

TEST_F(BrowseOrderTest, WithoutWorkingFolderThereIsNoMap) {
  // A map in the current folder must not be taken for (or replaced as) the
  // map of an object that has no working folder.
  WriteRaw(LE({10, 20, kEnd}));
  const fs::path saved = fs::current_path();
  // Moving into the folder with the map makes a bare file name resolve to a real file, so a lost
  // folder check would be noticed. The current folder belongs to the whole process and is restored
  // before the final checks.
  fs::current_path(dir_);
  auto dic = Dic(kNavigateByDivMap, "");
  uint32_t out = kFail, length = kFail;
  EXPECT_EQ(dic->GetItemCount(), 0u);
  EXPECT_FALSE(dic->GetItemAt(0, &out));
  EXPECT_FALSE(ReadDivMapRange("", 0, &out, &length));
  std::vector<uint32_t> values = {1, kEnd};
  EXPECT_FALSE(WriteDivMap("", values));
  fs::current_path(saved);
  EXPECT_EQ(out, kFail);
  EXPECT_EQ(ReadRaw(), LE({10, 20, kEnd}));
}

TEST_F(BrowseOrderTest, OversizedMapIsNotLoaded) {
  WriteRaw("");
  // 300 MiB is above the 256 MiB limit, and the size is tested before any buffer is allocated.
  fs::resize_file(dir_ + "/divmap.dat", 300ull << 20);  // sparse
  auto dicOwner = Dic(kNavigateByDivMap);
  CVRDictionary& dic = *dicOwner;
  uint32_t out;
  EXPECT_FALSE(dic.GetItemAt(0, &out));
  EXPECT_EQ(dic.divMapImage, nullptr);
}

TEST_F(BrowseOrderTest, WithoutNavigationEverythingThrows) {
  WriteRaw(LE({10, 20, kEnd}));
  auto noneOwner = Dic(kNavigateNone);
  CVRDictionary& none = *noneOwner;
  uint32_t out;
  EXPECT_THROW(none.GetItemCount(), int);
  EXPECT_THROW(none.GetItemAt(0, &out), int);
  EXPECT_THROW(none.GetPrevItem(20, &out), int);
  EXPECT_THROW(none.GetNextItem(10, &out), int);
  // A forward step asks for the count, and it is the count that throws. A backward step only tests
  // for 0.
  EXPECT_THROW(none.StepItem(0, false, &out), int);
  EXPECT_TRUE(none.StepItem(1, true, &out));  // backwards needs no count
  // EXPECT_THROW checks just the type, so the thrown value has to be caught to be compared.
  try {
    none.GetItemCount();
  } catch (int code) {
    EXPECT_EQ(code, 100);
  }

  // An unknown mode refuses item lookups but still counts.
  auto oddOwner = Dic(7);
  CVRDictionary& odd = *oddOwner;
  EXPECT_EQ(odd.GetItemCount(), 2u);
  EXPECT_THROW(odd.GetItemAt(0, &out), int);
  EXPECT_THROW(odd.GetNextItem(10, &out), int);
}

// A reader with a count of its own: the base stepping must ask it.
class OwnCountDic : public CVRDictionary {
 public:
  uint32_t GetItemCount() override { return 5; }
};

TEST_F(BrowseOrderTest, SteppingUsesTheReadersCount) {
  OwnCountDic dic;  // mode 2, no file
  uint32_t out = 0;
  EXPECT_TRUE(dic.StepItem(3, false, &out));
  EXPECT_EQ(out, 4u);
  EXPECT_FALSE(dic.StepItem(4, false, &out));
  dic.navigationMode = kNavigateByNumber;
  EXPECT_TRUE(dic.GetItemAt(4, &out));
  EXPECT_FALSE(dic.GetItemAt(5, &out));
}

// The values are out of order, so lookups use a table sorted by value and then position: (5,0),
// (5,2), (7,3), (9,1). A search for 5 lands on position 0. Fetching item 2 leaves the cursor on
// the second 5, but the cursor is ignored when values repeat; otherwise the next item would be 7
// instead of 9.
TEST_F(BrowseOrderTest, RepeatedValuesFindTheFirst) {
  // Not a file the writer makes, but a damaged one must still give the answers
  // of a scan from the start.
  WriteRaw(LE({5, 9, 5, 7, kEnd}));
  auto dicOwner = Dic(kNavigateByDivMap);
  CVRDictionary& dic = *dicOwner;
  uint32_t out = 0;
  ASSERT_TRUE(dic.GetItemAt(2, &out));
  EXPECT_EQ(out, 5u);
  ASSERT_TRUE(dic.GetNextItem(5, &out));  // first 5 is followed by 9
  EXPECT_EQ(out, 9u);
  ASSERT_TRUE(dic.GetNextItem(9, &out));
  EXPECT_EQ(out, 5u);
  ASSERT_TRUE(dic.GetNextItem(5, &out));
  EXPECT_EQ(out, 9u);
  EXPECT_FALSE(dic.GetPrevItem(5, &out));
  EXPECT_FALSE(dic.GetNextItem(7, &out));
  ASSERT_TRUE(dic.GetPrevItem(7, &out));
  EXPECT_EQ(out, 5u);
}

TEST_F(BrowseOrderTest, UnorderedValuesKeepFileOrder) {
  WriteRaw(LE({30, 10, 20, kEnd}));
  auto dicOwner = Dic(kNavigateByDivMap);
  CVRDictionary& dic = *dicOwner;
  std::vector<uint32_t> walk;
  uint32_t id = 0;
  // The same variable can be input and output because the id is passed by value.
  for (bool ok = dic.GetItemAt(0, &id); ok; ok = dic.GetNextItem(id, &id)) walk.push_back(id);
  EXPECT_EQ(walk, (std::vector<uint32_t>{30, 10, 20}));
  EXPECT_FALSE(dic.GetPrevItem(30, &id));
  ASSERT_TRUE(dic.GetPrevItem(20, &id));
  EXPECT_EQ(id, 10u);
  // The search for 25 lands on the entry for 30, and the comparison after it must reject that.
  EXPECT_FALSE(dic.GetNextItem(25, &id));
}

TEST_F(BrowseOrderTest, WalkAllItemsBothWays) {
  std::vector<uint32_t> ids;
  // Neighbouring ids differ by 8 or 5, so they rise strictly and the writer leaves their order and
  // number unchanged. Loading then takes the sorted path without a separate table.
  for (uint32_t i = 0; i < 5000; ++i) ids.push_back(i * 7 + (i % 3));
  std::vector<uint32_t> values = ids;
  values.push_back(kEnd);
  ASSERT_TRUE(WriteDivMap(dir_, values));
  auto dicOwner = Dic(kNavigateByDivMap);
  CVRDictionary& dic = *dicOwner;

  std::vector<uint32_t> forward;
  uint32_t id = 0;
  for (bool ok = dic.GetItemAt(0, &id); ok; ok = dic.GetNextItem(id, &id)) forward.push_back(id);
  EXPECT_EQ(forward, ids);

  std::vector<uint32_t> backward;
  // The backward walk starts at position 4999 and records each id before stepping, so the first
  // item is included when the step before it fails.
  ASSERT_TRUE(dic.GetItemAt(static_cast<uint32_t>(ids.size() - 1), &id));
  do backward.push_back(id);
  while (dic.GetPrevItem(id, &id));
  EXPECT_EQ(backward, std::vector<uint32_t>(ids.rbegin(), ids.rend()));

  // Jumps away from the walk still find their neighbours.
  for (size_t i : {4000u, 3u, 2500u}) {
    ASSERT_TRUE(dic.GetNextItem(ids[i], &id));
    EXPECT_EQ(id, ids[i + 1]);
    ASSERT_TRUE(dic.GetPrevItem(ids[i], &id));
    EXPECT_EQ(id, ids[i - 1]);
  }
}

}  // namespace
