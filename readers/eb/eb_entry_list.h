// The entry list of an EB book: every text position its indexes and menu
// lead to, with the offset of its heading record in "hw.dat" and the
// heading position that record shows first. One array in ascending order
// of the text position, and beside it the first entry of each equal range
// of positions, so that the heading of a hit is found in two cache lines,
// not by walking a tree of one node per entry and then reading "hw.dat" (a
// real dictionary lists hundreds of thousands).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/byte_view.h"

struct EbEntry {
  uint32_t text;     // the text position
  uint32_t offset;   // where its heading record starts in "hw.dat"
  uint32_t heading;  // the record's first heading position, when hasHeading
  bool hasHeading;   // false: a count of 0, or a record not there whole
};

class EbEntryList {
 public:
  // Adds the records of "entry.dat": 8 bytes each, the u32 text position
  // and the u32 offset of its heading record, little-endian. A record of a
  // position already listed (earlier in the bytes or by an earlier Add)
  // replaces its offset; bytes that do not fill a record are passed over.
  // The added entries have no heading until ReadHeadings.
  void Add(ByteView records);
  // Takes every entry's heading from the bytes of "hw.dat": at its offset a
  // u32 count, then the heading positions, of which the first is shown.
  void ReadHeadings(ByteView headingRecords);

  // The entry of a listed text position; null for another.
  const EbEntry* Find(uint32_t text) const;
  size_t size() const { return entries_.size(); }
  size_t count(uint32_t text) const { return Find(text) ? 1 : 0; }
  // The heading record's offset of a listed position; throws
  // std::out_of_range for another.
  uint32_t at(uint32_t text) const;

 private:
  // Fills the ranges from the entries.
  void MakeRanges();

  std::vector<EbEntry> entries_;  // ascending by text, each text once
  // The entries of the positions p with p >> shift_ == r are
  // [rangeStart_[r], rangeStart_[r + 1]); about two entries a range.
  std::vector<uint32_t> rangeStart_;
  unsigned shift_ = 0;
};
