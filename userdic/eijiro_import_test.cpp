#include "userdic/eijiro_import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/fixtures/sjis_text.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/fixtures/user_dic_fixture.h"
#include "userdic/binary_dic_writer.h"

namespace {

using fixtures::ToSjis;
using Strings = std::vector<std::string>;

TEST(EijiroLine, SplitsAsTheFormatSays) {
  struct Case {
    std::string line;  // readable; made Shift-JIS
    bool removeReadings;
    bool used;
    std::string head, text;
  };
  const std::vector<Case> cases = {
      {"■apple : リンゴ", false, true, "apple", "リンゴ"},
      {"■apple  {名-1} : リンゴ", false, true, "apple", "{名-1} : リンゴ"},
      {"■a : b : c", false, true, "a", "b : c"},
      {"■ : x", false, false, "", ""},
      {"■{名} : x", false, false, "", ""},
      {"■apple : ", false, false, "", ""},
      {"■apple {名} : ", false, true, "apple", "{名} : "},
      {"■apple:リンゴ", false, false, "", ""},
      {"▲apple : リンゴ", false, false, "", ""},
      {" ■apple : リンゴ", false, false, "", ""},
      {"■x : 人類学者｛じんるい がくしゃ｝", true, true, "x", "人類学者"},
      {"■x : 人類学者｛じんるい がくしゃ｝", false, true, "x", "人類学者｛じんるい がくしゃ｝"},
      {"■x : a｛b", true, true, "x", "a"},
      {"■x : a｝b", true, true, "x", "ab"},
      {"■x : ｛p｛q｝r｝s", true, true, "x", "rs"},
      {"■x : ｛よみ｝", true, false, "", ""},
      {"■x｛よ｝ : y", true, true, "x｛よ｝", "y"},  // the head is never filtered
      {"■x : y■・An example.", false, true, "x", "y\r\n・An example."},
      // A second marker within 4 bytes after the kept "・" stays; 4 or more between, both go.
      {"■x : y■・ab■・c", false, true, "x", "y\r\n・ab■・c"},
      {"■x : y■・abcd■・c", false, true, "x", "y\r\n・abcd\r\n・c"},
      // ボ is 83 7B: its second byte is no brace.
      {"■ボタン{名} : x", false, true, "ボタン", "{名} : x"},
      {"■a : {b}", false, true, "a", "{b}"},  // a brace after the separator does not split
  };
  for (const Case& c : cases) {
    std::string head = "old", text = "old";
    const bool used = SplitEijiroLine(ToSjis(c.line), c.removeReadings, head, text);
    EXPECT_EQ(used, c.used) << c.line;
    if (used && c.used) {
      EXPECT_EQ(head, ToSjis(c.head)) << c.line;
      EXPECT_EQ(text, ToSjis(c.text)) << c.line;
    }
  }
  // A zero byte ends the line for the marker and separator tests.
  std::string head, text;
  EXPECT_FALSE(SplitEijiroLine(ToSjis("■a") + std::string(1, '\0') + " : b", false, head, text));
  // The same signs in UTF-8.
  ASSERT_TRUE(SplitEijiroLine("■ボタン {名} : x｛よみ｝y■・z", true, head, text, Utf8));
  EXPECT_EQ(head, "ボタン");
  EXPECT_EQ(text, "{名} : xy\r\n・z");
}

class EijiroImportTest : public ::testing::Test {
 protected:
  std::string Source(const std::string& name, const std::string& bytes) { return dir_.Write(name, bytes); }
  static std::vector<VRTextItem> Import(const std::string& path, bool removeReadings = true) {
    std::vector<VRTextItem> items;
    EXPECT_TRUE(ImportEijiroText(path.c_str(), items, removeReadings));
    return items;
  }
  static Strings Headwords(const std::vector<VRTextItem>& items) {
    Strings out;
    for (const VRTextItem& item : items) out.push_back(item.headword);
    return out;
  }
  fixtures::ScopedTempDir dir_{"vr_eijiro"};
};

// Lines of one head group; a skipped line does not end a group; a head that
// comes back later starts a new item.
const char* const kList =
    "■apple : リンゴ\r\n"
    "■apple  {名-2} : 林檎｛りんご｝\r\n"
    "not an entry line\r\n"
    "■pear : 梨\n"
    "■apple : 再び\r"
    "■Apple : 大文字\r\n"
    "■ボタン : button";

TEST_F(EijiroImportTest, GroupsConsecutiveLinesOfOneHeadIntoItems) {
  const std::vector<VRTextItem> items = Import(Source("list.txt", ToSjis(kList)));
  EXPECT_EQ(Headwords(items), (Strings{"apple", "pear", "apple", "Apple", "ボタン"}));
  EXPECT_EQ(items[0].body, "<p>\r\nリンゴ<br />\r\n{名-2} : 林檎<br />\r\n</p>\r\n");
  EXPECT_EQ(items[0].forwardKeys, Strings{"APPLE"});
  EXPECT_TRUE(items[0].keywordKeys.empty());
  EXPECT_EQ(items[3].forwardKeys, Strings{"APPLE"});  // equal keys, separate items
  EXPECT_EQ(items[4].body, "<p>\r\nbutton<br />\r\n</p>\r\n");  // the last line needs no line end

  // Readings kept on request; the headword and the key never change.
  const std::vector<VRTextItem> kept = Import(Source("list.txt", ToSjis(kList)), false);
  EXPECT_EQ(kept[0].body, "<p>\r\nリンゴ<br />\r\n{名-2} : 林檎｛りんご｝<br />\r\n</p>\r\n");
  EXPECT_EQ(kept[0].forwardKeys, items[0].forwardKeys);

  // The same list saved as UTF-8 (with or without a mark) gives the same items.
  EXPECT_EQ(Import(Source("utf8.txt", kList)), items);
  EXPECT_EQ(Import(Source("utf8bom.txt", "\xEF\xBB\xBF" + std::string(kList))), items);

  // No entry line: true and no items; a missing file: false.
  EXPECT_TRUE(Import(Source("none.txt", "plain text\r\n")).empty());
  std::vector<VRTextItem> none;
  EXPECT_FALSE(ImportEijiroText(dir_.Path("missing.txt").c_str(), none, true));
}

TEST_F(EijiroImportTest, BatchesNeverSplitAGroup) {
  for (const std::string tail : {"\r\n", ""}) {
    const std::string path = Source("abc.txt", ToSjis("■A : 1\r\n■A : 2\r\n■B : 3\r\nskip\r\n■C : 4" + tail));
    ImportTextReader reader;
    ASSERT_TRUE(reader.Open(path));
    unsigned ticks = 0;
    const TextDicProgress count = [&](unsigned period) { ticks += period == 10000; };
    std::vector<VRTextItem> batch;
    ReadEijiroBatch(reader, batch, 2, true, Cp932, count);
    EXPECT_EQ(Headwords(batch), (Strings{"A", "B"}));
    EXPECT_EQ(batch[0].body, "<p>\r\n1<br />\r\n2<br />\r\n</p>\r\n");
    EXPECT_FALSE(reader.failed());
    batch.clear();
    ReadEijiroBatch(reader, batch, 2, true, Cp932, count);
    EXPECT_EQ(Headwords(batch), Strings{"C"});
    EXPECT_EQ(batch[0].body, "<p>\r\n4<br />\r\n</p>\r\n");
    EXPECT_TRUE(reader.failed() || reader.atEnd());
    EXPECT_EQ(ticks, 4u);  // C's line, read twice, ticks once
  }
}

TEST_F(EijiroImportTest, TheStreamedBinaryDictionaryIsTheOneOfTheItems) {
  // 10,001 groups: the last one alone in a second batch.
  std::string list;
  for (int i = 0; i <= 10000; ++i) {
    const std::string head = "word" + std::to_string(i);
    list += "■" + head + " : 訳" + std::to_string(i) + "｛よみ｝\r\n";
    if (i % 3 == 0) list += "■" + head + " {名} : もう一つ\r\n";
  }
  const std::string source = Source("big.txt", ToSjis(list));
  const std::vector<VRTextItem> items = Import(source);
  ASSERT_EQ(items.size(), 10001u);

  const std::string streamed = dir_.path() + "/streamed";
  const std::string written = dir_.path() + "/written";
  std::filesystem::create_directories(streamed);
  std::filesystem::create_directories(written);
  unsigned ticks = 0;
  ASSERT_TRUE(ConvertEijiroToBinaryDic(source.c_str(), true, "英辞郎", nullptr, streamed.c_str(),
                                       [&](unsigned) { ++ticks; }));
  ASSERT_TRUE(WriteBinaryDic("英辞郎", nullptr, written.c_str(), items));
  const fixtures::BinaryDicBytes expected = fixtures::BinaryDicFiles("英辞郎", items);
  // Both byte for byte as the layout makes them.
  for (const std::string folder : {"streamed", "written"}) {
    EXPECT_TRUE(dir_.Read(folder + "/data.vrb") == expected.data) << folder;
    EXPECT_TRUE(dir_.Read(folder + "/entry.dat") == expected.entries) << folder;
  }
  // One tick per used line, per converted item and per written item.
  EXPECT_EQ(ticks, 10001u + 3334u + 10001u + 10001u);

  // A source that cannot be opened changes nothing in the folder.
  EXPECT_FALSE(ConvertEijiroToBinaryDic(dir_.Path("missing.txt").c_str(), true, "x", nullptr,
                                        streamed.c_str()));
  EXPECT_TRUE(dir_.Read("streamed/data.vrb") == expected.data);
  // An empty list: the header alone and no entries.
  ASSERT_TRUE(ConvertEijiroToBinaryDic(Source("empty.txt", "").c_str(), true, "t", nullptr, streamed.c_str()));
  EXPECT_EQ(dir_.Read("streamed/data.vrb"), std::string("\x14Vocabrine Binary Dic\x03" "1.0\x01t\0", 28));
  EXPECT_EQ(dir_.Read("streamed/entry.dat"), "");
}

}  // namespace
