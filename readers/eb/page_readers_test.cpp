// Every page reader over the same text stream must give the stream's bytes
// at any offset and length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "common/file_reader.h"
#include "readers/eb/comp_epwing_reader.h"
#include "readers/eb/ebxa.h"
#include "readers/eb/nec_hdh.h"
#include "readers/eb/newss_reader.h"
#include "readers/eb/sebxa_reader.h"
#include "tests/fixtures/eb_book.h"
#include "tests/fixtures/eb_encoders.h"
#include "tests/fixtures/temp_dir.h"

namespace {

using namespace eb_fixture;

const SampleBook& Book() {
  static const SampleBook book = MakeSampleBook(1200);
  return book;
}

// A reader over the sample book's stream and the byte range it serves.
struct Served {
  std::unique_ptr<CFileReader> reader;
  int64_t from = 0;
  int64_t to = 0;
};

struct ReaderKind {
  const char* name;
  std::function<Served(const fixtures::ScopedTempDir&)> make;
};

std::vector<EBIndex> TableOf(std::string_view file) {
  std::vector<EBIndex> table;
  for (int i = 0; i < static_cast<uint8_t>(file[1]); ++i) {
    const auto* e = reinterpret_cast<const uint8_t*>(file.data()) + 16 + 16 * i;
    auto be = [](const uint8_t* p) { return static_cast<int>(uint32_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3]); };
    table.push_back({e[0], be(e + 2), be(e + 6), be(e + 10)});
  }
  return table;
}

const ReaderKind kKinds[] = {
    {"Plain",
     [](const fixtures::ScopedTempDir& dir) {
       Served s{std::make_unique<CClosingFileReader>(), 0, static_cast<int64_t>(Book().stream.size())};
       s.reader->Open(dir.Write("HONMON", Book().stream).c_str());
       return s;
     }},
    {"Sebxa",
     [](const fixtures::ScopedTempDir& dir) {
       const std::string file = EncodeSebxa(Book().stream);
       auto reader = std::make_unique<CSEBXAReader>();
       reader->Open(dir.Write("HONMON", file).c_str());
       reader->SetTable(TableOf(file));
       // Page 1 is no area: the book reads it before the reader is in place.
       return Served{std::move(reader), kEbPageSize, static_cast<int64_t>(Book().stream.size())};
     }},
    {"CompEpwing",
     [](const fixtures::ScopedTempDir& dir) {
       auto reader = std::make_unique<CCompEPWINGReader>(false);
       reader->Open(dir.Write("HONMON2", EncodeCompEpwing(Book().stream, false)).c_str());
       return Served{std::move(reader), 0, static_cast<int64_t>(Book().stream.size())};
     }},
    {"CompEpwingV6",
     [](const fixtures::ScopedTempDir& dir) {
       auto reader = std::make_unique<CCompEPWINGReader>(true);
       reader->Open(dir.Write("HONMON2", EncodeCompEpwing(Book().stream, true)).c_str());
       return Served{std::move(reader), 0, static_cast<int64_t>(Book().stream.size())};
     }},
    {"NewSS",
     [](const fixtures::ScopedTempDir& dir) {
       std::vector<NewSSFInfo> files;
       for (const NewSSMember& m : EncodeNewSS(Book().stream)) {
         files.push_back({m.id, m.start, m.end, dir.Write("member" + std::to_string(files.size()), m.file)});
       }
       auto reader = std::make_unique<CNewSSReader>();
       reader->SetFiles(files);
       return Served{std::move(reader), 0, static_cast<int64_t>(Book().stream.size())};
     }},
    {"NecHdh",
     [](const fixtures::ScopedTempDir& dir) {
       for (const auto& [path, bytes] : NecHdhFiles(Book().stream)) dir.Write(path.substr(1), bytes);
       return Served{std::make_unique<CNecHDHReader>(dir.path()), kEbPageSize,
                     static_cast<int64_t>(Book().stream.size())};
     }},
};

class SameStream : public testing::TestWithParam<ReaderKind> {};

TEST_P(SameStream, GivesThePlainBytesAtAnyOffsetAndLength) {
  fixtures::ScopedTempDir dir;
  Served s = GetParam().make(dir);
  ASSERT_TRUE(s.reader->IsReady());
  const std::string& stream = Book().stream;

  // Boundaries where a reader changes what it decodes: pages, S-EBXA
  // slices, NewSS blocks and areas; then reads at random.
  std::vector<std::pair<int64_t, int64_t>> reads;
  for (int64_t at : {s.from, s.from + 1, int64_t{2047}, int64_t{2048}, int64_t{4095}, int64_t{32767},
                     int64_t{32768}, int64_t{Book().bodyStart}, int64_t{Book().bodyStart} + 3072,
                     int64_t{Book().bodyStart} + 32760, s.to - 2048, s.to - 1}) {
    for (int64_t length : {int64_t{1}, int64_t{2048}, int64_t{5000}}) reads.push_back({at, length});
  }
  std::mt19937 random(20);
  for (int i = 0; i < 300; ++i) {
    const int64_t at = s.from + static_cast<int64_t>(random() % static_cast<uint64_t>(s.to - s.from));
    reads.push_back({at, 1 + static_cast<int64_t>(random() % (i % 10 == 0 ? 70000 : 6000))});
  }
  reads.push_back({s.from, s.to - s.from});  // everything in one read

  for (auto [at, length] : reads) {
    if (at < s.from || at >= s.to) continue;
    length = std::min(length, s.to - at);
    std::string got(static_cast<size_t>(length), '\x55');
    s.reader->Seek(at);
    s.reader->Read(got.data(), length);
    const std::string want = stream.substr(static_cast<size_t>(at), static_cast<size_t>(length));
    const auto diff = std::mismatch(got.begin(), got.end(), want.begin());
    ASSERT_TRUE(diff.first == got.end()) << "read at " << at << " of " << length << " bytes differs at byte "
                                         << (diff.first - got.begin());
    ASSERT_EQ(s.reader->Tell(), at + length);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryPageReader, SameStream, testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// ---- each reader's own rules and damaged files ----

namespace {

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

TEST(SebxaReader, LzssSlices) {
  unsigned char slice[kSebxaSliceSize];
  const std::string literals = Bytes({0xFF, 1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(LzssDecode(reinterpret_cast<const unsigned char*>(literals.data()), slice, 9), 8);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(slice), 8), literals.substr(1));
  const std::string zeros = Bytes({0x00, 0xEE, 0xF0});
  std::memset(slice, 0x55, sizeof slice);
  EXPECT_EQ(LzssDecode(reinterpret_cast<const unsigned char*>(zeros.data()), slice, 3), 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(slice), 3), std::string(3, '\0'));
  // A reference cut short, and input for far more than one slice.
  const std::string cut = Bytes({0x00, 0xEE});
  EXPECT_EQ(LzssDecode(reinterpret_cast<const unsigned char*>(cut.data()), slice, 2), 0);
  std::string many;
  for (int i = 0; i < 600; ++i) many += Bytes({0x00, 0xEE, 0xFF, 0xEE, 0xFF, 0xEE, 0xFF, 0xEE, 0xFF,
                                               0xEE, 0xFF, 0xEE, 0xFF, 0xEE, 0xFF, 0xEE, 0xFF});
  EXPECT_EQ(LzssDecode(reinterpret_cast<const unsigned char*>(many.data()), slice, static_cast<int>(many.size())),
            kSebxaSliceSize);
}

TEST(SebxaReader, SizeAndDamagedTables) {
  fixtures::ScopedTempDir dir;
  CSEBXAReader reader;
  reader.Open(dir.Write("F", std::string(50 * 2048, '\0')).c_str());
  reader.SetTable({{0x00, 2, 100, 0}, {0x21, 5, 40, 0}, {0x22, 4, 1, 0}});
  EXPECT_EQ(reader.GetSize(), (1 + 100) * 2048);
  // Slice ends that go backwards or far past the file give nothing.
  std::string file(8 * 2048, '\0');
  file.replace(3 * 2048, 12, U32BE(100) + U32BE(50) + U32BE(0xFFFFFFF0));
  CSEBXAReader damaged;
  damaged.Open(dir.Write("G", file).c_str());
  damaged.SetTable({{0x00, 10, 6, 0}, {0x22, 4, 1, 0}, {0x21, 5, 2, 0}});
  std::string buffer(3 * 4096, '\x55');
  damaged.Seek(9 * 2048);
  damaged.Read(buffer.data(), static_cast<int64_t>(buffer.size()));
  EXPECT_EQ(damaged.Tell(), 9 * 2048 + static_cast<int64_t>(buffer.size()));
  // Outside every area: nothing read, the buffer and position kept.
  std::string outside(100, '\x55');
  damaged.Seek(2048 * 40);
  damaged.Read(outside.data(), 100);
  EXPECT_EQ(outside, std::string(100, '\x55'));
  EXPECT_EQ(damaged.Tell(), 2048 * 40);
  // No slice table at all: the body reads nothing.
  damaged.SetTable({{0x00, 10, 6, 0}});
  damaged.Seek(9 * 2048);
  damaged.Read(outside.data(), 100);
  EXPECT_EQ(outside, std::string(100, '\x55'));
}

// A body of five slices whose pages are runs of one letter each, from
// `first` on: slice k holds pages 2k and 2k + 1.
std::string LetterSebxaFile(char first) {
  BookBuilder b;
  std::string body;
  for (int page = 0; page < 10; ++page) body += std::string(kPage, static_cast<char>(first + page));
  b.AddArea(0x00, body);
  return EncodeSebxa(b.Build());
}

TEST(SebxaReader, SlicesReadAgainAreNotDecodedAgain) {
  fixtures::ScopedTempDir dir;
  const std::string file = LetterSebxaFile('a');
  CSEBXAReader reader;
  reader.Open(dir.Write("F", file).c_str());
  reader.SetTable(TableOf(file));
  // The body starts at page 2: body byte n is stream byte 2048 + n.
  auto read = [&](int64_t body, size_t n) {
    std::string bytes(n, '\x55');
    reader.Seek(2048 + body);
    reader.Read(bytes.data(), static_cast<int64_t>(n));
    return bytes;
  };
  EXPECT_EQ(read(0, 3), "aaa");
  EXPECT_EQ(read(2100, 2), "bb");
  EXPECT_EQ(reader.SliceDecodes(), 1u);
  // Across slices 0 and 1: only slice 1 is new.
  EXPECT_EQ(read(4094, 4), "bbcc");
  EXPECT_EQ(reader.SliceDecodes(), 2u);
  // Slices 2 to 4, then slice 0 again: four slices later it is decoded anew.
  EXPECT_EQ(read(8192, 1), "e");
  EXPECT_EQ(read(12288 + 2048, 2), "hh");
  EXPECT_EQ(read(16384, 1), "i");
  EXPECT_EQ(reader.SliceDecodes(), 5u);
  EXPECT_EQ(read(16385, 1), "i");
  EXPECT_EQ(read(1, 2), "aa");
  EXPECT_EQ(reader.SliceDecodes(), 6u);
  // Another file of the same layout (the same table): its own slices, not
  // those of the file before; and again after a Close.
  const std::string other = LetterSebxaFile('p');
  // The directory and the slice-end table are the same.
  ASSERT_EQ(other.substr(0, 2 * kPage), file.substr(0, 2 * kPage));
  reader.Open(dir.Write("G", other).c_str());
  EXPECT_EQ(read(0, 3), "ppp");
  EXPECT_EQ(read(16384, 1), "x");
  reader.Close();
  reader.Open(dir.Write("H", LetterSebxaFile('A')).c_str());
  EXPECT_EQ(read(1, 3), "AAA");
  EXPECT_EQ(read(16384, 1), "I");
}

// A standard-layout file with one page: by default only 0x61 (weight 2)
// and 0x62 (weight 1) have codes: 0 for a, 10 for b, 11 for the end of the
// page.
std::string TinyCompFile(const std::string& record, uint32_t freqLength = 512,
                         const std::vector<std::pair<uint8_t, uint16_t>>& weights = {{0x61, 2}, {0x62, 1}}) {
  std::string freq(512, '\0');
  for (const auto& [value, weight] : weights) freq.replace(2 * value, 2, U16BE(weight));
  const uint32_t table = 20, freqAt = table + 36, recordAt = freqAt + 512;
  std::string group = U32BE(recordAt) + std::string(32, '\0');
  return U32BE(table) + U32BE(36) + U32BE(freqAt) + U32BE(freqLength) + U32BE(0) + group + freq + record;
}

TEST(CompEpwingReader, TheCodeTreeOfTheTable) {
  fixtures::ScopedTempDir dir;
  CCompEPWINGReader reader(false);
  reader.Open(dir.Write("F", TinyCompFile("\x4C")).c_str());
  ASSERT_TRUE(reader.IsReady());
  EXPECT_EQ(reader.GetSize(), 2048);
  std::string page(2048, '\x55');
  reader.Read(page.data(), 2048);
  EXPECT_EQ(page, "aba" + std::string(2045, '\0'));
  // Past the last page: zeros, and the position stays at the end.
  std::string past(10, '\x55');
  reader.Read(past.data(), 10);
  EXPECT_EQ(past, std::string(10, '\0'));
  EXPECT_EQ(reader.Tell(), 2048);
  reader.Seek(-5);
  reader.Read(past.data(), 10);
  EXPECT_EQ(past, std::string(10, '\0'));
  // A page far past the table: zeros, no read of the table.
  reader.Seek(int64_t{1} << 40);
  past.assign(10, '\x55');
  reader.Read(past.data(), 10);
  EXPECT_EQ(past, std::string(10, '\0'));
  // Length 0 copies nothing.
  reader.Seek(1);
  reader.Read(past.data(), 0);
  EXPECT_EQ(reader.Tell(), 1);
}

// Equal weights keep the order that selection with swaps leaves them in,
// which is not the order of the table: with a 1, b 2, c 1, d 2 and the end
// of the page 1, the leaves go b d c a end, so a is 100, b 00, c 11, d 01
// and the end 101 (a stable order, b d a c end, would read this page as
// "cbad").
TEST(CompEpwingReader, EqualWeightsTakeTheSelectionOrder) {
  fixtures::ScopedTempDir dir;
  CCompEPWINGReader reader(false);
  // 100 00 11 01 101, then zero bits.
  reader.Open(dir.Write("F", TinyCompFile("\x86\xD0", 512, {{0x61, 1}, {0x62, 2}, {0x63, 1}, {0x64, 2}})).c_str());
  ASSERT_TRUE(reader.IsReady());
  std::string page(2048, '\x55');
  reader.Read(page.data(), 2048);
  EXPECT_EQ(page.substr(0, 4), "abcd");
  EXPECT_EQ(page.find_first_not_of('\0', 4), std::string::npos);
}

// Pages of one-byte records, codes as in TinyCompFile: "\x4C" reads "aba",
// "\x2C" (0 0 10 11) "aab", "\xB0" (10 11) "b".
std::string PagedCompFile(const std::vector<std::string>& records) {
  std::string freq(512, '\0');
  freq.replace(2 * 0x61, 2, U16BE(2));
  freq.replace(2 * 0x62, 2, U16BE(1));
  const uint32_t table = 20, freqAt = table + 36, recordAt = freqAt + 512;
  std::string group = U32BE(recordAt), data;
  for (const std::string& record : records) {
    group += U16BE(static_cast<uint16_t>(data.size()));
    data += record;
  }
  group.resize(36, '\0');
  return U32BE(table) + U32BE(36) + U32BE(freqAt) + U32BE(512) + U32BE(0) + group + freq + data;
}

TEST(CompEpwingReader, PagesReadAgainAreNotDecodedAgain) {
  fixtures::ScopedTempDir dir;
  CCompEPWINGReader reader(false);
  reader.Open(dir.Write("F", PagedCompFile({"\x4C", "\x2C", "\xB0", "\x4C", "\x2C", "\xB0"})).c_str());
  ASSERT_TRUE(reader.IsReady());
  ASSERT_EQ(reader.GetSize(), 6 * 2048);
  auto read = [&](int64_t at, size_t n) {
    std::string bytes(n, '\x55');
    reader.Seek(at);
    reader.Read(bytes.data(), static_cast<int64_t>(n));
    return bytes;
  };
  EXPECT_EQ(read(0, 4), std::string("aba\0", 4));
  EXPECT_EQ(read(1, 2), "ba");
  EXPECT_EQ(reader.PageDecodes(), 1u);
  // Across pages 0 and 1: only page 1 is new.
  EXPECT_EQ(read(2046, 4), std::string("\0\0aa", 4));
  EXPECT_EQ(reader.PageDecodes(), 2u);
  // Pages 2 to 5, then page 0 again: four pages later it is decoded anew.
  EXPECT_EQ(read(2 * 2048, 2), std::string("b\0", 2));
  EXPECT_EQ(read(3 * 2048, 3), "aba");
  EXPECT_EQ(read(4 * 2048, 3), "aab");
  EXPECT_EQ(read(5 * 2048, 1), "b");
  EXPECT_EQ(reader.PageDecodes(), 6u);
  EXPECT_EQ(read(5 * 2048, 1), "b");
  EXPECT_EQ(read(0, 3), "aba");
  EXPECT_EQ(reader.PageDecodes(), 7u);
  // Another file: its pages, not those of the one before.
  reader.Close();
  reader.Open(dir.Write("G", PagedCompFile({"\x2C"})).c_str());
  ASSERT_TRUE(reader.IsReady());
  EXPECT_EQ(read(0, 3), "aab");
}

// Streams of a few symbols, so that many values share a weight, through
// the encoder's code tree and back: the tree the reader builds from the
// table gives every code the encoder gave, in both layouts.
TEST(CompEpwingReader, StreamsOfManyEqualWeightsReadBack) {
  fixtures::ScopedTempDir dir;
  std::mt19937 random(11);
  for (int round = 0; round < 6; ++round) {
    const int symbols = 3 + round * 7;
    std::string stream(4 * 2048, '\0');
    for (char& c : stream) c = static_cast<char>('A' + random() % symbols);
    for (bool v6 : {false, true}) {
      SCOPED_TRACE(std::to_string(symbols) + (v6 ? " v6" : " v5"));
      CCompEPWINGReader reader(v6);
      reader.Open(dir.Write("S" + std::to_string(round) + (v6 ? "6" : "5"), EncodeCompEpwing(stream, v6)).c_str());
      ASSERT_TRUE(reader.IsReady());
      std::string back(stream.size(), '\x55');
      reader.Read(back.data(), static_cast<int64_t>(back.size()));
      EXPECT_TRUE(back == stream);
    }
  }
}

TEST(CompEpwingReader, DamagedFilesAreRefused) {
  fixtures::ScopedTempDir dir;
  struct Case {
    const char* name;
    std::string file;
    bool ready;
    int64_t size;
  };
  std::string shortTable = TinyCompFile("\x4C");
  shortTable.replace(4, 4, U32BE(35));
  std::string hugeTable = TinyCompFile("\x4C");
  hugeTable.replace(4, 4, U32BE(0x7FFFFFF0));
  std::string manyNodes = TinyCompFile("\x4C");
  manyNodes.replace(12, 4, U32BE(512 + 4 * 20000));
  const Case cases[] = {
      {"ShortPageTable", shortTable, true, 0},
      {"TablePastTheFile", hugeTable, false, 0},
      {"MoreNodesThanIndexesReach", manyNodes, false, 2048},
      {"ShortFrequencyTable", TinyCompFile("\x4C", 100), false, 2048},
      {"NoHeader", "abc", false, -2048},
  };
  for (const Case& c : cases) {
    CCompEPWINGReader reader(false);
    reader.Open(dir.Write(c.name, c.file).c_str());
    EXPECT_EQ(reader.IsReady(), c.ready) << c.name;
    EXPECT_EQ(reader.GetSize(), c.size) << c.name;
    std::string page(3000, '\x55');
    reader.Seek(0);
    reader.Read(page.data(), 3000);  // never more than zeros for what is not there
  }
  // A record longer than a page buffer reads as zeros.
  CCompEPWINGReader reader(false);
  reader.Open(dir.Write("Long", TinyCompFile(std::string(5000, '\x4C'))).c_str());
  ASSERT_TRUE(reader.IsReady());
  std::string page(2048, '\x55');
  reader.Read(page.data(), 2048);
  EXPECT_EQ(page, std::string(2048, '\0'));
  // A second Open on an open reader and a missing file.
  reader.Open(dir.Path("Long").c_str());
  EXPECT_FALSE(reader.IsReady());
  CCompEPWINGReader missing(true);
  missing.Open(dir.Path("none").c_str());
  EXPECT_FALSE(missing.IsReady());
}

std::string NewSSFile(const std::vector<std::string>& blocks) {
  std::string table, records;
  const size_t first = 64 + 4 * blocks.size();
  for (const std::string& b : blocks) {
    table += U32BE(static_cast<uint32_t>(first + records.size()));
    records += b;
  }
  return std::string(64, '\0') + table + records;
}

TEST(NewSSReader, TriplesMembersAndTheIndexPage) {
  fixtures::ScopedTempDir dir;
  const std::string block = U32BE(2) + "\x20" + Bytes({0x00, 0x03, 0x41, 0xFE, 0xF2, 0x42});
  const std::string path = dir.Write("M1", NewSSFile({block}));
  CNewSSReader reader;
  EXPECT_EQ(reader.GetSize(), 0);
  std::string buffer(8, '\x55');
  reader.Read(buffer.data(), 8);
  EXPECT_EQ(buffer, std::string(8, '\x55'));

  reader.SetFiles({{0x00, 4096, 6144, path}, {0x90, 0, 2048, path}, {0x91, 8192, 10240, dir.Path("gone")}});
  EXPECT_EQ(reader.GetSize(), 6144);  // the missing member's file backs nothing
  reader.Seek(4096);
  reader.Read(buffer.data(), 8);
  EXPECT_EQ(buffer, "\x20\x20\x20\x41\x41\x41\x42" + std::string(1, '\0'));

  // The index page: members with a start, each as a directory entry.
  std::string page(2048, '\x55');
  reader.Seek(0);
  reader.Read(page.data(), 2048);
  EXPECT_EQ(page[1], 2);
  EXPECT_EQ(page.substr(16, 10), std::string(2, '\0') + U32BE(3) + U32BE(1));
  EXPECT_EQ(page[32], '\x91');
  EXPECT_EQ(reader.Tell(), 2048);

  // A block whose record is not all there, and a member file that is gone.
  const std::string damaged = dir.Write("M2", NewSSFile({U32BE(1000) + "\x20" + "abc"}));
  reader.SetFiles({{0x00, 2048, 4096, damaged}, {0x01, 4096, 6144, dir.Path("gone")}});
  std::string zeros(4096, '\x55');
  reader.Seek(2048);
  reader.Read(zeros.data(), 4096);
  EXPECT_EQ(zeros, std::string(4096, '\0'));
}

// A block that cannot be read is read from its file once: every later page
// of it gives zeros at no cost, while the good block beside it still reads,
// and a new member list tries again.
TEST(NewSSReader, FailedBlockReadOnce) {
  fixtures::ScopedTempDir dir;
  const std::string good = U32BE(1) + "\x20" + Bytes({0x00, 0x00, 0x47});
  // The second block's record claims far more triples than the file holds.
  const std::string path = dir.Write("M1", NewSSFile({good, U32BE(30000) + "\x20" + "abc"}));
  CNewSSReader reader;
  reader.SetFiles({{0x00, 2048, 2048 + 2 * kNewSSBlockSize, path}});
  std::string page(2048, '\x55');
  for (int pass = 0; pass < 2; ++pass) {
    for (int64_t at = 2048 + kNewSSBlockSize; at < 2048 + 2 * kNewSSBlockSize; at += 2048) {
      page.assign(2048, '\x55');
      reader.Seek(at);
      reader.Read(page.data(), 2048);
      ASSERT_EQ(page, std::string(2048, '\0')) << at;
    }
    reader.Seek(2048);
    reader.Read(page.data(), 2);
    EXPECT_EQ(page.substr(0, 2), "G" + std::string(1, '\0'));
  }
  EXPECT_EQ(reader.BlockReads(), 2u);
  reader.SetFiles({{0x00, 2048, 2048 + 2 * kNewSSBlockSize, path}});
  reader.Seek(2048 + kNewSSBlockSize);
  reader.Read(page.data(), 2048);
  EXPECT_EQ(reader.BlockReads(), 3u);
}

TEST(NecHdhReader, TheFixedLayout) {
  fixtures::ScopedTempDir dir;
  std::vector<std::pair<std::string, std::string>> files;
  for (const char* path : NecHdhMemberPaths()) files.push_back({path, "x"});
  files[0].second = std::string(1400 * 2048, '\0');
  for (size_t i = 0; i < files[0].second.size(); i += 997) files[0].second[i] = static_cast<char>(i / 997);
  files[1].second = "HYOKI" + std::string(5000, 'h');
  files.back().second = std::string(2048 * 14 + 100, 'l');
  for (size_t i = 0; i + 1 < files.size(); ++i) dir.Write(files[i].first.substr(1), files[i].second);
  EXPECT_FALSE(DetectNecHDH(dir.path().c_str()));
  dir.Write(files.back().first.substr(1), files.back().second);
  EXPECT_TRUE(DetectNecHDH(dir.path().c_str()));

  CNecHDHReader reader(dir.path());
  EXPECT_EQ(reader.GetSize(), 578951168);
  std::string buffer(4096, '\x55');
  reader.Read(buffer.data(), 2048);  // page 1 belongs to no member
  EXPECT_EQ(buffer, std::string(4096, '\x55'));
  EXPECT_EQ(reader.Tell(), 0);
  reader.Seek(2048);
  reader.Read(buffer.data(), 2048);
  EXPECT_EQ(buffer.substr(0, 2048), files[0].second.substr(0, 2048));
  EXPECT_EQ(reader.Tell(), 4096);
  // Across two members.
  reader.Seek((1401 - 1) * 2048 + 1024);
  reader.Read(buffer.data(), 4096);
  EXPECT_EQ(buffer.substr(0, 1024), files[0].second.substr(1400 * 2048 - 1024));
  EXPECT_EQ(buffer.substr(1024), files[1].second.substr(0, 3072));
  EXPECT_EQ(reader.Tell(), (1401 - 1) * 2048 + 1024 + 4096);
  // The last member's last page: what is left, then nothing.
  const int64_t last = int64_t{282676 + 14 - 1} * 2048;
  reader.Seek(last);
  reader.Read(buffer.data(), 4096);
  EXPECT_EQ(buffer.substr(0, 100), std::string(100, 'l'));
  EXPECT_EQ(reader.Tell(), last + 2048);
  reader.Seek(-4096);
  reader.Read(buffer.data(), 10);
  EXPECT_EQ(reader.Tell(), -4096);

  CEBXA book("t", "c", 1, dir.path());
  book.SetUpNecHdh(dir.path());
  EXPECT_EQ(book.BookTypeCode, kBookTypeNecHdh);
  EXPECT_TRUE(book.IsShiftJisText());
  ASSERT_EQ(book.indexDirectory.size(), 22u);
  EXPECT_EQ(book.indexDirectory[14].id, 0x00);
  EXPECT_EQ(book.indexDirectory[14].startPage, 155893);
  EXPECT_EQ(book.indexDirectory[1].extra, 0x01455540);
  for (int mode : {-3, -4, -5, -8}) EXPECT_TRUE(book.SupportsSearchMode(mode)) << mode;
  EXPECT_FALSE(book.SupportsSearchMode(-10));  // the copyright mode is for EBXA and EPWING books
  EXPECT_TRUE(book.HasMenu());
}

}  // namespace
