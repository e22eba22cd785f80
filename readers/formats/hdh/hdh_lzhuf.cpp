#include "readers/formats/hdh/hdh_lzhuf.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr size_t kHeadBytes = 6;  // two bytes, then the unpacked size (LE u32)
constexpr unsigned kRingMask = 4095;
constexpr unsigned kRingStart = 4036;
constexpr unsigned kItemPresetAt = 3424;
constexpr unsigned kPicturePresetAt = 2556;
}  // namespace

uint64_t MaxUnpackedSize(uint64_t packedSize) {
  return packedSize <= kHeadBytes ? 0 : (packedSize - kHeadBytes) * kLzhufBytesPerCodeByte;
}

HdhLzhufDecoder::HdhLzhufDecoder(ByteView packed, const HdhDecoderTables& tables, HdhRing ring)
    : tables_(tables), cursor_(packed.data()), end_(packed.data() + packed.size()) {
  if (packed.size() < kHeadBytes) {
    finished_ = true;
    cursor_ = end_;
  } else {
    cursor_ += kHeadBytes;
  }
  InitTree();
  if (ring == HdhRing::kItem) {
    // Spaces, then the item preset; the last 60 bytes start as zero.
    std::memset(ring_.data(), ' ', kItemPresetAt);
    std::memcpy(ring_.data() + kItemPresetAt, tables.itemPreset.data(), tables.itemPreset.size());
  } else {
    std::memset(ring_.data(), ' ', ring_.size());
    std::memcpy(ring_.data() + kPicturePresetAt, tables.picturePreset.data(), tables.picturePreset.size());
  }
  r_ = kRingStart;
}

void HdhLzhufDecoder::InitTree() {
  for (unsigned s = 0; s < kSymbols; ++s) {
    freq_[s] = 1;
    child_[s] = static_cast<uint16_t>(kNodes + s);
    parent_[kNodes + s] = static_cast<uint16_t>(s);
  }
  for (unsigned i = 0, j = kSymbols; j < kNodes; i += 2, ++j) {
    freq_[j] = static_cast<uint16_t>(freq_[i] + freq_[i + 1]);
    child_[j] = static_cast<uint16_t>(i);
    parent_[i] = parent_[i + 1] = static_cast<uint16_t>(j);
  }
  freq_[kNodes] = 0xFFFF;
  parent_[kRoot] = 0;
}

void HdhLzhufDecoder::RebuildTree() {
  // The leaves, halved, at the bottom in their old order.
  unsigned j = 0;
  for (unsigned i = 0; i < kNodes; ++i) {
    if (child_[i] >= kNodes) {
      freq_[j] = static_cast<uint16_t>((freq_[i] + 1u) / 2);
      child_[j] = child_[i];
      ++j;
    }
  }
  // Join pairs. The joined node goes before the first node of a greater
  // frequency; when that is the node right after the pair, it takes that
  // node's place without moving the others, and node j keeps what it held
  // (stored books are coded with this tree).
  for (unsigned i = 0, j2 = kSymbols; j2 < kNodes; i += 2, ++j2) {
    const uint16_t f = static_cast<uint16_t>(freq_[i] + freq_[i + 1]);
    unsigned k = i + 2;
    while (k < j2 && freq_[k] <= f) ++k;
    if (k < j2 && k != i + 2) {
      std::memmove(&freq_[k + 1], &freq_[k], (j2 - k) * sizeof freq_[0]);
      std::memmove(&child_[k + 1], &child_[k], (j2 - k) * sizeof child_[0]);
    }
    freq_[k] = f;
    child_[k] = static_cast<uint16_t>(i);
  }
  for (unsigned n = 0; n < kNodes; ++n) {
    const unsigned c = child_[n];
    parent_[c] = static_cast<uint16_t>(n);
    if (c < kNodes) parent_[c + 1] = static_cast<uint16_t>(n);
  }
}

void HdhLzhufDecoder::UpdateTree(unsigned symbol) {
  if (freq_[kRoot] == kRebuildAt) RebuildTree();
  unsigned c = parent_[kNodes + symbol];
  // A sound tree is at most 627 levels deep; the bound keeps a tree that
  // damaged code left inconsistent from looping.
  for (unsigned steps = 0; steps < kNodes; ++steps) {
    const uint16_t k = static_cast<uint16_t>(freq_[c] + 1);
    freq_[c] = k;
    if (c + 1 <= kNodes && k > freq_[c + 1]) {
      unsigned l = c + 1;
      while (l < kNodes && k > freq_[l + 1]) ++l;
      freq_[c] = freq_[l];
      freq_[l] = k;
      const unsigned i = child_[c];
      parent_[i] = static_cast<uint16_t>(l);
      if (i < kNodes) parent_[i + 1] = static_cast<uint16_t>(l);
      const unsigned jj = child_[l];
      child_[l] = static_cast<uint16_t>(i);
      parent_[jj] = static_cast<uint16_t>(c);
      if (jj < kNodes) parent_[jj + 1] = static_cast<uint16_t>(c);
      child_[c] = static_cast<uint16_t>(jj);
      c = l;
    }
    c = parent_[c];
    if (c == 0) break;
  }
}

int HdhLzhufDecoder::ReadBit() {
  if (mask_ == 0) {
    mask_ = 0x80;
    ++cursor_;
  }
  if (cursor_ >= end_) return -1;
  const int bit = (*cursor_ & mask_) ? 1 : 0;
  mask_ >>= 1;
  return bit;
}

int HdhLzhufDecoder::DecodeSymbol() {
  unsigned c = child_[kRoot];
  while (c < kNodes) {
    const int b = ReadBit();
    if (b < 0) return -1;
    c = child_[c + static_cast<unsigned>(b)];
  }
  const unsigned symbol = c - kNodes;
  return symbol < kSymbols ? static_cast<int>(symbol) : -1;
}

int HdhLzhufDecoder::DecodePosition() {
  unsigned v = 0;
  for (int n = 0; n < 8; ++n) {
    const int b = ReadBit();
    if (b < 0) return -1;
    v = (v << 1) | static_cast<unsigned>(b);
  }
  const unsigned upper = static_cast<unsigned>(tables_.positionCode[v]) << 6;
  // A length entry below 2 reads no further bits.
  const unsigned length = tables_.positionLength[v];
  unsigned more = length >= 2 ? length - 2 : 0;
  while (more-- > 0) {
    const int b = ReadBit();
    if (b < 0) return -1;
    v = (v << 1) | static_cast<unsigned>(b);
  }
  // A code entry above 63 would name a place outside the ring.
  return static_cast<int>((upper | (v & 63)) & kRingMask);
}

size_t HdhLzhufDecoder::Decode(uint8_t* out, size_t outSize, size_t until) {
  until = std::min(until, outSize);
  auto copyPending = [&] {
    while (pendingLength_ > 0 && written_ < until) {
      const uint8_t b = ring_[pendingSource_];
      out[written_++] = b;
      ring_[r_] = b;
      r_ = (r_ + 1) & kRingMask;
      pendingSource_ = (pendingSource_ + 1) & kRingMask;
      --pendingLength_;
    }
  };
  copyPending();
  while (!finished_ && written_ < until) {
    if (cursor_ >= end_) {
      finished_ = true;
      break;
    }
    const int symbol = DecodeSymbol();
    if (symbol < 0) {
      finished_ = true;
      break;
    }
    if (symbol < 256) {
      out[written_++] = static_cast<uint8_t>(symbol);
      ring_[r_] = static_cast<uint8_t>(symbol);
      r_ = (r_ + 1) & kRingMask;
    } else {
      const int p = DecodePosition();
      if (p < 0) {
        finished_ = true;
        break;
      }
      int source = static_cast<int>(r_) - p - 1;
      if (source < 0) source += 4096;
      pendingSource_ = static_cast<unsigned>(source);
      pendingLength_ = static_cast<unsigned>(symbol) - 253;
      copyPending();
    }
    UpdateTree(static_cast<unsigned>(symbol));
  }
  // A match that the whole output cannot take ends the decoding.
  if (written_ >= outSize) finished_ = true;
  return written_;
}

void DecodeHdhBlock(ByteView packed, uint8_t* out, size_t outSize, const HdhDecoderTables& tables,
                    HdhRing ring) {
  if (outSize == 0) return;
  HdhLzhufDecoder decoder(packed, tables, ring);
  decoder.Decode(out, outSize, outSize);
}
