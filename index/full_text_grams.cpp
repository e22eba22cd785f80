/*
 * Turns a text into a sorted set of views, usable only while the text's buffer lives.
 */
#include "index/full_text_grams.h"

#include <algorithm>

uint32_t ClampFullTextGram(int64_t n) {
  return static_cast<uint32_t>(std::clamp<int64_t>(n, kMinFullTextGram, kMaxFullTextGram));
}

void MakeFullTextGrams(std::u16string_view text, uint32_t n, FullTextGrams which,
                       std::vector<std::u16string_view>& grams) {
  grams.clear();
  ForEachFullTextGram(text, n, which, [&](std::u16string_view g) { grams.push_back(g); });
  std::sort(grams.begin(), grams.end());
  // std::unique drops only adjacent repeats, so the sort must come first.
  grams.erase(std::unique(grams.begin(), grams.end()), grams.end());
}
