// The variable-length numbers of the index files (LEB128): 7 bits a byte,
// the lowest first, the top bit set on every byte but the last. The
// full-text positions file and the gram table store their lengths, gaps and
// positions so, and the full-text index keeps its gram chains so in memory.
// One writer and one reader, over a byte sink or source of the caller's, so
// that a chain of slices or a bounded view uses the same code.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

// The most bytes a 64-bit value takes; values below kLeb128OneByte take one.
inline constexpr size_t kLeb128MaxBytes = 10;
inline constexpr uint64_t kLeb128OneByte = 0x80;

// The bytes v takes (without a branch: the gram table counts every gap).
inline constexpr size_t Leb128Bytes(uint64_t v) { return (static_cast<size_t>(std::bit_width(v | 1)) + 6) / 7; }

// Writes v byte by byte through put(uint8_t).
template <typename Put>
inline void EmitLeb128(uint64_t v, Put&& put) {
  for (; v >= kLeb128OneByte; v >>= 7) put(static_cast<uint8_t>(v | 0x80));
  put(static_cast<uint8_t>(v));
}

// Writes v at p, which has room for Leb128Bytes(v); the end of what it wrote.
inline uint8_t* PutLeb128(uint8_t* p, uint64_t v) {
  EmitLeb128(v, [&p](uint8_t b) { *p++ = b; });
  return p;
}

// Reads a value of at most Bits bits (1 to 64) whose bytes next(uint8_t&)
// gives, false when it has none left. False when the bytes end first or the
// value would not fit (a damaged or forged file); v is then undefined.
// A byte costs one test beyond the decoding; the width is checked once,
// at the last byte.
template <unsigned Bits = 64, typename Next>
inline bool TakeLeb128(Next&& next, uint64_t& v) {
  static_assert(Bits >= 1 && Bits <= 64);
  v = 0;
  unsigned shift = 0;
  uint8_t byte;
  for (;;) {
    if (!next(byte)) return false;
    v |= uint64_t{byte & 0x7Fu} << shift;
    if (byte < 0x80) break;
    shift += 7;
    if (shift >= Bits) return false;
  }
  // The last byte there is room for carries only the bits left.
  return shift + 7 <= Bits || byte >> (Bits - shift) == 0;
}

// TakeLeb128 from [p, end); p moves past the value.
template <unsigned Bits = 64>
inline bool GetLeb128(const uint8_t*& p, const uint8_t* end, uint64_t& v) {
  return TakeLeb128<Bits>(
      [&](uint8_t& byte) {
        if (p == end) return false;
        byte = *p++;
        return true;
      },
      v);
}
