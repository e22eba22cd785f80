/*
 * Compares what the writer produces with the fixtures' bytes, and reads finished dictionaries back
 * through CVRBinaryDic and ReadBinaryDicTitle. The failure test first writes an old dictionary,
 * then makes a new one fail through a write fault or a small size limit. After each of these it
 * expects both old files byte for byte and nothing else in the folder.
 */
#include "userdic/binary_dic_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/fixtures/user_dic_fixture.h"
#include "userdic/binary_dic.h"
#include "userdic/binary_dic_probe.h"

namespace {

namespace fs = std::filesystem;

VRTextItem Item(std::vector<std::string> f, std::vector<std::string> k, std::string head, std::string body) {
  return VRTextItem{std::move(f), std::move(k), std::move(head), std::move(body)};
}

class BinaryDicWriterTest : public ::testing::Test {
 protected:
  // The hook is global, and the one set below captures locals by reference, so it must not outlive
  // its test.
  void TearDown() override { platform::g_atomic_write_fault = nullptr; }
  std::string Folder(const std::string& name) {
    // The writer does not create folders, as the missing-folder check at the end shows, so this
    // has to come first.
    fs::create_directories(dir_.Path(name));
    return dir_.Path(name);
  }
  void ExpectFiles(const std::string& name, const fixtures::BinaryDicBytes& expected) {
    // Compared with == inside EXPECT_TRUE, so a mismatch prints the folder's name and not the
    // binary contents.
    EXPECT_TRUE(dir_.Read(name + "/data.vrb") == expected.data) << name;
    EXPECT_TRUE(dir_.Read(name + "/entry.dat") == expected.entries) << name;
  }
  size_t FileCount(const std::string& name) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_.Path(name))) ++n;
    return n;
  }
  fixtures::ScopedTempDir dir_{"vr_bdwriter"};
};

TEST_F(BinaryDicWriterTest, RecordsAndStreamsAreTheDocumentedOnes) {
  std::string record;
  ASSERT_TRUE(BinaryDicRawRecord(Item({"ABC"}, {}, "abc", "xyz"), record));
  EXPECT_EQ(record, std::string("\x01\0\0\0\x03\0\0\0ABC\0\0\0\0\x03\0\0\0abc\x03\0\0\0xyz", 29));
  // An empty item is still 16 bytes: two list counts and two lengths, all zero.
  ASSERT_TRUE(BinaryDicRawRecord(Item({}, {}, "", ""), record));
  EXPECT_EQ(record, std::string(16, '\0'));

  // One compressor for many streams gives what a fresh one gives.
  ZlibCompressor compressor;
  std::string stream;
  uint32_t raw = 0;
  // Anything left over from one item in the shared compressor would make the next stream differ
  // from the expected one.
  for (const VRTextItem& item : fixtures::SyntheticTextItems(50, 3)) {
    ASSERT_TRUE(SerializeBinaryDicRecord(item, stream, raw, compressor));
    EXPECT_EQ(stream, fixtures::ZlibStream(fixtures::BinaryDicRecord(item)));
    EXPECT_EQ(raw, fixtures::BinaryDicRecord(item).size());
  }
  ASSERT_TRUE(CompressBlock("abc", stream));
  EXPECT_EQ(stream.substr(0, 2), "\x78\x9C");
}

TEST_F(BinaryDicWriterTest, WritesTheLayoutThatTheReaderReads) {
  const std::vector<VRTextItem> items = fixtures::SyntheticTextItems(300, 7);
  unsigned ticks = 0;
  ASSERT_TRUE(WriteBinaryDic("辞書", nullptr, Folder("bd").c_str(), items, [&](unsigned period) {
    EXPECT_EQ(period, 1000u);
    ++ticks;
  }));
  EXPECT_EQ(ticks, 300u);
  ExpectFiles("bd", fixtures::BinaryDicFiles("辞書", items));
  EXPECT_EQ(FileCount("bd"), 2u);

  CVRBinaryDic dic("t", dir_.Path("bd/data.vrb"), "00112233445566778899AABBCCDDEEFF", 1, "");
  ASSERT_EQ(dic.GetItemCount(), 300u);
  // The stride of 37 samples nine items, from 0 to 296.
  for (uint32_t i = 0; i < 300; i += 37) {
    std::string headword, body;
    ASSERT_TRUE(dic.ReadItem(i, &headword, &body));
    EXPECT_EQ(headword, items[i].headword);
    EXPECT_EQ(body, items[i].body);
  }
  std::string title;
  ASSERT_TRUE(ReadBinaryDicTitle(dir_.Path("bd/data.vrb").c_str(), title));
  EXPECT_EQ(title, "辞書");

  // Written again: replaced, not appended to; a folder given with its
  // trailing separator; a second text.
  ASSERT_TRUE(WriteBinaryDic("abc", "second", (dir_.Path("bd") + "/").c_str(), {items[0]}));
  ExpectFiles("bd", fixtures::BinaryDicFiles("abc", {items[0]}, "second"));
  // No items: the header alone (a three-byte title: 30 bytes), no entries.
  ASSERT_TRUE(WriteBinaryDic("abc", nullptr, dir_.Path("bd").c_str(), {}));
  EXPECT_EQ(dir_.Read("bd/data.vrb"), std::string("\x14Vocabrine Binary Dic\x03" "1.0\x03" "abc\0", 30));
  EXPECT_EQ(dir_.Read("bd/entry.dat"), "");
}

TEST_F(BinaryDicWriterTest, ALongTitleIsCutAtACharacter) {
  std::string title;
  for (int i = 0; i < 100; ++i) title += "あ";  // 300 bytes
  ASSERT_TRUE(WriteBinaryDic(title.c_str(), nullptr, Folder("t").c_str(), {}));
  std::string read;
  ASSERT_TRUE(ReadBinaryDicTitle(dir_.Path("t/data.vrb").c_str(), read));
  EXPECT_EQ(read, title.substr(0, 255));  // 85 characters
  // 254 + 3 bytes make 257; a cut at 255 would keep one byte of the last character, so the whole
  // character goes.
  title = std::string(254, 'x') + "あ";
  ASSERT_TRUE(WriteBinaryDic(title.c_str(), nullptr, dir_.Path("t").c_str(), {}));
  ASSERT_TRUE(ReadBinaryDicTitle(dir_.Path("t/data.vrb").c_str(), read));
  EXPECT_EQ(read, std::string(254, 'x'));
}

TEST_F(BinaryDicWriterTest, AFailureKeepsTheOldDictionary) {
  const std::vector<VRTextItem> items = fixtures::SyntheticTextItems(20, 9);
  ASSERT_TRUE(WriteBinaryDic("old", nullptr, Folder("bd").c_str(), items));
  const fixtures::BinaryDicBytes old = fixtures::BinaryDicFiles("old", items);

  // A write that fails half-way.
  for (uint64_t failAt : {0u, 1u, 7u, 30u}) {
    uint64_t first = UINT64_MAX;
    // Counts from the first index seen in this run, so failAt does not depend on writes made
    // before.
    platform::g_atomic_write_fault = [&](uint64_t index) {
      if (first == UINT64_MAX) first = index;
      return index - first == failAt;
    };
    EXPECT_FALSE(WriteBinaryDic("new", nullptr, dir_.Path("bd").c_str(), fixtures::SyntheticTextItems(40, 1)));
    platform::g_atomic_write_fault = nullptr;
    ExpectFiles("bd", old);
    EXPECT_EQ(FileCount("bd"), 2u);  // no temporary left
  }

  // A dictionary that would pass the size limit is refused before its
  // record is written.
  std::string noise;
  for (uint32_t x = 1; noise.size() < 400;) {
    // The fixed start value gives the same bytes on each run. They barely compress, so the record
    // stays far above the 200-byte limit set below.
    x = x * 1103515245u + 12345u;
    noise.push_back(static_cast<char>(x >> 23));
  }
  // The header takes 30 of the 200 bytes (1 + 20, 1 + 3, 1 + 3 and 1), which leaves 170 for
  // records.
  BinaryDicWriter small(dir_.Path("bd"), 200);
  ASSERT_TRUE(small.Begin("new", nullptr));
  EXPECT_TRUE(small.Add(Item({"a"}, {}, "a", "b")));
  EXPECT_FALSE(small.Add(Item({"k"}, {}, "h", noise)));
  // The same small item fitted before; it fails now because a refused item leaves the writer
  // failed.
  EXPECT_FALSE(small.Add(Item({"a"}, {}, "a", "b")));
  EXPECT_FALSE(small.Commit());
  ExpectFiles("bd", old);
  EXPECT_EQ(FileCount("bd"), 2u);

  // A folder that does not exist.
  EXPECT_FALSE(WriteBinaryDic("x", nullptr, dir_.Path("missing").c_str(), items));
}

}  // namespace
