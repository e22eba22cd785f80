#include "readers/formats/roboword/roboword_support_files.h"

#include <cstdio>
#include <optional>

#include "dictionary/file_helpers.h"
#include "platform/file.h"
#include "platform/path.h"

namespace {

// An installation information file lists a few dozen dictionaries; a file
// far larger than that is not one.
constexpr uint64_t kMaxInstallationFile = 16u << 20;

constexpr std::string_view kSectionEnd = "[HKEY_LOCAL_MACHINE";
constexpr std::string_view kSoundEntry = "PhoneDataFile=";
constexpr std::string_view kPictureEntry = "ImageDataFile=";

// The stored path of an entry line, quotes around it dropped, as a path in
// the dictionary's folder.
std::string EntryPath(const std::string& folder, std::string_view line, std::string_view name) {
  std::string_view value = line.substr(name.size());
  if (value.starts_with('"')) value.remove_prefix(1);
  if (value.ends_with('"')) value.remove_suffix(1);
  return folder + platform::ToSlashes(value);
}

// The dictionary file's name with its last four characters (the extension
// and its dot) replaced, when such a file exists.
std::string Fallback(const std::string& dictionaryPath, const char* extension) {
  const std::string name = platform::FileNameOf(dictionaryPath);
  if (name.size() < 4) return "";
  const std::optional<std::string> found =
      FindRegularFile(dictionaryPath.substr(0, dictionaryPath.size() - 4) + extension);
  return found.value_or("");
}

}  // namespace

bool ReadStreamLine(std::string_view& rest, std::string& line) {
  line.clear();
  if (rest.empty()) return false;
  const size_t end = rest.find_first_of("\r\n");
  if (end == std::string_view::npos) {
    line.assign(rest);
    rest = {};
    return true;
  }
  line.assign(rest.substr(0, end));
  const size_t next = rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n' ? end + 2 : end + 1;
  rest.remove_prefix(next);
  return true;
}

RobowordDataFiles FindRobowordDataFiles(const std::string& dictionaryPath, uint32_t robowordId) {
  RobowordDataFiles files;
  const size_t slash = dictionaryPath.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : dictionaryPath.substr(0, slash + 1);

  std::string bytes;
  if (platform::ReadFile(folder + kRobowordInstallationFile, bytes, kMaxInstallationFile)) {
    char tag[16];
    std::snprintf(tag, sizeof tag, "%08X]", robowordId);
    std::string_view rest = bytes;
    std::string line;
    bool inSection = false;
    while (ReadStreamLine(rest, line)) {
      if (!inSection) {
        inSection = line.ends_with(tag);
        continue;
      }
      if (line.starts_with(kSectionEnd)) break;
      if (line.starts_with(kSoundEntry)) files.sound = EntryPath(folder, line, kSoundEntry);
      if (line.starts_with(kPictureEntry)) files.picture = EntryPath(folder, line, kPictureEntry);
    }
  }
  if (files.picture.empty()) files.picture = Fallback(dictionaryPath, ".img");
  if (files.sound.empty()) files.sound = Fallback(dictionaryPath, ".vic");
  return files;
}
