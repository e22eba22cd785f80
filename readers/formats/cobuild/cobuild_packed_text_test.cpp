#include "readers/formats/cobuild/cobuild_packed_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/fixtures/cobuild_fixture.h"

namespace {

using cobuild::DecodePackedText;
using cobuild::PackedTextResult;
namespace fx = fixtures::cobuild;

std::string Hex(std::string_view bytes) {
  std::string out;
  char b[4];
  for (const char c : bytes) {
    std::snprintf(b, sizeof b, "%02X ", static_cast<uint8_t>(c));
    out += b;
  }
  return out;
}

PackedTextResult Decode(std::string_view packed, std::string& out) {
  return DecodePackedText(ByteView(packed), out);
}

std::string DecodeText(std::string_view packed) {
  std::string out;
  Decode(packed, out);
  return out;
}

TEST(CobuildPackedText, WorkedExamples) {
  struct Case {
    std::string packed;
    std::string text;
    size_t bytes;
  } cases[] = {
      {std::string("\x0C\x15\x00", 3), "cat", 3},
      {std::string("\x0C\x15\x05\x00", 4), "cate", 4},
      {std::string("\xA4\x50\x00", 3), "\xE9", 3},
      {std::string("\x00", 1), "", 1},
      // Code 63 skips three bytes ("[*] "), then "a" and the end.
      {fx::PackedWriter().Skipped("xyz").Code(1).End(), "[*] a", 6},
  };
  for (const Case& c : cases) {
    std::string out = "old";
    const PackedTextResult r = Decode(c.packed, out);
    EXPECT_EQ(out, c.text) << Hex(c.packed);
    EXPECT_EQ(r.bytes, c.bytes) << Hex(c.packed);
    EXPECT_TRUE(r.complete);
  }
  // The packer of the fixtures gives the same bytes.
  EXPECT_EQ(fx::PackText("cat"), std::string("\x0C\x15\x00", 3));
  EXPECT_EQ(fx::PackText("cate"), std::string("\x0C\x15\x05\x00", 4));
  EXPECT_EQ(fx::PackText("\xE9"), std::string("\xA4\x50\x00", 3));
}

TEST(CobuildPackedText, EndCodeInEachPositionOfATriple) {
  // Strings of one to eight groups: the end code is their last group.
  const size_t expected[] = {1, 2, 3, 3, 4, 5, 6, 6};
  for (size_t groups = 1; groups <= 8; ++groups) {
    fx::PackedWriter w;
    for (size_t i = 1; i < groups; ++i) w.Code(1);
    std::string packed = w.End() + "\xFF\xFF\xFF";  // what follows is not read
    std::string out;
    const PackedTextResult r = Decode(packed, out);
    EXPECT_EQ(r.bytes, expected[groups - 1]) << groups;
    EXPECT_EQ(out, std::string(groups - 1, 'a'));
  }
}

TEST(CobuildPackedText, EveryCodeClass) {
  struct Case {
    std::vector<std::pair<int, int>> codes;  // code, operand (-1: none)
    std::string text;
  } cases[] = {
      {{{1, -1}, {26, -1}, {27, -1}, {31, -1}}, "az04"},
      {{{32, -1}, {33, -1}, {34, -1}, {35, -1}, {36, -1}, {37, -1}, {38, -1}}, " .<>,;-"},
      {{{39, -1}}, "?"},
      // Code 61: the letter table; never capitals from codes 1-31.
      {{{61, 32}, {61, 57}, {61, 58}, {61, 62}, {61, 63}, {61, 1}}, "AZ59!a"},
      {{{61, 0}}, "\x7F"},
      // Code 62: the symbol table, tab and line feed at 43 and 44.
      {{{62, 1}, {62, 15}, {62, 16}, {62, 25}, {62, 26}, {62, 32}, {62, 33}, {62, 38}},
       "!/09:@[`"},
      {{{62, 39}, {62, 42}, {62, 43}, {62, 44}, {62, 0}}, "{~\t\n\x7F"},
      {{{62, 45}, {62, 63}}, "??"},
      // Accents: the listed letters, a question mark for any other.
      {{{40, 1}, {40, 5}, {40, 9}}, "\xE0\xE8?"},
      {{{41, 5}, {41, 1}}, "\xE9?"},
      {{{42, 1}, {42, 5}, {42, 9}, {42, 15}, {42, 21}}, "\xE2\xEA\xEE\xF4?"},
      {{{43, 1}, {43, 14}, {43, 15}, {43, 5}}, "\xE3\xF1\xF5?"},
      {{{44, 5}, {44, 9}, {44, 15}, {44, 21}, {44, 1}}, "\xEB\xEF\xF6\xFC?"},
      {{{49, 3}, {49, 4}}, "\xE7?"},
      {{{50, 0}, {50, 63}, {51, 0}, {51, 17}}, "\xF8\xF8\x9C\x9C"},
      {{{47, 0}, {47, 5}}, "??"},
      // Escapes without a rule leave marks.
      {{{45, 1}, {46, 1}, {48, 1}, {53, 1}, {54, 1}}, "[?3][?3][?3][?3][?3]"},
      {{{52, 1}}, "[?]"},
      {{{55, 1}, {56, 1}, {57, 1}, {58, 1}, {60, 1}}, "?????"},
      // Special symbols by the letter of the operand; others "[?1]".
      {{{59, 4}, {59, 9}, {59, 10}, {59, 11}, {59, 12}, {59, 13}, {59, 14}},
       "\x86\xB4\x93\x94\x95\x96\x97"},
      {{{59, 15}, {59, 18}, {59, 19}, {59, 24}, {59, 28}, {59, 29}, {59, 30}},
       "\x99\xA2\xA3\xA9\xAE\xB0\xB1"},
      {{{59, 31}, {59, 32}, {59, 35}, {59, 36}, {59, 40}, {59, 43}, {59, 44}},
       "\xB2\xB3\xB7\xB9\xBD\xD7\xF7"},
      {{{59, 1}}, "[?1]"},
      {{{59, 63}}, "[?1]"},
  };
  for (const Case& c : cases) {
    fx::PackedWriter w;
    for (const auto& [code, operand] : c.codes) {
      if (operand < 0) {
        w.Code(static_cast<unsigned>(code));
      } else {
        w.Escape(static_cast<unsigned>(code), static_cast<unsigned>(operand));
      }
    }
    EXPECT_EQ(DecodeText(w.End()), c.text) << c.codes.front().first;
  }
}

TEST(CobuildPackedText, SkipKeepsLaterGroupsAlignedInEveryPosition) {
  // Code 63 at each of the four places of a triple.
  for (size_t lead = 0; lead < 4; ++lead) {
    fx::PackedWriter w;
    for (size_t i = 0; i < lead; ++i) w.Code(2);
    const std::string packed = w.Skipped("\xFF\x00\xFF").Code(3).Code(4).End();
    std::string out;
    const PackedTextResult r = Decode(packed + "\xFF", out);
    EXPECT_EQ(out, std::string(lead, 'b') + "[*] cd") << lead;
    EXPECT_EQ(r.bytes, packed.size()) << lead;
    // groups: lead + 2 + 4 (skipped) + 2 + end
    EXPECT_EQ(r.bytes, ((lead + 9) * 6 + 7) / 8) << lead;
  }
}

TEST(CobuildPackedText, StringsFollowEachOther) {
  const std::string first = fx::PackText("bank");
  const std::string second = fx::PackText("money");
  const std::string both = first + second;
  std::string out;
  const PackedTextResult r = Decode(both, out);
  EXPECT_EQ(out, "bank");
  ASSERT_EQ(r.bytes, first.size());
  EXPECT_EQ(DecodeText(both.substr(r.bytes)), "money");
}

TEST(CobuildPackedText, StopsAtTheEndItIsGiven) {
  // Every cut of strings that end inside a plain code, an escape and a skip.
  const std::string strings[] = {
      fx::PackText("Cobuild dictionary"),
      fx::PackedWriter().Code(1).Escape(41, 5).Code(2).End(),
      fx::PackedWriter().Code(1).Skipped("abc").Code(2).End(),
  };
  for (const std::string& s : strings) {
    for (size_t cut = 0; cut < s.size(); ++cut) {
      // A copy of exactly `cut` bytes, so that the sanitizer sees any read past it.
      std::vector<uint8_t> bytes(s.begin(), s.begin() + static_cast<long>(cut));
      std::string out;
      const PackedTextResult r = DecodePackedText(ByteView(bytes.data(), bytes.size()), out);
      EXPECT_FALSE(r.complete) << cut;
      EXPECT_EQ(r.bytes, cut);
    }
  }
  std::string out = "x";
  EXPECT_FALSE(DecodePackedText(ByteView(), out).complete);
  EXPECT_EQ(out, "");
}

TEST(CobuildPackedText, RandomEncodableTextRoundTrips) {
  const std::vector<uint8_t> alphabet = fx::EncodableBytes();
  ASSERT_EQ(alphabet.size(), 136u);  // 98 plain, 17 accented letters, 21 symbols
  std::mt19937 random(24);
  for (int n = 0; n < 2000; ++n) {
    std::string text(random() % 40, '\0');
    for (char& c : text) c = static_cast<char>(alphabet[random() % alphabet.size()]);
    const std::string packed = fx::PackText(text);
    std::string out;
    const PackedTextResult r = Decode(packed, out);
    ASSERT_EQ(out, text);
    ASSERT_EQ(r.bytes, packed.size());
    ASSERT_TRUE(r.complete);
  }
}

}  // namespace
