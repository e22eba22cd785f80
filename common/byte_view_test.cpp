#include "common/byte_view.h"

#include <gtest/gtest.h>

namespace {

TEST(ByteWriterTest, WritesFieldsLittleEndianAndStopsAtTheEnd) {
  uint8_t buffer[16] = {};
  ByteWriter w(buffer, 15);
  w.U8(0x01);
  w.U16LE(0x0302);
  w.U32LE(0x07060504);
  w.U64LE(0x0F0E0D0C0B0A0908ull);  // needs 8, 8 left
  EXPECT_FALSE(w.bad());
  EXPECT_EQ(w.pos(), 15u);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(buffer[i], i + 1) << i;
  w.U8(0xAA);  // past the end: nothing written, and nothing from then on
  EXPECT_TRUE(w.bad());
  EXPECT_EQ(buffer[15], 0);

  std::string grown = "x";
  ByteWriter g(grown);
  g.U16LE(0x4241);
  g.UnitsLE(u"\u3042Z");
  g.Zeros(2);
  EXPECT_EQ(grown, std::string("xAB\x42\x30Z\0\0\0", 9));
  EXPECT_EQ(g.pos(), grown.size());
}

TEST(ByteViewTest, LoadsAndUnitsAgreeWithTheWriter) {
  std::string bytes;
  ByteWriter w(bytes);
  w.U32LE(0xDEADBEEF);
  w.U64LE(0x0123456789ABCDEFull);
  w.UnitsLE(u"\uFF21b");
  const ByteView v(bytes);
  EXPECT_EQ(*v.U32LE(0), 0xDEADBEEFu);
  EXPECT_EQ(*v.U32BE(0), 0xEFBEADDEu);
  EXPECT_EQ(*v.U64LE(4), 0x0123456789ABCDEFull);
  EXPECT_FALSE(v.U64LE(13).has_value());
  EXPECT_EQ(LoadU32LE(v.data()), 0xDEADBEEFu);

  std::u16string scratch, copy;
  // In place and decoded (an odd start) give the same units; an odd last byte is left out.
  EXPECT_EQ(v.Sub(12, 4)->UnitsLE(scratch), u"\uFF21b");
  std::string shifted = " " + bytes;
  EXPECT_EQ(ByteView(shifted).Sub(13, 4)->UnitsLE(scratch), u"\uFF21b");
  v.Sub(12, 3)->CopyUnitsLE(copy);
  EXPECT_EQ(copy, u"\uFF21");
}

}  // namespace
