#include "dictionary/factory.h"

#include <iterator>
#include <memory>
#include <string_view>

#include "dictionary/dic_list.h"
#include "dictionary/file_helpers.h"
#include "dictionary/format_probes.h"
#include "dictionary/vr_dictionary.h"
#include "userdic/binary_dic.h"
#include "userdic/text_dic.h"
#include "userdic/text_dic_format.h"

// Readers are added one by one. Each creation step below names its reader
// in exactly one place: the maker a step uses. A reader that is not built yet
// has NotBuiltYet there, which gives null; adding the reader means including
// its header and naming its maker (Construct<CVRCCJAD> and the like).

namespace {

// The factory's arguments, passed through a step unchanged.
struct CreationArgs {
  const std::string& displayName;
  const std::string& sourcePath;
  const std::string& dataDir;
  const std::string& code;
  uint32_t id;
};

using Maker = CVRDictionary* (*)(const CreationArgs& a);
using Probe = bool (*)(const std::string& sourcePath);

// A reader that is not built yet: its dictionaries are not opened.
CVRDictionary* NotBuiltYet(const CreationArgs&) { return nullptr; }

// Readers whose constructor takes (display name, source path, code, id,
// data folder).
template <class Reader>
[[maybe_unused]] CVRDictionary* Construct(const CreationArgs& a) {
  return new Reader(a.displayName, a.sourcePath, a.code, a.id, a.dataDir);
}

// The common form: the probe says yes, then the reader is made.
template <Probe probe, Maker make>
CVRDictionary* ProbeThenMake(const std::string& displayName, const std::string& sourcePath,
                             const std::string& dataDir, const std::string& code, uint32_t id) {
  if (!probe(sourcePath)) return nullptr;
  return make(CreationArgs{displayName, sourcePath, dataDir, code, id});
}

// Adapters from a probe's own signature to the step's test; the factory
// uses only the answer, never the titles and paths.
template <bool (*detect)(const char*)>
bool ProbeOnly(const std::string& p) {
  return detect(p.c_str());
}
template <bool (*detect)(const char*, std::string&)>
bool ProbeWithTitle(const std::string& p) {
  std::string title;
  return detect(p.c_str(), title);
}
template <bool (*detect)(const char*, std::string&, std::string&)>
bool ProbeWithTwoOutputs(const std::string& p) {
  std::string title, path;
  return detect(p.c_str(), title, path);
}
bool ProbeCobuild(const std::string& p) {
  std::string title;
  return DetectCobuild(p, title);
}
bool ProbeFile(const std::string& p) { return FileExistsA(p.c_str()); }

// CSRD and the like: constructed without the source path, then opened on
// it; a failed open destroys the object.
template <class Reader>
[[maybe_unused]] CVRDictionary* ConstructThenOpen(const CreationArgs& a) {
  auto reader = std::make_unique<Reader>(a.displayName, a.code, a.id, a.dataDir);
  if (!Reader::Open(*reader, a.sourcePath)) return nullptr;
  return reader.release();
}

// CHDH: the file set of the kind that the probe found; any result other
// than 0 is a failure and destroys the object.
using KindMaker = CVRDictionary* (*)(const CreationArgs& a, SinidxKind kind);
CVRDictionary* NotBuiltYetKind(const CreationArgs&, SinidxKind) { return nullptr; }
template <class Reader>
[[maybe_unused]] CVRDictionary* ConstructThenSetUpFiles(const CreationArgs& a, SinidxKind kind) {
  auto reader = std::make_unique<Reader>(a.displayName, a.code, a.id, a.dataDir);
  if (Reader::SetUpFiles(*reader, a.sourcePath, kind) != 0) return nullptr;
  return reader.release();
}

// The IDM readers take the type number first.
using TypeMaker = CVRDictionary* (*)(uint32_t type, const CreationArgs& a);
CVRDictionary* NotBuiltYetType(uint32_t, const CreationArgs&) { return nullptr; }
template <class Reader>
[[maybe_unused]] CVRDictionary* ConstructIdm(uint32_t type, const CreationArgs& a) {
  return new Reader(type, a.displayName, a.sourcePath, a.code, a.id, a.dataDir);
}

// --- Where each reader is named: one line per reader. --------------------------
constexpr Maker kMakeSRD = NotBuiltYet;          // ConstructThenOpen<CSRD>
constexpr Maker kMakeTextDic = Construct<CVRTextDic>;
constexpr Maker kMakeBinaryDic = Construct<CVRBinaryDic>;
constexpr Maker kMakeCobuild = NotBuiltYet;      // Construct<CCobuild>
constexpr Maker kMakeCCJAD = NotBuiltYet;        // Construct<CVRCCJAD>
constexpr KindMaker kMakeHDH = NotBuiltYetKind;  // ConstructThenSetUpFiles<CHDH>
constexpr Maker kMakeCuralex3 = NotBuiltYet;     // Construct<CVRCuralex3>
constexpr Maker kMakePromedica3 = NotBuiltYet;   // Construct<CPromedica3>
constexpr Maker kMakeEDic = NotBuiltYet;         // Construct<CE_DIC>
constexpr Maker kMakeRoboword = NotBuiltYet;     // Construct<CRoboword>

// The IDM readers by the type number of the IDM title table.
constexpr TypeMaker kIdmMakers[14] = {
    NotBuiltYetType,  // 0 OALD7: ConstructIdm<CVRIDM_OALD7>
    NotBuiltYetType,  // 1 OLT1: ConstructIdm<CVRIDM_OLT1>
    NotBuiltYetType,  // 2 OCOLL2E: ConstructIdm<CVRIDM_OCOLL2E>
    NotBuiltYetType,  // 3 LDOCE4v2: no reader
    NotBuiltYetType,  // 4 LDOCE5: ConstructIdm<CVRIDM_LDOCE5>
    NotBuiltYetType,  // 5 LAAD2: ConstructIdm<CVRIDM_LAAD2>
    NotBuiltYetType,  // 6 CALD2: ConstructIdm<CVRIDM_CALD2>
    NotBuiltYetType,  // 7 CALD3: ConstructIdm<CVRIDM_CALD3>
    NotBuiltYetType,  // 8 MED2: ConstructIdm<CVRIDM_MED2>
    NotBuiltYetType,  // 9 OALD7, second installation: ConstructIdm<CVRIDM_OALD7>
    NotBuiltYetType,  // 10 OALD8: ConstructIdm<CVRIDM_OALD8>
    NotBuiltYetType,  // 11 CGE A-Zs: ConstructIdm<CVRIDM_CGE>
    NotBuiltYetType,  // 12 CGE Chapters: ConstructIdm<CVRIDM_CGE>
    NotBuiltYetType,  // 13 CGE Glossary: ConstructIdm<CVRIDM_CGE>
};

// Formats whose probe comes with the reader itself, and the EB book steps:
// null until that reader exists. The line each gets then is in its comment.
CVRDictionary* StepNotBuiltYet(const std::string&, const std::string&, const std::string&,
                               const std::string&, uint32_t) {
  return nullptr;
}
// EbBook<OpenEPWINGBook>, EbBook<OpenLogoVistaBook>, EbBook<OpenEBXABook>
constexpr DictionaryCreationStep kStepEPWING = StepNotBuiltYet;
constexpr DictionaryCreationStep kStepLogoVista = StepNotBuiltYet;
constexpr DictionaryCreationStep kStepEBXA = StepNotBuiltYet;
// EbBook<NecHdhBook<CEBXA, DetectNecHDH>>
constexpr DictionaryCreationStep kStepNecHDH = StepNotBuiltYet;
// IdmStep<DetectIDMType>
constexpr DictionaryCreationStep kStepIDM = StepNotBuiltYet;
// ProbeThenMake<ProbeWithTwoOutputs<DetectEDIC2>, Construct<CVREDIC2>>
constexpr DictionaryCreationStep kStepEDic2 = StepNotBuiltYet;
// ProbeThenMake<ProbeWithTwoOutputs<DetectRoyalFJ>, Construct<CVRRoyalFJ>>
constexpr DictionaryCreationStep kStepRoyalFJ = StepNotBuiltYet;
// ProbeThenMake<ProbeWithTwoOutputs<DetectPetitRoyal>, Construct<CVRPetitRoyal>>
constexpr DictionaryCreationStep kStepPetitRoyal = StepNotBuiltYet;
// ProbeThenMake<ProbeWithTitle<DetectWikipediaDump>, Construct<CVRWikipediaDump>>
constexpr DictionaryCreationStep kStepWikiDump = StepNotBuiltYet;
// The text user dictionary's marker test: ReadTextDicId.
bool IsTextDic(const std::string& path) {
  std::string id;
  return ReadTextDicId(path.c_str(), id);
}
// What an EB book gets before it is returned: CEBXA::LoadEntryList.
[[maybe_unused]] void LoadEbEntryList(CVRDictionary&) {}
// ------------------------------------------------------------------------------

// EB books have their entry list loaded from the working folder before they
// are returned; a null book is returned unchanged.
template <DictionaryCreationStep step>
[[maybe_unused]] CVRDictionary* EbBook(const std::string& displayName,
                                       const std::string& sourcePath, const std::string& dataDir,
                                       const std::string& code, uint32_t id) {
  std::unique_ptr<CVRDictionary> book(step(displayName, sourcePath, dataDir, code, id));
  if (book) LoadEbEntryList(*book);
  return book.release();
}

// NEC HDH: the fixed file set of the book folder.
template <class Book, bool (*detect)(const char*)>
[[maybe_unused]] CVRDictionary* NecHdhBook(const std::string& displayName,
                                           const std::string& sourcePath,
                                           const std::string& dataDir, const std::string& code,
                                           uint32_t id) {
  if (!detect(sourcePath.c_str())) return nullptr;
  auto book = std::make_unique<Book>(displayName, code, id, dataDir);
  Book::SetUpNecHdh(*book, sourcePath);
  return book.release();
}

// IDM: the probe's type number chooses the reader; types without one give null.
template <bool (*detect)(const char*, std::string&, std::string&, uint32_t*)>
[[maybe_unused]] CVRDictionary* IdmStep(const std::string& displayName,
                                        const std::string& sourcePath, const std::string& dataDir,
                                        const std::string& code, uint32_t id) {
  std::string title, dataFolder;
  uint32_t type = 0;
  if (!detect(sourcePath.c_str(), title, dataFolder, &type)) return nullptr;
  if (type >= std::size(kIdmMakers)) return nullptr;
  return kIdmMakers[type](type, CreationArgs{displayName, sourcePath, dataDir, code, id});
}

CVRDictionary* SinidxStep(const std::string& displayName, const std::string& sourcePath,
                          const std::string& dataDir, const std::string& code, uint32_t id) {
  std::string title, itemFile;
  SinidxKind kind = DetectSinidx(sourcePath.c_str(), title, itemFile);
  if (kind < 0) return nullptr;
  return kMakeHDH(CreationArgs{displayName, sourcePath, dataDir, code, id}, kind);
}

// Text user dictionaries: the file exists and carries the marker.
CVRDictionary* TextDicStep(const std::string& displayName, const std::string& sourcePath,
                           const std::string& dataDir, const std::string& code, uint32_t id) {
  if (!FileExistsA(sourcePath.c_str()) || !IsTextDic(sourcePath)) return nullptr;
  return kMakeTextDic(CreationArgs{displayName, sourcePath, dataDir, code, id});
}

struct CreationRow {
  std::string_view typeName;
  DictionaryCreationStep builtIn;
  DictionaryCreationStep replaced;  // test hook; null when not replaced
};

// The format names in the order they are tested, each with its step.
CreationRow g_rows[] = {
    {"EPWING", kStepEPWING, nullptr},
    {"LogoVista", kStepLogoVista, nullptr},
    {"EBXA", kStepEBXA, nullptr},
    {"NEC HDH", kStepNecHDH, nullptr},
    {"SRD", ProbeThenMake<ProbeOnly<DetectSRD>, kMakeSRD>, nullptr},
    {"VRText", TextDicStep, nullptr},
    {"VRBinary", ProbeThenMake<ProbeFile, kMakeBinaryDic>, nullptr},
    {"COBUILD", ProbeThenMake<ProbeCobuild, kMakeCobuild>, nullptr},
    {"CCJAD", ProbeThenMake<ProbeOnly<DetectCCJAD>, kMakeCCJAD>, nullptr},
    {"idm", kStepIDM, nullptr},
    {"sinidx", SinidxStep, nullptr},
    {"qmx", ProbeThenMake<ProbeWithTitle<DetectCuralex3>, kMakeCuralex3>, nullptr},
    {"Promedica3", ProbeThenMake<ProbeWithTwoOutputs<DetectPromedica3>, kMakePromedica3>, nullptr},
    {"E-DIC", ProbeThenMake<ProbeWithTwoOutputs<DetectEDic>, kMakeEDic>, nullptr},
    {"Roboword", ProbeThenMake<ProbeWithTitle<DetectRoboword>, kMakeRoboword>, nullptr},
    {"E-DIC2", kStepEDic2, nullptr},
    {"RoyalFJ", kStepRoyalFJ, nullptr},
    {"PetitRoyal", kStepPetitRoyal, nullptr},
    {"WikiDump", kStepWikiDump, nullptr},
};

CreationRow* FindRow(std::string_view typeName) {
  for (CreationRow& row : g_rows) {
    if (row.typeName == typeName) return &row;
  }
  return nullptr;
}

DictionaryCreationStep BuiltInStep(std::string_view typeName) {
  const CreationRow* row = FindRow(typeName);
  return row ? row->builtIn : nullptr;
}

// Runs a step so that nothing a reader does escapes: a code that could
// leave the working folder never reaches it, and any exception (the integer
// codes that readers throw included) makes the dictionary not there.
CVRDictionary* RunGuarded(DictionaryCreationStep step, const std::string& displayName,
                          const std::string& sourcePath, const std::string& dataDir,
                          const std::string& code, uint32_t id) {
  if (step == nullptr || !IsValidDictionaryCode(code)) return nullptr;
  try {
    return step(displayName, sourcePath, dataDir, code, id);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

CVRDictionary* CreateDictionary(const std::string& displayName, const std::string& typeName,
                                const std::string& sourcePath, const std::string& dataDir,
                                const std::string& code, uint32_t id) {
  const CreationRow* row = FindRow(typeName);
  if (row == nullptr) return nullptr;
  DictionaryCreationStep step = row->replaced ? row->replaced : row->builtIn;
  return RunGuarded(step, displayName, sourcePath, dataDir, code, id);
}

bool ReplaceCreationStepForTesting(std::string_view typeName, DictionaryCreationStep step) {
  CreationRow* row = FindRow(typeName);
  if (row == nullptr) return false;
  row->replaced = step;
  return true;
}

#define VR_CREATION_STEP(Function, TypeName)                                               \
  CVRDictionary* Function(const std::string& displayName, const std::string& sourcePath,  \
                          const std::string& dataDir, const std::string& code, uint32_t id) { \
    return RunGuarded(BuiltInStep(TypeName), displayName, sourcePath, dataDir, code, id);   \
  }

VR_CREATION_STEP(CreateEPWINGDictionary, "EPWING")
VR_CREATION_STEP(CreateLogoVistaDictionary, "LogoVista")
VR_CREATION_STEP(CreateEBXADictionary, "EBXA")
VR_CREATION_STEP(CreateNecHDHDictionary, "NEC HDH")
VR_CREATION_STEP(CreateSRDDictionary, "SRD")
VR_CREATION_STEP(CreateCobuildDictionary, "COBUILD")
VR_CREATION_STEP(CreateCCJADDictionary, "CCJAD")
VR_CREATION_STEP(CreateIDMDictionary, "idm")
VR_CREATION_STEP(CreateSinidxDictionary, "sinidx")
VR_CREATION_STEP(CreateCuralex3Dictionary, "qmx")
VR_CREATION_STEP(CreatePromedica3Dictionary, "Promedica3")
VR_CREATION_STEP(CreateEDicDictionary, "E-DIC")
VR_CREATION_STEP(CreateRobowordDictionary, "Roboword")
VR_CREATION_STEP(CreateEDic2Dictionary, "E-DIC2")
VR_CREATION_STEP(CreateRoyalFJDictionary, "RoyalFJ")
VR_CREATION_STEP(CreatePetitRoyalDictionary, "PetitRoyal")
VR_CREATION_STEP(CreateWikiDumpDictionary, "WikiDump")

#undef VR_CREATION_STEP
