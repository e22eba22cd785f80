/*
 * Doubles the marks that menus, tabs and window titles would interpret, and folds doubled
 * ampersands back into single ones.
 */
#include "viewer/caption_text.h"

namespace {

std::u16string Doubled(std::u16string_view text, std::u16string_view mark) {
  std::u16string out;
  out.reserve(text.size());
  size_t from = 0;
  for (size_t at = text.find(mark); at != std::u16string_view::npos; at = text.find(mark, from)) {
    out.append(text.substr(from, at + mark.size() - from)).append(mark);
    // The search resumes behind the whole mark, so matches never overlap.
    from = at + mark.size();
  }
  return out.append(text.substr(from));
}

}  // namespace

std::u16string AsCaptionText(std::u16string_view text) { return Doubled(text, u"&"); }

std::u16string FromCaptionText(std::u16string_view caption) {
  std::u16string out;
  out.reserve(caption.size());
  for (size_t i = 0; i < caption.size(); ++i) {
    out += caption[i];
    // Skips the second of a pair, so "&&&" gives "&&": one pair, then a lone mark.
    if (caption[i] == u'&' && i + 1 < caption.size() && caption[i + 1] == u'&') ++i;
  }
  return out;
}

std::u16string AsWindowTitleText(std::u16string_view text) { return Doubled(text, u"[*]"); }
