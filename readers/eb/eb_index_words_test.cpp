// The index words the index run takes from a book's own indexes, and the
// index run's sequence over a generated book.
#include <gtest/gtest.h>

#include <optional>

#include "platform/atomic_file.h"

#include <filesystem>

#include "readers/eb/eb_book_index.h"
#include "index/index_progress.h"
#include "index/index_batch.h"
#include "index/index_sink.h"
#include "readers/eb/ebxa.h"
#include "tests/fixtures/eb_book.h"
#include "tests/fixtures/sjis_text.h"
#include "tests/support/eb_test_support.h"
#include "tests/support/index_sink_support.h"

namespace {

using namespace eb_fixture;
using eb_test::CollectedWords;

std::string JisOf(std::string_view utf8) { return Jis(fixtures::ToSjis(utf8)); }

TEST(EbIndexWords, ForwardAndBackwardKinds) {
  fixtures::ScopedTempDir dir;
  BookBuilder b;
  const std::string kana = JisOf("かな"), katakana = JisOf("カナ"), jisho = JisOf("辞書");
  // 0x90: a group head adds nothing, its members are words of their own;
  // an entry of another kind ends the index.
  b.AddArea(0x90, LeafPage(0xD0, 0,
                           {GroupHead(kana, 2), KindEntry(0xC0, {kana, 20000, 1}), KindEntry(0xC0, {katakana, 21000, 2}),
                            KindEntry(0x00, {jisho, 22000, 3}), KindEntry(0x40, {JisOf("後"), 23000, 4})}));
  b.AddArea(0x91, IndexLeafPage({{kana, 20000, 5}, {jisho, 22000, 6}}));
  auto book = eb_test::OpenBook(dir, b.Build());

  EBPositionMap positions = {{20000, {99}}};
  EXPECT_EQ(CollectedWords(*book, positions, 'f'),
            (IndexWordMap{{u"かな", {20000, 20000}}, {u"カナ", {21000}}, {u"辞書", {22000, 22000}}}));
  EXPECT_EQ(positions, (EBPositionMap{{20000, {99, 1, 5}}, {21000, {2}}, {22000, {3, 6}}}));

  // No end-word index: nothing, and the positions stay.
  EXPECT_TRUE(CollectedWords(*book, positions, 'b').empty());
  EXPECT_EQ(positions.size(), 3u);
  EXPECT_TRUE(CollectedWords(*book, positions, 'x').empty());
}

// The words of a kind as the walk meets them: repeats (the same position
// again, positions out of order), an empty word, words that share their
// first four units, katakana and a long word; each word once, with its text
// positions in walk order.
TEST(EbIndexWords, RepeatedEmptyAndLongWords) {
  fixtures::ScopedTempDir dir;
  BookBuilder b;
  std::string longWord;
  for (int i = 0; i < 20; ++i) longWord += "言葉";
  const std::string jisho = JisOf("辞書");
  b.AddArea(0x91, IndexLeafPage({{jisho, 22000, 3},
                                 {JisOf("かなかなかな"), 20000, 1},
                                 {JisOf("かなかなかに"), 24000, 2},
                                 {"", 25000, 4},
                                 {jisho, 21000, 5},
                                 {JisOf("ヴァイオリン"), 26000, 6},
                                 {jisho, 22000, 7},
                                 {JisOf(longWord), 27000, 8},
                                 {JisOf("かなかな"), 20000, 9}}));
  b.AddArea(0x71, IndexLeafPage({{JisOf("書辞"), 22000, 3}, {JisOf("ンリオイァヴ"), 26000, 6}, {JisOf("書辞"), 21000, 5}}));
  auto book = eb_test::OpenBook(dir, b.Build());

  std::u16string longWide;
  for (int i = 0; i < 20; ++i) longWide += u"言葉";
  EBPositionMap positions;
  EXPECT_EQ(CollectedWords(*book, positions, 'f'), (IndexWordMap{{u"", {25000}},
                                                            {u"かなかな", {20000}},
                                                            {u"かなかなかな", {20000}},
                                                            {u"かなかなかに", {24000}},
                                                            {u"ヴァイオリン", {26000}},
                                                            {u"辞書", {22000, 21000, 22000}},
                                                            {longWide, {27000}}}));
  EXPECT_EQ(CollectedWords(*book, positions, 'b'), (IndexWordMap{{u"ンリオイァヴ", {26000}}, {u"書辞", {22000, 21000}}}));
  EXPECT_EQ(positions, (EBPositionMap{{20000, {1, 9}},
                                      {21000, {5, 5}},
                                      {22000, {3, 7, 3}},
                                      {24000, {2}},
                                      {25000, {4}},
                                      {26000, {6, 6}},
                                      {27000, {8}}}));
}

// A book with a heading list (area 0x04) and a keyword index over it.
struct KeywordBook {
  explicit KeywordBook(const std::vector<std::string>& keywordEntries, const std::string& headingList,
                       std::vector<MultiEntry> multi = {}, const std::string& multiIndex = {}) {
    BookBuilder b;
    headingStart = (b.NextPage() - 1) * kPage;
    b.AddArea(0x04, headingList);
    b.AddArea(0x80, LeafPage(0xD0, 0, keywordEntries));
    if (!multi.empty()) {
      const uint32_t multiPage = b.NextPage();
      for (MultiEntry& m : multi) {
        for (Area& a : m.records) {
          if (a.startPage == 0) a.startPage = multiPage + 1;  // the multi-search word index
        }
      }
      b.AddArea(0xFF, MultiSearchPage(multi));
      b.AddArea(0x05, multiIndex);  // named by the records, not looked up by its id
    }
    // Single-byte, so that the words read as they are written here.
    book = eb_test::OpenBook(dir, b.Build(), "ABC");
  }
  fixtures::ScopedTempDir dir;
  uint32_t headingStart = 0;
  std::unique_ptr<CEBXA> book;
};

TEST(EbIndexWords, KeywordGroupsTakeTheLinesOfTheHeadingList) {
  // The first heading at 0x100 of the list's page, then lines whose newline
  // codes lie in the first page and across the page boundary.
  std::string list(kPage + 100, 'x');
  list.replace(0x100 + 10, 2, "\x1F\x0A");
  list[kPage - 1] = '\x1F';
  list[kPage] = '\x0A';
  const uint32_t listPage = 2;
  const uint32_t first = (listPage - 1) * kPage + 0x100;
  KeywordBook kb({KeywordHead("KEY", 3, first), KeywordMember(30000), KeywordMember(31000), KeywordMember(32000),
                  KindEntry(0x00, {"ONE", 33000, 44})},
                 list);
  ASSERT_EQ(kb.headingStart, (listPage - 1) * kPage);
  IndexWordMap words;
  EBPositionMap positions;
  words = CollectedWords(*kb.book, positions, 'k');
  EXPECT_EQ(words, (IndexWordMap{{u"KEY", {30000, 31000, 32000}}, {u"ONE", {33000}}}));
  EXPECT_EQ(positions[30000], std::vector<uint32_t>{first});
  EXPECT_EQ(positions[31000], std::vector<uint32_t>{first + 12});
  EXPECT_EQ(positions[32000], std::vector<uint32_t>{(listPage - 1) * kPage + kPage + 1});
  EXPECT_EQ(positions[33000], std::vector<uint32_t>{44});

  std::vector<CAddress> headings;
  kb.book->ReadKeywordGroupHeadings(headings, {listPage, 0x100}, 0);
  EXPECT_EQ(headings.size(), 1u);  // the first heading always
}

// A group that claims more members than its heading list has lines, in a
// stream claiming far more than its file: the scan for the lines ends at a
// step of zeros instead of walking all that is claimed.
TEST(EbIndexWords, TheHeadingScanEndsAtAStepOfZeros) {
  std::string list = "a" + Code(0x0A) + "b";
  list.resize(kPage, 'z');
  KeywordBook kb({KeywordHead("KEY", 3, kPage), KeywordMember(30000), KeywordMember(31000), KeywordMember(32000)},
                 list);
  eb_test::ClaimedSizeReader& stream = eb_test::ClaimSize(*kb.book, int64_t{64} << 20);
  for (EBIndex& area : kb.book->indexDirectory) {
    if (area.id == 0x04) area.pageCount = 0x7FFFF;
  }
  std::vector<CAddress> headings;
  kb.book->ReadKeywordGroupHeadings(headings, {2, 0}, 3);
  EXPECT_EQ(headings.size(), 2u);  // the first heading and the list's one other line
  EXPECT_LT(stream.bytesRead, int64_t{2} << 20);
}

TEST(EbIndexWords, ShortGroupsAndMissingHeadings) {
  // A group that claims 3 members but has one: the entry that ends it is
  // indexed like the others. A group of 3 members over a list of 2 lines:
  // the third member has no heading and is left out. A member outside any
  // group ends the keyword index.
  std::string list = "a" + Code(0x0A) + "b";
  list.resize(kPage, 'z');
  KeywordBook kb({KeywordHead("SHORT", 3, kPage), KeywordMember(30000), KindEntry(0x00, {"NEXT", 31000, 7}),
                  KeywordHead("LONG", 3, kPage), KeywordMember(40000), KeywordMember(41000), KeywordMember(42000),
                  KeywordMember(50000), KindEntry(0x00, {"LOST", 51000, 8})},
                 list);
  IndexWordMap words;
  EBPositionMap positions;
  words = CollectedWords(*kb.book, positions, 'k');
  EXPECT_EQ(words, (IndexWordMap{{u"LONG", {40000, 41000}}, {u"NEXT", {31000}}, {u"SHORT", {30000}}}));
  EXPECT_EQ(positions[41000], std::vector<uint32_t>{kPage + 3});
  EXPECT_EQ(positions.count(42000), 0u);
}

TEST(EbIndexWords, KeywordWordsOnPagesWithoutTheGroupBit) {
  // FreePWING writes its keyword index as plain entries on leaf pages of
  // types 0xC0, 0x80 and 0xA0: each entry is a word of its own with its
  // text and heading, and a word may repeat across entries.
  fixtures::ScopedTempDir dir;
  BookBuilder b;
  b.AddArea(0x80, LeafPage(0xC0, 0, {PlainEntry({"APPLE", 30000, 40})}) +
                      LeafPage(0x80, 0, {PlainEntry({"BANANA", 31000, 41}), PlainEntry({"BANANA", 32000, 42})}) +
                      LeafPage(0xA0, 0, {PlainEntry({"CHERRY", 33000, 43})}));
  auto book = eb_test::OpenBook(dir, b.Build(), "ABC");
  IndexWordMap words;
  EBPositionMap positions;
  words = CollectedWords(*book, positions, 'k');
  EXPECT_EQ(words, (IndexWordMap{{u"APPLE", {30000}}, {u"BANANA", {31000, 32000}}, {u"CHERRY", {33000}}}));
  EXPECT_EQ(positions, (EBPositionMap{{30000, {40}}, {31000, {41}}, {32000, {42}}, {33000, {43}}}));
}

TEST(EbIndexWords, MultiSearchWordIndexesWalkedOncePerPage) {
  // Two multi-search entries offer the same 0xA1 index (its page is walked
  // once); one offers only an index the collection does not walk.
  const std::string multiIndex = LeafPage(0xC0, 0, {MultiHead("MULTI", 2), MultiMember(60000, 61), MultiMember(60100, 62),
                                                    KindEntry(0x00, {"SOLO", 60200, 63})});
  KeywordBook kb({}, std::string(kPage, 'x'),
                 {{"first", {{0x01, 0, 1, 0}, {0xA1, 0, 1, 0}}}, {"second", {{0xA1, 0, 1, 0}}},
                  {"third", {{0x05, 9, 1, 0}}}},
                 multiIndex);
  std::vector<const MultiTitle*> listed;
  kb.book->ListMultiSearchEntries(listed);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]->title, "first");

  IndexWordMap words;
  EBPositionMap positions;
  words = CollectedWords(*kb.book, positions, 'k');
  EXPECT_EQ(words, (IndexWordMap{{u"MULTI", {60000, 60100}}, {u"SOLO", {60200}}}));
  EXPECT_EQ(positions[60100], std::vector<uint32_t>{62});
  // The multi-search index is no directory index of the kind.
  words.clear();
  words = CollectedWords(*kb.book, positions, 'f');
  EXPECT_TRUE(words.empty());
}

TEST(EbIndexRun, GeneratedBookGetsWordsDivisionMapAndEntryFiles) {
  fixtures::ScopedTempDir dir;
  const IndexedBook ib = MakeIndexedBook();
  auto book = eb_test::OpenBook(dir, ib.stream);
  const std::string index = dir.Path("index");
  std::filesystem::create_directories(index);
  IndexMergeBatch sink(index);
  ASSERT_TRUE(MakeEbBookIndexes(*book, sink, dir.path(), 0, false));
  ASSERT_TRUE(sink.Flush());
  for (const char* name : {"f_wl", "f_el", "f_wlt", "b_wl", "k_wl"}) {
    EXPECT_TRUE(std::filesystem::exists(dir.Path("index/") + name)) << name;
  }
  for (const char* name : {"divmap.dat", "entry.dat", "hw.dat"}) {
    EXPECT_TRUE(std::filesystem::exists(dir.Path(name))) << name;
  }
  // The words of each kind, as the run collects them.
  IndexWordMap words;
  EBPositionMap positions;
  words = CollectedWords(*book, positions, 'f');
  EXPECT_EQ(words.size(), 5u);
  EXPECT_EQ(words[u"APPLE"], std::vector<uint32_t>{ib.entryPositions[2]});
  words = CollectedWords(*book, positions, 'b');
  EXPECT_EQ(words[u"書辞"], std::vector<uint32_t>{ib.entryPositions[0]});
  words = CollectedWords(*book, positions, 'k');
  EXPECT_EQ(words, (IndexWordMap{{u"KEY", {ib.entryPositions[0], ib.entryPositions[1]}}, {u"ONE", {ib.entryPositions[2]}}}));
  // Entry 1's headings: its own (f, b), then the heading list's second line (k).
  book->LoadEntryList();
  char heading[kHeadingBufferSize];
  ASSERT_TRUE(book->GetRawHeadWord(ib.entryPositions[1], heading, sizeof heading));
  EXPECT_EQ(std::string(heading, 4), fixtures::ToSjis("言葉"));
  // Every entry is an item of the division map.
  EXPECT_GE(book->GetItemCount(), ib.entryPositions.size());
}

// A book that browsed its old division map before the run browses the map
// the run wrote.
TEST(EbIndexRun, BrowsingAfterTheRunReadsTheNewMap) {
  fixtures::ScopedTempDir dir;
  const IndexedBook ib = MakeIndexedBook();
  auto book = eb_test::OpenBook(dir, ib.stream);
  dir.Write("divmap.dat", eb_fixture::U32LE(1) + eb_fixture::U32LE(2) + eb_fixture::U32LE(3) + eb_fixture::U32LE(4));
  uint32_t item = 0;
  ASSERT_TRUE(book->GetItemAt(1, &item));
  EXPECT_EQ(item, 3u);
  IndexMergeBatch sink(dir.Path("index"));
  std::filesystem::create_directories(dir.Path("index"));
  ASSERT_TRUE(MakeEbBookIndexes(*book, sink, dir.path(), 0, false));
  ASSERT_TRUE(sink.Flush());
  // The new map's records (start, end), in file order.
  const std::string map = dir.Read("divmap.dat");
  ASSERT_GE(map.size(), 16u);
  auto start = [&](size_t record) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(map[record * 8 + i]);
    return v;
  };
  EXPECT_EQ(book->GetItemCount(), map.size() / 8);
  ASSERT_TRUE(book->GetItemAt(0, &item));
  EXPECT_EQ(item, start(0));
  ASSERT_TRUE(book->GetItemAt(1, &item));
  EXPECT_EQ(item, start(1));
  ASSERT_TRUE(book->GetNextItem(start(0), &item));
  EXPECT_EQ(item, start(1));
  ASSERT_TRUE(book->GetPrevItem(start(1), &item));
  EXPECT_EQ(item, start(0));
}

// A division map that cannot be written fails the run (the old map stays),
// so that the index run does not mark the book built.
TEST(EbIndexRun, FailedDivisionMapFailsTheRun) {
  struct KeepingSink : test_support::WordMapSink {
    bool AddWords(uint32_t, char, const IndexWordMap&) override { return true; }
    bool AddPostings(uint32_t, char, std::unique_ptr<IndexPostingSource>, size_t) override { return true; }
    bool HoldsPostings() const override { return false; }
  };
  fixtures::ScopedTempDir dir;
  const IndexedBook ib = MakeIndexedBook();
  auto book = eb_test::OpenBook(dir, ib.stream);
  KeepingSink sink;
  std::optional<uint64_t> first;  // the map is the run's first atomic write
  platform::g_atomic_write_fault = [&](uint64_t index) {
    if (!first) first = index;
    return index == *first;
  };
  const bool ok = MakeEbBookIndexes(*book, sink, dir.path(), 0, false);
  platform::g_atomic_write_fault = nullptr;
  EXPECT_FALSE(ok);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("divmap.dat")));
  EXPECT_TRUE(std::filesystem::exists(dir.Path("entry.dat")));
  EXPECT_TRUE(MakeEbBookIndexes(*book, sink, dir.path(), 0, false));
}

// A body without keyword lines gives the first division map no item, and
// a book with only backward words gives it no position either: the run
// writes the map again from the backward positions, without a second scan
// of the body.
TEST(EbIndexRun, ABodyWithoutItemsIsScannedOnce) {
  fixtures::ScopedTempDir dir;
  const std::string a = JisOf("あ"), i = JisOf("い");
  // The body at page 2: a text start, two lines, a text end.
  const std::string body = Code(0x02) + a + Code(0x0A) + i + Code(0x0A) + Code(0x03);
  const uint32_t first = kPage + 2, second = kPage + 2 + 4;
  BookBuilder b;
  ASSERT_EQ(b.AddArea(0x00, body), 2u);
  b.AddArea(0x71, IndexLeafPage({{ReversedJis(a), first, first}, {ReversedJis(i), second, second}}));
  auto book = eb_test::OpenBook(dir, b.Build());
  std::filesystem::create_directories(dir.Path("index"));
  IndexMergeBatch sink(dir.Path("index"));
  unsigned steps = 0;  // the body scan's steps and the entry list's records
  IndexProgressCallback = [&](unsigned interval) { steps += interval == 10000; };
  const bool ok = MakeEbBookIndexes(*book, sink, dir.path(), 1, false);
  IndexProgressCallback = nullptr;
  EXPECT_TRUE(ok);
  EXPECT_TRUE(sink.Flush());
  // One step over the body (under 100 pages), one record per position.
  EXPECT_EQ(steps, 1u + 2u);
  // The items are the backward index's positions, the last to the body's end.
  EXPECT_EQ(book->GetItemCount(), 2u);
  uint32_t item = 0;
  ASSERT_TRUE(book->GetItemAt(0, &item));
  EXPECT_EQ(item, first);
  ASSERT_TRUE(book->GetItemAt(1, &item));
  EXPECT_EQ(item, second);
  EXPECT_EQ(book->itemMap[1], (std::pair<uint32_t, uint32_t>{second, 2 * kPage}));
}

}  // namespace
