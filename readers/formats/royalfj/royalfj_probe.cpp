/*
 * Checks the path's ending before touching the disk, and fills the outputs only after both tests
 * pass.
 */
#include "readers/formats/royalfj/royalfj_probe.h"

#include "common/string_utils.h"
#include "dictionary/file_helpers.h"

bool DetectRoyalFJ(const char* folder, std::string& title, std::string& pagePath) {
  if (folder == nullptr) return false;
  std::string path(folder);
  if (!EndsWith(path, "/Royal/Contents/fr")) return false;
  // The matched ending has no trailing slash, so this part starts with one.
  path += "/itemPages/A/A-00001.htm";
  if (!FileExistsA(path.c_str())) return false;
  pagePath = path;
  title = "ロワイヤル仏和中辞典 第2版";
  return true;
}
