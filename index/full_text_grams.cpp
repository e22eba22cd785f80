#include "index/full_text_grams.h"

#include <algorithm>

uint32_t ClampFullTextGram(int64_t n) {
  return static_cast<uint32_t>(std::clamp<int64_t>(n, kMinFullTextGram, kMaxFullTextGram));
}

void MakeFullTextGrams(std::u16string_view text, uint32_t n, FullTextGrams which,
                       std::vector<std::u16string_view>& grams) {
  grams.clear();
  n = ClampFullTextGram(n);
  const bool partial = which == FullTextGrams::kIndexWords;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string_view::npos) end = text.size();
    const std::u16string_view line = text.substr(start, end - start);
    for (size_t j = 0; j < line.size(); ++j) {
      if (line.size() - j < n && !partial) break;
      grams.push_back(line.substr(j, n));
    }
    start = end + 1;
  }
  std::sort(grams.begin(), grams.end());
  grams.erase(std::unique(grams.begin(), grams.end()), grams.end());
}
