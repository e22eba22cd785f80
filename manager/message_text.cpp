#include "manager/message_text.h"

namespace {

// A list longer than this is cut, with the number left out.
constexpr size_t kMaxListed = 15;

}  // namespace

void AppendNamedList(std::string& text, std::string_view heading, const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  text += "\n\n";
  text += heading;
  const size_t shown = lines.size() > kMaxListed ? kMaxListed - 1 : lines.size();
  for (size_t i = 0; i < shown; ++i) text += "\n・" + lines[i];
  if (shown < lines.size()) text += "\n・ほか" + std::to_string(lines.size() - shown) + "件";
}
