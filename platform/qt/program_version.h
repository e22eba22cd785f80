// The version of a program of the suite, as its program file carries it.
//
// Each program names its version once, in its own source file:
//   VR_PROGRAM_VERSION_MARK("1.6", "1.6.0.0")
// which puts one marked text into the program file. The about boxes read it
// from the running program's file, and the viewer's version check can read
// it from the other program's file, without starting that program.
#pragma once

#include <optional>
#include <string>

namespace platform {

struct ProgramVersion {
  std::string product;  // "1.6"; empty when the mark names none
  std::string file;     // "1.6.0.0"; empty when the mark names none
};

// The version marked in the program file at path; nothing when the file
// cannot be read or carries no mark.
std::optional<ProgramVersion> ReadProgramVersion(const std::string& programPath);

}  // namespace platform

// The marked text: a start, "ProductVersion=", the product version, ";FileVersion=",
// the file version and an end, kept in the program even though nothing
// references it.
#define VR_PROGRAM_VERSION_MARK(product, file)                                        \
  extern "C" {                                                                        \
  extern const char vr_program_version_mark[];                                        \
  [[gnu::used]] const char vr_program_version_mark[] =                                \
      "<<VRVERSION:ProductVersion=" product ";FileVersion=" file ">>";                \
  }
