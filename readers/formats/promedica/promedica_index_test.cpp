// CPromedica3::MakeIndex over generated installations: the words of both
// search-word folders, the browse order, and damaged or missing files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "dictionary/browse_order.h"
#include "index/index_files.h"
#include "index/index_progress.h"
#include "index/index_sink.h"
#include "tests/fixtures/sjis_text.h"
#include "tests/fixtures/word_lists.h"
#include "tests/support/index_sink_support.h"
#include "tests/support/promedica_test_support.h"

namespace {

using fixtures::ToSjis;
using promedica_test::Installation;
using promedica_test::ScopedSyntheticTransform;

std::vector<uint32_t> DivMap(const Installation& inst) {
  std::ifstream in(inst.workFolder() + "/divmap.dat", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint32_t> values;
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    values.push_back(LoadU32LE(reinterpret_cast<const uint8_t*>(bytes.data() + i)));
  }
  return values;
}

// Index keys (UTF-8) of one kind with their item ids.
using Keys = std::map<std::string, std::vector<uint32_t>>;
Keys ReadKeys(const std::string& folder, char kind) {
  fixtures::IndexKeyPairs pairs;
  std::string why;
  EXPECT_TRUE(fixtures::ReadIndexKeys(folder, kind, pairs, &why)) << why;
  Keys keys;
  for (const auto& [key, entries] : pairs) {
    for (const VRDicEntry& e : entries) keys[key].push_back(e.itemId);
  }
  return keys;
}

bool IndexFilesExist(const Installation& inst) {
  return std::filesystem::exists(inst.indexFolder() + "/f_wl");
}

// Words as UTF-8 with their ids.
using Words = std::map<std::string, std::vector<uint32_t>>;
Words Utf8(const IndexWordMap& map) {
  Words out;
  for (const auto& [w, ids] : map) out[WideToUtf8(w)] = ids;
  return out;
}

TEST(PromedicaIndex, SplitAtControlBytes) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {std::string("\x0A"
                   "A\x00\x0D\x0A"
                   "B\x1F",
                   7),
       {"A", "B"}},
      {"", {}},
      {std::string("\x01\x02\x1F", 3), {}},
      {"one two", {"one two"}},
      {ToSjis("心臓") + "\x0A" + ToSjis("§肺"), {ToSjis("心臓"), ToSjis("§肺")}},
      {"\x7F\x80\xFF", {"\x7F\x80\xFF"}},
  };
  for (const auto& [bytes, expected] : cases) {
    std::vector<std::string> fields = {"kept"};
    SplitAtControlBytes(ByteView(bytes.data(), bytes.size()), fields);
    std::vector<std::string> all = {"kept"};
    all.insert(all.end(), expected.begin(), expected.end());
    EXPECT_EQ(fields, all);
  }
}

// Fields longer than a word of eight bytes, with a separator at each place
// of the first two words, and bytes either side of 0x20 (0x20 itself and
// every byte of 0x80 and up are text).
TEST(PromedicaIndex, SplitAtControlBytesAcrossWords) {
  const std::string text16 = "0123456789abcdef";
  for (size_t at = 0; at < 16; ++at) {
    for (const char separator : {'\x00', '\x0A', '\x1F'}) {
      std::string bytes = text16;
      bytes[at] = separator;
      std::vector<std::string> expected;
      if (at > 0) expected.push_back(text16.substr(0, at));
      if (at < 15) expected.push_back(text16.substr(at + 1));
      std::vector<std::string> fields;
      SplitAtControlBytes(ByteView(bytes), fields);
      EXPECT_EQ(fields, expected) << "separator " << int(separator) << " at " << at;
    }
  }
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"\x20\x20\x20\x20\x20\x20\x20\x20\x20", {"\x20\x20\x20\x20\x20\x20\x20\x20\x20"}},
      {"\x80\x81\x9F\xA0\xE0\xFF\x21\x7F\x1F\xFF", {"\x80\x81\x9F\xA0\xE0\xFF\x21\x7F", "\xFF"}},
      {std::string("\x00\x20\x20\x20\x20\x20\x20\x20x", 9), {"\x20\x20\x20\x20\x20\x20\x20x"}},
      {std::string("\x1F\x1F\x1F\x1F\x1F\x1F\x1F\x1F\x1F\x1F", 10), {}},
      {std::string("ABCDEFGH\x00\x00\x00\x00\x00\x00\x00\x00IJKLMNOPQ", 25), {"ABCDEFGH", "IJKLMNOPQ"}},
  };
  for (const auto& [bytes, expected] : cases) {
    std::vector<std::string> fields;
    SplitAtControlBytes(ByteView(bytes), fields);
    EXPECT_EQ(fields, expected);
  }
}

// A buffer kept across words: each word is filed as it is, a shorter one
// after a longer one and one that ends at once (a zero byte) included.
TEST(PromedicaIndex, WordsFiledThroughOneBuffer) {
  test_support::RecordingSink sink;
  IndexWordCollector words(sink, 1);
  std::u16string scratch;
  AddPromedicaIndexWord(1, ToSjis("心臓部"), words, scratch);
  AddPromedicaIndexWord(2, "ab", words, scratch);
  AddPromedicaIndexWord(3, std::string("\0abc", 4), words, scratch);
  AddPromedicaIndexWord(4, ToSjis("肺"), words, scratch);
  ASSERT_TRUE(words.HandOverAll());
  EXPECT_EQ(Utf8(sink.words['f']), (Words{{"心臓部", {1}}, {"ab", {2}}, {"肺", {4}}}));
}

TEST(PromedicaIndex, WordsAreFiledForwardAndReversed) {
  test_support::RecordingSink sink;
  IndexWordCollector words(sink, 1);
  AddPromedicaIndexWord(3, ToSjis("心臓"), words);
  AddPromedicaIndexWord(3, ToSjis("心臓"), words);
  AddPromedicaIndexWord(1000000, ToSjis("心臓"), words);
  AddPromedicaIndexWord(4, "ab", words);
  ASSERT_TRUE(words.HandOverAll());
  EXPECT_EQ(Utf8(sink.words['f']), (Words{{"心臓", {3, 3, 1000000}}, {"ab", {4}}}));
  EXPECT_EQ(Utf8(sink.words['b']), (Words{{"臓心", {3, 3, 1000000}}, {"ba", {4}}}));
}

TEST(PromedicaIndex, SampleInstallation) {
  ScopedSyntheticTransform transform;
  Installation inst;
  auto dic = inst.Open(0x2A);
  unsigned ticks = 0;
  IndexProgressCallback = [&ticks](unsigned interval) { ticks += interval == 500; };
  ASSERT_TRUE(MakeIndexNow(*dic, inst.indexFolder()));
  IndexProgressCallback = nullptr;
  EXPECT_EQ(ticks, 4u);  // one per record; the merge ticks with its own step
  EXPECT_EQ(DivMap(inst), (std::vector<uint32_t>{0, 1, 1000000, 1000001, 0xFFFFFFFF}));
  for (const char* name : {"f_wl", "f_wlt", "f_el", "b_wl", "b_wlt", "b_el"}) {
    EXPECT_TRUE(std::filesystem::exists(inst.indexFolder() + "/" + name)) << name;
  }
  EXPECT_EQ(dic->GetItemCount(), 4u);
  uint32_t next = 0;
  ASSERT_TRUE(dic->GetNextItem(1, &next));
  EXPECT_EQ(next, 1000000u);
}

// Each record's words are what the separators and the "§" rule leave.
TEST(PromedicaIndex, TermMarksAndSeparators) {
  ScopedSyntheticTransform transform;
  fixtures::PromedicaInstallation setup;
  setup.mains.resize(3);
  setup.mains[0].words = ToSjis("§main") + std::string("\x00\x0A", 2) + "same";
  setup.mains[1].words = "";  // no word, listed all the same
  setup.mains[2].words =
      "same\x1F"
      "same";
  setup.terms.resize(3);
  setup.terms[0].words = ToSjis("§") + "\x0A" + ToSjis("§§x");
  setup.terms[1].words = std::string("\x01\x02", 2);
  setup.terms[2].words = ToSjis("§term") + "\x0A" + "same";
  Installation inst(setup);
  auto dic = inst.Open(5);
  ASSERT_TRUE(MakeIndexNow(*dic, inst.indexFolder()));
  EXPECT_EQ(DivMap(inst), (std::vector<uint32_t>{0, 1, 2, 1000000, 1000001, 1000002, 0xFFFFFFFF}));

  const Keys f = ReadKeys(inst.indexFolder(), 'f');
  const Keys expected = {
      {"§MAIN", {0}}, {"SAME", {0, 2, 1000002}}, {"§X", {1000000}}, {"TERM", {1000002}}};
  for (const auto& [key, ids] : expected) {
    const auto it = f.find(key);
    ASSERT_NE(it, f.end()) << key;
    EXPECT_EQ(it->second, ids) << key;
  }
  // "§" alone and the mark before a term word are no words.
  EXPECT_EQ(f.count("§"), 0u);
  EXPECT_EQ(f.count("§TERM"), 0u);
  const Keys b = ReadKeys(inst.indexFolder(), 'b');
  EXPECT_EQ(b.at("MRET"), (std::vector<uint32_t>{1000002}));
}

TEST(PromedicaIndex, MissingAndDamagedFiles) {
  ScopedSyntheticTransform transform;
  // Main offset file present, main record file missing: nothing written.
  {
    Installation inst;
    inst.Remove("DATA/PMHONMI/ZEN003.IDX");
    EXPECT_FALSE(MakeIndexNow(*inst.Open(), inst.indexFolder()));
    EXPECT_FALSE(std::filesystem::exists(inst.workFolder() + "/divmap.dat"));
    EXPECT_FALSE(IndexFilesExist(inst));
  }
  // No term search-word files: the main entries only.
  {
    fixtures::PromedicaInstallation setup = fixtures::SamplePromedicaInstallation();
    setup.termWordFiles = false;
    Installation inst(setup);
    EXPECT_TRUE(MakeIndexNow(*inst.Open(), inst.indexFolder()));
    EXPECT_EQ(DivMap(inst), (std::vector<uint32_t>{0, 1, 0xFFFFFFFF}));
  }
  // An empty main offset file and no term files: the end mark alone, and
  // no index file touched.
  {
    fixtures::PromedicaInstallation setup;
    setup.termWordFiles = false;
    Installation inst(setup);
    EXPECT_TRUE(MakeIndexNow(*inst.Open(), inst.indexFolder()));
    EXPECT_EQ(DivMap(inst), (std::vector<uint32_t>{0xFFFFFFFF}));
    EXPECT_FALSE(IndexFilesExist(inst));
  }
  // Offsets past the record file, a length past it, an offset file cut
  // inside a value: the records give what they hold and are all listed.
  {
    fixtures::PromedicaInstallation setup;
    setup.mains.resize(3);
    setup.mains[0].words = "first";
    setup.mains[1].words = "second";
    setup.mains[2].words = "third";
    setup.termWordFiles = false;
    Installation inst(setup);
    fixtures::PromedicaTable table = fixtures::BuildPromedicaTable(
        {fixtures::PromedicaWordRecord("first"), fixtures::PromedicaWordRecord("second"),
         fixtures::PromedicaWordRecord("third")});
    std::string offsets = table.offsets;
    offsets[4] = '\xF0';  // record 1 far past the end
    offsets[5] = offsets[6] = offsets[7] = '\x7F';
    std::string records = table.records;
    records[table.records.size() - 5 - 4] = '\x7F';  // record 2's length past the end
    inst.Write("DATA/PMHONMI/ZEN002.IDX", offsets + "\x01\x02");
    inst.Write("DATA/PMHONMI/ZEN003.IDX", records);
    ASSERT_TRUE(MakeIndexNow(*inst.Open(), inst.indexFolder()));
    EXPECT_EQ(DivMap(inst), (std::vector<uint32_t>{0, 1, 2, 0xFFFFFFFF}));
    const Keys f = ReadKeys(inst.indexFolder(), 'f');
    EXPECT_EQ(f.count("FIRST"), 1u);
    EXPECT_EQ(f.count("SECOND"), 0u);
    EXPECT_EQ(f.count("THIRD"), 1u);
  }
}

TEST(PromedicaIndex, WriteFailureIsReported) {
  ScopedSyntheticTransform transform;
  Installation inst;
  auto dic = std::make_unique<CPromedica3>("P", inst.folder(), "CODE", 1,
                                           inst.workFolder() + "/missing/folder");
  EXPECT_FALSE(MakeIndexNow(*dic, inst.indexFolder()));
  // The index folder is a file: the words cannot be written.
  const std::string notAFolder = inst.workFolder() + "/file";
  std::ofstream(notAFolder) << "x";
  EXPECT_FALSE(MakeIndexNow(*inst.Open(), notAFolder));
}

}  // namespace
