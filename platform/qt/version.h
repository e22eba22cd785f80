// The suite's version: a project value compiled into each program, also
// stored in the program file behind a marker, so that one program can read
// the version of the other from its file.
#pragma once

#include <string>

namespace platform::qt {

// This program's version ("1.2.3").
const char* ProgramVersion();
// The version marked in a program file; false when the file cannot be read
// or holds no marker.
bool ReadProgramVersion(const std::string& programFile, std::string& version);

}  // namespace platform::qt
