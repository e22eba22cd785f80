// Sorting records of index words by the first units of their words, packed
// into a 64-bit `prefix` (first unit highest, zero after the end): a stable
// radix sort, 16 bits a pass from the lowest. Most of a word list's order
// is in those units, so what a comparison sort then has left are short runs
// of equal prefixes, and the sort's work does not depend on the order the
// records came in.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

// The order of two words by code units, as std::u16string_view::compare
// gives it (negative, zero or positive), four units at a time: the units a
// record's prefix leaves to compare are often long and alike (words
// repeated, or sharing a long start), and compared one by one they were
// most of a small list's sort.
inline int CompareUnits(std::u16string_view a, std::u16string_view b) {
  const size_t n = std::min(a.size(), b.size());
  const char16_t* const p = a.data();
  const char16_t* const q = b.data();
  size_t i = p == q ? n : 0;  // one text (a word list's repeated words share theirs)
  for (; i + 4 <= n; i += 4) {
    uint64_t x, y;
    std::memcpy(&x, p + i, sizeof x);
    std::memcpy(&y, q + i, sizeof y);
    if (x != y) break;
  }
  for (; i < n; ++i) {
    if (p[i] != q[i]) return p[i] < q[i] ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Whether two words are the same, units compared as bytes.
inline bool SameUnits(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && (a.empty() || a.data() == b.data() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
}

// Lists shorter than this are sorted by comparison.
inline constexpr size_t kPrefixRadixMinimum = 8192;

// Sorts `records` stably by prefix; `scratch` is working room, kept for the
// next call (its contents are left undefined). A pass whose digit is the
// same in every record moves nothing and is skipped.
template <typename Record>
void StableSortByPrefix(std::vector<Record>& records, std::vector<Record>& scratch) {
  const size_t n = records.size();
  if (n < 2) return;
  // Four passes over 65536 counts cost more than a comparison sort of a
  // short list (the small dictionaries, each key part of a word range).
  if (n < kPrefixRadixMinimum) {
    std::stable_sort(records.begin(), records.end(),
                     [](const Record& a, const Record& b) { return a.prefix < b.prefix; });
    return;
  }
  scratch.resize(n);
  std::vector<uint32_t> starts(65536);
  Record* from = records.data();
  Record* to = scratch.data();
  for (unsigned shift = 0; shift < 64; shift += 16) {
    std::fill(starts.begin(), starts.end(), 0);
    for (size_t i = 0; i < n; ++i) ++starts[(from[i].prefix >> shift) & 0xFFFF];
    if (starts[(from[0].prefix >> shift) & 0xFFFF] == n) continue;
    uint32_t sum = 0;
    for (uint32_t& c : starts) sum += std::exchange(c, sum);
    for (size_t i = 0; i < n; ++i) to[starts[(from[i].prefix >> shift) & 0xFFFF]++] = from[i];
    std::swap(from, to);
  }
  if (from != records.data()) records.swap(scratch);
}

// Sorts each run of records with equal prefixes by `less` (which must
// agree with the prefix order): insertion sort for short runs, which keeps
// equal records in their order and allocates nothing; `longRun(first,
// last)` for longer ones.
template <typename Record, typename Less, typename LongRun>
void SortPrefixRuns(std::vector<Record>& records, Less&& less, LongRun&& longRun) {
  Record* r = records.data();
  const size_t n = records.size();
  for (size_t i = 0; i < n;) {
    size_t j = i + 1;
    while (j < n && r[j].prefix == r[i].prefix) ++j;
    if (j - i > 32) {
      longRun(r + i, r + j);
    } else {
      for (size_t k = i + 1; k < j; ++k) {
        const Record x = r[k];
        size_t m = k;
        for (; m > i && less(x, r[m - 1]); --m) r[m] = r[m - 1];
        r[m] = x;
      }
    }
    i = j;
  }
}
