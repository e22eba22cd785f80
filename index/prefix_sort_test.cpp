// The prefix sort: stable by prefix alone, on short lists and on lists long
// enough for the radix passes.
#include "index/prefix_sort.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Record {
  uint64_t prefix;
  int id;
};

std::vector<int> Ids(const std::vector<Record>& records) {
  std::vector<int> ids;
  for (const Record& r : records) ids.push_back(r.id);
  return ids;
}

TEST(StableSortByPrefix, ShortListKeepsEqualPrefixesInOrder) {
  std::vector<Record> records = {{0x0003000000000000, 0}, {0x0001000200000000, 1}, {0x0003000000000000, 2},
                                 {0x0001000100000000, 3}, {0x0001000200000000, 4}, {0, 5}};
  std::vector<Record> scratch;
  StableSortByPrefix(records, scratch);
  EXPECT_EQ(Ids(records), (std::vector<int>{5, 3, 1, 4, 0, 2}));
}

// Above the radix minimum: the same order rules, every 16-bit digit used.
TEST(StableSortByPrefix, LongListKeepsEqualPrefixesInOrder) {
  const int n = static_cast<int>(kPrefixRadixMinimum) + 4;
  std::vector<Record> records;
  // Prefixes count down in pairs: ids 2k and 2k+1 share one.
  for (int i = 0; i < n; ++i) {
    const uint64_t v = static_cast<uint64_t>(n / 2 - i / 2);
    records.push_back({v << 48 | v << 32 | v << 16 | v, i});
  }
  std::vector<Record> scratch;
  StableSortByPrefix(records, scratch);
  ASSERT_EQ(records.size(), static_cast<size_t>(n));
  EXPECT_EQ(records[0].id, n - 2);
  EXPECT_EQ(records[1].id, n - 1);
  EXPECT_EQ(records[2].id, n - 4);
  EXPECT_EQ(records[n - 2].id, 0);
  EXPECT_EQ(records[n - 1].id, 1);
  for (int i = 0; i + 1 < n; i += 2) ASSERT_EQ(records[i].id + 1, records[i + 1].id) << i;
}

// Words compared four units at a time order as code units do: the first
// differing unit decides wherever it lies (in a group of four or in the
// tail), units above 0x7FFF count as large, a word that starts another
// comes first.
TEST(CompareUnits, OrdersAsCodeUnits) {
  struct Case {
    std::u16string a, b;
    int sign;  // of CompareUnits(a, b)
  };
  const std::vector<Case> cases = {
      {u"", u"", 0},
      {u"", u"A", -1},
      {u"ABCDEFGH", u"ABCDEFGH", 0},
      {u"ABCDEFGHI", u"ABCDEFGH", 1},
      {u"ABCD", u"ABCDE", -1},
      {u"BBCDEFGH", u"ABCDEFGH", 1},    // first unit of the first four
      {u"ABCCEFGH", u"ABCDEFGH", -1},   // last unit of the first four
      {u"ABCDEFGG", u"ABCDEFGH", -1},   // last of the second four
      {u"AZAA", u"BAAA", -1},           // the earlier unit decides, not the later
      {u"ABCDAZAAX", u"ABCDBAAA", -1},  // so too in the second four
      {u"ABCDEFGHIJ", u"ABCDEFGHIK", -1},  // in the tail
      {u"ABCDEFGHIZ", u"ABCDEFGHJA", -1},  // the earlier unit decides
      {u"AAAA￿", u"AAAA", 1},
      {u"語語語語語", u"語語語語誟", -1},
      {u"ＡBCD", u"ABCD", 1},
  };
  for (const Case& c : cases) {
    const int got = CompareUnits(c.a, c.b);
    const int back = CompareUnits(c.b, c.a);
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a.size() << " " << c.b.size();
    EXPECT_EQ((back > 0) - (back < 0), -c.sign);
    EXPECT_EQ(SameUnits(c.a, c.b), c.sign == 0);
  }
  // Views of one text: the shorter first, the same when as long.
  const std::u16string_view text = u"ABCDEFGHIJ";
  EXPECT_LT(CompareUnits(text.substr(0, 9), text), 0);
  EXPECT_GT(CompareUnits(text, text.substr(0, 5)), 0);
  EXPECT_EQ(CompareUnits(text.substr(0, 9), text.substr(0, 9)), 0);
  EXPECT_FALSE(SameUnits(text.substr(0, 9), text));
  EXPECT_TRUE(SameUnits(text.substr(0, 9), text.substr(0, 9)));
}

}  // namespace
