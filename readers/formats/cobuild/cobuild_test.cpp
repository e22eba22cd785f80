#include "readers/formats/cobuild/cobuild.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "common/preferences.h"
#include "dictionary/browse_order.h"
#include "dictionary/media_links.h"
#include "index/index_progress.h"
#include "index/index_sink.h"
#include "platform/file.h"
#include "readers/formats/cobuild/cobuild_files.h"
#include "readers/formats/cobuild/cobuild_index.h"
#include "tests/fixtures/cobuild_fixture.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/support/index_sink_support.h"
#include "tests/support/linked_file_table.h"
#include "tests/support/settings_sandbox.h"

namespace {

namespace fx = fixtures::cobuild;
using fx::Text;

constexpr const char* kCode = "0123456789ABCDEF0123456789ABCDEF";
constexpr const char* kDictionary = "COBUILD English Dictionary";

std::u16string W(const std::string& utf8) { return Utf8ToWide(utf8); }

// A volume written into a fresh folder, with a working folder and an index
// folder beside it.
struct Volume {
  fixtures::ScopedTempDir dir{"cobuild"};
  std::string dataPath, work, index;

  Volume(const std::string& bytes, const std::string& name = fx::kCc3.dataFile) {
    dataPath = dir.Write("book/" + name, bytes);
    work = dir.Path("work");
    index = dir.Path("index");
    std::filesystem::create_directories(work);
    std::filesystem::create_directories(index);
  }
  explicit Volume(const std::vector<std::string>& records, const fx::VolumeLayout& layout = {},
                  const std::string& name = fx::kCc3.dataFile)
      : Volume(fx::BuildDataFile(records, layout).bytes, name) {}

  std::unique_ptr<CCobuild> Open(const std::string& title = kDictionary) const {
    return std::make_unique<CCobuild>(title, dataPath, kCode, 7, work);
  }
  std::vector<uint32_t> DivMap() const {
    const std::string bytes = dir.Read("work/divmap.dat");
    std::vector<uint32_t> values(bytes.size() / 4);
    for (size_t i = 0; i < values.size(); ++i) {
      values[i] = *ByteView(bytes).U32LE(4 * i);
    }
    return values;
  }
  bool HasDivMap() const { return std::filesystem::exists(work + "/divmap.dat"); }
};

std::string Headword(CCobuild& dic, uint32_t item, size_t capacity = 2722) {
  std::vector<char> buffer(capacity);
  dic.GetRawHeadWord(item, buffer.data(), buffer.size());
  const std::string all(buffer.data(), buffer.size());
  return all.substr(0, all.find(std::string("\0\x01", 2)));
}

// Word map as UTF-8 words.
std::map<std::string, std::vector<uint32_t>> Words(const IndexWordMap& map) {
  std::map<std::string, std::vector<uint32_t>> out;
  for (const auto& [w, ids] : map) out[WideToUtf8(w)] = ids;
  return out;
}

// Walks the volume's block index; forward: the headwords it added.
bool ReadBlockIndex(CCobuild& dic, IndexWordMap& forward) {
  bool walked = false;
  forward = test_support::CollectedWords([&](IndexWordCollector& words) { walked = dic.ReadBlockIndex(words); })['f'];
  return walked;
}

std::vector<std::string> HeadwordRecords(const std::vector<std::string>& headwords) {
  std::vector<std::string> out;
  for (const std::string& h : headwords) out.push_back(fx::BuildRecord(fx::HeadwordRecord(h)));
  return out;
}

// ---- The reader object ----

TEST(CobuildReader, EditionAndSoundArchiveFromTheBaseName) {
  struct Case {
    const char* path;
    const char* archive;
    int edition;
  } cases[] = {
      {"/d/COBUILD/EN-CC3.TRD", "en.wbx", 0},
      {"/d/COBUILD/en-cc3.trd", "en.wbx", 0},
      {"/d/COBUILD/hcp_en-cc3.trd", "hcp_en.wbx", 0},
      {"/d/COBUILD/HCP_EN-CC3.TRD", "hcp_en.wbx", 0},
      {"/d/COBUILD/hcp_en-cc5.trd", "hcp_en5.wbx", 2006},
      {"/d/COBUILD/HCP_EN-CC5.TRD;1", "hcp_en5.wbx", 2006},
      {"/d/COBUILD/Hcp_En-Cc3.trd", "", 0},      // mixed case
      {"/d/data.old/en-cc3.trd", "en.wbx", 0},   // a dot in the folder
      {"/d/COBUILD/en-cc3.old.trd", "", 0},      // the base name keeps the first dot
      {"/d/COBUILD/hcp_en-wbk.trd", "", 0},
      {"/d/COBUILD/en-cgr.trd", "", 0},
      {"/d/x\\en-cc3.trd", "", 0},               // a backslash is part of the name
      {"en-cc3.trd", "en.wbx", 0},
      {"/d/COBUILD/en-cc3", "", 0},              // no extension
  };
  for (const Case& c : cases) {
    CCobuild dic(kDictionary, c.path, kCode, 1, "/w");
    EXPECT_EQ(dic.soundArchiveName(), c.archive) << c.path;
    EXPECT_EQ(dic.edition(), c.edition) << c.path;
    EXPECT_EQ(dic.dataFilePath(), c.path);
  }
}

TEST(CobuildReader, Capabilities) {
  for (const char* title : {"COBUILD English Dictionary", "COBUILD English Grammar",
                            "COBUILD Thesaurus", "COBUILD English Wordbank",
                            "COBUILD English Dictionary ", "cobuild english dictionary"}) {
    CCobuild dic(title, "/d/hcp_en-wbk.trd", kCode, 1, "/w");
    EXPECT_EQ(dic.SupportsKeywordIndex(), std::string(title) == kDictionary) << title;
    EXPECT_TRUE(dic.SupportsForwardIndex());
    EXPECT_TRUE(dic.SupportsBackwardIndex());
    EXPECT_FALSE(dic.IsShiftJisText());
    EXPECT_FALSE(dic.HasMenu());
    EXPECT_EQ(dic.navigationMode, kNavigateByNumber);
    EXPECT_EQ(dic.textRules, EscapeTextRules{});  // no book family rules
    EXPECT_FALSE(dic.indexMarkerMode);
  }
}

// ---- The block index ----

TEST(CobuildBlockIndex, SlotsPerBlockByRecordsPerBlock) {
  struct Case {
    int32_t records, blocks;
    std::optional<uint32_t> slots;
  } cases[] = {
      {40, 10, 4},    {49, 10, 4},      {50, 10, 64},         {639, 10, 64},
      {640, 10, 256}, {2559, 10, 256},  {2560, 10, std::nullopt}, {10, 0, std::nullopt},
      {10, -1, std::nullopt}, {-50, 10, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cobuild::SlotsPerBlock(c.records, c.blocks), c.slots) << c.records << "/" << c.blocks;
  }
}

TEST(CobuildBlockIndex, WalksEachSlotTableSize) {
  for (const uint32_t slots : {4u, 64u, 256u}) {
    // Enough records for several blocks of each size.
    std::vector<std::string> headwords;
    for (int i = 0; i < 600; ++i) headwords.push_back("w" + std::to_string(1000 + i) + "x");
    const fx::DataFile file = fx::BuildDataFile(HeadwordRecords(headwords), {slots});
    ASSERT_EQ(cobuild::SlotsPerBlock(file.records, file.blocks), slots);
    Volume v(file.bytes);
    auto dic = v.Open();
    IndexWordMap forward;
    ASSERT_TRUE(ReadBlockIndex(*dic, forward)) << slots;
    std::vector<uint32_t> expected = file.positions;
    expected.push_back(static_cast<uint32_t>(file.bytes.size()));
    EXPECT_EQ(v.DivMap(), expected) << slots;
    ASSERT_EQ(forward.size(), headwords.size());
    for (size_t i = 0; i < headwords.size(); ++i) {
      std::string upper = headwords[i];
      for (char& c : upper) c = static_cast<char>(std::toupper(c));
      EXPECT_EQ(forward[W(upper)], std::vector<uint32_t>{static_cast<uint32_t>(i)});
    }
    EXPECT_EQ(dic->GetItemCount(), headwords.size());
  }
}

TEST(CobuildBlockIndex, FirstSlotAndTheStopSlot) {
  // One block of 64 slots, R = 10: slots 1 to 7 are entries 0 to 6, and the
  // block ends at slot 8 although records follow.
  std::vector<std::string> headwords;
  for (int i = 0; i < 12; ++i) headwords.push_back(std::string(1, static_cast<char>('a' + i)) + "w");
  const fx::DataFile file = fx::BuildDataFile(HeadwordRecords(headwords), {64, 1, 10});
  Volume v(file.bytes);
  auto dic = v.Open();
  IndexWordMap forward;
  ASSERT_TRUE(ReadBlockIndex(*dic, forward));
  std::vector<uint32_t> expected(file.positions.begin(), file.positions.begin() + 7);
  expected.push_back(static_cast<uint32_t>(file.bytes.size()));
  EXPECT_EQ(v.DivMap(), expected);
  EXPECT_EQ(forward.size(), 7u);
  EXPECT_EQ(forward[u"GW"], std::vector<uint32_t>{6});
  EXPECT_EQ(forward.count(u"HW"), 0u);
  EXPECT_EQ(dic->GetItemCount(), 7u);
}

TEST(CobuildBlockIndex, IndexFormOfHeadwords) {
  struct Case {
    std::string headword, word;
  } cases[] = {
      {"A, a", "A"},         {"A, b", "A, B"},         {"AB, a", "AB, A"},
      {"\xC0, \xE0", "\xC0"},  // signed bytes: -64 + 32 = -32
      {"p, \x90", "P, \x90"},  // 112 + 32 does not wrap to 0x90
      {"bank^1", "BANK"},    {"Catch-22", "CATCH-22"}, {"catch 22", "CATCH 22"},
      {"pg-13", "PG-13"},    {"pg-17", "PG-17"},       {"mp3", "MP3"},
      {"999", "999"},        {"911", "911"},           {"24-7", "24-7"},
      {"A1", "A1"},          {"b4", "B4"},             {"route 66", "ROUTE "},
      {"abc1", "AB"},        {"<r>colour", "COLOUR"},  {"<r>route 66", "ROUTE "},
      {"caf\xE9", "CAF\xC9"}, {"x<r>y", "X<R>Y"},      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cobuild::PrepareIndexHeadword(c.headword), c.word) << c.headword;
  }
}

TEST(CobuildBlockIndex, WordsCarryTheirRecordsNumbersInDivMap) {
  // Same headword twice: one word, both numbers in walk order.
  {
    Volume v(HeadwordRecords({"bank^1", "bank^2", "colour"}));
    IndexWordMap forward;
    ASSERT_TRUE(ReadBlockIndex(*v.Open(), forward));
    EXPECT_EQ(Words(forward), (std::map<std::string, std::vector<uint32_t>>{
                                  {"BANK", {0, 1}}, {"COLOUR", {2}}}));
  }
  // A repeated slot and slots out of order: each word gets the number of its
  // record in divmap.dat, and a record met twice is indexed once.
  fx::DataFile file = fx::BuildDataFile(HeadwordRecords({"one", "two", "three", "four"}), {64});
  const size_t offsetTable = fx::kHeaderSize + 4;  // one block
  auto slot = [&](size_t i) { return file.bytes.substr(offsetTable + 2 * i, 2); };
  const std::string s1 = slot(1), s2 = slot(2), s3 = slot(3), s4 = slot(4);
  // Walk order: three, one, one, four (two is not in any slot).
  file.bytes.replace(offsetTable + 2, 8, s3 + s1 + s1 + s4);
  Volume v(file.bytes);
  auto dic = v.Open();
  IndexWordMap forward;
  ASSERT_TRUE(ReadBlockIndex(*dic, forward));
  EXPECT_EQ(Words(forward), (std::map<std::string, std::vector<uint32_t>>{
                                {"ONE", {0}}, {"THREE", {1}}, {"FOUR", {2}}}));
  for (const auto& [word, ids] : Words(forward)) {
    std::string lower = word;
    for (char& c : lower) c = static_cast<char>(std::tolower(c));
    EXPECT_EQ(Headword(*dic, ids[0]), lower);
  }
}

TEST(CobuildBlockIndex, DamagedTablesAndSlots) {
  const fx::DataFile good = fx::BuildDataFile(HeadwordRecords({"one", "two", "three"}), {4});
  struct Case {
    const char* what;
    std::string bytes;
    bool walks;
  };
  std::vector<Case> cases;
  auto with = [&](const char* what, auto change, bool walks) {
    std::string b = good.bytes;
    change(b);
    cases.push_back({what, b, walks});
  };
  with("good", [](std::string&) {}, true);
  with("no blocks", [](std::string& b) { fx::SetU32(b, 88, 0); }, false);
  with("negative blocks", [](std::string& b) { fx::SetU32(b, 88, 0xFFFFFFF0u); }, false);
  with("quotient 256", [](std::string& b) { fx::SetU32(b, 92, 256 * 2); }, false);
  with("huge block count", [](std::string& b) { fx::SetU32(b, 88, 0x7FFFFFFF); fx::SetU32(b, 92, 0x7FFFFFFF); }, false);
  with("table past the end", [](std::string& b) { fx::SetU32(b, 100, 0x7FFFFF00); }, false);
  with("negative table", [](std::string& b) { fx::SetU32(b, 100, 0xFFFFFF00u); }, false);
  with("header cut short", [](std::string& b) { b.resize(100); }, false);
  with("tables cut short", [](std::string& b) { b.resize(fx::kHeaderSize + 6); }, false);
  with("block base past the end", [](std::string& b) { fx::SetU32(b, fx::kHeaderSize, 0x7FFFFFF0); }, true);
  with("negative block base", [](std::string& b) { fx::SetU32(b, fx::kHeaderSize, 0x80000000u); }, true);
  with("records cut short", [&](std::string& b) { b.resize(good.positions[1] + 2); }, true);
  with("huge record count", [](std::string& b) { fx::SetU32(b, 92, 0x80000000u); }, true);
  for (const Case& c : cases) {
    Volume v(c.bytes);
    auto dic = v.Open();
    IndexWordMap forward;
    EXPECT_EQ(ReadBlockIndex(*dic, forward), c.walks) << c.what;
    EXPECT_EQ(v.HasDivMap(), c.walks) << c.what;
    if (!c.walks) continue;
    // Whatever was found can be read back without reading outside the file.
    const uint32_t count = dic->GetItemCount();
    for (uint32_t i = 0; i < count; ++i) {
      Headword(*dic, i);
      std::string html, heading;
      dic->GetHTML(i, {i}, true, 16, heading, html);
    }
  }
  // A slot outside the file gives no entry; the others stay.
  std::string b = good.bytes;
  fx::SetU32(b, fx::kHeaderSize, 0x10000000);  // block 0: slots 1-3 far away
  Volume v(b);
  IndexWordMap forward;
  ASSERT_TRUE(ReadBlockIndex(*v.Open(), forward));
  EXPECT_EQ(v.DivMap(), (std::vector<uint32_t>{static_cast<uint32_t>(b.size())}));
}

// ---- Headwords and entries ----

TEST(CobuildEntries, HeadwordsAsShown) {
  Volume v(HeadwordRecords({"<r>colour", "bank^1", "a^bc", "x", ""}));
  auto dic = v.Open();
  ASSERT_TRUE(MakeIndexNow(*dic, v.index));
  EXPECT_EQ(Headword(*dic, 0), "colour");
  EXPECT_EQ(Headword(*dic, 1), "bank 1");
  EXPECT_EQ(Headword(*dic, 2), "a^bc");
  EXPECT_EQ(Headword(*dic, 3), "x");
  EXPECT_EQ(Headword(*dic, 4), "");
  EXPECT_EQ(Headword(*dic, 5), "");  // past the last entry
  // Cut to the caller's buffer, always ended.
  EXPECT_EQ(Headword(*dic, 0, 5), "col");
  EXPECT_EQ(Headword(*dic, 0, 2), "");
}

TEST(CobuildEntries, LongRecordsAndRecordsShorterThanTheirHeadword) {
  // A headword longer than the first 1024 bytes of its record is not read.
  const std::string longWord(1500, 'q');
  const std::vector<std::string> records = HeadwordRecords({"first", longWord, "last"});
  const fx::DataFile file = fx::BuildDataFile(records);
  Volume v(file.bytes);
  auto dic = v.Open();
  ASSERT_TRUE(MakeIndexNow(*dic, v.index));
  EXPECT_EQ(Headword(*dic, 0), "first");
  EXPECT_EQ(Headword(*dic, 1), "");
  EXPECT_EQ(Headword(*dic, 2), "last");
  // The body text reads the whole record.
  std::string html, heading;
  dic->GetHTML(1, {1}, true, 16, heading, html);
  EXPECT_NE(html.find(longWord), std::string::npos);

  // The last record cut inside its headword: no headword, no crash.
  std::string cut = file.bytes;
  cut.resize(file.positions[2] + 4);
  Volume w(cut);
  auto d2 = w.Open();
  ASSERT_TRUE(MakeIndexNow(*d2, w.index));
  EXPECT_EQ(Headword(*d2, 2), "");
}

TEST(CobuildEntries, TranslateTextResults) {
  Volume v(HeadwordRecords({"go"}));
  auto dic = v.Open();
  char buffer[256];
  const int32_t first[2] = {0, 0};
  const int32_t second[2] = {0, 1};
  // Before the index run there is no map.
  EXPECT_EQ(dic->TranslateText(first, first, nullptr, buffer, sizeof buffer), 0);
  EXPECT_EQ(std::string(buffer, 2), std::string("\0\x01", 2));
  ASSERT_TRUE(MakeIndexNow(*dic, v.index));
  EXPECT_EQ(dic->TranslateText(first, first, nullptr, buffer, sizeof buffer), 4);
  EXPECT_EQ(dic->TranslateText(second, second, nullptr, buffer, sizeof buffer), 0);
  EXPECT_EQ(std::string(buffer, 2), std::string("\0\x01", 2));
  // The data file gone: nothing.
  std::filesystem::remove(v.dataPath);
  EXPECT_EQ(dic->TranslateText(first, first, nullptr, buffer, sizeof buffer), 0);
  EXPECT_EQ(Headword(*dic, 0), "");
}

// One entry asked for again, as a page and then its plain text ask for it:
// the text follows the record's bytes as they are now and the way the call
// asks it written.
TEST(CobuildEntries, AnEntryAskedForAgain) {
  const auto volume = [](const std::string& body) {
    return fx::BuildDataFile({fx::BuildRecord(fx::HeadwordRecord("go", {fx::BodySection(body)}))}).bytes;
  };
  Volume v(volume("<e.cat> sat"));
  auto dic = v.Open();
  ASSERT_TRUE(MakeIndexNow(*dic, v.index));
  const int32_t first[2] = {0, 0};
  constexpr size_t kSize = 256;
  const auto text = [&](int capacity) {
    std::string buffer(kSize, 'x');
    EXPECT_EQ(dic->TranslateText(first, first, nullptr, buffer.data(), capacity), 4);
    return buffer;
  };
  const std::string shown = text(kSize);
  EXPECT_NE(shown.find("cat"), std::string::npos);
  EXPECT_EQ(shown.find("<e."), std::string::npos);
  EXPECT_EQ(text(kSize), shown);

  // Each case follows the whole text of the same entry.
  // A small buffer: the heading's keyword escape and "go" fill it, and
  // nothing is written past it.
  const std::string cut = text(8);
  EXPECT_EQ(cut.find("cat"), std::string::npos);
  EXPECT_EQ(cut.substr(8), std::string(kSize - 8, 'x'));
  EXPECT_NE(cut.substr(0, 8).find("go"), std::string::npos);

  // The markup copied for the index run.
  EXPECT_EQ(text(kSize), shown);
  dic->indexMarkerMode = true;
  EXPECT_NE(text(kSize).find("<e.cat> sat"), std::string::npos);
  dic->indexMarkerMode = false;

  // The data file replaced by one of the same size and layout.
  EXPECT_EQ(text(kSize), shown);
  v.dir.Write(std::string("book/") + fx::kCc3.dataFile, volume("<e.dog> sat"));
  const std::string replaced = text(kSize);
  EXPECT_NE(replaced.find("dog"), std::string::npos);

  // Replaced by renaming a new file over it, as an installer does.
  const auto renameOver = [&](const std::string& path, const std::string& bytes) {
    std::filesystem::rename(v.dir.Write("new", bytes), path);
  };
  renameOver(v.dataPath, volume("<e.elk> sat"));
  EXPECT_NE(text(kSize).find("elk"), std::string::npos);
  // Then a second entry, which exists once the index run replaced the map.
  renameOver(v.dataPath,
             fx::BuildDataFile({fx::BuildRecord(fx::HeadwordRecord("go", {fx::BodySection("<e.elk> sat")})),
                                fx::BuildRecord(fx::HeadwordRecord("up", {fx::BodySection("<e.owl> sat")}))})
                 .bytes);
  const int32_t second[2] = {0, 1};
  std::string buffer(kSize, 'x');
  EXPECT_EQ(dic->TranslateText(second, second, nullptr, buffer.data(), kSize), 0);
  ASSERT_TRUE(MakeIndexNow(*dic, v.index));
  EXPECT_EQ(dic->TranslateText(second, second, nullptr, buffer.data(), kSize), 4);
  EXPECT_NE(buffer.find("owl"), std::string::npos);
  EXPECT_EQ(Headword(*dic, 1), "up");
  EXPECT_EQ(replaced.find("cat"), std::string::npos);
}

TEST(CobuildEntries, EveryEntryOfTheSampleRendersAsHtml) {
  Volume v(fx::SampleRecords(), {}, fx::kHcpCc5.dataFile);
  auto dic = v.Open();
  ASSERT_TRUE(MakeIndexNow(*dic, v.index));
  ASSERT_EQ(dic->GetItemCount(), fx::SampleRecords().size());
  std::string html, heading;
  dic->GetHTML(0, {0}, true, 16, heading, html);
  EXPECT_NE(html.find("<b>bank 1</b>"), std::string::npos) << html;
  EXPECT_NE(html.find("vrd_" + std::string(kCode) + "_S01000000.ogg"), std::string::npos) << html;
  EXPECT_NE(html.find("<b>money</b>"), std::string::npos) << html;
  std::u16string plain;
  dic->GetPlainText(6, plain);
  EXPECT_NE(plain.find(u"caf\u00E9"), std::u16string::npos);
  EXPECT_NE(plain.find(u"Na\u00EFve"), std::u16string::npos);
}

// ---- Index words ----

TEST(CobuildIndexWords, MarkedRuns) {
  struct Case {
    std::string plain;
    std::vector<std::string> candidates;
  } cases[] = {
      {"fat <e.chance> <e.of> x", {"chance of", "chance", "of"}},
      {"<e.go><b.away>.", {"goaway", "goaway"}},
      {"<e.a> <e.b>  x", {"a b ", "a", "b"}},
      {"<e.>x", {""}},
      {"<e.x> y <b.z>w", {"x", "x", "z", "z"}},
      {"<e.open", {}},
      {"<e.open> ", {}},
      {"no tags here", {}},
      {"<e.caf\xE9>.", {"caf\xE9", "caf\xE9"}},
      {"<x.a> <e.b <i.c>>!", {"b <i.c", "b", "<i.c"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    cobuild::AppendMarkedRuns(c.plain, got);
    EXPECT_EQ(got, c.candidates) << c.plain;
  }
}

TEST(CobuildIndexWords, ForwardBackwardAndKeywordMaps) {
  std::vector<std::string> records = {
      fx::BuildRecord(fx::HeadwordRecord("bank^1", {fx::BodySection("fat <e.chance> <e.of> x")})),
      fx::BuildRecord(fx::HeadwordRecord("bank^2", {fx::BodySection("no tags")})),
      fx::BuildRecord(fx::HeadwordRecord(
          "caf\xE9", {fx::BodySection("<e.go><b.away>. <b.chance>!"), fx::BodySection("<e.chance>.")})),
      // Words that share their first four letters, and a long one.
      fx::BuildRecord(fx::HeadwordRecord("bankrupt", {fx::BodySection("<e.chance>")})),
      fx::BuildRecord(fx::HeadwordRecord(std::string(200, 'q'), {fx::BodySection("<b." + std::string(100, 'r') + ">")})),
  };
  Volume v(records);
  auto dic = v.Open();
  test_support::RecordingSink sink;
  IndexWordCollector words(sink, 1);
  ASSERT_TRUE(dic->CollectIndexWords(words));
  ASSERT_TRUE(words.HandOverAll());
  const std::string q200(200, 'Q'), r100(100, 'r');
  EXPECT_EQ(Words(sink.words['f']), (std::map<std::string, std::vector<uint32_t>>{
                                        {"BANK", {0, 1}}, {"BANKRUPT", {3}}, {"CAF\xC3\x89", {2}}, {q200, {4}}}));
  EXPECT_EQ(Words(sink.words['b']), (std::map<std::string, std::vector<uint32_t>>{
                                        {"KNAB", {0, 1}}, {"TPURKNAB", {3}}, {"\xC3\x89" "FAC", {2}}, {q200, {4}}}));
  // The headword is no keyword: it carries no tag.
  EXPECT_EQ(Words(sink.words['k']), (std::map<std::string, std::vector<uint32_t>>{
                                       {"chance of", {0}},
                                       {"chance", {0, 2, 3}},
                                       {"of", {0}},
                                       {"goaway", {2}},
                                       {r100, {4}}}));
  EXPECT_FALSE(dic->indexMarkerMode);
}

TEST(CobuildIndexWords, MakeIndexWritesTheKindsTheVolumeOffers) {
  const std::vector<std::string> records = {
      fx::BuildRecord(fx::HeadwordRecord("noun", {fx::BodySection("a <e.naming> word")}))};
  for (const char* title : {"COBUILD English Dictionary", "COBUILD English Grammar"}) {
    Volume v(records);
    auto dic = v.Open(title);
    int ticks = 0;
    IndexProgressCallback = [&](unsigned) { ++ticks; };
    ASSERT_TRUE(MakeIndexNow(*dic, v.index)) << title;
    IndexProgressCallback = nullptr;
    const bool keyword = std::string(title) == kDictionary;
    for (const char* file : {"f_wl", "f_el", "f_wlt", "b_wl", "b_el", "b_wlt"}) {
      EXPECT_TRUE(std::filesystem::exists(v.index + "/" + file)) << title << file;
    }
    EXPECT_EQ(std::filesystem::exists(v.index + "/k_wl"), keyword) << title;
    // A tick for each slot walked (the first, one record, the stop slot)
    // and, with keywords, for each entry rendered.
    EXPECT_GE(ticks, keyword ? 4 : 3);
    EXPECT_FALSE(dic->indexMarkerMode);
  }
}

TEST(CobuildIndexWords, KeywordPassReadsTheMapItJustWrote) {
  Volume v(std::vector<std::string>{
      fx::BuildRecord(fx::HeadwordRecord("a", {fx::BodySection("<e.alpha>.")})),
      fx::BuildRecord(fx::HeadwordRecord("b", {fx::BodySection("<e.beta>.")}))});
  // A map from an earlier run, already loaded by the browse code.
  std::vector<uint32_t> stale = {fx::kHeaderSize, fx::kHeaderSize + 8, 0xFFFFFFF0u};
  ASSERT_TRUE(WriteDivMap(v.work, stale));
  auto dic = v.Open();
  ASSERT_TRUE(dic->LoadDivMap());
  test_support::RecordingSink sink;
  IndexWordCollector words(sink, 1);
  ASSERT_TRUE(dic->CollectIndexWords(words));
  ASSERT_TRUE(words.HandOverAll());
  EXPECT_EQ(Words(sink.words['k']), (std::map<std::string, std::vector<uint32_t>>{
                                       {"alpha", {0}}, {"beta", {1}}}));
  EXPECT_EQ(dic->divMapImage, nullptr);
}

TEST(CobuildIndexWords, Failures) {
  // No data file.
  {
    Volume v(HeadwordRecords({"go"}));
    auto dic = v.Open();
    std::filesystem::remove(v.dataPath);
    EXPECT_FALSE(MakeIndexNow(*dic, v.index));
    EXPECT_FALSE(v.HasDivMap());
  }
  // A slot count that cannot be read: divmap.dat and the index untouched.
  {
    std::string bytes = fx::BuildDataFile(HeadwordRecords({"go"})).bytes;
    fx::SetU32(bytes, 92, 2560);
    fx::SetU32(bytes, 88, 10);
    Volume v(bytes);
    EXPECT_FALSE(MakeIndexNow(*v.Open(), v.index));
    EXPECT_FALSE(v.HasDivMap());
    EXPECT_FALSE(std::filesystem::exists(v.index + "/f_wl"));
  }
  // divmap.dat cannot be written, or the index cannot be.
  {
    Volume v(HeadwordRecords({"go"}));
    auto dic = std::make_unique<CCobuild>(kDictionary, v.dataPath, kCode, 7, v.dir.Path("no/such"));
    EXPECT_FALSE(MakeIndexNow(*dic, v.index));
    EXPECT_FALSE(MakeIndexNow(*v.Open(), v.dir.Path("no/index")));
  }
}

// ---- Sounds ----

TEST(CobuildSound, ArchiveMembers) {
  const std::vector<std::string> members = {"zero", "one!", "", "three"};
  fixtures::ScopedTempDir dir;
  dir.Write("en.wbx", fx::BuildArchive(members));
  CCobuild dic(kDictionary, dir.Path("EN-CC3.TRD"), kCode, 1, dir.path());
  std::string out;
  for (uint32_t n = 0; n < members.size(); ++n) {
    ASSERT_TRUE(dic.ReadArchiveMember(n, out)) << n;
    EXPECT_EQ(out, members[n]);
  }
  EXPECT_FALSE(dic.ReadArchiveMember(4, out));  // no value 5 before the data
  EXPECT_FALSE(dic.ReadArchiveMember(0xFFFFFFFFu, out));

  // Values 5000 and 5600 with D = 1024: 600 bytes from 6024.
  std::string big = fx::HeaderBlock(0, 0, 0, 1024, 1024);
  big.resize(7000, '\0');
  fx::SetU32(big, 1024 + 4 * 3, 5000);
  fx::SetU32(big, 1024 + 4 * 4, 5600);
  for (size_t i = 6024; i < 6624; ++i) big[i] = static_cast<char>(i & 0x7F);
  dir.Write("en.wbx", big);
  ASSERT_TRUE(dic.ReadArchiveMember(3, out));
  EXPECT_EQ(out, big.substr(6024, 600));

  // Out of order, past the end, before the start.
  struct Damage {
    uint32_t v0, v1;
  } damage[] = {{5600, 5000}, {5000, 7000}, {0xFFFFF000u, 5000}};
  for (const Damage& d : damage) {
    fx::SetU32(big, 1024 + 4 * 3, d.v0);
    fx::SetU32(big, 1024 + 4 * 4, d.v1);
    dir.Write("en.wbx", big);
    EXPECT_FALSE(dic.ReadArchiveMember(3, out)) << d.v0 << " " << d.v1;
  }
  // A volume without an archive, and an archive that is missing.
  CCobuild grammar("COBUILD English Grammar", dir.Path("en-cgr.trd"), kCode, 1, dir.path());
  EXPECT_FALSE(grammar.ReadArchiveMember(0, out));
  CCobuild other(kDictionary, dir.Path("hcp_en-cc3.trd"), kCode, 1, dir.path());
  EXPECT_FALSE(other.ReadArchiveMember(0, out));
}

TEST(CobuildSound, LinksNameTheSoundFile) {
  const std::string ops("\x1E\x04\x34\x12\x00\x00", 6);
  std::string html = "old";
  CCobuild cc3(kDictionary, "/d/en-cc3.trd", kCode, 1, "/w");
  cc3.MakeMediaHtml(ByteView(ops), html);
  EXPECT_NE(html.find("../temp/vrd_" + std::string(kCode) + "_S34120000.mp3"), std::string::npos)
      << html;
  EXPECT_NE(html.find("VR_SUPPORTED_SOUND"), std::string::npos);
  CCobuild cc5(kDictionary, "/d/hcp_en-cc5.trd", kCode, 1, "/w");
  cc5.MakeMediaHtml(ByteView(ops), html);
  EXPECT_NE(html.find("_S34120000.ogg"), std::string::npos) << html;
  EXPECT_EQ(html.find("VR_SUPPORTED_SOUND"), std::string::npos);
  for (const std::string& other : {std::string("\x1D\x04\x34\x12\x00\x00", 6),
                                   std::string("\x1E\x03\x34\x12\x00", 5), std::string()}) {
    html = "old";
    cc3.MakeMediaHtml(ByteView(other), html);
    EXPECT_EQ(html, "");
  }
}

// A dictionary volume beside a sound archive of 0x1235 members ("sound 0"
// ...), with a preference folder whose temp folder the sound files go to.
struct SoundVolume {
  SoundVolume() {
    std::filesystem::create_directories(GetPreferencePathUtf8(kPrefTemp));
    std::vector<std::string> members(0x1235);
    for (size_t i = 0; i < members.size(); ++i) members[i] = "sound " + std::to_string(i);
    dir.Write("book/en.wbx", fx::BuildArchive(members));
  }
  test_support::SettingsSandbox sandbox;
  fixtures::ScopedTempDir dir;
  CCobuild dic{kDictionary, dir.Path("book/en-cc3.trd"), kCode, 1, dir.Path("work")};
};

// The temp media table through the base operation: a member of the sound
// archive is the volume's name.
TEST(CobuildSound, LinkedFileTable) {
  SoundVolume v;
  std::filesystem::create_directories(v.dir.Path("elsewhere"));
  test_support::ExpectLinkedFileTable(v.dic, "_S34120000.mp3", v.dir.Path("elsewhere"));
}

TEST(CobuildSound, LinkedFilesComeFromTheArchive) {
  SoundVolume v;
  const std::string temp = GetPreferencePathUtf8(kPrefTemp);
  fixtures::ScopedTempDir& dir = v.dir;
  CCobuild& dic = v.dic;
  std::filesystem::create_directories(dir.Path("temp"));
  const std::string prefix = temp + "/vrd_" + kCode;
  auto read = [](const std::string& path) {
    std::string bytes;
    return platform::ReadFile(path, bytes) ? bytes : std::string("<none>");
  };

  dic.MakeLinkedFile(prefix + "_S34120000.mp3");
  EXPECT_EQ(read(prefix + "_S34120000.mp3"), "sound 4660");
  dic.MakeLinkedFile(prefix + "_s0200000a.mp3");  // 's': not a sound name
  dic.MakeLinkedFile(prefix + "_S0a000000.mp3");  // either case of hex digits
  EXPECT_EQ(read(prefix + "_S0a000000.mp3"), "sound 10");
  // Made once, never rewritten.
  { std::ofstream(prefix + "_S34120000.mp3", std::ios::binary) << "kept"; }
  dic.MakeLinkedFile(prefix + "_S34120000.mp3");
  EXPECT_EQ(read(prefix + "_S34120000.mp3"), "kept");
  // Refused names, members that are not there.
  for (const char* name : {"_X01000000.mp3", "_S0100.mp3", "_S010000", "_S01zz0000.mp3",
                                  "_S99990000.mp3"}) {
    dic.MakeLinkedFile(prefix + name);
    EXPECT_FALSE(std::filesystem::exists(prefix + std::string(name))) << name;
  }
  // A good name outside the temp folder, or in a folder below it, is refused.
  const std::string outside = dir.Path("temp/vrd_") + kCode + "_S34120000.mp3";
  dic.MakeLinkedFile(outside);
  EXPECT_FALSE(std::filesystem::exists(outside));
  std::filesystem::create_directories(temp + "/sub");
  dic.MakeLinkedFile(temp + "/sub/vrd_" + kCode + "_S34120000.mp3");
  EXPECT_FALSE(std::filesystem::exists(temp + "/sub/vrd_" + kCode + "_S34120000.mp3"));
  // No temporary file is left behind.
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(temp)) {
    if (e.is_directory()) continue;
    ++files;
    EXPECT_EQ(e.path().filename().string().find("vrd_"), 0u) << e.path();
  }
  EXPECT_EQ(files, 2u);
}

// ---- Damaged volumes under the sanitizers ----

// A cut volume gives no item past the sample's records and no word the
// whole volume does not have.
TEST(CobuildDamaged, EveryCutOfASampleVolume) {
  const std::vector<std::string> records = fx::SampleRecords();
  const std::string full = fx::BuildDataFile(records).bytes;
  std::map<char, std::set<std::u16string>> fullWords;
  {
    Volume v(full);
    test_support::RecordingSink sink;
    IndexWordCollector words(sink, 1);
    ASSERT_TRUE(v.Open()->CollectIndexWords(words));
    ASSERT_TRUE(words.HandOverAll());
    for (const auto& [kind, map] : sink.words) {
      for (const auto& entry : map) fullWords[kind].insert(entry.first);
    }
    ASSERT_FALSE(fullWords['f'].empty());
  }
  size_t cutsWithWords = 0;
  for (size_t cut = 0; cut <= full.size(); cut += (cut < 1100 ? 37 : 5)) {
    Volume v(full.substr(0, cut));
    auto dic = v.Open();
    test_support::RecordingSink sink;
    IndexWordCollector words(sink, 1);
    if (dic->CollectIndexWords(words)) words.HandOverAll();
    const uint32_t count = dic->GetItemCount();
    EXPECT_LE(count, records.size()) << cut;
    bool any = false;
    for (const auto& [kind, map] : sink.words) {
      for (const auto& [word, ids] : map) {
        // A record cut before its headword ends gives an empty word, which
        // makes no index key.
        if (word.empty()) continue;
        any = true;
        EXPECT_TRUE(fullWords[kind].count(word)) << cut << " " << kind << " " << WideToUtf8(word);
        for (uint32_t id : ids) EXPECT_LT(id, records.size()) << cut << " " << WideToUtf8(word);
      }
    }
    cutsWithWords += any;
    for (uint32_t i = 0; i < count; ++i) {
      Headword(*dic, i);
      std::string html, heading;
      dic->GetHTML(i, {i}, true, 16, heading, html);
    }
  }
  // The whole volume is among the cuts that still give words.
  EXPECT_GT(cutsWithWords, 0u);
}

// Items of a damaged divmap.dat: one whose range runs backwards or past the
// file's end reads what the file holds from its start (so a record start
// still gives that record's headword); one that starts past the end, or has
// no end position, shows nothing.
TEST(CobuildDamaged, DamagedDivMap) {
  Volume v(fx::SampleRecords());
  auto dic = v.Open();
  ASSERT_TRUE(MakeIndexNow(*dic, v.index));
  const std::vector<uint32_t> positions = v.DivMap();
  ASSERT_GE(positions.size(), 3u);
  const std::string first = Headword(*dic, 1), second = Headword(*dic, 2);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  // Values out of order and past the end of the data file.
  std::vector<uint32_t> values = {positions[2], positions[1], 0xFFFFFFF0u, 0x7FFFFFFFu, 3};
  std::string bytes;
  for (uint32_t x : values) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>(x >> (8 * i) & 0xFF);
  }
  v.dir.Write("work/divmap.dat", bytes + "\x01");
  EXPECT_EQ(dic->GetItemCount(), 4u);
  EXPECT_EQ(Headword(*dic, 0), second);
  EXPECT_EQ(Headword(*dic, 1), first);
  for (uint32_t i = 2; i < 5; ++i) EXPECT_EQ(Headword(*dic, i), "") << i;
  for (uint32_t i = 0; i < 5; ++i) {
    std::string html, heading;
    dic->GetHTML(i, {i}, true, 16, heading, html);
    // Before the footer, at most an empty line for the items that show nothing.
    const std::string body = html.substr(0, html.find("<!-- Vocabrine: END OF BODY -->"));
    EXPECT_EQ(body == "" || body == "<br />", i >= 2) << i << ": " << html;
  }
}

}  // namespace
