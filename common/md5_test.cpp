#include "common/md5.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace std::string_literals;

// n bytes of a fixed pattern with zero bytes in it (at 0 and every 256th).
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 37) & 0xFF);
  return s;
}

std::string Repeat(const std::string& s, int times) {
  std::string r;
  for (int i = 0; i < times; ++i) r += s;
  return r;
}

struct DigestCase {
  const char* name;
  std::string input;
  const char* expected;  // reference MD5 of the input as the digest must treat it
};

TEST(Md5HexDigest, MatchesReferenceDigests) {
  const DigestCase cases[] = {
      // Reference suite values; no zero bytes, so the plain digest.
      {"empty", "", "D41D8CD98F00B204E9800998ECF8427E"},
      {"abc", "abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"80 digits (two blocks)", Repeat("1234567890", 8), "57EDF4A22BE3C955AC49DA2E2107B67A"},
      // Tail of 55 bytes fits one final block, 56 needs two.
      {"55 bytes", std::string(55, 'a'), "EF1772B6DFF9A122358552954AD0DF65"},
      {"56 bytes", std::string(56, 'a'), "3B0C8AC703F828B04C6C197006D17218"},
      // Zero bytes in full blocks are plain data.
      {"one full block with zeros", Pattern(64), "E9621717BB98894E3CF92EE5E5B66C19"},
      {"65th byte zero", Pattern(64) + "\0"s, "CD13CD32C06777A29FF890FD1EA876D0"},
      // In the last partial block, bytes after the first zero count as zero:
      // expected = plain digest of the input with those bytes zeroed.
      {"a NUL b", "a\0b"s, "1CA9B145BFB1C624688069C2EC25BAC2"},            // = MD5("a\0\0")
      {"66 bytes, 65th zero", Pattern(64) + "\0\x7F"s,
       "848F2C3BE1CE12A6317C51A0C3B4BB62"},                                 // = MD5(P64 "\0\0")
      {"56-byte tail cut by zero", Pattern(64) + "xyz\0"s + std::string(52, 'q'),
       "711CD64EC2E221283DC0318A9EAB9E5C"},  // = MD5(P64 "xyz" + 53 zeros)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char out[40];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(Md5HexDigest(reinterpret_cast<const unsigned char*>(c.input.data()),
                           static_cast<uint32_t>(c.input.size()), out),
              32);
    EXPECT_EQ(out[32], '\0');
    EXPECT_EQ(out[33], '#') << "writes exactly 33 bytes";
    EXPECT_EQ(std::string(out), c.expected);
    EXPECT_EQ(Md5HexDigest(c.input), c.expected);
  }
}

TEST(Md5HexDigest, QuirkDiffersFromPlainDigest) {
  // Guards against "fixing" the digest: these plain RFC values must NOT come out.
  EXPECT_NE(Md5HexDigest("a\0b"s), "70350F6027BCE3713F6B76473084309B");
  EXPECT_NE(Md5HexDigest(Pattern(64) + "\0\x7F"s), "542C86054C58EFFDE22942CF2609898C");
}

TEST(Md5Transform, OneBlockFromInitialState) {
  // The padded block of "abc" transformed once gives the digest's state words.
  unsigned char block[64] = {'a', 'b', 'c', 0x80};
  block[56] = 24;  // bit length
  uint32_t a = 0x67452301, b = 0xefcdab89, c = 0x98badcfe, d = 0x10325476;
  Md5Transform(block, a, b, c, d);
  EXPECT_EQ(a, 0x98500190u);
  EXPECT_EQ(b, 0xb04fd23cu);
  EXPECT_EQ(c, 0x7d3f96d6u);
  EXPECT_EQ(d, 0x727fe128u);
}

}  // namespace
