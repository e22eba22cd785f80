#include "readers/idm/idm_archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file.h"
#include "readers/idm/idm_dictionary.h"
#include "tests/fixtures/le_bytes.h"
#include "tests/support/idm_test_support.h"

namespace {

using fixtures::IdmArchivePlan;
using fixtures::IdmField;
using idm_test::IdmInstall;

TEST(IdmConfig, FieldLayoutsFromTheDatSection) {
  const std::string twoFields = "[DAT]\n$TITLE DATA\n$TITLE,OFFSET ULONG\n$CONTENT DATA\n"
                                "$CONTENT,OFFSET ULONG\n\n";
  const struct {
    const char* what;
    std::string config;
    const char* field;
    IdmLayoutStatus status;
    uint32_t offset, width, recordSize;
  } cases[] = {
      {"two ULONG columns", twoFields, "CONTENT", IdmLayoutStatus::kFound, 4, 4, 8},
      {"the first column", twoFields, "TITLE", IdmLayoutStatus::kFound, 0, 4, 8},
      {"an undeclared field", twoFields, "NAME", IdmLayoutStatus::kNotFound, 0, 0, 0},
      {"names are case-sensitive", twoFields, "title", IdmLayoutStatus::kNotFound, 0, 0, 0},
      {"CR LF: no [DAT] line", "[DAT]\r\n$A DATA\r\n$A,OFFSET ULONG\r\n\r\n", "A",
       IdmLayoutStatus::kNotFound, 0, 0, 0},
      {"CR after a width word", "[DAT]\n$A DATA\r\n", "A", IdmLayoutStatus::kMalformed, 0, 0, 0},
      {"a blank after a width word", "[DAT]\n$A DATA \n", "A", IdmLayoutStatus::kMalformed, 0, 0, 0},
      {"malformed whichever field is asked", "[DAT]\n$A DATA\n$B WORD\n", "A",
       IdmLayoutStatus::kMalformed, 0, 0, 0},
      {"declared without an offset column", "[DAT]\n$A DATA\n$B DATA\n$B,OFFSET U24\n", "A",
       IdmLayoutStatus::kFound, 0, 0, 3},
      {"widths of every word", "[DAT]\n$A,OFFSET UBYTE\n$B,OFFSET USHORT\n$C DATA\n$C,OFFSET U24\n"
       "$D,OFFSET ULONG\n", "C", IdmLayoutStatus::kFound, 3, 3, 10},
      {"offset line before the declaration", "[DAT]\n$A,OFFSET USHORT\n$A DATA\n", "A",
       IdmLayoutStatus::kFound, 0, 2, 2},
      {"the section ends at an empty line", "[DAT]\n$A DATA\n$A,OFFSET ULONG\n\n$B,OFFSET ULONG\n",
       "A", IdmLayoutStatus::kFound, 0, 4, 4},
      {"after the section nothing counts", "[DAT]\n$A DATA\n\n$A,OFFSET ULONG\n", "A",
       IdmLayoutStatus::kFound, 0, 0, 0},
      {"other lines change nothing", "x\n$Z ULONG\n[DAT]\ncomment\n[OTHER]\n$A DATA\n$A,OFFSET U24",
       "A", IdmLayoutStatus::kFound, 0, 3, 3},
      {"no [DAT] line", "$A DATA\n$A,OFFSET ULONG\n", "A", IdmLayoutStatus::kNotFound, 0, 0, 0},
      {"a prefix of a longer name", "[DAT]\n$AB DATA\n$AB,OFFSET ULONG\n", "A",
       IdmLayoutStatus::kNotFound, 0, 0, 0},
      {"a line too long ends the reading",
       "[DAT]\n$A DATA\n$A,OFFSET ULONG\n$" + std::string(1100, 'x') + " ULONG\n$B,OFFSET ULONG\n",
       "A", IdmLayoutStatus::kMalformed, 0, 0, 0},
  };
  for (const auto& c : cases) {
    IdmInstall install;
    const std::string folder = install.dir().Path("a.skn/files.skn");
    install.dir().Write("a.skn/files.skn/config.cft", c.config);
    IDM_DAT_FILE_INFO info{.name = c.field, .offset = 9, .width = 9, .recordSize = 9};
    EXPECT_EQ(GetFieldLayout(folder, info), c.status) << c.what;
    EXPECT_EQ(info.offset, c.offset) << c.what;
    EXPECT_EQ(info.width, c.width) << c.what;
    EXPECT_EQ(info.recordSize, c.recordSize) << c.what;
    // The cached reader agrees.
    IdmArchiveSet set;
    IDM_DAT_FILE_INFO cached{.name = c.field};
    EXPECT_EQ(set.Layout(folder, cached), c.status) << c.what;
    EXPECT_EQ(set.Layout(folder, cached), c.status) << c.what;
    EXPECT_EQ(cached.recordSize, c.recordSize) << c.what;
  }
  IDM_DAT_FILE_INFO info{.name = "A"};
  EXPECT_EQ(GetFieldLayout("/nonexistent/files.skn", info), IdmLayoutStatus::kNotFound);
}

TEST(IdmConfig, LinesAndNumbers) {
  IdmInstall install;
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {""}},
      {"a\nb", {"a", "b", ""}},
      {"a\r\n\n", {"a\r", "", ""}},
      {std::string(1023, 'x') + "\nz", {std::string(1023, 'x'), "z", ""}},
      {std::string(1024, 'y') + "\nz", {std::string(1023, 'y')}},
  };
  for (const auto& c : cases) {
    install.dir().Write("c/config.cft", c.text);
    std::vector<std::string> lines = {"kept"};
    ASSERT_TRUE(ReadConfigLines(install.dir().Path("c"), lines));
    lines.erase(lines.begin());
    EXPECT_EQ(lines, c.lines);
  }
  std::vector<std::string> lines;
  EXPECT_FALSE(ReadConfigLines(install.dir().Path("none"), lines));
  EXPECT_TRUE(lines.empty());
  const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x84};
  EXPECT_EQ(ReadLittleEndian(bytes, 1), 0x01u);
  EXPECT_EQ(ReadLittleEndian(bytes, 2), 0x0201u);
  EXPECT_EQ(ReadLittleEndian(bytes, 3), 0x030201u);
  EXPECT_EQ(ReadLittleEndian(bytes, 4), 0x84030201u);
}

// Values chosen for the edges: an empty value (two records with the same
// offset), values crossing block ends, a long value spanning several
// blocks, and the last value running to the end of the stream.
std::vector<std::string> EdgeValues() {
  std::vector<std::string> values = {"first", "", "second value", std::string(70, 'L'), "x", ""};
  for (int i = 0; i < 40; ++i) values.push_back("value " + std::to_string(i) + std::string(i % 7, '.'));
  values.push_back("the last one");
  return values;
}

TEST(IdmValues, EveryRecordEqualFromPlainFilesBlocksValueCacheAndContentCache) {
  for (unsigned width : {2u, 3u, 4u}) {
    for (size_t blockSize : {size_t{16}, size_t{64}, size_t{100000}}) {
      const std::vector<std::string> values = EdgeValues();
      IdmField content{.name = "CONTENT", .values = values, .width = width, .blockSize = blockSize};
      IdmField title{.name = "TITLE", .values = values, .width = 1 + width % 4};
      auto check = [&](CVRIDM& dic, const std::string& archive, const char* how) {
        ASSERT_EQ(dic.GetItemCount(), values.size()) << how;
        IDM_DAT_FILE_INFO layout{.name = "CONTENT"};
        ASSERT_EQ(dic.GetFieldLayout(archive, layout), IdmLayoutStatus::kFound);
        for (uint32_t n = 0; n < values.size(); ++n) {
          const std::optional<std::string> v = dic.ReadRecordField(archive, n, layout);
          ASSERT_TRUE(v.has_value()) << how << " record " << n;
          EXPECT_EQ(*v, idm_test::ExpectedValue(content, n)) << how << " record " << n;
        }
        EXPECT_FALSE(dic.ReadRecordField(archive, static_cast<uint32_t>(values.size()), layout));
      };
      // Plain value files.
      {
        IdmInstall install;
        fixtures::WriteIdmArchive(install.EntryArchive(), IdmArchivePlan{.fields = {title, content}});
        auto dic = install.Make();
        check(*dic, install.EntryArchive(), "plain");
        EXPECT_TRUE(dic->BuildContentCache());  // no block table: no cache
        EXPECT_FALSE(std::filesystem::exists(install.work() + "/ubdf"));
      }
      content.compressed = true;
      IdmInstall install;
      fixtures::WriteIdmArchive(install.EntryArchive(), IdmArchivePlan{.fields = {title, content}});
      auto blocks = install.Make();
      check(*blocks, install.EntryArchive(), "blocks");
      // A title's image of the whole value file.
      auto cached = install.Make();
      const std::string tda = install.EntryArchive() + "/CONTENT.tda";
      ASSERT_TRUE(LoadTdaFile(tda, cached->valueFileCache[tda].bytes));
      check(*cached, install.EntryArchive(), "value cache");
      // The content cache of the index run.
      auto withCache = install.Make();
      ASSERT_TRUE(withCache->BuildContentCache());
      std::string stream;
      for (const std::string& v : values) stream += v;
      const std::string ubdf = install.dir().Read("work/ubdf");
      ASSERT_EQ(ubdf.size(), stream.size());
      for (size_t i = 0; i < ubdf.size(); ++i) {
        ASSERT_NE(ubdf[i], stream[i]) << "byte " << i << " is not masked";
        ASSERT_EQ(static_cast<char>(ubdf[i] ^ idm_test::kCode[kIdmCacheMaskPosition]), stream[i]);
      }
      // The blocks are no longer needed: spoil them.
      install.dir().Write("install/oald8/oald8.data/fs.skn/files.skn/CONTENT.tda",
                          std::string(100, '\x5A'));
      auto fromCache = install.Make();
      check(*fromCache, install.EntryArchive(), "ubdf");
      // Another folder spelling is not the entry archive: no cache read.
      IDM_DAT_FILE_INFO layout{.name = "CONTENT"};
      const std::string other = install.EntryArchive() + "/.";
      ASSERT_EQ(fromCache->GetFieldLayout(other, layout), IdmLayoutStatus::kFound);
      EXPECT_FALSE(fromCache->ReadRecordField(other, 0, layout).has_value());
    }
  }
}

TEST(IdmValues, SuccessorOffsetZeroAndStartOfASecondBlock) {
  IdmInstall install;
  // Blocks of 65536 bytes; record 1 starts at 65536, record 2's successor is 0.
  IdmField content{.name = "CONTENT",
                   .values = {std::string(65536, 'a'), std::string(10, 'b'), std::string(20, 'c'), "d"},
                   .compressed = true};
  content.offsets = std::vector<uint64_t>{0, 65536, 65546, 0};
  fixtures::WriteIdmArchive(install.EntryArchive(), IdmArchivePlan{.fields = {content}});
  auto dic = install.Make<CVRIDM>();
  // The title field of type 10 is TITLE: count by an archive that declares it.
  EXPECT_EQ(dic->GetItemCount(), 0u);
  IDM_DAT_FILE_INFO layout{.name = "CONTENT"};
  ASSERT_EQ(dic->GetFieldLayout(install.EntryArchive(), layout), IdmLayoutStatus::kFound);
  EXPECT_EQ(dic->ReadRecordField(install.EntryArchive(), 1, layout), std::string(10, 'b'));
  // Successor 0: to the end of the stream, as the content cache gives it.
  EXPECT_EQ(dic->ReadRecordField(install.EntryArchive(), 2, layout), std::string(20, 'c') + "d");
  // The last record, at offset 0 too: the whole stream.
  const std::optional<std::string> last = dic->ReadRecordField(install.EntryArchive(), 3, layout);
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->size(), 65536u + 10 + 20 + 1);
}

// files.dat is read in windows: records asked for in any order, across
// window ends and up to the last record, give their own values.
TEST(IdmValues, RecordsInAnyOrderAcrossReadWindows) {
  IdmInstall install;
  IdmField title{.name = "TITLE", .width = 3};
  IdmField content{.name = "CONTENT", .width = 4};
  for (int n = 0; n < 3000; ++n) {
    title.values.push_back("t" + std::to_string(n));
    content.values.push_back("content " + std::to_string(n));
  }
  fixtures::WriteIdmArchive(install.EntryArchive(), IdmArchivePlan{.fields = {title, content}});
  auto dic = install.Make<CVRIDM>();
  ASSERT_EQ(dic->GetItemCount(), 3000u);
  IDM_DAT_FILE_INFO t{.name = "TITLE"}, c{.name = "CONTENT"};
  ASSERT_EQ(dic->GetFieldLayout(install.EntryArchive(), t), IdmLayoutStatus::kFound);
  ASSERT_EQ(dic->GetFieldLayout(install.EntryArchive(), c), IdmLayoutStatus::kFound);
  std::vector<uint32_t> order;
  for (uint32_t n = 3000; n-- > 0;) order.push_back(n);
  for (uint32_t n = 0; n < 3000; n += 587) order.push_back(n);
  order.push_back(2999);
  for (uint32_t n : order) {
    EXPECT_EQ(dic->ReadRecordField(install.EntryArchive(), n, c), idm_test::ExpectedValue(content, n)) << n;
    EXPECT_EQ(dic->ReadRecordField(install.EntryArchive(), n, t), idm_test::ExpectedValue(title, n)) << n;
  }
  EXPECT_FALSE(dic->ReadRecordField(install.EntryArchive(), 3000, c).has_value());
}

TEST(IdmValues, ResultListsInflateEachBlockOnce) {
  IdmInstall install;
  std::vector<std::string> values;
  for (int i = 0; i < 200; ++i) values.push_back("word" + std::to_string(i) + std::string(1, '\0'));
  fixtures::WriteIdmArchive(install.EntryArchive(),
                            IdmArchivePlan{.fields = {IdmField{.name = "TITLE", .values = values},
                                                      IdmField{.name = "TEXTTITLE", .values = values,
                                                               .compressed = true, .blockSize = 256}}});
  auto dic = install.Make();
  std::string headword;
  for (uint32_t n = 0; n < 200; ++n) {
    dic->GetUTF8HeadWord(n, headword);
    ASSERT_EQ(headword, "word" + std::to_string(n));
  }
  uint64_t size = 0;
  for (const std::string& v : values) size += v.size();
  const uint64_t blocks = (size + 255) / 256;
  EXPECT_EQ(dic->archives().inflations(), blocks);
}

// A small value file is read whole at once, a larger one where each piece
// lies: both give the same bytes and refuse the same ranges and blocks.
TEST(IdmValues, StoredBytesOfSmallAndLargeFiles) {
  IdmInstall install;
  const std::string zlib = fixtures::ZlibCompress("block");
  for (const uint64_t size : {uint64_t{100}, kIdmWholeValueFile, kIdmWholeValueFile + 1}) {
    // "head" first, the compressed "block" last, zero bytes between.
    std::string bytes(static_cast<size_t>(size), '\0');
    bytes.replace(0, 4, "head");
    bytes.replace(bytes.size() - zlib.size(), zlib.size(), zlib);
    install.dir().Write("f.tda", bytes);
    platform::File file(install.dir().Path("f.tda"));
    ASSERT_TRUE(file.IsOpen());
    IdmStoredBytes stored(file, size);
    std::string out = "old";
    EXPECT_TRUE(stored.Read(0, 4, out)) << size;
    EXPECT_EQ(out, "head") << size;
    EXPECT_TRUE(stored.Read(size, 0, out)) << size;
    EXPECT_EQ(out, "") << size;
    EXPECT_FALSE(stored.Read(size - 1, 2, out)) << size;
    EXPECT_FALSE(stored.Read(size + 1, 0, out)) << size;
    const IdmBlock last{.inflatedStart = 0, .storedStart = size - zlib.size(), .inflatedSize = 5,
                        .storedSize = static_cast<uint32_t>(zlib.size())};
    EXPECT_TRUE(stored.ReadBlock(last, out)) << size;
    EXPECT_EQ(out, "block") << size;
    IdmBlock past = last;
    past.storedStart += 1;
    EXPECT_FALSE(stored.ReadBlock(past, out)) << size;
    IdmBlock longer = last;
    longer.inflatedSize = 6;
    EXPECT_FALSE(stored.ReadBlock(longer, out)) << size;
  }
}

TEST(IdmLoaders, WholeValueFilesAndArchiveContent) {
  IdmInstall install;
  const std::string plain = install.dir().Path("p.skn/files.skn");
  const std::string packed = install.dir().Path("z.skn/files.skn");
  const IdmField values{.name = "CONTENT", .values = {std::string("a\0", 2), std::string("bb\0", 3),
                                                      std::string("c\0", 2)}};
  IdmField compressed = values;
  compressed.compressed = true;
  compressed.blockSize = 3;
  fixtures::WriteIdmArchive(plain, IdmArchivePlan{.fields = {values}});
  fixtures::WriteIdmArchive(packed, IdmArchivePlan{.fields = {compressed}});
  std::string out = "old";
  ASSERT_TRUE(LoadTdaFile(plain + "/CONTENT.tda", out));
  EXPECT_EQ(out, std::string("a\0bb\0c\0", 7));
  ASSERT_TRUE(LoadTdaFile(packed + "/CONTENT.tda", out));
  EXPECT_EQ(out, std::string("a\0bb\0c\0", 7));
  EXPECT_FALSE(LoadTdaFile(install.dir().Path("none.tda"), out));
  std::string content = "x";
  EXPECT_TRUE(LoadArchiveContent(packed, content));
  EXPECT_EQ(content, "xabbc");
  EXPECT_FALSE(LoadArchiveContent(plain, content));  // no block table: not read
  EXPECT_EQ(content, "xabbc");
  // An empty table gives an empty stream.
  install.dir().Write("z.skn/files.skn/CONTENT.tda.tdz", "");
  ASSERT_TRUE(LoadTdaFile(packed + "/CONTENT.tda", out));
  EXPECT_EQ(out, "");
  // A short block, or one whose size is not the table's, fails whole.
  std::string table;
  fixtures::PutU32(table, 7);
  fixtures::PutU32(table, 1000);  // more than the file holds
  install.dir().Write("z.skn/files.skn/CONTENT.tda.tdz", table);
  out = "kept";
  EXPECT_FALSE(LoadTdaFile(packed + "/CONTENT.tda", out));
  EXPECT_EQ(out, "kept");
  const std::string block = fixtures::ZlibCompress("abc");
  install.dir().Write("z.skn/files.skn/CONTENT.tda", block);
  for (uint32_t stated : {2u, 4u}) {
    table.clear();
    fixtures::PutU32(table, stated);
    fixtures::PutU32(table, static_cast<uint32_t>(block.size()));
    install.dir().Write("z.skn/files.skn/CONTENT.tda.tdz", table);
    EXPECT_FALSE(LoadTdaFile(packed + "/CONTENT.tda", out)) << stated;
    content = "x";
    EXPECT_FALSE(LoadArchiveContent(packed, content));
    EXPECT_EQ(content, "x");
  }
  // Sizes beyond the cap are refused before anything is allocated.
  table.clear();
  for (int i = 0; i < 200; ++i) {
    fixtures::PutU32(table, 0xFFFFFFFFu);
    fixtures::PutU32(table, 1);
  }
  install.dir().Write("z.skn/files.skn/CONTENT.tda.tdz", table);
  EXPECT_FALSE(LoadTdaFile(packed + "/CONTENT.tda", out));
  // So is a stored size past the end of the value file.
  table.clear();
  fixtures::PutU32(table, 3);
  fixtures::PutU32(table, 0xFFFFFFF0u);
  install.dir().Write("z.skn/files.skn/CONTENT.tda.tdz", table);
  EXPECT_FALSE(LoadTdaFile(packed + "/CONTENT.tda", out));
  EXPECT_EQ(out, "kept");
}

// A block table names the stream a value file holds: it ends before a
// block that inflates to more than a block may, or whose stored bytes pass
// the file's end, so that a few damaged entries declare no huge stream (every
// value read would otherwise make room for it before failing).
TEST(IdmBlockTables, EndBeforeABlockTooLargeOrPastTheFile) {
  std::string table;
  for (uint32_t v : {10u, 4u, 20u, 6u, 30u, 5u}) fixtures::PutU32(table, v);
  std::vector<IdmBlock> blocks;
  uint64_t total = 0;
  // A file of 15 stored bytes holds all three blocks...
  EXPECT_TRUE(ParseBlockTable(table, 15, blocks, &total));
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(total, 60u);
  EXPECT_EQ(blocks[2].inflatedStart, 30u);
  EXPECT_EQ(blocks[2].storedStart, 10u);
  // ...one of 14 only the first two; one of 9 only the first.
  EXPECT_FALSE(ParseBlockTable(table, 14, blocks, &total));
  EXPECT_EQ(blocks.size(), 2u);
  EXPECT_EQ(total, 30u);
  EXPECT_FALSE(ParseBlockTable(table, 9, blocks, &total));
  EXPECT_EQ(blocks.size(), 1u);
  EXPECT_EQ(total, 10u);
  // A block of 64 MiB is still one; a byte more is not, stored bytes or not.
  for (uint32_t inflated : {64u << 20, (64u << 20) + 1, 0xFFFFFFFFu}) {
    std::string big = table.substr(0, 8);
    fixtures::PutU32(big, inflated);
    fixtures::PutU32(big, 0);
    EXPECT_EQ(ParseBlockTable(big, 1000, blocks, &total), inflated <= (64u << 20)) << inflated;
    EXPECT_EQ(blocks.size(), inflated <= (64u << 20) ? 2u : 1u) << inflated;
  }
}

// The values of the good blocks stay readable, the stream ending where the
// bad block begins; a bad block of 4 GiB adds nothing to it.
TEST(IdmBlockTables, ValuesOfAStreamEndingBeforeABadBlock) {
  IdmInstall install;
  const std::string folder = install.dir().Path("z.skn/files.skn");
  IdmField content{.name = "CONTENT", .values = {"alpha", "beta"}, .compressed = true};
  fixtures::WriteIdmArchive(folder, IdmArchivePlan{.fields = {content}});
  const std::string tda = folder + "/CONTENT.tda";
  std::string table;
  ASSERT_TRUE(platform::ReadFile(tda + ".tdz", table));
  const std::string good = table;
  for (const auto& [inflated, stored] : {std::pair{0xFFFFFFFFu, 0u}, std::pair{0x03FFFFFFu, 1000000u}}) {
    table = good;
    fixtures::PutU32(table, inflated);
    fixtures::PutU32(table, stored);
    install.dir().Write("z.skn/files.skn/CONTENT.tda.tdz", table);
    IdmArchiveSet set;
    EXPECT_EQ(set.ReadStream(tda, 0, 0), std::optional<std::string>("alphabeta")) << inflated;
    EXPECT_EQ(set.ReadStream(tda, 5, 0), std::optional<std::string>("beta")) << inflated;
    EXPECT_FALSE(set.ReadStream(tda, 5, 20).has_value()) << inflated;
    std::string whole = "kept";
    EXPECT_FALSE(LoadTdaFile(tda, whole)) << inflated;
    EXPECT_EQ(whole, "kept");
  }
}

}  // namespace
