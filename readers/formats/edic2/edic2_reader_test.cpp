// The E-DIC 2 reader over generated data sets: its tables, items and
// headwords, entry pages and links.
#include "readers/formats/edic2/edic2_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/fixtures/edic2_fixture.h"
#include "tests/support/edic2_test_support.h"

namespace {

using edic2_test::DataSet;
using fixtures::Edic2Item;
using fixtures::Edic2LinkConstruct;
using fixtures::Edic2Table;

// Page tests compare whole strings, so a change to the footer's markup in the reader must be
// repeated in these two constants. Between them stands the display name with the table's
// dictionary name in parentheses, as in "E-DIC 2 sample (英&lt;&amp;&gt;)".
constexpr char kFooterStart[] =
    "<!-- Vocabrine: END OF BODY --><div align=\"right\"><p><span style=\"font-size: x-small;\">";
constexpr char kFooterEnd[] = "</span></p></div>";

// --- the tables of config.ini ---------------------------------------------------

TEST(Edic2Constructor, TablesFromConfig) {
  // One config.ini and the tables it must yield. digits and dicNames run in parallel and follow
  // the order of the entries, because divmap.dat refers to a table by its position in that list.
  struct Case {
    const char* name;
    std::string config;
    std::vector<std::string> digits;    // tableDigits of the tables, in order
    std::vector<std::string> dicNames;  // and their dicName
  };
  auto entry = fixtures::Edic2ConfigEntry;
  // An entry ends at the first "/>" behind its start, and the first TableName inside it counts. So
  // an unclosed U_001 entry swallows the U_015 entry after it and gives one table, and a DicName
  // of "open /> tail" is cut to "open ". The next "<DBInfo " is sought from that "/>" on, which is
  // why one nested inside an entry never starts its own.
  const std::vector<Case> cases = {
      {"U_000, a missing container, a valid table",
       entry("U_000", "zero") + entry("U_009", "missing") + entry("U_015", "ok"), {"015"}, {"ok"}},
      {"no <EDIC2DB> marker is no matter here", entry("U_015", "a"), {"015"}, {"a"}},
      {"a repeat is added twice", entry("U_015", "a") + entry("U_015", "b"), {"015", "015"}, {"a", "b"}},
      {"DicName before TableName", "<DBInfo DicName=\"d\" TableName=\"U_015\"/>", {"015"}, {""}},
      {"an entry without its end ends the list",
       entry("U_015", "a") + "<DBInfo TableName=\"U_001\" DicName=\"b\">\r\n", {"015"}, {"a"}},
      {"an entry runs to the next entry's end",
       "<DBInfo TableName=\"U_001\" DicName=\"b\">" + entry("U_015", "c"), {"001"}, {"b"}},
      {"a second <DBInfo inside an entry is passed over",
       "<DBInfo TableName=\"U_015\" <DBInfo TableName=\"U_001\"/>" + entry("U_001", "b"), {"015", "001"}, {"", "b"}},
      {"unclosed DicName runs to the entry's end", "<DBInfo TableName=\"U_001\" DicName=\"open /> tail",
       {"001"}, {"open "}},
      {"name of two characters", entry("U_", "short"), {""}, {"short"}},
      {"no TableName, no DicName", "<DBInfo DicName=\"d\"/>", {}, {}},
      {"a table outside the data set", entry("../x/dicts/U_015", "up") + entry("U_015", "ok"), {"015"}, {"ok"}},
      {"no entries", "<EDIC2DB>", {}, {}},
  };
  for (const Case& c : cases) {
    fixtures::ScopedTempDir dir("edic2");
    const std::string dicts = dir.Path("x/dicts");
    dir.Write("x/dicts/config.ini", c.config);
    // U_000 gets the same complete files as the others, so its absence from the result can only
    // come from the rule that skips it by name.
    for (const char* table : {"U_015", "U_001", "U_000", "U_"}) {
      dir.Write(std::string("x/dicts/") + table + "/fragmens", fixtures::Edic2Fragments("c"));
      dir.Write(std::string("x/dicts/") + table + "/c.inx", "container");
    }
    // The index file is readable here, so the table gets as far as the check that its container
    // exists, and is dropped there.
    dir.Write("x/dicts/U_009/fragmens", fixtures::Edic2Fragments("c"));  // its container is missing
    CVREDIC2 dic("n", dicts, "CODE", 1, dir.Path("work"));
    std::vector<std::string> digits, names;
    for (const EDIC2_INX_INFO& t : dic.tables) {
      digits.push_back(t.tableDigits);
      names.push_back(t.dicName);
      EXPECT_TRUE(std::filesystem::exists(t.inxPath)) << c.name << " " << t.inxPath;
    }
    EXPECT_EQ(digits, c.digits) << c.name;
    EXPECT_EQ(names, c.dicNames) << c.name;
    // The work folder has no divmap.dat. The constructor treats that as zero items and still keeps
    // the tables it found.
    EXPECT_EQ(dic.GetItemCount(), 0u);
    EXPECT_EQ(dic.navigationMode, kNavigateByNumber);
  }
}

TEST(Edic2Constructor, FragmentsFileAndItemCount) {
  struct Case {
    const char* name;
    std::string fragments;
    bool kept;
    std::string container;  // the file name the table's inxPath ends in
  };
  // Byte 20 holds the name's length and the name starts at byte 21. Twenty filler bytes and "\x01"
  // make 21 bytes, one under the minimum. With "\0z" the length is 0, so the name is empty, the
  // "z" is not read and the path ends in "/.inx". A length of 9 with three bytes behind it does
  // not fit. The literal "\x09" "abc" is split because the hex escape would otherwise take in the
  // letters a, b and c.
  const std::vector<Case> cases = {
      {"21 bytes", std::string(20, 'f') + "\x01", false, ""},
      {"22 bytes, an empty name", std::string(20, 'f') + std::string("\0z", 2), true, "/U_015/.inx"},
      {"a name longer than the file", std::string(20, 'f') + "\x09" "abc", false, ""},
      {"a name with a separator", fixtures::Edic2Fragments("../c"), false, ""},
      {"bytes behind the name are not read", fixtures::Edic2Fragments("c") + "zz", true, "/U_015/c.inx"},
  };
  for (const Case& c : cases) {
    fixtures::ScopedTempDir dir("edic2");
    dir.Write("x/dicts/config.ini", fixtures::Edic2ConfigEntry("U_015", "d"));
    dir.Write("x/dicts/U_015/fragmens", c.fragments);
    dir.Write("x/dicts/U_015/.inx", "empty name");
    dir.Write("x/dicts/U_015/c.inx", "container");
    // This is where "../c" would lead from the U_015 folder. Since the file exists, the existence
    // check would pass, and only the plain-name check can drop the table.
    dir.Write("x/dicts/c.inx", "outside");
    dir.Write("work/divmap.dat", std::string(25, '\0'));
    CVREDIC2 dic("n", dir.Path("x/dicts"), "CODE", 1, dir.Path("work"));
    // The assertion stops the test on a wrong count, so tables[0] below is not read from an empty
    // list.
    ASSERT_EQ(dic.tables.size(), c.kept ? 1u : 0u) << c.name;
    if (c.kept) {
      EXPECT_TRUE(dic.tables[0].inxPath.ends_with(c.container)) << c.name << dic.tables[0].inxPath;
    }
    EXPECT_EQ(dic.GetItemCount(), 2u) << c.name;  // 25 bytes: two whole records
  }
}

// The reader asks for "config.ini", "U_015", "fragmens" and "c.inx", while the disk spells them in
// another case. The table is only found if the file helpers ignore case below the data folder,
// which matters on file systems that do not.
TEST(Edic2Constructor, NamesBelowDictsInAnyCase) {
  fixtures::ScopedTempDir dir("edic2");
  dir.Write("x/dicts/CONFIG.INI", fixtures::Edic2ConfigEntry("U_015", "d"));
  dir.Write("x/dicts/u_015/FRAGMENS", fixtures::Edic2Fragments("c"));
  dir.Write("x/dicts/u_015/C.INX", "container");
  CVREDIC2 dic("n", dir.Path("x/dicts"), "CODE", 1, dir.Path("work"));
  EXPECT_EQ(dic.tables.size(), 1u);
}

// --- items and headwords --------------------------------------------------------

EDIC2_ITEM_ELEMENT E(uint8_t kind, std::string text) { return {kind, 0, std::move(text)}; }

TEST(Edic2Headword, Rule) {
  const std::string link = Edic2LinkConstruct("link", "KEY45678901");
  // 250 letters, the two characters of "▲▲" and the four of "link" make exactly 256. The cut
  // therefore falls right behind the link text and takes the "△△" away, so the construct can no
  // longer be reduced and its opening stays in the headword.
  const std::string twoHundredFifty(250, 'a');
  // Each of these characters takes three bytes in UTF-8, so the expected 256 are 768 bytes. A
  // limit counted in bytes would fail here.
  std::string kana300, kana256;
  for (int i = 0; i < 300; ++i) kana300 += "あ";
  for (int i = 0; i < 256; ++i) kana256 += "あ";
  struct Case {
    const char* name;
    std::vector<EDIC2_ITEM_ELEMENT> elements;
    std::string headword;
  };
  // The first title, headline or body element decides even when it yields nothing: "<CR>abc" gives
  // an empty headword and the title behind it is not tried. The cut at "<CR>" or 256 characters
  // comes before links are reduced, hence "▲▲li". A headline loses a leading " | " and nothing
  // more, so " | a | " becomes "a | ". Without one, it loses its first " | " only if that ends the
  // text, so "a | b | " stays whole.
  const std::vector<Case> cases = {
      {"300 characters", {E(3, kana300)}, kana256},
      {"up to <CR>", {E(11, "abc<CR>def<CR>")}, "abc"},
      {"<CR> first", {E(3, "<CR>abc"), E(4, "title")}, ""},
      {"one construct", {E(3, "see " + link + " more")}, "see link more"},
      {"two constructs", {E(3, link + "," + Edic2LinkConstruct("two", "KEY22222222"))}, "link,two"},
      {"no close", {E(3, "▲▲open")}, "▲▲open"},
      {"close before open", {E(3, "△△x▲▲y")}, "△△x▲▲y"},
      {"severed by <CR>", {E(3, "▲▲li<CR>nk#KEY45678901△△")}, "▲▲li"},
      {"severed by the 256 cut", {E(3, twoHundredFifty + link)}, twoHundredFifty + "▲▲link"},
      {"too short a pair stays; the next is reduced", {E(3, "▲▲ab△△ " + link)}, "▲▲ab△△ link"},
      {"a zero byte ends the copy", {E(3, std::string("ab\0cd", 5))}, "ab"},
      {"headline with a leading separator", {E(2, " | abc")}, "abc"},
      {"headline ending in its only separator", {E(2, "abc | ")}, "abc"},
      {"separator inside", {E(2, "a | b")}, "a | b"},
      {"both ends", {E(2, " | a | ")}, "a | "},
      {"inside and at the end", {E(2, "a | b | ")}, "a | b | "},
      {"no separator", {E(2, "ab")}, "ab"},
      {"title before body", {E(16, "k"), E(17, "000"), E(4, "title"), E(3, "body")}, "title"},
      {"body before title", {E(3, "body"), E(4, "title")}, "body"},
      {"other kinds are passed over", {E(1, "one"), E(200, "x"), E(2, "head")}, "head"},
      {"header elements only", {E(16, "k"), E(17, "000")}, "..."},
  };
  for (const Case& c : cases) EXPECT_EQ(Edic2HeadwordOf(c.elements), c.headword) << c.name;
}

TEST(Edic2Items, HeadwordsOfTheSample) {
  DataSet set;
  // divmap.dat must be written before the reader is opened, because the item count is taken once,
  // in the constructor.
  set.WriteDivMap();
  auto dic = set.Open();
  ASSERT_EQ(dic->tables.size(), 3u);
  ASSERT_EQ(dic->GetItemCount(), 5u);
  const std::vector<std::string> expected = {"apple", "apple pie | アップルパイ", "りんご | ringo", "pear",
                                             "café, cafe"};
  for (uint32_t i = 0; i < 5; ++i) {
    // The old value shows that the headword replaces the string's content instead of being
    // appended to it.
    std::string out = "old";
    dic->GetUTF8HeadWord(i, out);
    EXPECT_EQ(out, expected[i]) << i;
  }
  std::vector<EDIC2_ITEM_ELEMENT> elements;
  std::string dicName;
  ASSERT_TRUE(dic->LoadItem(2, elements, &dicName));
  EXPECT_EQ(dicName, "和英");
  EXPECT_TRUE(dic->SupportsKeywordIndex());
}

TEST(Edic2Items, DamagedRecordsAreMissingItems) {
  DataSet set;
  const std::string good = set.DivMap();
  // Builds the ten little-endian bytes of a divmap.dat record. For example, record(3, 1024, 30)
  // gives 03 00, then 00 04 00 00, then 1E 00 00 00.
  auto record = [](uint16_t table, uint32_t offset, uint32_t length) {
    std::string r;
    for (int i = 0; i < 2; ++i) r.push_back(static_cast<char>(table >> (8 * i)));
    for (uint32_t v : {offset, length})
      for (int i = 0; i < 4; ++i) r.push_back(static_cast<char>(v >> (8 * i)));
    return r;
  };
  // The real size lets a case start ten bytes before the container's end and ask for thirty, which
  // is twenty too many.
  const uint64_t size = std::filesystem::file_size(set.dicts() + "/U_015/eiwa.inx");
  struct Case {
    const char* name;
    std::string divmap;
    uint32_t item;
  };
  // Cut to 47 bytes, the map leaves item 4 only bytes 40 to 46 of its ten. The sample has three
  // tables, so number 3 is the first one past the list. Offset 0xFFFFFFF0 plus 30 would wrap to 14
  // in 32 bits and seem to fit, and item 0x1999999A times 10 would wrap to 4. Both sums must be
  // done in 64 bits. The 30 bytes at offset 0 can be read, so that case relies on the parser to
  // refuse them.
  const std::vector<Case> cases = {
      {"past divmap.dat", good, 5},
      {"a record cut short", good.substr(0, 47), 4},
      {"a table past the list", record(3, 1024, 30), 0},
      {"a huge table number", record(0xFFFF, 1024, 30), 0},
      {"a body past its container", record(0, static_cast<uint32_t>(size - 10), 30), 0},
      {"a huge length", record(0, 1024, 0xFFFFFFFF), 0},
      {"an offset past the end", record(0, 0xFFFFFFF0, 30), 0},
      {"not a body", record(0, 0, 30), 0},
      {"an item number whose offset wraps 32 bits", good, 0x1999999A},
  };
  for (const Case& c : cases) {
    set.dir().Write("work/divmap.dat", c.divmap);
    auto dic = set.Open();
    std::string out;
    dic->GetUTF8HeadWord(c.item, out);
    EXPECT_EQ(out, "file not found") << c.name;
    // A failed page appends its message behind what html already holds and leaves the caller's
    // title alone.
    std::string html = "<x>", title = "t";
    dic->GetHTML(c.item, {}, false, 16, title, html);
    EXPECT_EQ(html, "<x>file not found") << c.name;
    EXPECT_EQ(title, "t") << c.name;
  }
  std::filesystem::remove(set.workFolder() + "/divmap.dat");
  auto dic = set.Open();
  EXPECT_EQ(dic->GetItemCount(), 0u);
  std::string out;
  dic->GetUTF8HeadWord(0, out);
  EXPECT_EQ(out, "file not found");
}

// --- entry pages ----------------------------------------------------------------

std::string Footer(const std::string& text) { return kFooterStart + text + kFooterEnd; }

TEST(Edic2Render, Pages) {
  const std::string go = Edic2LinkConstruct("go", "TARGET00001");
  const std::string two = Edic2LinkConstruct("two", "TARGET00002");
  Edic2Table table{.folder = "U_015", .containerName = "t"};
  // The items differ in which element kinds they hold and in their header code. The expected pages
  // carry the closing link to the item's own key for codes 001 and 002, but not for 000.
  table.items = {
      {.key = "MAINKEY0001",
       .code = "001",
       .records = {{.kind = 2, .text = "hw | "}, {.kind = 3, .text = "x<CR>y " + go + " and " + two + " end<CR>"}}},
      {.key = "K2", .records = {{.kind = 2, .text = "only"}}},
      {.key = "K3", .records = {{.kind = 11, .text = "body text<CR>more"}}},
      {.key = "K4", .records = {{.kind = 4, .text = "first"}, {.kind = 2, .text = "second"}, {.kind = 4, .text = "third"}}},
      {.key = std::string("A_\"<B\0\0", 7), .code = "002", .records = {{.kind = 3, .text = "▲▲ab△△ stays"}}},
      {.key = "K6", .records = {{.kind = 3, .text = "before"}, {.kind = 2, .text = "later head"}}},
      {.key = "K7", .code = "000", .records = {{.kind = 1, .text = "other"}}},
      // The product's markup reaches the page through the allow-list, the
      // title as its text alone.
      {.key = "K8",
       .records = {{.kind = 2, .text = "<i>h&amp;w</i></title><meta http-equiv=\"refresh\" content=\"0\">"},
                   {.kind = 3,
                    .text = "<b>ok</b><img src=\"http://h/x.png\" onerror=\"x\"><span style=\"color:red\" "
                            "onclick=\"y\">s</span><script>z</script>" +
                            Edic2LinkConstruct("<u>go</u><iframe src=\"http://h/\"></iframe>", "TARGET00001") +
                            "<a href=\"javascript:x\">j</a>"}}},
      {.key = "K9", .records = {{.kind = 4, .text = "<svg onload=\"x\"><a href=\"http://h\">t</a></svg>t&lt;2"}}},
  };
  // The dictionary name holds markup characters so that the footer shows whether it is escaped.
  fixtures::Edic2DataSet data{.config = fixtures::Edic2ConfigEntry("U_015", "英<&>"), .tables = {table}};
  DataSet set(data);
  set.WriteDivMap();
  auto dic = set.Open();
  const std::string footer = Footer("E-DIC 2 sample (英&lt;&amp;&gt;)");
  struct Case {
    uint32_t item;
    std::string titleIn;
    std::string html;
    std::string title;
  };
  // A title passed in is kept. With an empty one, a later title or headline wins, so item 3 gives
  // "third" where the headword rule would take "first". Title elements are not printed in the
  // page, and a headline is bold only where the item also has a body text. In item 4 the key ends
  // at its first zero byte and is encoded twice: "_" becomes %5F, and its percent sign then makes
  // it %255F.
  const std::vector<Case> cases = {
      {0, "",
       "<p><b>hw</b></p><p>x<br />y <a href=\"VRL_00ABCDEF_TARGET00001\">go</a> and "
       "<a href=\"VRL_00ABCDEF_TARGET00002\">two</a> end<br /></p>"
       "<p><a href=\"VRL_00ABCDEF_MAINKEY0001\">[収録辞書見出し]</a></p>" + footer,
       "hw"},
      {1, "caller", "<p>only</p>" + footer, "only"},
      {2, "", "<p>body text<br />more</p>" + footer, "body text"},
      {2, "caller", "<p>body text<br />more</p>" + footer, "caller"},
      {3, "", "<p>second</p>" + footer, "third"},
      {4, "", "<p>▲▲ab△△ stays</p><p><a href=\"VRL_00ABCDEF_A%255F%2522%253CB\">[収録辞書見出し]</a></p>" + footer,
       "▲▲ab△△ stays"},
      {5, "", "<p>before</p><p><b>later head</b></p>" + footer, "later head"},
      {6, "", footer, "..."},
      {7, "",
       "<p><b><i>h&amp;w</i></b></p><p><b>ok</b><span style=\"color:red\">s</span>"
       "<a href=\"VRL_00ABCDEF_TARGET00001\"><u>go</u></a>j</a></p>" + footer,
       "h&amp;w"},
      {8, "", footer, "t&lt;2"},
  };
  for (const Case& c : cases) {
    // Starting html with "<h>" shows that the page is appended to the caller's string, not
    // assigned.
    std::string html = "<h>", title = c.titleIn;
    dic->GetHTML(c.item, {}, true, 16, title, html);
    EXPECT_EQ(html, "<h>" + c.html) << c.item;
    EXPECT_EQ(title, c.title) << c.item;
  }
}

TEST(Edic2Render, EmptyDictionaryNameAndPlainText) {
  // An empty DicName still leaves the table usable, and the footer then keeps its empty
  // parentheses.
  DataSet set(fixtures::Edic2DataSet{
      .config = "<DBInfo TableName=\"U_015\" DicName=\"\"/>",
      .tables = {Edic2Table{.items = {Edic2Item{.key = "K", .records = {{.kind = 3, .text = "plain<CR>text"}}}}}}});
  set.WriteDivMap();
  auto dic = set.Open();
  std::string html, title;
  dic->GetHTML(0, {}, false, 16, title, html);
  EXPECT_EQ(html, "<p>plain<br />text</p>" + Footer("E-DIC 2 sample ()"));
  std::u16string plain;
  dic->GetPlainText(0, plain);
  // The plain text must leave the footer out. The check after it makes sure that the body is still
  // there, since an empty result would pass this one alone.
  EXPECT_EQ(plain.find(u"E-DIC 2 sample"), std::u16string::npos);
  EXPECT_NE(plain.find(u"plain"), std::u16string::npos);
}

// --- links ----------------------------------------------------------------------

std::string BaseRecord(std::string key, uint32_t item) {
  // Zero bytes fill the key to its fixed 11 bytes, and the item number follows in little-endian
  // order, 15 bytes in all. "AB" with item 4 gives 41 42, nine zero bytes, then 04 00 00 00.
  key.resize(11, '\0');
  for (int i = 0; i < 4; ++i) key.push_back(static_cast<char>(item >> (8 * i)));
  return key;
}

TEST(Edic2ResolveLink, BaseMapLookups) {
  // The key of eleven B's is stored twice to pin that the scan stops at the first match, item 2.
  // The record with the empty key is the one an empty locator finds.
  const std::string map = BaseRecord("AAAAAAAAAAA", 1) + BaseRecord("BBBBBBBBBBB", 2) + BaseRecord("BBBBBBBBBBB", 3) +
                          BaseRecord("AB", 4) + BaseRecord("", 5) + BaseRecord("A_B\"", 6);
  struct Case {
    const char* name;
    std::string stored;
    std::string locator;
    std::optional<uint32_t> item;
  };
  // The locator is decoded first, then compared up to a zero byte or 11 bytes. "BBB" fails at its
  // fourth position, where the stored key has a B and the locator has ended, while 13 characters
  // match because the last two are not compared. The seven Z's at the end of the map do not fill a
  // 15-byte record and are never looked at.
  const std::vector<Case> cases = {
      {"the second key", map, "BBBBBBBBBBB", 2},
      {"13 characters, the first 11 a key", map, "BBBBBBBBBBBCC", 2},
      {"a key with zero bytes", map, "AB", 4},
      {"empty locator", map, "", 5},
      {"a shorter locator is no prefix match", map, "BBB", std::nullopt},
      {"encoded bytes", map, "A%5FB%22", 6},
      {"lower-case hex", map, "A%5fB%22", 6},
      {"a stray percent stays", map, "A%5", std::nullopt},
      {"empty base.map", "", "AB", std::nullopt},
      {"a record cut short is no record", map + "ZZZZZZZ", "ZZZZZZZ", std::nullopt},
      {"size not a multiple of 15", map + "AB", "AB", 4},
  };
  for (const Case& c : cases) {
    fixtures::ScopedTempDir dir("edic2");
    dir.Write("work/base.map", c.stored);
    // The data folder does not exist, so the reader has no tables. Links still resolve, because
    // the lookup needs only base.map in the work folder.
    CVREDIC2 dic("n", dir.Path("dicts"), "CODE", 1, dir.Path("work"));
    // The marker value must survive a failed lookup, which shows that the item number is written
    // only on a match.
    uint32_t item = 0xDEAD;
    EXPECT_EQ(dic.ResolveLink(c.locator.c_str(), &item), c.item.has_value()) << c.name;
    EXPECT_EQ(item, c.item.value_or(0xDEAD)) << c.name;
  }
  fixtures::ScopedTempDir dir("edic2");
  CVREDIC2 dic("n", dir.Path("dicts"), "CODE", 1, dir.Path("work"));
  uint32_t item = 0;
  EXPECT_FALSE(dic.ResolveLink("AB", &item));  // no base.map
}

}  // namespace
