#include "userdic/user_dic_info.h"

#include <string_view>

#include "common/string_utils.h"
#include "platform/file.h"

namespace {

// Only the head is examined, however large the file.
constexpr size_t kWindowSize = 1024;
constexpr std::string_view kTitleOpen = "<title>";
constexpr std::string_view kTitleClose = "</title>";
constexpr std::string_view kAuthorOpen = "<meta name=\"author\" content=\"";

}  // namespace

void ReadUserDicInfo(const char* path, std::string& title, std::string& author) {
  title.clear();
  author.clear();
  if (path == nullptr) return;
  std::string bytes;
  uint64_t size = 0;
  if (!platform::ReadFileStart(path, kWindowSize, bytes, size)) return;
  const std::string_view window = UpToNul(bytes);
  if (size_t p = window.find(kTitleOpen); p != std::string_view::npos) {
    const size_t start = p + kTitleOpen.size();
    if (size_t e = window.find(kTitleClose, start); e != std::string_view::npos) {
      title = std::string(window.substr(start, e - start));
    }
  }
  if (size_t q = window.find(kAuthorOpen); q != std::string_view::npos) {
    const std::string_view rest = window.substr(q + kAuthorOpen.size());
    author = std::string(rest.substr(0, rest.find('"')));
  }
}
