/*
 * Tests how a format name selects a creation step, and the two guards around a step: the code
 * check and the catch of every exception. Fake steps are put into the factory's table behind real
 * format names, and their readers keep the arguments they received. The fakes also count their
 * calls in g_calls, so a null from a step that ran can be told from a null given before any step
 * was reached. The table and the counter outlive a test, so the fixture resets both. The last two
 * tests leave the built-in steps in place.
 */
#include "dictionary/factory.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "dictionary/format_probes.h"
#include "dictionary/vr_dictionary.h"
#include "tests/fixtures/probe_trees.h"

namespace {

constexpr const char* kCode = "0123456789ABCDEF0123456789ABCDEF";

// Every format name, in the factory's order.
const std::vector<std::string> kFormatNames = {
    "EPWING", "LogoVista", "EBXA",   "NEC HDH",    "SRD",   "VRText",   "VRBinary",
    "COBUILD", "CCJAD",    "idm",    "sinidx",     "qmx",   "Promedica3", "E-DIC",
    "Roboword", "E-DIC2",  "RoyalFJ", "PetitRoyal", "WikiDump"};

// Keeps the two values the base constructor is not given: the row of the step that made it and the
// source path.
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
CVRDictionary* TaggedStep(const std::string& displayName, const std::string& sourcePath,
                          const std::string& dataDir, const std::string& code, uint32_t id) {
  ++g_calls;
  return new FakeReader(Row, displayName, code, id, dataDir, sourcePath);
}

// Expands the indices 0 to N-1 into TaggedStep<0>, TaggedStep<1> and so on. A step is a plain
// function pointer that cannot carry data, so the row number has to be a template argument.
template <size_t... I>
std::vector<DictionaryCreationStep> MakeTaggedSteps(std::index_sequence<I...>) {
  return {TaggedStep<static_cast<int>(I)>...};
}

// Readers that fail while they are created, in each way a reader can throw.
class ThrowingReader : public CVRDictionary {
 public:
  // The base is complete when the body throws, so the language destroys it and releases the memory
  // of the new expression; the caller never gets a pointer.
  explicit ThrowingReader(const std::string& code) : CVRDictionary("x", code, 1, "/tmp") {
    throw std::runtime_error("damaged file");
  }
};
// An int is not a std::exception, so only a catch-all handler stops it.
CVRDictionary* ThrowsNavigationCode(const std::string&, const std::string&, const std::string&,
                                    const std::string&, uint32_t) {
  ++g_calls;
  throw kNavigationNotOffered;  // the integer 100
}
CVRDictionary* ThrowsConfigCode(const std::string&, const std::string&, const std::string&,
                                const std::string&, uint32_t) {
  ++g_calls;
  throw -10;
}
CVRDictionary* ThrowsInConstructor(const std::string&, const std::string&, const std::string&,
                                   const std::string& code, uint32_t) {
  ++g_calls;
  return new ThrowingReader(code);
}
CVRDictionary* ThrowsAfterConstruction(const std::string& displayName, const std::string& source,
                                       const std::string& dataDir, const std::string& code,
                                       uint32_t id) {
  ++g_calls;
  // The reader is already built and owned when the exception leaves, so unwinding destroys it
  // through the unique_ptr.
  auto reader = std::make_unique<FakeReader>(0, displayName, code, id, dataDir, source);
  throw std::bad_alloc();
}

class FactoryTest : public ::testing::Test {
 protected:
  void SetUp() override { g_calls = 0; }
  void TearDown() override {
    // A null step brings the built-in one back. Without this a fake would stay in the table for
    // later tests in the same process.
    for (const std::string& name : kFormatNames) ReplaceCreationStepForTesting(name, nullptr);
  }
  static std::unique_ptr<CVRDictionary> Create(const std::string& typeName,
                                               const std::string& code = kCode) {
    return std::unique_ptr<CVRDictionary>(
        CreateDictionary("Title", typeName, "/src/path", "/pref/dic/X", code, 42));
  }
};

TEST_F(FactoryTest, EachFormatNameSelectsItsOwnStepExactly) {
  // The 19 must equal the number of format names. The size check that follows has to abort the
  // test on a mismatch, because the loops index steps by the position of the name.
  std::vector<DictionaryCreationStep> steps = MakeTaggedSteps(std::make_index_sequence<19>());
  ASSERT_EQ(kFormatNames.size(), steps.size());
  for (size_t i = 0; i < kFormatNames.size(); ++i)
    ASSERT_TRUE(ReplaceCreationStepForTesting(kFormatNames[i], steps[i])) << kFormatNames[i];

  for (size_t i = 0; i < kFormatNames.size(); ++i) {
    std::unique_ptr<CVRDictionary> d = Create(kFormatNames[i]);
    // The cast gives null both for a null result and for a reader of another type, so one
    // assertion covers both.
    auto* fake = dynamic_cast<FakeReader*>(d.get());
    ASSERT_NE(fake, nullptr) << kFormatNames[i];
    EXPECT_EQ(fake->row, static_cast<int>(i)) << kFormatNames[i];  // "E-DIC2" is never "E-DIC"
    EXPECT_EQ(fake->displayName, "Title");
    EXPECT_EQ(fake->code, kCode);
    EXPECT_EQ(fake->id, 42u);
    EXPECT_EQ(fake->dataDir, "/pref/dic/X");
    EXPECT_EQ(fake->source, "/src/path");
  }
  // The loop above raised the counter to 19. All rows still hold fakes, so a name matched too
  // loosely would now return a reader and be counted.
  g_calls = 0;
  for (const char* other : {"epwing", "EPWING ", " EPWING", "", "E-DIC 2", "IDM", "Sinidx",
                            "VRTEXT"}) {
    EXPECT_EQ(Create(other), nullptr) << "[" << other << "]";
  }
  // The explicit length keeps the trailing NUL, which makes 7 characters against the 6 of the
  // table's name. Without it the string would end at the NUL and match.
  EXPECT_EQ(Create(std::string("EPWING\0", 7)), nullptr);
  EXPECT_EQ(g_calls, 0);
  EXPECT_FALSE(ReplaceCreationStepForTesting("epwing", TaggedStep<0>));
}

TEST_F(FactoryTest, AReaderThatThrowsIsSkipped) {
  for (DictionaryCreationStep step :
       {ThrowsNavigationCode, ThrowsConfigCode, ThrowsInConstructor, ThrowsAfterConstruction}) {
    ASSERT_TRUE(ReplaceCreationStepForTesting("SRD", step));
    std::unique_ptr<CVRDictionary> d;
    EXPECT_NO_THROW(d = Create("SRD"));
    EXPECT_EQ(d, nullptr);
  }
  // Four calls for four steps show that every null came from a caught exception and not from a
  // check made before the step.
  EXPECT_EQ(g_calls, 4);
  // A throwing dictionary does not stop the next one from being created.
  ReplaceCreationStepForTesting("SRD", TaggedStep<4>);
  EXPECT_NE(Create("SRD"), nullptr);
}

TEST_F(FactoryTest, OnlyWellFormedCodesReachAReader) {
  // Row 7 is the position of COBUILD in the list, counted from 0.
  ReplaceCreationStepForTesting("COBUILD", TaggedStep<7>);
  // The codes fail in different ways: empty, lower case, 31 digits, 33 digits, a path. The last
  // two are 32 characters long, so a length check alone would let them through; the slashes and
  // dots, and the G, are what rule them out.
  for (const char* bad : {"", "0123456789abcdef0123456789abcdef", "0123456789ABCDEF0123456789ABCDE",
                          "0123456789ABCDEF0123456789ABCDEF0", "../../../../../../etc/passwd",
                          "0123456789ABCDEF/../456789ABCDEF", "0123456789ABCDEG0123456789ABCDEF"}) {
    EXPECT_EQ(Create("COBUILD", bad), nullptr) << bad;
  }
  EXPECT_EQ(g_calls, 0);
  // The same step with a good code does run, so the zero above is due to the codes alone.
  EXPECT_NE(Create("COBUILD"), nullptr);
  EXPECT_EQ(g_calls, 1);
}

TEST_F(FactoryTest, BuiltInStepsProbeFirstAndNeverFailLoudly) {
  // Whatever the source path, the built-in steps answer null today or a
  // reader; none throws, and a missing installation gives null.
  fixtures::ProbeTree t;
  // VRText and VRBinary are the rows whose makers construct a real reader, so their null has to
  // come from the probe or from a caught exception.
  for (const std::string& name : kFormatNames) {
    for (const std::string& source : {t.Path("missing"), t.root(), std::string()}) {
      std::unique_ptr<CVRDictionary> d;
      EXPECT_NO_THROW(d.reset(CreateDictionary("T", name, source, t.Path("dic"), kCode, 1)));
      EXPECT_EQ(d, nullptr) << name << " on " << source;
    }
  }
}

TEST_F(FactoryTest, DirectStepsHaveTheSameGuards) {
  fixtures::ProbeTree t;
  std::string srd = fixtures::MakeSrdTree(t, "srd", fixtures::NameCase::kAsProduct);
  using Step = CVRDictionary* (*)(const std::string&, const std::string&, const std::string&,
                                  const std::string&, uint32_t);
  // VRText and VRBinary have no function of their own, which leaves 17 of the 19 formats. These
  // functions look up the built-in step and ignore a replacement.
  for (Step step : {CreateEPWINGDictionary, CreateLogoVistaDictionary, CreateEBXADictionary,
                    CreateNecHDHDictionary, CreateSRDDictionary, CreateCobuildDictionary,
                    CreateCCJADDictionary, CreateIDMDictionary, CreateSinidxDictionary,
                    CreateCuralex3Dictionary, CreatePromedica3Dictionary, CreateEDicDictionary,
                    CreateRobowordDictionary, CreateEDic2Dictionary, CreateRoyalFJDictionary,
                    CreatePetitRoyalDictionary, CreateWikiDumpDictionary}) {
    std::unique_ptr<CVRDictionary> d;
    // The code is refused before the step is called, so the source tree is not even probed.
    EXPECT_NO_THROW(d.reset(step("T", srd, t.Path("dic"), "../escape", 1)));
    EXPECT_EQ(d, nullptr);
  }
}

}  // namespace
