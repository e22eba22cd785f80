#include "readers/factory.h"

#include <iterator>
#include <memory>
#include <string_view>

#include "dictionary/dic_list.h"
#include "dictionary/file_helpers.h"
#include "readers/discovery.h"
#include "readers/eb/eb_book_creation.h"
#include "readers/eb/eb_book_quirks.h"
#include "readers/format_probes.h"
#include "readers/formats/ccjad/ccjad.h"
#include "readers/formats/cobuild/cobuild.h"
#include "readers/formats/curalex3/curalex3.h"
#include "readers/formats/edic/edic_reader.h"
#include "readers/formats/edic2/edic2_reader.h"
#include "readers/formats/hdh/hdh.h"
#include "readers/formats/petitroyal/petitroyal.h"
#include "readers/formats/roboword/roboword.h"
#include "readers/formats/roboword/roboword_link.h"
#include "readers/formats/royalfj/royalfj.h"
#include "readers/formats/promedica/promedica_reader.h"
#include "readers/formats/srd/srd_dictionary.h"
#include "readers/formats/wikipedia/wikipedia_dump.h"
#include "readers/idm/cald2/cald2_dictionary.h"
#include "readers/idm/cald3/cald3_dictionary.h"
#include "readers/idm/cge/cge_dictionary.h"
#include "readers/idm/laad2/laad2_dictionary.h"
#include "readers/idm/ldoce5/ldoce5_dictionary.h"
#include "readers/idm/med2/med2_dictionary.h"
#include "readers/idm/oald7/oald7_dictionary.h"
#include "readers/idm/ocoll2e/ocoll2e_dictionary.h"
#include "readers/idm/olt1/olt1_dictionary.h"
#include "readers/idm/oald8/oald8_dictionary.h"
#include "dictionary/vr_dictionary.h"
#include "userdic/binary_dic.h"
#include "userdic/text_dic.h"
#include "userdic/text_dic_format.h"

// The format table: one row per format, below. A format whose reader is not
// built yet has no step (its dictionaries are found but not opened);
// adding the reader means including its header, writing the format's
// creation step (Create...Dictionary, below the makers) and naming it in
// the row.

namespace {

using CreationArgs = DictionaryCreationArgs;
using Dictionary = std::unique_ptr<CVRDictionary>;
using Maker = Dictionary (*)(const CreationArgs& a);

// Readers whose constructor takes (display name, source path, code, id,
// data folder).
template <class Reader>
[[maybe_unused]] Dictionary Construct(const CreationArgs& a) {
  return std::make_unique<Reader>(a.displayName, a.sourcePath, a.code, a.id, a.dataDir);
}

// The common form: the format's probe says yes, then the reader is made.
template <FormatProbe probe, Maker make>
Dictionary ProbeThenMake(const CreationArgs& a) {
  ProbeFinding found;
  if (!probe(a.sourcePath, found)) return nullptr;
  return make(a);
}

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
template <class Reader>
[[maybe_unused]] Dictionary ConstructThenSetUpFiles(const CreationArgs& a, SinidxKind kind) {
  auto reader = std::make_unique<Reader>(a.displayName, a.code, a.id, a.dataDir);
  if (Reader::SetUpFiles(*reader, a.sourcePath, kind) != 0) return nullptr;
  return reader;
}

// An EB book opened by its opener, with its entry list loaded from the
// working folder before it is returned.
template <auto open>
Dictionary OpenEbBook(const CreationArgs& a) {
  auto book = open(a.displayName, a.sourcePath, a.dataDir, a.code, a.id);
  if (book) book->LoadEntryList();
  return book;
}

// --- The probes in the table's form ---------------------------------------------

bool ProbeSRD(const std::string& path, ProbeFinding&) { return DetectSRD(path.c_str()); }
bool ProbeLogoVista(const std::string& path, ProbeFinding& f) { return ReadEditionIndex(path.c_str(), f.title); }
bool ProbeNecHDH(const std::string& path, ProbeFinding&) { return DetectNecHDH(path.c_str()); }
bool ProbeIDM(const std::string& path, ProbeFinding& f) {
  return DetectIDMType(path.c_str(), f.title, f.file, nullptr);
}
bool ProbeCobuild(const std::string& path, ProbeFinding& f) { return DetectCobuild(path, f.title); }
bool ProbeCCJAD(const std::string& path, ProbeFinding&) { return DetectCCJAD(path.c_str()); }
bool ProbeEDic(const std::string& path, ProbeFinding& f) { return DetectEDic(path.c_str(), f.title, f.file); }
bool ProbeBinaryDic(const std::string& path, ProbeFinding& f) { return ReadBinaryDicTitle(path.c_str(), f.title); }
// The factory opens a binary user dictionary whose data file is there,
// whatever its title.
bool ProbeBinaryDicFile(const std::string& path, ProbeFinding&) { return FileExistsA(path.c_str()); }
bool ProbeRoboword(const std::string& path, ProbeFinding& f) { return DetectRoboword(path.c_str(), f.title); }
bool ProbeEDic2(const std::string& path, ProbeFinding& f) { return DetectEDIC2(path.c_str(), f.title, f.file); }
bool ProbeRoyalFJ(const std::string& path, ProbeFinding& f) { return DetectRoyalFJ(path.c_str(), f.title, f.file); }
bool ProbePetitRoyal(const std::string& path, ProbeFinding& f) {
  return DetectPetitRoyal(path.c_str(), f.title, f.file);
}
bool ProbeWikiDump(const std::string& path, ProbeFinding& f) { return DetectWikipediaDump(path.c_str(), f.title); }
bool ProbeCuralex3(const std::string& path, ProbeFinding& f) { return DetectCuralex3(path.c_str(), f.title); }
bool ProbePromedica3(const std::string& path, ProbeFinding& f) {
  return DetectPromedica3(path.c_str(), f.title, f.file);
}
bool ProbeSinidx(const std::string& path, ProbeFinding& f) {
  return DetectSinidx(path.c_str(), f.title, f.file) >= 0;
}
// A text user dictionary: the file exists and carries the marker.
bool ProbeTextDic(const std::string& path, ProbeFinding&) {
  std::string id;
  return FileExistsA(path.c_str()) && ReadTextDicId(path.c_str(), id);
}

// A LogoVista book's own replacement texts: the table its EXINFO.INI names.
void ReadLogoVistaGaijiTexts(const std::string& sourcePath, std::map<uint32_t, std::string>& narrow,
                             std::map<uint32_t, std::string>& wide) {
  CEPWING::ReadExinfoGaiji(sourcePath, narrow, wide, nullptr, nullptr);
}

// --- The makers of the formats that need more than a probe and a constructor --

// The IDM readers by the reader class of their type's row (types of one
// class, two installations of one title or the three CGE archives, share
// its maker; the type number stays in the object).
constexpr std::pair<IdmTitleClass, IdmTitleMaker> kIdmTitleMakers[] = {
    {IdmTitleClass::kOald7, ConstructIdmTitle<CVRIDM_OALD7>},
    {IdmTitleClass::kOlt1, ConstructIdmTitle<CVRIDM_OLT1>},
    {IdmTitleClass::kOcoll2e, ConstructIdmTitle<CVRIDM_OCOLL2E>},
    {IdmTitleClass::kLdoce5, ConstructIdmTitle<CVRIDM_LDOCE5>},
    {IdmTitleClass::kLaad2, ConstructIdmTitle<CVRIDM_LAAD2>},
    {IdmTitleClass::kCald2, ConstructIdmTitle<CVRIDM_CALD2>},
    {IdmTitleClass::kCald3, ConstructIdmTitle<CVRIDM_CALD3>},
    {IdmTitleClass::kMed2, ConstructIdmTitle<CVRIDM_MED2>},
    {IdmTitleClass::kOald8, ConstructIdmTitle<CVRIDM_OALD8>},
    {IdmTitleClass::kCge, ConstructIdmTitle<CVRIDM_CGE>},
};

IdmTitleMaker IdmMakerOfType(uint32_t type) {
  const IdmTypeRow* row = GetIdmTypeRow(type);
  if (!row) return nullptr;
  for (const auto& [titleClass, maker] : kIdmTitleMakers) {
    if (titleClass == row->titleClass) return maker;
  }
  return nullptr;  // a type without a reader
}

// sinidx books: the kind of file set the probe found chooses the files.
template <Dictionary (*make)(const CreationArgs& a, SinidxKind kind)>
[[maybe_unused]] Dictionary SinidxStep(const CreationArgs& a) {
  std::string title, itemFile;
  const SinidxKind kind = DetectSinidx(a.sourcePath.c_str(), title, itemFile);
  if (kind < 0) return nullptr;
  return make(a, kind);
}

// --- The creation steps, one per format ------------------------------------------

Dictionary CreateEPWINGDictionary(const CreationArgs& a) { return OpenEbBook<OpenEpwingBook>(a); }
Dictionary CreateEBXADictionary(const CreationArgs& a) { return OpenEbBook<OpenEbxaBook>(a); }
Dictionary CreateLogoVistaDictionary(const CreationArgs& a) { return OpenEbBook<OpenLogoVistaBook>(a); }
Dictionary CreateNecHDHDictionary(const CreationArgs& a) { return OpenEbBook<OpenNecHdhBook>(a); }
Dictionary CreateSinidxDictionary(const CreationArgs& a) { return SinidxStep<ConstructThenSetUpFiles<CHDH>>(a); }
Dictionary CreateSRDDictionary(const CreationArgs& a) { return ProbeThenMake<ProbeSRD, ConstructThenOpen<CSRD>>(a); }
// IDM: the probe's type number chooses the reader; types without one give null.
Dictionary CreateIDMDictionary(const CreationArgs& a) { return CreateIdmTitle(a, IdmMakerOfType); }
Dictionary CreateCobuildDictionary(const CreationArgs& a) { return ProbeThenMake<ProbeCobuild, Construct<CCobuild>>(a); }
Dictionary CreateCCJADDictionary(const CreationArgs& a) { return ProbeThenMake<ProbeCCJAD, Construct<CVRCCJAD>>(a); }
Dictionary CreateCuralex3Dictionary(const CreationArgs& a) {
  return ProbeThenMake<ProbeCuralex3, Construct<CVRCuralex3>>(a);
}
Dictionary CreatePromedica3Dictionary(const CreationArgs& a) {
  return ProbeThenMake<ProbePromedica3, Construct<CPromedica3>>(a);
}
Dictionary CreateEDicDictionary(const CreationArgs& a) { return ProbeThenMake<ProbeEDic, Construct<CE_DIC>>(a); }
Dictionary CreateRobowordDictionary(const CreationArgs& a) {
  return ProbeThenMake<ProbeRoboword, Construct<CRoboword>>(a);
}
Dictionary CreateEDic2Dictionary(const CreationArgs& a) { return ProbeThenMake<ProbeEDic2, Construct<CVREDIC2>>(a); }
Dictionary CreateRoyalFJDictionary(const CreationArgs& a) {
  return ProbeThenMake<ProbeRoyalFJ, Construct<CVRRoyalFJ>>(a);
}
Dictionary CreatePetitRoyalDictionary(const CreationArgs& a) {
  return ProbeThenMake<ProbePetitRoyal, Construct<CVRPetitRoyal>>(a);
}
Dictionary CreateWikiDumpDictionary(const CreationArgs& a) {
  return ProbeThenMake<ProbeWikiDump, Construct<CVRWikipediaDump>>(a);
}
// The user's own dictionaries.
Dictionary CreateBinaryUserDictionary(const CreationArgs& a) {
  return ProbeThenMake<ProbeBinaryDicFile, Construct<CVRBinaryDic>>(a);
}
Dictionary CreateTextUserDictionary(const CreationArgs& a) {
  return ProbeThenMake<ProbeTextDic, Construct<CVRTextDic>>(a);
}

// --- The table -----------------------------------------------------------------
//
// In the order the folder scan tries them: the chain (the first row whose
// selection holds in a folder decides it), then the rows tried in every
// folder. Rows without a step have no reader yet; the comment says the step
// they get.

using enum DiscoveryStage;
using enum FolderShape;
using enum TitleSource;

constexpr FormatRow kBuiltInFormats[] = {
    {.typeName = "EPWING",
     .step = CreateEPWINGDictionary,
     .discovery = {.stage = kChain, .shape = kCustom, .selects = "CATALOGS", .finder = FindEpwingBooks},
     .index = IndexRouting::kReaderKeywordStepMayFail,
     .can = {.bodyDividing = true}},
    {.typeName = "EBXA",
     .step = CreateEBXADictionary,
     .discovery = {.stage = kChain, .shape = kCustom, .selects = "CATALOG", .finder = FindEbxaBooks},
     .index = IndexRouting::kReader,
     .can = {.bodyDividing = true}},
    {.typeName = "SRD",
     .step = CreateSRDDictionary,
     .probe = ProbeSRD,
     .discovery = {.stage = kChain, .title = kFixed, .fixedTitle = u"ランダムハウス英語辞典", .fingerprint = "main.txt"},
     .index = IndexRouting::kReader},
    // LogoVista: the first book index of the folder, else its encyclopedia
    // index.
    {.typeName = "LogoVista",
     .step = CreateLogoVistaDictionary,
     .probe = ProbeLogoVista,
     .discovery = {.stage = kChain, .shape = kCustom, .title = kShiftJis, .finder = FindLogoVistaBook},
     .index = IndexRouting::kReaderKeywordStepMayFail,
     .can = {.bodyDividing = true, .bookGaijiTexts = ReadLogoVistaGaijiTexts}},
    {.typeName = "idm",
     .step = CreateIDMDictionary,
     .probe = ProbeIDM,
     .discovery = {.stage = kChain},
     .index = IndexRouting::kReader},
    {.typeName = "COBUILD",
     .step = CreateCobuildDictionary,
     .probe = ProbeCobuild,
     .discovery = {.stage = kChain, .shape = kEachFile, .selects = "*.trd", .files = "*.trd"},
     .index = IndexRouting::kReader},
    {.typeName = "CCJAD",
     .step = CreateCCJADDictionary,
     .probe = ProbeCCJAD,
     .discovery = {.stage = kChain,
                   .title = kFixed,
                   .fixedTitle = u"Collins COBUILD Advanced Dictionary of American English, English/Japanese",
                   .fingerprint = "xmls/a.xml"},
     .index = IndexRouting::kReaderEntriesNotRead},
    {.typeName = "E-DIC",
     .step = CreateEDicDictionary,
     .probe = ProbeEDic,
     .discovery = {.stage = kChain},
     .index = IndexRouting::kReader},
    {.typeName = "VRBinary",
     .step = CreateBinaryUserDictionary,
     .probe = ProbeBinaryDic,
     .discovery = {.stage = kChain, .shape = kFirstEntry, .selects = "*.vrb"},
     .index = IndexRouting::kReader,
     .can = {.importedBinary = true}},
    {.typeName = "Roboword",
     .step = CreateRobowordDictionary,
     .probe = ProbeRoboword,
     .discovery = {.stage = kChain, .shape = kEachFile, .selects = "*.dic", .files = "*.dic", .quietRefusals = true},
     .index = IndexRouting::kReader,
     .can = {.crossLink = {"VRL-RWCL", FindRobowordDictionary}}},
    {.typeName = "E-DIC2",
     .step = CreateEDic2Dictionary,
     .probe = ProbeEDic2,
     .discovery = {.stage = kChain},
     .index = IndexRouting::kReader},
    {.typeName = "RoyalFJ",
     .step = CreateRoyalFJDictionary,
     .probe = ProbeRoyalFJ,
     .discovery = {.stage = kChain},
     .index = IndexRouting::kReader},
    {.typeName = "PetitRoyal",
     .step = CreatePetitRoyalDictionary,
     .probe = ProbePetitRoyal, .discovery = {.stage = kChain}, .index = IndexRouting::kReader},
    {.typeName = "WikiDump",
     .step = CreateWikiDumpDictionary,
     .probe = ProbeWikiDump,
     .discovery = {.stage = kChain, .shape = kEachFile, .selects = "*.xml", .files = "*ages-articles.xml"},
     .index = IndexRouting::kReader,
     .can = {.noFullText = true}},
    {.typeName = "qmx",
     .step = CreateCuralex3Dictionary,
     .probe = ProbeCuralex3,
     .discovery = {.stage = kAlways, .shape = kNamedFile, .selects = "data.qmx"},
     .index = IndexRouting::kReaderEntriesNotRead},
    {.typeName = "Promedica3",
     .step = CreatePromedica3Dictionary,
     .probe = ProbePromedica3,
     .discovery = {.stage = kAlways},
     .index = IndexRouting::kReader},
    {.typeName = "sinidx",
     .step = CreateSinidxDictionary,
     .probe = ProbeSinidx,
     .discovery = {.stage = kAlways, .shape = kEachFile, .selects = "*.db", .files = "*.db", .quietRefusals = true},
     .index = IndexRouting::kReader,
     .can = {.bodyDividing = true}},
    {.typeName = "NEC HDH",
     .step = CreateNecHDHDictionary,
     .probe = ProbeNecHDH,
     .discovery = {.stage = kAlways,
                   .title = kFixed,
                   .fixedTitle = u"平凡社 世界大百科事典(NEC版)",
                   .fingerprint = "SEKAI/HONMON.DAT"},
     .index = IndexRouting::kReader,
     .can = {.bodyDividing = true}},
    // Made by the user; searched without index files.
    {.typeName = "VRText",
     .step = CreateTextUserDictionary,
     .probe = ProbeTextDic,
     .can = {.userText = true}},
};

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

const FormatRow* FindFormat(FormatTable formats, std::string_view typeName) {
  for (const FormatRow& row : formats) {
    if (row.typeName == typeName) return &row;
  }
  return nullptr;
}

bool FormatHas(FormatTable formats, std::string_view typeName, FormatCapability capability) {
  const FormatRow* row = FindFormat(formats, typeName);
  return row && row->can.*capability;
}

bool FormatHas(std::string_view typeName, FormatCapability capability) {
  return FormatHas(BuiltInFormats(), typeName, capability);
}

std::string_view FormatNameWith(FormatTable formats, FormatCapability capability) {
  for (const FormatRow& row : formats) {
    if (row.can.*capability) return row.typeName;
  }
  return {};
}

std::string_view FormatNameWith(FormatCapability capability) { return FormatNameWith(BuiltInFormats(), capability); }

void ReadBookGaijiTexts(FormatTable formats, std::string_view typeName, const std::string& sourcePath,
                        std::map<uint32_t, std::string>& narrow, std::map<uint32_t, std::string>& wide) {
  const FormatRow* row = FindFormat(formats, typeName);
  if (row && row->can.bookGaijiTexts) row->can.bookGaijiTexts(sourcePath, narrow, wide);
}

const CrossLinkKind* FindCrossLinkKind(FormatTable formats, std::string_view prefix) {
  if (prefix.empty()) return nullptr;
  for (const FormatRow& row : formats) {
    if (row.can.crossLink.find && row.can.crossLink.prefix == prefix) return &row.can.crossLink;
  }
  return nullptr;
}

bool IsFormatSupported(const FormatRow& row) {
  return row.step != nullptr && row.index != IndexRouting::kReaderEntriesNotRead;
}

uint8_t DefaultEbBodyDividing(const std::string& utf8Title) { return DefaultEBFlagByTitle(utf8Title); }

std::unique_ptr<CVRDictionary> CreateIdmTitle(const DictionaryCreationArgs& a,
                                              const std::function<IdmTitleMaker(uint32_t type)>& makerOf) {
  std::string title, contentFile;
  uint32_t type = kIdmNoType;
  if (!DetectIDMType(a.sourcePath.c_str(), title, contentFile, &type)) return nullptr;
  const IdmTitleMaker maker = makerOf(type);
  return maker ? maker(type, a) : nullptr;
}

std::unique_ptr<CVRDictionary> CreateIdmTitle(const DictionaryCreationArgs& a,
                                              std::span<const IdmTitleMaker> makers) {
  return CreateIdmTitle(a, [makers](uint32_t type) { return type < makers.size() ? makers[type] : nullptr; });
}

std::unique_ptr<CVRDictionary> CreateDictionary(FormatTable formats, const std::string& displayName,
                                                const std::string& typeName,
                                                const std::string& sourcePath,
                                                const std::string& dataDir,
                                                const std::string& code, uint32_t id) {
  const FormatRow* row = FindFormat(formats, typeName);
  return RunGuarded(row ? row->step : nullptr, CreationArgs{displayName, sourcePath, dataDir, code, id});
}

std::unique_ptr<CVRDictionary> CreateDictionary(const std::string& displayName,
                                                const std::string& typeName,
                                                const std::string& sourcePath,
                                                const std::string& dataDir,
                                                const std::string& code, uint32_t id) {
  return CreateDictionary(BuiltInFormats(), displayName, typeName, sourcePath, dataDir, code, id);
}
