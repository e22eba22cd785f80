// Opening files and web addresses with the user's default programs, and
// starting programs, as the desktop does: never through a shell command
// line, so no name or address can become a command.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// Opens a local file or folder (UTF-8 path) with its default program.
// False when the desktop could not hand it to one.
bool OpenWithDefaultProgram(const std::string& path);
// Opens an http or https address in the default browser; false for any
// other address or one that does not parse, and when the desktop could not
// open it.
bool OpenUrl(const std::string& url);

// Starts the program file at path with the arguments, as a process of its
// own that outlives this one; false when it could not be started.
bool StartProgram(const std::string& path, const std::vector<std::string>& arguments = {});
// The full path of the running program's file.
std::string RunningProgramPath();

// Test hook: when set, the three calls above hand their request to it
// instead of the desktop and return its answer.
struct ShellRequest {
  enum Kind { kOpenFile, kOpenUrl, kStartProgram } kind = kOpenFile;
  std::string target;  // the path, the address or the program
  std::vector<std::string> arguments;
};
using ShellHook = std::function<bool(const ShellRequest&)>;
void SetShellHook(ShellHook hook);

}  // namespace platform
