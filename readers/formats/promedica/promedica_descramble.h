// The Promedica byte transform. The product stores every text byte of its
// records (bodies, term fields, headwords, search words) scrambled by one
// fixed one-byte transform, which is not known here; lengths and offsets are
// stored plain. Only the transform is replaceable:
//
//  1. g_promedica_byte_descrambler, when set (tests install a synthetic
//     permutation of their own);
//  2. else the table file promedica-bytes.bin (see
//     readers/base/transform_file.h) when present: 256 bytes, each stored
//     byte b becomes table[b];
//  3. else the identity: the bytes stay as stored.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

inline constexpr char kPromedicaByteTableFile[] = "promedica-bytes.bin";
inline constexpr size_t kPromedicaByteTableSize = 256;

// The transform of one stored byte.
extern std::function<uint8_t(uint8_t stored)> g_promedica_byte_descrambler;

// The transform in force when it was made, as a table: a record's fields are
// de-scrambled one by one, and the choice above is made once per record.
class PromedicaByteTransform {
 public:
  static PromedicaByteTransform Current();
  // In place; nothing outside the range is read or written.
  void Apply(std::span<uint8_t> bytes) const;
  uint8_t operator()(uint8_t stored) const { return table_[stored]; }
  bool operator==(const PromedicaByteTransform&) const = default;

 private:
  std::array<uint8_t, kPromedicaByteTableSize> table_;
  bool identity_ = true;
};

// PromedicaByteTransform::Current().Apply(bytes).
void DescramblePromedicaBytes(std::span<uint8_t> bytes);
