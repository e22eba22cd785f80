/*
 * Sets up the reader by handing the base class its fixed notice and failure text.
 */
#include "readers/formats/ccjad/ccjad.h"

CVRCCJAD::CVRCCJAD(const std::string& displayName, const std::string& sourceFolder,
                   const std::string& code, uint32_t id, const std::string& dataDir)
    : CVRUnreadableFormat(displayName, code, id, dataDir, kCCJADUnreadableText, kCCJADIndexFailure),
      sourceFolder(sourceFolder) {
  // An inherited member, so the initializer list cannot set it.
  navigationMode = kNavigateByNumber;
}
