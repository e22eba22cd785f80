/*
 * Computes an MD5 digest as 32 uppercase hex digits. The string overload wraps the buffer version,
 * which feeds 64-byte blocks in order through the transform. The four chaining words live in the
 * caller and carry the result from one block to the next, so nothing is shared between calls. The
 * digest equals standard MD5 unless the last partial block holds a zero byte before its end.
 */
#include "common/md5.h"

#include <cstring>

#include "common/byte_view.h"


// Mixes one block into the chaining words, which are read and updated in place. Each step depends
// on the register the step before it wrote, hence the rotating argument order; steps cannot be
// reordered.
void Md5Transform(const unsigned char block[64], uint32_t& a_, uint32_t& b_, uint32_t& c_,
                  uint32_t& d_) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadU32LE(block + 4 * i);
  uint32_t a = a_, b = b_, c = c_, d = d_;

  // Round 1
  Md5FF(a, b, c, d, x[0], 7, 0xd76aa478);
  Md5FF(d, a, b, c, x[1], 12, 0xe8c7b756);
  Md5FF(c, d, a, b, x[2], 17, 0x242070db);
  Md5FF(b, c, d, a, x[3], 22, 0xc1bdceee);
  Md5FF(a, b, c, d, x[4], 7, 0xf57c0faf);
  Md5FF(d, a, b, c, x[5], 12, 0x4787c62a);
  Md5FF(c, d, a, b, x[6], 17, 0xa8304613);
  Md5FF(b, c, d, a, x[7], 22, 0xfd469501);
  Md5FF(a, b, c, d, x[8], 7, 0x698098d8);
  Md5FF(d, a, b, c, x[9], 12, 0x8b44f7af);
  Md5FF(c, d, a, b, x[10], 17, 0xffff5bb1);
  Md5FF(b, c, d, a, x[11], 22, 0x895cd7be);
  Md5FF(a, b, c, d, x[12], 7, 0x6b901122);
  Md5FF(d, a, b, c, x[13], 12, 0xfd987193);
  Md5FF(c, d, a, b, x[14], 17, 0xa679438e);
  Md5FF(b, c, d, a, x[15], 22, 0x49b40821);

  // Round 2
  Md5GG(a, b, c, d, x[1], 5, 0xf61e2562);
  Md5GG(d, a, b, c, x[6], 9, 0xc040b340);
  Md5GG(c, d, a, b, x[11], 14, 0x265e5a51);
  Md5GG(b, c, d, a, x[0], 20, 0xe9b6c7aa);
  Md5GG(a, b, c, d, x[5], 5, 0xd62f105d);
  Md5GG(d, a, b, c, x[10], 9, 0x02441453);
  Md5GG(c, d, a, b, x[15], 14, 0xd8a1e681);
  Md5GG(b, c, d, a, x[4], 20, 0xe7d3fbc8);
  Md5GG(a, b, c, d, x[9], 5, 0x21e1cde6);
  Md5GG(d, a, b, c, x[14], 9, 0xc33707d6);
  Md5GG(c, d, a, b, x[3], 14, 0xf4d50d87);
  Md5GG(b, c, d, a, x[8], 20, 0x455a14ed);
  Md5GG(a, b, c, d, x[13], 5, 0xa9e3e905);
  Md5GG(d, a, b, c, x[2], 9, 0xfcefa3f8);
  Md5GG(c, d, a, b, x[7], 14, 0x676f02d9);
  Md5GG(b, c, d, a, x[12], 20, 0x8d2a4c8a);

  // Round 3
  Md5HH(a, b, c, d, x[5], 4, 0xfffa3942);
  Md5HH(d, a, b, c, x[8], 11, 0x8771f681);
  Md5HH(c, d, a, b, x[11], 16, 0x6d9d6122);
  Md5HH(b, c, d, a, x[14], 23, 0xfde5380c);
  Md5HH(a, b, c, d, x[1], 4, 0xa4beea44);
  Md5HH(d, a, b, c, x[4], 11, 0x4bdecfa9);
  Md5HH(c, d, a, b, x[7], 16, 0xf6bb4b60);
  Md5HH(b, c, d, a, x[10], 23, 0xbebfbc70);
  Md5HH(a, b, c, d, x[13], 4, 0x289b7ec6);
  Md5HH(d, a, b, c, x[0], 11, 0xeaa127fa);
  Md5HH(c, d, a, b, x[3], 16, 0xd4ef3085);
  Md5HH(b, c, d, a, x[6], 23, 0x04881d05);
  Md5HH(a, b, c, d, x[9], 4, 0xd9d4d039);
  Md5HH(d, a, b, c, x[12], 11, 0xe6db99e5);
  Md5HH(c, d, a, b, x[15], 16, 0x1fa27cf8);
  Md5HH(b, c, d, a, x[2], 23, 0xc4ac5665);

  // Round 4
  Md5II(a, b, c, d, x[0], 6, 0xf4292244);
  Md5II(d, a, b, c, x[7], 10, 0x432aff97);
  Md5II(c, d, a, b, x[14], 15, 0xab9423a7);
  Md5II(b, c, d, a, x[5], 21, 0xfc93a039);
  Md5II(a, b, c, d, x[12], 6, 0x655b59c3);
  Md5II(d, a, b, c, x[3], 10, 0x8f0ccc92);
  Md5II(c, d, a, b, x[10], 15, 0xffeff47d);
  Md5II(b, c, d, a, x[1], 21, 0x85845dd1);
  Md5II(a, b, c, d, x[8], 6, 0x6fa87e4f);
  Md5II(d, a, b, c, x[15], 10, 0xfe2ce6e0);
  Md5II(c, d, a, b, x[6], 15, 0xa3014314);
  Md5II(b, c, d, a, x[13], 21, 0x4e0811a1);
  Md5II(a, b, c, d, x[4], 6, 0xf7537e82);
  Md5II(d, a, b, c, x[11], 10, 0xbd3af235);
  Md5II(c, d, a, b, x[2], 15, 0x2ad7d2bb);
  Md5II(b, c, d, a, x[9], 21, 0xeb86d391);

  // The rounds changed only the local copies, so the incoming state is still here to be added,
  // modulo 2^32.
  a_ += a;
  b_ += b;
  c_ += c;
  d_ += d;
  // The message words may hold key material of the caller; do not leave them.
  volatile uint32_t* wipe = x;
  // Writing through a volatile pointer keeps the compiler from dropping stores to an array that is
  // not read again.
  for (int i = 0; i < 16; ++i) wipe[i] = 0;
}

// `out` needs room for 33 characters: 32 digits and the terminator.
int Md5HexDigest(const unsigned char* data, uint32_t length, char* out) {
  uint32_t a = 0x67452301, b = 0xefcdab89, c = 0x98badcfe, d = 0x10325476;

  uint32_t pos = 0;
  // Subtracting, not testing pos + 64 <= length, avoids wraparound for lengths near the 32-bit
  // limit; pos never passes length.
  for (; length - pos >= 64; pos += 64) Md5Transform(data + pos, a, b, c, d);

  // Last partial block: the stored codes were made by a routine that copied
  // these bytes as a C string, so everything from the first zero byte on
  // counts as zero. The padding bit still goes right after all of them.
  const uint32_t tail = length - pos;
  unsigned char block[64] = {};
  // For the tail 'a', 0, 'b' the block becomes 'a', 0, 0, 0x80, while the length still counts 3
  // bytes.
  for (uint32_t i = 0; i < tail && data[pos + i] != 0; ++i) block[i] = data[pos + i];
  block[tail] = 0x80;
  // The bit count needs bytes 56-63. A tail of 55 puts 0x80 at 55 and fits; with 56 the marker
  // would be overwritten, so the count gets a block of its own.
  if (tail >= 56) {
    Md5Transform(block, a, b, c, d);
    std::memset(block, 0, sizeof block);
  }
  // Widened before multiplying: from 0x20000000 bytes on, the bit count exceeds 32 bits.
  const uint64_t bits = static_cast<uint64_t>(length) * 8;
  StoreU64LE(block + 56, bits);
  Md5Transform(block, a, b, c, d);

  static constexpr char kHex[] = "0123456789ABCDEF";
  char* o = out;
  for (uint32_t word : {a, b, c, d}) {
    uint8_t bytes[4];
    // Low byte first, then high nibble first: 0x67452301 prints as "01234567".
    StoreU32LE(bytes, word);
    for (const uint8_t byte : bytes) {
      *o++ = kHex[byte >> 4];
      *o++ = kHex[byte & 0xF];
    }
  }
  *o = '\0';
  return 32;
}

std::string Md5HexDigest(std::string_view data) {
  char digest[33];
  Md5HexDigest(reinterpret_cast<const unsigned char*>(data.data()),
               static_cast<uint32_t>(data.size()), digest);
  return std::string(digest, 32);
}
