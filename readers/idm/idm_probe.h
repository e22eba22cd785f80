// The IDM titles (the learner's dictionaries kept in IDM archive folders):
// their type table and the probe that recognises an installed title.
#pragma once

#include <cstdint>
#include <string>

// Types 0 to 13 name the rows of the table; 14 means no title recognised.
inline constexpr uint32_t kIdmTypeCount = 14;
inline constexpr uint32_t kIdmNoType = 14;

// One row of the IDM type table. Paths are relative, with "/" separators.
struct IdmTypeRow {
  const char* displayTitle;
  const char* shortName;       // the footer under every entry
  const char* installFolder;   // last component of the folder the product installs into
  const char* grammarArchive;  // types 11 to 13: tail of the registered folder; else null
  const char* dataSubfolder;   // appended to the registered folder: the archives' folder
  const char* entryArchive;    // the archive folder of the entries, below the data folder
};

// The row of a type; null for a type of 14 or more.
const IdmTypeRow* GetIdmTypeRow(uint32_t type);

// The field of the entry archive that holds a record's index title (the
// text its index words come from): "TEXTTITLE" for types 2 and 5, "CONTENT"
// for 6, 8 and 11 to 13, "TITLE" for every other number.
void GetTitleFieldName(int type, std::string& fieldName);

// The field whose value is the headword shown for a record: "TEXTTITLE" for
// types 2, 4, 5 and 10, "CONTENT" for 8 and 11 to 13, "TITLE" otherwise.
void GetHeadwordFieldName(int type, std::string& fieldName);

// Recognises an installed IDM title from its folder path (compared byte for
// byte and case-sensitively, as the product names its folders; a path that
// ends in "/" is never recognised). On true, title is the type's display
// title, contentFile the file whose existence decided the match and *type
// (when given) the type number; on false *type is 14 and title is left as it
// was.
bool DetectIDMType(const char* folder, std::string& title, std::string& contentFile,
                   uint32_t* type);
