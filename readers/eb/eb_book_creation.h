// Opening the EB books whose readers are CEBXA itself: an EBXA sub-book
// from its catalog, and the NEC HDH book of a folder. The factory's steps
// call these and then load the book's entry list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "readers/eb/ebxa.h"
#include "readers/eb/epwing.h"

// The sub-book of an EBXA book whose file sourcePath names (".../BOOK/
// KOKUGO/START"): the catalog "CATALOG" of the book folder (the folder
// above the sub-book's), the record whose directory is the sub-book's
// folder name, then the book opened on sourcePath and set up. Null when no
// record names the sub-book. Folder names are compared exactly, else
// without regard to letter case (copies of discs change it).
std::unique_ptr<CEBXA> OpenEbxaBook(const std::string& displayName, const std::string& sourcePath,
                                    const std::string& dataDir, const std::string& code, uint32_t id);

// The sub-book of an EPWING book whose text file sourcePath names (".../
// BOOK/KOJI/DATA/HONMON"): the catalog "CATALOGS" of the book folder, the
// record whose directory is the sub-book's folder name, the page reader its
// extension entry asks for, the fonts of its "GAIJI" folder, then the book
// set up and its sound format read. Null when the file is missing, no
// record names the sub-book, or the record names a storage no reader knows.
std::unique_ptr<CEPWING> OpenEpwingBook(const std::string& displayName, const std::string& sourcePath,
                                        const std::string& dataDir, const std::string& code, uint32_t id);

// The LogoVista book whose edition index sourcePath names ("SSEDINFO", see
// logovista_probe.h), read through its member files: an encyclopedia set
// (CBritanica, with its HTML book, when the index's name ends in "BRI"),
// the 2010 encyclopedia (a name beginning with "BRI20" under a display
// name holding "ブリタニカ国際大百科事典"), else a plain LogoVista book.
// Names are compared without regard to letter case, full-width letters as
// their ASCII capitals. Null when the index is refused or a set's HTML
// folder does not open.
std::unique_ptr<CEPWING> OpenLogoVistaBook(const std::string& displayName, const std::string& sourcePath,
                                           const std::string& dataDir, const std::string& code, uint32_t id);

// The object of the 2010 encyclopedia, before its text is attached.
std::unique_ptr<CEPWING> MakeBritannica2010Book(const std::string& displayName, const std::string& code,
                                                uint32_t id, const std::string& dataDir);

// The NEC HDH book of the folder; null when its member files are not all
// there.
std::unique_ptr<CEBXA> OpenNecHdhBook(const std::string& displayName, const std::string& folder,
                                      const std::string& dataDir, const std::string& code, uint32_t id);
