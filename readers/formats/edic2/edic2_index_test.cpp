// MakeIndex of the E-DIC 2 reader: the working files, the container's
// member directory, the index words and their one merge per kind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "index/index_merge.h"
#include "index/index_progress.h"
#include "index/index_sink.h"
#include "platform/atomic_file.h"
#include "readers/formats/edic2/edic2_reader.h"
#include "tests/fixtures/edic2_fixture.h"
#include "tests/support/edic2_test_support.h"
#include "tests/support/index_sink_support.h"

namespace {

using edic2_test::DataSet;
using edic2_test::kDicId;
using fixtures::Edic2Item;
using fixtures::Edic2Member;
using fixtures::Edic2Table;
using test_support::RecordingSink;
using Words = std::map<std::string, std::vector<uint32_t>>;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

Words Utf8Words(const IndexWordMap& map) {
  Words out;
  for (const auto& [w, ids] : map) out[WideToUtf8(w)] = ids;
  return out;
}

std::string BaseRecord(std::string key, uint32_t item) {
  key.resize(11, '\0');
  for (int i = 0; i < 4; ++i) key.push_back(static_cast<char>(item >> (8 * i)));
  return key;
}

TEST(Edic2MakeIndex, SampleWorkingFilesAndWords) {
  DataSet set;
  auto dic = set.Open();
  int ticks = 0;
  IndexProgressCallback = [&](unsigned interval) { ticks += interval == 1000; };
  RecordingSink sink;
  ASSERT_TRUE(dic->MakeIndex(sink, {}));
  IndexProgressCallback = nullptr;
  EXPECT_EQ(ticks, 5);

  EXPECT_EQ(ReadAll(set.workFolder() + "/divmap.dat"), set.DivMap());
  EXPECT_EQ(ReadAll(set.workFolder() + "/base.map"),
            BaseRecord("APPLE000001", 0) + BaseRecord("RINGO000001", 2) + BaseRecord("PEAR_\"00001", 3) +
                BaseRecord("CAFE0000001", 4));
  // One merge per kind, in the order f, b, k.
  EXPECT_EQ(sink.kinds, (std::vector<char>{'f', 'b', 'k'}));
  EXPECT_EQ(sink.dicIds, (std::vector<uint32_t>{kDicId, kDicId, kDicId}));
  EXPECT_EQ(Utf8Words(sink.words['f']), (Words{{"APPLE", {0}},
                                               {"APPLE PIE", {1}},
                                               {"CAFÉ", {4}},
                                               {"PEAR", {3}},
                                               {"RINGO", {2}},
                                               {"りんご", {2}},
                                               {"アップルパイ", {1}}}));
  EXPECT_EQ(Utf8Words(sink.words['b']), (Words{{"ELPPA", {0}},
                                               {"EIP ELPPA", {1}},
                                               {"ÉFAC", {4}},
                                               {"RAEP", {3}},
                                               {"OGNIR", {2}},
                                               {"ごんり", {2}},
                                               {"イパルプッア", {1}}}));
  EXPECT_EQ(Utf8Words(sink.words['k']),
            (Words{{"A", {0, 1}},     {"APPLE", {0, 1, 2}}, {"BAKED", {1}}, {"CAFE", {4}}, {"CAFÉ", {4}},
                   {"COFFEE", {4}},   {"DISH", {1}},        {"FRUIT", {0, 2}}, {"HOUSE", {4}}, {"PEAR", {3}},
                   {"PIE", {1}},      {"RINGO", {2}},       {"ROUND", {0}},    {"SEE", {0, 1}},   {"TOO", {0}}}));

  // The object answers with the files just written.
  EXPECT_EQ(dic->GetItemCount(), 5u);
  uint32_t next = 0;
  ASSERT_TRUE(dic->GetNextItem(1, &next));
  EXPECT_EQ(next, 2u);
  EXPECT_FALSE(dic->GetNextItem(4, &next));
  std::string headword;
  dic->GetUTF8HeadWord(3, headword);
  EXPECT_EQ(headword, "pear");
}

TEST(Edic2MakeIndex, LooksAfterTheRunReadTheFilesItWrote) {
  // The reader keeps its working files open between looks: the run that
  // replaces them must leave no look with the old ones.
  struct Case {
    const char* name;
    bool oldFiles;  // an earlier run's files (items in reverse), else none
  };
  for (const Case& c : {Case{"older files", true}, Case{"no files yet", false}}) {
    SCOPED_TRACE(c.name);
    DataSet set;
    if (c.oldFiles) {
      const std::string now = set.DivMap();
      std::string reversed;
      for (size_t at = now.size(); at >= 10; at -= 10) reversed += now.substr(at - 10, 10);
      set.dir().Write("work/divmap.dat", reversed);
      set.dir().Write("work/base.map", BaseRecord("RINGO000001", 7));
    }
    auto dic = set.Open();
    std::string headword;
    uint32_t item = 0;
    dic->GetUTF8HeadWord(0, headword);
    EXPECT_EQ(headword, c.oldFiles ? "café, cafe" : "file not found");
    EXPECT_EQ(dic->ResolveLink("RINGO000001", &item), c.oldFiles);
    if (c.oldFiles) {
      EXPECT_EQ(item, 7u);
    }

    RecordingSink sink;
    ASSERT_TRUE(dic->MakeIndex(sink, {}));
    dic->GetUTF8HeadWord(0, headword);
    EXPECT_EQ(headword, "apple");
    dic->GetUTF8HeadWord(4, headword);
    EXPECT_EQ(headword, "café, cafe");
    ASSERT_TRUE(dic->ResolveLink("RINGO000001", &item));
    EXPECT_EQ(item, 2u);
    std::string html, title;
    dic->GetHTML(3, {}, false, 16, title, html);
    EXPECT_EQ(title, "pear");
  }
}

// The forward words of one item with the given title (4) or headline (2).
Words ForwardWords(uint8_t kind, const std::string& text) {
  DataSet set(fixtures::Edic2DataSet{
      .config = fixtures::Edic2ConfigEntry("U_015", "d"),
      .tables = {Edic2Table{.items = {Edic2Item{.key = "K", .records = {{.kind = kind, .text = text}}}}}}});
  RecordingSink sink;
  EXPECT_TRUE(set.Open()->MakeIndex(sink, {}));
  Words out;
  for (const auto& [w, ids] : Utf8Words(sink.words['f'])) out[w] = ids;
  return out;
}

TEST(Edic2MakeIndex, HeadwordRulesAAndB) {
  struct Case {
    uint8_t kind;
    std::string text;
    std::vector<std::string> words;
  };
  const std::vector<Case> cases = {
      {4, "café, CAFE", {"CAFÉ"}},
      {4, "colour, color", {"COLOUR, COLOR"}},
      {4, "a, b, c", {"A, B, C"}},
      {4, "x, x", {"X"}},
      {4, ", x", {", X"}},
      {4, "plain", {"PLAIN"}},
      {2, "ab | cd, ef", {"AB", "CD", "CD, EF", "EF"}},
      {2, "abc［def］ghi", {"abc", "def"}},
      {2, "［def］", {"", "def"}},
      {2, "abc［def", {"abc［def"}},
      {2, "x, ", {"X, "}},
      {2, " | ", {}},
      {2, "Été | naïve", {"NAÏVE", "ÉTÉ"}},
  };
  for (const Case& c : cases) {
    Words expected;
    for (const std::string& w : c.words) expected[w] = {0};
    EXPECT_EQ(ForwardWords(c.kind, c.text), expected) << c.text;
  }
}

// A container of two items with the members arranged by hand.
struct Layout {
  const char* name;
  std::string container;
  std::vector<std::string> headwords;  // of the items numbered, in order
};

std::string BodyOf(const std::string& word) {
  return fixtures::Edic2Body(Edic2Item{.key = "K" + word, .records = {{.kind = 4, .text = word}}});
}

std::vector<Layout> Layouts() {
  const std::string a = BodyOf("alpha"), b = BodyOf("beta");
  const std::string fdt = a + b;
  const std::string fdx = fixtures::Edic2Fdx({0, static_cast<uint32_t>(a.size())});
  auto put32 = [](std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (24 - 8 * i));
  };
  std::vector<Layout> out;
  out.push_back({"fdx then fdt", fixtures::Edic2Container({{"d.fdx", fdx}, {"d.fdt", fdt}}), {"alpha", "beta"}});
  out.push_back({"other members around them",
                 fixtures::Edic2Container({{"d.idx", "zz"}, {"d.fdx", fdx}, {"d.fdt", fdt}, {"d.tail", "tail"}}),
                 {"alpha", "beta"}});
  out.push_back({"fdt before fdx", fixtures::Edic2Container({{"d.fdt", fdt}, {"d.fdx", fdx}}), {}});
  out.push_back({"an empty fdx", fixtures::Edic2Container({{"d.fdx", ""}, {"d.fdt", fdt}}), {}});
  out.push_back({"names compared case-sensitively", fixtures::Edic2Container({{"d.FDX", fdx}, {"d.fdt", fdt}}), {}});
  out.push_back({"shorter than 1024 bytes", fixtures::Edic2Container({{"d.fdx", fdx}, {"d.fdt", fdt}}, 64), {}});
  // fdx cut to 12 bytes: one whole record, running to the end of fdt.
  out.push_back({"an fdx of 12 bytes",
                 fixtures::Edic2Container({{"d.fdx", fdx.substr(0, 12)}, {"d.fdt", a}}), {"alpha"}});
  // The second record's offset lies before the first: the first item gets
  // no number; the second runs to the end.
  {
    std::string back = fdx;
    put32(back, 4, static_cast<uint32_t>(fdt.size()));
    out.push_back({"decreasing offsets", fixtures::Edic2Container({{"d.fdx", back}, {"d.fdt", fdt}}), {"beta"}});
    std::string past = fdx;
    put32(past, 12, 0xFFFFFF00);
    out.push_back({"an offset past fdt", fixtures::Edic2Container({{"d.fdx", past}, {"d.fdt", fdt}}), {}});
  }
  {
    // A body the parser refuses leaves no gap.
    const std::string bad = "XX" + a.substr(2);
    const std::string fdx3 = fixtures::Edic2Fdx({0, static_cast<uint32_t>(bad.size()),
                                                 static_cast<uint32_t>(bad.size() + a.size())});
    out.push_back({"a refused body", fixtures::Edic2Container({{"d.fdx", fdx3}, {"d.fdt", bad + a + b}}),
                   {"alpha", "beta"}});
  }
  {
    // Directory entries: offset at 5, name length at 9; the second entry
    // (fdt, name "d.fdt") at 5 + 9 + 5 = 19.
    std::string c = fixtures::Edic2Container({{"d.fdx", fdx}, {"d.fdt", fdt}, {"x", "x"}});
    put32(c, 33, 0x10);  // the entry behind fdt lies before it: a negative length
    out.push_back({"a wrapping fdt length", c, {}});
    c = fixtures::Edic2Container({{"d.fdx", fdx}, {"d.fdt", fdt}, {"x", "x"}});
    put32(c, 33, 0x7FFFFFFF);  // past the end of the file
    out.push_back({"an fdt past the file", c, {}});
    c = fixtures::Edic2Container({{"d.fdx", fdx}, {"d.fdt", fdt}});
    put32(c, 5, 0xFFFFFFF0);  // fdx far past the end: its length wraps
    out.push_back({"fdx after fdt", c, {}});
    c = fixtures::Edic2Container({{"d.fdx", fdx}, {"d.fdt", fdt}});
    c[0] = static_cast<char>(0xFF);  // 255 entries: the walk stays in the 1024 bytes
    out.push_back({"a huge entry count", c, {}});
    c = fixtures::Edic2Container({{"d.fdx", fdx}, {"d.fdt", fdt}});
    c[9] = static_cast<char>(0xFF);  // a name length that passes over the next entry
    out.push_back({"a huge name length", c, {}});
    c = fixtures::Edic2Container({{"d.fdx", fdx}, {"d.fdt", fdt}});
    c.resize(c.size() - 3);  // the last body cut short inside its text
    out.push_back({"cut short", c, {"alpha", "bet"}});
    // Entries of 990 bytes before fdx and fdt: the fdt entry ends at byte
    // 1023, the entry behind it lies past the bytes read, and fdt runs to
    // the end of the file (over the member behind it).
    std::vector<Edic2Member> members;
    for (size_t length : {255, 255, 255, 189}) members.push_back({std::string(length, 'n'), "m"});
    members.push_back({"d.fdx", fdx});
    members.push_back({"d.fdt", fdt});
    members.push_back({"d.tail", "tail"});
    out.push_back({"a directory longer than 1024 bytes", fixtures::Edic2Container(members, 1100),
                   {"alpha", "beta"}});
  }
  return out;
}

TEST(Edic2MakeIndex, MemberDirectoryAndItemRecords) {
  for (const Layout& l : Layouts()) {
    DataSet set(fixtures::Edic2DataSet{.config = fixtures::Edic2ConfigEntry("U_015", "d")});
    set.dir().Write("x/dicts/U_015/fragmens", fixtures::Edic2Fragments("c"));
    set.dir().Write("x/dicts/U_015/c.inx", l.container);
    auto dic = set.Open();
    ASSERT_EQ(dic->tables.size(), 1u) << l.name;
    RecordingSink sink;
    ASSERT_TRUE(dic->MakeIndex(sink, {})) << l.name;
    ASSERT_EQ(dic->GetItemCount(), l.headwords.size()) << l.name;
    EXPECT_EQ(std::filesystem::file_size(set.workFolder() + "/divmap.dat"), 10 * l.headwords.size()) << l.name;
    for (uint32_t i = 0; i < l.headwords.size(); ++i) {
      std::string headword;
      dic->GetUTF8HeadWord(i, headword);
      EXPECT_EQ(headword, l.headwords[i]) << l.name;
    }
  }
}

TEST(Edic2MakeIndex, NoReadableTableGivesEmptyFiles) {
  DataSet set(fixtures::Edic2DataSet{.config = fixtures::Edic2ConfigEntry("U_015", "d")});
  set.dir().Write("x/dicts/U_015/fragmens", fixtures::Edic2Fragments("c"));
  set.dir().Write("x/dicts/U_015/c.inx", "short");
  set.dir().Write("work/divmap.dat", std::string(30, 'o'));
  auto dic = set.Open();
  EXPECT_EQ(dic->GetItemCount(), 3u);
  RecordingSink sink;
  ASSERT_TRUE(dic->MakeIndex(sink, {}));
  EXPECT_EQ(dic->GetItemCount(), 0u);
  EXPECT_EQ(ReadAll(set.workFolder() + "/divmap.dat"), "");
  EXPECT_EQ(ReadAll(set.workFolder() + "/base.map"), "");
  EXPECT_TRUE(sink.words['f'].empty());
}

TEST(Edic2MakeIndex, FailedWriteKeepsTheOldFilesAndMergesNothing) {
  DataSet set;
  set.dir().Write("work/divmap.dat", std::string(20, 'o'));
  set.dir().Write("work/base.map", "old");
  // The working files take one write per field: fail each write in turn up
  // to past the last one, which then succeeds.
  for (uint64_t failAt = 0;; ++failAt) {
    auto dic = set.Open();
    RecordingSink sink;
    uint64_t writes = 0;
    platform::g_atomic_write_fault = [&](uint64_t) { return writes++ == failAt; };
    const bool built = dic->MakeIndex(sink, {});
    platform::g_atomic_write_fault = nullptr;
    if (built) {
      EXPECT_GT(failAt, 10u);  // the files were written
      break;
    }
    EXPECT_EQ(ReadAll(set.workFolder() + "/divmap.dat"), std::string(20, 'o')) << failAt;
    EXPECT_EQ(ReadAll(set.workFolder() + "/base.map"), "old") << failAt;
    EXPECT_TRUE(sink.kinds.empty()) << failAt;
    EXPECT_EQ(dic->GetItemCount(), 2u) << failAt;
    ASSERT_LT(failAt, 1000u);
  }
  // A data folder that cannot take the files.
  auto dic = std::make_unique<CVREDIC2>("n", set.dicts(), "CODE", kDicId, set.dir().Path("missing"));
  RecordingSink sink;
  EXPECT_FALSE(dic->MakeIndex(sink, {}));
  EXPECT_TRUE(sink.kinds.empty());
}

TEST(Edic2MakeIndex, MergeRefusedIsAFailure) {
  DataSet set;
  RecordingSink sink;
  sink.accept = false;
  EXPECT_FALSE(set.Open()->MakeIndex(sink, {}));
}

// One merge per kind gives the index files that three merges per table
// (each table's words alone) give.
TEST(Edic2MakeIndex, OneMergePerKindEqualsMergesPerTable) {
  DataSet set;
  RecordingSink sink;
  ASSERT_TRUE(set.Open()->MakeIndex(sink, {}));
  const std::vector<std::pair<uint32_t, uint32_t>> tableItems = {{0, 2}, {2, 4}, {4, 5}};
  const std::string perTable = set.dir().Path("per_table");
  std::filesystem::create_directories(perTable);
  for (const auto& [first, end] : tableItems) {
    for (char kind : {'f', 'b', 'k'}) {
      IndexWordMap words;
      for (const auto& [w, ids] : sink.words[kind]) {
        for (uint32_t id : ids) {
          if (id >= first && id < end) words[w].push_back(id);
        }
      }
      ASSERT_TRUE(AddToIndex(perTable, kDicId, words, kind));
    }
  }
  ASSERT_TRUE(MakeIndexNow(*set.Open(), set.indexFolder()));
  for (const char* name : {"f_wl", "f_el", "f_wlt", "b_wl", "b_el", "b_wlt", "k_wl", "k_el", "k_wlt"}) {
    EXPECT_EQ(ReadAll(set.indexFolder() + "/" + name), ReadAll(perTable + "/" + name)) << name;
    EXPECT_FALSE(ReadAll(perTable + "/" + name).empty()) << name;
  }
}

}  // namespace
