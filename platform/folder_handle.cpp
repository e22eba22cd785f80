/*
 * Names a folder with one open that follows links to folders.
 */
#include "platform/folder_handle.h"

#include <fcntl.h>

namespace platform {

int OpenFolderHandle(const std::string& path) { return ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); }

}  // namespace platform
