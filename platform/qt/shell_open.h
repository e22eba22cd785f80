// Opening files and web addresses with the user's default programs, and
// starting programs, as the desktop does: never through a shell command
// line, so no name or address can become a command.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Opens a local file or folder (UTF-8 path) with its default program.
// False when the desktop could not hand it to one.
bool OpenWithDefaultProgram(const std::string& path);
// Opens a web address in the default browser; false for an address that
// does not parse, and when the desktop could not open it.
bool OpenUrl(const std::string& url);

// Starts the program file at path with the arguments, as a process of its
// own that outlives this one; false when it could not be started.
bool StartProgram(const std::string& path, const std::vector<std::string>& arguments = {});
// The full path of the running program's file.
std::string RunningProgramPath();

}  // namespace platform
