// The dump reader: its probe, the page map and page access, the page scan
// of the index run and the index run itself.
#include "readers/formats/wikipedia/wikipedia_dump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "index/index_sink.h"
#include "common/encoding.h"
#include "index/index_files.h"
#include "platform/atomic_file.h"
#include "platform/file.h"
#include "readers/formats/wikipedia/wiki_page_scan.h"
#include "readers/formats/wikipedia/wikipedia_probe.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/fixtures/wiki_dump.h"
#include "tests/support/index_sink_support.h"

namespace {

namespace wiki = fixtures::wiki;
constexpr const char* kCode = "0123456789ABCDEF0123456789ABCDEF";

// A dump and a working folder in a fresh temporary folder.
struct DumpFolder {
  fixtures::ScopedTempDir dir{"wiki"};
  std::string dump;
  std::string work = dir.Path("work");
  std::string index = dir.Path("index");
  DumpFolder() {
    std::filesystem::create_directories(work);
    std::filesystem::create_directories(index);
  }
  void WriteDump(const std::string& bytes) { dump = dir.Write("jawiki-pages-articles.xml", bytes); }
  void WriteMap(const std::string& bytes) { dir.Write("work/divmap.dat", bytes); }
  std::string Map() const { return dir.Read("work/divmap.dat"); }
  CVRWikipediaDump Open() const { return CVRWikipediaDump("Wikipedia", dump, kCode, 9, work); }
};

// The page map of the folder's dump written; titles: the words it added.
bool WritePageMap(const DumpFolder& f, IndexWordMap& titles, WikiPageMapNotes& notes) {
  bool written = false;
  titles = test_support::CollectedWords([&](IndexWordCollector& words) {
    written = CVRWikipediaDump::WritePageMap(f.dump, f.work + "/divmap.dat", words, notes);
  })['f'];
  return written;
}
bool WritePageMap(const DumpFolder& f, IndexWordMap& titles, uint32_t& pages) {
  WikiPageMapNotes notes;
  const bool written = WritePageMap(f, titles, notes);
  pages = notes.pages;
  return written;
}

TEST(DetectWikipediaDump, NamesAndMarkers) {
  fixtures::ScopedTempDir dir("probe");
  const std::string head = wiki::DumpHeader() + std::string(300, ' ');
  const std::string markers = "<mediawiki xmlns=\"http://www.mediawiki.org/xml/export-0.10/\">";
  const struct {
    const char* name;
    std::string bytes;
    bool found;
  } cases[] = {
      {"jawiki-20240101-pages-articles.xml", head, true},
      {"pages-articles.xml", head, true},
      {"jawiki-pages-articles.xml.bz2", head, false},
      {"JAWIKI-PAGES-ARTICLES.XML", head, false},
      {"a-pages-articles.xml", markers + std::string(254 - markers.size(), ' '), false},  // 254 bytes
      {"b-pages-articles.xml", markers + std::string(255 - markers.size(), ' '), true},   // 255 bytes
      {"c-pages-articles.xml", std::string(220, ' ') + markers + std::string(100, ' '), false},  // cut at 255
      {"d-pages-articles.xml", std::string(1, '\0') + markers + std::string(300, ' '), false},
      {"e-pages-articles.xml", "<mediawiki>" + std::string(300, ' '), false},
  };
  for (const auto& c : cases) {
    std::string title = "kept";
    EXPECT_EQ(DetectWikipediaDump(dir.Write(c.name, c.bytes).c_str(), title), c.found) << c.name;
    EXPECT_EQ(title, c.found ? "Wikipedia" : "kept") << c.name;
  }
  std::string title;
  EXPECT_FALSE(DetectWikipediaDump(dir.Path("missing-pages-articles.xml").c_str(), title));
}

TEST(WikipediaPageMap, CountAndPageBounds) {
  DumpFolder f;
  f.WriteDump(std::string(1000, 'x'));
  EXPECT_EQ(f.Open().GetItemCount(), 0u);  // no page map
  f.WriteMap(wiki::PageMapRecord(0, 1) + wiki::PageMapRecord(1, 2) + "x");  // 25 bytes
  EXPECT_EQ(f.Open().GetItemCount(), 2u);

  f.WriteMap(wiki::PageMapRecord(0, 1000) + wiki::PageMapRecord(990, 10) + wiki::PageMapRecord(990, 11) + wiki::PageMapRecord(1001, 0) +
             wiki::PageMapRecord(0, kWikiMaxPageBytes + 1) + wiki::PageMapRecord(~0ull - 4, 8));
  CVRWikipediaDump dump = f.Open();
  ASSERT_EQ(dump.GetItemCount(), 6u);
  const struct {
    uint32_t page;
    uint32_t maxBytes;
    bool read;
    size_t size;
  } cases[] = {
      {0, 0, true, 1000},      {0, 1000, true, 1000}, {0, 5000, true, 1000}, {0, 256, true, 256},
      {1, 0, true, 10},        // ends exactly at the end of the dump
      {2, 0, false, 0},        // one byte longer
      {2, 10, true, 10},       // cut to what the dump holds
      {3, 0, false, 0},        // offset past the end
      {4, 0, false, 0},        // longer than any page that gets an item
      {5, 0, false, 0},        // offset + length past 2^64
      {6, 0, false, 0},        // past the count
  };
  for (const auto& c : cases) {
    std::string out = "kept";
    EXPECT_EQ(dump.ReadPage(c.page, out, c.maxBytes), c.read) << c.page << " " << c.maxBytes;
    EXPECT_EQ(out.size(), c.read ? c.size : 4u) << c.page;
  }
  // A page map cut short: the record is not there.
  f.WriteMap(wiki::PageMapRecord(0, 10) + "short");
  std::string out;
  EXPECT_FALSE(f.Open().ReadPage(1, out, 0));
  // No dump file.
  EXPECT_FALSE(CVRWikipediaDump("W", f.dir.Path("none.xml"), kCode, 9, f.work).ReadPage(0, out, 0));
}

TEST(WikipediaPageMap, Headwords) {
  DumpFolder f;
  const std::string longTitle(300, 'L');
  const std::string farTitle(5000, 'F');
  std::vector<uint64_t> offsets;
  f.WriteDump(wiki::BuildDump({{"AT&T", 0, "x", ""},
                               {longTitle, 0, "x", ""},
                               {farTitle, 0, "x", ""},
                               {"", 0, "x", ""},
                               {std::string(70000, 'G'), 0, "x", ""},
                               {"\xE3\x83\xB4\xE3\x82\xA1\xE3\x82\xA4\xE3\x82\xAA\xE3\x83\xAA\xE3\x83\xB3", 0, "x", ""},
                               {longTitle, 0, "x", ""}},
                              &offsets));
  IndexWordMap titles;
  uint32_t pages = 0;
  ASSERT_TRUE(WritePageMap(f, titles, pages));
  EXPECT_EQ(pages, 6u);  // the fifth title does not end within the title window
  // Each title a word with its item numbers, a repeated one with both.
  EXPECT_EQ(titles, (IndexWordMap{{u"", {3}},
                                  {u"AT&T", {0}},
                                  {std::u16string(5000, u'F'), {2}},
                                  {std::u16string(300, u'L'), {1, 5}},
                                  {u"\u30F4\u30A1\u30A4\u30AA\u30EA\u30F3", {4}}}));
  CVRWikipediaDump dump = f.Open();
  std::string headword;
  dump.GetUTF8HeadWord(0, headword);
  EXPECT_EQ(headword, "AT&T");
  dump.GetUTF8HeadWord(1, headword);
  EXPECT_EQ(headword, longTitle);  // ends past 256 bytes, within 4 KiB
  dump.GetUTF8HeadWord(2, headword);
  EXPECT_EQ(headword, farTitle);  // ends past 4 KiB: read again in the title window
  dump.GetUTF8HeadWord(3, headword);
  EXPECT_EQ(headword, "");
  dump.GetUTF8HeadWord(6, headword);
  EXPECT_EQ(headword, "error");
  // A page whose title is missing.
  f.WriteMap(wiki::PageMapRecord(0, 100));
  CVRWikipediaDump noTitle = f.Open();
  noTitle.GetUTF8HeadWord(0, headword);
  EXPECT_EQ(headword, "error");
}

// The pages the scan finds, as (offset, length, title or "-").
struct Found {
  uint64_t offset;
  uint64_t length;
  std::string title;
  bool operator==(const Found&) const = default;
};
void PrintTo(const Found& f, std::ostream* os) { *os << f.offset << "+" << f.length << " " << f.title; }

std::vector<Found> Scan(const std::string& bytes, size_t chunk = kWikiScanChunk) {
  fixtures::ScopedTempDir dir("scan");
  platform::File file(dir.Write("d.xml", bytes));
  std::vector<Found> found;
  EXPECT_TRUE(ScanWikiPages(file, bytes.size(), kWikiTitleWindow, [&](const WikiPageSpan& p) {
    found.push_back({p.offset, p.length, p.hasTitle ? std::string(p.rawTitle) : "-"});
    return true;
  }, chunk));
  return found;
}

// Bytes of the given size with tags put at the given offsets.
std::string Placed(size_t size, const std::vector<std::pair<size_t, std::string>>& tags) {
  std::string bytes(size, '.');
  for (const auto& [at, tag] : tags) bytes.replace(at, tag.size(), tag);
  return bytes;
}

TEST(WikiPageScan, ChunkBoundariesAndPairing) {
  constexpr size_t C = kWikiScanChunk;
  const struct {
    const char* what;
    std::string bytes;
    std::vector<Found> pages;
  } cases[] = {
      {"one chunk, tags at its ends", Placed(C, {{0, "<page>"}, {C - 7, "</page>"}}), {{0, C, "-"}}},
      {"a start ending the first chunk",
       Placed(C + 100, {{C - 6, "<page><title>t</title>"}, {C + 50, "</page>"}}), {{C - 6, 63, "t"}}},
      {"a start cut by the first chunk's end",
       Placed(C + 100, {{C - 3, "<page>"}, {C + 50, "</page>"}}), {{C - 3, 60, "-"}}},
      {"an end 6 bytes before the chunk's end",
       Placed(C + 1, {{10, "<page>"}, {C - 6, "</page>"}}), {{10, C - 9, "-"}}},
      {"an end 7 bytes before it", Placed(C + 1, {{10, "<page>"}, {C - 7, "</page>"}}), {{10, C - 10, "-"}}},
      {"a title across the boundary",
       Placed(C + 100, {{C - 20, "<page><title>across</title>"}, {C + 30, "</page>"}}), {{C - 20, 57, "across"}}},
      {"two starts, one end", Placed(1000, {{100, "<page>"}, {500, "<page>"}, {900, "</page>"}}), {{100, 807, "-"}}},
      {"the second start pairs with the next end",
       Placed(1000, {{100, "<page>"}, {500, "<page>"}, {600, "</page>"}, {700, "</page>"}}),
       {{100, 507, "-"}, {500, 207, "-"}}},
      {"an end before any start", Placed(1000, {{50, "</page>"}, {100, "<page>"}, {200, "</page>"}}),
       {{100, 107, "-"}}},
      {"a title after its page's end",
       Placed(1000, {{100, "<page>"}, {200, "</page>"}, {300, "<title>x</title>"}}), {{100, 107, "-"}}},
      {"no end", Placed(1000, {{100, "<page>"}}), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Scan(c.bytes), c.pages) << c.what;
  // Small chunks give what one chunk gives.
  const std::string dump = wiki::BuildDump(wiki::SamplePages());
  EXPECT_EQ(Scan(dump, 64), Scan(dump));
  EXPECT_EQ(Scan(dump, 97), Scan(dump));
  // A dump shorter than it was said to be is a failed read.
  fixtures::ScopedTempDir dir("scan");
  platform::File file(dir.Write("d.xml", dump));
  EXPECT_FALSE(ScanWikiPages(file, dump.size() + 10, kWikiTitleWindow, [](const WikiPageSpan&) { return true; }));
}

TEST(WikipediaIndex, PagesTitlesAndNamespaces) {
  DumpFolder f;
  std::vector<uint64_t> offsets;
  std::vector<wiki::Page> pages = {
      {"Wikipedia:a", 4, "x", ""},   {"MediaWiki:b", 8, "x", ""}, {"Portal:c", 100, "x", ""},
      {"ファイル:d.png", 6, "x", ""}, {"カテゴリ:e", 14, "x", ""}, {"テンプレート:f", 10, "x", ""},
      {"ヘルプ:g", 12, "x", ""},     {"Category:h", 14, "x", ""}, {"The Portal:i", 0, "x", ""},
      {"A&B", 0, "x", ""},           {"", 0, "x", ""},            {"A&B", 0, "y", ""},
  };
  f.WriteDump(wiki::BuildDump(pages, &offsets));
  IndexWordMap titles;
  uint32_t count = 0;
  ASSERT_TRUE(WritePageMap(f, titles, count));
  ASSERT_EQ(count, 5u);
  EXPECT_EQ(titles, (IndexWordMap{{u"Category:h", {0}}, {u"The Portal:i", {1}}, {u"A&B", {2, 4}}, {u"", {3}}}));
  // Records: offset and length of each accepted page, in dump order.
  const std::string map = f.Map();
  ASSERT_EQ(map.size(), 60u);
  const size_t accepted[] = {7, 8, 9, 10, 11};
  for (size_t k = 0; k < 5; ++k) {
    const size_t page = accepted[k];
    const uint64_t length = wiki::PageXml(pages[page], page + 1).size() - 3;  // without indent and line end
    EXPECT_EQ(map.substr(k * 12, 12), wiki::PageMapRecord(offsets[page], static_cast<uint32_t>(length))) << k;
  }
  // A page without its title takes no number.
  std::string dump = wiki::BuildDump({{"a", 0, "x", ""}, {"b", 0, "x", ""}, {"c", 0, "x", ""}});
  dump.replace(dump.find("<title>b</title>"), 16, "<titl>b</titl>!!");
  f.WriteDump(dump);
  ASSERT_TRUE(WritePageMap(f, titles, count));
  EXPECT_EQ(titles, (IndexWordMap{{u"a", {0}}, {u"c", {1}}}));
}

TEST(WikipediaIndex, RunsCountsAndFailures) {
  DumpFolder f;
  f.WriteDump(wiki::BuildDump(wiki::SamplePages()));
  CVRWikipediaDump before = f.Open();  // made before any index run
  ASSERT_TRUE(MakeIndexNow(before, f.index));
  EXPECT_EQ(before.GetItemCount(), 6u);  // the count follows the map just written
  const std::string map = f.Map();
  EXPECT_EQ(map.size(), 72u);
  EXPECT_TRUE(std::filesystem::exists(IndexFilePath(f.index, 'f', "_wl")));
  EXPECT_TRUE(std::filesystem::exists(IndexFilePath(f.index, 'b', "_wl")));
  ASSERT_TRUE(MakeIndexNow(before, f.index));
  EXPECT_EQ(f.Map(), map);  // the same map again

  // A map write failing at the Nth write keeps the old map and merges nothing.
  DumpFolder g;
  g.WriteDump(wiki::BuildDump(wiki::SamplePages()));
  g.WriteMap("old map");
  for (uint64_t failAt : {0u, 1u, 3u, 5u}) {
    uint64_t writes = 0;
    platform::g_atomic_write_fault = [&](uint64_t) { return writes++ == failAt; };
    CVRWikipediaDump dump = g.Open();
    EXPECT_FALSE(MakeIndexNow(dump, g.index)) << failAt;
    platform::g_atomic_write_fault = nullptr;
    EXPECT_EQ(g.Map(), "old map") << failAt;
    EXPECT_FALSE(std::filesystem::exists(IndexFilePath(g.index, 'f', "_wl"))) << failAt;
    EXPECT_EQ(dump.GetItemCount(), 0u);
  }

  // An empty or missing dump: false, the old map kept.
  g.WriteDump("");
  CVRWikipediaDump empty = g.Open();
  EXPECT_FALSE(MakeIndexNow(empty, g.index));
  std::filesystem::remove(g.dump);
  CVRWikipediaDump missing = g.Open();
  EXPECT_FALSE(MakeIndexNow(missing, g.index));
  EXPECT_EQ(g.Map(), "old map");
}

TEST(WikipediaIndex, APageOver64MiBGetsNoItem) {
  DumpFolder f;
  {
    std::ofstream out(f.dir.Path("jawiki-pages-articles.xml"), std::ios::binary);
    out << wiki::DumpHeader() << wiki::PageXml({"small", 0, "x", ""}, 1);
    out << "<page><title>huge</title><text>";
    const std::string block(1 << 20, 'x');
    for (int k = 0; k < 65; ++k) out << block;
    out << "</text></page>\n" << wiki::PageXml({"after", 0, "x", ""}, 3) << wiki::DumpFooter();
  }
  f.dump = f.dir.Path("jawiki-pages-articles.xml");
  IndexWordMap titles;
  WikiPageMapNotes notes;
  ASSERT_TRUE(WritePageMap(f, titles, notes));
  EXPECT_EQ(titles, (IndexWordMap{{u"small", {0}}, {u"after", {1}}}));
  EXPECT_EQ(notes.pages, 2u);
  EXPECT_EQ(notes.oversized, 1u);
  EXPECT_EQ(notes.oversizedTitles, std::vector<std::string>{"huge"});
  std::string page;
  EXPECT_TRUE(f.Open().ReadPage(1, page, 0));
  EXPECT_TRUE(page.starts_with("<page>\n    <title>after</title>"));
}

// What an index run leaves out is said beside the built dump: the last
// page of a dump that ends inside it (a copy cut short), and the pages
// longer than the limit, by number and first titles. (A dump cut right
// after a page's end shows nothing amiss.)
TEST(WikipediaIndex, WhatTheIndexLeavesOutIsSaid) {
  const std::string whole = wiki::BuildDump(wiki::SamplePages());
  const size_t last = whole.find("<page>\n    <title>Category:Cities</title>");
  ASSERT_NE(last, std::string::npos);
  // A page of this text is over 1,000 bytes long, one of "x" well under it.
  const std::string big(1500, 'x');
  std::vector<uint64_t> at;
  const std::string fourBig = wiki::BuildDump(
      {{"A", 0, big, ""}, {"B", 0, big, ""}, {"C", 0, big, ""}, {"D", 0, big, ""}, {"e", 0, "x", ""}}, &at);
  const struct {
    const char* what;
    std::string bytes;
    uint32_t limit;
    uint32_t items;
    bool cutShort;
    std::string leftOut;
  } cases[] = {
      {"whole", whole, kWikiMaxPageBytes, 6, false, ""},
      {"cut inside the last page's text", whole.substr(0, last + 90), kWikiMaxPageBytes, 5, true, ""},
      {"cut inside its title", whole.substr(0, last + 20), kWikiMaxPageBytes, 5, true, ""},
      {"cut inside its start tag", whole.substr(0, last + 3), kWikiMaxPageBytes, 5, false, ""},
      {"cut right after a page", whole.substr(0, last), kWikiMaxPageBytes, 5, false, ""},
      {"a page over the limit",
       wiki::BuildDump({{"before", 0, "x", ""}, {"Long & wide", 0, big, ""}, {"after", 0, "x", ""}}), 1000, 2, false,
       "1000バイトを超えるページ1件：Long & wide"},
      {"four over it, the dump cut inside the next", fourBig.substr(0, at[4] + 40), 1000, 0, true,
       "1000バイトを超えるページ4件：A、B、Cほか"},
      {"over it in a skipped namespace", wiki::BuildDump({{"テンプレート:大", 10, big, ""}, {"e", 0, "x", ""}}), 1000,
       1, false, ""},
      {"a long title cut", wiki::BuildDump({{std::string(60 * 3, 'a') + "\xF0\x9F\x98\x80", 0, big, ""}}), 1000, 0,
       false, "1000バイトを超えるページ1件：" + std::string(50, 'a') + "…"},
      {"a character outside the BMP not cut apart",
       wiki::BuildDump({{std::string(49, 'a') + "\xF0\x9F\x98\x80" + "b", 0, big, ""}}), 1000, 0, false,
       "1000バイトを超えるページ1件：" + std::string(49, 'a') + "…"},
      {"a whole MiB", wiki::BuildDump({{"大きな記事", 0, std::string(1 << 20, 'x'), ""}}), 1 << 20, 0, false,
       "1MBを超えるページ1件：大きな記事"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DumpFolder f;
    f.WriteDump(c.bytes);
    CVRWikipediaDump dump = f.Open();
    dump.maxPageBytes = c.limit;
    ASSERT_TRUE(MakeIndexNow(dump, f.index));
    EXPECT_EQ(dump.GetItemCount(), c.items);
    const IndexShortfall shortfall = dump.GetIndexShortfall();
    EXPECT_EQ(shortfall.cutShort, c.cutShort);
    EXPECT_EQ(shortfall.leftOut, c.leftOut);
  }
}

}  // namespace
