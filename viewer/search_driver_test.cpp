#include "viewer/search_driver.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "search/search_engine.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/support/search_test_support.h"

namespace {

using search_test::AddWords;
using search_test::N;
using search_test::Row;
using search_test::Rows;
using search_test::W;

// Records every engine call and answers from canned hit sets, keyed by the
// kind and the text it was given.
class RecordingBackend : public SearchBackend {
 public:
  struct Call {
    std::string op;  // "search", "ending", "fulltext"
    std::string text;
    char kind = 0;
    bool exact = false;
    bool letterCorrection = false;
    std::vector<uint32_t> ids;
    bool operator==(const Call&) const = default;
  };

  int Search(const std::u16string& q, char kind, bool exact, const std::vector<uint32_t>& ids,
             std::vector<VRSearchResultItem>& hits) override {
    calls.push_back({"search", N(q), kind, exact, false, ids});
    return Answer(kind, q, hits);
  }
  int SearchWithEndingAdjustment(const std::u16string& q, char kind, bool exact, bool lc,
                                 const std::vector<uint32_t>& ids, std::vector<VRSearchResultItem>& hits) override {
    calls.push_back({"ending", N(q), kind, exact, lc, ids});
    return Answer(kind, q, hits);
  }
  int FullTextSearch(const std::u16string& q, const std::vector<uint32_t>& ids, uint32_t,
                     std::vector<VRSearchResultItem>& hits) override {
    calls.push_back({"fulltext", N(q), 'z', false, false, ids});
    return Answer('z', q, hits);
  }

  // Items of dictionary 1 found for (kind, text).
  std::map<std::pair<char, std::string>, std::vector<uint32_t>> answers;
  std::vector<Call> calls;

 private:
  int Answer(char kind, const std::u16string& q, std::vector<VRSearchResultItem>& hits) {
    auto it = answers.find({kind, N(q)});
    if (it != answers.end())
      for (uint32_t item : it->second) hits.push_back({q, 1, item});
    return static_cast<int>(hits.size());
  }
};

// Two dictionaries: 1 uses every kind, 2 only the forward one.
std::vector<VRDicListDBItem> TwoDictionaries() {
  VRDicListDBItem a;
  a.id = 1;
  a.useForwardIndex = a.useBackwardIndex = a.useKeywordIndex = a.useFullTextIndex = 1;
  VRDicListDBItem b;
  b.id = 2;
  b.useForwardIndex = 1;
  return {a, b};
}

std::vector<uint32_t> Items(const std::vector<VRSearchResultItem>& hits) {
  std::vector<uint32_t> items;
  for (const auto& h : hits) items.push_back(h.itemId);
  return items;
}

std::vector<std::string> Words(const std::vector<std::u16string>& words) {
  std::vector<std::string> out;
  for (const auto& w : words) out.push_back(N(w));
  return out;
}

TEST(SearchDriverTest, FilterByKindKeepsChosenOrderAndUseFlags) {
  const auto list = TwoDictionaries();
  struct Case {
    char kind;
    std::vector<uint32_t> chosen;
    std::vector<uint32_t> kept;
  } cases[] = {
      {'f', {2, 1, 9}, {2, 1}},  // 9 has no record
      {'p', {1, 2}, {1, 2}},
      {'b', {2, 1}, {1}},
      {'k', {1, 2}, {1}},
      {'P', {2, 1}, {1}},
      {'z', {1, 2}, {1}},
      {'x', {1, 2}, {}},
  };
  std::vector<uint32_t> out = {77};
  for (const Case& c : cases) {
    FilterDictionaryIdsByKind(list, c.chosen, c.kind, out);
    EXPECT_EQ(out, c.kept) << c.kind;
  }
}

TEST(SearchDriverTest, PhraseModeCorrectsTheWholeTextAndGivesFullTextTheInputAsTyped) {
  RecordingBackend engine;
  NormalSearchRequest r;
  r.input = u"  look up ";
  r.fullText = true;
  std::vector<VRSearchResultItem> hits;
  std::vector<std::u16string> words;
  EXPECT_EQ(RunNormalSearch(engine, TwoDictionaries(), {1, 2}, r, hits, words), NormalSearchOutcome::kDone);
  // The phrase as typed meets other keys than LOOKUP: it is searched too.
  const std::vector<RecordingBackend::Call> expected = {
      {"search", "LOOKUP", 'f', false, false, {1, 2}},
      {"search", "look up", 'f', false, false, {1, 2}},
      {"fulltext", "  look up ", 'z', false, false, {1}},
  };
  EXPECT_EQ(engine.calls, expected);
  EXPECT_EQ(Words(words), std::vector<std::string>{"  look up "});

  // With ending adjustment the blanks stay, and the ending search gets the
  // correction flag; the backward kind never adjusts endings.
  engine.calls.clear();
  r.fullText = false;
  r.backward = true;
  r.endingAdjustment = true;
  RunNormalSearch(engine, TwoDictionaries(), {1, 2}, r, hits, words);
  const std::vector<RecordingBackend::Call> adjusted = {
      {"ending", "LOOK UP", 'f', false, true, {1, 2}},
      {"search", "LOOK UP", 'b', false, false, {1}},
  };
  EXPECT_EQ(engine.calls, adjusted);

  // Letter correction drops the full stop that the keys keep: the words as
  // typed are searched too, and the hits of both united in id order. A
  // text the correction leaves as it is, or only brings into key form, is
  // searched once.
  struct Typed {
    const char16_t* input;
    bool exact;
    std::vector<RecordingBackend::Call> calls;
    std::vector<uint32_t> items;
  } typed[] = {
      {u"１．５次会", true, {{"search", "15次会", 'f', true, false, {1, 2}}, {"search", "１．５次会", 'f', true, false, {1, 2}}},
       {2, 5, 7}},
      {u"ｅｔｃ．", false, {{"search", "ETC", 'f', false, false, {1, 2}}, {"search", "ｅｔｃ．", 'f', false, false, {1, 2}}},
       {3, 5}},
      {u"ｗｏｒｄ", false, {{"search", "WORD", 'f', false, false, {1, 2}}}, {}},
      {u"かな", false, {{"search", "かな", 'f', false, false, {1, 2}}}, {}},
  };
  for (const Typed& t : typed) {
    RecordingBackend e;
    e.answers = {{{'f', "15次会"}, {5}}, {{'f', "１．５次会"}, {2, 5, 7}}, {{'f', "ETC"}, {3}}, {{'f', "ｅｔｃ．"}, {5}}};
    NormalSearchRequest q;
    q.input = t.input;
    q.exact = t.exact;
    EXPECT_EQ(RunNormalSearch(e, TwoDictionaries(), {1, 2}, q, hits, words), NormalSearchOutcome::kDone);
    EXPECT_EQ(e.calls, t.calls) << N(t.input);
    EXPECT_EQ(Items(hits), t.items) << N(t.input);
    // So in the And and Or modes, word by word.
    e.calls.clear();
    q.multiWords = MultiWordMode::kOr;
    q.input = std::u16string(t.input) + u" ";
    RunNormalSearch(e, TwoDictionaries(), {1, 2}, q, hits, words);
    EXPECT_EQ(e.calls, t.calls) << N(t.input);
    EXPECT_EQ(Items(hits), t.items) << N(t.input);
  }
}

TEST(SearchDriverTest, AndModeSearchesWordByWordAndUnitesTheKindsOfAWord) {
  RecordingBackend engine;
  engine.answers = {{{'f', "LOOK"}, {1, 2, 3}}, {{'z', "look"}, {4}}, {{'f', "UP"}, {2, 4}}, {{'z', "up"}, {3}}};
  NormalSearchRequest r;
  r.input = u"  look\u3000up ";
  r.fullText = true;
  r.endingAdjustment = true;  // a single word's ending search runs without correction
  r.multiWords = MultiWordMode::kAnd;
  std::vector<VRSearchResultItem> hits;
  std::vector<std::u16string> words;
  EXPECT_EQ(RunNormalSearch(engine, TwoDictionaries(), {1}, r, hits, words), NormalSearchOutcome::kDone);
  const std::vector<RecordingBackend::Call> expected = {
      {"ending", "LOOK", 'f', false, false, {1}},
      {"fulltext", "look", 'z', false, false, {1}},
      {"ending", "UP", 'f', false, false, {1}},
      {"fulltext", "up", 'z', false, false, {1}},
  };
  EXPECT_EQ(engine.calls, expected);
  EXPECT_EQ(Items(hits), (std::vector<uint32_t>{2, 3, 4}));  // {1,2,3,4} & {2,3,4}
  EXPECT_EQ(Words(words), (std::vector<std::string>{"look", "up"}));

  words.clear();
  r.multiWords = MultiWordMode::kOr;
  r.input = u"look zzz";
  RunNormalSearch(engine, TwoDictionaries(), {1}, r, hits, words);
  EXPECT_EQ(Items(hits), (std::vector<uint32_t>{1, 2, 3, 4}));
}

// And and Or cost the words that differ, not the words pasted, counted in
// engine lookups: a repeated word is searched once (also when it differs
// only where the searches do not tell it apart), And stops at the first
// empty intersection, and the input is read as far as the search box holds.
TEST(SearchDriverTest, AndAndOrSearchEachDifferentWordOnce) {
  RecordingBackend engine;
  engine.answers = {{{'f', "A"}, {1, 2, 3}}, {{'f', "B"}, {2, 3}}, {{'f', "C"}, {4}}, {{'f', "D"}, {3}}};
  struct Case {
    std::u16string input;
    MultiWordMode mode;
    std::vector<std::string> searched;
    std::vector<uint32_t> items;
  } cases[] = {
      {u"a b a　b a", MultiWordMode::kAnd, {"A", "B"}, {2, 3}},
      {u"a A ａ", MultiWordMode::kOr, {"A"}, {1, 2, 3}},
      {u"x a b c d", MultiWordMode::kAnd, {"X"}, {}},      // nothing for x: the rest cannot add
      {u"a b c d a", MultiWordMode::kAnd, {"A", "B", "C"}, {}},  // {2,3} & {4} is empty
      {u"a b d", MultiWordMode::kAnd, {"A", "B", "D"}, {3}},
      {u"c x b c a", MultiWordMode::kOr, {"C", "X", "B", "A"}, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    engine.calls.clear();
    NormalSearchRequest r;
    r.input = c.input;
    r.multiWords = c.mode;
    std::vector<VRSearchResultItem> hits;
    std::vector<std::u16string> words;
    EXPECT_EQ(RunNormalSearch(engine, TwoDictionaries(), {1}, r, hits, words), NormalSearchOutcome::kDone);
    std::vector<std::string> searched;
    for (const auto& call : engine.calls) searched.push_back(call.text);
    EXPECT_EQ(searched, c.searched) << N(c.input);
    EXPECT_EQ(Items(hits), c.items) << N(c.input);
  }

  // A paste the search box is full of, 16,384 times "a": one lookup in
  // either mode, and every word as typed still recorded.
  std::u16string paste;
  for (int i = 0; i < 16384; ++i) paste += i ? u" a" : u"a";
  ASSERT_EQ(paste.size(), 32767u);
  for (MultiWordMode mode : {MultiWordMode::kAnd, MultiWordMode::kOr}) {
    engine.calls.clear();
    NormalSearchRequest r;
    r.input = paste;
    r.multiWords = mode;
    r.fullText = true;
    std::vector<VRSearchResultItem> hits;
    std::vector<std::u16string> words;
    RunNormalSearch(engine, TwoDictionaries(), {1}, r, hits, words);
    EXPECT_EQ(engine.calls.size(), 2u);  // the forward and the full-text kind
    EXPECT_EQ(Items(hits), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(words.size(), 16384u);
  }

  // Different words beyond what the box holds are not read: 20,000 words
  // of eight units and a space each, of which 3,640 fit whole in 32,767
  // units (9 x 3,640 = 32,760) and the next is cut to its first seven.
  std::u16string many;
  for (int i = 0; i < 20000; ++i) many += W((i ? " w" : "w") + std::to_string(1000000 + i));
  engine.calls.clear();
  NormalSearchRequest r;
  r.input = many;
  r.multiWords = MultiWordMode::kOr;
  std::vector<VRSearchResultItem> hits;
  std::vector<std::u16string> words;
  RunNormalSearch(engine, TwoDictionaries(), {1}, r, hits, words);
  ASSERT_EQ(engine.calls.size(), 3641u);
  EXPECT_EQ(engine.calls.front().text, "W1000000");
  EXPECT_EQ(engine.calls[3639].text, "W1003639");
  EXPECT_EQ(engine.calls.back().text, "W100364");
  EXPECT_EQ(words.size(), 3641u);
}

TEST(SearchDriverTest, CorrectedWordsStayPairedWithTheWordsAsTyped) {
  // The lone "-" is corrected away; "y" still searches the full text as "y".
  RecordingBackend engine;
  NormalSearchRequest r;
  r.input = u"x - y";
  r.forward = false;
  r.fullText = true;
  r.keyword = true;
  r.multiWords = MultiWordMode::kOr;
  std::vector<VRSearchResultItem> hits;
  std::vector<std::u16string> words;
  EXPECT_EQ(RunNormalSearch(engine, TwoDictionaries(), {1}, r, hits, words), NormalSearchOutcome::kDone);
  const std::vector<RecordingBackend::Call> expected = {
      {"search", "X", 'k', false, false, {1}},
      {"fulltext", "x", 'z', false, false, {1}},
      {"search", "Y", 'k', false, false, {1}},
      {"fulltext", "y", 'z', false, false, {1}},
  };
  EXPECT_EQ(engine.calls, expected);
  EXPECT_EQ(Words(words), (std::vector<std::string>{"x", "-", "y"}));
}

TEST(SearchDriverTest, OutcomesWithoutAnythingToSearch) {
  RecordingBackend engine;
  std::vector<VRSearchResultItem> hits = {{u"old", 1, 1}};
  std::vector<std::u16string> words;

  NormalSearchRequest blank;
  blank.input = u" \t ";
  EXPECT_EQ(RunNormalSearch(engine, TwoDictionaries(), {1}, blank, hits, words), NormalSearchOutcome::kEmptyInput);

  NormalSearchRequest noKind;
  noKind.input = u"word";
  noKind.forward = false;
  EXPECT_EQ(RunNormalSearch(engine, TwoDictionaries(), {1}, noKind, hits, words), NormalSearchOutcome::kNoKind);
  EXPECT_TRUE(words.empty());

  // Letter correction leaves no word: count "-", the word still recorded.
  NormalSearchRequest dash;
  dash.input = u"-";
  dash.multiWords = MultiWordMode::kAnd;
  EXPECT_EQ(RunNormalSearch(engine, TwoDictionaries(), {1}, dash, hits, words), NormalSearchOutcome::kFailed);
  EXPECT_TRUE(hits.empty());
  EXPECT_TRUE(engine.calls.empty());
  EXPECT_EQ(Words(words), std::vector<std::string>{"-"});
}

TEST(SearchDriverTest, ShiftInvertsExactExceptForAHandedOverSearch) {
  struct Case {
    bool exact, shift, external, incremental;
    std::vector<std::string> ops;  // per call
    bool exactPassed;
  } cases[] = {
      {false, true, false, false, {"ending", "fulltext"}, true},
      {false, true, true, false, {"ending", "fulltext"}, false},
      {true, true, false, false, {"ending", "fulltext"}, false},
      {true, false, false, true, {"search"}, true},  // incremental: no full text, no ending adjustment
  };
  for (const Case& c : cases) {
    RecordingBackend engine;
    NormalSearchRequest r;
    r.input = u"word";
    r.fullText = true;
    r.endingAdjustment = true;
    r.exact = c.exact;
    r.shiftHeld = c.shift;
    r.externalSearch = c.external;
    r.incremental = c.incremental;
    std::vector<VRSearchResultItem> hits;
    std::vector<std::u16string> words;
    RunNormalSearch(engine, TwoDictionaries(), {1}, r, hits, words);
    std::vector<std::string> ops;
    for (const auto& call : engine.calls) ops.push_back(call.op);
    EXPECT_EQ(ops, c.ops);
    EXPECT_EQ(engine.calls[0].exact, c.exactPassed);
  }
}

TEST(SearchDriverTest, CustomFieldKinds) {
  struct Case {
    int selector;
    bool option;
    char kind;
    bool exact;
  } cases[] = {
      {0, true, 'f', true}, {1, false, 'b', false}, {2, true, 'k', true}, {3, true, 'P', false},
      {3, false, 'p', false}, {4, true, 'z', false}, {9, true, 'z', false}, {-3, true, 'f', true},
  };
  for (const Case& c : cases) {
    CustomFieldQuery f{c.selector, c.option, u"x"};
    EXPECT_EQ(CustomFieldIndexKind(f), c.kind) << c.selector;
    EXPECT_EQ(CustomFieldExact(f), c.exact) << c.selector;
  }
}

// The engine over an index built here: dictionary 1 (every kind) and 2
// (forward only), with a text user dictionary-free set of words.
class SearchDriverEngineTest : public testing::Test {
 protected:
  void SetUp() override {
    AddWords(folder_.path(), 1,
             {{"apple", {1}}, {"apple pie", {2}}, {"banana", {3}}, {"cherry", {4}}, {"look", {5}}, {"lookup", {6}},
              {"up", {7}}},
             'f');
    AddWords(folder_.path(), 2, {{"apple", {20}}, {"applet", {21}}, {"lookup", {22}}}, 'f');
    std::u16string reversed = u"ELPPA";
    AddWords(folder_.path(), 1, {{N(reversed), {1}}, {"ELPPANIP", {10}}}, 'b');
    AddWords(folder_.path(), 1, {{"fruit", {1, 3, 4}}, {"red", {1, 4}}, {"yellow", {3}}}, 'k');
    ASSERT_TRUE(engine_.Init(folder_.path()));
    engine_.irregularFormsFile = folder_.Path("none.dat");
  }

  std::vector<Row> Normal(NormalSearchRequest r, std::vector<uint32_t> chosen = {1, 2}) {
    std::vector<VRSearchResultItem> hits;
    std::vector<std::u16string> words;
    RunNormalSearch(backend_, list_, chosen, r, hits, words);
    return Rows(hits);
  }

  fixtures::ScopedTempDir folder_{"driver"};
  DictionaryRegistry registry_;
  CVRSearchEngine engine_{registry_};
  EngineSearchBackend backend_{engine_};
  std::vector<VRDicListDBItem> list_ = TwoDictionaries();
};

TEST_F(SearchDriverEngineTest, NormalSearchInEveryMode) {
  NormalSearchRequest prefix;
  prefix.input = u"Apple";
  EXPECT_EQ(Normal(prefix), (std::vector<Row>{{"APPLE", 1, 1}, {"APPLE PIE", 1, 2}, {"APPLE", 2, 20},
                                              {"APPLET", 2, 21}}));
  NormalSearchRequest exact = prefix;
  exact.exact = true;
  EXPECT_EQ(Normal(exact, {2, 1}), (std::vector<Row>{{"APPLE", 1, 1}, {"APPLE", 2, 20}}));

  // Phrase with letter correction: "look up" is searched as LOOKUP.
  NormalSearchRequest phrase;
  phrase.input = u"look up";
  phrase.exact = true;
  EXPECT_EQ(Normal(phrase), (std::vector<Row>{{"LOOKUP", 1, 6}, {"LOOKUP", 2, 22}}));
  // Without it the blank stays, and the query without its separators
  // meets the word all the same.
  phrase.letterCorrection = false;
  EXPECT_EQ(Normal(phrase), (std::vector<Row>{{"LOOKUP", 1, 6}, {"LOOKUP", 2, 22}}));

  // Backward and keyword kinds united with the forward one.
  NormalSearchRequest kinds;
  kinds.input = u"apple";
  kinds.exact = true;
  kinds.forward = false;
  kinds.backward = true;
  kinds.keyword = true;
  EXPECT_EQ(Items([&] {
              std::vector<VRSearchResultItem> hits;
              std::vector<std::u16string> words;
              RunNormalSearch(backend_, list_, {1, 2}, kinds, hits, words);
              return hits;
            }()),
            std::vector<uint32_t>{1});

  // Keyword words by And and Or; dictionary 2 uses no keyword index.
  NormalSearchRequest keywords;
  keywords.input = u"fruit red";
  keywords.forward = false;
  keywords.keyword = true;
  keywords.exact = true;
  keywords.multiWords = MultiWordMode::kAnd;
  EXPECT_EQ(Normal(keywords), (std::vector<Row>{{"FRUIT", 1, 1}, {"FRUIT", 1, 4}}));
  keywords.multiWords = MultiWordMode::kOr;
  keywords.input = u"yellow red";
  EXPECT_EQ(Normal(keywords), (std::vector<Row>{{"RED", 1, 1}, {"YELLOW", 1, 3}, {"RED", 1, 4}}));

  // Ending adjustment finds the base form.
  NormalSearchRequest ending;
  ending.input = u"cherries";
  ending.exact = true;
  EXPECT_EQ(Normal(ending, {1}), std::vector<Row>{});
  ending.endingAdjustment = true;
  EXPECT_EQ(Normal(ending, {1}), (std::vector<Row>{{"CHERRY", 1, 4}}));
}

TEST_F(SearchDriverEngineTest, CustomSearchByAndOrAndFormulas) {
  auto run = [&](std::vector<CustomFieldQuery> fields, CustomCombine combine, std::u16string formula,
                 CustomSearchResult* result = nullptr, std::vector<std::u16string>* words = nullptr) {
    CustomSearchRequest r;
    r.fields = std::move(fields);
    r.combine = combine;
    r.formula = std::move(formula);
    std::vector<VRSearchResultItem> hits;
    std::vector<std::u16string> w;
    std::vector<std::pair<size_t, int>> told;
    CustomSearchResult res =
        RunCustomSearch(backend_, list_, {1, 2}, r, hits, words ? *words : w, [&](size_t f, int n) { told.emplace_back(f, n); });
    for (const auto& [field, count] : told) EXPECT_EQ(res.fieldCounts[field], count);
    if (result) *result = res;
    return Items(hits);
  };
  const CustomFieldQuery fruit{kCustomKeyword, true, u"fruit"};
  const CustomFieldQuery red{kCustomKeyword, true, u"red"};
  const CustomFieldQuery yellow{kCustomKeyword, true, u"yellow"};
  const CustomFieldQuery empty{kCustomForward, false, u""};

  CustomSearchResult result;
  std::vector<std::u16string> words;
  EXPECT_EQ(run({fruit, empty, red}, CustomCombine::kAnd, u"", &result, &words), (std::vector<uint32_t>{1, 4}));
  EXPECT_TRUE(result.evaluated);
  EXPECT_EQ(result.fieldCounts, (std::vector<std::optional<int>>{3, std::nullopt, 2}));
  EXPECT_EQ(Words(words), (std::vector<std::string>{"fruit", "red"}));

  EXPECT_EQ(run({red, yellow}, CustomCombine::kOr, u""), (std::vector<uint32_t>{1, 3, 4}));
  EXPECT_EQ(run({empty, empty}, CustomCombine::kOr, u"", &result), std::vector<uint32_t>{});
  EXPECT_FALSE(result.evaluated);

  struct Case {
    std::u16string formula;
    std::vector<uint32_t> items;
    bool evaluated;
  } formulas[] = {
      {u"a&(b|c)", {1, 3, 4}, true},
      {u"(A|C)&B", {1, 4}, true},
      {u"A & D", {}, false},  // D is shown but empty
      {u"A&E", {}, false},    // E is not shown
      {u"A&", {}, false},
      {u"", {}, false},
      {u"C", {3}, true},
  };
  for (const Case& c : formulas) {
    EXPECT_EQ(run({fruit, red, yellow, empty}, CustomCombine::kFormula, c.formula, &result), c.items)
        << N(c.formula);
    EXPECT_EQ(result.evaluated, c.evaluated) << N(c.formula);
    EXPECT_EQ(result.fieldCounts[0], 3);  // counts are shown whatever the formula gives
  }

  // Partial match over the forward list (p) or the keyword list (P).
  EXPECT_EQ(run({{kCustomPartial, false, u"ppl"}}, CustomCombine::kAnd, u""), (std::vector<uint32_t>{1, 2, 20, 21}));
  EXPECT_EQ(run({{kCustomPartial, true, u"ell"}}, CustomCombine::kAnd, u""), (std::vector<uint32_t>{3}));
}

// Words typed as an input method gives them (the hiragana vu), or pasted
// with units that show nothing, meet the words as the books write them.
TEST(SearchDriverFoldingTest, QueriesAsTypedOrPastedFindTheirWords) {
  fixtures::ScopedTempDir folder{"folding"};
  AddWords(folder.path(), 1, {{"エルヴィス・プレスリー", {1}}, {"ヴァイオリン", {2}}, {"辞書", {3}}}, 'f');
  DictionaryRegistry registry;
  CVRSearchEngine engine{registry};
  ASSERT_TRUE(engine.Init(folder.path()));
  engine.irregularFormsFile = folder.Path("none.dat");
  EngineSearchBackend backend{engine};
  const struct {
    std::u16string input;
    bool exact, letterCorrection;
    std::vector<uint32_t> items;
  } cases[] = {
      {u"えるゔぃす", false, true, {1}},
      {u"えるびす", false, true, {1}},
      {u"ゔぁいおりん", true, true, {2}},
      {u"辞書\u200B", true, true, {3}},
      {u"辞\u200B書", true, false, {3}},
      {u"\uFEFF辞書", true, true, {3}},
      {u"\uFEFF辞書", true, false, {3}},
      {u"辞\u2060書\u200C\u200D", true, false, {3}},
  };
  for (const auto& c : cases) {
    NormalSearchRequest r;
    r.input = c.input;
    r.exact = c.exact;
    r.letterCorrection = c.letterCorrection;
    std::vector<VRSearchResultItem> hits;
    std::vector<std::u16string> words;
    RunNormalSearch(backend, TwoDictionaries(), {1}, r, hits, words);
    EXPECT_EQ(Items(hits), c.items) << N(c.input) << " " << c.letterCorrection;
  }
}

TEST(IncrementalSearchGateTest, SearchesEachNewTextOfTheMinimumLengthOnce) {
  IncrementalSearchGate gate;
  struct Step {
    std::u16string text;
    bool enabled, fullText, custom;
    bool searched;
  } steps[] = {
      {u"abc", true, false, false, false},   // too short
      {u"abcd", true, false, false, true},
      {u"abcd", true, false, false, false},  // unchanged
      {u"abc", true, false, false, false},   // back to three: the last hits stay
      {u"abcd", true, false, false, false},  // the same fourth character again
      {u"abcde", false, false, false, false},
      {u"abcde", true, true, false, false},
      {u"abcde", true, false, true, false},
      {u"abcde", true, false, false, true},
  };
  for (const Step& s : steps)
    EXPECT_EQ(gate.ShouldSearch(s.text, s.enabled, s.fullText, s.custom, 4), s.searched) << N(s.text);
}

}  // namespace
