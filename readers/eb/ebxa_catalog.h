// The catalog of an EBXA book ("CATALOG" in the book's top folder): the
// sub-books' titles and folder names.
#pragma once

#include <string>
#include <vector>

struct XACatalogData {
  std::string title;      // up to 30 bytes, as stored (JIS or single-byte text)
  std::string directory;  // the 8-byte folder name without trailing spaces and zeros
};

// Reads the catalog's records into out (emptied first). Gives the header's
// count byte as a signed byte: 0 when the file or its header cannot be
// read, negative (and no records) for a count of 0x80 and above.
int ReadEbxaCatalog(const std::string& catalogPath, std::vector<XACatalogData>& out);

// Removes trailing spaces and zero bytes.
void TrimTrailingSpaces(std::string& text);
