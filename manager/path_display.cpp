#include "manager/path_display.h"

namespace {

constexpr std::string_view kLead = "…/";

}  // namespace

std::string ElidePathKeeping(std::string_view path, size_t keepFrom, int width,
                             const std::function<int(std::string_view)>& measure) {
  if (measure(path) <= width || keepFrom == 0 || keepFrom > path.size()) return std::string(path);
  // From the kept name back towards the start, one name at a time, while it fits.
  size_t from = keepFrom;
  for (size_t at = keepFrom; at > 1;) {
    const size_t slash = path.rfind('/', at - 2);
    if (slash == std::string_view::npos) break;
    const size_t start = slash + 1;
    if (start == 0 || measure(std::string(kLead).append(path.substr(start))) > width) break;
    from = start;
    at = start;
  }
  return std::string(kLead).append(path.substr(from));
}
