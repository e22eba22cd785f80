// The title and author that a text user dictionary carries in its head.
#pragma once

#include <string>

// Reads the title (the text of the first "<title>" element) and the author
// (the value of the first author meta element, up to its closing double
// quote) from the head of the file (its first kTextDicHeadLimit bytes),
// with the escapes of the writers undone. Each is empty where it is not
// found, and both when the file cannot be read.
void ReadUserDicInfo(const char* path, std::string& title, std::string& author);

// Replaces the file's title element and author meta (UTF-8 texts, escaped
// for XHTML), or puts them in front of "</head>" where the file has none;
// every other byte stays. The new file is written beside the old one (its
// name with "_TMP" appended) and renamed over it. False, the file
// unchanged, when it cannot be read or is marked read-only, has no place
// for either element, or the new file cannot be written.
[[nodiscard]] bool WriteUserDicInfo(const char* path, const char* title, const char* author);
