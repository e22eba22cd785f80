/*
 * Checks the probes that recognise a book by its catalogue or index file and read its titles,
 * names and members. The tests that need files build small book folders in a ProbeTree, hand a
 * path to the probe, and compare the returned count or flag and the filled outputs with expected
 * values. Refusals are mostly provoked by cutting or altering the bytes of a file that is accepted
 * whole. Outputs are often preloaded with words such as "old" or "keep", which tells a replaced
 * value from an untouched one. Where one vector serves several calls, the order of calls and
 * clears decides the expected sizes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "readers/eb/ebxa_probe.h"
#include "readers/eb/epwing_probe.h"
#include "readers/eb/logovista_probe.h"
#include "readers/eb/nec_hdh_probe.h"
#include "platform/file.h"
#include "tests/fixtures/logovista_book.h"
#include "tests/fixtures/probe_trees.h"

namespace {

using fixtures::CatalogBook;
using fixtures::NameCase;
using fixtures::ProbeTree;

TEST(GetHonmonFileName, TrimmedBodyNameOrHonmon) {
  const struct {
    // Eight name bytes plus the NUL that ends the literal. The "TEXT" row mixes NULs and a space,
    // so trimming has to take both kinds of padding.
    const char field[9];
    const char* expected;
  } cases[] = {
      {"HONMON2 ", "HONMON2"}, {"ABCDEFGH", "ABCDEFGH"}, {"        ", "HONMON"},
      {"TEXT\0\0 \0", "TEXT"},
  };
  for (const auto& c : cases) {
    EPCatalogsData book;
    // The body name sits in bytes 4 to 11 of the extension record. Copying 8 bytes leaves the
    // literal's own NUL behind, so "ABCDEFGH" fills the field without a terminator.
    std::memcpy(book.extension.data() + 4, c.field, 8);
    std::string name = "old";
    GetHonmonFileName(book, name);
    EXPECT_EQ(name, c.expected);
  }
  EPCatalogsData zeros;  // all NUL bytes
  std::string name;
  GetHonmonFileName(zeros, name);
  EXPECT_EQ(name, "HONMON");
}

TEST(ReadEpwingCatalogs, EntriesExtensionsAndShortFiles) {
  ProbeTree t;
  std::string full80(80, '\x30');  // byte 81 set: all 80 bytes, no terminator
  const std::string path = fixtures::MakeEpwingTree(
      t, "book", NameCase::kAsProduct,
      {CatalogBook{"\x3c\x2d\x3d\x71", "JISHO", "TEXT"}, CatalogBook{full80, "ABCDEFGH", ""}}, true);
  std::vector<EPCatalogsData> books;
  ASSERT_EQ(ReadEpwingCatalogs(path.c_str(), books), 2);
  ASSERT_EQ(books.size(), 2u);
  EXPECT_EQ(books[0].title, "\x8e\xab\x8f\x91");  // JIS to Shift-JIS
  EXPECT_EQ(books[0].directory, "JISHO");
  EXPECT_EQ(books[0].fontFileNames.size(), 8u);
  EXPECT_EQ(books[0].fontFileNames[0], "GAI16H");
  // The stored name keeps its space padding to 8 bytes; trimming it is left to GetHonmonFileName.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(books[0].extension.data()) + 4, 8), "TEXT    ");
  // The 80 bytes are forty two-byte codes, and each becomes a two-byte Shift-JIS code, so the
  // length stays 80 although the bytes change.
  EXPECT_EQ(books[1].title.size(), 80u);
  EXPECT_EQ(books[1].directory, "ABCDEFGH");

  // Appends; a file without its extension table gives every record with
  // zero extensions and the result 0.
  std::string noExtensions;
  ASSERT_TRUE(platform::ReadFile(path, noExtensions));
  // A 16-byte header and two 164-byte entries make 344 bytes; the cut falls exactly where the
  // extension table would begin.
  noExtensions.resize(16 + 2 * 164);
  const std::string cut = t.WriteFile("cut/CATALOGS", noExtensions);
  EXPECT_EQ(ReadEpwingCatalogs(cut.c_str(), books), 0);
  // Two records from the first read plus two from this one. The result 0 therefore doesn't mean
  // that nothing was appended.
  ASSERT_EQ(books.size(), 4u);
  // Index 2 is the first record of the second read. This byte would hold the 'T' of "TEXT" if the
  // table had been there.
  EXPECT_EQ(books[2].extension[4], 0);
  // An entry cut short: the complete ones only.
  noExtensions.resize(16 + 164 + 100);
  books.clear();
  EXPECT_EQ(ReadEpwingCatalogs(t.WriteFile("cut2/CATALOGS", noExtensions).c_str(), books), 0);
  EXPECT_EQ(books.size(), 1u);
  books.clear();
  // A complete header that counts no entries. The vector isn't cleared again before the final
  // check, which so covers this call and the two after it.
  EXPECT_EQ(ReadEpwingCatalogs(t.WriteFile("zero/CATALOGS", std::string(16, '\0')).c_str(), books), 0);
  EXPECT_EQ(ReadEpwingCatalogs(t.Path("missing").c_str(), books), 0);
  EXPECT_EQ(ReadEpwingCatalogs(t.WriteFile("tiny/CATALOGS", "short").c_str(), books), 0);
  EXPECT_TRUE(books.empty());
}

TEST(ReadEbxaCatalog, RecordsTitlesAndCounts) {
  ProbeTree t;
  const std::string path = fixtures::MakeEbxaTree(
      t, "book", NameCase::kAsProduct,
      {CatalogBook{std::string(30, 'T'), "SUB1", ""}, CatalogBook{"", "A B", ""}});
  // The old record must be gone afterwards: this reader replaces the list, whereas
  // ReadEpwingCatalogs appends to it.
  std::vector<XACatalogData> books{{"old", "old"}};
  ASSERT_EQ(ReadEbxaCatalog(path, books), 2);
  ASSERT_EQ(books.size(), 2u);
  EXPECT_EQ(books[0].title, std::string(30, 'T'));
  EXPECT_EQ(books[0].directory, "SUB1");
  EXPECT_EQ(books[1].title, "");
  EXPECT_EQ(books[1].directory, "A B");  // an inner space stays

  std::string bytes;
  ASSERT_TRUE(platform::ReadFile(path, bytes));
  bytes[1] = 5;  // more books than records: the records that exist
  // The result is the count stored in the file, here 5, while the list holds the 2 records
  // present. Code that walks the records must go by the list's size.
  EXPECT_EQ(ReadEbxaCatalog(t.WriteFile("more/CATALOG", bytes), books), 5);
  EXPECT_EQ(books.size(), 2u);
  // The count is read as signed, so 0x80 gives a negative result, and the records of the previous
  // call are cleared.
  bytes[1] = static_cast<char>(0x80);
  EXPECT_LT(ReadEbxaCatalog(t.WriteFile("neg/CATALOG", bytes), books), 0);
  EXPECT_TRUE(books.empty());

  std::string name = "SUB1 \0 \0";
  TrimTrailingSpaces(name);
  EXPECT_EQ(name, "SUB1");
  std::string spaces = "   ";
  TrimTrailingSpaces(spaces);
  EXPECT_EQ(spaces, "");
}

TEST(ReadEditionIndex, TitleSizeLimitAndEncyclopediaNames) {
  ProbeTree t;
  const std::string index = fixtures::LogoVistaIndexBytes("\x8e\xab\x8f\x91");
  std::string title = "untouched";
  EXPECT_TRUE(ReadEditionIndex(t.WriteFile("a/BOOK.IDX", index).c_str(), title));
  EXPECT_EQ(title, "\x8e\xab\x8f\x91");
  // The content is the same valid index accepted above, so the refusal rests on the file name
  // alone, in any letter case.
  for (const char* refused : {"BRI2007.IDX", "bri2008.idx", "Bri2009.Idx"}) {
    title = "untouched";
    EXPECT_FALSE(ReadEditionIndex(t.WriteFile(std::string("b/") + refused, index).c_str(), title));
    EXPECT_EQ(title, "untouched");
  }
  EXPECT_TRUE(ReadEditionIndex(t.WriteFile("c/BRI2010.IDX", index).c_str(), title));
  // 10240 bytes is the largest size accepted; one byte more is refused.
  EXPECT_TRUE(ReadEditionIndex(t.WriteFile("d/MAX.IDX", fixtures::LogoVistaIndexBytes("x", 10240)).c_str(), title));
  EXPECT_FALSE(ReadEditionIndex(t.WriteFile("e/BIG.IDX", fixtures::LogoVistaIndexBytes("x", 10241)).c_str(), title));
  std::string wrong = index;
  wrong[0] = 's';
  EXPECT_FALSE(ReadEditionIndex(t.WriteFile("f/WRONG.IDX", wrong).c_str(), title));
  // A title longer than the file: refused, not read past the end.
  EXPECT_FALSE(ReadEditionIndex(t.WriteFile("g/CUT.IDX", index.substr(0, 14)).c_str(), title));
  EXPECT_FALSE(ReadEditionIndex(t.Path("missing.IDX").c_str(), title));
}

// The full reading: members in file order with their ids and offsets,
// fonts only when their file is there, names that would leave the folder
// passed over, and files that end before their header or entries refused.
TEST(ReadEditionIndex, MembersFontsAndDamagedFiles) {
  using logovista_fixture::EditionIndexBytes;
  using logovista_fixture::IndexEntry;
  // Just the wide font and B.DAT exist on disk. A.DAT and C.DAT are still expected as members, so
  // a member's file need not be there, while a font's must.
  ProbeTree t;
  t.WriteFile("lv/W.FNT", "wide");
  t.WriteFile("lv/Sub/B.DAT", "b");
  const std::vector<IndexEntry> entries = {
      {0, 0x00, 2, 5, "A.DAT"},
      {0xFF, 0x91, 6, 6, "sub\\b.dat"},  // a "\\" separates; found in any case
      {0, 0xF1, 0, 0, "W.FNT"},
      {0, 0xF2, 0, 0, "N.FNT"},           // missing: the narrow font stays
      {0xFF, 0xF1, 0, 0, "W.FNT"},        // a font whatever the marker
      {0, 0x71, 7, 0, "C.DAT"},           // end page 0
      {0, 0x00, 2, 3, "../X.DAT"},
      {0, 0x00, 2, 3, "/etc/X.DAT"},
      {0, 0x00, 2, 3, "a/../../X"},
      {0, 0x80, 8, 9, "LONGNAME.DATXYZ", 40},  // the length byte beyond the 15-byte field
  };
  const std::string path = t.WriteFile("lv/BOOK.IDX", EditionIndexBytes("T", entries));
  std::string title, wide = "keep", narrow = "keep";
  std::vector<NewSSFInfo> members;
  ASSERT_TRUE(ReadEditionIndex(path.c_str(), title, &members, &wide, &narrow));
  EXPECT_EQ(title, "T");
  EXPECT_EQ(wide, t.Path("lv/W.FNT"));
  EXPECT_EQ(narrow, "keep");
  // Pages count from 1 and hold 2048 bytes: start is (page - 1) * 2048 and end is page * 2048,
  // just past the last page. Pages 2 to 5 give 2048 and 10240; end page 0 stays 0. The entry
  // marked 0xFF with code 0x91 comes out with id 0xFE.
  struct Expected {
    uint8_t id;
    int32_t start, end;
    std::string path;
  } expected[] = {
      {0x00, 2048, 10240, t.Path("lv/A.DAT")},
      {0xFE, 10240, 12288, t.Path("lv/Sub/B.DAT")},
      {0x71, 12288, 0, t.Path("lv/C.DAT")},
      {0x80, 14336, 18432, t.Path("lv/LONGNAME.DATXYZ")},
  };
  // Of the ten entries, three are fonts and three have paths that leave the folder, which leaves
  // four members.
  ASSERT_EQ(members.size(), std::size(expected));
  for (size_t i = 0; i < members.size(); ++i) {
    EXPECT_EQ(members[i].id, expected[i].id) << i;
    EXPECT_EQ(members[i].start, expected[i].start) << i;
    EXPECT_EQ(members[i].end, expected[i].end) << i;
    EXPECT_EQ(members[i].path, expected[i].path) << i;
  }
  // Appended, not replaced; without a member list the fonts are not set.
  ASSERT_TRUE(ReadEditionIndex(path.c_str(), title, &members, nullptr, nullptr));
  EXPECT_EQ(members.size(), 2 * std::size(expected));
  wide = "keep";
  ASSERT_TRUE(ReadEditionIndex(path.c_str(), title, nullptr, &wide, nullptr));
  EXPECT_EQ(wide, "keep");

  // The title field holds 64 bytes whatever the length byte says.
  const std::string longTitle(80, 'x');
  ASSERT_TRUE(ReadEditionIndex(t.WriteFile("m/T.IDX", EditionIndexBytes(longTitle, {}, 0, -1, 200)).c_str(), title));
  EXPECT_EQ(title, std::string(64, 'x'));

  // Damaged files: nothing is written to the outputs.
  const std::string two = EditionIndexBytes("T", {entries[0], entries[5]});
  const struct {
    const char* name;
    std::string bytes;
  } damaged[] = {
      {"short header", two.substr(0, 111)},
      {"entries cut short", two.substr(0, two.size() - 1)},
      {"huge count", EditionIndexBytes("T", {entries[0]}, 0, 255)},
  };
  for (const auto& d : damaged) {
    title = "keep";
    members.clear();
    EXPECT_FALSE(ReadEditionIndex(t.WriteFile(std::string("d/") + d.name, d.bytes).c_str(), title, &members, &wide,
                                  &narrow))
        << d.name;
    EXPECT_EQ(title, "keep") << d.name;
    EXPECT_TRUE(members.empty()) << d.name;
  }
}

TEST(DetectNecHDH, AllTwentyTwoFilesInAnyCase) {
  for (NameCase c : {NameCase::kAsProduct, NameCase::kLower}) {
    ProbeTree t;
    EXPECT_TRUE(DetectNecHDH(fixtures::MakeNecHdhTree(t, "hdh", c).c_str()));
  }
  ProbeTree t;
  // The last argument names the file left out of the tree; one absent file is enough for the
  // answer to be false.
  EXPECT_FALSE(DetectNecHDH(fixtures::MakeNecHdhTree(t, "hdh", NameCase::kAsProduct, "/GAIJI/GAI24.HAN").c_str()));
  EXPECT_EQ(NecHdhMemberPaths().size(), 22u);
  EXPECT_FALSE(DetectNecHDH(nullptr));
}

}  // namespace
