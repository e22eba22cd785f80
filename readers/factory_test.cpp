#include "readers/factory.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "readers/eb/ebxa.h"
#include "readers/format_probes.h"
#include "readers/formats/ccjad/ccjad.h"
#include "readers/formats/curalex3/curalex3.h"
#include "readers/formats/srd/srd_dictionary.h"
#include "readers/idm/cald2/cald2_dictionary.h"
#include "readers/idm/cald3/cald3_dictionary.h"
#include "readers/idm/cge/cge_dictionary.h"
#include "readers/idm/laad2/laad2_dictionary.h"
#include "readers/idm/ldoce5/ldoce5_dictionary.h"
#include "readers/idm/med2/med2_dictionary.h"
#include "readers/idm/oald7/oald7_dictionary.h"
#include "readers/idm/oald8/oald8_dictionary.h"
#include "readers/idm/ocoll2e/ocoll2e_dictionary.h"
#include "readers/idm/olt1/olt1_dictionary.h"
#include "dictionary/vr_dictionary.h"
#include "platform/atomic_file.h"
#include "platform/path.h"
#include "tests/fixtures/eb_book.h"
#include "tests/fixtures/eb_encoders.h"
#include "tests/fixtures/idm_archive.h"
#include "tests/fixtures/probe_trees.h"
#include "tests/fixtures/srd_fixture.h"
#include "tests/fixtures/user_dic_fixture.h"
#include "userdic/binary_dic.h"
#include "tests/support/idm_test_title.h"
#include "userdic/text_dic.h"

namespace {

constexpr const char* kCode = "0123456789ABCDEF0123456789ABCDEF";

// Every format name of the table.
const std::vector<std::string> kFormatNames = [] {
  std::vector<std::string> names;
  for (const FormatRow& row : BuiltInFormats()) names.emplace_back(row.typeName);
  return names;
}();

class FakeReader : public CVRDictionary {
 public:
  FakeReader(int row, const std::string& displayName, const std::string& code, uint32_t id,
             const std::string& dataDir, const std::string& source)
      : CVRDictionary(displayName, code, id, dataDir), row(row), source(source) {}
  int row;
  std::string source;
};

// What the fake steps saw.
int g_calls = 0;

// A fake step per row, telling the rows apart.
template <int Row>
std::unique_ptr<CVRDictionary> TaggedStep(const DictionaryCreationArgs& a) {
  ++g_calls;
  return std::make_unique<FakeReader>(Row, a.displayName, a.code, a.id, a.dataDir, a.sourcePath);
}

template <size_t... I>
std::vector<DictionaryCreationStep> MakeTaggedSteps(std::index_sequence<I...>) {
  return {TaggedStep<static_cast<int>(I)>...};
}

// Readers that fail while they are created, in each way a reader can throw.
class ThrowingReader : public CVRDictionary {
 public:
  explicit ThrowingReader(const std::string& code) : CVRDictionary("x", code, 1, "/tmp") {
    throw std::runtime_error("damaged file");
  }
};
std::unique_ptr<CVRDictionary> ThrowsNavigationCode(const DictionaryCreationArgs&) {
  ++g_calls;
  throw kNavigationNotOffered;  // the integer 100
}
std::unique_ptr<CVRDictionary> ThrowsConfigCode(const DictionaryCreationArgs&) {
  ++g_calls;
  throw -10;
}
std::unique_ptr<CVRDictionary> ThrowsInConstructor(const DictionaryCreationArgs& a) {
  ++g_calls;
  return std::make_unique<ThrowingReader>(a.code);
}
std::unique_ptr<CVRDictionary> ThrowsAfterConstruction(const DictionaryCreationArgs& a) {
  ++g_calls;
  auto reader = std::make_unique<FakeReader>(0, a.displayName, a.code, a.id, a.dataDir, a.sourcePath);
  throw std::bad_alloc();
}

// A reader that, like the real ones, makes files in a folder named by its
// code: one that the factory let through with a bad code would write there.
std::unique_ptr<CVRDictionary> WritesUnderItsCode(const DictionaryCreationArgs& a) {
  ++g_calls;
  platform::CreateDirectories(a.dataDir + "/" + a.code);
  EXPECT_TRUE(platform::WriteFileAtomically(a.dataDir + "/" + a.code + "/made", "x"));
  return std::make_unique<FakeReader>(0, a.displayName, a.code, a.id, a.dataDir, a.sourcePath);
}

// The built-in rows with one step replaced.
std::vector<FormatRow> With(std::string_view typeName, DictionaryCreationStep step) {
  std::vector<FormatRow> rows(BuiltInFormats().begin(), BuiltInFormats().end());
  for (FormatRow& row : rows) {
    if (row.typeName == typeName) row.step = step;
  }
  return rows;
}

class FactoryTest : public ::testing::Test {
 protected:
  void SetUp() override { g_calls = 0; }
  static std::unique_ptr<CVRDictionary> Create(FormatTable rows, const std::string& typeName,
                                               const std::string& code = kCode) {
    return CreateDictionary(rows, "Title", typeName, "/src/path", "/pref/dic/X", code, 42);
  }
};

// Which formats the table holds, and what each row gives, is the
// consistency test's (format_table_test.cpp); here: each name once.
TEST_F(FactoryTest, BuiltInTableNamesEachFormatOnce) {
  const std::set<std::string> names(kFormatNames.begin(), kFormatNames.end());
  EXPECT_EQ(names.size(), kFormatNames.size());
  EXPECT_EQ(names.count("E-DIC2"), 1u);
}

TEST_F(FactoryTest, EachFormatNameSelectsItsOwnStepExactly) {
  std::vector<DictionaryCreationStep> steps = MakeTaggedSteps(std::make_index_sequence<32>());
  ASSERT_LE(kFormatNames.size(), steps.size());
  std::vector<FormatRow> rows;
  for (size_t i = 0; i < kFormatNames.size(); ++i) rows.push_back({kFormatNames[i], steps[i]});

  for (size_t i = 0; i < kFormatNames.size(); ++i) {
    std::unique_ptr<CVRDictionary> d = Create(rows, kFormatNames[i]);
    auto* fake = dynamic_cast<FakeReader*>(d.get());
    ASSERT_NE(fake, nullptr) << kFormatNames[i];
    EXPECT_EQ(fake->row, static_cast<int>(i)) << kFormatNames[i];  // "E-DIC2" is never "E-DIC"
    EXPECT_EQ(fake->displayName, "Title");
    EXPECT_EQ(fake->code, kCode);
    EXPECT_EQ(fake->id, 42u);
    EXPECT_EQ(fake->dataDir, "/pref/dic/X");
    EXPECT_EQ(fake->source, "/src/path");
  }
  g_calls = 0;
  for (const char* other : {"epwing", "EPWING ", " EPWING", "", "E-DIC 2", "IDM", "Sinidx",
                            "VRTEXT"}) {
    EXPECT_EQ(Create(rows, other), nullptr) << "[" << other << "]";
  }
  EXPECT_EQ(Create(rows, std::string("EPWING\0", 7)), nullptr);
  EXPECT_EQ(g_calls, 0);
}

TEST_F(FactoryTest, AReaderThatThrowsIsSkipped) {
  for (DictionaryCreationStep step :
       {ThrowsNavigationCode, ThrowsConfigCode, ThrowsInConstructor, ThrowsAfterConstruction}) {
    std::unique_ptr<CVRDictionary> d;
    EXPECT_NO_THROW(d = Create(With("SRD", step), "SRD"));
    EXPECT_EQ(d, nullptr);
  }
  EXPECT_EQ(g_calls, 4);
  // A throwing dictionary does not stop the next one from being created.
  EXPECT_NE(Create(With("SRD", TaggedStep<4>), "SRD"), nullptr);
}

TEST_F(FactoryTest, OnlyWellFormedCodesReachAReader) {
  fixtures::ProbeTree t;
  const std::string dic = t.Path("pref/dic");
  platform::CreateDirectories(dic);
  std::vector<FormatRow> rows = With("COBUILD", WritesUnderItsCode);
  for (const char* bad : {"", "0123456789abcdef0123456789abcdef", "0123456789ABCDEF0123456789ABCDE",
                          "0123456789ABCDEF0123456789ABCDEF0", "../escaped",
                          "0123456789ABCDEF/../../escaped", "0123456789ABCDEG0123456789ABCDEF"}) {
    EXPECT_EQ(CreateDictionary(rows, "T", "COBUILD", "/src", dic, bad, 1), nullptr) << bad;
  }
  EXPECT_EQ(g_calls, 0);
  EXPECT_FALSE(platform::PathExistsResolved(t.Path("pref/escaped")));
  EXPECT_FALSE(platform::PathExistsResolved(t.Path("escaped")));
  EXPECT_NE(CreateDictionary(rows, "T", "COBUILD", "/src", dic, kCode, 1), nullptr);
  EXPECT_EQ(g_calls, 1);
  EXPECT_TRUE(platform::FileExistsResolved(dic + "/" + kCode + "/made"));
}

TEST_F(FactoryTest, BuiltInStepsProbeFirstAndNeverFailLoudly) {
  // Whatever the source path, the built-in steps answer null today or a
  // reader; none throws, and a missing installation gives null.
  fixtures::ProbeTree t;
  for (const std::string& name : kFormatNames) {
    for (const std::string& source : {t.Path("missing"), t.root(), std::string()}) {
      std::unique_ptr<CVRDictionary> d;
      EXPECT_NO_THROW(d = CreateDictionary("T", name, source, t.Path("dic"), kCode, 1));
      EXPECT_EQ(d, nullptr) << name << " on " << source;
    }
  }
}

TEST_F(FactoryTest, EveryBuiltInStepHasTheSameGuards) {
  fixtures::ProbeTree t;
  std::string srd = fixtures::MakeSrdTree(t, "srd", fixtures::NameCase::kAsProduct);
  for (const std::string& name : kFormatNames) {
    std::unique_ptr<CVRDictionary> d;
    EXPECT_NO_THROW(d = CreateDictionary("T", name, srd, t.Path("dic"), "../escape", 1));
    EXPECT_EQ(d, nullptr) << name;
  }
}

TEST_F(FactoryTest, UserDictionariesNeedTheirFiles) {
  fixtures::ProbeTree tree;
  const std::string path = tree.WriteFile(
      "dics/user.html", fixtures::TextDicFileBytes("t", kCode, {VRTextItem{{"k"}, {}, "w", "b"}}));
  std::unique_ptr<CVRDictionary> dic = CreateDictionary("n", "VRText", path, tree.Path("work"), kCode, 3);
  ASSERT_NE(dynamic_cast<CVRTextDic*>(dic.get()), nullptr);
  EXPECT_EQ(dic->GetItemCount(), 1u);

  const std::string plain = tree.WriteFile("plain.html", "<html><body></body></html>");
  EXPECT_EQ(CreateDictionary("n", "VRText", plain, "", kCode, 3), nullptr);
  EXPECT_EQ(CreateDictionary("n", "VRText", tree.Path("none.html"), "", kCode, 3), nullptr);

  const std::string vrb = tree.WriteFile("bin/data.vrb", "");
  EXPECT_NE(dynamic_cast<CVRBinaryDic*>(CreateDictionary("n", "VRBinary", vrb, "", kCode, 3).get()),
            nullptr);
  EXPECT_EQ(CreateDictionary("n", "VRBinary", tree.Path("bin/none.vrb"), "", kCode, 3), nullptr);
}

TEST_F(FactoryTest, SrdFoldersBecomeOpenedReaders) {
  fixtures::ProbeTree tree;
  const std::string folder = tree.MakeDir("srd");
  fixtures::WriteSrdFolder(folder, fixtures::MakeSampleSrd(1));
  ASSERT_TRUE(DetectSRD(folder.c_str()));
  std::unique_ptr<CVRDictionary> dic = CreateDictionary("n", "SRD", folder, tree.Path("work"), kCode, 9);
  auto* srd = dynamic_cast<CSRD*>(dic.get());
  ASSERT_NE(srd, nullptr);
  EXPECT_EQ(srd->edition, 1);
  EXPECT_EQ(srd->records.size(), 3u);
  EXPECT_EQ(srd->id, 9u);
  // A folder without one of the seven files is no SRD dictionary.
  tree.Remove("srd/midtr.txt");
  EXPECT_EQ(CreateDictionary("n", "SRD", folder, tree.Path("work"), kCode, 9), nullptr);
}

TEST_F(FactoryTest, EbxaSubBooksComeFromTheirCatalog) {
  using namespace eb_fixture;
  fixtures::ProbeTree tree;
  const IndexedBook book = MakeIndexedBook();
  // Two sub-books; the second's folder is named in another letter case on
  // disk, as copies of discs often are.
  tree.WriteFile("book/CATALOG", MakeCatalog({{"\x30\x21\x30\x22", "KOKUGO"}, {"English Book", "EIWA"}}));
  const std::string kokugo = tree.WriteFile("book/KOKUGO/START", book.stream);
  const std::string eiwa = tree.WriteFile("book/eiwa/START", book.stream);
  // The working folder already holds an entry list.
  tree.WriteFile("work/entry.dat", U32LE(book.entryPositions[1]) + U32LE(0));

  std::unique_ptr<CVRDictionary> dic = CreateDictionary("Kokugo", "EBXA", kokugo, tree.Path("work"), kCode, 5);
  auto* eb = dynamic_cast<CEBXA*>(dic.get());
  ASSERT_NE(eb, nullptr);
  EXPECT_EQ(eb->BookTypeCode, kBookTypeEbxa);
  EXPECT_FALSE(eb->singleByte);
  EXPECT_TRUE(eb->SupportsForwardIndex());
  EXPECT_TRUE(eb->HasMenu());
  EXPECT_EQ(eb->entryList.count(book.entryPositions[1]), 1u);

  // The title of the second record holds a space: a single-byte book.
  dic = CreateDictionary("English", "EBXA", eiwa, tree.Path("work"), kCode, 6);
  eb = dynamic_cast<CEBXA*>(dic.get());
  ASSERT_NE(eb, nullptr);
  EXPECT_TRUE(eb->singleByte);

  // A sub-book the catalog does not list, or no catalog: no dictionary.
  const std::string other = tree.WriteFile("book/OTHER/START", book.stream);
  EXPECT_EQ(CreateDictionary("x", "EBXA", other, tree.Path("work"), kCode, 5), nullptr);
  tree.Remove("book/CATALOG");
  EXPECT_EQ(CreateDictionary("x", "EBXA", kokugo, tree.Path("work"), kCode, 5), nullptr);
}

TEST_F(FactoryTest, NecHdhBooksReadTheirMemberFiles) {
  using namespace eb_fixture;
  fixtures::ProbeTree tree;
  const std::string folder = tree.MakeDir("nec");
  // The 22 members, empty but for the menu's ("ABSTRACT.DAT"), which holds
  // one reference.
  const std::string menu = Code(0x02) + Code(0x42) + "ab" + Code(0x62, BcdAddress(5000)) + Code(0x03);
  for (auto [path, bytes] : NecHdhFiles("")) {
    if (path == "/ABSTRACT/ABSTRACT.DAT") bytes = menu;
    tree.WriteFile("nec" + path, bytes);
  }
  std::unique_ptr<CVRDictionary> dic = CreateDictionary("Nec", "NEC HDH", folder, tree.Path("work"), kCode, 7);
  auto* eb = dynamic_cast<CEBXA*>(dic.get());
  ASSERT_NE(eb, nullptr);
  EXPECT_EQ(eb->BookTypeCode, kBookTypeNecHdh);
  std::vector<VRSearchResultItem> items;
  eb->GetMenuItems(items);
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items[0].itemId, 5000u);
  tree.Remove("nec/COPR/COPR.DAT");
  EXPECT_EQ(CreateDictionary("Nec", "NEC HDH", folder, tree.Path("work"), kCode, 7), nullptr);
}

// The built-in "idm" step makes each type's installation of the reader
// class its row names: OALD7 for both of its installations, CGE for its
// three archives, nothing for LDOCE4v2, which is never recognised.
TEST_F(FactoryTest, EveryIdmTypeGivesTheReaderOfItsTitle) {
  const std::vector<std::function<bool(CVRDictionary*)>> classOf = {
      [](CVRDictionary* d) { return dynamic_cast<CVRIDM_OALD7*>(d) != nullptr; },
      [](CVRDictionary* d) { return dynamic_cast<CVRIDM_OLT1*>(d) != nullptr; },
      [](CVRDictionary* d) { return dynamic_cast<CVRIDM_OCOLL2E*>(d) != nullptr; },
      [](CVRDictionary* d) { return d == nullptr; },
      [](CVRDictionary* d) { return dynamic_cast<CVRIDM_LDOCE5*>(d) != nullptr; },
      [](CVRDictionary* d) { return dynamic_cast<CVRIDM_LAAD2*>(d) != nullptr; },
      [](CVRDictionary* d) { return dynamic_cast<CVRIDM_CALD2*>(d) != nullptr; },
      [](CVRDictionary* d) { return dynamic_cast<CVRIDM_CALD3*>(d) != nullptr; },
      [](CVRDictionary* d) { return dynamic_cast<CVRIDM_MED2*>(d) != nullptr; },
      [](CVRDictionary* d) { return dynamic_cast<CVRIDM_OALD7*>(d) != nullptr; },
      [](CVRDictionary* d) { return dynamic_cast<CVRIDM_OALD8*>(d) != nullptr; },
      [](CVRDictionary* d) { return dynamic_cast<CVRIDM_CGE*>(d) != nullptr; },
      [](CVRDictionary* d) { return dynamic_cast<CVRIDM_CGE*>(d) != nullptr; },
      [](CVRDictionary* d) { return dynamic_cast<CVRIDM_CGE*>(d) != nullptr; },
  };
  for (uint32_t type = 0; type < classOf.size(); ++type) {
    fixtures::ProbeTree tree;
    const fixtures::IdmTitleTree title = fixtures::IdmTitleTreeOf(tree.Path("root"), type);
    fixtures::IdmArchivePlan plan;
    plan.fields.push_back(fixtures::IdmField{.name = "CONTENT", .values = {"x"}, .compressed = type == 9});
    fixtures::WriteIdmArchive(title.entryArchive, plan);
    std::unique_ptr<CVRDictionary> dic = CreateDictionary("n", "idm", title.source, tree.Path("work"), kCode, 9);
    EXPECT_TRUE(classOf[type](dic.get())) << type;
    if (auto* idm = dynamic_cast<CVRIDM*>(dic.get())) {
      EXPECT_EQ(idm->idmType, static_cast<int32_t>(type));
    }
  }
}

// The "idm" step over a table with the test title behind type 10 (and the
// built-in table with OALD8 there): the detected type picks its maker; no
// maker, no object; a malformed entry archive configuration gives null, not
// an exception.
TEST_F(FactoryTest, IdmTitlesByTheirDetectedType) {
  fixtures::ProbeTree tree;
  const std::vector<FormatRow> rows = idm_test::FormatsWithTestTitle();
  const fixtures::IdmTitleTree oald8 = fixtures::WriteSampleIdmTitle(tree.Path("i"));
  std::unique_ptr<CVRDictionary> dic =
      CreateDictionary(rows, "n", "idm", oald8.source, tree.Path("work"), kCode, 9);
  auto* title = dynamic_cast<idm_test::TestTitle*>(dic.get());
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->idmType, 10);
  EXPECT_EQ(title->GetItemCount(), 4u);
  // The built-in table: OALD8 behind type 10.
  std::unique_ptr<CVRDictionary> builtIn =
      CreateDictionary("n", "idm", oald8.source, tree.Path("work"), kCode, 9);
  auto* oald8Title = dynamic_cast<CVRIDM_OALD8*>(builtIn.get());
  ASSERT_NE(oald8Title, nullptr);
  EXPECT_EQ(oald8Title->GetItemCount(), 4u);
  // A type without a maker in the table.
  const fixtures::IdmTitleTree oald7 = fixtures::IdmTitleTreeOf(tree.Path("j"), 0);
  fixtures::WriteIdmArchive(oald7.entryArchive, fixtures::IdmArchivePlan{
      .fields = {fixtures::IdmField{.name = "CONTENT", .values = {"x"}}}});
  EXPECT_EQ(CreateDictionary(rows, "n", "idm", oald7.source, tree.Path("work"), kCode, 9), nullptr);
  // A "$" line without a width word.
  tree.WriteFile("i/oald8/oald8.data/fs.skn/files.skn/config.cft", "[DAT]\n$TITLE DATA\n$TITLE,OFFSET\n");
  EXPECT_EQ(CreateDictionary(rows, "n", "idm", oald8.source, tree.Path("work"), kCode, 9), nullptr);
  EXPECT_EQ(CreateDictionary(rows, "n", "idm", oald8.source + "/", tree.Path("work"), kCode, 9), nullptr);
}

// The formats whose entries cannot be read are still made, so that the
// manager can register what its scan found: the probe decides, the name is
// taken exactly, and making the reader touches no file.
TEST_F(FactoryTest, CcjadAndQmxBecomeTheirReadersWhenTheProbeSaysSo) {
  fixtures::ProbeTree tree;
  const std::string ccjad = fixtures::MakeCcjadTree(tree, "books/CCJAD", fixtures::NameCase::kAsProduct);
  const std::string partial = fixtures::MakeCcjadTree(tree, "other/CCJAD", fixtures::NameCase::kAsProduct, "q");
  // A Curalex3 data file, its header stored under the test's scrambling.
  g_curalex3_header_descrambler = fixtures::UnscrambleTest;
  struct Unset {
    ~Unset() { g_curalex3_header_descrambler = nullptr; }
  } unset;
  auto qmxFile = [&](const std::string& relative, uint32_t number) {
    std::string bytes = fixtures::Curalex3Bytes(std::string("qmx\0", 4), number, "Title");
    fixtures::ScrambleTest({reinterpret_cast<uint8_t*>(bytes.data()), 300});
    return tree.WriteFile(relative, bytes);
  };
  const std::string qmx = qmxFile("med/data.qmx", 1);
  const std::string qmxNumber2 = qmxFile("bad/data.qmx", 2);
  const std::string work = tree.Path("work/" + std::string(kCode));

  struct Case {
    std::string typeName, source;
    int reader;  // 0 none, 1 CVRCCJAD, 2 CVRCuralex3
  } cases[] = {
      {"CCJAD", ccjad, 1},
      {"qmx", qmx, 2},
      {"CCJAD", partial, 0},       // the probe says no: z.xml is there, q.xml not
      {"CCJAD", tree.Path("books"), 0},
      {"qmx", qmxNumber2, 0},
      {"qmx", tree.Path("med/none.qmx"), 0},
      {"ccjad", ccjad, 0},
      {"Ccjad", ccjad, 0},
      {"CCJAD ", ccjad, 0},
      {" CCJAD", ccjad, 0},
      {"QMX", qmx, 0},
      {"qmx ", qmx, 0},
      {"Curalex3", qmx, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.typeName + "' on " + c.source);
    std::unique_ptr<CVRDictionary> dic = CreateDictionary("名前", c.typeName, c.source, work, kCode, 77);
    if (c.reader == 0) {
      EXPECT_EQ(dic, nullptr);
      continue;
    }
    ASSERT_NE(dic, nullptr);
    EXPECT_EQ(dic->displayName, "名前");
    EXPECT_EQ(dic->code, kCode);
    EXPECT_EQ(dic->id, 77u);
    EXPECT_EQ(dic->dataDir, work);
    if (c.reader == 1) {
      auto* reader = dynamic_cast<CVRCCJAD*>(dic.get());
      ASSERT_NE(reader, nullptr);
      EXPECT_EQ(reader->sourceFolder, ccjad);
      EXPECT_EQ(reader->navigationMode, kNavigateByNumber);
    } else {
      auto* reader = dynamic_cast<CVRCuralex3*>(dic.get());
      ASSERT_NE(reader, nullptr);
      EXPECT_EQ(reader->dataFile, qmx);
      EXPECT_EQ(reader->addrMapPath, tree.Path("med/addr.map"));
      EXPECT_EQ(reader->navigationMode, kNavigateByDivMap);
    }
  }
  // The index run's table (the built-in rows) makes the same readers.
  EXPECT_NE(dynamic_cast<CVRCCJAD*>(CreateDictionary(BuiltInFormats(), "n", "CCJAD", ccjad, work, kCode, 1).get()),
            nullptr);
  EXPECT_NE(dynamic_cast<CVRCuralex3*>(CreateDictionary(BuiltInFormats(), "n", "qmx", qmx, work, kCode, 1).get()),
            nullptr);
  // Neither the working folder nor anything beside the installations was made.
  EXPECT_FALSE(platform::PathExistsResolved(tree.Path("work")));
  EXPECT_FALSE(platform::PathExistsResolved(tree.Path("med/addr.map")));
}

}  // namespace
