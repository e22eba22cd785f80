// The COBUILD probe: a volume is known by its file base name.
#pragma once

#include <string>

// True when the file exists and its base name (the name before its last
// ".") is one of the eleven COBUILD volume codes, all small letters or all
// capitals; title then holds the volume's title. Title is cleared once the
// file is found, and left alone when it is missing.
bool DetectCobuild(const std::string& path, std::string& title);
