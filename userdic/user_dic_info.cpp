#include "userdic/user_dic_info.h"

#include <string_view>

#include "common/html_escape.h"
#include "common/string_utils.h"
#include "platform/atomic_file.h"
#include "platform/file.h"
#include "platform/path.h"
#include "userdic/text_dic_format.h"

namespace {

// Only the head is examined, however large the file; as far as a head
// reaches (an escaped title takes up to six bytes a character).
constexpr size_t kWindowSize = kTextDicHeadLimit;
constexpr std::string_view kTitleOpen = "<title>";
constexpr std::string_view kTitleClose = "</title>";
constexpr std::string_view kAuthorOpen = "<meta name=\"author\" content=\"";
constexpr std::string_view kHeadClose = "</head>";

std::string Unescaped(std::string_view text) {
  std::string out;
  UnescapeHtml(std::string(text), out);
  return out;
}

std::string Escaped(const char* text) {
  std::string out;
  if (text != nullptr) EscapeHtml(text, out);
  return out;
}

// Replaces the element that starts with `open` and ends with `close`
// (through the end of `close`) by `element`; where there is no such element
// (or it is not closed) `element` goes in front of it, else in front of
// "</head>". False when there is neither.
bool ReplaceElement(std::string& text, std::string_view open, std::string_view close,
                    const std::string& element) {
  size_t at = text.find(open);
  if (at == std::string::npos) {
    at = text.find(kHeadClose);
    if (at == std::string::npos) return false;
  } else if (const size_t end = text.find(close, at); end != std::string::npos) {
    text.erase(at, end + close.size() - at);
  }
  text.insert(at, element);
  return true;
}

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
      title = Unescaped(window.substr(start, e - start));
    }
  }
  if (size_t q = window.find(kAuthorOpen); q != std::string_view::npos) {
    const std::string_view rest = window.substr(q + kAuthorOpen.size());
    author = Unescaped(rest.substr(0, rest.find('"')));
  }
}

bool WriteUserDicInfo(const char* path, const char* title, const char* author) {
  if (path == nullptr) return false;
  // The file as it stands on disk, found in another letter case too.
  const std::string target = platform::ResolvedOrSame(path);
  if (platform::IsReadOnlyFile(target)) return false;  // the user keeps it as it is
  std::string text;
  if (!platform::ReadFile(target, text)) return false;
  // Escaped, neither text can end its element early.
  const std::string titleElement = std::string(kTitleOpen) + Escaped(title) + std::string(kTitleClose);
  const std::string authorElement = std::string(kAuthorOpen) + Escaped(author) + "\" />";
  if (!ReplaceElement(text, kTitleOpen, kTitleClose, titleElement)) return false;
  if (!ReplaceElement(text, kAuthorOpen, "/>", authorElement)) return false;
  platform::AtomicFile file(target, "_TMP");
  return file.Open() && file.Write(text) && file.Commit();
}
