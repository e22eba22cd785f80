/*
 * Pins down the on-disk form of the dictionary list and what its reader and writer do with odd,
 * damaged or oversized input. The fixture gives a test its own folder; bytes go in through PutFile
 * or WriteDicList and come back raw through FileBytes or parsed through Read. Expected files are
 * built by hand with Header and RecordBytes, apart from the serializer, so a mistake made alike in
 * writing and reading still shows. The last two tests need no files and check title fitting and
 * folder naming directly.
 */
#include "dictionary/dic_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/atomic_file.h"
#include "tests/fixtures/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class DicListTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = tmp_.path();
  }
  void TearDown() override {
    // The fault hook is global to the process, so it is cleared here too: a test that ended early
    // with the hook set would otherwise make the writes of later tests fail.
    platform::g_atomic_write_fault = nullptr;
  }
  std::string Folder() const { return dir_.string(); }
  // Reads in binary so that zero bytes and line ends arrive unchanged. A file that cannot be
  // opened gives an empty string, not a failure.
  std::string FileBytes() const {
    std::ifstream in(dir_ / "dic_list", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void PutFile(const std::string& bytes) const {
    // The stream is a temporary: it is closed, and its bytes flushed, at the end of this
    // statement, so a Read right after sees them. Opening truncates, so an earlier, longer file
    // leaves no tail.
    std::ofstream(dir_ / "dic_list", std::ios::binary) << bytes;
  }
  std::vector<VRDicListDBItem> Read() const {
    std::vector<VRDicListDBItem> list;
    // ReadDicList returns nothing, so a refused header and an empty list look the same here; tests
    // tell them apart by the bytes they put in.
    ReadDicList(Folder().c_str(), list);
    return list;
  }

  fixtures::ScopedTempDir tmp_{"vr_dic_list"};
  fs::path dir_;
};

// Valid under IsValidDictionaryCode: 32 characters, digits and upper-case A to F. Its length byte
// in a record is therefore 0x20.
const std::string kCode = "0123456789ABCDEF0123456789ABCDEF";

std::string Header(const char* version) {
  std::string h(version);
  h.resize(16, '\0');
  return h;
}

// One record as the file holds it, with the given number of option bytes.
std::string RecordBytes(const std::string& status, const std::string& code, uint32_t id,
                        size_t options) {
  // With status "OK", a 32-character code and 14 options the record takes 3 + 5 + 4 + 8 + 33 + 4 +
  // 14 = 71 bytes; the cut positions in the damage test count on this order of fields.
  std::string r;
  for (const std::string& s : {status, std::string("Name"), std::string("SRD"),
                               std::string("/data/x"), code}) {
    r.push_back(static_cast<char>(s.size()));
    r += s;
  }
  // Lowest byte first whatever the host's byte order: id 2 becomes 02 00 00 00.
  for (int i = 0; i < 4; ++i) r.push_back(static_cast<char>(id >> (8 * i)));
  // Option i holds i + 1, so no two options are equal and a value read into the wrong field shows
  // up.
  for (size_t i = 0; i < options; ++i) r.push_back(static_cast<char>(i + 1));
  return r;
}

VRDicListDBItem WorkedExampleItem() {
  VRDicListDBItem item;
  item.status = "OK";
  item.displayName = "A";
  item.formatName = "SRD";
  item.sourcePath = "C:\\S";
  item.code = kCode;
  item.id = 7;
  const uint8_t options[14] = {1, 1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 255, 1};
  for (size_t i = 0; i < 14; ++i) item.*kDicListOptionFields[i] = options[i];
  return item;
}

TEST_F(DicListTest, WorkedExampleIsByteExactAndReadsBack) {
  // The literals are split because a hex escape swallows all hex digits after it: "\x01A" would be
  // one character. The id and the options carry explicit lengths, since a zero byte would
  // otherwise end the text.
  const std::string record =
      "\x02OK" "\x01" "A" "\x03SRD" "\x04" "C:\\S" "\x20" + kCode +
      std::string("\x07\x00\x00\x00", 4) +
      std::string("\x01\x01\x01\x00\x01\x01\x01\x00\x00\x00\x00\x00\xFF\x01", 14);
  ASSERT_EQ(record.size(), 65u);

  const std::vector<VRDicListDBItem> list = {WorkedExampleItem()};
  ASSERT_TRUE(WriteDicList(Folder().c_str(), list));
  EXPECT_EQ(FileBytes(), Header("VRDLDB 1.1") + record);
  EXPECT_EQ(Read(), list);
}

TEST_F(DicListTest, EmptyListIsTheHeaderAlone) {
  ASSERT_TRUE(WriteDicList(Folder().c_str(), {}));
  EXPECT_EQ(FileBytes(), Header("VRDLDB 1.1"));
  EXPECT_TRUE(Read().empty());
}

TEST_F(DicListTest, FieldsAndOptionValuesSurviveARoundTrip) {
  VRDicListDBItem a = WorkedExampleItem();
  a.status = kDicStatusNotBuilt;
  a.displayName = "";                     // stored as one zero length byte
  a.sourcePath = std::string(255, 'p');  // the longest a length byte holds
  // Values 200 to 213 lie above 127, so they also show that the passage through char loses
  // nothing.
  for (size_t i = 0; i < 14; ++i) a.*kDicListOptionFields[i] = static_cast<uint8_t>(200 + i);
  VRDicListDBItem b = WorkedExampleItem();  // same id: both stay, in order
  b.displayName = "second";
  b.id = a.id;
  const std::vector<VRDicListDBItem> list = {a, b};
  ASSERT_TRUE(WriteDicList(Folder().c_str(), list));
  EXPECT_EQ(Read(), list);
}

TEST_F(DicListTest, Version10IsReadAndRewrittenAsVersion11) {
  // Two records, because the step between them matters: taking 14 option bytes from the first
  // would swallow the length byte that starts the second, and id 2 would not be found.
  PutFile(Header("VRDLDB 1.0") + RecordBytes("OK", kCode, 1, 13) +
          RecordBytes("OK", kCode, 2, 13));
  std::vector<VRDicListDBItem> list = Read();
  ASSERT_EQ(list.size(), 2u);
  for (const VRDicListDBItem& item : list) {
    EXPECT_EQ(item.vrbHeadToKeyword, 1);
    EXPECT_EQ(item.ebBodyDividing, 13);  // the 13th option byte
  }
  EXPECT_EQ(list[1].id, 2u);

  const size_t oldSize = FileBytes().size();
  ASSERT_TRUE(WriteDicList(Folder().c_str(), list));
  EXPECT_EQ(FileBytes().substr(0, 16), Header("VRDLDB 1.1"));
  // Each of the two records gains its vrbHeadToKeyword byte; the header stays 16 bytes.
  EXPECT_EQ(FileBytes().size(), oldSize + 2);
  EXPECT_EQ(Read(), list);
}

TEST_F(DicListTest, DamagedFilesKeepTheRecordsBeforeTheFault) {
  const std::string r1 = RecordBytes("OK", kCode, 1, 14);
  const std::string r2 = RecordBytes("OK", kCode, 2, 14);
  const std::string r3 = RecordBytes("OK", kCode, 3, 14);
  const std::string good = Header("VRDLDB 1.1") + r1 + r2 + r3;
  std::string badZero = good;
  badZero[10] = 'x';  // "VRDLDB 1.1x": the version text is not terminated
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<uint32_t> ids;
  };
  // An empty id list comes from a refused header, from a header with nothing after it, or from a
  // cut inside the first record. The cut inside the id drops 15 bytes, the 14 options and one byte
  // of the id.
  const Case cases[] = {
      {"shorter than the header", good.substr(0, 15), {}},
      {"header alone", good.substr(0, 16), {}},
      {"byte 10 not zero", badZero, {}},
      {"other version", Header("VRDLDB 1.2") + r1, {}},
      {"no header", r1 + r2, {}},
      {"cut after the 13th option byte", good.substr(0, good.size() - 1), {1, 2}},
      {"cut inside the third record", good.substr(0, 16 + r1.size() + r2.size() + 7), {1, 2}},
      {"cut inside the first string", good.substr(0, 18), {}},
      {"cut inside the id", good.substr(0, 16 + r1.size() - 15), {}},
      {"length byte past the end", Header("VRDLDB 1.1") + r1 + "\xFF" "abc", {1}},
      // Odd records are read as they stand; their users decide.
      {"odd codes are kept",
       Header("VRDLDB 1.1") + RecordBytes("OK", "../../../../../../../../../etc/x", 9, 14) + r1 +
           RecordBytes("OK", "0123456789abcdef0123456789abcdef", 8, 14) +
           RecordBytes("OK", "", 7, 14) + r2,
       {9, 1, 8, 7, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutFile(c.bytes);
    std::vector<uint32_t> ids;
    for (const VRDicListDBItem& item : Read()) ids.push_back(item.id);
    EXPECT_EQ(ids, c.ids);
  }
}

TEST_F(DicListTest, ReadEmptiesTheListFirst) {
  // Starts with a record in the list, so an early return that skipped the clearing would leave it
  // behind.
  std::vector<VRDicListDBItem> list = {WorkedExampleItem()};
  ReadDicList(Folder().c_str(), list);  // no file
  EXPECT_TRUE(list.empty());
  ReadDicList((Folder() + "/missing").c_str(), list);
  EXPECT_TRUE(list.empty());
}

TEST_F(DicListTest, UnstorableListsAndFailedWritesKeepTheOldFile) {
  const std::vector<VRDicListDBItem> old = {WorkedExampleItem()};
  ASSERT_TRUE(WriteDicList(Folder().c_str(), old));
  const std::string oldBytes = FileBytes();

  for (auto field : {&VRDicListDBItem::status, &VRDicListDBItem::displayName,
                     &VRDicListDBItem::sourcePath, &VRDicListDBItem::code}) {
    VRDicListDBItem longField = WorkedExampleItem();
    longField.*field = std::string(256, 'n');  // would wrap its length byte
    // The record that fits comes first, so this also shows that a list is refused whole and not
    // written up to the bad record.
    EXPECT_FALSE(WriteDicList(Folder().c_str(), {WorkedExampleItem(), longField}));
    EXPECT_EQ(FileBytes(), oldBytes);
  }

  // An empty list always serializes, so the failure here can come from the write alone.
  platform::g_atomic_write_fault = [](uint64_t) { return true; };
  EXPECT_FALSE(WriteDicList(Folder().c_str(), {}));
  platform::g_atomic_write_fault = nullptr;
  EXPECT_EQ(FileBytes(), oldBytes);

  EXPECT_FALSE(WriteDicList((Folder() + "/missing").c_str(), old));
}

TEST_F(DicListTest, OddRecordsSurviveAReadAndASave) {
  // A record that no dictionary can be opened from still belongs to the
  // list: saving the list again must not drop it.
  VRDicListDBItem odd = WorkedExampleItem();
  odd.code = "";
  odd.formatName = "Unknown";
  VRDicListDBItem lower = WorkedExampleItem();
  lower.code = "0123456789abcdef0123456789abcdef";
  const std::vector<VRDicListDBItem> list = {odd, WorkedExampleItem(), lower};
  ASSERT_TRUE(WriteDicList(Folder().c_str(), list));
  std::vector<VRDicListDBItem> read = Read();
  EXPECT_EQ(read, list);
  ASSERT_TRUE(WriteDicList(Folder().c_str(), read));
  EXPECT_EQ(Read(), list);
  // Such a code never names a working folder.
  for (const VRDicListDBItem& item : read) {
    // Of the three records just the middle one has kCode; the empty and the lower-case code must
    // both give an empty path.
    EXPECT_EQ(DictionaryDataDir("/p", item.code).empty(), item.code != kCode) << item.code;
  }
}

TEST(FitDicListTextTest, LongTitlesAreCutBetweenCharactersToFitTheLengthByte) {
  const std::string kana85 = [] {  // 85 characters of three bytes: 255 bytes
    std::string s;
    for (int i = 0; i < 85; ++i) s += "あ";
    return s;
  }();
  // In the third case the last character fills bytes 253 to 255, so a plain cut at 255 would keep
  // two of its three bytes; the fitted text ends before it, at 1 + 252 = 253 bytes.
  const struct {
    std::string text;
    std::string fitted;
  } cases[] = {
      {kana85, kana85},                          // exactly 255 bytes: kept
      {kana85 + "い", kana85},                   // 258 bytes: the last character goes whole
      {"a" + kana85, "a" + kana85.substr(0, 252)},  // 256 bytes: the cut falls inside a character
      {std::string(300, 'x'), std::string(255, 'x')},
      {"短い題名", "短い題名"},
      {"", ""},
  };
  for (const auto& c : cases) {
    const std::string_view fitted = FitDicListText(c.text);
    EXPECT_EQ(fitted, c.fitted) << c.text.size();
    // What is fitted is stored and read back unchanged.
    VRDicListDBItem item;
    item.displayName = std::string(fitted);
    std::string bytes;
    ASSERT_TRUE(SerializeDicList({item}, bytes));
    std::vector<VRDicListDBItem> read;
    ASSERT_TRUE(ParseDicList(ByteView(bytes.data(), bytes.size()), read));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].displayName, c.fitted);
  }
}

TEST(DictionaryDataDirTest, OnlyValidCodesNameAFolder) {
  EXPECT_EQ(DictionaryDataDir("/p", kCode), "/p/dic/" + kCode);
  // The first code is still 32 characters long, so it passes the length check and is refused for
  // its dots and slash; the third has 31 good digits and fails on length.
  for (const std::string& bad : {std::string("../" + kCode.substr(3)),
                                 std::string("0123456789abcdef0123456789abcdef"),
                                 kCode.substr(1), std::string()}) {
    EXPECT_EQ(DictionaryDataDir("/p", bad), "") << bad;
  }
}

}  // namespace
