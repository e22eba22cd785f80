// The LZHUF decoder against the fixture's own encoder: token streams whose
// output the format's description gives, the rebuild after 32454 symbols
// with its no-move branch, and damaged tables and blocks.
#include "readers/formats/hdh/hdh_lzhuf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/fixtures/hdh_book.h"

namespace {

using hdh_fixture::Lit;
using hdh_fixture::Match;
using hdh_fixture::Token;

HdhDecoderTables ReaderTables(const hdh_fixture::CxTables& t) {
  HdhDecoderTables out;
  out.positionCode = t.code;
  out.positionLength = t.length;
  std::memcpy(out.itemPreset.data(), t.itemPreset.data(), out.itemPreset.size());
  std::memcpy(out.picturePreset.data(), t.picturePreset.data(), out.picturePreset.size());
  return out;
}

std::string Decode(const std::string& packed, size_t outSize, const hdh_fixture::CxTables& t, HdhRing ring) {
  std::vector<uint8_t> out(outSize, 0);
  const HdhDecoderTables tables = ReaderTables(t);
  DecodeHdhBlock(ByteView(packed), out.data(), out.size(), tables, ring);
  return std::string(out.begin(), out.end());
}

std::vector<Token> Literals(std::string_view s) {
  std::vector<Token> t;
  for (char c : s) t.push_back(Lit(static_cast<uint8_t>(c)));
  return t;
}

TEST(HdhLzhuf, TokenStreams) {
  const hdh_fixture::CxTables t = hdh_fixture::MakeCxTables();
  struct Case {
    const char* name;
    std::vector<Token> tokens;
    HdhRing ring;
    size_t outSize;
    std::string expected;  // as the description gives it
  };
  auto plus = [](std::vector<Token> a, const std::vector<Token>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::string picture(t.picturePreset);
  const Case cases[] = {
      {"empty", {}, HdhRing::kItem, 0, ""},
      {"literals", Literals("abc"), HdhRing::kItem, 3, "abc"},
      // The first write is at 4036: position 611 reaches back to 3424, the
      // item preset's "<TOC>".
      {"item preset", {Match(611, 5)}, HdhRing::kItem, 5, "<TOC>"},
      {"spaces before the item preset", {Match(1000, 4)}, HdhRing::kItem, 4, "    "},
      // Position 4095 is the oldest byte: ring[r] itself, zero before it is
      // written in the item ring.
      {"position 4095", plus(Literals("xyz"), {Match(4095, 3)}), HdhRing::kItem, 6, std::string("xyz\0\0\0", 6)},
      {"picture preset", {Match(4036 - 2556 - 1, 10)}, HdhRing::kPicture, 10, picture.substr(0, 10)},
      {"picture ring spaces", {Match(4095, 3)}, HdhRing::kPicture, 3, "   "},
      // A match may copy what it has just written.
      {"overlap", plus(Literals("ab"), {Match(1, 7)}), HdhRing::kItem, 9, "ababababa"},
      // A match of 60 with 10 bytes of room writes 10 and ends.
      {"cut at the output end", plus(Literals("q"), {Match(0, 60), Lit('z')}), HdhRing::kItem, 11,
       std::string(11, 'q')},
      // The output ends first; nothing is written past it.
      {"output smaller than the code", Literals("abcdef"), HdhRing::kItem, 4, "abcd"},
  };
  for (const Case& c : cases) {
    const std::string packed = hdh_fixture::PackTokens(c.tokens, static_cast<uint32_t>(c.outSize), t);
    const hdh_fixture::Ring ring = c.ring == HdhRing::kItem ? hdh_fixture::Ring::kItem : hdh_fixture::Ring::kPicture;
    EXPECT_EQ(Decode(packed, c.outSize, t, c.ring), c.expected) << c.name;
    EXPECT_EQ(hdh_fixture::Expand(c.tokens, t, ring).substr(0, c.outSize), c.expected) << c.name;
  }
  // A block of just its head decodes nothing.
  EXPECT_EQ(Decode(std::string(6, '\0'), 3, t, HdhRing::kItem), std::string(3, '\0'));
}

TEST(HdhLzhuf, GreedyTokensOfText) {
  const hdh_fixture::CxTables t = hdh_fixture::MakeCxTables();
  std::string text = "<TOC>toc</TOC><BODY><TITLE>abc</TITLE>";
  for (int i = 0; i < 300; ++i) text += "line " + std::to_string(i % 17) + " of the text\\n";
  const std::string packed = hdh_fixture::Pack(text, t, hdh_fixture::Ring::kItem);
  EXPECT_LT(packed.size(), text.size() / 3);
  EXPECT_EQ(Decode(packed, text.size(), t, HdhRing::kItem), text);
}

// Past 32454 symbols the root reaches 0x8000 and the tree is halved and
// rebuilt; skewed counts make the rebuild take its no-move branch, and the
// symbols after it decode as that tree codes them.
TEST(HdhLzhuf, RebuildWithTheNoMoveBranch) {
  const hdh_fixture::CxTables t = hdh_fixture::MakeCxTables();
  std::vector<Token> tokens;
  std::mt19937 random(7);
  for (int i = 0; i < 32454; ++i) {
    // Mostly one letter, a few others, an occasional match.
    const int roll = static_cast<int>(random() % 100);
    if (roll < 70) tokens.push_back(Lit('e'));
    else if (roll < 90) tokens.push_back(Lit(static_cast<uint8_t>('a' + random() % 4)));
    else if (roll < 97) tokens.push_back(Lit(static_cast<uint8_t>(random() % 256)));
    else tokens.push_back(Match(static_cast<uint16_t>(random() % 4096), static_cast<uint8_t>(3 + random() % 58)));
  }
  // After the rebuild: only symbols that still have a code.
  hdh_fixture::LzhufEncoder probe(t);
  for (const Token& tok : tokens) ASSERT_TRUE(probe.Put(tok));
  ASSERT_TRUE(probe.Put(Lit('e')));  // the update of this symbol rebuilds first
  tokens.push_back(Lit('e'));
  ASSERT_EQ(probe.rebuilds(), 1);
  EXPECT_GT(probe.noMoveJoins(), 0);
  int added = 0;
  for (int i = 0; added < 3000 && i < 100000; ++i) {
    const Token tok = i % 5 == 4 ? Match(static_cast<uint16_t>(random() % 4096), static_cast<uint8_t>(3 + random() % 58))
                                 : Lit(static_cast<uint8_t>(random() % 256));
    if (!probe.Codable(tok.match ? 253 + tok.length : tok.literal)) continue;
    ASSERT_TRUE(probe.Put(tok));
    tokens.push_back(tok);
    ++added;
  }
  const std::string expected = hdh_fixture::Expand(tokens, t, hdh_fixture::Ring::kItem);
  const std::string packed = hdh_fixture::PackTokens(tokens, static_cast<uint32_t>(expected.size()), t);
  EXPECT_EQ(Decode(packed, expected.size(), t, HdhRing::kItem), expected);
}

// Tables of a damaged "cx.dll": a code entry above 63 still names a place
// in the ring (positions are taken modulo 4096), and a length entry below
// 2 reads no further bits.
TEST(HdhLzhuf, DamagedTables) {
  const std::vector<Token> tokens = {Lit('a'), Lit('b'), Lit('c'), Match(2, 3), Match(70, 4), Lit('z'), Match(0, 5)};
  {
    hdh_fixture::CxTables t = hdh_fixture::MakeCxTables();
    for (uint8_t& c : t.code) c = static_cast<uint8_t>(c + 64 * (1 + c % 3));
    const std::string expected = hdh_fixture::Expand(tokens, hdh_fixture::MakeCxTables(), hdh_fixture::Ring::kItem);
    const std::string packed = hdh_fixture::PackTokens(tokens, static_cast<uint32_t>(expected.size()), t);
    EXPECT_EQ(Decode(packed, expected.size(), t, HdhRing::kItem), expected);
  }
  {
    hdh_fixture::CxTables t = hdh_fixture::MakeCxTables();
    for (int v = 0; v < 32; ++v) t.length[v] = static_cast<uint8_t>(v % 2);  // upper bits 0: lengths 0 and 1
    const std::string expected = hdh_fixture::Expand(tokens, t, hdh_fixture::Ring::kItem);
    const std::string packed = hdh_fixture::PackTokens(tokens, static_cast<uint32_t>(expected.size()), t);
    EXPECT_EQ(Decode(packed, expected.size(), t, HdhRing::kItem), expected);
  }
}

// Code cut short: decoding stops at the last whole symbol and never reads
// past the block (the sanitizer build checks the reads).
TEST(HdhLzhuf, CodeCutShort) {
  const hdh_fixture::CxTables t = hdh_fixture::MakeCxTables();
  std::string text;
  for (int i = 0; i < 200; ++i) text += static_cast<char>('A' + (i * 7) % 26);
  const std::string packed = hdh_fixture::Pack(text, t, hdh_fixture::Ring::kItem);
  for (size_t keep : {size_t{6}, size_t{7}, packed.size() / 2, packed.size() - 1}) {
    const std::string cut = packed.substr(0, keep);
    const std::string out = Decode(cut, text.size(), t, HdhRing::kItem);
    const size_t decoded = out.find_first_of('\0') == std::string::npos ? out.size() : out.find('\0');
    EXPECT_EQ(out.substr(0, decoded), text.substr(0, decoded)) << keep;
    EXPECT_EQ(out.substr(decoded), std::string(text.size() - decoded, '\0')) << keep;
    EXPECT_LT(decoded, text.size()) << keep;
  }
  // Random bytes as code and as tables: no fault, no write past the end.
  std::mt19937 random(3);
  for (int round = 0; round < 50; ++round) {
    hdh_fixture::CxTables damaged = t;
    for (uint8_t& c : damaged.code) c = static_cast<uint8_t>(random());
    for (uint8_t& l : damaged.length) l = static_cast<uint8_t>(random() % 12);
    std::string junk(6 + random() % 200, '\0');
    for (char& c : junk) c = static_cast<char>(random());
    Decode(junk, random() % 3000, damaged, round % 2 ? HdhRing::kItem : HdhRing::kPicture);
  }
}

}  // namespace
