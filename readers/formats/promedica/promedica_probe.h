// The Promedica 3 probe: an installation holds DATA/PMHON/ZEN001.IDX.
#pragma once

#include <string>

// Tests folder + "/DATA/PMHON/ZEN001.IDX"; when it exists writes its path
// into indexPath and answers true, else leaves indexPath as it was.
bool FindPromedicaIndexFile(const std::string& folder, std::string& indexPath);

// True when folder + "/DATA/PMHON/ZEN001.IDX" exists. indexFilePath is
// cleared first and then holds that file's path; title becomes
// "プロメディカ ver.3" on success and is left alone otherwise.
bool DetectPromedica3(const char* folder, std::string& title, std::string& indexFilePath);
