// The probes of the formats found by folder: E-DIC 2, Royal, Petit Royal
// and Wikipedia dumps, and their rows of the probe table.
#include <gtest/gtest.h>

#include "readers/format_probes.h"
#include "tests/fixtures/probe_trees.h"

namespace {

using fixtures::NameCase;
using fixtures::ProbeTree;

// The probe takes the dicts folder itself and gives back the container below it as the file. The
// five refusals after the loop share one title and one file, so the "kept" checks at the end cover
// them all.
TEST(DetectEDIC2, DictsFolderConfigAndContainer) {
  for (NameCase c : {NameCase::kAsProduct, NameCase::kUpper}) {
    ProbeTree t;
    const std::string inx = fixtures::MakeEdic2Tree(t, "EDIC/dicts", c);
    std::string title, file;
    EXPECT_TRUE(DetectEDIC2(t.Path("EDIC/dicts").c_str(), title, file));
    EXPECT_EQ(title, "E-DIC 第2版");
    EXPECT_EQ(file, t.Path("EDIC/dicts/U_015/frag015.inx"));
    (void)inx;
  }
  ProbeTree t;
  fixtures::MakeEdic2Tree(t, "a/dicts", NameCase::kAsProduct);
  std::string title = "kept", file = "kept";
  // The tree is still whole here, so the slash after the folder name is the only cause of the
  // refusal. This has to come before config.ini is overwritten below.
  EXPECT_FALSE(DetectEDIC2((t.Path("a/dicts") + "/").c_str(), title, file));
  t.WriteFile("a/dicts/config.ini", "<OTHER>");
  EXPECT_FALSE(DetectEDIC2(t.Path("a/dicts").c_str(), title, file));
  fixtures::MakeEdic2Tree(t, "b/DICTS", NameCase::kAsProduct);
  EXPECT_FALSE(DetectEDIC2(t.Path("b/DICTS").c_str(), title, file));  // the name is exact
  // A fragment file naming more bytes than it has, or a missing container.
  fixtures::MakeEdic2Tree(t, "c/dicts", NameCase::kAsProduct);
  // After the byte 0x7f only the five bytes of "short" follow. The escape ends at the "s", which
  // is no hex digit.
  t.WriteFile("c/dicts/U_015/fragmens", std::string(20, 'F') + "\x7fshort");
  EXPECT_FALSE(DetectEDIC2(t.Path("c/dicts").c_str(), title, file));
  fixtures::MakeEdic2Tree(t, "d/dicts", NameCase::kAsProduct);
  t.Remove("d/dicts/U_015/frag015.inx");
  EXPECT_FALSE(DetectEDIC2(t.Path("d/dicts").c_str(), title, file));
  EXPECT_EQ(title, "kept");
  EXPECT_EQ(file, "kept");
}

TEST(DetectRoyalFJAndPetitRoyal, FixedPlacesAndTitles) {
  ProbeTree t;
  fixtures::MakeRoyalFJTree(t, "x/Royal/Contents/fr", NameCase::kLower);
  std::string title, page;
  EXPECT_TRUE(DetectRoyalFJ(t.Path("x/Royal/Contents/fr").c_str(), title, page));
  EXPECT_EQ(title, "ロワイヤル仏和中辞典 第2版");
  // Twelve characters of three UTF-8 bytes each, with an ASCII space and an ASCII digit: 12 * 3 +
  // 2 = 38.
  EXPECT_EQ(title.size(), 38u);
  fixtures::MakeRoyalFJTree(t, "y/royal/contents/fr", NameCase::kAsProduct);
  // The folder names above fr count with their case, so this tree is refused though its files are
  // written.
  EXPECT_FALSE(DetectRoyalFJ(t.Path("y/royal/contents/fr").c_str(), title, page));
  EXPECT_FALSE(DetectRoyalFJ((t.Path("x/Royal/Contents/fr") + "/").c_str(), title, page));

  fixtures::MakePetitRoyalTree(t, "petit", NameCase::kUpper);
  std::string db;
  EXPECT_TRUE(DetectPetitRoyal(t.Path("petit").c_str(), title, db));
  EXPECT_EQ(title, "プチ・ロワイヤル仏和辞典 第4版");
  EXPECT_FALSE(DetectPetitRoyal(t.Path("x").c_str(), title, db));
  // Unlike DetectEDIC2, a refusal here empties both strings, even the title that the success above
  // has just set. A caller cannot count on an earlier value surviving.
  EXPECT_EQ(title, "");
  EXPECT_EQ(db, "");
}

TEST(DetectWikipediaDump, NameAndMarkers) {
  ProbeTree t;
  std::string title = "kept";
  EXPECT_TRUE(DetectWikipediaDump(t.WriteFile("jawiki-pages-articles.xml", fixtures::WikiDumpBytes()).c_str(), title));
  EXPECT_EQ(title, "Wikipedia");
  title = "kept";
  // The content is the same as in the accepted dump, so the capitals of the name alone cause the
  // refusal.
  EXPECT_FALSE(DetectWikipediaDump(t.WriteFile("PAGES-ARTICLES.XML", fixtures::WikiDumpBytes()).c_str(), title));
  EXPECT_FALSE(DetectWikipediaDump(t.WriteFile("short-pages-articles.xml", "<mediawiki").c_str(), title));
  std::string noNamespace = fixtures::WikiDumpBytes();
  // Four bytes replace four, so the length and the other offsets stay as they are and only the
  // namespace address is spoiled.
  noNamespace.replace(noNamespace.find("www."), 4, "xxx.");
  EXPECT_FALSE(DetectWikipediaDump(t.WriteFile("a-pages-articles.xml", noNamespace).c_str(), title));
  // A zero byte ends the text the markers are looked for in.
  std::string zero = fixtures::WikiDumpBytes();
  // Only five bytes of text are left before the zero, though the file keeps its full length.
  zero[5] = '\0';
  EXPECT_FALSE(DetectWikipediaDump(t.WriteFile("b-pages-articles.xml", zero).c_str(), title));
  EXPECT_EQ(title, "kept");
}

TEST(FormatProbes, EveryTableRowAnswersForItsInstallation) {
  ProbeTree t;
  // The comma operator drops what the fixture returns and yields the dicts folder, which is the
  // path this probe takes.
  const std::string edic2 = (fixtures::MakeEdic2Tree(t, "e/dicts", NameCase::kAsProduct), t.Path("e/dicts"));
  const struct {
    const char* format;
    std::string path;
  } rows[] = {
      {"E-DIC2", edic2},
      {"RoyalFJ", fixtures::MakeRoyalFJTree(t, "r/Royal/Contents/fr", NameCase::kAsProduct)},
      {"PetitRoyal", fixtures::MakePetitRoyalTree(t, "p", NameCase::kAsProduct)},
      {"WikiDump", t.WriteFile("w/pages-articles.xml", fixtures::WikiDumpBytes())},
      {"NEC HDH", fixtures::MakeNecHdhTree(t, "n", NameCase::kAsProduct)},
      {"LogoVista", t.WriteFile("l/BOOK.IDX", fixtures::LogoVistaIndexBytes("t"))},
  };
  for (const auto& row : rows) {
    const FormatProbe probe = FindFormatProbe(row.format);
    // A missing probe ends the test here, before the null pointer would be called.
    ASSERT_NE(probe, nullptr) << row.format;
    ProbeFinding found;
    EXPECT_TRUE(probe(row.path, found)) << row.format;
    // The finding still holds the success above, so only the returned value is checked for the
    // path that does not exist.
    EXPECT_FALSE(probe(t.Path("nothing"), found)) << row.format;
  }
  EXPECT_EQ(FindFormatProbe("EPWING"), nullptr);  // catalogs list several books
}

}  // namespace
