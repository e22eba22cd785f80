// The dictionary factory: turns one dictionary list record into a reader object: the
// format name picks a row, whose creation step checks the files with the
// format's probe and constructs the reader. Null where nothing fits.
//
// Dictionary data is untrusted, so the factory never lets a reader's
// exception (integer codes included) reach its caller: a dictionary whose
// probe, constructor or set-up throws is treated as not there (null). A code
// that is not 32 upper-case hexadecimal digits never reaches a reader, since
// readers turn it into file names.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "dictionary/vr_dictionary.h"
#include "readers/format_table.h"

// Creates the reader of the format typeName (compared exactly, case and
// length) from the given table. Null for an unknown name, an invalid code, a
// format without a reader, a probe that says no, a failed set-up or a reader
// that throws.
std::unique_ptr<CVRDictionary> CreateDictionary(FormatTable formats, const std::string& displayName,
                                                const std::string& typeName,
                                                const std::string& sourcePath,
                                                const std::string& dataDir,
                                                const std::string& code, uint32_t id);
// The same over BuiltInFormats().
std::unique_ptr<CVRDictionary> CreateDictionary(const std::string& displayName,
                                                const std::string& typeName,
                                                const std::string& sourcePath,
                                                const std::string& dataDir,
                                                const std::string& code, uint32_t id);

// IDM titles: the reader of a type number of the IDM type table, or null.
using IdmTitleMaker = std::unique_ptr<CVRDictionary> (*)(uint32_t type,
                                                        const DictionaryCreationArgs& a);

// The maker of a title class: its object, unless the entry archive's
// configuration is malformed (then null).
template <class Title>
std::unique_ptr<CVRDictionary> ConstructIdmTitle(uint32_t type, const DictionaryCreationArgs& a) {
  auto title = std::make_unique<Title>(type, a.displayName, a.sourcePath, a.code, a.id, a.dataDir);
  if (!title->IsUsable()) return nullptr;
  return title;
}

// The "idm" step: detects the title of a.sourcePath (DetectIDMType) and
// makes it with the maker makerOf gives for its type (the built-in step:
// the maker of the class its row of the type table names). Null when
// nothing is detected or the type has no maker.
std::unique_ptr<CVRDictionary> CreateIdmTitle(const DictionaryCreationArgs& a,
                                              const std::function<IdmTitleMaker(uint32_t type)>& makerOf);
// The same over a table of makers indexed by type number (a test puts its
// own title behind a type).
std::unique_ptr<CVRDictionary> CreateIdmTitle(const DictionaryCreationArgs& a,
                                              std::span<const IdmTitleMaker> makers);
