#include "readers/formats/ccjad/ccjad_probe.h"

#include <string_view>

#include "dictionary/file_helpers.h"
#include "platform/path.h"

bool DetectCCJAD(const char* folder) {
  if (folder == nullptr) return false;
  // The folder itself is named "CCJAD": its first "CCJAD" must end the path.
  std::string_view f(folder);
  size_t at = f.find("CCJAD");
  if (at == std::string_view::npos || at + 5 != f.size()) return false;
  std::string xmls = platform::JoinPath(f, "xmls");
  std::string name = "a.xml";
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    name[0] = letter;
    if (!FileExistsA(platform::JoinPath(xmls, name).c_str())) return false;
  }
  return true;
}
