// The item element stream and the keyword words of E-DIC 2 items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/encoding.h"
#include "readers/formats/edic2/edic2_reader.h"
#include "tests/fixtures/edic2_fixture.h"

namespace {

using Elements = std::vector<EDIC2_ITEM_ELEMENT>;
using Row = std::pair<int, std::string>;  // kind, text

// The 21-byte header: markers, 2 bytes, key, 3 bytes, code.
std::string Header(std::string_view key = "KEY45678901", std::string_view code = "000") {
  // The explicit lengths in these tests keep zero bytes in the strings. Key and code are not
  // padded here: 4 + 11 + 3 + 3 gives 21 bytes, so a key of another length would shift the code.
  return std::string("\x0B\x09\xAA\xBB", 4) + std::string(key) + "xyz" + std::string(code);
}

// Leaves out the attribute, which a test below checks by itself, and by default the two header
// elements (kinds 16 and 17).
std::vector<Row> Rows(const Elements& elements, bool withHeader = false) {
  std::vector<Row> rows;
  for (const EDIC2_ITEM_ELEMENT& e : elements) {
    if (!withHeader && (e.kind == 16 || e.kind == 17)) continue;
    rows.emplace_back(e.kind, e.text);
  }
  return rows;
}

// A false result does not imply an untouched list: a body that goes wrong behind a good header
// still leaves the elements read before it.
bool Parse(const std::string& body, Elements& out) {
  return CVREDIC2::ParseItemElements(reinterpret_cast<const uint8_t*>(body.data()),
                                     static_cast<uint32_t>(body.size()), out);
}

// The length is the number of leading one bits: 0xE3 is 11100011, so 3. No leading one means a
// single byte; exactly one marks a continuation byte, and seven or eight begin nothing, so these
// give -1.
TEST(Edic2Utf8SequenceLength, ByLeadingOneBits) {
  const std::vector<std::pair<uint8_t, int>> cases = {
      {0x00, 1}, {0x41, 1}, {0x7F, 1}, {0x80, -1}, {0x81, -1}, {0xBF, -1}, {0xC0, 2}, {0xC1, 2}, {0xDF, 2},
      {0xE3, 3}, {0xEF, 3}, {0xF0, 4}, {0xF7, 4}, {0xF8, 5}, {0xFB, 5}, {0xFC, 6}, {0xFD, 6}, {0xFE, -1},
      {0xFF, -1},
  };
  // The cast prints the lead byte as a number instead of a raw character.
  for (const auto& [lead, length] : cases) EXPECT_EQ(Utf8SequenceLength(lead), length) << int(lead);
}

// A record is kind, attribute, count, then text. The count is in characters, not bytes: 3 covers
// the nine bytes of kana3. A kind of 0 ends the stream.
TEST(Edic2ParseItemElements, HeaderElementsAndRecords) {
  const std::string kana3 = "あいう";  // three 3-byte characters
  struct Case {
    const char* name;
    std::string stream;  // behind the header
    bool ok;
    std::vector<Row> rows;
  };
  // A count byte of 0x80 is multiplied by the byte behind it, 128 x 2 = 256, more than the 150
  // characters present. The text must therefore end at the 0x02, which is then read as the next
  // record's kind.
  const std::string chars150(150, 'x');
  // Some literals are split because a hex escape takes in every hex digit behind it: "\x01" "a"
  // written as one would be the single byte 0x1A.
  const std::vector<Case> cases = {
      {"header only", "", true, {}},
      {"end at once", std::string("\0\0\x03\x01z", 5), true, {}},
      {"three 3-byte characters, next record behind them",
       std::string("\x03\x00\x03", 3) + kana3 + std::string("\x04\x00\x01Q\0\0", 6), true, {{3, kana3}, {4, "Q"}}},
      {"count 0x80 x 2 stops after 150 at a control byte",
       std::string("\x0B\x00\x80\x02", 4) + chars150 + std::string("\x02\x00\x01h", 4), true,
       {{11, chars150}, {2, "h"}}},
      {"count 5 with 2 characters", std::string("\x03\x00\x05", 3) + "ab" + std::string("\x04\x00\x01t", 4), true,
       {{3, "ab"}, {4, "t"}}},
      {"count 0 gives no element", std::string("\x03\x07\x00\x04\x00\x01t", 7), true, {{4, "t"}}},
      {"first text byte below 0x20 gives no element", std::string("\x03\x00\x04\x04\x00\x01t", 7), true, {{4, "t"}}},
      {"kinds 1 and 200 kept", std::string("\x01\x00\x01" "a" "\xC8\x00\x01" "b", 8), true, {{1, "a"}, {200, "b"}}},
      {"a continuation byte begins no character", std::string("\x04\x00\x01t\x03\x00\x02" "a\x81", 9), false,
       {{4, "t"}}},
      {"cut inside a character keeps what came before", std::string("\x03\x00\x05" "ab\xE3\x81", 7), true,
       {{3, "ab"}}},
      {"cut inside a record", std::string("\x03\x00", 2), true, {}},
      {"cut before the multiplier", std::string("\x04\x00\x01t\x03\x00\x90", 7), true, {{4, "t"}}},
      {"body ends inside a text", std::string("\x03\x00\x09" "abc", 6), true, {{3, "abc"}}},
  };
  for (const Case& c : cases) {
    Elements out;
    EXPECT_EQ(Parse(Header() + c.stream, out), c.ok) << c.name;
    EXPECT_EQ(Rows(out), c.rows) << c.name;
    // Must be an ASSERT, since the lines below index the first two elements.
    ASSERT_GE(out.size(), 2u) << c.name;
    // The key has to come before the code: MakeIndex remembers the key and writes it to base.map
    // when it meets the main code.
    EXPECT_EQ(out[0].kind, 16);
    EXPECT_EQ(out[0].text, "KEY45678901");
    EXPECT_EQ(out[1].kind, 17);
    EXPECT_EQ(out[1].text, "000");
  }
}

TEST(Edic2ParseItemElements, AttributeAndRawHeaderBytes) {
  Elements out;
  // Zeros and control bytes end a record's text but not the header fields, which are taken at
  // their fixed lengths.
  const std::string key("K\0EY\0\0\0\0\0\0\0", 11);
  ASSERT_TRUE(Parse(Header(key, std::string("0\x01" "9", 3)) + std::string("\x03\x2A\x01z", 4), out));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].text, key);
  EXPECT_EQ(out[1].text, std::string("0\x01" "9", 3));
  EXPECT_EQ(out[2].attribute, 0x2A);
}

TEST(Edic2ParseItemElements, RefusedBodiesLeaveTheListAlone) {
  // These are either shorter than 21 bytes or lack 0x0B 0x09 at the start.
  const std::vector<std::string> refused = {
      "", "\x0B", std::string("\x09\x0B", 2) + Header().substr(2), Header().substr(0, 20),
      std::string("\x0B\x08", 2) + Header().substr(2),
  };
  for (const std::string& body : refused) {
    Elements out = {{5, 0, "kept"}};
    EXPECT_FALSE(Parse(body, out)) << body.size();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].text, "kept");
  }
  // An accepted body replaces the list; appending would give three elements here.
  Elements out = {{5, 0, "gone"}};
  EXPECT_TRUE(Parse(Header(), out));  // exactly 21 bytes
  EXPECT_EQ(out.size(), 2u);
}

TEST(Edic2ParseItemElements, FixtureBodiesReadBack) {
  // The generator's own encoding of counts: 300 characters as c x m.
  const std::string long300(300, 'L');
  // 300 does not fit in one count byte, so this record needs the multiplier. The short key comes
  // back filled with zeros to 11 bytes.
  const fixtures::Edic2Item item{.key = "ABC",
                                 .code = "002",
                                 .records = {{.kind = 2, .text = "head"}, {.kind = 11, .text = long300}}};
  Elements out;
  ASSERT_TRUE(Parse(fixtures::Edic2Body(item), out));
  EXPECT_EQ(Rows(out, true), (std::vector<Row>{{16, std::string("ABC\0\0\0\0\0\0\0\0", 11)},
                                                {17, "002"},
                                                {2, "head"},
                                                {11, long300}}));
}

// --- keywords -----------------------------------------------------------------

std::vector<std::string> Keywords(const std::string& text) {
  // Order and duplicates are kept, so the cases below fix the order too; MakeIndex sorts later.
  std::vector<std::u16string> words;
  CVREDIC2::CollectKeywords(text, words);
  std::vector<std::string> out;
  for (const auto& w : words) out.push_back(WideToUtf8(w));
  return out;
}

TEST(Edic2CollectKeywords, Words) {
  // In "a, , b" the second comma directly follows a separator, so it is taken as a word character,
  // and NormalizeKey then reduces that word to nothing. In "ab日cd" the kanji discards "ab" but
  // gathering goes on with "cd".
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"Hello, world!", {"HELLO", "WORLD"}},
      {"naïve", {"NAÏVE", "NAIVE"}},
      {"(1) apple", {"APPLE"}},
      {"a, , b", {"A", "B"}},
      {"word日本語", {}},
      {"日本語 word", {"WORD"}},
      {"ab日cd", {"CD"}},
      {"'quoted'", {"QUOTED"}},
      {"('x')", {"X"}},
      {"x(y)z", {"XYZ"}},
      {"rock'n'roll", {"ROCK'N'ROLL"}},
      {"a//b", {"A", "B"}},
      {"a/b", {"A", "B"}},
      {"one<CR>two", {"ONE", "TWO"}},
      {"x | y / z; w? v", {"X", "Y", "Z", "W", "V"}},
      {"日本 語　本", {}},
      {"", {}},
      {std::string("ab\0cd", 5), {"AB"}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(Keywords(text), expected) << text;
}

TEST(Edic2NormalizeKey, PrefixesSuffixesAndParentheses) {
  // Each pass goes through the table once, in order. "(3)(2)(1)X" loses "(3)" in the first pass
  // and "(2)" in the second; "(1)" stays, and only its parentheses are then removed, giving "1X".
  // Likewise three spaces lose one per pass.
  const std::vector<std::pair<std::u16string, std::u16string>> cases = {
      {u"(1)(2)X", u"X"},
      {u"(3)(2)(1)X", u"1X"},
      {u"   X", u" X"},
      {u"X;,", u"X"},  // the second pass takes the ";"
      {u"X,;", u"X"},
      {u"¶※word]", u"word"},
      {u"(10)a", u"a"},
      {u"()", u""},
      {u"'a'", u"a"},
      {u"''", u""},
      {u"'", u""},
      {u"", u""},
  };
  for (const auto& [in, expected] : cases) {
    // NormalizeKey edits its argument, so it gets a copy. It returns the length left, and 0 makes
    // the keyword collector drop the word.
    std::u16string key = in;
    EXPECT_EQ(CVREDIC2::NormalizeKey(key), expected.size()) << WideToUtf8(in);
    EXPECT_EQ(key, expected) << WideToUtf8(in);
  }
}

}  // namespace
