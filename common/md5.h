// MD5 digest as upper-case hexadecimal. Dictionary codes (content
// fingerprints, text user dictionary IDs) are stored in users' files, so the
// digest keeps one historical quirk: in the last partial block, every byte
// from the first zero byte on counts as zero. Input without a zero byte in
// its last length % 64 bytes gets the plain RFC 1321 digest.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The four auxiliary functions of RFC 1321.
constexpr uint32_t Md5F(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
constexpr uint32_t Md5G(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }
constexpr uint32_t Md5H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
constexpr uint32_t Md5I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

// One RFC 1321 step: a = b + ((a + f + x + ac) rotated left by s).
constexpr void Md5Step(uint32_t& a, uint32_t b, uint32_t f, uint32_t x, uint32_t s,
                       uint32_t ac) {
  a += f + x + ac;
  a = (a << s) | (a >> ((32 - s) & 31));
  a += b;
}
constexpr void Md5FF(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x,
                     uint32_t s, uint32_t ac) {
  Md5Step(a, b, Md5F(b, c, d), x, s, ac);
}
constexpr void Md5GG(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x,
                     uint32_t s, uint32_t ac) {
  Md5Step(a, b, Md5G(b, c, d), x, s, ac);
}
constexpr void Md5HH(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x,
                     uint32_t s, uint32_t ac) {
  Md5Step(a, b, Md5H(b, c, d), x, s, ac);
}
constexpr void Md5II(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x,
                     uint32_t s, uint32_t ac) {
  Md5Step(a, b, Md5I(b, c, d), x, s, ac);
}

// One block transformation: the 64 bytes as sixteen little-endian words,
// four rounds, results added to the state words.
void Md5Transform(const unsigned char block[64], uint32_t& a, uint32_t& b, uint32_t& c,
                  uint32_t& d);

// Writes the 32 upper-case hex digits and a terminating zero into `out`
// (at least 33 bytes). `length` must be below 2^31. Returns 32.
int Md5HexDigest(const unsigned char* data, uint32_t length, char* out);

// Convenience form over a byte string (same digest, same quirk).
std::string Md5HexDigest(std::string_view data);
