// The format table holds together: on a small installation of each format,
// every row is found by the folder scan, taken by its probe, made by the
// factory and indexed through a sink, as its columns say. A row this test
// has no installation for fails it: a new format brings one.
#include "readers/format_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "index/index_kind.h"
#include "readers/base/unreadable_format.h"
#include "readers/discovery.h"
#include "readers/factory.h"
#include "readers/index_maker.h"
#include "tests/fixtures/cobuild_fixture.h"
#include "tests/fixtures/eb_book.h"
#include "tests/fixtures/eb_encoders.h"
#include "tests/fixtures/edic_fixture.h"
#include "tests/fixtures/edic2_fixture.h"
#include "tests/fixtures/epwing_book.h"
#include "tests/fixtures/hdh_book.h"
#include "tests/fixtures/logovista_book.h"
#include "tests/fixtures/idm_archive.h"
#include "tests/fixtures/petitroyal_fixture.h"
#include "tests/fixtures/probe_trees.h"
#include "tests/fixtures/promedica_fixture.h"
#include "tests/fixtures/roboword_fixture.h"
#include "tests/fixtures/royalfj_fixture.h"
#include "tests/fixtures/srd_fixture.h"
#include "tests/fixtures/user_dic_fixture.h"
#include "tests/fixtures/wiki_dump.h"
#include "tests/support/edic_test_support.h"
#include "tests/support/index_sink_support.h"
#include "tests/support/promedica_test_support.h"
#include "tests/support/roboword_test_support.h"
#include "tests/support/settings_sandbox.h"

namespace {

namespace fs = std::filesystem;
using fixtures::NameCase;
using fixtures::ProbeTree;

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";

// Writes an installation of one format into the tree's folder `at` and
// gives what the folder scan finds and the factory opens: a folder or a file.
using Installer = std::function<std::string(ProbeTree& t, const std::string& at)>;

std::string WriteFiles(ProbeTree& t, const std::string& at,
                       const std::vector<std::pair<std::string, std::string>>& files) {
  for (const auto& [path, bytes] : files) t.WriteFile(at + "/" + path, bytes);
  return t.Path(at);
}

// One installation of every format of the table: real dictionaries where a
// reader exists, the files the probe looks at otherwise.
const std::map<std::string, Installer>& Installers() {
  static const std::map<std::string, Installer> installers = {
      {"EPWING",
       [](ProbeTree& t, const std::string& at) {
         WriteFiles(t, at, epwing_fixture::EpwingBookFiles(epwing_fixture::MakeEpwingBook()));
         return t.Path(at + "/KOJI/DATA/HONMON");
       }},
      {"EBXA",
       [](ProbeTree& t, const std::string& at) {
         t.WriteFile(at + "/CATALOG", eb_fixture::MakeCatalog({{"\x30\x21\x30\x22", "KOKUGO"}}));
         return t.WriteFile(at + "/KOKUGO/START", eb_fixture::MakeIndexedBook().stream);
       }},
      {"SRD",
       [](ProbeTree& t, const std::string& at) {
         fixtures::WriteSrdFolder(t.MakeDir(at), fixtures::MakeSampleSrd(1));
         return t.Path(at);
       }},
      {"LogoVista",
       [](ProbeTree& t, const std::string& at) {
         return logovista_fixture::WriteLogoVistaBook(t.Path(at), eb_fixture::MakeIndexedBook().stream,
                                                      "\x8e\xab\x8f\x91", "WORDS.IDX");
       }},
      {"idm", [](ProbeTree& t, const std::string& at) { return fixtures::WriteSampleIdmTitle(t.Path(at)).source; }},
      {"COBUILD",
       [](ProbeTree& t, const std::string& at) {
         return t.WriteFile(at + "/en-cc3.trd",
                            fixtures::cobuild::BuildDataFile(fixtures::cobuild::SampleRecords()).bytes);
       }},
      {"CCJAD", [](ProbeTree& t, const std::string& at) { return fixtures::MakeCcjadTree(t, at + "/CCJAD", NameCase::kAsProduct); }},
      {"E-DIC",
       [](ProbeTree& t, const std::string& at) {
         fixtures::WriteEdicInstallation(t.MakeDir(at), fixtures::SampleEdicInstallation());
         return t.Path(at);
       }},
      {"VRBinary",
       [](ProbeTree& t, const std::string& at) {
         const fixtures::BinaryDicBytes vrb = fixtures::BinaryDicFiles("bin", fixtures::SyntheticTextItems(3, 1));
         t.WriteFile(at + "/entry.dat", vrb.entries);
         return t.WriteFile(at + "/data.vrb", vrb.data);
       }},
      {"Roboword",
       [](ProbeTree& t, const std::string& at) {
         return fixtures::roboword::WriteInstallation(t.Path(at), fixtures::roboword::SampleDictionary(),
                                                      fixtures::roboword::SampleSounds(),
                                                      fixtures::roboword::SamplePictures(), "SAMPLE.DIC", true)
             .dictionaryPath;
       }},
      {"E-DIC2", [](ProbeTree& t, const std::string& at) {
         fixtures::WriteEdic2DataSet(t.Path(at + "/dicts"), fixtures::SampleEdic2DataSet());
         return t.Path(at + "/dicts");
       }},
      {"RoyalFJ",
       [](ProbeTree& t, const std::string& at) {
         return fixtures::royalfj::WriteInstallation(t.Path(at), fixtures::royalfj::SampleInstallation());
       }},
      {"PetitRoyal",
       [](ProbeTree& t, const std::string& at) {
         return fixtures::petitroyal::WriteInstallation(t.Path(at), fixtures::petitroyal::SampleDatabase());
       }},
      {"WikiDump",
       [](ProbeTree& t, const std::string& at) {
         return t.WriteFile(at + "/jawiki-pages-articles.xml",
                            fixtures::wiki::BuildDump(fixtures::wiki::SamplePages()));
       }},
      {"qmx",
       [](ProbeTree& t, const std::string& at) {
         return t.WriteFile(at + "/data.qmx",
                            fixtures::Curalex3Bytes(std::string("qmx\0", 4), 1, "\x8e\xab\x8f\x91"));
       }},
      {"Promedica3",
       [](ProbeTree& t, const std::string& at) {
         fixtures::WritePromedicaInstallation(t.MakeDir(at), fixtures::SamplePromedicaInstallation());
         return t.Path(at);
       }},
      {"sinidx",
       [](ProbeTree& t, const std::string& at) {
         return hdh_fixture::WriteBook(t.MakeDir(at), hdh_fixture::SampleBook());
       }},
      {"NEC HDH",
       [](ProbeTree& t, const std::string& at) { return WriteFiles(t, at, eb_fixture::NecHdhFiles("")); }},
      {"VRText",
       [](ProbeTree& t, const std::string& at) {
         return t.WriteFile(at + "/user.html",
                            fixtures::TextDicFileBytes("t", kCode, fixtures::SyntheticTextItems(3, 1)));
       }},
  };
  return installers;
}

TEST(FormatTable, EveryFormatIsProbedDiscoveredMadeAndIndexed) {
  test_support::SettingsSandbox sandbox;  // no transform file of the user's
  edic_test::ScopedSyntheticDescrambler edic;
  promedica_test::ScopedSyntheticTransform promedica;
  roboword_test::ScopedSyntheticSubstitution roboword;
  ProbeTree t;
  const std::string empty = t.MakeDir("empty");
  uint32_t id = 0;
  for (const FormatRow& row : BuiltInFormats()) {
    const std::string name(row.typeName);
    SCOPED_TRACE(name);
    const auto installer = Installers().find(name);
    ASSERT_NE(installer, Installers().end()) << "the test has no installation of this format";
    const std::string folder = "f" + std::to_string(++id);
    const std::string source = installer->second(t, folder);

    // Found by the folder scan, unless the user makes it.
    std::vector<DiscoveryHit> hits;
    DiscoverDictionaries(t.Path(folder), true, {{}, {}, [&](const DiscoveryHit& h) { hits.push_back(h); }, {}});
    if (row.discovery.stage == DiscoveryStage::kNone) {
      EXPECT_TRUE(hits.empty());
    } else {
      ASSERT_FALSE(hits.empty());
      bool found = false;
      for (const DiscoveryHit& h : hits) {
        EXPECT_EQ(h.formatName, name);
        EXPECT_FALSE(h.title.empty());
        found = found || h.sourcePath == source;
      }
      EXPECT_TRUE(found) << WideToUtf8(hits[0].title) << " " << hits[0].sourcePath;
    }
    // Taken by its probe (a catalog has a finder of its own instead), and an
    // empty folder is not.
    ProbeFinding finding;
    if (row.probe) {
      EXPECT_TRUE(row.probe(source, finding));
      EXPECT_FALSE(row.probe(empty, finding));
    } else {
      EXPECT_EQ(row.discovery.shape, FolderShape::kCustom);
    }
    // Made, where the format has a reader.
    const std::string work = t.MakeDir(folder + "-work");
    std::unique_ptr<CVRDictionary> made = CreateDictionary("T", name, source, work, kCode, id);
    EXPECT_EQ(made != nullptr, row.step != nullptr);
    EXPECT_EQ(CreateDictionary("T", name, empty, work, kCode, id), nullptr);
    // Indexed through the sink, as the row's routing says.
    DictionaryIndexJob job;
    job.displayName = "T";
    job.sourcePath = source;
    job.formatName = name;
    job.code = kCode;
    job.id = id;
    job.workingFolder = work;
    test_support::RecordingSink sink;
    const IndexMakeResult result = MakeDictionaryIndex(BuiltInFormats(), job, sink);
    if (row.index == IndexRouting::kNone) {
      EXPECT_EQ(result.status, IndexMakeStatus::kUnknownFormat);
      ASSERT_NE(made, nullptr);
      EXPECT_TRUE(made->IsSearchedDirectly());
    } else if (!row.step) {
      EXPECT_EQ(result.status, IndexMakeStatus::kNotSupported);
    } else if (made && dynamic_cast<CVRUnreadableFormat*>(made.get())) {
      // Registered, but its entries are not read: the reader's own routine
      // runs and fails, nothing handed on.
      EXPECT_EQ(row.index, IndexRouting::kReaderEntriesNotRead);
      EXPECT_EQ(result.status, IndexMakeStatus::kFailed);
      EXPECT_TRUE(sink.kinds.empty());
    } else if (name == "NEC HDH") {
      // The installation's member files are empty: a book without a word
      // is no index built.
      EXPECT_EQ(result.status, IndexMakeStatus::kFailed);
    } else {
      EXPECT_EQ(result.status, IndexMakeStatus::kBuilt);
      EXPECT_FALSE(sink.words[kIndexForward].empty());
      for (uint32_t dicId : sink.dicIds) EXPECT_EQ(dicId, id);
    }
    // The books of the EB engine keep the choice of how their bodies are
    // divided and their external characters as pictures.
    if (made) {
      const bool ebBook = name == "EPWING" || name == "EBXA" || name == "LogoVista" || name == "sinidx" ||
                          name == "NEC HDH";
      EXPECT_EQ(row.can.bodyDividing, ebBook);
      EXPECT_EQ(made->UsesGaijiPictures(), ebBook);
      // The editor opens the dictionaries of the user's text format alone.
      EXPECT_EQ(made->IsEditedByUser(), row.can.userText);
    }
  }
  // No installation of a format the table does not name.
  for (const auto& [name, installer] : Installers()) EXPECT_NE(FindFormat(BuiltInFormats(), name), nullptr) << name;
}

// The programs find a format by what it can do; each capability belongs
// to its one format, asked by the exact name.
TEST(FormatTable, EachCapabilityBelongsToItsFormatAlone) {
  const struct {
    FormatCapability capability;
    std::string_view format;
  } cases[] = {
      {&FormatCapabilities::userText, "VRText"},
      {&FormatCapabilities::importedBinary, "VRBinary"},
      {&FormatCapabilities::noFullText, "WikiDump"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format));
    EXPECT_EQ(FormatNameWith(c.capability), c.format);
    for (const FormatRow& row : BuiltInFormats()) {
      EXPECT_EQ(FormatHas(row.typeName, c.capability), row.typeName == c.format) << row.typeName;
    }
    std::string folded(c.format);
    for (char& ch : folded) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_FALSE(FormatHas(folded, c.capability));
    EXPECT_FALSE(FormatHas("", c.capability));
  }
  // A table without the format has no name for it.
  EXPECT_EQ(FormatNameWith(FormatTable{}, &FormatCapabilities::userText), "");
}

// The one kind of cross link, found by its exact prefix alone.
TEST(FormatTable, CrossLinksByTheirPrefix) {
  const CrossLinkKind* kind = FindCrossLinkKind(BuiltInFormats(), "VRL-RWCL");
  ASSERT_NE(kind, nullptr);
  EXPECT_EQ(kind, &FindFormat(BuiltInFormats(), "Roboword")->can.crossLink);
  for (const char* other : {"VRL", "vrl-rwcl", "VRL-RWC", "VRL-RWCLX", ""}) {
    EXPECT_EQ(FindCrossLinkKind(BuiltInFormats(), other), nullptr) << other;
  }
  int kinds = 0;
  for (const FormatRow& row : BuiltInFormats()) kinds += row.can.crossLink.find != nullptr;
  EXPECT_EQ(kinds, 1);
}

}  // namespace
