/*
 * Recognises an installation by one marker file: the detector turns away a null folder before it
 * becomes a std::string, then delegates the lookup and sets the title only on a hit.
 */
#include "readers/formats/promedica/promedica_probe.h"

#include <optional>

#include "dictionary/file_helpers.h"

bool FindPromedicaIndexFile(const std::string& folder, std::string& indexPath) {
  std::optional<std::string> file = FindRegularFile(folder + "/DATA/PMHON/ZEN001.IDX");
  if (!file) return false;
  indexPath = *file;
  return true;
}

bool DetectPromedica3(const char* folder, std::string& title, std::string& indexFilePath) {
  indexFilePath.clear();
  if (folder == nullptr) return false;
  if (!FindPromedicaIndexFile(folder, indexFilePath)) return false;
  title = "プロメディカ ver.3";
  return true;
}
