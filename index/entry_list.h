// The one decoder (and encoder) of an entry list, the postings of one index
// word in the entry-list file:
//   u32 pair count m, then m pairs (u32 dictionary id, u32 item id),
//   little-endian, ascending and without repeats as the writer stores them.
// A list is decoded in place from the bytes that hold it; a count whose
// pairs do not lie whole inside those bytes gives nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "common/byte_view.h"
#include "dictionary/vr_dictionary.h"  // VRDicEntry

class EntryList {
 public:
  static constexpr size_t kCountBytes = 4;
  static constexpr size_t kPairBytes = 8;

  // The list that starts at offset inside bytes (an entry-list file, or a
  // part of one that starts at offset 0), when it lies whole inside them.
  static std::optional<EntryList> At(ByteView bytes, uint64_t offset) {
    const std::optional<uint32_t> count = bytes.U32LE(offset);  // pair count
    if (!count) return std::nullopt;
    const std::optional<ByteView> pairs = bytes.Sub(offset + kCountBytes, uint64_t{*count} * kPairBytes);
    if (!pairs) return std::nullopt;
    return EntryList(*pairs);
  }
  // The whole pairs of a run of pair bytes (the count already read; an odd
  // tail is left out).
  static EntryList OfPairs(ByteView pairs) {
    return EntryList(ByteView(pairs.data(), pairs.size() / kPairBytes * kPairBytes));
  }
  // The count field of a list from its first four bytes.
  static std::optional<uint32_t> Count(ByteView head) { return head.U32LE(0); }

  size_t size() const { return pairs_.size() / kPairBytes; }
  bool empty() const { return pairs_.empty(); }
  // Bytes of the whole list, count included.
  uint64_t byteSize() const { return kCountBytes + pairs_.size(); }
  ByteView pairBytes() const { return pairs_; }
  // Pair bytes of the pairs [from, to).
  ByteView PairBytes(size_t from, size_t to) const {
    return ByteView(pairs_.data() + from * kPairBytes, (to - from) * kPairBytes);
  }

  uint32_t dicId(size_t i) const { return LoadU32LE(pairs_.data() + i * kPairBytes); }
  uint32_t itemId(size_t i) const { return LoadU32LE(pairs_.data() + i * kPairBytes + 4); }
  VRDicEntry operator[](size_t i) const { return VRDicEntry{dicId(i), itemId(i)}; }
  // (dictionary id << 32 | item id): increasing along a well-formed list.
  uint64_t Key(size_t i) const { return uint64_t{dicId(i)} << 32 | itemId(i); }

  // Calls fn(dictionary id, item id) for each pair, in file order.
  template <typename Fn>
  void ForEach(Fn&& fn) const {
    const uint8_t* p = pairs_.data();
    for (size_t i = 0, n = size(); i < n; ++i, p += kPairBytes) fn(LoadU32LE(p), LoadU32LE(p + 4));
  }
  // True when the pairs strictly increase, as every list the writer stores does.
  bool StrictlyIncreasing() const;
  // The position of the first pair whose dictionary id is at least
  // dictionaryId (a u64, so that one past the largest id can be asked), in
  // a list known to increase.
  size_t FirstFrom(uint64_t dictionaryId) const;
  // Appends the pairs to out.
  void AppendTo(std::vector<VRDicEntry>& out) const;

  // Writes a list of m pairs: the count, then the pairs.
  static void Encode(ByteWriter& out, const VRDicEntry* pairs, size_t m);
  // Writes only pairs (no count).
  static void EncodePairs(ByteWriter& out, const VRDicEntry* pairs, size_t m);

 private:
  explicit EntryList(ByteView pairs) : pairs_(pairs) {}
  ByteView pairs_;
};
