// The book model: index directory, positions and addresses, search modes,
// set-up.
#include "readers/eb/ebxa.h"

#include <gtest/gtest.h>

#include "readers/eb/sebxa_reader.h"
#include "tests/fixtures/eb_book.h"
#include "tests/fixtures/eb_encoders.h"
#include "tests/support/eb_test_support.h"

namespace {

using namespace eb_fixture;

// A stream with exactly the given directory page and blank pages after it.
std::string StreamWith(const std::vector<Area>& areas, uint32_t pages = 4) {
  std::string s = DirectoryPage(areas);
  // Padding gives an area a real page to lie on: pages count from 1, so page 2 begins at byte
  // 2048, and the default of 4 pages reaches byte 8191.
  s.resize(pages * kPage, '\0');
  return s;
}

TEST(EbPositions, BcdAddressesAndLocators) {
  const unsigned char a[] = {0x00, 0x00, 0x01, 0x23};
  const unsigned char b[] = {0x12, 0x34};
  EXPECT_EQ(BcdToInt(a, 4), 123u);
  EXPECT_EQ(BcdToInt(b, 2), 1234u);
  const unsigned char odd[] = {0x1A};  // nibbles above 9 count at their value
  // The high nibble gives 1 * 10 and the low nibble adds 10, so the sum is 20.
  EXPECT_EQ(BcdToInt(odd, 1), 20u);

  CEBXA book("t", "c", 1, "/nonexistent");
  uint32_t position = 0;
  // The first eight digits are the page (12) and the last four the offset (10). Pages count from
  // 1, which makes the position 11 * 2048 + 10 = 22538.
  EXPECT_TRUE(book.ResolveLink("000000120010", &position));
  EXPECT_EQ(position, (12u - 1) * 2048 + 10);
  EXPECT_TRUE(book.ResolveLink("zz", &position));  // never fails
  EXPECT_TRUE(book.ResolveLink(nullptr, &position));

  int32_t tp[2];
  // The way back: tp[0] is the page counted from 1 and tp[1] the offset in it. 2048 is the first
  // byte of page 2, and 2047 the last byte of page 1.
  book.EntryToPosition(2048, tp);
  EXPECT_EQ(tp[0], 2);
  EXPECT_EQ(tp[1], 0);
  book.EntryToPosition(2047, tp);
  EXPECT_EQ(tp[0], 1);
  EXPECT_EQ(tp[1], 2047);
}

// Leading spaces and a "0x" prefix are accepted, reading stops at the first character that is no
// hex digit, and text without digits gives 0. A value too large stops at 0x7FFFFFFF, even where
// long has 64 bits.
TEST(EbPositions, HexLikeTheCLibrary) {
  EXPECT_EQ(ParseHexLong("3042"), 0x3042);
  EXPECT_EQ(ParseHexLong("  1f;"), 0x1F);
  EXPECT_EQ(ParseHexLong("0x41"), 0x41);
  EXPECT_EQ(ParseHexLong("xyz"), 0);
  EXPECT_EQ(ParseHexLong(""), 0);
  EXPECT_EQ(ParseHexLong("FFFFFFFFFF"), 0x7FFFFFFF);
  EXPECT_EQ(ParseHexLong("-10"), -16);
}

TEST(EbIndexDirectory, ReadsEntriesSkipsEmptyAreasAndFindsPositions) {
  fixtures::ScopedTempDir dir;
  // Each area is id, start page, page count and extra value. The middle one has a page count of 0,
  // so the list gets two entries while the count byte stays 3.
  std::string s = StreamWith({{0x00, 2, 2, 7}, {0x90, 4, 0, 0}, {0x90, 4, 1, 0}});
  auto book = eb_test::OpenBook(dir, s);
  ASSERT_EQ(book->indexDirectory.size(), 2u);
  EXPECT_EQ(book->indexDirectory[0].extra, 7);
  // The count byte itself is the result.
  CEBXA again("t", "c", 1, dir.path());
  // The text file must be opened before the directory is read; this book reads the file that
  // OpenBook left in the folder.
  again.OpenTextFile("AB", dir.Path("DATA/HONMON"));
  EXPECT_EQ(again.ReadIndexDirectory(), 3);

  // Area 0x21 covers pages 2 to 5 and overlaps the first 0x00 area on pages 2 and 3. Where an id
  // occurs twice, the lookup by id gives the earlier entry.
  const std::vector<EBIndex> d = {{0x21, 2, 4, 0}, {0x00, 2, 2, 0}, {0x00, 6, 1, 0}, {0x22, 10, 1, 0}};
  EXPECT_EQ(FindIndexEntry(d, 0x00), &d[1]);
  EXPECT_EQ(FindIndexEntryByPosition(d, 2048), &d[1]);
  EXPECT_EQ(FindIndexEntryByPosition(d, 3 * 2048 - 1), &d[1]);  // the area's last byte
  EXPECT_EQ(FindIndexEntryByPosition(d, 3 * 2048), nullptr);     // 0x21 holds it, but never counts
  // This is the first byte of page 10, which 0x22 holds, so that area does not count for the
  // lookup either.
  EXPECT_EQ(FindIndexEntryByPosition(d, 9 * 2048), nullptr);
}

TEST(EbIndexDirectory, DamagedPagesGiveWhatFits) {
  fixtures::ScopedTempDir dir;
  // A count of 255 on a page of 127 entries; an empty file; a missing one.
  std::string s = StreamWith({});
  s[1] = static_cast<char>(0xFF);
  // After a 16-byte header, a 2048-byte page has room for (2048 - 16) / 16 = 127 entries. Byte 9
  // of each gives it a length of one page; with 0 it would be skipped as empty.
  for (int i = 0; i < 127; ++i) {
    s[16 + 16 * i] = 0x10;
    s[16 + 16 * i + 9] = 1;
  }
  EXPECT_EQ(eb_test::OpenBook(dir, s)->indexDirectory.size(), 127u);
  EXPECT_TRUE(eb_test::OpenBook(dir, "")->indexDirectory.empty());
  CEBXA missing("t", "c", 1, dir.path());
  missing.OpenTextFile("AB", dir.Path("nothing"));
  missing.SetUpBook();
  EXPECT_TRUE(missing.indexDirectory.empty());
  EXPECT_FALSE(missing.SupportsSearchMode(0));
}

TEST(EbSearchModes, AnswerFromTheDirectory) {
  struct Case {
    std::vector<int> ids;
    uint32_t type;
    std::vector<int> yes, no;
  };
  // Each row gives the directory's ids, the book type, the modes that must be supported and those
  // that must not. Modes in neither list are not checked. The two rows with only 0x21 show that
  // the book type alone can change an answer.
  const Case cases[] = {
      {{0xFF}, kBookTypeEbxa, {0, -2, -6, -100}, {-1, -3, -4, -5, -7, -8, -10}},
      {{0x91, 0x72}, kBookTypeEbxa, {0, -1, -3, -4}, {-5, -6, -7}},
      {{0x80, 0x81, 0x20}, kBookTypeEbxa, {-5, -7, -8}, {-3}},
      {{0x21}, kBookTypeEbxa, {}, {-10}},
      {{0x21}, kBookTypeEpwing, {-10}, {}},
      {{0x02}, kBookTypeNecHdh, {}, {-10, -9}},
      {{0x0E, 0x10}, kBookTypeEbxa, {-9, -11}, {}},
      {{0x10}, kBookTypeEpwing, {-9}, {-11}},
      {{0x00, 0x90}, kBookTypeEbxa, {}, {-12, -13, -16}},  // not keyword-marked
      {{}, kBookTypeEbxa, {}, {0, -99, 5}},
  };
  for (const Case& c : cases) {
    CEBXA book("t", "c", 1, "/nonexistent");
    book.SetBookType(c.type);
    // All areas share page 2, since only their ids matter here.
    for (int id : c.ids) book.indexDirectory.push_back({id, 2, 1, 0});
    for (int m : c.yes) EXPECT_TRUE(book.SupportsSearchMode(m)) << m;
    for (int m : c.no) EXPECT_FALSE(book.SupportsSearchMode(m)) << m;
  }
  // The ids are those of the 0x00 and 0x90 row above, where -12, -13 and -16 were refused; the
  // keyword mark alone turns them on.
  CEBXA marked("t", "c", 1, "/nonexistent");
  marked.indexDirectory = {{0x00, 2, 1, 0}, {0x90, 3, 1, 0}};
  marked.keywordMarked = true;
  for (int m : {-12, -13, -14, -15, -16}) EXPECT_TRUE(marked.SupportsSearchMode(m));
  EXPECT_TRUE(marked.SupportsKeywordIndex() == false);
  CEBXA multi("t", "c", 1, "/nonexistent");
  multi.indexDirectory = {{0xFF, 2, 1, 0}};
  EXPECT_TRUE(multi.SupportsKeywordIndex());
  multi.indexDirectory.push_back({0x01, 3, 1, 0});
  EXPECT_TRUE(multi.HasMenu());
}

TEST(EbSetUp, SingleByteTitlesKeywordMarkAndInlineGraphics) {
  fixtures::ScopedTempDir dir;
  std::string s = StreamWith({{0x00, 2, 2, 0}, {0x11, 4, 1, 0}});
  // Byte 2148 lies in the body area (0x00, pages 2 and 3), where the pair 1F 41 marks the book.
  s[2048 + 100] = 0x1F;
  s[2048 + 101] = 0x41;
  // The bytes 30 21 30 22 are printable ASCII as well, yet count as two JIS codes. "A B!" is also
  // four bytes long, but its space (0x20) cannot be part of a JIS X 0208 code. An empty title is
  // not single-byte.
  for (const auto& [title, single] : std::vector<std::pair<std::string, bool>>{
           {"ABC", true}, {"A B!", true}, {"\x30\x21\x30\x22", false}, {"", false}}) {
    auto book = eb_test::OpenBook(dir, s, title);
    EXPECT_EQ(book->singleByte, single) << title;
    EXPECT_EQ(book->IsShiftJisText(), !single);
    EXPECT_TRUE(book->keywordMarked);
    EXPECT_TRUE(book->skipInlineGraphics);
  }
  // 1F 41 across the page boundary does not mark the book; 0x22 without
  // 0x21 keeps the plain reader.
  std::string t = StreamWith({{0x00, 2, 1, 0}, {0x22, 3, 1, 0}});
  // The body is page 2 alone, bytes 2048 to 4095: 1F is its last byte, and 41 is the first byte of
  // area 0x22.
  t[2048 + 2047] = 0x1F;
  t[4096] = 0x41;
  auto book = eb_test::OpenBook(dir, t);
  EXPECT_FALSE(book->keywordMarked);
  EXPECT_FALSE(book->skipInlineGraphics);
  EXPECT_EQ(dynamic_cast<CSEBXAReader*>(book->pageReader.get()), nullptr);
}

TEST(EbSetUp, SebxaBooksReadThroughTheirReaderWithTheMultiSearchRecords) {
  fixtures::ScopedTempDir dir;
  const SampleBook sample = MakeSampleBook(50);
  // A multi-search page in front of the body.
  BookBuilder b;
  // Byte 1 is the number of entries, and the entries start at byte 16. Each has a record count, a
  // skipped byte and a 30-byte label, followed by its 16-byte records.
  std::string multi(kPage, '\0');
  multi[1] = 2;
  multi[16] = 1;  // the first entry: one record, a label of 10 JIS characters
  multi.replace(18, 20, Jis("\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8\x82\xA9\x82\xAB\x82\xAD\x82\xAF\x82\xB1"));
  // The record holds the id 0x90, start page 9 and a length of one page, padded to 16 bytes.
  multi.replace(48, 16, std::string("\x90\x00", 2) + U32BE(9) + U32BE(1) + std::string(6, '\0'));
  multi[64] = 0;  // the second entry starts at 16 + 32 + 16 and has no records
  multi.replace(66, 3, "XYZ");
  // The order of these calls sets the pages: after the directory on page 1 come 0xFF on page 2,
  // 0x90 on page 3 and the body from page 4.
  b.AddArea(0xFF, multi);
  b.AddArea(0x90, std::string(kPage, 'i'));
  const Body body = MakeBody(SampleEntries(20));
  b.AddArea(0x00, body.bytes);
  const std::string file = EncodeSebxa(b.Build());
  auto book = eb_test::OpenBook(dir, file);
  auto* reader = dynamic_cast<CSEBXAReader*>(book->pageReader.get());
  ASSERT_NE(reader, nullptr);
  EXPECT_TRUE(book->skipInlineGraphics);
  EXPECT_TRUE(book->keywordMarked);
  ASSERT_EQ(book->multiSearch.size(), 1u);
  ASSERT_EQ(book->multiSearch[0].titles.size(), 2u);
  // Ten characters of two bytes each; the ten zero bytes that fill the label are not part of the
  // title.
  EXPECT_EQ(book->multiSearch[0].titles[0].title.size(), 20u);
  EXPECT_EQ(book->multiSearch[0].titles[1].title, "XYZ");
  ASSERT_EQ(book->multiSearch[0].titles[0].indexes.size(), 1u);
  // The reader's table: the directory, then the multi-search record.
  ASSERT_EQ(reader->table().size(), book->indexDirectory.size() + 1);
  EXPECT_EQ(reader->table().back().startPage, 9);
  // The body reads as text.
  std::string got(body.bytes.size(), '\0');
  // Page 4 begins at 3 * 2048. Positions count in the decoded book, not in the encoded file.
  reader->Seek(3 * 2048);
  reader->Read(got.data(), static_cast<int64_t>(got.size()));
  EXPECT_EQ(got, body.bytes);
}

}  // namespace
