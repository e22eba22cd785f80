// The catalog of an EBXA book: the file "CATALOG" in the book's top folder
// lists its sub-books, each with a title and the folder that holds it.
#pragma once

#include <string>
#include <vector>

// One sub-book of an EBXA catalog.
struct XACatalogData {
  std::string title;      // up to 30 bytes as stored: JIS X 0208 codes or single-byte text
  std::string directory;  // the sub-book's folder name, trailing spaces and zero bytes removed
};

// Removes trailing spaces (0x20) and zero bytes.
void TrimTrailingSpaces(std::string& text);

// Reads an EBXA catalog: a 16-byte header whose byte 1 is the sub-book
// count (a signed byte), then one 40-byte record per sub-book (title at 2,
// 30 bytes up to the first zero byte; directory name at 32, 8 bytes). out is
// emptied first and holds the records read; a record cut short by the end
// of the file ends the list. Returns the count byte (0 when the file or its
// header cannot be read; negative for a count byte of 0x80 or more, which
// gives no records).
int ReadEbxaCatalog(const std::string& catalogPath, std::vector<XACatalogData>& out);
