#include "readers/discovery.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <tuple>

#include "common/encoding.h"
#include "tests/fixtures/probe_trees.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/support/discovery_trees.h"
#include "tests/support/settings_sandbox.h"

namespace {

using discovery_test::C;
using discovery_test::Discover;
using discovery_test::Found;
using discovery_test::MakeEveryFormat;
using fixtures::CatalogBook;
using fixtures::NameCase;
using fixtures::ProbeTree;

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

TEST(FileExistsInFolder, FindsTheNameInAnyCase) {
  fixtures::ScopedTempDir dir("vr_helpers");
  dir.Write("catalogs", "x");
  EXPECT_TRUE(FileExistsInFolder(dir.path().c_str(), "CATALOGS"));
  EXPECT_FALSE(FileExistsInFolder(dir.path().c_str(), "CATALOG"));
  dir.Write("sub/file", "x");
  EXPECT_FALSE(FileExistsInFolder(dir.path().c_str(), "sub"));  // a folder is no file
}

// A book its catalog lists whose text file is not there as a file: there
// only compressed by ebzip (named as on disk, with its title), missing, or a
// named pipe; each is passed over with its own reason.
TEST(ExamineFolder, BooksWithoutTheirTextFileSayWhy) {
  ProbeTree t;
  // 辞書 in JIS X 0208 codes, as catalogs store titles.
  const std::string title = "\x3c\x2d\x3d\x71";
  fixtures::MakeEpwingTree(t, "ep", NameCase::kAsProduct,
                           {{title, "PACKED", ""}, {title, "GONE", ""}, {title, "PIPE", ""}}, true);
  t.WriteFile("ep/packed/data/honmon.ebz", "EBZip");
  t.MakeDir("ep/PIPE/DATA");
  ASSERT_EQ(mkfifo(t.Path("ep/PIPE/DATA/HONMON").c_str(), 0600), 0);
  fixtures::MakeEbxaTree(t, "xa", NameCase::kAsProduct, {{"\x3c\x2d", "SUB", ""}});
  std::filesystem::rename(t.Path("xa/SUB/START"), t.Path("xa/SUB/START.EBZ"));

  std::vector<std::tuple<std::string, std::string, DiscoverySkipReason, std::string>> skips;
  const auto collect = [&](const DiscoverySkip& s) { skips.emplace_back(s.path, s.formatName, s.reason, s.title); };
  bool hit = false;
  ExamineFolder(t.Path("ep"), [&](const DiscoveryHit&) { hit = true; }, BuiltInFormats(), collect);
  ExamineFolder(t.Path("xa"), [&](const DiscoveryHit&) { hit = true; }, BuiltInFormats(), collect);
  EXPECT_FALSE(hit);
  using R = DiscoverySkipReason;
  const decltype(skips) expected = {
      {t.Path("ep/packed/data/honmon.ebz"), "EPWING", R::kCompressed, "辞書"},
      {t.Path("ep") + "/GONE/DATA/HONMON", "EPWING", R::kMissing, "辞書"},
      {t.Path("ep/PIPE/DATA/HONMON"), "EPWING", R::kNotAFile, "辞書"},
      {t.Path("xa/SUB/START.EBZ"), "EBXA", R::kCompressed, "辞"},
  };
  EXPECT_EQ(skips, expected);
}

}  // namespace
