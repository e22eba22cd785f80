// The title and author that a text user dictionary carries in its head.
#pragma once

#include <string>

// Reads the title (the text of the first "<title>" element) and the author
// (the value of the first author meta element, up to its closing double
// quote) from the first 1024 bytes of the file, as stored. Each is empty
// where it is not found, and both when the file cannot be read.
void ReadUserDicInfo(const char* path, std::string& title, std::string& author);
