// The dictionary factory: turns one dictionary list record into a reader
// object. The format name picks a creation step from a format table; the
// step checks the files with the format's probe and constructs the format's
// reader. Null where nothing fits.
//
// Dictionary data is untrusted, so the factory never lets a reader's
// exception (integer codes included) reach its caller: a dictionary whose
// probe, constructor or set-up throws is treated as not there (null). A code
// that is not 32 upper-case hexadecimal digits never reaches a reader, since
// readers turn it into file names.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "dictionary/vr_dictionary.h"

// The factory's arguments, handed to a creation step unchanged.
struct DictionaryCreationArgs {
  const std::string& displayName;
  const std::string& sourcePath;
  const std::string& dataDir;
  const std::string& code;
  uint32_t id;
};

// A creation step: a new reader, or null.
using DictionaryCreationStep = std::unique_ptr<CVRDictionary> (*)(const DictionaryCreationArgs&);

// One row of a format table: a format name as dic_list stores it and its step.
struct FormatRow {
  std::string_view typeName;
  DictionaryCreationStep step;
};
using FormatTable = std::span<const FormatRow>;

// The built-in rows, in the order the names are tested: "EPWING",
// "LogoVista", "EBXA", "NEC HDH", "SRD", "VRText", "VRBinary", "COBUILD",
// "CCJAD", "idm", "sinidx", "qmx", "Promedica3", "E-DIC", "Roboword",
// "E-DIC2", "RoyalFJ", "PetitRoyal", "WikiDump". Tests copy them and replace
// a step to put a fake reader behind a real format name.
FormatTable BuiltInFormats();

// Creates the reader of the format typeName (compared exactly, case and
// length) from the given table. Null for an unknown name, an invalid code, a
// probe that says no, a failed set-up or a reader that throws.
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

// The "idm" step over a table of makers indexed by type number: detects the
// title of a.sourcePath (DetectIDMType) and makes its type's reader. Null
// when nothing is detected or the type has no maker in the table.
std::unique_ptr<CVRDictionary> CreateIdmTitle(const DictionaryCreationArgs& a,
                                              std::span<const IdmTitleMaker> makers);

// The built-in creation steps of the formats the index run calls directly,
// with the same guards as CreateDictionary (valid code, no exception
// escapes). EB books get their entry list loaded by the step.
#define VR_DECLARE_CREATION_STEP(Function)                                              \
  std::unique_ptr<CVRDictionary> Function(const std::string& displayName,              \
                                          const std::string& sourcePath,               \
                                          const std::string& dataDir,                  \
                                          const std::string& code, uint32_t id);
VR_DECLARE_CREATION_STEP(CreateEPWINGDictionary)
VR_DECLARE_CREATION_STEP(CreateLogoVistaDictionary)
VR_DECLARE_CREATION_STEP(CreateEBXADictionary)
VR_DECLARE_CREATION_STEP(CreateNecHDHDictionary)
VR_DECLARE_CREATION_STEP(CreateSRDDictionary)
VR_DECLARE_CREATION_STEP(CreateCobuildDictionary)
VR_DECLARE_CREATION_STEP(CreateCCJADDictionary)
VR_DECLARE_CREATION_STEP(CreateIDMDictionary)
VR_DECLARE_CREATION_STEP(CreateSinidxDictionary)
VR_DECLARE_CREATION_STEP(CreateCuralex3Dictionary)
VR_DECLARE_CREATION_STEP(CreatePromedica3Dictionary)
VR_DECLARE_CREATION_STEP(CreateEDicDictionary)
VR_DECLARE_CREATION_STEP(CreateRobowordDictionary)
VR_DECLARE_CREATION_STEP(CreateEDic2Dictionary)
VR_DECLARE_CREATION_STEP(CreateRoyalFJDictionary)
VR_DECLARE_CREATION_STEP(CreatePetitRoyalDictionary)
VR_DECLARE_CREATION_STEP(CreateWikiDumpDictionary)
#undef VR_DECLARE_CREATION_STEP
