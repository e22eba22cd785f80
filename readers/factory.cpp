#include "readers/factory.h"

#include <iterator>
#include <memory>
#include <string_view>

#include "dictionary/dic_list.h"
#include "dictionary/file_helpers.h"
#include "readers/eb/eb_book_creation.h"
#include "readers/format_probes.h"
#include "readers/formats/ccjad/ccjad.h"
#include "readers/formats/cobuild/cobuild.h"
#include "readers/formats/curalex3/curalex3.h"
#include "readers/formats/edic/edic_reader.h"
#include "readers/formats/roboword/roboword.h"
#include "readers/formats/promedica/promedica_reader.h"
#include "readers/formats/srd/srd_dictionary.h"
#include "readers/formats/wikipedia/wikipedia_dump.h"
#include "readers/idm/cald2/cald2_dictionary.h"
#include "readers/idm/cald3/cald3_dictionary.h"
#include "readers/idm/cge/cge_dictionary.h"
#include "readers/idm/laad2/laad2_dictionary.h"
#include "readers/idm/ldoce5/ldoce5_dictionary.h"
#include "readers/idm/med2/med2_dictionary.h"
#include "readers/idm/ocoll2e/ocoll2e_dictionary.h"
#include "readers/idm/olt1/olt1_dictionary.h"
#include "readers/idm/oald8/oald8_dictionary.h"
#include "dictionary/vr_dictionary.h"
#include "userdic/binary_dic.h"
#include "userdic/text_dic.h"
#include "userdic/text_dic_format.h"

// Readers are added one by one. Each creation step below names its reader
// in exactly one place: the maker a step uses. A reader that is not built yet
// has NotBuiltYet there, which gives null; adding the reader means including
// its header and naming its maker (Construct<CVRCCJAD> and the like).

namespace {

using CreationArgs = DictionaryCreationArgs;
using Dictionary = std::unique_ptr<CVRDictionary>;
using Maker = Dictionary (*)(const CreationArgs& a);
using Probe = bool (*)(const std::string& sourcePath);

// A reader that is not built yet: its dictionaries are not opened.
[[maybe_unused]] Dictionary NotBuiltYet(const CreationArgs&) { return nullptr; }

// Readers whose constructor takes (display name, source path, code, id,
// data folder).
template <class Reader>
[[maybe_unused]] Dictionary Construct(const CreationArgs& a) {
  return std::make_unique<Reader>(a.displayName, a.sourcePath, a.code, a.id, a.dataDir);
}

// The common form: the probe says yes, then the reader is made.
template <Probe probe, Maker make>
Dictionary ProbeThenMake(const CreationArgs& a) {
  if (!probe(a.sourcePath)) return nullptr;
  return make(a);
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
[[maybe_unused]] Dictionary ConstructThenOpen(const CreationArgs& a) {
  auto reader = std::make_unique<Reader>(a.displayName, a.code, a.id, a.dataDir);
  if (!Reader::Open(*reader, a.sourcePath)) return nullptr;
  return reader;
}

// CHDH: the file set of the kind that the probe found; any result other
// than 0 is a failure and destroys the object.
using KindMaker = Dictionary (*)(const CreationArgs& a, SinidxKind kind);
Dictionary NotBuiltYetKind(const CreationArgs&, SinidxKind) { return nullptr; }
template <class Reader>
[[maybe_unused]] Dictionary ConstructThenSetUpFiles(const CreationArgs& a, SinidxKind kind) {
  auto reader = std::make_unique<Reader>(a.displayName, a.code, a.id, a.dataDir);
  if (Reader::SetUpFiles(*reader, a.sourcePath, kind) != 0) return nullptr;
  return reader;
}

// The IDM readers take the type number first (ConstructIdmTitle<Title>).
using TypeMaker = IdmTitleMaker;
Dictionary NotBuiltYetType(uint32_t, const CreationArgs&) { return nullptr; }

// --- Where each reader is named: one line per reader. --------------------------
constexpr Maker kMakeSRD = ConstructThenOpen<CSRD>;
constexpr Maker kMakeTextDic = Construct<CVRTextDic>;
constexpr Maker kMakeBinaryDic = Construct<CVRBinaryDic>;
constexpr Maker kMakeCobuild = Construct<CCobuild>;
constexpr Maker kMakeCCJAD = Construct<CVRCCJAD>;
constexpr KindMaker kMakeHDH = NotBuiltYetKind;  // ConstructThenSetUpFiles<CHDH>
constexpr Maker kMakeCuralex3 = Construct<CVRCuralex3>;
constexpr Maker kMakePromedica3 = Construct<CPromedica3>;
constexpr Maker kMakeEDic = Construct<CE_DIC>;
constexpr Maker kMakeRoboword = Construct<CRoboword>;

// The IDM readers by the type number of the IDM title table.
constexpr TypeMaker kIdmMakers[14] = {
    NotBuiltYetType,  // 0 OALD7: ConstructIdmTitle<CVRIDM_OALD7>
    ConstructIdmTitle<CVRIDM_OLT1>,  // 1 OLT1
    ConstructIdmTitle<CVRIDM_OCOLL2E>,  // 2 OCOLL2E
    NotBuiltYetType,  // 3 LDOCE4v2: no reader
    ConstructIdmTitle<CVRIDM_LDOCE5>,  // 4 LDOCE5
    ConstructIdmTitle<CVRIDM_LAAD2>,  // 5 LAAD2
    ConstructIdmTitle<CVRIDM_CALD2>,  // 6 CALD2
    ConstructIdmTitle<CVRIDM_CALD3>,  // 7 CALD3
    ConstructIdmTitle<CVRIDM_MED2>,  // 8 MED2
    NotBuiltYetType,  // 9 OALD7, second installation: ConstructIdmTitle<CVRIDM_OALD7>
    ConstructIdmTitle<CVRIDM_OALD8>,  // 10 OALD8
    ConstructIdmTitle<CVRIDM_CGE>,    // 11 CGE A-Zs
    ConstructIdmTitle<CVRIDM_CGE>,    // 12 CGE Chapters
    ConstructIdmTitle<CVRIDM_CGE>,    // 13 CGE Glossary
};

// Formats whose probe comes with the reader itself, and the EB book steps:
// null until that reader exists. The line each gets then is in its comment.
Dictionary StepNotBuiltYet(const CreationArgs&) { return nullptr; }
// OpenEbBook<OpenLogoVistaBook>
constexpr DictionaryCreationStep kStepLogoVista = StepNotBuiltYet;
// ProbeThenMake<ProbeWithTwoOutputs<DetectEDIC2>, Construct<CVREDIC2>>
constexpr DictionaryCreationStep kStepEDic2 = StepNotBuiltYet;
// ProbeThenMake<ProbeWithTwoOutputs<DetectRoyalFJ>, Construct<CVRRoyalFJ>>
constexpr DictionaryCreationStep kStepRoyalFJ = StepNotBuiltYet;
// ProbeThenMake<ProbeWithTwoOutputs<DetectPetitRoyal>, Construct<CVRPetitRoyal>>
constexpr DictionaryCreationStep kStepPetitRoyal = StepNotBuiltYet;
constexpr DictionaryCreationStep kStepWikiDump =
    ProbeThenMake<ProbeWithTitle<DetectWikipediaDump>, Construct<CVRWikipediaDump>>;
// The text user dictionary's marker test: ReadTextDicId.
bool IsTextDic(const std::string& path) {
  std::string id;
  return ReadTextDicId(path.c_str(), id);
}
// ------------------------------------------------------------------------------

// An EB book opened by its opener, with its entry list loaded from the
// working folder before it is returned.
template <auto open>
Dictionary OpenEbBook(const CreationArgs& a) {
  auto book = open(a.displayName, a.sourcePath, a.dataDir, a.code, a.id);
  if (book) book->LoadEntryList();
  return book;
}
constexpr DictionaryCreationStep kStepEPWING = OpenEbBook<OpenEpwingBook>;
constexpr DictionaryCreationStep kStepEBXA = OpenEbBook<OpenEbxaBook>;
constexpr DictionaryCreationStep kStepNecHDH = OpenEbBook<OpenNecHdhBook>;

// IDM: the probe's type number chooses the reader; types without one give null.
Dictionary IdmStep(const CreationArgs& a) { return CreateIdmTitle(a, kIdmMakers); }

Dictionary SinidxStep(const CreationArgs& a) {
  std::string title, itemFile;
  SinidxKind kind = DetectSinidx(a.sourcePath.c_str(), title, itemFile);
  if (kind < 0) return nullptr;
  return kMakeHDH(a, kind);
}

// Text user dictionaries: the file exists and carries the marker.
Dictionary TextDicStep(const CreationArgs& a) {
  if (!FileExistsA(a.sourcePath.c_str()) || !IsTextDic(a.sourcePath)) return nullptr;
  return kMakeTextDic(a);
}

// The format names in the order they are tested, each with its step.
constexpr FormatRow kBuiltInFormats[] = {
    {"EPWING", kStepEPWING},
    {"LogoVista", kStepLogoVista},
    {"EBXA", kStepEBXA},
    {"NEC HDH", kStepNecHDH},
    {"SRD", ProbeThenMake<ProbeOnly<DetectSRD>, kMakeSRD>},
    {"VRText", TextDicStep},
    {"VRBinary", ProbeThenMake<ProbeFile, kMakeBinaryDic>},
    {"COBUILD", ProbeThenMake<ProbeCobuild, kMakeCobuild>},
    {"CCJAD", ProbeThenMake<ProbeOnly<DetectCCJAD>, kMakeCCJAD>},
    {"idm", IdmStep},
    {"sinidx", SinidxStep},
    {"qmx", ProbeThenMake<ProbeWithTitle<DetectCuralex3>, kMakeCuralex3>},
    {"Promedica3", ProbeThenMake<ProbeWithTwoOutputs<DetectPromedica3>, kMakePromedica3>},
    {"E-DIC", ProbeThenMake<ProbeWithTwoOutputs<DetectEDic>, kMakeEDic>},
    {"Roboword", ProbeThenMake<ProbeWithTitle<DetectRoboword>, kMakeRoboword>},
    {"E-DIC2", kStepEDic2},
    {"RoyalFJ", kStepRoyalFJ},
    {"PetitRoyal", kStepPetitRoyal},
    {"WikiDump", kStepWikiDump},
};

DictionaryCreationStep FindStep(FormatTable formats, std::string_view typeName) {
  for (const FormatRow& row : formats) {
    if (row.typeName == typeName) return row.step;
  }
  return nullptr;
}

// Runs a step so that nothing a reader does escapes: a code that could
// leave the working folder never reaches it, and any exception (the integer
// codes that readers throw included) makes the dictionary not there.
Dictionary RunGuarded(DictionaryCreationStep step, const CreationArgs& a) {
  if (step == nullptr || !IsValidDictionaryCode(a.code)) return nullptr;
  try {
    return step(a);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

FormatTable BuiltInFormats() { return kBuiltInFormats; }

std::unique_ptr<CVRDictionary> CreateIdmTitle(const DictionaryCreationArgs& a,
                                              std::span<const IdmTitleMaker> makers) {
  std::string title, contentFile;
  uint32_t type = kIdmNoType;
  if (!DetectIDMType(a.sourcePath.c_str(), title, contentFile, &type)) return nullptr;
  if (type >= makers.size() || makers[type] == nullptr) return nullptr;
  return makers[type](type, a);
}

std::unique_ptr<CVRDictionary> CreateDictionary(FormatTable formats, const std::string& displayName,
                                                const std::string& typeName,
                                                const std::string& sourcePath,
                                                const std::string& dataDir,
                                                const std::string& code, uint32_t id) {
  return RunGuarded(FindStep(formats, typeName),
                    CreationArgs{displayName, sourcePath, dataDir, code, id});
}

std::unique_ptr<CVRDictionary> CreateDictionary(const std::string& displayName,
                                                const std::string& typeName,
                                                const std::string& sourcePath,
                                                const std::string& dataDir,
                                                const std::string& code, uint32_t id) {
  return CreateDictionary(BuiltInFormats(), displayName, typeName, sourcePath, dataDir, code, id);
}

#define VR_CREATION_STEP(Function, TypeName)                                      \
  std::unique_ptr<CVRDictionary> Function(const std::string& displayName,         \
                                          const std::string& sourcePath,          \
                                          const std::string& dataDir,             \
                                          const std::string& code, uint32_t id) { \
    return CreateDictionary(displayName, TypeName, sourcePath, dataDir, code, id); \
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
