// The Roboword title table and the probe of a Roboword dictionary file.
#pragma once

#include <cstdint>
#include <string>

// The title of a Roboword dictionary id from the built-in title table, as
// the table's own Shift-JIS (code page 932) bytes; "RW" and false for an id
// the table does not hold (and for -1, the table's end mark).
bool GetRobowordTitle(int32_t id, std::string& title);

// True when the file is at least 384 bytes long and begins with "RWDICV40";
// title (UTF-8) is the title of the dictionary id at bytes 12-15, "RW" for an
// id the title table does not hold. Written on success only.
bool DetectRoboword(const char* path, std::string& title);
