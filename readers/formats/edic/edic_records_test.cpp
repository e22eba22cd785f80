/*
 * Checks the edic record functions against hand-built bytes and expected results, without opening
 * a dictionary file. A walk case pairs one record and its links with the HTML, escape text and
 * plain text expected from it, so the three renderings are held to the same steps through the
 * record. Item blocks are assembled word by word and parsed back, both with offsets inside the
 * block and with offsets outside it. The list text cut and the choice of index words are checked
 * from tables of inputs and results. The tests share only constant strings and helper functions,
 * so they can run in any order.
 */
#include "readers/formats/edic/edic_records.h"

#include <gtest/gtest.h>

#include "tests/fixtures/escape_text_fixture.h"
#include "tests/fixtures/sjis_text.h"

namespace {

using escape_fixture::Esc;
using escape_fixture::EscData;
using fixtures::ToSjis;

// Short names for single marks, so that an expected escape text reads in the order the writer is
// called.
const std::string KI = Esc(ESC_KEYWORD_IN), KO = Esc(ESC_KEYWORD_OUT);
const std::string NI = Esc(ESC_NOBREAK_IN), NO = Esc(ESC_NOBREAK_OUT);
const std::string NL = escape_fixture::Newline(), END = escape_fixture::End();
const std::string LI = Esc(ESC_LINK_IN);

// The expected link end: both words go out low byte first, so LO(2, 5) carries the data bytes 02
// 00 00 00 05 00 00 00. The bytes are built here without StoreU32LE, so a wrong byte order in the
// rendering shows as a difference.
std::string LO(uint32_t kind, uint32_t target) {
  std::string data;
  for (uint32_t v : {kind, target}) {
    for (int i = 0; i < 4; ++i) data += static_cast<char>((v >> (8 * i)) & 0xFF);
  }
  return EscData(ESC_LINK_OUT, 7, data);
}

// The target is the complete item id, not the link's entry number: entry 5 under kind 2 is (2 <<
// 28) + 5, written 20000005. The fixed 0000002A is the dictionary id 42 that the walk test passes.
std::string Href(uint32_t target) {
  char s[64];
  std::snprintf(s, sizeof s, "<a href=\"VRL_0000002A_%08X\">", target);
  return s;
}

struct WalkCase {
  const char* name;
  std::string record;
  // Offset, length and target of each link; the order matters, because the walk waits for the next
  // link and never looks past it.
  std::vector<E_DIC_LINK> links;
  std::string html;    // Shift-JIS, before conversion
  std::string escape;  // with ESC_END
  std::string plain;   // Shift-JIS
};

// The kind 2 given here must agree with the first argument of LO in the expected strings. The
// buffer is far larger than the cases need, so none of them is cut by capacity.
std::string Escape(const WalkCase& c) {
  std::vector<char> buffer(4096);
  EscapeTextWriter w(buffer.data(), buffer.size());
  EdicRecordToEscapeText(ByteView(c.record), c.links, 2, w);
  return std::string(buffer.data(), w.Finish());
}

TEST(EdicRecordWalk, RendersAllThreeFormsByTheSameWalk) {
  const std::string kanji = "\x88\x9F";  // 亜
  // In the misaligned case the kanji fills bytes 0 and 1, so the walk steps from 0 to 2 and never
  // stands on offset 1; that link stays next and also holds back the one at offset 2. In the plain
  // text of the link after a line break, the CR gives one newline and the anchor adds one before
  // and one after. Cases with a zero byte inside need the explicit string length, since a plain
  // literal would end there.
  const std::vector<WalkCase> cases = {
      {"spaces split ASCII runs", "ab cd", {}, "<b>ab cd",
       KI + NI + "ab" + NO + " " + NI + "cd" + END, "ab cd"},
      {"first two lines are keywords", "head\rsecond\rthird", {},
       "<b>head</b><br />second<br />third",
       KI + NI + "head" + NO + KO + NL + KI + "second" + KO + NL + "third" + END,
       "head\nsecond\nthird"},
      {"a leading CR is skipped", "\rhead\rx", {}, "<b>head</b><br />x",
       KI + NI + "head" + NO + KO + NL + KI + "x" + END, "head\nx"},
      {"two leading CRs give an empty headword", "\r\rx", {}, "<b></b><br />x",
       KI + KO + NL + KI + "x" + END, "\nx"},
      {"no CR leaves the headword open", "abc", {}, "<b>abc", KI + NI + "abc" + END, "abc"},
      {"empty record", "", {}, "<b>", KI + END, ""},
      {"ASCII before a kanji closes the run", "a" + kanji, {}, "<b>a" + kanji,
       KI + NI + "a" + NO + kanji + END, "a" + kanji},
      {"half-width kana before a kanji keeps the run", "a\xB1" + kanji, {},
       "<b>a\xB1" + kanji, KI + NI + "a\xB1" + kanji + END, "a\xB1" + kanji},
      {"a word after a kanji opens a run", kanji + "b c", {}, "<b>" + kanji + "b c",
       KI + kanji + NI + "b" + NO + " " + NI + "c" + END, kanji + "b c"},
      {"no run opens after a line break", "x\ry z", {}, "<b>x</b><br />y z",
       KI + NI + "x" + NO + KO + NL + KI + "y" + " " + NI + "z" + END, "x\ny z"},
      {"link after a line break", "a\rb", {{2, 1, 5}}, "<b>a</b><br />" + Href(0x20000005) + "b</a>",
       KI + NI + "a" + NO + KO + NL + KI + LI + "b" + LO(2, 5) + END, "a\n\nb\n"},
      {"adjacent links", "xyzw", {{0, 2, 1}, {2, 2, 2}},
       "<b>" + Href(0x20000001) + "xy</a>" + Href(0x20000002) + "zw</a>",
       KI + NI + LI + "xy" + LO(2, 1) + LI + "zw" + LO(2, 2) + END, "\nxy\n\nzw\n"},
      {"a link inside an ASCII run leaves the run", "abc", {{1, 1, 3}},
       "<b>a" + Href(0x20000003) + "b</a>c", KI + NI + "a" + LI + "b" + LO(2, 3) + "c" + END,
       "a\nb\nc"},
      {"a misaligned link and every later one are not taken", kanji + "bc", {{1, 1, 1}, {2, 1, 2}},
       "<b>" + kanji + "bc", KI + kanji + NI + "bc" + END, kanji + "bc"},
      {"a link on a CR is not taken", "a\rb", {{1, 1, 1}}, "<b>a</b><br />b",
       KI + NI + "a" + NO + KO + NL + KI + "b" + END, "a\nb"},
      {"a link inside an earlier one is not taken", "abcd", {{0, 3, 1}, {1, 1, 2}},
       "<b>" + Href(0x20000001) + "abc</a>d", KI + NI + LI + "abc" + LO(2, 1) + "d" + END,
       "\nabc\nd"},
      {"an anchor stops at the record's end", "abc", {{1, 100, 2}},
       "<b>a" + Href(0x20000002) + "bc</a>", KI + NI + "a" + LI + "bc" + LO(2, 2) + END,
       "a\nbc\n"},
      {"a zero byte ends the text", std::string("ab\0cd\rx", 7), {{3, 2, 1}}, "<b>ab",
       KI + NI + "ab" + END, "ab"},
      {"record text is escaped for HTML", "R&D <x> \"q\"", {},
       "<b>R&amp;D &lt;x&gt; &quot;q&quot;",
       KI + NI + "R&D" + NO + " " + NI + "<x>" + NO + " " + NI + "\"q\"" + END,
       "R&D <x> \"q\""},
      {"an untested second byte is escaped too", "\x81<", {}, "<b>\x81&lt;", KI + "\x81<" + END,
       "\x81<"},
      {"a lead byte at the end stands alone", "a\x88", {}, "<b>a\x88", KI + NI + "a\x88" + END,
       "a\x88"},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh strings for each case, because the renderings append to what they are given.
    std::string html, plain;
    EdicRecordToHtml(ByteView(c.record), c.links, 2, 42, html);
    EdicRecordToPlain(ByteView(c.record), c.links, plain);
    EXPECT_EQ(html, c.html);
    EXPECT_EQ(Escape(c), c.escape);
    EXPECT_EQ(plain, c.plain);
  }
}

// Sweeping the capacity from 0 to 79 makes the space run out at different points of the text,
// within words as well as around marks.
TEST(EdicRecordWalk, EscapeTextKeepsToItsCapacity) {
  const std::string record = "long line of text\rand more text\rand more";
  for (size_t capacity = 0; capacity < 80; ++capacity) {
    // Eight guard bytes follow the capacity the writer is told about. Their value 0x7F does not
    // occur in the record, so a text byte written past the limit is noticed.
    std::vector<char> buffer(capacity + 8, '\x7F');
    EscapeTextWriter w(buffer.data(), capacity);
    EdicRecordToEscapeText(ByteView(record), {}, 2, w);
    const size_t used = w.Finish();
    ASSERT_LE(used, capacity);
    for (size_t i = capacity; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], '\x7F') << capacity;
    // END takes two bytes, so a smaller capacity cannot hold it; from two upwards the text must
    // still close with it, however much was dropped.
    if (capacity >= 2) {
      EXPECT_EQ(std::string(buffer.data() + used - 2, 2), END);
    }
  }
}

// Block words: 0 descriptor offset, 4 link offset, 5 link bytes (absolute).
std::string Block(uint32_t base, uint32_t descriptorAt, uint32_t linksAt, uint32_t linkBytes,
                  size_t size) {
  std::string b(size, '\0');
  auto put = [&b](size_t at, uint32_t v) {
    // Low byte first; bytes that would fall past the block's end are dropped.
    for (int i = 0; i < 4 && at + i < b.size(); ++i) b[at + i] = static_cast<char>(v >> (8 * i));
  };
  put(0, descriptorAt);
  put(16, linksAt);
  put(20, linkBytes);
  // The descriptor is written only when all 32 bytes fit. Otherwise the block carries just the
  // offset that points outside, which the parser has to refuse.
  if (descriptorAt >= base && descriptorAt - base + 32 <= size) {
    put(descriptorAt - base, 1000);      // data offset
    put(descriptorAt - base + 8, 77);    // data length
    put(descriptorAt - base + 16, 5);    // aux 1
    put(descriptorAt - base + 28, 6);    // aux 2
  }
  // Only whole records that fit are written, so the huge byte length ends the loop after two
  // records in its 96-byte block instead of running on.
  for (uint32_t i = 0; linksAt >= base && i < linkBytes / 20 && linksAt - base + 20 * (i + 1) <= size;
       ++i) {
    put(linksAt - base + 20 * i, 10 * i);
    put(linksAt - base + 20 * i + 4, 3);
    put(linksAt - base + 20 * i + 12, 100 + i);
  }
  return b;
}

TEST(EdicItemBlock, ReadsDescriptorAndLinksInsideTheBlockOnly) {
  struct Case {
    const char* name;
    std::string block;
    bool ok;
    size_t links;
  };
  // Well above the block sizes used here, so an absolute offset taken as a block position without
  // subtracting it would land outside the block.
  const uint32_t o = 5000;  // the block's own file offset
  // The usual layout is six words in bytes 0-23, the descriptor in 24-55 and the links from 56. A
  // length of 45 bytes gives 45 / 20 = 2 records, and the 5 bytes left over are ignored. With no
  // link bytes the link offset is not checked, so 0 is accepted although it lies before the block.
  const std::vector<Case> cases = {
      {"two whole links of 45 bytes", Block(o, o + 24, o + 56, 45, 56 + 45), true, 2},
      {"no link bytes", Block(o, o + 24, 0, 0, 56), true, 0},
      {"descriptor before the block", Block(o, o - 8, o + 56, 0, 56), false, 0},
      {"descriptor past the block", Block(o, o + 40, o + 56, 0, 56), false, 0},
      {"links before the block", Block(o, o + 24, o - 20, 20, 96), false, 0},
      {"links past the block", Block(o, o + 24, o + 56, 40, 56 + 20), false, 0},
      {"huge link bytes", Block(o, o + 24, o + 56, 0xFFFFFFF0u, 56 + 40), false, 0},
      {"block too short for its words", std::string(20, '\0'), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    E_DIC_INF_ITEM item;
    // A marker unlike both the default 0 and the 1000 that Block writes, so a refused block that
    // still changed the item would show.
    item.dataOffset = 9;
    EXPECT_EQ(ParseEdicItemBlock(ByteView(c.block), o, item), c.ok);
    EXPECT_EQ(item.links.size(), c.links);
    if (!c.ok) {
      EXPECT_EQ(item.dataOffset, 9u);  // left as it was
    }
  }
  E_DIC_INF_ITEM item;
  const std::string b = Block(o, o + 24, o + 56, 40, 96);
  ASSERT_TRUE(ParseEdicItemBlock(ByteView(b), o, item));
  EXPECT_EQ(item.dataOffset, 1000u);
  EXPECT_EQ(item.dataLength, 77u);
  EXPECT_EQ(item.auxWord1, 5u);
  EXPECT_EQ(item.auxWord2, 6u);
  // Must stop the test on failure, since the lines below index the second link.
  ASSERT_EQ(item.links.size(), 2u);
  EXPECT_EQ(item.links[1].offset, 10u);
  EXPECT_EQ(item.links[1].length, 3u);
  EXPECT_EQ(item.links[1].target, 101u);
}

TEST(EdicIndexWords, ListTextCuts) {
  struct Case {
    std::string field, text;
  };
  // The length that decides the cut includes trailing zero bytes: seven letters and five zeros
  // make 12 bytes, so four go and the text ends at the first zero. For the empty field the cut of
  // 1 is limited to the field's size.
  const std::vector<Case> cases = {
      {ToSjis("0001／abc") + std::string(5, '\0'), "abc"},
      {std::string("abcdefg") + std::string(5, '\0'), "efg"},  // no ／: four bytes go
      {"abc", "bc"},                                            // 3 bytes: one byte goes
      {"abcd", "bcd"},                                          // 4 bytes: one byte goes
      {"", ""},
      {ToSjis("ab／cd／ef"), ToSjis("cd／ef")},                 // the first ／ cuts
      {ToSjis("xx／"), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(EdicListText(c.field), c.text) << c.field;
}

TEST(EdicIndexWords, LineChoiceAndParts) {
  struct Case {
    const char* name;
    std::string list;
    std::string entry;
    std::vector<std::string> words;
  };
  const std::string lb = ToSjis("［"), rb = ToSjis("］"), kana = ToSjis("かな");
  // Bytes 0-48 are 'a' and byte 49 is the lead byte 0x88, so a comparison of 50 bytes would end in
  // half a character and is shortened to 49.
  const std::string long60 = std::string(49, 'a') + "\x88\x9F" + std::string(9, 'b');
  // The second line is used only when it begins with the list text and the first does not; an
  // empty list text begins both, so the first line is kept, even when it is empty. The second line
  // is split at brackets only, which is why "abc//d" stays whole there.
  const std::vector<Case> cases = {
      {"split at //", "abc", "abc//def\rzzz", {"abc", "def"}},
      {"equal parts give one word", "abc", "abc//abc", {"abc"}},
      {"empty first part", "abc", "//def", {"def"}},
      {"empty second part", "abc", "abc//", {"abc"}},
      {"only the first // splits", "a", "a//b//c", {"a", "b//c"}},
      {"second line in brackets", "abc", "xyz\rabc" + lb + kana + rb + "123", {"abc", kana}},
      {"second line alone", "abc", "xyz\rabc", {"abc"}},
      {"bracket without its end", "abc", "xyz\rabc" + lb + kana, {"abc", kana}},
      {"line ending in a bracket", "abc", "xyz\rabc" + lb, {"abc"}},
      {"neither line begins with it", "abc", "xyz//w\rqqq", {"xyz", "w"}},
      {"<ST takes the first line", "<ST,2>abc", "xyz//w\r<ST,2>abc", {"xyz", "w"}},
      {"<SUB> takes the first line", "a<SUB>b", "xyz\ra<SUB>b", {"xyz"}},
      {"no CR: the second line is empty", "abc", "zzz//y", {"zzz", "y"}},
      {"a leading CR leaves the first line empty", "abc", "\rabc//d", {"abc//d"}},
      {"a leading CR and an empty list text", "", "\rabc", {}},
      {"the first 49 bytes when byte 49 leads", long60, "x\r" + long60.substr(0, 49) + "zz",
       {long60.substr(0, 49) + "zz"}},
      {"the first 50 bytes otherwise", std::string(60, 'a'), "x\r" + std::string(49, 'a') + "q",
       {"x"}},
      {"a zero byte ends the bracket scan", "ab", std::string("x\rab\0cd", 7), {"ab"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> words;
    EdicIndexWords(c.list, c.entry, words);
    // Compares order as well as content: the part before the separator comes first.
    EXPECT_EQ(words, c.words);
  }
}

}  // namespace
