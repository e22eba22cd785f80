#include "readers/formats/srd/srd_index.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/encoding.h"
#include "dictionary/browse_order.h"
#include "index/index_sink.h"
#include "tests/support/index_sink_support.h"
#include "tests/support/srd_test_support.h"

namespace {

using fixtures::SrdFixture;
using srd_test::SrdFolder;

std::u16string W(const std::string& utf8) { return Utf8ToWide(utf8); }

// The words of each kind the collections give.
void Headwords(const CSRD& dic, IndexWordMap& forward, IndexWordMap& backward) {
  auto words = test_support::CollectedWords([&](IndexWordCollector& w) { CollectSRDHeadwords(dic, w); });
  forward = words['f'];
  backward = words['b'];
}
void Keywords(const CSRD& dic, IndexWordMap& keywords) {
  keywords = test_support::CollectedWords([&](IndexWordCollector& w) { CollectSRDKeywords(dic, w); })['k'];
}

std::vector<uint32_t> DivMap(const std::string& folder) {
  std::ifstream in(DivMapPath(folder), std::ios::binary);
  std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint32_t> v;
  for (size_t i = 0; i + 4 <= b.size(); i += 4) {
    v.push_back(static_cast<uint8_t>(b[i]) | static_cast<uint8_t>(b[i + 1]) << 8 |
                static_cast<uint8_t>(b[i + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(b[i + 3])) << 24);
  }
  return v;
}

TEST(SrdIndexWordsTest, HeadwordsOfTrThenEn) {
  SrdFolder folder;
  SrdFixture f;
  f.records = {{"RA=1\nEN=a\n", 1}, {"RA=2\nEN=b\n", 2}};
  // "same" is in both files and twice in en.dat; a record with only a
  // forward and one with only a backward text.
  f.tr = {{"same", "emas", 0, 0, "t"}, {"\x8C\xEA", "\x8C\xEA", 1, 0, "t"}};
  // Also katakana, words that share their first four letters, and a long
  // word.
  f.en = {{"abc", "de", 0, 0, "12345"}, {"same", "emas", 1, 0, ""}, {"caf\xE9", "", 0, 0, ""},
          {"", "only", 1, 0, ""}, {"same", "x", 0, 0, ""}};
  f.tr.push_back({"\x83\x4A\x83\x5E\x83\x4A\x83\x69", "\x83\x69\x83\x4A\x83\x5E\x83\x4A", 0, 0, ""});
  f.en.push_back({"samesame", std::string(250, 'z'), 1, 0, ""});
  f.en.push_back({"samesamf", "fmas", 0, 0, ""});
  const auto layout = folder.Write(f);
  auto dic = folder.Open();
  ASSERT_TRUE(dic);
  IndexWordMap forward, backward;
  Headwords(*dic, forward, backward);
  auto tr = [&](size_t i) { return SrdItemId(layout.trOffsets[i], kSrdKindTr); };
  auto en = [&](size_t i) { return SrdItemId(layout.enOffsets[i], kSrdKindEn); };
  // The first records: en.dat at 256 (id 0x1000), tr.dat at 256 (0x1001);
  // a record of texts 3, 2 and 5 bytes is 37 long, the next one at 293.
  EXPECT_EQ(en(0), 0x1000u);
  EXPECT_EQ(tr(0), 0x1001u);
  EXPECT_EQ(en(1), SrdItemId(293, kSrdKindEn));
  EXPECT_EQ(forward, (IndexWordMap{{u"same", {tr(0), en(1), en(4)}},
                                   {W("語"), {tr(1)}},
                                   {W("カタカナ"), {tr(2)}},
                                   {u"abc", {en(0)}},
                                   {W("café"), {en(2)}},
                                   {u"samesame", {en(5)}},
                                   {u"samesamf", {en(6)}}}));
  EXPECT_EQ(backward, (IndexWordMap{{u"emas", {tr(0), en(1)}},
                                    {W("語"), {tr(1)}},
                                    {W("ナカタカ"), {tr(2)}},
                                    {u"de", {en(0)}},
                                    {u"only", {en(3)}},
                                    {u"x", {en(4)}},
                                    {std::u16string(250, u'z'), {en(5)}},
                                    {u"fmas", {en(6)}}}));
}

// The word files and "main.txt" are read through the files the entries
// are read from, which stay open between reads: a word file renamed over
// the one a record was read from gives its own words.
TEST(SrdIndexWordsTest, WordFilesPutInThePlaceOfTheOnesReadGiveTheirWords) {
  SrdFolder folder, other;
  SrdFixture f;
  f.records = {{"RA=1\nEN=a\n", 1}};
  f.en = {{"apple", "elppa", 0, 0, ""}};
  f.tr = {{"pear", "raep", 0, 0, ""}};
  const auto layout = folder.Write(f);
  auto dic = folder.Open();
  ASSERT_TRUE(dic);
  IndexWordMap forward, backward;
  Headwords(*dic, forward, backward);
  ASSERT_EQ(forward, (IndexWordMap{{u"apple", {0x1000}}, {u"pear", {0x1001}}}));
  ASSERT_TRUE(dic->ReadRecord(kSrdKindEn, layout.enOffsets[0]));
  ASSERT_TRUE(dic->ReadRecord(kSrdKindTr, layout.trOffsets[0]));

  f.en = {{"grape", "eparg", 0, 0, ""}};
  f.tr = {{"plum", "mulp", 0, 0, ""}};
  other.Write(f);
  for (const char* name : {"en.dat", "tr.dat"}) {
    std::filesystem::copy_file(other.source() + "/" + name, folder.source() + "/" + name + ".new");
    std::filesystem::rename(folder.source() + "/" + name + ".new", folder.source() + "/" + name);
  }
  Headwords(*dic, forward, backward);
  EXPECT_EQ(forward, (IndexWordMap{{u"grape", {0x1000}}, {u"plum", {0x1001}}}));
  EXPECT_EQ(backward, (IndexWordMap{{u"eparg", {0x1000}}, {u"mulp", {0x1001}}}));
  // So is "main.txt" for the browse order: once removed, it gives none.
  ASSERT_TRUE(WriteSRDDivMap(*dic));
  std::filesystem::remove(folder.source() + "/main.txt");
  EXPECT_FALSE(WriteSRDDivMap(*dic));
}

TEST(SrdIndexWordsTest, ShortAndCutFilesGiveWhatIsWhole) {
  SrdFolder folder;
  SrdFixture f;
  f.records = {{"RA=1\nEN=a\n", 1}};
  f.en = {{"one", "eno", 0, 0, "x"}, {"two", "owt", 0, 0, "y"}};
  f.ids = {{"key", 0, 0}, {"other", 0, 4}};
  const auto layout = folder.Write(f);
  auto dic = folder.Open();
  ASSERT_TRUE(dic);
  // The last record of en.dat and of id.dat cut by one byte; tr.dat only a
  // head.
  const std::string en = folder.dir().Read("src/en.dat");
  folder.dir().Write("src/en.dat", en.substr(0, en.size() - 1));
  const std::string id = folder.dir().Read("src/id.dat");
  folder.dir().Write("src/id.dat", id.substr(0, id.size() - 1));
  IndexWordMap forward, backward, keywords;
  Headwords(*dic, forward, backward);
  EXPECT_EQ(forward, (IndexWordMap{{u"one", {SrdItemId(layout.enOffsets[0], kSrdKindEn)}}}));
  Keywords(*dic, keywords);
  EXPECT_EQ(keywords, (IndexWordMap{{u"key", {SrdItemId(layout.recordOffsets[0], kSrdKindMain)}}}));
  // Missing files add nothing.
  for (const char* name : {"en.dat", "tr.dat", "id.dat"}) std::filesystem::remove(folder.source() + "/" + name);
  forward.clear();
  keywords.clear();
  Headwords(*dic, forward, backward);
  Keywords(*dic, keywords);
  EXPECT_TRUE(forward.empty());
  EXPECT_TRUE(keywords.empty());
}

TEST(SrdIndexWordsTest, KeywordsLeadToTheirEntries) {
  SrdFolder folder;
  SrdFixture f = fixtures::MakeSampleSrd();
  const auto layout = folder.Write(f);
  // A keyword whose main-text offset has no item id is passed over.
  std::string id = folder.dir().Read("src/id.dat");
  id += fixtures::SrdKeywordRecordBytes("far", 1u << 28);
  id += fixtures::SrdKeywordRecordBytes("", 5);
  id += fixtures::SrdKeywordRecordBytes("near", (1u << 28) - 1);
  folder.dir().Write("src/id.dat", id);
  auto dic = folder.Open();
  ASSERT_TRUE(dic);
  IndexWordMap keywords;
  Keywords(*dic, keywords);
  auto main = [&](uint32_t offset) { return SrdItemId(offset, kSrdKindMain); };
  EXPECT_EQ(keywords, (IndexWordMap{{u"fruit", {main(layout.recordOffsets[0]), main(layout.recordOffsets[1])}},
                                    {u"yellow", {main(layout.recordOffsets[1])}},
                                    {u"near", {main((1u << 28) - 1)}}}));
}

TEST(SrdDivMapTest, EntriesOfMainTxt) {
  struct Case {
    const char* name;
    std::string main;  // as read, before it is stored complemented
    std::vector<uint32_t> numbers;
  };
  const Case cases[] = {
      {"empty", "", {}},
      {"no entry", "hello\nthere\n", {}},
      {"first entry at 1", "\nRA=1\nEN=a\n", {1}},
      {"RA= at the start is no entry", "RA=1\n\nRA=2\n", {6}},
      {"back to back", "\nRA=\nRA=\nRA=", {1, 5, 9}},
      {"cut at the end", "x\nRA", {}},
      {"RB= and RA without =", "\nRB=\nRA\n", {}},
  };
  for (const Case& c : cases) {
    SrdFolder folder;
    SrdFixture f;
    f.mainHead = c.main;
    folder.Write(f);
    auto dic = folder.Open();
    ASSERT_TRUE(dic) << c.name;
    ASSERT_TRUE(WriteSRDDivMap(*dic)) << c.name;
    std::vector<uint32_t> expected;
    for (uint32_t n : c.numbers) expected.push_back(SrdItemId(n, kSrdKindMain));
    expected.push_back(0xFFFFFFFF);
    EXPECT_EQ(DivMap(folder.work()), expected) << c.name;
  }
}

TEST(SrdDivMapTest, StartsAcrossReadChunksAndAMissingFile) {
  SrdFolder folder;
  SrdFixture f;
  // Starts around the 1 MiB chunk border, one split by it.
  const size_t chunk = 1 << 20;
  f.mainHead = std::string(chunk - 2, 'x') + "\nRA=1" + std::string(100, 'y') + "\nRA=2";
  folder.Write(f);
  auto dic = folder.Open();
  ASSERT_TRUE(dic);
  ASSERT_TRUE(WriteSRDDivMap(*dic));
  EXPECT_EQ(DivMap(folder.work()),
            (std::vector<uint32_t>{SrdItemId(chunk - 1, 2), SrdItemId(chunk + 104, 2), 0xFFFFFFFF}));
  // Without main.txt nothing is written and the old map stays.
  std::filesystem::remove(folder.source() + "/main.txt");
  EXPECT_FALSE(WriteSRDDivMap(*dic));
  EXPECT_EQ(DivMap(folder.work()).size(), 3u);
}

TEST(SrdIndexRunTest, WordsBrowseOrderAndReaderAgree) {
  SrdFolder folder;
  const auto layout = folder.Write(fixtures::MakeGeneratedSrd(30, 300));
  auto dic = folder.Open();
  ASSERT_TRUE(dic);
  const std::string index = folder.dir().Path("index");
  std::filesystem::create_directories(index);
  ASSERT_TRUE(MakeIndexNow(*dic, index));
  for (const char* name : {"f_wl", "f_el", "f_wlt", "b_wl", "k_wl", "k_el"}) {
    EXPECT_TRUE(std::filesystem::exists(index + "/" + name)) << name;
  }
  // The browse order lists every record that rnoff.dat lists, in order,
  // and each is its own entry key.
  ASSERT_EQ(dic->GetItemCount(), dic->records.size());
  for (uint32_t i = 0; i < dic->GetItemCount(); ++i) {
    uint32_t item = 0, key = 0, sub = 1;
    ASSERT_TRUE(dic->GetItemAt(i, &item));
    EXPECT_EQ(item, SrdItemId(layout.recordOffsets[i], kSrdKindMain));
    EXPECT_EQ(dic->records[i].offset, layout.recordOffsets[i]);
    dic->GetEntryKey(item, &key, &sub);
    EXPECT_EQ(key, item);
    EXPECT_EQ(sub, 0u);
  }
  // Every indexed word leads to a shown record.
  IndexWordMap forward, backward, keywords;
  Headwords(*dic, forward, backward);
  Keywords(*dic, keywords);
  for (const IndexWordMap* words : {&forward, &backward, &keywords}) {
    for (const auto& [word, ids] : *words) {
      for (uint32_t id : ids) {
        uint32_t key = 0, sub = 1;
        dic->GetEntryKey(id, &key, &sub);
        EXPECT_EQ(key & 0xF, uint32_t{kSrdKindMain});
        EXPECT_EQ(sub, 0u);
      }
    }
  }
}

}  // namespace
