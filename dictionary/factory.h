// The dictionary factory: turns one dictionary list record into a reader
// object. The format name picks a creation step; the step checks the files
// with the format's probe and constructs the format's reader. Null where
// nothing fits.
//
// Dictionary data is untrusted, so the factory never lets a reader's
// exception (integer codes included) reach its caller: a dictionary whose
// probe, constructor or set-up throws is treated as not there (null). A code
// that is not 32 upper-case hexadecimal digits never reaches a reader, since
// readers turn it into file names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class CVRDictionary;

// Every creation step: (display name, source path, working folder, code, id)
// -> a new reader that the caller owns, or null.
using DictionaryCreationStep = CVRDictionary* (*)(const std::string& displayName,
                                                  const std::string& sourcePath,
                                                  const std::string& dataDir,
                                                  const std::string& code, uint32_t id);

// Creates the reader of the format typeName ("EPWING", "LogoVista", "EBXA",
// "NEC HDH", "SRD", "VRText", "VRBinary", "COBUILD", "CCJAD", "idm",
// "sinidx", "qmx", "Promedica3", "E-DIC", "Roboword", "E-DIC2", "RoyalFJ",
// "PetitRoyal", "WikiDump"; compared exactly, case and length). Null for an
// unknown name, an invalid code, a probe that says no, a failed set-up or a
// reader that throws.
CVRDictionary* CreateDictionary(const std::string& displayName, const std::string& typeName,
                                const std::string& sourcePath, const std::string& dataDir,
                                const std::string& code, uint32_t id);

// The creation steps, for the index run that calls them directly. Each has
// the same guards as CreateDictionary (valid code, no exception escapes).
// EB books get their entry list loaded by the step.
CVRDictionary* CreateEPWINGDictionary(const std::string& displayName, const std::string& sourcePath,
                                      const std::string& dataDir, const std::string& code,
                                      uint32_t id);
CVRDictionary* CreateLogoVistaDictionary(const std::string& displayName,
                                         const std::string& sourcePath, const std::string& dataDir,
                                         const std::string& code, uint32_t id);
CVRDictionary* CreateEBXADictionary(const std::string& displayName, const std::string& sourcePath,
                                    const std::string& dataDir, const std::string& code,
                                    uint32_t id);
CVRDictionary* CreateNecHDHDictionary(const std::string& displayName, const std::string& sourcePath,
                                      const std::string& dataDir, const std::string& code,
                                      uint32_t id);
CVRDictionary* CreateSRDDictionary(const std::string& displayName, const std::string& sourcePath,
                                   const std::string& dataDir, const std::string& code,
                                   uint32_t id);
CVRDictionary* CreateCobuildDictionary(const std::string& displayName,
                                       const std::string& sourcePath, const std::string& dataDir,
                                       const std::string& code, uint32_t id);
CVRDictionary* CreateCCJADDictionary(const std::string& displayName, const std::string& sourcePath,
                                     const std::string& dataDir, const std::string& code,
                                     uint32_t id);
CVRDictionary* CreateIDMDictionary(const std::string& displayName, const std::string& sourcePath,
                                   const std::string& dataDir, const std::string& code,
                                   uint32_t id);
CVRDictionary* CreateSinidxDictionary(const std::string& displayName,
                                      const std::string& sourcePath, const std::string& dataDir,
                                      const std::string& code, uint32_t id);
CVRDictionary* CreateCuralex3Dictionary(const std::string& displayName,
                                        const std::string& sourcePath, const std::string& dataDir,
                                        const std::string& code, uint32_t id);
CVRDictionary* CreatePromedica3Dictionary(const std::string& displayName,
                                          const std::string& sourcePath,
                                          const std::string& dataDir, const std::string& code,
                                          uint32_t id);
CVRDictionary* CreateEDicDictionary(const std::string& displayName, const std::string& sourcePath,
                                    const std::string& dataDir, const std::string& code,
                                    uint32_t id);
CVRDictionary* CreateRobowordDictionary(const std::string& displayName,
                                        const std::string& sourcePath, const std::string& dataDir,
                                        const std::string& code, uint32_t id);
CVRDictionary* CreateEDic2Dictionary(const std::string& displayName, const std::string& sourcePath,
                                     const std::string& dataDir, const std::string& code,
                                     uint32_t id);
CVRDictionary* CreateRoyalFJDictionary(const std::string& displayName,
                                       const std::string& sourcePath, const std::string& dataDir,
                                       const std::string& code, uint32_t id);
CVRDictionary* CreatePetitRoyalDictionary(const std::string& displayName,
                                          const std::string& sourcePath,
                                          const std::string& dataDir, const std::string& code,
                                          uint32_t id);
CVRDictionary* CreateWikiDumpDictionary(const std::string& displayName,
                                        const std::string& sourcePath, const std::string& dataDir,
                                        const std::string& code, uint32_t id);

// Test hook: replaces the creation step of a format name of the table
// (a null step restores the built-in one). Returns false for a name that is
// not in the table. Lets tests put a fake reader behind a real format name.
bool ReplaceCreationStepForTesting(std::string_view typeName, DictionaryCreationStep step);
