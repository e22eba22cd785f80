/*
 * Recognises an installation by the presence of its database file alone, without checking the
 * tables inside.
 */
#include "readers/formats/petitroyal/petitroyal_probe.h"

#include "dictionary/file_helpers.h"

bool DetectPetitRoyal(const char* folder, std::string& title, std::string& databasePath) {
  title.clear();
  databasePath.clear();
  // Must precede the path building: a std::string cannot be made from null.
  if (folder == nullptr) return false;
  const std::string path = std::string(folder) + "/DB/petit_royal.sqlite";
  if (!FileExistsA(path.c_str())) return false;
  title = "プチ・ロワイヤル仏和辞典 第4版";
  databasePath = path;
  return true;
}
