#include "index/index_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "common/encoding.h"
#include "index/index_key_words.h"
#include "index/index_progress.h"
#include "index/index_word_list.h"

namespace {

std::u16string W(const char* utf8) { return Utf8ToWide(utf8); }

std::vector<std::u16string> Keys(const std::u16string& word) {
  std::vector<std::u16string> keys;
  MakeIndexKeys(word, keys);
  return keys;
}

std::vector<std::u16string> Ws(std::initializer_list<const char*> list) {
  std::vector<std::u16string> out;
  for (const char* s : list) out.push_back(W(s));
  return out;
}

TEST(IndexKeysTest, NormalizeIndexTextMapsEveryRow) {
  struct Case {
    std::u16string in, out;
  } cases[] = {
      {u"\u3000", u" "},
      {u"\u00AD\u2010\u2011-", u"----"},
      {u"\u0092\uFF07'\u2019", u"'''\u2019"},  // U+2019 is not an apostrophe here
      {u"\uFE66\uFF1D=", u"==="},
      {u"\u30FB\uFF65\u00B7", u"\u00B7\u00B7\u00B7"},
      {u"\u00DF\u1E9E", u"SSSS"},
      {u"\uFF41\uFF3A\uFF10\uFF5E", u"AZ0~"},  // full width to ASCII, then capitals
      {u"az\u00E0\u00F6\u00F8\u00FE", u"AZ\u00C0\u00D6\u00D8\u00DE"},
      {u"\u00F7\u00FF\u00D7\u0101", u"\u00F7\u00FF\u00D7\u0101"},  // unchanged
      // The JIS and the code page 932 reading of one character meet.
      {u"\u2212\uFF0D\u301C\uFF5E", u"--~~"},
      {u"\u2016\u2225\u2014\u2015", u"\u2225\u2225\u2014\u2014"},
      {u"\u00A2\uFFE0\u00A3\uFFE1\u00AC\uFFE2\u00A5\uFFE5", u"\u00A2\u00A2\u00A3\u00A3\u00AC\u00AC\u00A5\u00A5"},
      // Half-width Japanese punctuation and katakana as full-width.
      {u"､｡｢｣･", u"、。「」\u00B7"},
      {u"ｶﾗﾑｦｧｯｰ", u"カラムヲァッー"},
      // A sound mark joins the kana before it, where that kana takes one.
      {u"ｶﾞｷﾞﾀﾞﾂﾞﾄﾞﾊﾞﾊﾟﾎﾟｳﾞﾜﾞｦﾞ", u"ガギダヅドバパポヴヷヺ"},
      {u"ｱﾞﾞｶﾟﾞﾝﾟｶﾞﾞ", u"ア゛゛カ゜゛ン゜ガ゛"},  // no kana to join, or joined already
      {u"ﾞｶﾟ", u"゛カ゜"},
      {u"カﾞハﾟ\u30AB\u309B", u"ガパカ゛"},  // a full-width kana takes a half-width mark
      // The hiragana vu as the katakana one; units pasted text carries unseen
      // are dropped (a sound mark still joins across them).
      {u"ゔぁヴ", u"ヴぁヴ"},
      {u"a\u200Bb\u200Cc\u200Dd\u2060e\uFEFFf\u200A", u"ABCDEF\u200A"},
      {u"ｶ\u200Bﾞ\uFEFF", u"ガ"},
      {std::u16string(u"a\0b\0", 4) + char16_t(0xD800), std::u16string(u"A\0B\0", 4) + char16_t(0xD800)},
  };
  for (const Case& c : cases) {
    std::u16string out;
    NormalizeIndexText(c.in, out);
    EXPECT_EQ(out, c.out) << WideToUtf8(c.in);
  }
  std::u16string q1, q2;
  NormalizeQuery(W("ｓｔｒａｓｓｅ"), q1);
  NormalizeQuery(W("straße"), q2);
  EXPECT_EQ(q1, u"STRASSE");
  EXPECT_EQ(q2, u"STRASSE");
}

// Each beginning's folded form from one pass: a later sound mark changes
// the kana before it, sharp s grows by two; given up after the unit that
// brings the units other than separators past the bound.
TEST(IndexKeysTest, QueryBeginningsGiveTheFoldedFormOfEachBeginning) {
  struct Case {
    std::u16string query;
    size_t maxKept;
    std::u16string folded;
    std::vector<uint32_t> ends;
    std::vector<std::u16string> keys;  // of the first 1, 2 ... units folded
    bool whole;
  } cases[] = {
      {u"aｶﾞß-", 99, u"AガSS-", {1, 2, 2, 4, 5}, {u"A", u"Aカ", u"Aガ", u"AガSS", u"AガSS-"}, true},
      {u"ﾞｶ", 99, u"゛カ", {1, 2}, {u"゛", u"゛カ"}, true},
      {u"ab-cd", 2, u"AB-C", {1, 2, 3, 4}, {u"A", u"AB", u"AB-", u"AB-C"}, false},
      {u"ab--", 2, u"AB--", {1, 2, 3, 4}, {u"A", u"AB", u"AB-", u"AB--"}, true},
      {u"", 0, u"", {}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.query));
    QueryBeginnings b;
    FoldQueryBeginnings(c.query, c.maxKept, b);
    EXPECT_EQ(b.folded, c.folded);
    EXPECT_EQ(b.ends, c.ends);
    EXPECT_EQ(b.whole, c.whole);
    std::u16string scratch;
    EXPECT_EQ(b.Key(0, scratch), u"");
    for (size_t m = 1; m <= b.units() && m <= c.keys.size(); ++m) EXPECT_EQ(b.Key(m, scratch), c.keys[m - 1]) << m;

    std::u16string out;
    size_t read = 0;
    EXPECT_EQ(NormalizeQueryWithin(c.query, c.maxKept, out, &read), c.whole);
    EXPECT_EQ(out, c.folded);
    EXPECT_EQ(read, c.ends.size());
  }
}

TEST(IndexKeysTest, MakeIndexKeysGivesTheSortedForms) {
  struct Case {
    std::u16string word;
    std::vector<std::u16string> keys;
  } cases[] = {
      {W("Café au lait"), Ws({"CAFE AU LAIT", "CAFEAULAIT", "CAFÉ AU LAIT", "CAFÉAULAIT"})},
      {W("ヴァイオリン"), Ws({"ばいおりん", "ヴァイオリン"})},
      {W("ヴ"), Ws({"ぶ", "ヴ"})},
      {W("ヴゥ"), Ws({"ぶぅ", "ヴゥ"})},
      {W("アイ・ラブ"), Ws({"あい·らぶ", "あいらぶ", "アイ·ラブ", "アイラブ"})},
      {W("ｅ－ｍａｉｌ"), Ws({"E-MAIL", "EMAIL"})},
      {W("email"), Ws({"EMAIL"})},
      {W("ｶﾞﾗｽ･ﾄﾞｱ"), Ws({"がらす·どあ", "がらすどあ", "ガラス·ドア", "ガラスドア"})},
      {W("Straße"), Ws({"STRASSE"})},
      {W("STRASSE"), Ws({"STRASSE"})},
      {W("rock ’n’ roll"), Ws({"ROCK ’N’ ROLL", "ROCK’N’ROLL"})},
      {u"co\u00ADoperate", Ws({"CO-OPERATE", "COOPERATE"})},
      {W("ÿ"), Ws({"ÿ"})},
      {W("ā"), Ws({"A", "ā"})},
      {W(" word "), Ws({" WORD ", "WORD"})},
      {u"", {}},
      {std::u16string(u"\u30F4\0", 2), {std::u16string(u"\u3076\0", 2), std::u16string(u"\u30F4\0", 2)}},  // U+0000 kept
  };
  for (const Case& c : cases) EXPECT_EQ(Keys(c.word), c.keys) << WideToUtf8(c.word);
}

TEST(IndexKeysTest, HiraganaForVuTakesOnlyTheFourSmallVowelsInEitherKana) {
  struct Case {
    uint16_t next, result, nextAfter;
  } cases[] = {
      {0x30A1, 0x3070, 0}, {0x30A3, 0x3073, 0}, {0x30A7, 0x3079, 0}, {0x30A9, 0x307C, 0},
      {0x30A5, 0x3076, 0x30A5}, {0, 0x3076, 0}, {u'A', 0x3076, u'A'},
      // The hiragana small vowels, which an input method writes after ゔ.
      {0x3041, 0x3070, 0}, {0x3043, 0x3073, 0}, {0x3047, 0x3079, 0}, {0x3049, 0x307C, 0},
      {0x3045, 0x3076, 0x3045}, {0x3042, 0x3076, 0x3042},
  };
  for (const Case& c : cases) {
    uint16_t next = c.next;
    EXPECT_EQ(HiraganaForVu(next), c.result);
    EXPECT_EQ(next, c.nextAfter);
  }
}

// A query typed with ゔ (normalised to ヴ among hiragana) is looked up by its
// hiragana forms as well: read forward or, for the backward kind, reversed
// (ヴ then takes the unit before it); a prefix ending in ヴ by every syllable
// ヴ begins. A query typed in katakana gets nothing more.
TEST(IndexKeysTest, AQueryTypedWithTheHiraganaVuMeetsTheHiraganaKeys) {
  struct Case {
    std::u16string query;
    bool reversed, prefix;
    std::vector<std::u16string> keys;
  } cases[] = {
      {u"ゔぁいおりん", false, false, {u"ばいおりん"}},
      {u"ゔぁいおりん", false, true, {u"ばいおりん"}},
      {u"あどゔ", false, false, {u"あどぶ"}},
      {u"あどゔ", false, true, {u"あどぶ", u"あどば", u"あどび", u"あどべ", u"あどぼ"}},
      {u"ゔ", false, true, {u"ぶ", u"ば", u"び", u"べ", u"ぼ"}},
      {u"ゔぁん", true, false, {u"ぶぁん"}},
      {u"ゔぁん", true, true, {u"ぶぁん", u"ばぁん", u"びぁん", u"べぁん", u"ぼぁん"}},
      {u"えゔぁ", true, true, {u"えぶぁ"}},
      {u"くらゔ・", false, true, {u"くらぶ·", u"くらば·", u"くらび·", u"くらべ·", u"くらぼ·"}},
      {u"・ゔぁん", true, true, {u"·ぶぁん", u"·ばぁん", u"·びぁん", u"·べぁん", u"·ぼぁん"}},
      {u"ゔぁイオリン", false, false, {u"ばいおりん"}},
      {u"ヴァイオリン", false, true, {}},
      {u"あどヴ", false, true, {}},
  };
  for (const Case& c : cases) {
    std::u16string key;
    NormalizeQuery(c.query, key);
    std::vector<std::u16string> keys;
    AppendHiraganaVuKeys(c.query, key, c.reversed, c.prefix, keys);
    EXPECT_EQ(keys, c.keys) << WideToUtf8(c.query) << " " << c.reversed << c.prefix;
  }
}

// The keys of written words under the key form the index files hold, and
// the form in which a word and each of its keys are alike. A change of the
// folding that changes a key fails the table; the table then changed is a
// key form of its own: raise kIndexKeyForm (so that the index run builds
// every dictionary again) and add the new form with the digest of the new
// table to kFormDigests.
struct GoldenWord {
  std::u16string word;
  std::vector<std::u16string> keys;
  std::u16string folded;  // FoldKeyForComparison of the word and of each key
};

const GoldenWord kGoldenWords[] = {
    {u"Café au lait", {u"CAFE AU LAIT", u"CAFEAULAIT", u"CAFÉ AU LAIT", u"CAFÉAULAIT"}, u"CAFEAULAIT"},
    {u"Straße", {u"STRASSE"}, u"STRASSE"},
    {u"œuvre", {u"OEUVRE", u"œUVRE"}, u"OEUVRE"},
    {u"ｅ－ｍａｉｌ", {u"E-MAIL", u"EMAIL"}, u"EMAIL"},
    {u"rock ’n’ roll", {u"ROCK ’N’ ROLL", u"ROCK’N’ROLL"}, u"ROCK’N’ROLL"},
    {u"co\u00ADoperate", {u"CO-OPERATE", u"COOPERATE"}, u"COOPERATE"},
    {u"ＣＤ−ＲＯＭ", {u"CD-ROM", u"CDROM"}, u"CDROM"},
    {u"ā", {u"A", u"ā"}, u"A"},
    {u" word ", {u" WORD ", u"WORD"}, u"WORD"},
    {u"\uFEFFword\u2060", {u"WORD"}, u"WORD"},
    {u"辞\u200B書", {u"辞書"}, u"辞書"},
    {u"ヴァイオリン", {u"ばいおりん", u"ヴァイオリン"}, u"ばいおりん"},
    {u"ヴィーナス", {u"びーなす", u"ヴィーナス"}, u"びーなす"},
    {u"ゔぁいおりん", {u"ばいおりん", u"ヴぁいおりん"}, u"ばいおりん"},
    {u"えるゔぃす", {u"えるびす", u"えるヴぃす"}, u"えるびす"},
    {u"アイ・ラブ", {u"あい·らぶ", u"あいらぶ", u"アイ·ラブ", u"アイラブ"}, u"あいらぶ"},
    {u"ｶﾞﾗｽ･ﾄﾞｱ", {u"がらす·どあ", u"がらすどあ", u"ガラス·ドア", u"ガラスドア"}, u"がらすどあ"},
    {u"ｶﾞｷ〜", {u"がき~", u"ガキ~"}, u"がき~"},
    {u"ヷ", {u"ヷ"}, u"ヷ"},
};

// Each key form with the digest of the golden table under it; the last is
// the form of today's folding.
constexpr struct {
  int form;
  uint64_t digest;
} kFormDigests[] = {
    {3, 0xabcf92fd8c97ae62},
};

// FNV-1a over every unit of the table, words, keys and folded forms apart.
uint64_t GoldenDigest() {
  uint64_t h = 14695981039346656037ull;
  auto add = [&](std::u16string_view text, char16_t end) {
    for (char16_t c : text) h = (h ^ c) * 1099511628211ull;
    h = (h ^ end) * 1099511628211ull;
  };
  for (const GoldenWord& g : kGoldenWords) {
    add(g.word, 0xFFFE);
    for (const std::u16string& key : g.keys) add(key, 0xFFFF);
    add(g.folded, 0xFFFD);
  }
  return h;
}

TEST(IndexKeysTest, GoldenWordsHaveTheKeysOfTheKeyForm) {
  std::u16string folded;
  for (const GoldenWord& g : kGoldenWords) {
    EXPECT_EQ(Keys(g.word), g.keys) << WideToUtf8(g.word);
    FoldKeyForComparison(g.word, folded, nullptr);
    EXPECT_EQ(folded, g.folded) << WideToUtf8(g.word);
    for (const std::u16string& key : g.keys) {
      FoldKeyForComparison(key, folded, nullptr);
      EXPECT_EQ(folded, g.folded) << WideToUtf8(g.word) << " key " << WideToUtf8(key);
    }
  }
  // The table is the one of today's form: one changed is a new form.
  EXPECT_EQ(kFormDigests[std::size(kFormDigests) - 1].form, kIndexKeyForm);
  EXPECT_EQ(GoldenDigest(), kFormDigests[std::size(kFormDigests) - 1].digest)
      << "the golden keys changed: raise kIndexKeyForm and add {" << kIndexKeyForm + 1 << ", 0x" << std::hex
      << GoldenDigest() << "} to kFormDigests";
  for (size_t i = 1; i < std::size(kFormDigests); ++i) {
    EXPECT_LT(kFormDigests[i - 1].form, kFormDigests[i].form);
    EXPECT_NE(kFormDigests[i - 1].digest, kFormDigests[i].digest);
  }
}

// Where each unit of the folded form comes from: ß gives two letters of one
// unit, a kana and its sound mark or small vowel one syllable of two, a
// separator or an unseen unit nothing.
TEST(IndexKeysTest, FoldedFormsKnowTheUnitsTheyStandFor) {
  struct Case {
    std::u16string text, folded;
    std::vector<std::pair<uint32_t, uint32_t>> spans;
  } cases[] = {
      {u"ßa", u"SSA", {{0, 1}, {0, 1}, {1, 2}}},
      {u"ヴァイ", u"ばい", {{0, 2}, {2, 3}}},
      {u"ｶﾞ-ｷ", u"がき", {{0, 2}, {3, 4}}},
      {u"ｶ\u200Bﾞ", u"が", {{0, 3}}},
      {u"Æ ö", u"AEO", {{0, 1}, {0, 1}, {2, 3}}},
      {u"- ·", u"", {}},
  };
  for (const Case& c : cases) {
    std::u16string folded = u"stale";
    std::vector<FoldedSpan> spans(3);
    FoldKeyForComparison(c.text, folded, &spans);
    EXPECT_EQ(folded, c.folded) << WideToUtf8(c.text);
    std::vector<std::pair<uint32_t, uint32_t>> got;
    for (const FoldedSpan& s : spans) got.emplace_back(s.first, s.last);
    EXPECT_EQ(got, c.spans) << WideToUtf8(c.text);
  }
}

TEST(IndexKeysTest, KeyMapTrimsJoinsAndCountsProgress) {
  IndexWordMap words{
      {u" word ", {5, 3, 5}},
      {u"e-mail", {9}},
      {u"email", {2, 9}},
      {u"   ", {7}},
      {u"", {8}},
  };
  unsigned ticks = 0;
  IndexProgressCallback = [&](unsigned interval) {
    EXPECT_EQ(interval, 1000u);
    ++ticks;
  };
  IndexWordMap keyMap{{u"stale", {1}}};
  MakeIndexKeyMap(words, keyMap);
  IndexProgressCallback = nullptr;
  EXPECT_EQ(ticks, words.size());
  IndexWordMap expected{
      {u"E-MAIL", {9}},
      {u"EMAIL", {2, 9}},
      {u"WORD", {3, 5}},
  };
  EXPECT_EQ(keyMap, expected);

  IndexKeyList flat;
  MakeIndexKeyList(words, flat);
  ASSERT_EQ(flat.size(), 3u);
  EXPECT_EQ(flat.key(1), u"EMAIL");
  EXPECT_EQ(std::vector<uint32_t>(flat.idsOf(1), flat.idsOf(1) + flat.idCount(1)), (std::vector<uint32_t>{2, 9}));

  // Words taken as they are (the full-text kind): ids sorted, no repeats.
  CopyWordsAsKeyList(words, flat);
  ASSERT_EQ(flat.size(), words.size());
  EXPECT_EQ(flat.key(0), u"");
  EXPECT_EQ(flat.key(2), u" word ");
  EXPECT_EQ(std::vector<uint32_t>(flat.idsOf(2), flat.idsOf(2) + flat.idCount(2)), (std::vector<uint32_t>{3, 5}));
}

// The batch makes keys from the words copied out of the map, on another
// thread: the copy ticks as key making does, the keys made from it tick
// nothing and equal the map's.
TEST(IndexKeysTest, KeysOfFlattenedWordsEqualTheMapsAndTickOnlyInTheCopy) {
  IndexWordMap words{
      {u" word ", {5, 3, 5}}, {u"e-mail", {9}},       {u"email", {2, 9}},   {u"   ", {7}},
      {u"", {8}},             {u"Café-Crème", {4}},   {u"ヴァイオリン", {6, 1}}, {u"バイオリン", {1}},
  };
  unsigned ticks = 0;
  IndexProgressCallback = [&](unsigned) { ++ticks; };
  IndexKeyList flatWords;
  CopyWordsAsKeyListTicking(words, flatWords);
  EXPECT_EQ(ticks, words.size());
  ASSERT_EQ(flatWords.size(), words.size());
  IndexKeyList fromFlat, fromMap;
  MakeIndexKeyListOfWords(flatWords, fromFlat);
  EXPECT_EQ(ticks, words.size());
  IndexProgressCallback = nullptr;
  MakeIndexKeyList(words, fromMap);
  ASSERT_EQ(fromFlat.size(), fromMap.size());
  for (size_t i = 0; i < fromMap.size(); ++i) {
    EXPECT_EQ(fromFlat.key(i), fromMap.key(i));
    EXPECT_EQ(std::vector<uint32_t>(fromFlat.idsOf(i), fromFlat.idsOf(i) + fromFlat.idCount(i)),
              std::vector<uint32_t>(fromMap.idsOf(i), fromMap.idsOf(i) + fromMap.idCount(i)));
  }
  EXPECT_GT(fromMap.size(), 6u);  // the accents and the katakana gave more keys
}

// The batch makes keys straight from a reader's unsorted calls: the keys
// equal the map's of the same calls, whatever order the calls came in.
// Many words share their first four units (long runs for the sort after
// the radix passes), some trim to the same key twice, some repeat.
TEST(IndexKeysTest, KeysOfUnsortedCallsEqualTheMapsOfTheSameCalls) {
  using namespace std::string_literals;
  std::vector<std::pair<std::u16string, uint32_t>> calls = {
      {u" word ", 5}, {u"word", 3},   {u"word ", 5},   {u"e-mail", 9}, {u"email", 2},  {u"email", 9},
      {u"   ", 7},    {u"", 8},       {u"Café-Crème", 4}, {u"ヴァイオリン", 6}, {u"ヴァイオリン", 1},
      {u"バイオリン", 1}, {u"A ", 11}, {u"a", 12},     {u"ab\0"s, 13}, {u"ab", 13},
  };
  for (uint32_t i = 0; i < 300; ++i) {
    // "abcd" and "ABCD" words, also through the accent fold: runs of one prefix.
    calls.emplace_back(u"abcd" + std::u16string(1, char16_t(u'z' - i % 26)) + std::u16string(i % 7, u'é'), i);
    calls.emplace_back(u"interesting" + std::u16string(1, char16_t(0x3042 + i % 80)), 1000 + i);
  }
  std::mt19937 random(36);
  for (int order = 0; order < 3; ++order) {
    if (order == 1) std::reverse(calls.begin(), calls.end());
    if (order == 2) std::shuffle(calls.begin(), calls.end(), random);
    IndexWordListBuilder builder;
    IndexWordMap map;
    for (const auto& [word, item] : calls) {
      builder.Add(word, item);
      map[word].push_back(item);
    }
    IndexKeyList fromCalls, fromMap;
    MakeIndexKeyListOfCalls(builder, fromCalls);
    MakeIndexKeyList(map, fromMap);
    ASSERT_EQ(fromCalls.size(), fromMap.size()) << order;
    for (size_t i = 0; i < fromMap.size(); ++i) {
      if (i > 0) {
        EXPECT_LT(fromCalls.key(i - 1), fromCalls.key(i)) << order << " " << i;  // in order, each once
      }
      EXPECT_EQ(fromCalls.key(i), fromMap.key(i)) << order << " " << i;
      EXPECT_EQ(std::vector<uint32_t>(fromCalls.idsOf(i), fromCalls.idsOf(i) + fromCalls.idCount(i)),
                std::vector<uint32_t>(fromMap.idsOf(i), fromMap.idsOf(i) + fromMap.idCount(i)));
    }
  }
}

}  // namespace
