// The book's own search: search keys, index pages and their walks, word and
// multi-key search.
#include <gtest/gtest.h>

#include "common/japanese.h"
#include "readers/eb/ebxa.h"
#include "tests/fixtures/eb_book.h"
#include "tests/fixtures/sjis_text.h"
#include "tests/support/eb_test_support.h"

namespace {

using namespace eb_fixture;
using fixtures::ToSjis;

std::string JisOf(std::string_view utf8) { return Jis(ToSjis(utf8)); }

CSearchInfo Request(const std::string& key, int language = 'j') {
  CSearchInfo info;
  info.key = key;
  info.language = language;
  info.mode = kSearchModeWord;
  info.maxHits = 100;
  return info;
}

// ---- search keys ----

TEST(EbSearchKeys, EnglishKeys) {
  CEBXA book("t", "c", 1, "/nonexistent");
  book.singleByte = true;
  struct Case {
    std::string key;
    bool fold;
    std::string expected;
  } cases[] = {
      {"Caf\xE9-au-lait 2", false, "CAF\xC9" "AULAIT2"},
      {"Caf\xE9-au-lait 2", true, "CAFEAULAIT2"},
      {"stra\xDF" "e", true, "STRASSE"},
      {"stra\xDF" "e", false, "STRA\xDF" "E"},
      {"\xE6on", true, "AEON"},
      {"!?-", false, ""},
  };
  for (const Case& c : cases) {
    CSearchInfo info = Request(c.key, 'e');
    info.foldAccents = c.fold;
    CSearchResult result;
    EXPECT_FALSE(book.indexSearch.PrepareSearchKeys(info, result));
    EXPECT_EQ(result.key, c.expected) << c.key;
  }
  // On a double-byte book the letters become full-width JIS characters.
  book.singleByte = false;
  CSearchResult result;
  book.indexSearch.PrepareSearchKeys(Request("ab1", 'e'), result);
  EXPECT_EQ(result.key, JisOf("ＡＢ１"));
  // Any other language gives no key.
  book.indexSearch.PrepareSearchKeys(Request("abc", 'x'), result);
  EXPECT_EQ(result.key, "");
}

TEST(EbSearchKeys, JapaneseKeys) {
  CEBXA book("t", "c", 1, "/nonexistent");
  book.singleByte = true;
  CSearchResult result;
  // A single-byte book keeps letters and digits only.
  book.indexSearch.PrepareSearchKeys(Request(ToSjis("ＡＢｃ１かな漢字x")), result);
  EXPECT_EQ(result.key, "ABC1X");

  book.singleByte = false;
  struct Case {
    std::string key;  // Shift-JIS
    bool ignoreSymbols;
    std::string expectedKey;      // UTF-8 of the JIS key
    std::string expectedKanaKey;  // UTF-8 of the kana key; "-" for none
  } cases[] = {
      {ToSjis("さ・か"), true, "さか", "さか"},
      {ToSjis("さ・か"), false, "さ・か", "-"},
      {ToSjis("々ーa"), true, "々ーＡ", "-"},
      {"\xB6\xDE", true, "ガ", "か"},         // half-width ｶﾞ: one character
      {"\xB1\xDE", true, "ア", "あ"},         // ｱﾞ: the mark is dropped
      {ToSjis("コーヒー"), true, "コーヒー", "こおひい"},
      {ToSjis("ガイド"), true, "ガイド", "かいと"},
      {ToSjis("きゃっと"), true, "きゃっと", "きやつと"},
      {ToSjis("ーあ"), true, "ーあ", "あ"},
      {ToSjis("かな漢字"), true, "かな漢字", "-"},
  };
  for (const Case& c : cases) {
    CSearchInfo info = Request(c.key);
    info.ignoreSymbols = c.ignoreSymbols;
    const bool kana = book.indexSearch.PrepareSearchKeys(info, result);
    EXPECT_EQ(result.key, JisOf(c.expectedKey)) << c.expectedKey;
    EXPECT_EQ(kana, c.expectedKanaKey != "-") << c.expectedKey;
    if (kana) {
      EXPECT_EQ(result.kanaKey, JisOf(c.expectedKanaKey)) << c.expectedKey;
    }
  }
  // The options: both set end in katakana.
  CSearchInfo info = Request(ToSjis("かナ"));
  info.toHiragana = true;
  book.indexSearch.PrepareSearchKeys(info, result);
  EXPECT_EQ(result.key, JisOf("かな"));
  info.toKatakana = true;
  book.indexSearch.PrepareSearchKeys(info, result);
  EXPECT_EQ(result.key, JisOf("カナ"));
}

// ---- index pages ----

TEST(EbIndexPages, CompareIndexKey) {
  CEBXA book("t", "c", 1, "/nonexistent");
  auto cmp = [&](std::string_view key, std::string_view word) {
    return book.indexSearch.CompareIndexKey(ByteView(key), ByteView(word));
  };
  EXPECT_EQ(cmp("ABC", "ABC"), 2);
  EXPECT_EQ(cmp("ABC", "ABCD"), 3);
  EXPECT_EQ(cmp("ABC", "AB"), 1);
  EXPECT_EQ(cmp("ABC", "ABD"), 4);
  EXPECT_EQ(cmp("ABC", "ABB"), 0);
  EXPECT_EQ(cmp("ABC", "ABC "), 3);  // double-byte: the space counts
  book.singleByte = true;
  EXPECT_EQ(cmp("ABC", "ABC "), 2);
}

// A book of the given areas with the given index pages, and a walker set
// on the index with that id.
struct IndexBook {
  IndexBook(int id, const std::string& pages, std::vector<Area> extra = {}) {
    BookBuilder b;
    const uint32_t start = b.AddArea(id, pages);
    for (const Area& a : extra) b.AddEntry(a);
    stream = b.Build();
    book = eb_test::OpenBook(dir, stream);
    book->indexSearch.currentIndex = FindIndexEntry(book->indexDirectory, id);
    position = (int64_t{start} - 1) * kPage;
  }
  std::vector<std::string> Walk(EbPageBuffer& page) {
    std::vector<std::string> words;
    while (const EBLeafEntry* e = book->indexSearch.NextLeafEntry(page)) words.emplace_back(e->word.AsString());
    return words;
  }
  fixtures::ScopedTempDir dir;
  std::string stream;
  std::unique_ptr<CEBXA> book;
  int64_t position = 0;
};

TEST(EbIndexPages, LeafLayouts) {
  EbPageBuffer page{};
  // Fixed-width words: a zero byte ends a word, a full area is the word.
  {
    IndexBook ib(0x91, LeafPage(0xC0, 8, {PlainEntry({"ABC", 2048, 4096}, 8), PlainEntry({"ABCDEFGH", 10, 20}, 8)}));
    ASSERT_TRUE(ib.book->indexSearch.DescendIndex(ib.position, page));
    ASSERT_EQ(ib.book->indexSearch.leafRecords.size(), 2u);
    EXPECT_EQ(ib.book->indexSearch.leafRecords[0].word.AsString(), "ABC");
    EXPECT_EQ(ib.book->indexSearch.leafRecords[0].TextPosition(), 2048u);
    EXPECT_EQ(ib.book->indexSearch.leafRecords[0].HeadingPosition(), 4096u);
    EXPECT_EQ(ib.book->indexSearch.leafRecords[1].word.AsString(), "ABCDEFGH");
  }
  // Keyword index: on pages with the group bit a head carries the group's
  // first heading, members only their 6-byte text position.
  {
    IndexBook ib(0x80, LeafPage(0xD0, 0, {KeywordHead("KW", 2, 5000), KeywordMember(6000), KeywordMember(7000)}));
    ASSERT_TRUE(ib.book->indexSearch.DescendIndex(ib.position, page));
    const auto& r = ib.book->indexSearch.leafRecords;
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].kind, 0x80);
    EXPECT_EQ(r[0].groupCount, 2u);
    EXPECT_EQ(r[0].word.AsString(), "KW");
    EXPECT_EQ(r[0].groupPosition.U16BE(4), 5000 % 2048);
    EXPECT_EQ(r[1].kind, 0xC0);
    EXPECT_EQ(r[1].positions.size(), 6u);
    EXPECT_EQ(r[2].TextPosition(), 7000u);
  }
  // Keyword index on pages without the group bit (as FreePWING writes it):
  // plain entries of variable length.
  // plain entries of variable length, on the first (0xC0), middle (0x80)
  // and last (0xA0) leaf page alike.
  for (int id : {0x80, 0x81}) {
    IndexBook ib(id, LeafPage(0xC0, 0, {PlainEntry({"apple", 6000, 5000})}) +
                         LeafPage(0x80, 0, {PlainEntry({"banana", 6100, 5100}), PlainEntry({"cherry", 6200, 5200})}) +
                         LeafPage(0xA0, 0, {PlainEntry({"damson", 6300, 5300})}));
    ASSERT_TRUE(ib.book->indexSearch.DescendIndex(ib.position, page));
    EXPECT_EQ(ib.book->indexSearch.leafRecords[0].kind, 0x00);
    EXPECT_EQ(ib.book->indexSearch.leafRecords[0].HeadingPosition(), 5000u);
    EXPECT_EQ(ib.Walk(page), (std::vector<std::string>{"apple", "banana", "cherry", "damson"}));
  }
  // Kana index: plain entries on pages 0x80, 0xA0, 0xC0, groups on others.
  {
    IndexBook ib(0x90, LeafPage(0xD0, 0, {GroupHead("AB", 1), KindEntry(0xC0, {"XY", 100, 200})}));
    ASSERT_TRUE(ib.book->indexSearch.DescendIndex(ib.position, page));
    ASSERT_EQ(ib.book->indexSearch.leafRecords.size(), 2u);
    EXPECT_EQ(ib.book->indexSearch.leafRecords[0].groupCount, 1u);
    EXPECT_EQ(ib.book->indexSearch.leafRecords[1].word.AsString(), "XY");
  }
  // Multi-search word index: members carry a whole position block.
  {
    IndexBook ib(0xA1, LeafPage(0xC0, 0, {MultiHead("M", 1), MultiMember(300, 400)}));
    ASSERT_TRUE(ib.book->indexSearch.DescendIndex(ib.position, page));
    ASSERT_EQ(ib.book->indexSearch.leafRecords.size(), 2u);
    EXPECT_EQ(ib.book->indexSearch.leafRecords[1].HeadingPosition(), 400u);
  }
  // An index without a leaf layout gives nothing.
  {
    IndexBook ib(0x55, LeafPage(0xC0, 0, {PlainEntry({"A", 1, 1})}));
    EXPECT_FALSE(ib.book->indexSearch.DescendIndex(ib.position, page));
  }
}

TEST(EbIndexPages, DamagedPagesStayInsideThePage) {
  EbPageBuffer page{};
  // A count far above what the page holds: entries are read while they
  // fit, and the one that would run past the page's end is not.
  IndexBook ib(0x91, LeafPage(0xC0, 0, {PlainEntry({"A", 1, 1}), PlainEntry({"B", 2, 2})}, 0xFFFF));
  ASSERT_TRUE(ib.book->indexSearch.DescendIndex(ib.position, page));
  for (const EBLeafEntry& e : ib.book->indexSearch.leafRecords) {
    EXPECT_GE(e.word.data(), page.data());
    EXPECT_LE(e.positions.data() + e.positions.size(), page.data() + page.size());
  }
  EXPECT_EQ(ib.book->indexSearch.leafRecords.size(), 2 + (kPage - 4 - 28) / 13);

  // A width that leaves no room for an entry.
  IndexBook wide(0x91, LeafPage(0xC0, 250, {}, 200));
  ASSERT_TRUE(wide.book->indexSearch.DescendIndex(wide.position, page));
  EXPECT_LE(wide.book->indexSearch.leafRecords.size(), (kPage - 4) / 262);
}

TEST(EbIndexPages, DescentsEndOnCyclesAndMissingPages) {
  EbPageBuffer page{};
  // An intermediate page whose child is itself, one whose child lies past
  // the stream, one whose child is 0: every descent ends with false.
  for (uint32_t child : {2u, 999999u, 0u}) {
    IndexBook ib(0x91, IndexIntermediatePage(4, {{"ZZZZ", child}}, 0x20));
    EXPECT_FALSE(ib.book->indexSearch.DescendIndex(ib.position, page)) << child;
    EXPECT_FALSE(ib.book->indexSearch.DescendIndexByKey(ByteView(std::string_view("AB")), ib.position, page)) << child;
  }
  // Intermediate pages of type 0x00 that never lead down: the walk reads
  // on page by page and ends at the end of the stream.
  IndexBook run(0x91, IndexIntermediatePage(4, {{"AAAA", 5}}) + IndexIntermediatePage(4, {{"AAAA", 5}}));
  EXPECT_FALSE(run.book->indexSearch.DescendIndexByKey(ByteView(std::string_view("ZZ")), run.position, page));
}

TEST(EbIndexPages, DescentByKeyAndWalkAcrossLeafPages) {
  EbPageBuffer page{};
  // Page 2: an intermediate page of type 0x00 whose keys all sort below
  // "M", page 3 the next intermediate page (0x20: its last entry takes the
  // rest), pages 4-6 leaves, then a page that is no leaf page.
  const std::string pages =
      IndexIntermediatePage(4, {{"B", 4}, {"D", 5}}) + IndexIntermediatePage(4, {{"F", 5}, {"G", 6}}, 0x20) +
      IndexLeafPage({{"A", 1, 1}, {"B", 2, 2}}) + IndexLeafPage({{"C", 3, 3}, {"D", 4, 4}}) +
      IndexLeafPage({{"E", 5, 5}, {"M", 6, 6}, {"MA", 7, 7}}, 0x80) + IndexIntermediatePage(4, {});
  IndexBook ib(0x91, pages);
  ASSERT_TRUE(ib.book->indexSearch.DescendIndexByKey(ByteView(std::string_view("M")), ib.position, page));
  EXPECT_EQ(ib.Walk(page), (std::vector<std::string>{"E", "M", "MA"}));
  // "C" leads into the second leaf page through the first page's entry D.
  ASSERT_TRUE(ib.book->indexSearch.DescendIndexByKey(ByteView(std::string_view("C")), ib.position, page));
  EXPECT_EQ(ib.Walk(page), (std::vector<std::string>{"C", "D", "E", "M", "MA"}));
  // The full walk along the first entries reads every leaf page.
  ASSERT_TRUE(ib.book->indexSearch.DescendIndex(ib.position, page));
  EXPECT_EQ(ib.Walk(page).size(), 7u);

  // An empty leaf page in the middle hands out nothing; the walk reads on.
  IndexBook gap(0x91, IndexLeafPage({{"A", 1, 1}}) + IndexLeafPage({}, 0xC0) + IndexLeafPage({{"B", 2, 2}}));
  ASSERT_TRUE(gap.book->indexSearch.DescendIndex(gap.position, page));
  EXPECT_EQ(gap.Walk(page), (std::vector<std::string>{"A", "B"}));
}

// ---- word and multi-key search ----

// A book whose word indexes hold, in byte order:
//   0x91  かな カナ 辞書 ABC ABCD ABD   (two leaf pages under an intermediate)
//   0x92  ABC (the same text as in 0x91, another heading), ABCE
//   0x90  the kana index: group "かな" with the members かな and カナ
struct SearchBook {
  SearchBook() {
    BookBuilder b;
    const std::string kana = JisOf("かな"), katakana = JisOf("カナ"), jisho = JisOf("辞書");
    const uint32_t i91 = b.NextPage();
    b.AddArea(0x91, IndexIntermediatePage(8, {{jisho, i91 + 1}, {"ABD", i91 + 2}}, 0x20) +
                        IndexLeafPage({{kana, 20000, 4}, {katakana, 21000, 5}, {jisho, 22000, 6}}) +
                        IndexLeafPage({{"ABC", 5 * kPage + 100, 1}, {"ABCD", 4 * kPage + 2000, 2}, {"ABD", 9000, 3}}));
    b.AddArea(0x92, IndexLeafPage({{"ABC", 5 * kPage + 100, 77}, {"ABCE", 30000, 8}}));
    b.AddArea(0x90, LeafPage(0xD0, 0, {GroupHead(JisOf("かい"), 1), KindEntry(0xC0, {JisOf("かい"), 40000, 9}),
                                       GroupHead(kana, 2), KindEntry(0xC0, {kana, 20000, 4}),
                                       KindEntry(0xC0, {katakana, 21000, 5})}));
    book = eb_test::OpenBook(dir, b.Build());
  }
  std::vector<uint32_t> Positions(CSearchInfo info) {
    CSearchResult result;
    book->Search(info, result);
    std::vector<uint32_t> out;
    for (const CDicData& h : result.hits) out.push_back(h.TextPosition());
    return out;
  }
  fixtures::ScopedTempDir dir;
  std::unique_ptr<CEBXA> book;
};

TEST(EbWordSearch, ExactAndPrefixOverTheWordIndexes) {
  SearchBook sb;
  CSearchInfo exact = Request("abc", 'e');
  exact.exactMatch = true;
  CSearchResult result;
  // English keys on a double-byte book are full-width; use the byte keys
  // through a single-byte view of the same indexes.
  sb.book->singleByte = true;
  ASSERT_EQ(sb.book->Search(exact, result), 1);
  EXPECT_EQ(result.hits[0].headingPage, 1);  // from 0x91, not 0x92's 77
  EXPECT_EQ(result.hits[0].headingOffset, 1);
  EXPECT_EQ(result.hits[0].heading, "ABC");
  EXPECT_EQ(result.hits[0].book, sb.book.get());

  CSearchInfo prefix = Request("abc", 'e');
  // ABCD (page 5 offset 2000) sorts before ABC (page 6 offset 100); ABCE
  // comes from 0x92; ABD ends the walk.
  EXPECT_EQ(sb.Positions(prefix), (std::vector<uint32_t>{4 * kPage + 2000, 5 * kPage + 100, 30000}));
  prefix.maxHits = 0;
  EXPECT_TRUE(sb.Positions(prefix).empty());
  prefix.maxHits = 1;
  EXPECT_EQ(sb.Positions(prefix).size(), 1u);  // the later walks find the limit reached
  // Punctuation leaves no key; another mode is not served.
  EXPECT_TRUE(sb.Positions(Request("--", 'e')).empty());
  CSearchInfo endWord = Request("abc", 'e');
  endWord.mode = kSearchModeEndWord;
  EXPECT_TRUE(sb.Positions(endWord).empty());
}

TEST(EbWordSearch, KanaIndexAndMultiKey) {
  SearchBook sb;
  // The kana index first: the group whose reading is the key yields the
  // member written like the key; the 0x91 hit at the same place is merged.
  CSearchInfo kana = Request(ToSjis("かな"));
  kana.exactMatch = true;
  EXPECT_EQ(sb.Positions(kana), (std::vector<uint32_t>{20000}));
  // Kana variants: かな and カナ, each once.
  kana.kanaVariants = true;
  EXPECT_EQ(sb.Positions(kana), (std::vector<uint32_t>{20000, 21000}));
  CSearchResult result;
  ASSERT_EQ(sb.book->Search(kana, result), 2);
  EXPECT_EQ(kana.key, ToSjis("かな"));  // the caller's key is given back
  EXPECT_EQ(result.key, JisOf("かな"));  // the hiragana search's keys stay
  // The hiragana search alone fills maxHits: the katakana one does not run.
  kana.maxHits = 1;
  EXPECT_EQ(sb.Positions(kana), (std::vector<uint32_t>{20000}));
  // A kanji key searches the non-kana indexes.
  EXPECT_EQ(sb.Positions(Request(ToSjis("辞書"))), (std::vector<uint32_t>{22000}));
}

}  // namespace
