#include "manager/discovery.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <tuple>

#include "common/encoding.h"
#include "manager/dictionary_shelf.h"
#include "manager/fingerprint.h"
#include "tests/fixtures/probe_trees.h"
#include "tests/fixtures/user_dic_fixture.h"
#include "tests/support/format_table_support.h"
#include "tests/support/settings_sandbox.h"

namespace {

using fixtures::CatalogBook;
using fixtures::NameCase;
using fixtures::ProbeTree;

// What a hit says, with paths relative to the tree.
struct Found {
  std::string format, title, source, fingerprint;
  auto operator<=>(const Found&) const = default;
};

std::string Relative(const ProbeTree& t, const std::string& path) {
  const std::string prefix = t.root() + "/";
  return path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : path;
}

std::vector<Found> Discover(const ProbeTree& t, bool allDepths) {
  std::vector<Found> found;
  DiscoveryCallbacks callbacks;
  callbacks.hit = [&](const DiscoveryHit& h) {
    found.push_back({h.formatName, WideToUtf8(h.title), Relative(t, h.sourcePath),
                     Relative(t, h.fingerprintFile)});
  };
  DiscoverDictionaries(t.root(), allDepths, callbacks);
  return found;
}

std::string C(const std::string& name, NameCase c) { return fixtures::ApplyNameCase(name, c); }

// One installation of every format, each in its own folder, names in `c`.
// Returns what the scan must find, in its order (folders by name).
std::vector<Found> MakeEveryFormat(ProbeTree& t, NameCase c) {
  std::vector<Found> expected;
  // EPWING: two sub-books, one with its own body file name.
  fixtures::MakeEpwingTree(t, "a_epwing", c,
                           {CatalogBook{"\x3c\x2d\x3d\x71", "JISHO", ""},
                            CatalogBook{"\x31\x51\x4f\x42", "EIWA", "HONMON2"}});
  const std::string jisho = "a_epwing/JISHO/" + C("DATA/HONMON", c);
  const std::string eiwa = "a_epwing/EIWA/" + C("DATA/HONMON2", c);
  t.WriteFile(jisho, "epwing body 1");
  t.WriteFile(eiwa, "epwing body 2");
  expected.push_back({"EPWING", "辞書", jisho, jisho});
  expected.push_back({"EPWING", "英和", eiwa, eiwa});
  // EBXA: a JIS title and a single-byte one of odd length.
  fixtures::MakeEbxaTree(t, "b_ebxa", c,
                         {CatalogBook{"\x39\x71\x38\x6c", "KOKUGO", ""}, CatalogBook{"Abc", "ABC", ""}});
  t.WriteFile("b_ebxa/KOKUGO/" + C("START", c), "ebxa 1");
  expected.push_back({"EBXA", "国語", "b_ebxa/KOKUGO/" + C("START", c), "b_ebxa/KOKUGO/" + C("START", c)});
  expected.push_back({"EBXA", "Abc", "b_ebxa/ABC/" + C("START", c), "b_ebxa/ABC/" + C("START", c)});
  // SRD.
  fixtures::MakeSrdTree(t, "c_srd", c);
  t.WriteFile("c_srd/" + C("main.txt", c), "srd main");
  expected.push_back({"SRD", "ランダムハウス英語辞典", "c_srd", "c_srd/" + C("main.txt", c)});
  // LogoVista: the encyclopedia index is refused, the book's index is taken.
  t.WriteFile("d_logovista/" + C("BRI2008.IDX", c), fixtures::LogoVistaIndexBytes("BRI"));
  t.WriteFile("d_logovista/" + C("WORDS.IDX", c), fixtures::LogoVistaIndexBytes("\x8e\xab\x8f\x91"));
  expected.push_back({"LogoVista", "辞書", "d_logovista/" + C("WORDS.IDX", c),
                      "d_logovista/" + C("WORDS.IDX", c)});
  t.WriteFile("e_bri/" + C("SET.BRI", c), fixtures::LogoVistaIndexBytes("Set"));
  expected.push_back({"LogoVista", "Set", "e_bri/" + C("SET.BRI", c), "e_bri/" + C("SET.BRI", c)});
  // IDM: the folder's own name decides; names below it in any case.
  const std::string idm = fixtures::MakeIdmTree(t, "f_idm/OALD7", "/data", "/entry/files.skn", c);
  expected.push_back({"idm", "Oxford ADVANCED LEARNER'S Dictionary 7th edition", "f_idm/OALD7",
                      Relative(t, "f_idm/OALD7/data/entry/files.skn/CONTENT.tda")});
  (void)idm;
  // COBUILD: two volumes and a file that is none.
  t.WriteFile("g_cobuild/" + C("en-cc3.trd", c), "cobuild 1");
  t.WriteFile("g_cobuild/" + C("en-cth.trd", c), "cobuild 2");
  t.WriteFile("g_cobuild/" + C("other.trd", c), "not a volume");
  for (const char* volume : {"en-cc3.trd", "en-cth.trd"}) {
    const std::string p = "g_cobuild/" + C(volume, c);
    expected.push_back({"COBUILD",
                        std::string(volume) == "en-cc3.trd" ? "COBUILD English Dictionary" : "COBUILD Thesaurus",
                        p, p});
  }
  // CCJAD: the folder is named so.
  fixtures::MakeCcjadTree(t, "h_ccjad/CCJAD", c);
  t.WriteFile("h_ccjad/CCJAD/" + C("xmls/a.xml", c), "ccjad a");
  expected.push_back({"CCJAD", "Collins COBUILD Advanced Dictionary of American English, English/Japanese",
                      "h_ccjad/CCJAD", "h_ccjad/CCJAD/" + C("xmls/a.xml", c)});
  // E-DIC.
  fixtures::MakeEDicTree(t, "i_edic", c);
  expected.push_back({"E-DIC", "E-DIC", "i_edic", "i_edic/" + C("LST/ALL1.LST", c)});
  // Binary user dictionary.
  const fixtures::BinaryDicBytes vrb =
      fixtures::BinaryDicFiles("自作辞書", fixtures::SyntheticTextItems(3, 1));
  t.WriteFile("j_vrb/" + C("data.vrb", c), vrb.data);
  t.WriteFile("j_vrb/" + C("entry.dat", c), vrb.entries);
  expected.push_back({"VRBinary", "自作辞書", "j_vrb/" + C("data.vrb", c), "j_vrb/" + C("data.vrb", c)});
  // Roboword: the title table does not hold id 0x7777: "RW".
  t.WriteFile("k_roboword/" + C("one.dic", c), fixtures::RobowordBytes(0x7777));
  expected.push_back({"Roboword", "RW", "k_roboword/" + C("one.dic", c), "k_roboword/" + C("one.dic", c)});
  // E-DIC 2, Royal, Petit Royal.
  const std::string inx = fixtures::MakeEdic2Tree(t, "l_edic2/dicts", c);
  expected.push_back({"E-DIC2", "E-DIC 第2版", "l_edic2/dicts", Relative(t, inx)});
  fixtures::MakeRoyalFJTree(t, "m_royal/Royal/Contents/fr", c);
  expected.push_back({"RoyalFJ", "ロワイヤル仏和中辞典 第2版", "m_royal/Royal/Contents/fr",
                      "m_royal/Royal/Contents/fr/itemPages/A/A-00001.htm"});
  fixtures::MakePetitRoyalTree(t, "n_petit", c);
  expected.push_back({"PetitRoyal", "プチ・ロワイヤル仏和辞典 第4版", "n_petit", "n_petit/DB/petit_royal.sqlite"});
  // Wikipedia: the name's case is the product's own.
  t.WriteFile("o_wiki/jawiki-pages-articles.xml", fixtures::WikiDumpBytes());
  expected.push_back({"WikiDump", "Wikipedia", "o_wiki/jawiki-pages-articles.xml",
                      "o_wiki/jawiki-pages-articles.xml"});
  // The independent tests, three in one folder.
  const std::string qmx = "p_more/" + C("data.qmx", c);
  t.WriteFile(qmx, fixtures::Curalex3Bytes(std::string("qmx\0", 4), 1, "\x8e\xab\x8f\x91"));
  expected.push_back({"qmx", "辞書", qmx, qmx});
  fixtures::MakePromedica3Tree(t, "p_more", c);
  expected.push_back({"Promedica3", "プロメディカ ver.3", "p_more", "p_more/DATA/PMHON/ZEN001.IDX"});
  fixtures::MakeSinidxTree(t, "p_more", "sinidx.db", 0, c);
  t.WriteFile("p_more/" + C("Item.dat", c), "hdh items");
  // NEC HDH in a folder of its own: a folder registered twice would be one
  // source path, and the second registration replaces the first.
  fixtures::MakeNecHdhTree(t, "q_nechdh", c);
  return expected;
}

class DiscoveryTest : public testing::TestWithParam<NameCase> {
 protected:
  test_support::SettingsSandbox sandbox_;  // no Curalex3 table of the user's
};

// The chain and the independent tests over a tree of every format; the
// paths come back as they are on disk.
TEST_P(DiscoveryTest, FindsOneInstallationOfEachFormat) {
  ProbeTree t;
  std::vector<Found> expected = MakeEveryFormat(t, GetParam());
  const std::vector<Found> found = Discover(t, true);
  // The three folder-level finds of p_more that need the item and body files
  // resolved on disk: compare by format for them.
  std::map<std::string, std::vector<Found>> byFormat;
  for (const Found& f : found) byFormat[f.format].push_back(f);
  ASSERT_EQ(byFormat["sinidx"].size(), 1u);
  EXPECT_EQ(byFormat["sinidx"][0].source, "p_more/sinidx.db");
  EXPECT_EQ(byFormat["sinidx"][0].title, "世界大百科事典 第\uFF12版");
  ASSERT_EQ(byFormat["NEC HDH"].size(), 1u);
  EXPECT_EQ(byFormat["NEC HDH"][0].title, "平凡社 世界大百科事典(NEC版)");
  EXPECT_EQ(byFormat["NEC HDH"][0].fingerprint, "q_nechdh/" + C("SEKAI/HONMON.DAT", GetParam()));
  std::vector<Found> rest;
  for (const Found& f : found) {
    if (f.format != "sinidx" && f.format != "NEC HDH") rest.push_back(f);
  }
  // Paths the probes build from fixed names are compared without case.
  const auto lower = [](std::vector<Found> v) {
    for (Found& f : v) {
      f.source = fixtures::ApplyNameCase(f.source, NameCase::kLower);
      f.fingerprint = fixtures::ApplyNameCase(f.fingerprint, NameCase::kLower);
    }
    return v;
  };
  EXPECT_EQ(lower(rest), lower(expected));
}

INSTANTIATE_TEST_SUITE_P(NameCases, DiscoveryTest,
                         testing::Values(NameCase::kAsProduct, NameCase::kLower, NameCase::kUpper));

// The format chain stops at its first selecting test, whatever its branch
// registers; the four independent tests run anyway.
TEST(ExamineFolder, FirstSelectingTestWins) {
  ProbeTree t;
  // CATALOGS and CATALOG: only the EPWING branch, which finds no body file.
  fixtures::MakeEpwingTree(t, "x", NameCase::kAsProduct, {CatalogBook{"\x3c\x2d", "BOOK", ""}}, true);
  fixtures::MakeEbxaTree(t, "x", NameCase::kAsProduct, {CatalogBook{"\x39\x71", "SUB", ""}});
  fixtures::MakeSrdTree(t, "x", NameCase::kAsProduct);
  fixtures::MakePromedica3Tree(t, "x", NameCase::kAsProduct);
  std::vector<std::string> formats;
  ExamineFolder(t.Path("x"), [&](const DiscoveryHit& h) { formats.push_back(h.formatName); });
  EXPECT_EQ(formats, std::vector<std::string>{"Promedica3"});

  // Only refused indexes: the chain ends there, COBUILD below it is not tried.
  t.WriteFile("y/BRI2007.IDX", fixtures::LogoVistaIndexBytes("a"));
  t.WriteFile("y/en-cc3.trd", "volume");
  formats.clear();
  ExamineFolder(t.Path("y"), [&](const DiscoveryHit& h) { formats.push_back(h.formatName); });
  EXPECT_TRUE(formats.empty());

  // A subfolder named like a selecting extension selects its branch too.
  t.MakeDir("z/volumes.trd");
  t.WriteFile("z/data.vrb", "not reached");
  formats.clear();
  ExamineFolder(t.Path("z"), [&](const DiscoveryHit& h) { formats.push_back(h.formatName); });
  EXPECT_TRUE(formats.empty());
  std::string first;
  EXPECT_TRUE(FindFirstFileWithExt(t.Path("z"), "TRD", first));
  EXPECT_EQ(first, t.Path("z/volumes.trd"));
  EXPECT_FALSE(FindFirstFileWithExt(t.Path("z"), "idx", first));
  EXPECT_EQ(first, "");
}

TEST(ListSubfolders, DepthOrderAndNoLinks) {
  ProbeTree t;
  t.MakeDir("b/deep/deeper");
  t.MakeDir("a");
  t.WriteFile("c", "a file");
  ASSERT_EQ(::symlink(t.root().c_str(), t.Path("b/loop").c_str()), 0);
  EXPECT_EQ(ListSubfolders(t.root(), true),
            (std::vector<std::string>{t.Path("a"), t.Path("b"), t.Path("b/deep"), t.Path("b/deep/deeper")}));
  EXPECT_EQ(ListSubfolders(t.root(), false), (std::vector<std::string>{t.Path("a"), t.Path("b")}));
  EXPECT_TRUE(ListSubfolders(t.Path("missing"), true).empty());

  std::vector<std::string> examined;
  DiscoveryCallbacks callbacks;
  callbacks.folderStarted = [&](const std::string& f) { examined.push_back(f); };
  DiscoverDictionaries(t.Path("b"), false, callbacks);
  EXPECT_EQ(examined, (std::vector<std::string>{t.Path("b"), t.Path("b/deep")}));
}

// The walk feeding registration: the resulting dic_list, and nothing new
// the second time.
TEST(DiscoveryRegistration, EveryHitBecomesARecordOnce) {
  test_support::SettingsSandbox sandbox;
  const std::vector<FormatRow> rows = test_support::EveryFormatWith(test_support::PlainDictionaryStep);
  DictionaryShelf shelf(sandbox.prefFolder(), rows);
  shelf.Load();
  ProbeTree t;
  MakeEveryFormat(t, NameCase::kUpper);
  std::vector<DiscoveryHit> hits;
  ShelfProgress quiet;
  DiscoveryCallbacks callbacks;
  callbacks.hit = [&](const DiscoveryHit& h) {
    hits.push_back(h);
    EXPECT_EQ(shelf.AddDictionaryToList(h.title, h.formatName, h.sourcePath, h.fingerprintFile,
                                        std::nullopt, false, quiet)
                  .result,
              AddResult::kAdded)
        << h.formatName << " " << h.sourcePath;
  };
  DiscoverDictionaries(t.root(), true, callbacks);
  ASSERT_EQ(hits.size(), 22u);

  std::vector<VRDicListDBItem> list;
  ReadDicList(sandbox.prefFolder().c_str(), list);
  ASSERT_EQ(list.size(), hits.size());
  std::set<uint32_t> ids;
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].formatName, hits[i].formatName);
    EXPECT_EQ(list[i].displayName, WideToUtf8(hits[i].title));
    EXPECT_EQ(list[i].sourcePath, hits[i].sourcePath);
    std::string code;
    ASSERT_TRUE(ComputeDictionaryFingerprint(hits[i].fingerprintFile, code));
    EXPECT_EQ(list[i].code, code);
    EXPECT_EQ(list[i].ebBodyDividing, IsEbBookFormat(list[i].formatName) ? 1 : 255) << list[i].formatName;
    ids.insert(list[i].id);
  }
  EXPECT_EQ(ids.size(), list.size());
  EXPECT_EQ(*ids.rbegin(), list.size());

  callbacks.hit = [&](const DiscoveryHit& h) {
    EXPECT_EQ(shelf.AddDictionaryToList(h.title, h.formatName, h.sourcePath, h.fingerprintFile,
                                        std::nullopt, false, quiet)
                  .result,
              AddResult::kAlreadyListed);
  };
  DiscoverDictionaries(t.root(), true, callbacks);
  EXPECT_EQ(shelf.dicList.size(), list.size());
}

}  // namespace
