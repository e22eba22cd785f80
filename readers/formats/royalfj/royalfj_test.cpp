// The Royal French-Japanese reader outside its index run: the page-name map
// from divmap.dat, headwords of items and phrases, stepping and links, and
// the external-character and transcription tables.
#include "readers/formats/royalfj/royalfj.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/fixtures/royalfj_fixture.h"
#include "tests/fixtures/temp_dir.h"

namespace {

namespace fj = fixtures::royalfj;

// Lays out small product folders in a temporary directory, opens a reader over each and compares
// its answers with rows written out by hand. The bytes of divmap.dat give the map from item number
// to page name that the constructor fills. Item headwords then come from head pages, while a
// phrase id leads into sem and from there to a page name, which the same map turns back into an
// item number. Most out arguments start with a marker value, so a test can tell a value replaced
// from one left alone. The two character converters are static and need no folder.
constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";

// A contents folder with the given item pages, and a working folder whose
// divmap.dat and sem are the given bytes (nullptr: no such file).
struct Installed {
  // Owns every file the reader works on. An Installed has to outlive the readers it opens, because
  // they go back to the disk after construction.
  fixtures::ScopedTempDir dir{"royalfj"};
  std::string contents;
  std::string work;

  // The folders are created even for an empty installation, and create_directories accepts ones
  // that already exist, so tests can add their own files afterwards.
  explicit Installed(const fj::Installation& installation = {}) {
    contents = fj::WriteInstallation(dir.path(), installation);
    work = dir.Path("work");
    std::filesystem::create_directories(work);
    std::filesystem::create_directories(contents);
  }
  // The explicit length lets divmap contain zero bytes. A null pointer writes nothing, which also
  // means that a file left by an earlier Open on the same folder stays in place.
  CVRRoyalFJ Open(const char* divmap, size_t divmapSize, const std::string* sem = nullptr) {
    if (divmap) dir.Write("work/divmap.dat", std::string(divmap, divmapSize));
    if (sem) dir.Write("work/sem", *sem);
    return CVRRoyalFJ("Royal", contents, kCode, 7, work);
  }
  // An empty string still has a non-null data(), so this overload writes a file of zero bytes
  // rather than leaving it out.
  CVRRoyalFJ Open(const std::string& divmap, const std::string* sem = nullptr) {
    return Open(divmap.data(), divmap.size(), sem);
  }
};

// Joins the records in the order given, without sorting or merging, so a test can repeat a number
// or put the numbers out of order.
std::string Records(const std::vector<std::pair<uint32_t, std::string>>& records) {
  std::string bytes;
  for (const auto& [n, name] : records) bytes += fj::DivMapRecord(n, name);
  return bytes;
}

TEST(RoyalFJPageMap, WholeRecordsLaterNamesAndNoFile) {
  Installed in;
  // 23 bytes: two records and one stray byte.
  std::string bytes = Records({{5, "A-00001"}, {2, "B-00002"}}) + "x";
  {
    CVRRoyalFJ fj = in.Open(bytes);
    // A record takes 11 bytes, 4 for the number and 7 for the name, so 23 bytes hold two whole
    // records and the last byte is ignored.
    EXPECT_EQ(fj.GetItemCount(), 2u);
    EXPECT_EQ(fj.pageNames, (std::map<uint32_t, std::string>{{2, "B-00002"}, {5, "A-00001"}}));
    EXPECT_EQ(fj.navigationMode, kNavigateByNumber);
    EXPECT_EQ(fj.contentsFolder, in.contents);
  }
  {
    // Both records carry number 1. The later one replaces the earlier, so one item remains.
    CVRRoyalFJ fj = in.Open(Records({{1, "A-00001"}, {1, "A-00002"}}));
    EXPECT_EQ(fj.pageNames, (std::map<uint32_t, std::string>{{1, "A-00002"}}));
  }
  {
    CVRRoyalFJ fj = in.Open(std::string());
    EXPECT_EQ(fj.GetItemCount(), 0u);
  }
  {
    // The blocks share one folder, and opening with a null pointer would otherwise find the
    // divmap.dat of the block before.
    std::filesystem::remove(in.work + "/divmap.dat");
    CVRRoyalFJ fj = in.Open(nullptr, 0);
    EXPECT_EQ(fj.GetItemCount(), 0u);
    // A call that fails must leave its output alone, so 99 has to survive all three.
    uint32_t out = 99;
    EXPECT_FALSE(fj.GetItemAt(0, &out));
    EXPECT_FALSE(fj.StepItem(0, false, &out));
    EXPECT_FALSE(fj.ResolveLink("A-00001", &out));
    EXPECT_EQ(out, 99u);
  }
  {
    // A name with a zero byte stays 7 bytes and matches no link.
    CVRRoyalFJ fj = in.Open(Records({{0, std::string("A-0\0" "001", 7)}}));
    ASSERT_EQ(fj.pageNames[0].size(), 7u);
    uint32_t out = 0;
    EXPECT_FALSE(fj.ResolveLink("A-0", &out));
  }
}

TEST(RoyalFJHeadword, ItemHeadwordsFromHeadPages) {
  fj::Installation s;
  // Character references are matched by case: "&#65;" and "&#x41;" both become "A", while "&AMP;"
  // and "&#X41;" stay as written. Other tags inside the headword are kept, and with two headwords
  // the first one counts, even when it is empty.
  const struct {
    const char* name;
    std::string head;
    const char* expected;
  } rows[] = {
      {"A-00001", fj::HeadPage("caf&eacute;"), "café"},
      {"A-00002", "<span class=\"midasi\">x</span>\r\n</td>", "Error"},  // the closing marker is one text
      {"A-00003", fj::HeadPage("a<span class=\"x\">b</span>c"), "a<span class=\"x\">b</span>c"},
      {"A-00004", fj::HeadPage("&AMP;&#X41;&#65;&#x41;"), "&AMP;&#X41;AA"},
      {"A-00005", "<span class=midasi>x</span></td>", "Error"},
      {"A-00006", fj::HeadPage("") + fj::HeadPage("second"), ""},
      {"A-00007", "", "Error"},  // no head page
  };
  std::string divmap;
  uint32_t n = 0;
  for (const auto& row : rows) {
    s.items.push_back({row.name, fj::BodyPage(""), row.head});
    // The record number is the row's index, so item i is checked against rows[i] below, and n ends
    // up one past the last item.
    divmap += fj::DivMapRecord(n++, row.name);
  }
  Installed in(s);
  CVRRoyalFJ fj = in.Open(divmap);
  for (uint32_t i = 0; i < std::size(rows); ++i) {
    // The old text must vanish: the headword is assigned, not appended, and an empty headword
    // gives an empty string rather than "Error".
    std::string out = "old";
    fj.GetUTF8HeadWord(i, out);
    EXPECT_EQ(out, rows[i].expected) << rows[i].name;
  }
  std::string out;
  fj.GetUTF8HeadWord(n, out);  // one past the last item
  EXPECT_EQ(out, "Error");
}

TEST(RoyalFJHeadword, HostilePageNamesChooseNoFile) {
  Installed in;
  // Where the names below would lead if they built paths.
  in.dir.Write("Royal/Contents/x_head.htm", fj::HeadPage("outside"));
  // Read as a C string, the second name would end at its first zero byte and lead to this page.
  in.dir.Write("Royal/Contents/fr/itemPages/A/A-0_head.htm", fj::HeadPage("short"));
  in.dir.Write("Royal/Contents/fr/itemPages/A/A-00001_head.htm", fj::HeadPage("inside"));
  CVRRoyalFJ fj = in.Open(Records({{0, "../../x"},
                                   {1, std::string("A-0\0\0\0\0", 7)},
                                   {2, "A/../A-"},
                                   {3, "A-00001"}}));
  // The last, ordinary name still finds its page, which shows that the errors come from the names
  // and not from the setup.
  const char* expected[] = {"Error", "Error", "Error", "inside"};
  for (uint32_t i = 0; i < 4; ++i) {
    std::string out;
    fj.GetUTF8HeadWord(i, out);
    EXPECT_EQ(out, expected[i]) << i;
  }
}

TEST(RoyalFJHeadword, PhraseHeadwordsFromSem) {
  Installed in;
  // A phrase text mixes Shift-JIS bytes with character references, and both have to come out as
  // UTF-8.
  const std::string first = fj::SemRecord("A-00002", fj::Sjis("aller &agrave; pied 歩いて行く"));
  const std::string second = fj::SemRecord("A-00001", "A & B");
  const std::string third = fj::SemRecord("A-00001", "");
  const std::string fourth = fj::SemRecord("A-00001", "x&#65;&zz");
  // The 10 bytes are the 7 of the page name and "abc", so the text has no end mark.
  const std::string cut = fj::SemRecord("A-00001", "abcdef").substr(0, 10);
  const std::string sem = first + second + third + fourth + cut;
  CVRRoyalFJ fj = in.Open(std::string(), &sem);
  // A phrase id is this base plus the byte offset of its record in sem. A record is 7 bytes of
  // name, the text and one closing byte: "A & B" makes 13, so the third record starts 13 bytes
  // after the second.
  const uint32_t base = kRoyalFJPhraseBase;
  const std::vector<std::pair<uint32_t, std::string>> rows = {
      {base, "aller à pied 歩いて行く"},
      {base + uint32_t(first.size()), "A  B"},
      {base + uint32_t(first.size() + second.size()), ""},
      {base + uint32_t(first.size() + second.size() + third.size()), "xAzz"},
      {base + uint32_t(sem.size() - cut.size()), "Error"},  // its text is cut short
      {base + uint32_t(sem.size()), "Error"},               // past the end
      {0xFFFFFFFFu, "Error"},
  };
  for (const auto& [id, expected] : rows) {
    std::string out;
    fj.GetUTF8HeadWord(id, out);
    EXPECT_EQ(out, expected) << std::hex << id;
  }
  // The reader looks for sem when a headword is asked for, so one opened while the file existed
  // answers "Error" once it is gone.
  std::filesystem::remove(in.work + "/sem");
  std::string out;
  fj.GetUTF8HeadWord(base, out);
  EXPECT_EQ(out, "Error");
}

TEST(RoyalFJNavigation, StepsAndLinks) {
  Installed in;
  std::vector<std::pair<uint32_t, std::string>> records;
  for (uint32_t i = 0; i < 20; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "A-%05u", i);
    records.emplace_back(i, name);
  }
  // Number 20 repeats the name of number 12. Looking the name up must give the lower number, for
  // phrases as well as for links.
  records.emplace_back(20, "A-00012");  // a name carried twice
  const std::string sem = fj::SemRecord("A-00012", "x") + fj::SemRecord("B-00001", "y") + "A-0";
  CVRRoyalFJ fj = in.Open(Records(records), &sem);
  ASSERT_EQ(fj.GetItemCount(), 21u);
  const uint32_t phrase = kRoyalFJPhraseBase;
  // Stepping is arithmetic on the number: forward needs a result below the count of 21, while
  // backward only stops at 0, so 30 steps back to 29 although neither is in the map. A phrase
  // steps from its page's number: A-00012 is item 12, hence 11 and 13.
  const struct {
    uint32_t from;
    bool backward;
    bool ok;
    uint32_t to;
  } steps[] = {
      {0, true, false, 0},      {20, false, false, 0},   {4, false, true, 5},
      {30, true, true, 29},     {30, false, false, 0},   {phrase, true, true, 11},
      {phrase, false, true, 13},
      {phrase + 9, false, false, 0},  // B-00001 is no page of the map
      {phrase + 18, false, false, 0},  // fewer than 7 bytes left
      {phrase + 1000, true, false, 0},
  };
  for (const auto& s : steps) {
    uint32_t out = 77;
    EXPECT_EQ(fj.StepItem(s.from, s.backward, &out), s.ok) << std::hex << s.from << " " << s.backward;
    // The output changes only when the step succeeds; otherwise it keeps 77.
    EXPECT_EQ(out, s.ok ? s.to : 77u);
  }
  uint32_t next = 0;
  EXPECT_TRUE(fj.GetNextItem(phrase, &next));
  EXPECT_EQ(next, 13u);
  EXPECT_TRUE(fj.GetPrevItem(5, &next));
  EXPECT_EQ(next, 4u);

  // The second value is the item expected, or -1 for no match. Percent escapes are decoded before
  // an exact comparison: "%32" is "2", so "A-0001%32" becomes A-00012, while "%27" gives an
  // apostrophe and matches no name.
  const std::pair<const char*, int> links[] = {
      {"A-00012", 12}, {"A-00000", 0}, {"A-00012#x", -1}, {"A-00012 ", -1}, {"a-00012", -1}, {"", -1}, {"A-0001", -1},
      // A byte the page writes as "%25XX" arrives as "%XX".
      {"A-0001%32", 12}, {"A%2D00000", 0}, {"A-0001%3", -1}, {"A-0001%27", -1},
  };
  for (const auto& [locator, item] : links) {
    uint32_t out = 77;
    EXPECT_EQ(fj.ResolveLink(locator, &out), item >= 0) << locator;
    EXPECT_EQ(out, item >= 0 ? uint32_t(item) : 77u) << locator;
  }
  EXPECT_TRUE(fj.SupportsKeywordIndex());
}

// The external-character table, written out from its description as code
// points.
const std::map<uint16_t, std::u32string>& ExpectedGaiji() {
  // Built once and returned by reference, so iterators taken from separate calls belong to the
  // same map and can be compared. A key has the first byte of the code in its high half. Rows
  // holding "[?]" count as found, unlike codes that are not listed.
  static const std::map<uint16_t, std::u32string> table = {
      {0x82A0, U"\u261E"},       {0x82A2, U"\u221A\u0033"},  {0x82A4, U"\u221B\u0039"},
      {0x82A6, U"\u221C10"},     {0x82A8, U"\U0001D135"},    {0x82A9, U"\U0001D110"},
      {0x82AB, U"\U0001D12A"},   {0x82AD, U"[?]"},           {0x82B1, U"\u00A9"},
      {0x82B9, U"\u03B9"},       {0x82BB, U"\u5350"},        {0x82BD, U"[?]"},
      {0x82BF, U"\u05D0"},       {0x82CC, U"1\u2153"},       {0x82CD, U"2\u00BD"},
      {0x889F, U"\u6798"},       {0x88A0, U"\u75E4"},        {0x88A1, U"\u70BB"},
      {0x88A2, U"\u57F5"},       {0x88A3, U"\u7664"},        {0x88A4, U"\u579C"},
      {0x88A5, U"\u8532"},       {0x88A6, U"\u766D"},        {0x88A7, U"\u7AA0"},
      {0x88A8, U"\u7350"},       {0x88A9, U"\u6410"},        {0x88AA, U"\u9AB6"},
      {0x88AB, U"\u79B1"},       {0x88AC, U"\u9EAC"},        {0x88AD, U"\u76B6"},
      {0x88AE, U"\u7C0E"},       {0x88AF, U"\u685B"},        {0x88B0, U"\u9AC1"},
      {0x88B1, U"\u8E70"},       {0x88B2, U"\u7CDD"},        {0x88B3, U"\u9F95"},
      {0x88B4, U"\u9C5D"},       {0x88B5, U"\U00028AE4"},    {0x88B6, U"\u304D"},
      {0x88B7, U"\u6677"},       {0x88B8, U"\u55C9"},        {0x88B9, U"\u6A45"},
      {0x88BA, U"\u9A38"},       {0x88BB, U"\u6963"},        {0x88BC, U"\u59F8"},
      {0x88BD, U"\u762D"},       {0x88BE, U"\u8DD7"},        {0x88BF, U"\U00025771"},
      {0x88C0, U"\u7619"},       {0x88C1, U"\u5608"},        {0x88C3, U"\u58A9"},
      {0x88C4, U"\u75CE"},       {0x88C5, U"\u8DD1"},        {0x88C6, U"\u84B4"},
      {0x88C7, U"\u7146"},       {0x88C8, U"\u9127"},        {0x88C9, U"\u9239"},
      {0x88CA, U"\u82C6"},
  };
  return table;
}

// Encodes the expected tables without help from the reader. It does not check its input, so the
// tables must hold valid code points. U+221A, for example, takes the three-byte branch and gives
// E2 88 9A.
std::string Utf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | c >> 6);
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | c >> 12);
      out += char(0x80 | (c >> 6 & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | c >> 18);
      out += char(0x80 | (c >> 12 & 0x3F));
      out += char(0x80 | (c >> 6 & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

TEST(RoyalFJChars, EveryExternalCharacterAndItsNeighbours) {
  ASSERT_EQ(ExpectedGaiji().size(), 58u);
  // Both blocks and the codes around them: a code has text exactly when
  // the table lists it.
  for (uint16_t first : {0x82, 0x88, 0x9F}) {
    // The counter is an int because a byte would wrap at FF and the loop would not end.
    for (int second = 0x00; second <= 0xFF; ++second) {
      const uint16_t code = uint16_t(first << 8 | second);
      // The trailing "z" must not reach the output, as only the first two bytes form the code. The
      // brace list also keeps a second byte of 00 as a real character.
      const std::string bytes{char(first), char(second), 'z'};
      std::string out = "old";
      const auto expected = ExpectedGaiji().find(code);
      const bool found = CVRRoyalFJ::ConvertGaiji(bytes, out);
      EXPECT_EQ(found, expected != ExpectedGaiji().end()) << std::hex << code;
      // A code without text clears the output instead of leaving "old" in it.
      EXPECT_EQ(out, found ? Utf8(expected->second) : "") << std::hex << code;
    }
  }
  std::string out = "old";
  EXPECT_FALSE(CVRRoyalFJ::ConvertGaiji("\x82", out));  // a code cut short
  EXPECT_EQ(out, "");
  EXPECT_FALSE(CVRRoyalFJ::ConvertGaiji("", out));
  EXPECT_TRUE(CVRRoyalFJ::ConvertGaiji("\x82\xa2", out));
  EXPECT_EQ(out.size(), 4u);  // √ and 3
  EXPECT_TRUE(CVRRoyalFJ::ConvertGaiji("\x88\xb5", out));
  // U+28AE4 needs four bytes in UTF-8, F0 A8 AB A4.
  EXPECT_EQ(out.size(), 4u);  // beyond the basic plane
}

TEST(RoyalFJChars, TranscriptionBytes) {
  const std::map<char, std::u32string> expected = {
      {'#', U"\u025B"}, {'$', U"\u0254"},        {'%', U"\u0153"},        {'\'', U"\u0259"},
      {'+', U"\u0251"}, {'0', U"\u0292"},        {'1', U"\u00E3"},        {'2', U"\u0251\u0303"},
      {'3', U"\u025B\u0303"}, {'4', U"\u0254\u0303"}, {'5', U"\u0153\u0303"}, {'6', U"\u0283"},
      {'7', U"\u014B"}, {'8', U"\u03B8"},        {'9', U"\u00F0"},        {'?', U"\u00F8"},
      {'G', U"\u025B\u0300"}, {'M', U"\u0272"}, {'_', U"\u0265"},
  };
  ASSERT_EQ(expected.size(), 19u);
  // Runs through all 256 byte values: the 19 listed ones become their phonetic text, and the other
  // 237 come back as the same single byte. "2" gives two code points, a letter and a combining
  // tilde, as C9 91 CC 83.
  for (int b = 0; b < 256; ++b) {
    // The map's keys are plain char too, so the lookup works whether char is signed or not.
    const char c = char(b);
    std::string out = "old";
    CVRRoyalFJ::ConvertPhoneticChar(c, out);
    const auto row = expected.find(c);
    EXPECT_EQ(out, row != expected.end() ? Utf8(row->second) : std::string(1, c)) << b;
  }
}

}  // namespace
