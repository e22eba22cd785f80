#include "userdic/text_dic.h"

#include <filesystem>
#include <system_error>

#include "common/html_escape.h"
#include "common/markup.h"
#include "dictionary/page_text.h"
#include "userdic/text_dic_cache.h"
#include "userdic/user_dic_body.h"

namespace {

// The folder of the dictionary file, absolute and ending in "/": relative
// media sources in a body name files beside the dictionary. Empty when the
// folder cannot be made absolute.
std::string MediaFolderOf(const std::string& filePath) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(filePath, error);
  if (error) return std::string();
  std::string folder = absolute.string();
  const size_t slash = folder.rfind('/');
  if (slash == std::string::npos) return std::string();
  folder.resize(slash + 1);
  return folder;
}

}  // namespace

CVRTextDic::CVRTextDic(const std::string& displayName, const std::string& filePath,
                       const std::string& code, uint32_t id, const std::string& dataDir)
    : CVRDictionary(displayName, code, id, dataDir), filePath_(filePath) {
  navigationMode = kNavigateByNumber;
  ParseTextDicFile(filePath_.c_str(), items_);
  caches_.resize(items_.size());
  modified_ = false;
}

CVRTextDic::~CVRTextDic() = default;

uint32_t CVRTextDic::GetItemCount() { return static_cast<uint32_t>(items_.size()); }

void CVRTextDic::GetUTF8HeadWord(uint32_t itemId, std::string& out) {
  if (modified_) {
    out = kTextDicModifiedHeadword;
    return;
  }
  if (itemId >= items_.size()) return;
  out = items_[itemId].headword;
}

void CVRTextDic::GetHTML(uint32_t entryKey, const std::vector<uint32_t>&, bool, int,
                         std::string& title, std::string& html) {
  // Composed aside and appended at the end, so that a failure half-way (only
  // memory can fail here) leaves the caller's page as it was.
  try {
    std::string entry;
    if (modified_) {
      entry.append(kTextDicModifiedMessage);
      AppendCopyrightFooter(displayName, entry);
      html.append(entry);
      return;
    }
    if (entryKey >= items_.size()) return;
    const VRTextItem& item = items_[entryKey];
    // The headword is text: the page and its title carry it escaped.
    std::string shown;
    AppendEscapedHtml(item.headword, shown);
    entry.append("<p><strong>");
    entry.append(shown);
    entry.append("</strong></p>");
    AppendUserDicBody(item.body, MediaFolderOf(filePath_), entry);
    AppendCopyrightFooter(displayName, entry);
    html.append(entry);
    title = std::move(shown);
  } catch (...) {
    // Nothing escapes into the page composer.
  }
}
