// The Petit Royal probe: the product's SQLite database under its folder.
#pragma once

#include <string>

// Empties title and databasePath; true when folder + "/DB/petit_royal.sqlite"
// exists (found in any letter case), and then title is
// "プチ・ロワイヤル仏和辞典 第4版" (UTF-8) and databasePath that path.
bool DetectPetitRoyal(const char* folder, std::string& title, std::string& databasePath);
