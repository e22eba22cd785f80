/*
 * Hands the fixed notice and index-failure text to the unreadable-format base, and derives the
 * addr.map path from the data file's own folder, not from dataDir.
 */
#include "readers/formats/curalex3/curalex3.h"

#include "platform/path.h"

CVRCuralex3::CVRCuralex3(const std::string& displayName, const std::string& dataFile,
                         const std::string& code, uint32_t id, const std::string& dataDir)
    : CVRUnreadableFormat(displayName, code, id, dataDir, kCuralex3UnreadableText, kCuralex3IndexFailure),
      dataFile(dataFile),
      addrMapPath(platform::JoinPath(platform::FolderOf(dataFile), "addr.map")) {
  navigationMode = kNavigateByDivMap;
}
