// The book's working files: the item map ("divmap.dat") and navigation, the
// entry list and headword files, and the division map the index run writes.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "platform/atomic_file.h"
#include "readers/eb/ebxa.h"
#include "tests/fixtures/eb_book.h"
#include "tests/fixtures/escape_text_fixture.h"
#include "tests/support/eb_test_support.h"

namespace {

using namespace eb_fixture;

const std::string kLevel1("\x01\x00", 2);
const std::string kLevel2("\x02\x00", 2);

std::string Records(std::initializer_list<uint32_t> values) {
  std::string s;
  for (uint32_t v : values) s += U32LE(v);
  return s;
}

std::vector<std::pair<uint32_t, uint32_t>> ReadDivisionMap(const fixtures::ScopedTempDir& dir) {
  const std::string bytes = dir.Read("divmap.dat");
  std::vector<std::pair<uint32_t, uint32_t>> items;
  for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
    auto u32 = [&](size_t at) {
      return uint32_t{static_cast<uint8_t>(bytes[at])} | uint32_t{static_cast<uint8_t>(bytes[at + 1])} << 8 |
             uint32_t{static_cast<uint8_t>(bytes[at + 2])} << 16 | uint32_t{static_cast<uint8_t>(bytes[at + 3])} << 24;
    };
    items.push_back({u32(i), u32(i + 4)});
  }
  return items;
}

TEST(EbItemMap, NavigatesTheItems) {
  fixtures::ScopedTempDir dir;
  // 100, 300 (twice: the later end wins), 900, and 4 stray bytes.
  dir.Write("divmap.dat", Records({300, 500, 100, 300, 900, 1000, 300, 700}) + "abcd");
  CEBXA book("t", "c", 1, dir.path());
  EXPECT_EQ(book.GetItemCount(), 3u);
  EXPECT_EQ(book.itemMap[1], (std::pair<uint32_t, uint32_t>{300, 700}));
  uint32_t id = 0;
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(book.GetItemAt(i, &id));
    EXPECT_EQ(id, (std::array<uint32_t, 3>{100, 300, 900})[i]);
  }
  EXPECT_FALSE(book.GetItemAt(3, &id));

  struct Step {
    uint32_t from;
    bool prev;
    uint32_t prevId;
    bool next;
    uint32_t nextId;
    bool before;
  };
  const Step steps[] = {{300, true, 100, true, 900, false}, {250, true, 100, true, 300, true},
                        {100, false, 0, true, 300, false},  {50, false, 0, true, 100, true},
                        {5000, true, 900, false, 0, false}, {900, true, 300, false, 0, false},
                        {0, false, 0, true, 100, true},     {301, true, 300, true, 900, true}};
  for (const Step& s : steps) {
    uint32_t out = 77;
    EXPECT_EQ(book.GetPrevItem(s.from, &out), s.prev) << s.from;
    if (s.prev) {
      EXPECT_EQ(out, s.prevId);
    }
    out = 77;
    EXPECT_EQ(book.GetNextItem(s.from, &out), s.next) << s.from;
    if (s.next) {
      EXPECT_EQ(out, s.nextId);
    }
    EXPECT_EQ(book.IsBeforeNextItemStart(s.from), s.before) << s.from;
  }
  EXPECT_FALSE(book.StepItem(0, true, &id));
  EXPECT_FALSE(book.StepItem(2, false, &id));
  EXPECT_TRUE(book.StepItem(1, false, &id));
  EXPECT_EQ(id, 2u);

  // Entry keys: the item that holds a position.
  uint32_t key = 0, sub = 0;
  book.GetEntryKey(350, &key, &sub);
  EXPECT_EQ(key, 300u);
  EXPECT_EQ(sub, 50u);
  book.GetEntryKey(300, &key, &sub);
  EXPECT_EQ(sub, 0u);
  book.GetEntryKey(9000, &key, &sub);
  EXPECT_EQ(key, 9000u);
  EXPECT_EQ(sub, 0u);
  book.GetEntryKey(40, &key, &sub);
  EXPECT_EQ(key, 100u);
  EXPECT_EQ(sub, 40u - 100u);

  // Read once: a rewritten file is not seen again.
  dir.Write("divmap.dat", "");
  EXPECT_EQ(book.GetItemCount(), 3u);
}

TEST(EbItemMap, WithoutAFileThereAreNoItems) {
  CEBXA book("t", "c", 1, "/nonexistent");
  uint32_t out = 0;
  EXPECT_EQ(book.GetItemCount(), 0u);
  EXPECT_FALSE(book.GetItemAt(0, &out));
  EXPECT_FALSE(book.GetPrevItem(10, &out));
  EXPECT_FALSE(book.GetNextItem(10, &out));
  EXPECT_FALSE(book.IsBeforeNextItemStart(10));
  uint32_t key = 0, sub = 9;
  book.GetEntryKey(1234, &key, &sub);
  EXPECT_EQ(key, 1234u);
  EXPECT_EQ(sub, 0u);
}

TEST(EbEntryFiles, WritesAndReadsTheHeadingRecords) {
  fixtures::ScopedTempDir dir;
  CEBXA book("t", "c", 1, dir.path());
  EXPECT_TRUE(book.MakeEntryFiles({}, dir.path()));  // nothing to write
  EXPECT_FALSE(std::filesystem::exists(dir.Path("entry.dat")));
  const EBPositionMap positions = {{1000, {50}}, {3000, {70, 90, 70}}};
  ASSERT_TRUE(book.MakeEntryFiles(positions, dir.path()));
  EXPECT_EQ(dir.Read("entry.dat"), Records({1000, 0, 3000, 8}));
  EXPECT_EQ(dir.Read("hw.dat"), Records({1, 50, 3, 70, 90, 70}));

  book.LoadEntryList();
  EXPECT_EQ(book.entryList.size(), 2u);
  EXPECT_EQ(book.entryList.at(3000), 8u);
}

TEST(EbEntryFiles, AFailedWriteKeepsTheOldFilesAndSaysSo) {
  fixtures::ScopedTempDir dir;
  CEBXA book("t", "c", 1, dir.path());
  ASSERT_TRUE(book.MakeEntryFiles({{1000, {50}}}, dir.path()));
  const std::string entries = dir.Read("entry.dat");
  platform::g_atomic_write_fault = [](uint64_t n) { return n == 3; };
  EXPECT_FALSE(book.MakeEntryFiles({{1000, {50}}, {3000, {70}}}, dir.path()));
  platform::g_atomic_write_fault = nullptr;
  EXPECT_EQ(dir.Read("entry.dat"), entries);
  EXPECT_FALSE(book.MakeEntryFiles(EBPositionMap{{1, {1}}, {2, {2}}}, dir.Path("missing/folder")));
}

TEST(EbEntryFiles, RawHeadwordsFromTheFilesOrThePlainText) {
  fixtures::ScopedTempDir dir;
  // Body: a heading at offset 0, then entries whose plain text tells the
  // fallback rules apart.
  const std::string heading = Jis("\x8E\xAB\x8F\x91");  // 辞書
  std::string body = heading + Code(0x0A);
  const uint32_t lines = 2048 + static_cast<uint32_t>(body.size());
  body += Code(0x0A) + Code(0x0A) + Code(0x0A) + "abc" + Code(0x0A) + "more" + Code(0x0A);
  const uint32_t empty = 2048 + static_cast<uint32_t>(body.size());
  body += Code(0x0A) + Code(0x0A);
  const uint32_t longLine = 2048 + static_cast<uint32_t>(body.size());
  body += std::string(600, 'x') + Code(0x0A);
  const uint32_t end = 2048 + static_cast<uint32_t>(body.size());
  BookBuilder b;
  b.AddArea(0x00, body);
  auto book = eb_test::OpenBook(dir, b.Build(), "ABC", "Fallback Title");
  dir.Write("divmap.dat", Records({lines, empty, empty, longLine, longLine, end}));
  dir.Write("entry.dat", Records({4000, 0, 5000, 8, 6000, 100}));
  dir.Write("hw.dat", Records({1, 2048, 0}));
  book->LoadEntryList();

  char out[kHeadingBufferSize];
  EXPECT_TRUE(book->GetRawHeadWord(4000, out, sizeof out));
  // A single-byte book: the heading's bytes as they are.
  EXPECT_EQ(std::string(out, heading.size() + 2), heading + escape_fixture::End());
  EXPECT_FALSE(book->GetRawHeadWord(5000, out, sizeof out));  // a count of 0
  EXPECT_EQ(std::string(out, 2), escape_fixture::End());
  EXPECT_FALSE(book->GetRawHeadWord(6000, out, sizeof out));  // past the end of hw.dat
  EXPECT_EQ(std::string(out, 2), escape_fixture::End());

  EXPECT_FALSE(book->GetRawHeadWord(lines + 4, out, sizeof out));
  EXPECT_STREQ(out, "abc");
  EXPECT_FALSE(book->GetRawHeadWord(empty, out, sizeof out));
  EXPECT_STREQ(out, "Fallback Title");
  EXPECT_FALSE(book->GetRawHeadWord(longLine, out, sizeof out));
  EXPECT_EQ(std::string(out), std::string(512, 'x'));
  char tiny[4];
  EXPECT_FALSE(book->GetRawHeadWord(longLine, tiny, sizeof tiny));
  EXPECT_STREQ(tiny, "xxx");

  // A later index run replaces hw.dat (by a rename): the loaded records
  // still read the file they were loaded with, until the next load.
  dir.Write("hw.new", Records({0, 0, 0}));
  std::filesystem::rename(dir.Path("hw.new"), dir.Path("hw.dat"));
  EXPECT_TRUE(book->GetRawHeadWord(4000, out, sizeof out));
  EXPECT_EQ(std::string(out, heading.size()), heading);
  book->LoadEntryList();
  EXPECT_FALSE(book->GetRawHeadWord(4000, out, sizeof out));
}

TEST(EbEntryFiles, ADamagedHeadwordFileGivesNoHeadingsAndNoCrash) {
  fixtures::ScopedTempDir dir;
  const std::string heading = Jis("\x8E\xAB\x8F\x91");  // 辞書
  BookBuilder b;
  b.AddArea(0x00, heading + Code(0x0A));
  const std::string stream = b.Build();
  struct Case {
    const char* name;
    bool present;        // whether hw.dat is there
    std::string records;  // its bytes
    uint32_t offset;     // the one entry's offset
    bool heading;        // whether the entry shows the heading
  };
  const Case cases[] = {
      {"Whole", true, Records({1, 2048}), 0, true},
      {"Missing", false, "", 0, false},
      {"Empty", true, "", 0, false},
      {"CutInTheCount", true, std::string("\x01\x00", 2), 0, false},
      {"CutInTheFirstPosition", true, Records({2}) + std::string("\x00\x08", 2), 0, false},
      {"OffsetPastTheEnd", true, Records({1, 2048}), 4000, false},
      {"OffsetAtTheTopOfTheRange", true, Records({1, 2048}), 0xFFFFFFFF, false},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir.Path("hw.dat"));
    if (c.present) dir.Write("hw.dat", c.records);
    dir.Write("entry.dat", Records({4000, c.offset}));
    auto book = eb_test::OpenBook(dir, stream);
    book->LoadEntryList();
    char out[kHeadingBufferSize];
    EXPECT_EQ(book->GetRawHeadWord(4000, out, sizeof out), c.heading) << c.name;
    // The heading in Shift-JIS, else the end alone.
    const std::string expected = c.heading ? "\x8E\xAB\x8F\x91" + escape_fixture::End() : escape_fixture::End();
    EXPECT_EQ(std::string(out, expected.size()), expected) << c.name;
  }
}

// ---- the division map ----

struct DivisionBook {
  explicit DivisionBook(const std::string& body, bool menu = false, uint32_t type = kBookTypeEbxa) {
    BookBuilder b;
    if (menu) {
      menuStart = (b.NextPage() - 1) * kPage;
      // Two references (one to the body's start, one to page 50), a text end.
      b.AddArea(0x01, Code(0x02) + Code(0x42) + Jis("\x82\xA0") + Code(0x63, BcdAddress(kPage * 3)) + Code(0x0A) +
                          Code(0x42) + Jis("\x82\xA2") + Code(0x63, BcdAddress(kPage * 3 + 40)) + Code(0x03));
    }
    copyrightStart = (b.AddArea(0x02, Code(0x02) + "(c)" + Code(0x03)) - 1) * kPage;
    bodyStart = (b.AddArea(0x00, body) - 1) * kPage;
    bodyEnd = bodyStart + static_cast<uint32_t>((body.size() + kPage - 1) / kPage * kPage);
    book = eb_test::OpenBook(dir, b.Build());
    book->SetBookType(type);
  }
  fixtures::ScopedTempDir dir;
  std::unique_ptr<CEBXA> book;
  uint32_t menuStart = 0, copyrightStart = 0, bodyStart = 0, bodyEnd = 0;
};

TEST(EbDivisionMap, BodyLinesWithKeywordsOfTheFirstLevel) {
  // Line starts: 0, then after each 1F 0A. Keyword level 01 on lines 1, 2
  // (twice) and 4; level 02 on line 3.
  const std::string text = Jis("\x82\xA0");
  std::string body = text + Code(0x0A);
  const uint32_t l1 = static_cast<uint32_t>(body.size());
  body += Code(0x41, kLevel1) + text + Code(0x0A);
  const uint32_t l2 = static_cast<uint32_t>(body.size());
  body += text + Code(0x41, kLevel1) + text + Code(0x41, kLevel1) + Code(0x0A);
  body += Code(0x41, kLevel2) + text + Code(0x0A);
  const uint32_t l4 = static_cast<uint32_t>(body.size());
  body += Code(0x02) + Code(0x41, kLevel1) + text + Code(0x0A);
  body += Code(0x02) + text + Code(0x41, kLevel1) + Code(0x03);
  const uint32_t l5 = static_cast<uint32_t>(body.size()) - 2 - 4 - 2 - 2;
  DivisionBook d(body);
  const DivisionMapResult r = d.book->WriteDivisionMap({{12345, {1}}}, d.dir.path(), 1);
  EXPECT_TRUE(r.items);
  EXPECT_TRUE(r.written);
  const uint32_t s = d.bodyStart;
  EXPECT_EQ(ReadDivisionMap(d.dir),
            (std::vector<std::pair<uint32_t, uint32_t>>{{d.copyrightStart, d.copyrightStart + kPage},
                                                       {s + l1, s + l2},
                                                       {s + l2, s + l4 + 2},
                                                       {s + l4 + 2, s + l5},
                                                       {s + l5, d.bodyEnd}}));
}

// In a double-byte text a code starts at a character's place: a 1F byte
// at an odd place is the second byte of something else and starts no line
// nor keyword.
TEST(EbDivisionMap, CodesAtTheCharactersPlacesOnly) {
  const std::string text = Jis("\x82\xA0");
  for (bool aligned : {true, false}) {
    SCOPED_TRACE(aligned);
    const std::string body = text + Code(0x0A) + (aligned ? "" : "\x21") + Code(0x41, kLevel1) + text + Code(0x0A) +
                             std::string(kPage, '\x21');
    DivisionBook d(body);
    const DivisionMapResult r = d.book->WriteDivisionMap({}, d.dir.path(), 1);
    EXPECT_EQ(r.items, aligned);
  }
}

TEST(EbDivisionMap, IndexPositionsWhenTheBodyGivesNothing) {
  DivisionBook d(std::string(3 * kPage, '\x21'));
  const uint32_t a = d.bodyStart + 10, b = d.bodyStart + 2000, c = d.bodyStart + 5000;
  for (int dividing : {0, 1}) {
    const DivisionMapResult r = d.book->WriteDivisionMap({{a, {1}}, {b, {2}}, {c, {3}}}, d.dir.path(), dividing);
    EXPECT_TRUE(r.items);
    EXPECT_EQ(ReadDivisionMap(d.dir), (std::vector<std::pair<uint32_t, uint32_t>>{
                                          {d.copyrightStart, d.copyrightStart + kPage}, {a, b}, {b, c}, {c, d.bodyEnd}}));
  }
  // A last position outside every area gets no item.
  d.book->WriteDivisionMap({{a, {1}}, {900000, {2}}}, d.dir.path(), 0);
  EXPECT_EQ(ReadDivisionMap(d.dir).back(), (std::pair<uint32_t, uint32_t>{a, 900000}));
}

TEST(EbDivisionMap, MenusAndTheCopyrightPage) {
  std::string body;
  for (int i = 0; i < 3; ++i) body += Code(0x41, kLevel1) + Jis("\x82\xA0") + Code(0x61) + Code(0x0A) + Code(0x0A);
  DivisionBook d(body, true);
  ASSERT_TRUE(d.book->keywordMarked);
  const DivisionMapResult r = d.book->WriteDivisionMap({}, d.dir.path(), 0);
  EXPECT_FALSE(r.items);  // menu and copyright items do not count
  EXPECT_TRUE(r.written);
  const auto items = ReadDivisionMap(d.dir);
  // The menu's text start up to the first reference target, that target
  // up to the next, then the menu's text end up to the next entry.
  ASSERT_GE(items.size(), 3u);
  EXPECT_EQ(items[0].first, d.menuStart);
  EXPECT_EQ(items[1].first, d.copyrightStart);
  EXPECT_EQ(items[1].second, d.copyrightStart + kPage);

  // A reference whose target already starts an item keeps that item's end.
  DivisionBook e(body, true);
  e.book->WriteDivisionMap({{kPage * 3, {1}}, {kPage * 3 + 40, {1}}}, e.dir.path(), 0);
  for (const auto& [start, end] : ReadDivisionMap(e.dir)) {
    if (start == kPage * 3) {
      EXPECT_EQ(end, kPage * 3 + 40);
    }
  }

  // A book with nothing that makes an item: an empty file, false.
  DivisionBook none(std::string(10, '\x21'));
  none.book->indexDirectory = {{0x00, 4, 1, 0}};
  const DivisionMapResult n = none.book->WriteDivisionMap({}, none.dir.path(), 1);
  EXPECT_FALSE(n.items);
  EXPECT_TRUE(n.written);
  EXPECT_EQ(none.dir.Read("divmap.dat"), "");
  EXPECT_FALSE(none.book->WriteDivisionMap({}, none.dir.Path("no/such"), 1).written);
}

// A damaged set may claim a stream far larger than its files, which reads
// as zeros: the body's and the menus' scans end at a step of zeros instead
// of reading (or holding at once) all that is claimed.
TEST(EbDivisionMap, ScansEndAtAStepOfZeros) {
  const std::string line = Code(0x41, kLevel1) + Jis("\x82\xA0") + Code(0x0A);
  for (const bool menu : {false, true}) {
    SCOPED_TRACE(menu);
    DivisionBook d(line + line, menu);
    eb_test::ClaimedSizeReader& stream = eb_test::ClaimSize(*d.book, int64_t{64} << 20);
    for (EBIndex& area : d.book->indexDirectory) area.pageCount = 0x7FFFF;  // 1 GB each
    const DivisionMapResult r = d.book->WriteDivisionMap({}, d.dir.path(), menu ? 0 : 1);
    EXPECT_TRUE(r.written);
    EXPECT_LT(stream.bytesRead, int64_t{2} << 20);
    const auto items = ReadDivisionMap(d.dir);
    ASSERT_FALSE(items.empty());
    if (menu) {
      EXPECT_EQ(items[0].first, d.menuStart);  // the menu's text start was still found
    } else {
      // Both lines of the body, the last one running to the area's claimed end.
      const uint32_t second = d.bodyStart + static_cast<uint32_t>(line.size());
      EXPECT_EQ(items[1], (std::pair<uint32_t, uint32_t>{d.bodyStart, second}));
      EXPECT_EQ(items[2].first, second);
    }
  }
}

TEST(EbDivisionMap, HugeAreasStopWhereTheDataEnds) {
  DivisionBook d(std::string(kPage, '\x21'));
  // A body area of two billion pages behind a file of a few pages.
  d.book->indexDirectory = {{0x00, 3, 0x7FFFFFF0, 0}, {0x01, 2, 0x7FFFFFF0, 0}};
  const DivisionMapResult r = d.book->WriteDivisionMap({}, d.dir.path(), 1);
  EXPECT_TRUE(r.written);
}

}  // namespace
