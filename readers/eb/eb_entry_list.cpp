#include "readers/eb/eb_entry_list.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

void EbEntryList::Add(ByteView records) {
  entries_.reserve(entries_.size() + records.size() / 8);
  ByteCursor cur{records};
  while (cur.left() >= 8) {
    const uint32_t text = cur.U32LE();
    entries_.push_back(EbEntry{text, cur.U32LE(), 0, false});
  }
  // The index run writes the records in ascending order, each position
  // once: then the array is ready as it stands.
  const bool strictlyAscending =
      std::adjacent_find(entries_.begin(), entries_.end(), [](const EbEntry& a, const EbEntry& b) {
        return a.text >= b.text;
      }) == entries_.end();
  if (!strictlyAscending) {
    // In order, the records of one position in the order they came (earlier
    // lists first), and the last of them stays.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const EbEntry& a, const EbEntry& b) { return a.text < b.text; });
    auto out = entries_.begin();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (std::next(it) != entries_.end() && std::next(it)->text == it->text) continue;
      *out++ = *it;
    }
    entries_.erase(out, entries_.end());
  }
  MakeRanges();
}

void EbEntryList::ReadHeadings(ByteView headingRecords) {
  for (EbEntry& e : entries_) {
    // The record at the offset: a u32 count n, then n u32 heading positions;
    // n = 0, or a count or first position past the end, gives no heading.
    const std::optional<uint32_t> n = headingRecords.U32LE(e.offset);
    const std::optional<uint32_t> first = headingRecords.U32LE(uint64_t{e.offset} + 4);
    e.hasHeading = n && *n != 0 && first;
    e.heading = e.hasHeading ? *first : 0;
  }
}

void EbEntryList::MakeRanges() {
  rangeStart_.clear();
  shift_ = 0;
  if (entries_.empty()) return;
  // As many ranges as half the entries, at least one.
  const uint64_t last = entries_.back().text;
  const uint64_t ranges = std::max<uint64_t>(entries_.size() / 2, 1);
  while ((last >> shift_) + 1 > ranges) ++shift_;
  const uint64_t count = (last >> shift_) + 1;
  rangeStart_.reserve(count + 1);
  size_t i = 0;
  for (uint64_t r = 0; r <= count; ++r) {
    while (i < entries_.size() && (uint64_t{entries_[i].text} >> shift_) < r) ++i;
    rangeStart_.push_back(static_cast<uint32_t>(i));
  }
}

const EbEntry* EbEntryList::Find(uint32_t text) const {
  // (In 64 bits: with very few entries the shift may be 32.)
  const uint64_t r = uint64_t{text} >> shift_;
  if (r + 1 >= rangeStart_.size()) return nullptr;  // past the last entry (or none)
  const EbEntry* const begin = entries_.data() + rangeStart_[r];
  const EbEntry* const end = entries_.data() + rangeStart_[r + 1];
  const EbEntry* it = std::lower_bound(begin, end, text, [](const EbEntry& e, uint32_t t) { return e.text < t; });
  return it != end && it->text == text ? it : nullptr;
}

uint32_t EbEntryList::at(uint32_t text) const {
  const EbEntry* e = Find(text);
  if (!e) throw std::out_of_range("EbEntryList::at");
  return e->offset;
}
