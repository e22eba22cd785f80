// Opening files and web addresses with the user's default programs, as the
// desktop does: never through a shell command line, so no name or address
// can become a command.
#pragma once

#include <string>

namespace platform {

// Opens a local file or folder (UTF-8 path) with its default program.
// False when the desktop could not hand it to one.
bool OpenWithDefaultProgram(const std::string& path);
// Opens a web address in the default browser; false for an address that
// does not parse, and when the desktop could not open it.
bool OpenUrl(const std::string& url);

}  // namespace platform
