/*
 * Checks the cheap condition first, the name's ending, so that a file with another name is never
 * opened, then looks for two markers in its start.
 */
#include "readers/formats/wikipedia/wikipedia_probe.h"

#include <string_view>

#include "common/string_utils.h"
#include "platform/file.h"

namespace {

constexpr size_t kProbeBytes = 255;

}  // namespace

bool DetectWikipediaDump(const char* path, std::string& title) {
  if (path == nullptr || !EndsWith(path, "pages-articles.xml")) return false;
  platform::File file;
  if (!file.Open(path)) return false;
  char buffer[kProbeBytes];
  // A file of 254 bytes is refused even with both markers in it.
  if (!file.ReadExactAt(0, buffer, sizeof buffer)) return false;
  // A zero byte at the front leaves nothing to search.
  const std::string_view start = UpToNul(std::string_view(buffer, sizeof buffer));
  if (start.find("<mediawiki") == std::string_view::npos ||
      start.find("www.mediawiki.org/xml/export-") == std::string_view::npos) {
    return false;
  }
  title = "Wikipedia";
  return true;
}
