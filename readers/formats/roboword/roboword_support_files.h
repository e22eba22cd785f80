// Where a Roboword dictionary's sound and picture data files are: the
// product's installation information "rwv5inf.ini" beside the dictionary
// file (a text laid out like an exported registry file, one section per
// dictionary), else files named like the dictionary file with the
// extensions ".vic" (sounds) and ".img" (pictures).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr char kRobowordInstallationFile[] = "rwv5inf.ini";

struct RobowordDataFiles {
  std::string picture;  // empty: the dictionary has no pictures
  std::string sound;    // empty: no sounds
};

// Takes the next line from `rest` into `line`, without its end (CR, LF or
// CR LF); false, and `line` empty, when nothing is left.
bool ReadStreamLine(std::string_view& rest, std::string& line);

// The data files of the dictionary file at `dictionaryPath` whose header
// carries `robowordId`. The section is opened by the first line ending in
// the id as eight upper-case hexadecimal digits and "]", and runs to the
// next line beginning "[HKEY_LOCAL_MACHINE" or the end. Its lines
// "PhoneDataFile=" and "ImageDataFile=" name the files (a later line wins)
// by a stored path relative to the dictionary's folder, quotes around it
// dropped and "\" taken as "/". A file the section does not name comes from
// the fallback name when such a file exists. Files are found in any letter
// case.
RobowordDataFiles FindRobowordDataFiles(const std::string& dictionaryPath, uint32_t robowordId);
