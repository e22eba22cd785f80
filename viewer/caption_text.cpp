#include "viewer/caption_text.h"

namespace {

std::u16string Doubled(std::u16string_view text, std::u16string_view mark) {
  std::u16string out;
  out.reserve(text.size());
  size_t from = 0;
  for (size_t at = text.find(mark); at != std::u16string_view::npos; at = text.find(mark, from)) {
    out.append(text.substr(from, at + mark.size() - from)).append(mark);
    from = at + mark.size();
  }
  return out.append(text.substr(from));
}

}  // namespace

std::u16string AsCaptionText(std::u16string_view text) { return Doubled(text, u"&"); }

std::u16string AsWindowTitleText(std::u16string_view text) { return Doubled(text, u"[*]"); }
