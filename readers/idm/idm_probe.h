// The IDM titles (the learner's dictionaries kept in IDM archive folders):
// their type table and the probe that recognises an installed title.
#pragma once

#include <cstdint>
#include <string>

// The type numbers, in the order of the table's rows; kIdmNoType means no
// title recognised.
enum IdmType : uint32_t {
  kIdmOald7,
  kIdmOlt1,
  kIdmOcoll2e,
  kIdmLdoce4v2,
  kIdmLdoce5,
  kIdmLaad2,
  kIdmCald2,
  kIdmCald3,
  kIdmMed2,
  kIdmOald7Second,  // the second installation of OALD7
  kIdmOald8,
  kIdmCgeAToZs,
  kIdmCgeChapters,
  kIdmCgeGlossary,
  kIdmTypeCount,
  kIdmNoType = kIdmTypeCount,
};

// How DetectIDMType recognises a type's installation from the folder path.
enum class IdmRecognition : uint8_t {
  kNever,           // no folder is this type (it has no reader)
  kInstallFolder,   // the path ends with "/" and the install folder
  kOald8Data,       // the path ends with "oald8.data", outside the application bundle
  kGrammarArchive,  // the path ends with the grammar archive path
};

// The reader class a type's dictionaries are made of (the factory's table
// names the class of each).
enum class IdmTitleClass : uint8_t {
  kNone,
  kOald7,
  kOlt1,
  kOcoll2e,
  kLdoce5,
  kLaad2,
  kCald2,
  kCald3,
  kMed2,
  kOald8,
  kCge,
};

// One row of the IDM type table: everything the reader, its probe and the
// factory know of one type. Paths are relative, with "/" separators.
struct IdmTypeRow {
  const char* displayTitle;
  const char* shortName;       // the footer under every entry
  const char* installFolder;   // last component of the folder the product installs into
  const char* grammarArchive;  // kGrammarArchive: tail of the registered folder; else null
  const char* dataSubfolder;   // appended to the registered folder: the archives' folder
  const char* entryArchive;    // the archive folder of the entries, below the data folder
  const char* titleField;      // the entry archive's field of a record's index title
  const char* headwordField;   // the field whose value is the headword shown for a record
  IdmRecognition recognition = IdmRecognition::kNever;
  // The installation keeps its content compressed: the content file's block
  // table ("CONTENT.tda.tdz") proves it, and its installed folder is its
  // data folder.
  bool compressedInstallation = false;
  IdmTitleClass titleClass = IdmTitleClass::kNone;
};

// The row of a type; null for kIdmNoType and above.
const IdmTypeRow* GetIdmTypeRow(uint32_t type);

// The field of the entry archive that holds a record's index title (the
// text its index words come from): "TEXTTITLE" for OCOLL2E and LAAD2,
// "CONTENT" for CALD2, MED2 and the CGE archives, "TITLE" for every other
// number.
void GetTitleFieldName(int type, std::string& fieldName);

// The field whose value is the headword shown for a record: "TEXTTITLE" for
// OCOLL2E, LDOCE5, LAAD2 and OALD8, "CONTENT" for MED2 and the CGE archives,
// "TITLE" otherwise.
void GetHeadwordFieldName(int type, std::string& fieldName);

// Recognises an installed IDM title from its folder path (compared byte for
// byte and case-sensitively, as the product names its folders; a path that
// ends in "/" is never recognised). On true, title is the type's display
// title, contentFile the file whose existence decided the match and *type
// (when given) the type number; on false *type is kIdmNoType and title is
// left as it was.
bool DetectIDMType(const char* folder, std::string& title, std::string& contentFile,
                   uint32_t* type);
