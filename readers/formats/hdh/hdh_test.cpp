// The HDH book object: set-up over the four file-name kinds and the
// "cx.dll" candidates, the item store, item ids, titles and headwords.
#include "readers/formats/hdh/hdh.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/hdh_test_support.h"
#include "tests/fixtures/sjis_text.h"

namespace {

using fixtures::ToSjis;
using hdh_test::BE32;
using hdh_test::OpenBook;

std::string Text(CHDH& book, uint32_t position) {
  std::string buffer(kHdhItemTextBytes, '\0');
  const uint32_t at[2] = {position, 0};
  buffer.resize(static_cast<size_t>(book.store.ReadText(at, buffer.data(), static_cast<int>(buffer.size()))));
  return buffer;
}

TEST(HdhSetUp, KindsAndCandidates) {
  for (int kind = 0; kind < 4; ++kind) {
    for (int candidate = 0; candidate < 3; ++candidate) {
      hdh_fixture::Book fixture = hdh_fixture::SampleBook();
      fixture.kind = kind;
      fixture.cxCandidate = candidate;
      OpenBook b(fixture);
      ASSERT_EQ(b.result, 0) << kind << " " << candidate;
      EXPECT_EQ(Text(*b.book, 1000), fixture.items[1]) << kind << " " << candidate;
      EXPECT_EQ(b.book->store.itemCount(), 3);
    }
  }
}

TEST(HdhSetUp, MissingAndShortFiles) {
  const hdh_fixture::Book fixture = hdh_fixture::SampleBook();
  struct Case {
    const char* file;
    std::string bytes;  // "-" removes the file
    int expected;
  };
  const Case cases[] = {
      {"Title.dat", "-", -1},
      {"Titlez.dat", "-", -1},
      {"Itemloc.dat", "-", -1},
      {"Item.dat", "-", -1},
      {"cx.dll", "-", -1},
      {"sinidx.db", "", -1},                      // an index database that cannot be read
      {"Title.dat", std::string(31, '\0'), -1},   // shorter than its header
      {"Titlez.dat", std::string(3, '\0'), -1},   // shorter than its count
      {"cx.dll", std::string(80000, '\x11'), -2},  // no candidate
      {"cx.dll", hdh_fixture::MakeCxDll(fixture.tables, 2).substr(0, 75216 + 3000), -2},  // the last one cut short
      {"Itemloc.dat", "", 0},                     // no items is still a book
  };
  for (const Case& c : cases) {
    OpenBook b(fixture);
    if (c.bytes == "-") {
      std::filesystem::remove(b.dir.Path(c.file));
    } else {
      b.Replace(c.file, c.bytes);
    }
    b.Open();
    EXPECT_EQ(b.result, c.expected) << c.file << " " << c.bytes.size();
  }
}

TEST(HdhSetUp, NamesFoundWhateverTheirCase) {
  hdh_fixture::Book fixture = hdh_fixture::SampleBook();
  OpenBook b(fixture);
  std::filesystem::rename(b.dir.Path("Title.dat"), b.dir.Path("TITLE.DAT"));
  std::filesystem::rename(b.dir.Path("cx.dll"), b.dir.Path("CX.DLL"));
  b.Open();
  EXPECT_EQ(b.result, 0);
}

TEST(HdhCharacters, SpecialCharacterTable) {
  struct Case {
    uint8_t lead, trail;
    const char* text;  // null: declined
  };
  const Case cases[] = {
      {0x84, 0x40, "/"},          {0x84, 0x42, "i\u0305"},   {0x84, 0x48, "n\u0304"},
      {0x84, 0x60, "\u00C9"},     {0x84, 0x70, "\u00E1"},    {0x84, 0x8A, "\u01D4"},
      {0x84, 0x5A, "\u01D4"},     {0x84, 0x8B, "\u212B"},    {0x84, 0xA3, "c\u0323"},
      {0x84, 0xA5, "\u1E63"},     {0x84, 0xB7, "\u0261"},    {0x84, 0xBE, "\u010C"},
      {0x84, 0x61, nullptr},      {0x84, 0x7F, nullptr},     {0x84, 0xB4, nullptr},
      {0x84, 0x3F, nullptr},      {0x84, 0xBF, nullptr},     {0x83, 0x40, nullptr},
      {0x84, 0x9F, nullptr},
  };
  for (const Case& c : cases) {
    std::string out = "kept";
    EXPECT_EQ(CHDH::ConvertCharacter(c.lead, c.trail, out), c.text != nullptr) << int(c.trail);
    EXPECT_EQ(out, std::string("kept") + (c.text ? c.text : "")) << int(c.trail);
  }
}

// A "Title.dat" of three records whose record table ends at `recordBase`,
// with the item positions 0, 1000 and 2000 in its slots.
std::string TitleFile(uint32_t recordBase, const std::vector<std::string>& titles) {
  std::string header(32, '\0');
  const uint32_t slots = 32 + 10 * static_cast<uint32_t>(titles.size());
  const uint32_t texts = slots + 4 * static_cast<uint32_t>(titles.size());
  header.replace(4, 4, BE32(3));
  header.replace(16, 4, BE32(texts));
  header.replace(24, 4, BE32(recordBase));
  std::string records, positions, text;
  for (size_t i = 0; i < titles.size(); ++i) {
    // Slot offsets are counted from the record base: point them at the slots.
    records += BE32(static_cast<uint32_t>(text.size())) + std::string(2, '\0') +
               BE32(slots + 4 * static_cast<uint32_t>(i) - recordBase);
    positions += BE32(1000 * static_cast<uint32_t>(i));
    text += titles[i] + '\0';
  }
  return header + records + positions + text;
}

TEST(HdhItemIds, ItemIdToPosition) {
  OpenBook b(hdh_fixture::SampleBook());
  ASSERT_EQ(b.result, 0);
  CHDH& book = *b.book;
  EXPECT_EQ(book.ItemIdToPosition(0x80000000 + 5), 5000u);
  EXPECT_EQ(book.ItemIdToPosition(0xFFFFFFFF), 0x7FFFFFFFu * 1000u);  // 32-bit arithmetic
  EXPECT_EQ(book.ItemIdToPosition(0x800000 + 0x123), 0x123u);
  EXPECT_EQ(book.ItemIdToPosition(0x7FFFFFFF), 0x7F7FFFFFu);
  EXPECT_EQ(book.ItemIdToPosition(1), 1000u);
  EXPECT_EQ(book.ItemIdToPosition(2), 2000u);
  EXPECT_EQ(book.ItemIdToPosition(3), kHdhNoPosition);        // past the record table
  EXPECT_EQ(book.ItemIdToPosition(0x7FFFFF), kHdhNoPosition);  // a title number far past it
}

// A record must lie wholly before the record base and in the file; a
// record that only starts before it (or past the file) leads nowhere.
TEST(HdhItemIds, TitleRecordBounds) {
  const std::vector<std::string> titles = {"A", "B", "C"};
  struct Case {
    uint32_t recordBase;
    uint32_t title;
    uint32_t position;
    const char* heading;
  };
  const Case cases[] = {
      {62, 2, 2000, "C"},                    // the last record ends at the base
      {57, 2, kHdhNoPosition, ""},           // it starts before the base but ends past it
      {52, 2, kHdhNoPosition, ""},           // it starts at the base
      {0xFFFFFF00, 1000, kHdhNoPosition, ""},  // past the end of the file
  };
  for (const Case& c : cases) {
    OpenBook b(hdh_fixture::SampleBook());
    b.Replace("Title.dat", TitleFile(c.recordBase, titles));
    b.Open();
    ASSERT_EQ(b.result, 0);
    EXPECT_EQ(b.book->ItemIdToPosition(c.title), c.position) << c.recordBase;
    std::string heading = "old";
    b.book->GetUTF8HeadWord(c.title, heading);
    EXPECT_EQ(heading, c.heading) << c.recordBase;
  }
}

TEST(HdhHeadwords, TitlesOfTheTitleFile) {
  struct Case {
    std::string title;
    const char* heading;
  };
  const Case cases[] = {
      {"\xF5\x6F\x81\x40" "AB", "AB"},
      {"\x81\x40\x81\x40" "A", "\u3000A"},
      {"\x81\x40\xF5\x6F", "\xF5\x6F"},  // converted below
      {"\x84\x40", "/"},
      {"\x84\x9F", "\u2500"},
      {"\xB1", "\uFF71"},
      {"\xA5", "\u30FB"},
      {"A\x82", "A\uFF42"},
      {ToSjis("辞書 "), "辞書 "},
  };
  std::vector<std::string> titles;
  for (const Case& c : cases) titles.push_back(c.title);
  OpenBook b(hdh_fixture::SampleBook());
  b.Replace("Title.dat", TitleFile(32 + 10 * static_cast<uint32_t>(titles.size()), titles));
  b.Open();
  ASSERT_EQ(b.result, 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string heading;
    b.book->GetUTF8HeadWord(static_cast<uint32_t>(i), heading);
    if (i == 2) {
      // F5 6F after the space is an ordinary user-defined code.
      EXPECT_FALSE(heading.empty());
      continue;
    }
    EXPECT_EQ(heading, cases[i].heading) << i;
  }
}

TEST(HdhHeadwords, BlockIdsTakeTheTitleOfTheItemsText) {
  OpenBook b(hdh_fixture::SampleBook());
  ASSERT_EQ(b.result, 0);
  CHDH& book = *b.book;
  std::string heading;
  book.GetUTF8HeadWord(0x80000000 + 1, heading);
  EXPECT_EQ(heading, "言葉");
  // Not kept as the loaded block: the heading decodes only the title.
  EXPECT_EQ(book.store.loadedBlock(), -1);
  book.GetUTF8HeadWord(0x800000 + 2000, heading);  // a link id
  EXPECT_EQ(heading, "ＡＰＰＬＥ");
  // With the block loaded, the same title from the whole page.
  std::string title, html;
  book.GetHTML(0x80000000, {}, false, 0, title, html);
  EXPECT_EQ(title, "辞書");
  book.GetUTF8HeadWord(0x80000000, heading);
  EXPECT_EQ(heading, "辞書");
  book.GetUTF8HeadWord(0x80000000 + 9, heading);  // no such item
  EXPECT_EQ(heading, "");
}

// Letters that do not repeat in any way the packer could use.
std::string Letters(size_t n) {
  std::string s;
  uint32_t x = 12345;
  while (s.size() < n) {
    x = x * 1103515245u + 12345u;
    s += static_cast<char>('a' + (x >> 16) % 26);
  }
  return s;
}

TEST(HdhHeadwords, TitleOnlyAsFarAsTheFirstPairNeeds) {
  // Titles that the page finds only after a "</TITLE>" that closes none.
  const std::string tail(24, ' ');
  struct Case {
    std::string text;
    const char* title;
  };
  const Case cases[] = {
      {"<TOC><TITLE>x</TITLE></TOC><BODY><TITLE>real</TITLE>" + tail, "real"},
      {"<A REFID=\"1\"><META #I00000001 <TITLE>no</TITLE></A><TITLE>yes</TITLE>" + tail, "yes"},
      {"<TITLE></TITLE>" + tail, "N/A"},
      {"no title at all" + tail, "N/A"},
      {"<TITLE>open" + tail, "N/A"},
      {"</BODY><TITLE>after the body</TITLE>" + tail, "N/A"},
      {"<TITLE>a&b</TITLE>", "a&amp;b"},
      // A title past the first kilobyte of code.
      {Letters(4000) + "<TITLE>far</TITLE>" + tail, "far"},
  };
  hdh_fixture::Book fixture = hdh_fixture::SampleBook();
  fixture.items.clear();
  for (const Case& c : cases) fixture.items.push_back(c.text);
  OpenBook b(fixture);
  ASSERT_EQ(b.result, 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string heading;
    b.book->GetUTF8HeadWord(0x80000000 + static_cast<uint32_t>(i), heading);
    EXPECT_EQ(heading, cases[i].title) << i;
    std::string title, html;
    b.book->GetHTML(0x80000000 + static_cast<uint32_t>(i), {}, false, 0, title, html);
    EXPECT_EQ(title, cases[i].title) << i;
  }
}

TEST(HdhLinks, ResolveLinkAndEntryKey) {
  OpenBook b(hdh_fixture::SampleBook());
  CHDH& book = *b.book;
  struct Case {
    const char* locator;
    uint32_t item;
  };
  const Case cases[] = {
      {"00012000", 8400608}, {"x", 8388608}, {"", 8388608}, {"  +7z", 0x800007},
      {"-1", 0x7FFFFF}, {"99999999999", 0x800000 + 0x7FFFFFFFu}, {"-99999999999", 0x800000 + 0x80000000u},
  };
  for (const Case& c : cases) {
    uint32_t item = 0;
    EXPECT_TRUE(book.ResolveLink(c.locator, &item));
    EXPECT_EQ(item, c.item) << c.locator;
  }
  uint32_t key = 0, sub = 9;
  book.GetEntryKey(0x80000001, &key, &sub);
  EXPECT_EQ(key, 0x80000001u);
  EXPECT_EQ(sub, 0u);
}

// The item store: locator and block bounds, the cache of one block, and
// damaged heads.
TEST(HdhItemStore, LoadBlockBoundsAndCache) {
  OpenBook b(hdh_fixture::SampleBook());
  ASSERT_EQ(b.result, 0);
  CHDHReader& store = b.book->store;
  EXPECT_TRUE(store.LoadBlock(0));
  EXPECT_TRUE(store.LoadBlock(0));
  EXPECT_EQ(store.decodeCount(), 1u);
  EXPECT_TRUE(store.LoadBlock(1));
  EXPECT_TRUE(store.LoadBlock(0));
  EXPECT_EQ(store.decodeCount(), 3u);
  // A failed load keeps the loaded block.
  EXPECT_FALSE(store.LoadBlock(3));
  EXPECT_FALSE(store.LoadBlock(-1));
  EXPECT_EQ(store.loadedBlock(), 0);
  EXPECT_TRUE(store.LoadBlock(0));
  EXPECT_EQ(store.decodeCount(), 3u);
}

TEST(HdhItemStore, DamagedLocatorsAndBlocks) {
  const hdh_fixture::Book fixture = hdh_fixture::SampleBook();
  const std::string packed = hdh_fixture::Pack("<BODY>hello</BODY>", fixture.tables, hdh_fixture::Ring::kItem);
  auto locator = [](uint32_t offset, uint32_t size) { return BE32(offset) + BE32(size) + std::string(8, '\0'); };
  std::string hugeHead = packed;
  hugeHead.replace(2, 4, hdh_test::LE32(0xFFFFFFF0));
  struct Case {
    const char* name;
    std::string itemloc;
    std::string item;
    uint32_t itemCount;  // in Title.dat
    int64_t block;
    int length;  // ReadText's count, -1: the load fails
  };
  const Case cases[] = {
      {"whole", locator(0, static_cast<uint32_t>(packed.size())), packed, 3, 0, 18},
      {"ends at the file end", locator(4, static_cast<uint32_t>(packed.size())), "xxxx" + packed, 3, 0, 18},
      {"one byte past the file", locator(5, static_cast<uint32_t>(packed.size())), "xxxx" + packed, 3, 0, -1},
      {"locator file of 160 bytes", std::string(160, '\0'), packed, 20, 10, -1},
      {"no item count", locator(0, static_cast<uint32_t>(packed.size())), packed, 0, 0, -1},
      {"packed under 6 bytes", locator(0, 5), packed, 3, 0, -1},
      {"offset and size past 32 bits", locator(0xFFFFFFF0, 0x20), packed, 3, 0, -1},
      // The head's size is held to what 4 code bytes can yield.
      {"huge head", locator(0, 10), hugeHead.substr(0, 10), 3, 0, 4 * 480},
      // 16 x n past 32 bits must not wrap to locator 1.
      {"locator past 32 bits", locator(0, static_cast<uint32_t>(packed.size())) + locator(0, 6), packed, 0x10000002,
       0x10000001, -1},
  };
  for (const Case& c : cases) {
    OpenBook b(fixture);
    b.Replace("Itemloc.dat", c.itemloc);
    b.Replace("Item.dat", c.item);
    std::string title = b.dir.Read("Title.dat");
    title.replace(4, 4, BE32(c.itemCount));
    b.Replace("Title.dat", title);
    b.Open();
    ASSERT_EQ(b.result, 0) << c.name;
    EXPECT_EQ(b.book->store.LoadBlock(c.block), c.length >= 0) << c.name;
    if (c.length >= 0) {
      std::vector<char> buffer(kHdhItemTextBytes);
      const uint32_t at[2] = {static_cast<uint32_t>(c.block * 1000), 0};
      EXPECT_EQ(b.book->store.ReadText(at, buffer.data(), static_cast<int>(buffer.size())), c.length) << c.name;
    }
  }
}

TEST(HdhItemStore, ReadTextCapacityAndOffset) {
  hdh_fixture::Book fixture = hdh_fixture::SampleBook();
  fixture.items = {std::string(300000, 'x'), std::string(1200, 'y')};
  OpenBook b(fixture);
  ASSERT_EQ(b.result, 0);
  std::vector<char> buffer(kHdhItemTextBytes);
  const uint32_t first[2] = {0, 0};
  EXPECT_EQ(b.book->store.ReadText(first, buffer.data(), kHdhItemTextBytes), static_cast<int>(kHdhItemTextBytes));
  const uint32_t second[2] = {1999, 0};  // item 1: the remainder plays no part
  EXPECT_EQ(b.book->store.ReadText(second, buffer.data(), kHdhItemTextBytes), 1200);
  const uint32_t offset[2] = {1000, 1000};
  EXPECT_EQ(b.book->store.ReadText(offset, buffer.data(), kHdhItemTextBytes), 200);
  const uint32_t past[2] = {1000, 1200};
  EXPECT_EQ(b.book->store.ReadText(past, buffer.data(), kHdhItemTextBytes), 0);
}

}  // namespace
