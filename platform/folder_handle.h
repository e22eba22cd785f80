// A descriptor naming a folder, for addresses a path cannot hold.
#pragma once

#include <string>

namespace platform {

// A descriptor that names the folder at path without opening it for
// reading (O_PATH), or -1 when it is no folder; the caller closes it. A name
// inside a folder too deep for a fixed-size address (a socket's) is then
// reached as /proc/self/fd/<descriptor>/<name>.
int OpenFolderHandle(const std::string& path);

}  // namespace platform
