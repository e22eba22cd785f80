/*
 * Recognises the dictionary folder by file names alone, asking for them in turn and giving up at
 * the first one missing; a null folder is refused beforehand.
 */
#include "readers/formats/srd/srd_probe.h"


#include "dictionary/file_helpers.h"
#include "platform/path.h"

bool DetectSRD(const char* folder) {
  if (folder == nullptr) return false;
  static constexpr const char* kNames[] = {"en.dat",    "id.dat",    "main.txt", "miden.txt",
                                           "midtr.txt", "rnoff.dat", "tr.dat"};
  for (const char* name : kNames) {
    if (!FileExistsA(platform::JoinPath(folder, name).c_str())) return false;
  }
  return true;
}
