#include "userdic/user_dic_body.h"

#include <string>

#include "common/markup.h"
#include "readers/base/markup_filter.h"
#include "readers/base/markup_safety.h"

void AppendUserDicBody(std::string body, const std::string& mediaFolder, std::string& html) {
  PrefixMediaSources(mediaFolder, body);
  AppendFilteredMarkup(body, html, [](const ParsedTag& tag) {
    std::string src;
    if (!TagAttributeValue(tag, "src", src)) return WebAddressOf(tag);
    // A picture: an absolute local path (what the prefix made), as a file.
    if (!src.starts_with('/') || src.starts_with("//") || MayLeaveFolder(src)) return std::string();
    return InstalledFileUrl(src);
  });
}
