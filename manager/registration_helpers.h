// Small helpers of dictionary registration: the body file of an EPWING
// sub-book, a file test in a folder and the default EB body-dividing choice.
#pragma once

#include <cstdint>
#include <string>

#include "readers/eb/epwing_probe.h"

// The sub-book's body file name: the 8 bytes at offset 4 of its catalog
// extension entry, trailing spaces and zero bytes removed; "HONMON" when
// nothing is left.
void GetHonmonFileName(const EPCatalogsData& subBook, std::string& name);

// Whether the file `name` exists directly in `folder` (found in any letter
// case, as installations copied from CD-ROMs need).
bool FileExistsInFolder(const char* folder, const char* name);

// The EB body-dividing choice of a new EB book from its UTF-8 title: 0
// (divide by the book's index) for the titles known to need it, else 1
// (divide by analysing the body).
uint8_t DefaultEBFlagByTitle(const std::string& utf8Title);
