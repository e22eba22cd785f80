/*
 * Checks the viewer's small binary files and the lists kept in them: dictionary sets, history,
 * searched words and web searches. Each format is serialized, compared with bytes worked out by
 * hand, and parsed back both whole and cut short, where the complete records before the cut must
 * survive. The other tests call the list rules directly: order, limits, repeats, page files to
 * delete and the address of a web search.
 */
#include "viewer/tool_files.h"

#include <gtest/gtest.h>

#include "common/encoding.h"

namespace {

// Two digits for each byte, high half first. The loop variable is unsigned because a negative char
// would index before the table.
std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// A temporary string given here lives to the end of the full expression, so the tests parse within
// that same expression.
ByteView View(const std::string& s) { return ByteView(s.data(), s.size()); }

TEST(DicSetFile, TheWorkedExampleIsByteExactAndReadsBack) {
  const std::vector<VRDicSet> sets = {{kAllDictionariesSetName, {3, 7}}};
  const std::string bytes = SerializeDicSets(sets);
  // 4 bytes of name length, 18 of name, 4 of id count and two ids of 4 bytes make 34. The length
  // counts UTF-8 bytes: six characters of 3 bytes each give 18, or 0x12.
  ASSERT_EQ(bytes.size(), 34u);
  EXPECT_EQ(Hex(bytes.substr(0, 4)), "12000000");
  EXPECT_EQ(bytes.substr(4, 18), "すべての辞書");
  EXPECT_EQ(Hex(bytes.substr(22)), "020000000300000007000000");
  EXPECT_EQ(ParseDicSets(View(bytes)), sets);
}

TEST(DicSetFile, DamagedFilesKeepTheCompleteRecordsBeforeTheDamage) {
  const std::vector<VRDicSet> sets = {{"all", {1, 2}}, {"A", {}}, {"B", {5, 6, 7}}};
  const std::string bytes = SerializeDicSets(sets);
  EXPECT_EQ(ParseDicSets(View(bytes)), sets);
  EXPECT_TRUE(ParseDicSets(View(std::string())).empty());
  // Ends inside the ids of the third set: two sets.
  EXPECT_EQ(ParseDicSets(View(bytes.substr(0, bytes.size() - 2))),
            std::vector<VRDicSet>(sets.begin(), sets.begin() + 2));
  // Huge lengths and counts read as a failed read, never as allocations.
  std::string hugeName = bytes.substr(0, 19) + std::string("\xFF\xFF\xFF\xFF", 4) + "x";
  // The first record, "all" with two ids, takes 4 + 3 + 4 + 8 = 19 bytes, so the huge length
  // stands exactly where the second record begins.
  EXPECT_EQ(ParseDicSets(View(hugeName)).size(), 1u);
  std::string hugeCount = bytes;
  // Offset 7 is past the 4 length bytes and the three of "all". With the first set incomplete
  // nothing comes back, not even the intact sets behind it.
  hugeCount.replace(4 + 3, 4, std::string("\xFF\xFF\xFF\x7F", 4));  // the first set's id count
  EXPECT_TRUE(ParseDicSets(View(hugeCount)).empty());
}

TEST(DicSetFile, SetZeroIsReconciledWithTheOpenDictionaries) {
  std::vector<VRDicSet> none;
  ReconcileAllDictionariesSet(none, {5, 2, 9});
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].name, kAllDictionariesSetName);
  EXPECT_EQ(none[0].ids, (std::vector<uint32_t>{2, 5, 9}));

  std::vector<VRDicSet> stored = {{"mine", {9, 4, 2}}, {"other", {4, 1}}};
  ReconcileAllDictionariesSet(stored, {2, 5, 9});
  EXPECT_EQ(stored[0].name, "mine");
  // 4 is not open and drops out, 9 and 2 keep their stored order, and 5, open but not stored, goes
  // to the end. The name stays too, so the set is known by its place and not by its name.
  EXPECT_EQ(stored[0].ids, (std::vector<uint32_t>{9, 2, 5}));
  EXPECT_EQ(stored[1].ids, (std::vector<uint32_t>{4, 1}));  // other sets stay as stored

  std::vector<VRDicSet> empty0 = {{"x", {}}};
  ReconcileAllDictionariesSet(empty0, {8, 3});
  // Added ids come in ascending order, whatever the order of the open dictionaries.
  EXPECT_EQ(empty0[0].ids, (std::vector<uint32_t>{3, 8}));
}

TEST(HistoryFile, RecordsReadAndWriteByteExact) {
  const std::vector<HistoryRecord> records = {{u"辞書", u"20240102030405.html"}, {u"", u"1.html"}};
  const std::string bytes = SerializeHistory(records);
  // No count of records comes first: these 4 bytes are the caption's length in UTF-16 units, and
  // its two units follow, low byte first.
  EXPECT_EQ(Hex(bytes.substr(0, 8)), "020000009e8ff866");
  EXPECT_EQ(Hex(bytes.substr(8, 6)), "130000003200");
  // The first record takes 4 + 4 + 4 + 38 = 50 bytes, its page name being 19 units (0x13), and the
  // second 4 + 0 + 4 + 12 = 20. The cuts below start at 50, where the first record is just
  // complete.
  EXPECT_EQ(bytes.size(), 4 + 4 + 4 + 38 + 4 + 0 + 4 + 12u);
  EXPECT_EQ(ParseHistory(View(bytes)), records);
  // Cut anywhere inside the second record: the first stays.
  for (size_t cut = 50; cut < bytes.size(); ++cut)
    EXPECT_EQ(ParseHistory(View(bytes.substr(0, cut))).size(), 1u) << cut;
  std::string huge = bytes;
  huge.replace(0, 4, std::string("\xFF\xFF\xFF\xFF", 4));
  EXPECT_TRUE(ParseHistory(View(huge)).empty());
}

TEST(HistoryFile, PageNamesThatAreNoBarePageFileAreSkipped) {
  const std::vector<HistoryRecord> records = {{u"a", u"../../.bashrc"},  {u"b", u"/etc/passwd"},
                                              {u"c", u"12.html"},        {u"d", u"sub/12.html"},
                                              {u"e", u".html"},          {u"f", u"12.html.ndat"},
                                              {u"g", u"１２.html"}};
  const std::vector<HistoryRecord> read = ParseHistory(View(SerializeHistory(records)));
  // Of these names only the one made of ASCII digits and ".html" passes. A path, an empty stem, a
  // further suffix or full-width digits cost the record, but do not stop the ones after it.
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].caption, u"c");
}

TEST(HistoryList, NewestFirstCutToTheLimit) {
  std::vector<HistoryRecord> rows;
  // Each new page goes in front and the tail is cut at 3, so 0.html to 4.html leave 4, 3, 2.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(AddHistoryRecord(rows, {u"x", std::u16string(1, u'0' + i) + u".html"}, 3));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].page, u"4.html");
  EXPECT_EQ(rows[2].page, u"2.html");
  // A limit of 0 clears the older rows as well; false says that the new record was not kept.
  EXPECT_FALSE(AddHistoryRecord(rows, {u"y", u"9.html"}, 0));
  EXPECT_TRUE(rows.empty());
  EXPECT_FALSE(AddHistoryRecord(rows, {u"y", u"9.html"}, -4));
}

TEST(HistoryList, UnlistedPagesAndTheirCompanionsAreDeleted) {
  const std::vector<std::string> folder = {"1.html", "2.html", "3.html", "notes.txt", "x.html"};
  // 1.ndat and 3.ndat are named although the folder listing has neither: a companion is derived
  // from its page's name. notes.txt and x.html are left alone, since they are not numbered pages.
  EXPECT_EQ(PageFilesToDelete(folder, {u"2.html"}),
            (std::vector<std::string>{"1.html", "1.ndat", "3.html", "3.ndat"}));
}

TEST(WordListFile, RecordsAndDamage) {
  const std::vector<std::u16string> words = {u"apple", u"", u"辞書"};
  const std::string bytes = SerializeWordList(words);
  // Each word is one length byte, counting UTF-16 units, and then its units, low byte first. The
  // empty word is the single byte 00 and a record in its own right.
  EXPECT_EQ(Hex(bytes), "05" "610070007000" "6c006500" "00" "02" "9e8ff866");
  EXPECT_EQ(ParseWordList(View(bytes)), words);
  EXPECT_EQ(ParseWordList(View(bytes.substr(0, bytes.size() - 1))),
            (std::vector<std::u16string>{u"apple", u""}));
  // A word longer than a length byte holds is cut to 255 units.
  const std::vector<std::u16string> longWord = {std::u16string(300, u'a'), u"b"};
  const std::vector<std::u16string> back = ParseWordList(View(SerializeWordList(longWord)));
  // The length byte must match the units written: 300 squeezed into a byte would be 44, and the
  // reader would take the remaining units for further records. Getting "b" back shows that it
  // keeps its place.
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0], std::u16string(255, u'a'));
  EXPECT_EQ(back[1], u"b");
}

TEST(WordList, SearchedWordsGoOnTopWithoutRepeats) {
  std::vector<std::u16string> rows = {u"Apple", u"pear"};
  AddInputWordsTo(rows, {u"apple"}, 100);  // the row keeps its own case
  EXPECT_EQ(rows, (std::vector<std::u16string>{u"Apple", u"pear"}));
  AddInputWordsTo(rows, {u"ＡＰＰＬＥ"}, 100);  // full width is another word
  EXPECT_EQ(rows.front(), u"ＡＰＰＬＥ");
  rows.clear();
  AddInputWordsTo(rows, {u"A", u"B", u"C"}, 100);
  EXPECT_EQ(rows, (std::vector<std::u16string>{u"C", u"B", u"A"}));
  AddInputWordsTo(rows, {u"x", u"x"}, 100);
  EXPECT_EQ(rows.size(), 4u);
  AddInputWordsTo(rows, {u"y"}, 2);
  EXPECT_EQ(rows, (std::vector<std::u16string>{u"y", u"x"}));
  AddInputWordsTo(rows, {u"z"}, 0);
  EXPECT_TRUE(rows.empty());
  AddInputWordsTo(rows, {u"z"}, -3);
  EXPECT_TRUE(rows.empty());

  // As the words in turn would leave the list (worked out by hand).
  rows = {u"Apple", u"pear", u"Kiwi"};
  // With a limit of 4: kiwi gives Kiwi, Apple, pear; x goes on top; APPLE lifts Apple above it; y
  // goes on top and pushes pear out; X finds the row x and lifts it, leaving x, y, Apple, Kiwi.
  AddInputWordsTo(rows, {u"kiwi", u"x", u"APPLE", u"y", u"X"}, 4);
  EXPECT_EQ(rows, (std::vector<std::u16string>{u"x", u"y", u"Apple", u"Kiwi"}));
}

// CountedSame is a plain function and counts in this global, so a test must zero it before the
// call it measures.
int g_comparisons = 0;
bool CountedSame(std::u16string_view a, std::u16string_view b) {
  ++g_comparisons;
  return SameWordIgnoringLatinCase(a, b);
}

// A paste of 16,384 different words costs its words times the rows kept,
// not its words squared (134 million comparisons).
TEST(WordList, APasteOfManyWordsCostsTheRowsKept) {
  std::vector<std::u16string> words, rows = {u"old"};
  // The second unit runs from 0x4E00 to 0x8DFF, below the surrogates, so the words are all
  // different and valid UTF-16.
  for (int i = 0; i < 16384; ++i) words.push_back(u"w" + std::u16string(1, static_cast<char16_t>(0x4E00 + i)));
  g_comparisons = 0;
  AddInputWordsTo(rows, words, 20, CountedSame);
  EXPECT_LE(g_comparisons, 16384 * 2 * 20 + 20 * 2);
  ASSERT_EQ(rows.size(), 20u);
  EXPECT_EQ(rows.front(), words.back());
  EXPECT_EQ(rows.back(), words[16384 - 20]);
}

TEST(WebListFile, RecordsAndDamage) {
  WebSearchList list;
  list.autoSearch = true;
  list.entries = {{u"G", u"http://g/?q=[WORDS]", true}, {u"W", u"https://w/", false}};
  const std::string bytes = SerializeWebList(list);
  // The list's flag, then the first entry: its own flag, the name's length in units, "G", and the
  // address's length of 19 units (0x13).
  EXPECT_EQ(Hex(bytes.substr(0, 12)), "01" "01" "01000000" "4700" "13000000");
  EXPECT_EQ(ParseWebList(View(bytes)), list);
  // An empty file: nothing, the flag off; a flag byte alone: the flag.
  EXPECT_EQ(ParseWebList(View(std::string())), WebSearchList());
  EXPECT_TRUE(ParseWebList(View(std::string("\x05", 1))).autoSearch);
  for (size_t cut = 1; cut < bytes.size(); ++cut) {
    const WebSearchList part = ParseWebList(View(bytes.substr(0, cut)));
    // A first entry that appears after a cut must be whole, never one with a shortened address.
    EXPECT_LE(part.entries.size(), 1u) << cut;
    if (!part.entries.empty()) {
      EXPECT_EQ(part.entries[0], list.entries[0]);
    }
  }
  EXPECT_EQ(BuiltInWebSearches().size(), 4u);
  EXPECT_EQ(BuiltInWebSearches()[1].name, u"Google 成句検索");
}

TEST(WebSearch, WordsAreEncodedIntoTheTemplate) {
  struct Case {
    std::vector<std::u16string> words;
    std::u16string templ;
    std::optional<std::string> url;
  };
  const Case cases[] = {
      {{u"a", u"b"}, u"http://g/search?q=[WORDS]", "http://g/search?q=a+b"},
      {{u"辞書"}, u"https://g/?q=[WORDS]", "https://g/?q=%E8%BE%9E%E6%9B%B8"},
      {{u"a b"}, u"https://g/?q=\"[WORDS]\"", "https://g/?q=\"a+b\""},
      {{u"", u""}, u"https://g/?q=[WORDS]&x", "https://g/?q=&x"},
      {{u"!$'()*-._@~&=+/"}, u"https://g/[WORDS]", "https://g/!$'()*-._@%7E%26%3D%2B%2F"},
      {{u"x\u3000y\u3000z"}, u"https://g/[WORDS]", "https://g/x+y%E3%80%80z"},
      {{u"w"}, u"HTTPS://g/[WORDS]/[WORDS]", "HTTPS://g/w/w"},
      {{u"[WORDS]"}, u"https://g/[WORDS]", "https://g/%5BWORDS%5D"},
      {{u"w"}, u"file:///usr/bin/xterm?[WORDS]", std::nullopt},
      {{u"w"}, u"/usr/bin/xterm", std::nullopt},
      {{u"w"}, u"javascript:alert([WORDS])", std::nullopt},
      {{u"w"}, u"http:[WORDS]", std::nullopt},
      {{u"w"}, u"ftp://g/[WORDS]", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WebSearchAddress(c.templ, c.words), c.url) << WideToUtf8(c.templ);
  }
}

}  // namespace
