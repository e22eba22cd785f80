// The entry list: records of "entry.dat" in and out of order, repeated and
// merged, found by position; the headings taken from "hw.dat", whole,
// empty or damaged.
#include "readers/eb/eb_entry_list.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tests/fixtures/eb_book.h"

namespace {

using eb_fixture::U32LE;

std::string Records(std::initializer_list<uint32_t> values) {
  std::string s;
  for (uint32_t v : values) s += U32LE(v);
  return s;
}

TEST(EbEntryList, FindsEveryListedPositionAndNoOther) {
  // Positions from 0 to the top of the range, close together and far
  // apart; 4 bytes at the end that make no record.
  const uint32_t listed[] = {0, 1, 2, 100, 2048, 2049, 70000, 0x7FFFFFFF, 0xFFFFFFFE, 0xFFFFFFFF};
  std::string bytes;
  for (uint32_t i = 0; i < std::size(listed); ++i) bytes += Records({listed[i], 8 * i});
  bytes += U32LE(5);
  EbEntryList list;
  list.Add(ByteView(bytes));
  EXPECT_EQ(list.size(), std::size(listed));
  for (uint32_t i = 0; i < std::size(listed); ++i) {
    const EbEntry* e = list.Find(listed[i]);
    ASSERT_NE(e, nullptr) << listed[i];
    EXPECT_EQ(e->text, listed[i]);
    EXPECT_EQ(e->offset, 8 * i);
    EXPECT_FALSE(e->hasHeading);  // until the headings are read
  }
  for (uint32_t absent : {3u, 99u, 101u, 2047u, 2050u, 69999u, 0x80000000u, 0xFFFFFFFDu}) {
    EXPECT_EQ(list.Find(absent), nullptr) << absent;
    EXPECT_EQ(list.count(absent), 0u);
  }
  EXPECT_EQ(list.at(2049), 40u);
  EXPECT_THROW(list.at(3), std::out_of_range);

  EbEntryList empty;
  empty.Add(ByteView(U32LE(7)));
  EXPECT_EQ(empty.size(), 0u);
  EXPECT_EQ(empty.Find(0), nullptr);

  // One entry at the top of the range, one at 0.
  for (uint32_t only : {0xFFFFFFFFu, 0u}) {
    EbEntryList one;
    one.Add(ByteView(Records({only, 12})));
    ASSERT_NE(one.Find(only), nullptr) << only;
    EXPECT_EQ(one.Find(only)->offset, 12u);
    EXPECT_EQ(one.Find(only ^ 1), nullptr);
  }
}

TEST(EbEntryList, ALaterRecordOfAPositionReplacesItsOffset) {
  EbEntryList list;
  // Out of order, 3000 twice: the later offset stays.
  list.Add(ByteView(Records({3000, 8, 1000, 0, 3000, 24, 2000, 16})));
  EXPECT_EQ(list.size(), 3u);
  EXPECT_EQ(list.at(1000), 0u);
  EXPECT_EQ(list.at(2000), 16u);
  EXPECT_EQ(list.at(3000), 24u);
  // A second file: its records join the list and replace the ones of the
  // same position.
  list.Add(ByteView(Records({500, 40, 2000, 48})));
  EXPECT_EQ(list.size(), 4u);
  EXPECT_EQ(list.at(500), 40u);
  EXPECT_EQ(list.at(1000), 0u);
  EXPECT_EQ(list.at(2000), 48u);
  EXPECT_EQ(list.at(3000), 24u);
}

TEST(EbEntryList, HeadingsFromWholeAndDamagedRecords) {
  // hw.dat: at 0 a record of one heading (50), at 8 one of three (70, 90,
  // 70), at 24 a count of 0, at 28 a count of 2 whose first position is
  // cut off by the end of the file.
  const std::string headings = Records({1, 50, 3, 70, 90, 70, 0, 2}) + std::string("\x01\x02", 2);
  struct Case {
    uint32_t text, offset;
    bool hasHeading;
    uint32_t heading;
  };
  const Case cases[] = {
      {1000, 0, true, 50},   {3000, 8, true, 70},          {4000, 24, false, 0},
      {5000, 28, false, 0},  {6000, 34, false, 0},         {7000, 4000, false, 0},
      {8000, 0xFFFFFFFC, false, 0}, {9000, 0xFFFFFFFF, false, 0},
      {9500, 4, true, 3},  // an offset inside a record reads what lies there
  };
  std::string records;
  for (const Case& c : cases) records += Records({c.text, c.offset});
  EbEntryList list;
  list.Add(ByteView(records));
  list.ReadHeadings(ByteView(headings));
  for (const Case& c : cases) {
    const EbEntry* e = list.Find(c.text);
    ASSERT_NE(e, nullptr) << c.text;
    EXPECT_EQ(e->hasHeading, c.hasHeading) << c.text;
    if (c.hasHeading) {
      EXPECT_EQ(e->heading, c.heading) << c.text;
    }
  }
  // Without hw.dat no entry has a heading.
  list.ReadHeadings(ByteView());
  EXPECT_FALSE(list.Find(1000)->hasHeading);
}

}  // namespace
