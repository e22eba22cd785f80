// The LZHUF decoder of HDH books: LZSS over a 4096-byte ring with matches of
// 3 to 60 bytes, the symbols coded by an adaptive Huffman tree of 314 leaves
// that is halved and rebuilt when its root reaches 0x8000, match positions by
// the book's own position tables. The ring starts preset from the book's
// data file; the code follows a 6-byte head and decoding ends at the end of
// the code or of the output. The decoder can stop and go on, so that a
// caller may decode only the start of a block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/byte_view.h"
#include "readers/formats/hdh/hdh_item_store.h"

class HdhLzhufDecoder {
 public:
  // The code of the packed block (its head skipped); a block shorter than
  // the head decodes nothing.
  HdhLzhufDecoder(ByteView packed, const HdhDecoderTables& tables, HdhRing ring);

  // Decodes on into out (which holds outSize bytes) until `until` bytes of
  // it are written, the output is full or the code ends; gives the bytes
  // written so far. Bytes are written only at out[written()] onward.
  size_t Decode(uint8_t* out, size_t outSize, size_t until);
  size_t written() const { return written_; }
  // The code is used up (or damaged past reading).
  bool finished() const { return finished_; }

  // Tree operations, as the algorithm names them.
  void InitTree();
  void UpdateTree(unsigned symbol);
  void RebuildTree();
  // The next bit of the code, or -1 past its end.
  int ReadBit();

 private:
  static constexpr unsigned kSymbols = 314;
  static constexpr unsigned kNodes = 627;  // 2 * kSymbols - 1
  static constexpr unsigned kRoot = kNodes - 1;
  static constexpr unsigned kRebuildAt = 0x8000;

  // -1 when the code ends inside the symbol.
  int DecodeSymbol();
  int DecodePosition();

  const HdhDecoderTables& tables_;
  const uint8_t* cursor_;
  const uint8_t* end_;
  unsigned mask_ = 0x80;
  std::array<uint16_t, kNodes + 1> freq_{};      // node frequencies, then the 0xFFFF guard
  std::array<uint16_t, kNodes + kSymbols> parent_{};  // nodes, then 627 + symbol: its leaf
  std::array<uint16_t, kNodes + 1> child_{};     // first child, or 627 + symbol for a leaf
  std::array<uint8_t, 4096> ring_{};
  unsigned r_ = 4036;
  // A match that the output limit cut: what is left to copy and from where.
  unsigned pendingLength_ = 0;
  unsigned pendingSource_ = 0;
  size_t written_ = 0;
  bool finished_ = false;
};
