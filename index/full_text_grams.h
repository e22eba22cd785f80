// The n-grams of the full-text index: how an entry's text is cut into the
// words of the index kind z, and how a query is cut into the words it must
// be found under. The index builder and the viewer's full-text search both
// call MakeFullTextGrams, so that the two always cut alike.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// The gram lengths an index can be built with; any other setting is
// brought into this range.
inline constexpr uint32_t kMinFullTextGram = 4;
inline constexpr uint32_t kMaxFullTextGram = 10;

// n brought into kMinFullTextGram..kMaxFullTextGram.
uint32_t ClampFullTextGram(int64_t n);

enum class FullTextGrams {
  // What the index holds of a text: at each position of a line, the next n
  // units, or the rest of the line when fewer are left.
  kIndexWords,
  // What a query must be found under: at each position of a line, the
  // next n units when n are left (a line shorter than n gives none).
  kQueryGrams,
};

// Calls fn(gram) for each gram of `text` (normalised already), taken with
// gram length ClampFullTextGram(n), in text order, repeats included. The
// text is split into lines at U+000A, which belongs to no gram; an empty
// line gives nothing. Units are UTF-16 code units (a surrogate pair may be
// cut). The views point into `text`.
template <typename Fn>
void ForEachFullTextGram(std::u16string_view text, uint32_t n, FullTextGrams which, Fn&& fn) {
  n = ClampFullTextGram(n);
  const bool partial = which == FullTextGrams::kIndexWords;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string_view::npos) end = text.size();
    const std::u16string_view line = text.substr(start, end - start);
    for (size_t j = 0; j < line.size(); ++j) {
      if (line.size() - j < n && !partial) break;
      fn(line.substr(j, n));
    }
    start = end + 1;
  }
}

// Empties `grams` and fills it with the grams of `text` as above, sorted by
// code units and without repeats.
void MakeFullTextGrams(std::u16string_view text, uint32_t n, FullTextGrams which,
                       std::vector<std::u16string_view>& grams);
