// The catalog of an EPWING book: the file "CATALOGS" lists the book's
// sub-books with their titles, folders, font files and (in an extension
// table) the names and kinds of their text and media files.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr size_t kEpwingCatalogEntrySize = 164;

// One sub-book of an EPWING catalog.
struct EPCatalogsData {
  std::string title;      // converted from JIS X 0208 to Shift-JIS
  std::string directory;  // trailing spaces and zero bytes removed
  std::vector<std::string> fontFileNames;  // the eight font names, trimmed the same way
  std::array<uint8_t, kEpwingCatalogEntrySize> entry{};      // the raw sub-book entry
  std::array<uint8_t, kEpwingCatalogEntrySize> extension{};  // the raw extension entry; zero when absent
};

// Reads a CATALOGS file: a 16-byte header whose byte 1 is the sub-book
// count N, then N sub-book entries of 164 bytes, then N extension entries of
// 164 bytes. Appends one record per complete sub-book entry to out and
// returns N; returns 0 when the file or its header cannot be read, when a
// sub-book entry is cut short (the complete ones stay appended) and when
// the extension table is missing or cut short (every record is appended,
// with the extension bytes that exist).
int ReadEpwingCatalogs(const char* path, std::vector<EPCatalogsData>& out);

// The sub-book's body file name: the 8 bytes at offset 4 of its catalog
// extension entry, trailing spaces and zero bytes removed; "HONMON" when
// nothing is left.
void GetHonmonFileName(const EPCatalogsData& subBook, std::string& name);
