// The viewer's command line: the text to search and how to hand it to the
// running windows.
//
//   -s"text"   the text (up to the next double quote or the end)
//   -u+XXXX+YYYY   the text as UTF-16 code units in hexadecimal, up to the
//                  next space; only the low 16 bits of each number count
//   -f         hand the text to every window, not only the first
//   -g         bring each window that received it to the front
//
// Each option is found by its first occurrence anywhere in the line; -s"
// is read after -u+ and wins. -f and -g count only outside the quoted text
// of -s", so a searched word may contain them.
#pragma once

#include <string>

struct VRCommandLine {
  explicit VRCommandLine(const char* commandLine);

  std::u16string text;
  bool firstWindowOnly = true;
  bool bringToFront = false;
};

// The command line of this platform's arguments (after the program name):
// the arguments joined by single spaces. The shell has already taken the
// quotes off -s"two words" (the argument arrives as -stwo words), so an
// argument that starts with -s but not -s" gets its quotes back.
std::string JoinCommandLine(int argc, const char* const* argv);
