/*
 * Finds the entry a page begins with and steps to its neighbour. A path accepted by
 * PageFileInFolder can go to ReadPageEntryMarker, which leaves the parsing to FindPageEntryMarker;
 * the resulting marker tells StepFromEntry which dictionary to ask. Nothing is kept between calls.
 */
#include "viewer/entry_stepping.h"

#include <algorithm>
#include <string_view>

#include "common/string_utils.h"
#include "platform/file.h"

namespace {

constexpr size_t kMarkerWindow = 1024;
constexpr std::string_view kMarker = "<!-- VRCE_";

}  // namespace

std::optional<std::string> PageFileInFolder(const std::string& localPath, const std::string& pageFolder) {
  if (pageFolder.empty()) return std::nullopt;
  // The closing slash keeps a sibling out: with folder "/t/h", "/t/hx/a.html" does not match.
  std::string folder = pageFolder;
  if (!folder.ends_with('/')) folder += '/';
  if (!localPath.starts_with(folder) || localPath.size() == folder.size()) return std::nullopt;
  return localPath;
}

std::optional<PageEntryMarker> FindPageEntryMarker(std::string_view pageStart) {
  pageStart = pageStart.substr(0, kMarkerWindow);
  // Text after a NUL byte is ignored; without one, find gives npos and the whole window stays.
  pageStart = pageStart.substr(0, pageStart.find('\0'));
  const size_t at = pageStart.find(kMarker);
  if (at == std::string_view::npos) return std::nullopt;
  // Two fields of up to eight characters each, joined by "_".
  const std::string_view rest = pageStart.substr(at + kMarker.size());
  const size_t underscore = rest.find('_');
  if (underscore == std::string_view::npos || underscore > 8) return std::nullopt;
  std::string_view second = rest.substr(underscore + 1);
  // The key ends at a blank, a hyphen or eight characters, whichever comes first; min also turns
  // npos into 8.
  second = second.substr(0, std::min<size_t>(second.find_first_of(" \t\r\n-"), 8));
  const auto dicId = ParseHexU32(rest.substr(0, underscore));
  const auto key = ParseHexU32(second);
  if (!dicId || !key) return std::nullopt;
  return PageEntryMarker{*dicId, *key};
}

std::optional<PageEntryMarker> ReadPageEntryMarker(const std::string& pageFile) {
  std::string bytes;
  uint64_t size = 0;
  if (!platform::ReadFileStart(pageFile, kMarkerWindow, bytes, size)) return std::nullopt;
  return FindPageEntryMarker(bytes);
}

StepOutcome StepFromEntry(const DictionaryRegistry& registry, const PageEntryMarker& marker, bool backward,
                          uint32_t& item) {
  CVRDictionary* dic = registry.Find(marker.dicId);
  if (!dic) return StepOutcome::kNone;
  try {
    const bool found = backward ? dic->GetPrevItem(marker.entryKey, &item) : dic->GetNextItem(marker.entryKey, &item);
    return found ? StepOutcome::kStepped : StepOutcome::kNone;
  } catch (int code) {
    // The int thrown for a missing browse order gets its own outcome; other exceptions count as no
    // neighbour.
    return code == kNavigationNotOffered ? StepOutcome::kNotOffered : StepOutcome::kNone;
  } catch (...) {
    return StepOutcome::kNone;
  }
}
