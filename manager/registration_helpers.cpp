#include "manager/registration_helpers.h"

#include <string_view>

#include "dictionary/file_helpers.h"
#include "platform/path.h"
#include "readers/eb/ebxa_probe.h"

void GetHonmonFileName(const EPCatalogsData& subBook, std::string& name) {
  // Extension entry bytes 4..11: the text file's name, padded.
  name.assign(reinterpret_cast<const char*>(subBook.extension.data()) + 4, 8);
  TrimTrailingSpaces(name);
  if (name.empty()) name = "HONMON";
}

bool FileExistsInFolder(const char* folder, const char* name) {
  if (folder == nullptr || name == nullptr) return false;
  return FileExistsA(platform::JoinPath(folder, name).c_str());
}

uint8_t DefaultEBFlagByTitle(const std::string& utf8Title) {
  const std::string_view title(utf8Title);
  const auto contains = [&title](std::string_view part) {
    return title.find(part) != std::string_view::npos;
  };
  if (contains("ジーニアス英和大辞典") || contains("類義語使い分け辞典")) return 0;
  if (title.starts_with("ブリタニカ国際大百科事典") && !contains("200")) return 0;
  return 1;
}
