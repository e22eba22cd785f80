/*
 * Checks the LEB128 writer and reader against hand-written byte strings. The first test takes each
 * value through both writers, the length count and back through the reader. The second feeds the
 * reader alone with truncated, overlong and too wide input.
 */
#include "index/leb128.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(Leb128Test, WritesSevenBitsAByteLowFirst) {
  const struct {
    uint64_t value;
    Bytes bytes;
  } cases[] = {
      {0, {0x00}},
      {1, {0x01}},
      {127, {0x7F}},
      {128, {0x80, 0x01}},
      {300, {0xAC, 0x02}},
      {16383, {0xFF, 0x7F}},
      {16384, {0x80, 0x80, 0x01}},
      {0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
      {UINT64_MAX, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    uint8_t out[kLeb128MaxBytes + 1] = {};
    uint8_t* const end = PutLeb128(out, c.value);
    EXPECT_EQ(Bytes(out, end), c.bytes);
    EXPECT_EQ(Leb128Bytes(c.value), c.bytes.size());
    // The sink form has to give the same bytes as the pointer form.
    Bytes emitted;
    EmitLeb128(c.value, [&](uint8_t b) { emitted.push_back(b); });
    EXPECT_EQ(emitted, c.bytes);
    const uint8_t* p = c.bytes.data();
    uint64_t back = 0;
    ASSERT_TRUE(GetLeb128(p, c.bytes.data() + c.bytes.size(), back));
    EXPECT_EQ(back, c.value);
    // The reader must stop right after the last byte, since values are stored back to back.
    EXPECT_EQ(p, c.bytes.data() + c.bytes.size());
  }
}

TEST(Leb128Test, ReadsOnlyWhatFitsTheBytesAndTheWidth) {
  const struct {
    const char* what;
    Bytes bytes;
    // The width is a template argument, so the loop below picks between two instantiations: 32, or
    // else the default 64.
    unsigned bits;
    bool ok;
    uint64_t value;
  } cases[] = {
      {"nothing", {}, 64, false, 0},
      {"cut short", {0x80, 0x80}, 64, false, 0},
      {"the top bit of 64 in the tenth byte", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, 64, true,
       UINT64_MAX},
      {"a 65th bit", {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x02}, 64, false, 0},
      {"an eleventh byte", {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, 64, false, 0},
      {"32 bits in five bytes", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, 32, true, 0xFFFFFFFFu},
      {"a 33rd bit", {0xFF, 0xFF, 0xFF, 0xFF, 0x1F}, 32, false, 0},
      {"a sixth byte for 32 bits", {0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, 32, false, 0},
      {"a long zero within 64 bits", {0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, 64, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const uint8_t* p = c.bytes.data();
    uint64_t v = 0;
    const uint8_t* end = c.bytes.data() + c.bytes.size();
    // For 32 bits the fifth byte sits at shift 28: 0x0F >> 4 is 0 and fits, 0x1F >> 4 is 1 and is
    // refused.
    EXPECT_EQ(c.bits == 32 ? GetLeb128<32>(p, end, v) : GetLeb128(p, end, v), c.ok);
    // After a refusal v is undefined, so it is compared only on success.
    if (c.ok) {
      EXPECT_EQ(v, c.value);
    }
  }
}

}  // namespace
