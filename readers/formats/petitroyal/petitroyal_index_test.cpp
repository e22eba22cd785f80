// The Petit Royal index run on generated databases: the words of each
// table, the cleaned translation spans, the phrases in "sem" with their
// keywords, divmap.dat, and the files kept when a write fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "common/markup.h"
#include "index/index_kind.h"
#include "platform/atomic_file.h"
#include "platform/file.h"
#include "readers/formats/petitroyal/petitroyal.h"
#include "tests/fixtures/petitroyal_fixture.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/support/index_sink_support.h"

namespace {

namespace pr = fixtures::petitroyal;
using Words = std::map<std::string, std::vector<uint32_t>>;

Words Utf8Words(const IndexWordMap& words) {
  Words out;
  for (const auto& [w, ids] : words) {
    std::vector<uint32_t> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    out[WideToUtf8(w)] = sorted;
  }
  return out;
}

TEST(PetitRoyalIndex, CleanSpanTexts) {
  const struct {
    const char* in;
    const char* out;  // null: dropped
  } cases[] = {
      {"ＡをＢに", nullptr},       {"ＡＢ見る", "見る"},   {"大きい，太い", "大きい"},
      {"=voir", nullptr},          {"（注）", nullptr},    {"a) b) c", "c"},
      {"「寒さ」の意", "寒さ"},    {"大きい（注", "大きい"}, {"犬（いぬ）", "犬"},
      {"<span>x</span>y", "y"},    {"  ［a］〔b〕〈c〉 d(e)", "d"}, {"）a（b", "）a"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> texts = {c.in};
    petitroyal::CleanSpanTexts(texts);
    if (c.out == nullptr || *c.out == '\0') {
      EXPECT_TRUE(texts.empty()) << c.in;
    } else {
      EXPECT_EQ(texts, std::vector<std::string>{c.out}) << c.in;
    }
  }
}

TEST(PetitRoyalIndex, CollectSpanTextsAndPhraseKeywords) {
  std::vector<std::string> out;
  petitroyal::CollectSpanTexts("<span class='ykg'>犬（いぬ）</span>", "ykg", out);
  EXPECT_EQ(out, std::vector<std::string>{"犬（いぬ）"});
  petitroyal::CollectSpanTexts("<span class=\"ykg\">犬</span>", "ykg", out);
  EXPECT_TRUE(out.empty());
  petitroyal::CollectSpanTexts("<span class='hak'>a<span class='hak'>b</span></span><span class='hak'>c", "hak", out);
  EXPECT_EQ(out, (std::vector<std::string>{"a<span class='hak'>b</span>", "c"}));

  // One body's tokens read once, then walked for each class in turn: a span
  // of one class inside another's is its own class's too; a self-closing
  // tag leaves the depth, "<>" opens, a self-closed span or a class in
  // double quotes starts nothing; an unclosed span runs to the end.
  std::vector<std::string_view> tokens;
  TokenizeMarkupViews("<span class='hak'>x<span class='ykg'>y</span><br />z</span><span class=\"hak\">no</span>"
                      "<span class='sku'><img src='i' />p<>q</span></span>r<span class='ykg'/>s<span class='ykg'>tail",
                      tokens);
  const petitroyal::SpanTokens spans(tokens);
  for (int round = 0; round < 2; ++round) {
    spans.Collect("sku", out);
    EXPECT_EQ(out, std::vector<std::string>{"<img src='i' />p<>q</span>"});
    spans.Collect("hak", out);
    EXPECT_EQ(out, std::vector<std::string>{"x<span class='ykg'>y</span><br />z"});
    spans.Collect("ykg", out);
    EXPECT_EQ(out, (std::vector<std::string>{"y", "tail"}));
  }
  spans.Collect("span", out);
  EXPECT_TRUE(out.empty());

  const struct {
    const char* phrase;
    std::vector<const char*> words;
  } cases[] = {
      {"à la rigueur", {"la", "rigueur", "à"}},
      {"c'est-à-dire", {"c'est", "dire", "à"}},
      {"aujourd’hui", {"aujourd", "hui"}},
      {"x <b>y</b> z", {"x", "z"}},
      {"le le 歩く", {"le"}},
  };
  for (const auto& c : cases) {
    const IndexWordMap keywords = test_support::CollectedWords([&](IndexWordCollector& words) {
      petitroyal::AddPhraseKeywords(c.phrase, 0x80000005u, words);
    })['k'];
    Words expected;
    for (const char* w : c.words) expected[w] = {0x80000005u};
    EXPECT_EQ(Utf8Words(keywords), expected) << c.phrase;
  }
}

TEST(PetitRoyalIndex, ItemIds) {
  const struct {
    const char* text;
    uint32_t id;
  } cases[] = {{"12", 12},         {" +12", 12},         {"0", 0}, {"x", 0}, {"-3", 0}, {"2147483647", 0x7FFFFFFF},
               {"2147483648", 0}, {"99999999999999", 0}, {"", 0},  {"7x", 7}};
  for (const auto& c : cases) EXPECT_EQ(petitroyal::ParseItemId(c.text), c.id) << c.text;
  const std::string cut = "é" + std::string(254, 'a');  // 256 bytes: the é stays whole
  EXPECT_EQ(petitroyal::StoredPhraseText(cut).size(), 255u);
  const std::string edge = std::string(254, 'a') + "é";
  EXPECT_EQ(petitroyal::StoredPhraseText(edge), std::string(254, 'a'));
}

struct IndexRun {
  explicit IndexRun(const pr::Database& db = pr::SampleDatabase()) {
    pr::WriteInstallation(dir.Path("install"), db);
    std::filesystem::create_directories(dir.Path("work"));
  }
  std::unique_ptr<CVRPetitRoyal> Open() const {
    return std::make_unique<CVRPetitRoyal>("PR", dir.Path("install"), "0123456789ABCDEF0123456789ABCDEF", 42,
                                           dir.Path("work"));
  }
  bool Index() {
    sink = test_support::RecordingSink{};
    return Open()->MakeIndex(sink, {});
  }
  std::string File(const char* name) const {
    std::string bytes;
    platform::ReadFile(dir.Path(std::string("work/") + name), bytes);
    return bytes;
  }
  fixtures::ScopedTempDir dir{"petitroyal_index"};
  test_support::RecordingSink sink;
};

TEST(PetitRoyalIndex, SampleRun) {
  IndexRun run;
  ASSERT_TRUE(run.Index());
  EXPECT_EQ(run.sink.kinds, (std::vector<char>{kIndexKeyword, kIndexForward, kIndexBackward}));
  EXPECT_EQ(Utf8Words(run.sink.words[kIndexForward]),
            (Words{{"aller", {3}}, {"allons", {3}}, {"vais", {3}}, {"café", {7}}, {"cafe", {7}},
                   {"pied", {12}}, {"行く", {3}}, {"コーヒー", {7}}, {"足", {12}}}));
  EXPECT_EQ(Utf8Words(run.sink.words[kIndexBackward]).count("ffac"), 0u);
  EXPECT_EQ(Utf8Words(run.sink.words[kIndexBackward]).at("éfac"), std::vector<uint32_t>{7});
  EXPECT_EQ(Utf8Words(run.sink.words[kIndexKeyword]),
            (Words{{"aller", {0x80000000u}}, {"pied", {0x80000000u}}, {"à", {0x80000000u}}}));
  EXPECT_EQ(run.File("sem"), pr::SemRecord(3, "aller à pied"));
  EXPECT_EQ(run.File("divmap.dat"), pr::DivMap({3, 7, 12, 0xFFFFFFFF}));
  // Again: the same files.
  ASSERT_TRUE(run.Index());
  EXPECT_EQ(run.File("sem"), pr::SemRecord(3, "aller à pied"));
}

TEST(PetitRoyalIndex, EdgeRowsAndLongPhrases) {
  pr::Database db;
  const std::string longPhrase = "très " + std::string(295, 'b');  // 301 bytes
  db.items = {
      {"7", "a", pr::Span("sku", "0123456789") + pr::Span("sku", longPhrase)},
      {"0", "zero", pr::Span("hak", "零") + pr::Span("sku", "zero")},
      {"-4", "neg", pr::Span("hak", "負")},
      {"2147483648", "big", pr::Span("hak", "大")},
      {"3", std::nullopt, std::nullopt},
  };
  db.indices = {{"7", "a", "b"},  {"3", "a", ""},          {"7", "c", std::nullopt}, {"0", "zero", ""},
                {"x", "non", ""}, {"-1", "negative", ""}, {"4294967296", "huge", ""}, {std::nullopt, "null", ""}};
  db.conjuIndices = {{"0", "nothing", ""}, {"3", "conj", ""}};
  IndexRun run(db);
  ASSERT_TRUE(run.Index());
  EXPECT_EQ(Utf8Words(run.sink.words[kIndexForward]),
            (Words{{"a", {3, 7}}, {"b", {7}}, {"c", {7}}, {"conj", {3}}}));
  EXPECT_EQ(run.File("divmap.dat"), pr::DivMap({3, 7, 0xFFFFFFFF}));
  // Records of 15 bytes, then one of 5 + 255.
  const std::string sem = run.File("sem");
  ASSERT_EQ(sem.size(), 15u + 260u);
  EXPECT_EQ(sem.substr(0, 15), pr::SemRecord(7, "0123456789"));
  EXPECT_EQ(static_cast<unsigned char>(sem[19]), 255u);
  const Words keywords = Utf8Words(run.sink.words[kIndexKeyword]);
  EXPECT_EQ(keywords.at("0123456789"), std::vector<uint32_t>{0x80000000u});
  EXPECT_EQ(keywords.at("très"), std::vector<uint32_t>{0x8000000Fu});
  auto dic = run.Open();
  std::string h;
  dic->GetUTF8HeadWord(0x8000000Fu, h);
  EXPECT_EQ(h, longPhrase.substr(0, 255));
}

TEST(PetitRoyalIndex, FailuresKeepTheOldFiles) {
  IndexRun run;
  run.dir.Write("work/sem", "old sem");
  run.dir.Write("work/divmap.dat", "old divmap..");
  // No indices table, or no database: nothing merged, nothing written.
  pr::Database noIndices = pr::SampleDatabase();
  noIndices.withIndices = false;
  pr::WriteInstallation(run.dir.Path("install"), noIndices);
  EXPECT_FALSE(run.Index());
  EXPECT_TRUE(run.sink.kinds.empty());
  EXPECT_EQ(run.File("sem"), "old sem");
  std::filesystem::remove(run.dir.Path("install/DB/petit_royal.sqlite"));
  EXPECT_FALSE(run.Index());
  EXPECT_EQ(run.File("divmap.dat"), "old divmap..");

  // A write failing at the Nth write: both old files, no words.
  pr::WriteInstallation(run.dir.Path("install"), pr::SampleDatabase());
  uint64_t writes = 0;
  platform::g_atomic_write_fault = [&](uint64_t) {
    ++writes;
    return false;
  };
  ASSERT_TRUE(run.Index());
  const uint64_t total = writes;
  ASSERT_GE(total, 2u);
  for (uint64_t failing = 0; failing < total; ++failing) {
    run.dir.Write("work/sem", "old sem");
    run.dir.Write("work/divmap.dat", "old divmap..");
    uint64_t count = 0;
    platform::g_atomic_write_fault = [&](uint64_t) { return count++ == failing; };
    EXPECT_FALSE(run.Index()) << failing;
    EXPECT_EQ(run.File("sem"), "old sem") << failing;
    EXPECT_TRUE(run.sink.kinds.empty()) << failing;
  }
  platform::g_atomic_write_fault = nullptr;

  // An index run rewrites divmap.dat under an open reader: its count follows.
  auto dic = run.Open();
  run.dir.Write("work/divmap.dat", pr::DivMap({3, 0xFFFFFFFF}));
  EXPECT_EQ(dic->GetItemCount(), 1u);
  test_support::RecordingSink sink;
  ASSERT_TRUE(dic->MakeIndex(sink, {}));
  EXPECT_EQ(dic->GetItemCount(), 3u);
}

// A reader that browsed the old order before its index run browses the
// order the run wrote.
TEST(PetitRoyalIndex, BrowsingAfterTheRunReadsTheNewOrder) {
  IndexRun run;
  run.dir.Write("work/divmap.dat", pr::DivMap({4, 8, 0xFFFFFFFF}));
  auto dic = run.Open();
  uint32_t item = 0;
  ASSERT_TRUE(dic->GetItemAt(1, &item));
  EXPECT_EQ(item, 8u);
  test_support::RecordingSink sink;
  ASSERT_TRUE(dic->MakeIndex(sink, {}));
  ASSERT_TRUE(dic->GetItemAt(0, &item));
  EXPECT_EQ(item, 3u);
  ASSERT_TRUE(dic->GetItemAt(2, &item));
  EXPECT_EQ(item, 12u);
  ASSERT_TRUE(dic->GetNextItem(3, &item));
  EXPECT_EQ(item, 7u);
  ASSERT_TRUE(dic->GetPrevItem(12, &item));
  EXPECT_EQ(item, 7u);
  EXPECT_FALSE(dic->GetNextItem(8, &item));
}

TEST(PetitRoyalIndex, PhrasesAfterTheRunReadTheNewSem) {
  // A reader that looked at its phrases (an old "sem", or none yet) before
  // an index run sees the records that run wrote: sample's one phrase,
  // "aller à pied" of item 3, at offset 0. The run is the reader's own, or
  // another reader's (the manager's, while the viewer keeps its copy open).
  const struct {
    const char* name;
    std::string oldSem;
    const char* oldHeading;
    bool ownRun;
  } kCases[] = {{"old sem", pr::SemRecord(8, "vieux"), "vieux", true},
                {"no sem", "", "error", true},
                {"old sem, another reader's run", pr::SemRecord(8, "vieux"), "vieux", false}};
  for (const auto& c : kCases) {
    IndexRun run;
    run.dir.Write("work/divmap.dat", pr::DivMap({4, 8, 0xFFFFFFFF}));
    if (!c.oldSem.empty()) run.dir.Write("work/sem", c.oldSem);
    auto dic = run.Open();
    std::string heading;
    uint32_t item = 0;
    dic->GetUTF8HeadWord(kPetitRoyalPseudoBase, heading);
    EXPECT_EQ(heading, c.oldHeading) << c.name;
    EXPECT_FALSE(dic->GetNextItem(kPetitRoyalPseudoBase, &item)) << c.name;  // 8 is last; no record: no step
    if (c.ownRun) {
      test_support::RecordingSink sink;
      ASSERT_TRUE(dic->MakeIndex(sink, {})) << c.name;
    } else {
      ASSERT_TRUE(run.Index()) << c.name;
    }
    dic->GetUTF8HeadWord(kPetitRoyalPseudoBase, heading);
    EXPECT_EQ(heading, "aller à pied") << c.name;
    if (c.ownRun) {  // the browse order is the reader's own, reloaded by its own run only
      ASSERT_TRUE(dic->GetNextItem(kPetitRoyalPseudoBase, &item)) << c.name;
      EXPECT_EQ(item, 7u) << c.name;
    }
  }
}

}  // namespace
