#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <string_view>

#include "index/index_keys.h"
#include "index/word_list_block.h"
#include "search/irregular_forms.h"
#include "search/search_index.h"
#include "search/search_engine.h"
#include "tests/support/search_test_support.h"
#include "tests/fixtures/temp_dir.h"

namespace {

using search_test::AddWords;
using search_test::Row;
using search_test::Rows;
using search_test::W;

using Forms = std::map<std::string, std::vector<std::string>>;

void WriteScrambled(const std::string& path, std::string text) {
  ScrambleIrregularForms(text.data(), text.size());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

TEST(IrregularFormsTest, ParsesRecords) {
  struct Case {
    const char* text;
    Forms forms;
  } cases[] = {
      {"<w>GO</w><v>WENT</v><v>GONE</v>\n<w>BE</w><v>WAS</v>", {{"WENT", {"GO"}}, {"GONE", {"GO"}}, {"WAS", {"BE"}}}},
      {"<w>GOOD</w><v>BETTER</v><w>WELL</w><v>BETTER</v><v>BETTER</v>", {{"BETTER", {"GOOD", "WELL", "WELL"}}}},
      {"junk<w>A B</w> x <v>C D</v>", {{"C D", {"A B"}}}},  // bytes between tags are free
      {"</w></v><v>X</v>", {{"X", {""}}}},  // closing tags without opening ones are plain bytes
      {"<v>X", {}},
      {"<w>GO</w><v>WENT</v", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    Forms forms;
    ParseIrregularForms(c.text, forms);
    EXPECT_EQ(forms, c.forms) << c.text;
  }
  std::string s = "<w>GO</w>";
  ScrambleIrregularForms(s.data(), s.size());
  EXPECT_NE(s, "<w>GO</w>");
  ScrambleIrregularForms(s.data(), s.size());
  EXPECT_EQ(s, "<w>GO</w>");
}

TEST(IrregularFormsTest, CandidatesPerWord) {
  const Forms forms = {{"WENT", {"GO"}}, {"BETTER", {"GOOD", "WELL"}}};
  struct Case {
    std::vector<std::string> words;
    size_t cap;
    std::vector<std::string> candidates;
  } cases[] = {
      {{"WENT"}, 99, {"GO", "WENT"}},
      {{"WENT", "HOME"}, 99, {"GO HOME", "WENT HOME"}},
      {{"JOHN'S"}, 99, {"JOHN'S", "JOHN"}},
      {{"O'SHEA'S"}, 99, {"O'SHEA'S"}},   // the first 'S is not at the end
      {{"john's"}, 99, {"john's"}},
      {{"BETTER", "JOHN'S"}, 99,
       {"GOOD JOHN'S", "GOOD JOHN", "WELL JOHN'S", "WELL JOHN", "BETTER JOHN'S", "BETTER JOHN"}},
      {{"BETTER", "JOHN'S"}, 4, {"GOOD JOHN'S", "GOOD JOHN", "WELL JOHN'S", "WELL JOHN"}},
      {{"BETTER", "BETTER", "BETTER", "BETTER", "BETTER", "BETTER", "BETTER", "BETTER"}, 32, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> candidates;
    for (const std::string& w : c.words) AddBaseFormCandidates(w, candidates, forms, c.cap);
    if (c.candidates.empty()) {
      EXPECT_EQ(candidates.size(), c.cap);  // 3^8 combinations, capped
    } else {
      EXPECT_EQ(candidates, c.candidates);
    }
  }
}

// The candidates of a phrase cost its length: 16 times the words make at
// most twice 16 times the text, however many candidates each word's forms
// make (here always the most that are tried).
TEST(IrregularFormsTest, CandidatesOfALongPhraseCostItsLength) {
  const Forms forms = {{"WENT", {"GO"}}};
  size_t made[2];
  const size_t words[2] = {400, 6400};
  for (int i = 0; i < 2; ++i) {
    BaseFormCandidates candidates(kMaxEndingCandidates);
    for (size_t w = 0; w < words[i]; ++w) candidates.AddWord("WENT", forms);
    std::vector<std::string> texts;
    candidates.Texts(texts);
    ASSERT_EQ(texts.size(), kMaxEndingCandidates);
    // The first takes every word's first form; the last ends in the 32nd
    // choice of the last five words (binary 11111: WENT each time).
    std::string allGo = "GO";
    for (size_t w = 1; w < words[i]; ++w) allGo += " GO";
    EXPECT_EQ(texts.front(), allGo);
    EXPECT_TRUE(texts.back().ends_with(" GO WENT WENT WENT WENT WENT"));
    made[i] = candidates.bytesMade();
  }
  EXPECT_LE(made[1], 2 * 16 * made[0]) << made[0] << " and " << made[1] << " bytes";
}

// The longest beginning of a query that finds anything, told with a few
// lookups of its folded beginnings; the same beginning as the walk from
// the whole query down, a unit at a time. The lookup here takes the words
// that begin with the key or with the key without its separators.
TEST(IrregularFormsTest, LongestFindingBeginningIsTheOneAWalkDownFinds) {
  struct Case {
    std::u16string query;
    std::vector<std::u16string> words;  // as the index holds them
    size_t units;
  } cases[] = {
      {u"ｶﾞﾗｽX", {u"ガラス"}, 4},
      {u"ｶﾞﾗ", {u"カ"}, 1},            // its first unit alone folds to カ
      {u"Xｶﾞ", {u"XカZ"}, 2},
      {u"abｶﾞ", {u"ABカ"}, 3},
      {u"abｶﾞ", {u"AC"}, 1},
      {u"--ｶﾞ", {u"--カ"}, 3},
      {u"straße", {u"STRAS"}, 4},        // STRAS is no beginning's form
      {u"a-bc", {u"AB"}, 3},
      {u"--y", {u"--X"}, 2},
      {u"--yz", {u"Y"}, 3},
      {u"--", {u"B"}, 0},
      {u"xyz", {}, 0},
      {u"\U00020BB7野", {u"\U00020BB7"}, 2},
      {std::u16string(3000, u'q'), {u"QUA"}, 1},
      {std::u16string(3000, u'q'), {std::u16string(1999, u'Q') + u"X"}, 1999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.query.substr(0, 20)));
    auto begins = [&](std::u16string_view key) {
      return std::any_of(c.words.begin(), c.words.end(), [&](const std::u16string& w) { return w.starts_with(key); });
    };
    for (bool halving : {true, false}) {
      size_t lookups = 0;
      auto finds = [&](std::u16string_view key) {
        ++lookups;
        EXPECT_LE(key.size(), kMaxIndexWordLength);
        std::u16string joined;
        for (char16_t u : key) {
          if (!IsIndexKeySeparator(u)) joined.push_back(u);
        }
        return begins(key) || (!joined.empty() && begins(joined));
      };
      QueryBeginnings beginnings;
      FoldQueryBeginnings(c.query, kMaxIndexWordLength, beginnings);
      EXPECT_EQ(LongestFindingBeginning(beginnings, 'f', halving, finds), c.units) << halving;
      if (halving) {
        EXPECT_LE(lookups, 24u);
      }
    }
  }
}

class EndingAdjustmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AddWords(folder_.path(), 1,
             {{"go", {1}}, {"went", {2}}, {"go home", {3}}, {"john", {4}}, {"study", {5}}, {"run dog", {6}},
              {"rundog", {7}}, {"xyzzy", {8}}, {"ice cream", {9}}, {"icecream", {10}}, {"gone", {1}}},
             'f');
    engine_.Init(folder_.path());
    engine_.irregularFormsFile = folder_.Path("001.dat");
    WriteScrambled(engine_.irregularFormsFile, "<w>GO</w><v>WENT</v><v>GONE</v>\n");
  }

  std::vector<Row> Adjusted(const std::string& query, bool exact, bool correction = false) {
    std::vector<VRSearchResultItem> hits;
    const int n = engine_.SearchWithEndingAdjustment(W(query), 'f', exact, correction, {1}, hits);
    EXPECT_EQ(n, static_cast<int>(hits.size()));
    return Rows(hits);
  }

  fixtures::ScopedTempDir folder_{"ending"};
  DictionaryRegistry registry_;
  CVRSearchEngine engine_{registry_};
};

TEST_F(EndingAdjustmentTest, FindsBaseForms) {
  struct Case {
    const char* query;
    bool exact;
    bool correction;
    std::vector<Row> hits;
  } cases[] = {
      {"WENT", true, false, {{"GO", 1, 1}, {"WENT", 1, 2}}},
      {"GONE", true, false, {{"GO", 1, 1}}},  // item 1 under both: the earlier candidate's word
      {"WENT HOME", true, false, {{"GO HOME", 1, 3}}},
      {"JOHN'S", true, false, {{"JOHN", 1, 4}}},
      {"ICE CREAM", true, true, {{"ICE CREAM", 1, 9}, {"ICECREAM", 1, 10}}},
      // Without correction the lookup itself also tries the query without
      // its blank.
      {"ICE CREAM", true, false, {{"ICE CREAM", 1, 9}, {"ICECREAM", 1, 10}}},
      {"STUDIES", true, false, {{"STUDY", 1, 5}}},                       // second stage
      {"RUNNING DOGS", true, false, {{"RUN DOG", 1, 6}, {"RUNDOG", 1, 7}}},
      {"XYZZYQ", false, false, {{"XYZZY", 1, 8}}},                       // shortened prefix
      {"XYZZYQ", true, false, {}},
      {"", false, false, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Adjusted(c.query, c.exact, c.correction), c.hits) << c.query;
  EXPECT_EQ(engine_.irregularForms.size(), 2u);
}

TEST_F(EndingAdjustmentTest, MissingFileAndLongPhrases) {
  CVRSearchEngine engine(registry_);
  engine.Init(folder_.path());
  engine.irregularFormsFile = folder_.Path("none.dat");
  std::vector<VRSearchResultItem> hits;
  EXPECT_EQ(engine.SearchWithEndingAdjustment(u"JOHN'S", 'f', true, false, {1}, hits), 1);
  EXPECT_FALSE(engine.LoadIrregularForms());
  EXPECT_TRUE(engine.irregularForms.empty());

  // Twelve words with three forms each would be 531441 searches uncapped.
  WriteScrambled(engine_.irregularFormsFile, "<w>GO</w><v>WENT</v><w>GONE</w><v>WENT</v>");
  engine_.irregularForms.clear();
  std::string phrase;
  for (int i = 0; i < 12; ++i) phrase += "WENT ";
  hits.clear();
  EXPECT_EQ(engine_.SearchWithEndingAdjustment(W(phrase), 'f', true, true, {1}, hits), 0);
}

TEST(IrregularFormsTest, ShippedListLoads) {
  // The build puts res/001.dat beside the programs, this one included.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
  DictionaryRegistry registry;
  CVRSearchEngine engine(registry);
  engine.irregularFormsFile = self + "/res/001.dat";
  ASSERT_TRUE(engine.LoadIrregularForms());
  const Forms& forms = engine.irregularForms;
  EXPECT_GT(forms.size(), 300u);
  struct Case {
    const char* form;
    std::vector<std::string> bases;
  } cases[] = {
      {"WENT", {"GO"}}, {"MICE", {"MOUSE"}}, {"BETTER", {"GOOD", "WELL"}}, {"CHILDREN", {"CHILD"}}, {"WAS", {"BE"}},
  };
  for (const Case& c : cases) {
    auto it = forms.find(c.form);
    ASSERT_NE(it, forms.end()) << c.form;
    EXPECT_EQ(it->second, c.bases) << c.form;
  }
}

}  // namespace
