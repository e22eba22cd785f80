#include "userdic/user_dic_body.h"

#include <optional>
#include <string>
#include <string_view>

#include "common/markup.h"
#include "platform/path.h"
#include "readers/base/markup_filter.h"
#include "readers/base/markup_safety.h"

namespace {

// Whether src, as the prefix left it, names a file of the dictionary's own
// folder: a name the prefix was put before (none that was absolute), that
// does not climb out with "..", and, when it is there, that stays inside
// once its symbolic links are followed (a link beside the dictionary may
// point anywhere). realFolder: the folder's own real path, looked up at the
// first picture that needs it.
bool IsInMediaFolder(const std::string& src, const std::string& mediaFolder,
                     std::optional<std::optional<std::string>>& realFolder) {
  if (!mediaFolder.starts_with('/') || !src.starts_with(mediaFolder)) return false;
  const std::string_view name = std::string_view(src).substr(mediaFolder.size());
  if (name.empty() || name.starts_with('/') || MayLeaveFolder(name)) return false;
  const std::optional<std::string> real = platform::RealPath(src);
  if (!real) return true;  // nothing there: the page finds nothing either
  if (!realFolder) realFolder = platform::RealPath(mediaFolder);
  if (!*realFolder) return false;
  const std::string& folder = **realFolder;
  return real->size() > folder.size() && real->starts_with(folder) &&
         (folder.ends_with('/') || (*real)[folder.size()] == '/');
}

}  // namespace

void AppendUserDicBody(std::string body, const std::string& mediaFolder, std::string& html) {
  PrefixMediaSources(mediaFolder, body);
  std::optional<std::optional<std::string>> realFolder;
  AppendFilteredMarkup(body, html, [&](const ParsedTag& tag) {
    std::string src;
    if (!TagAttributeValue(tag, "src", src)) return WebAddressOf(tag);
    // A picture: a file beside the dictionary (a regular one: the one link
    // to an installed file never names anything else).
    if (!IsInMediaFolder(src, mediaFolder, realFolder)) return std::string();
    return InstalledFileUrl(src);
  });
}
