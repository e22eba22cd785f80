// The index file of a LogoVista book (and of an encyclopedia set's main
// index): it begins with "SSEDINFO" and carries the book's title and the
// list of its member files.
#pragma once

#include <string>

// The title-only reading of an index file, as the manager's folder scan
// uses it. True when a file exists at path, is at most 10240 bytes long, is
// not named "BRI2007.IDX", "BRI2008.IDX" or "BRI2009.IDX" (in any letter
// case: those are encyclopedia indexes that are registered otherwise), begins
// with "SSEDINFO" and holds the title its length byte at offset 12 promises;
// title then receives the Shift-JIS bytes from offset 13. False, title
// untouched, otherwise.
bool ReadEditionIndex(const char* path, std::string& title);
