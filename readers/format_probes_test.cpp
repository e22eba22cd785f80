/*
 * Builds small synthetic dictionary trees and checks what the format probes answer for them: found
 * or not, the title, and the path of the characteristic file. A fixture function writes the files
 * into a ProbeTree and returns the path that the probe is then given. Output strings mostly start
 * as "old", which tells a string the probe left alone from one it cleared; probes differ in this
 * when they fail. The Curalex3 tests also depend on process-wide state, the descrambler pointer
 * and XDG_DATA_HOME, which their fixture class sets before each test and resets after it, so they
 * must not run concurrently in one process.
 */
#include "readers/format_probes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "tests/fixtures/probe_trees.h"

namespace {

using fixtures::NameCase;
using fixtures::ProbeTree;

constexpr NameCase kAllCases[] = {NameCase::kAsProduct, NameCase::kLower, NameCase::kUpper};

TEST(DetectSRD, AllSevenFilesInAnyCase) {
  for (NameCase c : kAllCases) {
    // Each naming gets a tree of its own, since files left from the previous pass could otherwise
    // satisfy the probe.
    ProbeTree t;
    EXPECT_TRUE(DetectSRD(fixtures::MakeSrdTree(t, "srd", c).c_str())) << static_cast<int>(c);
  }
}

// Each pass leaves out one file and keeps the other six, so a probe that no longer checked some
// name would fail in that name's pass.
TEST(DetectSRD, AnyMissingFileFails) {
  for (const char* omit :
       {"en.dat", "id.dat", "main.txt", "miden.txt", "midtr.txt", "rnoff.dat", "tr.dat"}) {
    ProbeTree t;
    EXPECT_FALSE(DetectSRD(fixtures::MakeSrdTree(t, "srd", NameCase::kAsProduct, omit).c_str()))
        << omit;
  }
  ProbeTree t;
  EXPECT_FALSE(DetectSRD(t.Path("nowhere").c_str()));
  EXPECT_FALSE(DetectSRD(nullptr));
}

// The folder's own name has to be CCJAD in capitals, although the files inside are found in
// another case: books/ccjad fails while XMLS/A.XML passes. Leaving out a and z tries both ends of
// the letter range, where a loop running one short would show.
TEST(DetectCCJAD, FolderNameAndLetterFiles) {
  struct Case {
    const char* folder;
    NameCase names;
    const char* omitLetters;
    bool expected;
  } cases[] = {
      {"books/CCJAD", NameCase::kAsProduct, "", true},
      {"books/CCJAD", NameCase::kUpper, "", true},  // XMLS/A.XML from a CD-ROM copy
      {"books/ccjad", NameCase::kAsProduct, "", false},
      {"CCJAD/CCJAD", NameCase::kAsProduct, "", false},  // first occurrence does not end it
      {"books/CCJAD", NameCase::kAsProduct, "z", false},
      {"books/CCJAD", NameCase::kAsProduct, "a", false},
      {"books/CCJADX", NameCase::kAsProduct, "", false},
  };
  for (const Case& c : cases) {
    ProbeTree t;
    std::string folder = fixtures::MakeCcjadTree(t, c.folder, c.names, c.omitLetters);
    EXPECT_EQ(DetectCCJAD(folder.c_str()), c.expected) << c.folder << " omit " << c.omitLetters;
  }
  ProbeTree t;
  // The name xmls exists here, but as a plain file it can hold no letter files.
  t.WriteFile("CCJAD/xmls", "a file, not a folder");
  EXPECT_FALSE(DetectCCJAD(t.Path("CCJAD").c_str()));
}

TEST(DetectSinidx, KindsTitlesAndItemFile) {
  struct Case {
    const char* sinidxName;
    // The kind whose data files are written. In the last row it differs from the kind that the
    // index name stands for, and the probe has to fail.
    int kindWritten;
    NameCase names;
    // With 4 the set is complete. With 1 or 3 the item file is there but a later one is missing,
    // and with 0 the item file is missing as well.
    int omitFrom;
    int expectedKind;
    // Empty in the failing rows, because the probe clears the title on failure, whereas the item
    // path keeps its old value until an item file is found.
    const char* expectedTitle;
    bool itemPathSet;
  } cases[] = {
      {"sinidx.db", 0, NameCase::kAsProduct, 4, 0, "世界大百科事典 第２版", true},
      {"SINIDX.DB", 0, NameCase::kUpper, 4, 0, "世界大百科事典 第２版", true},
      {"MPsinidx.db", 1, NameCase::kAsProduct, 4, 1, "百科事典マイペディア", true},
      {"MPSINIDX.DB", 1, NameCase::kLower, 4, 1, "百科事典マイペディア", true},
      {"GNSINIDX.DB", 3, NameCase::kAsProduct, 4, 3, "現代用語の基礎知識 2001-2006", true},
      {"GNsinidx.db", 3, NameCase::kLower, 4, 3, "現代用語の基礎知識 2001-2006", true},
      // Names the probe does not take, whatever lies beside them.
      {"mpsinidx.db", 1, NameCase::kAsProduct, 4, -1, "", false},
      {"Sinidx.db", 0, NameCase::kAsProduct, 4, -1, "", false},
      {"XXsinidx.db", 1, NameCase::kAsProduct, 4, -1, "", false},
      {"sinidx.db.bak", 0, NameCase::kAsProduct, 4, -1, "", false},
      {"MPsinidx.dbx", 1, NameCase::kAsProduct, 4, -1, "", false},
      // A data file missing: the item file path stays set once it was found.
      {"MPsinidx.db", 1, NameCase::kAsProduct, 1, -1, "", true},
      {"sinidx.db", 0, NameCase::kAsProduct, 3, -1, "", true},
      {"GNsinidx.db", 3, NameCase::kAsProduct, 0, -1, "", false},
      {"MPsinidx.db", 3, NameCase::kAsProduct, 4, -1, "", false},  // files of another kind
  };
  for (const Case& c : cases) {
    ProbeTree t;
    std::string path =
        fixtures::MakeSinidxTree(t, "hdh", c.sinidxName, c.kindWritten, c.names, c.omitFrom);
    std::string title = "old", item = "old";
    EXPECT_EQ(DetectSinidx(path.c_str(), title, item), c.expectedKind) << c.sinidxName;
    EXPECT_EQ(title, c.expectedTitle) << c.sinidxName;
    if (c.itemPathSet) {
      // Opening the path proves that it carries the spelling on disk, which varies with the row's
      // naming.
      EXPECT_TRUE(std::ifstream(item).good()) << item;
      // rfind from position 0 can match only at the start, so this is a test for the prefix.
      EXPECT_EQ(item.rfind(t.Path("hdh/"), 0), 0u) << item;
    } else {
      EXPECT_EQ(item, "old") << c.sinidxName;
    }
  }
  // The kind 0 title ends in the full-width digit two (U+FF12) and 版.
  EXPECT_EQ(std::string(GetSinidxFileNames(0)->displayTitle).substr(25), "\xEF\xBC\x92版");
  // Offset 25 above skips seven 3-byte characters, one space and the 3 bytes of 第. Kind 2 appears
  // in no row of the table, so its names are checked here.
  EXPECT_STREQ(GetSinidxFileNames(2)->titleZ, "MPTitlez.dat");
  // The numbers just outside the range 0 to 3 give null.
  EXPECT_EQ(GetSinidxFileNames(4), nullptr);
  EXPECT_EQ(GetSinidxFileNames(-1), nullptr);
}

// A Curalex3 header scrambled by the test's own transform, with the
// matching de-scrambler installed for the span of the test.
class DetectCuralex3Test : public ::testing::Test {
 protected:
  // The data folder points into the test's tree, so a table installed on
  // this machine plays no part.
  void SetUp() override {
    // Copied into a string before SetDataHome runs, because setenv may invalidate the pointer that
    // getenv returned.
    if (const char* old = std::getenv("XDG_DATA_HOME")) oldDataHome_ = old;
    SetDataHome(t.root());
    g_curalex3_header_descrambler = fixtures::UnscrambleTest;
  }
  void TearDown() override {
    // Later tests in the same process would otherwise still read their headers through the test
    // transform.
    g_curalex3_header_descrambler = nullptr;
    if (oldDataHome_) {
      ::setenv("XDG_DATA_HOME", oldDataHome_->c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
  }
  static void SetDataHome(const std::string& dir) { ::setenv("XDG_DATA_HOME", dir.c_str(), 1); }

  // Scrambles the 300-byte header only and leaves the rest as it is. Input that is shorter, such
  // as the 299-byte or the empty case, is scrambled as far as it goes, so the span never reaches
  // past the string.
  static std::string Scrambled(std::string bytes) {
    size_t n = std::min<size_t>(bytes.size(), 300);
    fixtures::ScrambleTest({reinterpret_cast<uint8_t*>(bytes.data()), n});
    return bytes;
  }
  ProbeTree t;
  // Empty when the variable was not set at all, so that TearDown removes it again instead of
  // leaving it set to an empty string.
  std::optional<std::string> oldDataHome_;
};

// A header counts only with the magic qmx and its zero byte, the number 1 and a full 300 bytes.
// The magic is built with an explicit length of 4, since a string made from the bare literal would
// end before the zero. The unscrambled row fails because the installed transform garbles its plain
// magic.
TEST_F(DetectCuralex3Test, HeaderFieldsDecideAndGiveTheTitle) {
  // Stored as Shift-JIS while the expected title is UTF-8, so the rows check the conversion too.
  const std::string kTitleSjis = "\x93\xEC\x8E\x52\x93\xB0 Qmx";  // 南山堂 Qmx
  struct Case {
    const char* name;
    std::string bytes;
    bool expected;
    // Null stands for 256 times T: that title fills its field with no closing zero, and the XY
    // behind it must not be read as part of it.
    const char* title;
  } cases[] = {
      {"good", Scrambled(fixtures::Curalex3Bytes(std::string("qmx\0", 4), 1, kTitleSjis)), true,
       "南山堂 Qmx"},
      {"exactly the header",
       Scrambled(fixtures::Curalex3Bytes(std::string("qmx\0", 4), 1, kTitleSjis, 300)), true,
       "南山堂 Qmx"},
      {"299 bytes",
       Scrambled(fixtures::Curalex3Bytes(std::string("qmx\0", 4), 1, kTitleSjis, 299)), false,
       "old"},
      {"number 2", Scrambled(fixtures::Curalex3Bytes(std::string("qmx\0", 4), 2, kTitleSjis)),
       false, "old"},
      {"magic without its zero",
       Scrambled(fixtures::Curalex3Bytes("qmxx", 1, kTitleSjis)), false, "old"},
      {"other magic", Scrambled(fixtures::Curalex3Bytes(std::string("qmy\0", 4), 1, kTitleSjis)),
       false, "old"},
      {"not scrambled", fixtures::Curalex3Bytes(std::string("qmx\0", 4), 1, kTitleSjis), false,
       "old"},
      {"title fills its field",
       Scrambled(fixtures::Curalex3Bytes(std::string("qmx\0", 4), 1, std::string(256, 'T') + "XY")),
       true, nullptr},
      {"empty", "", false, "old"},
  };
  for (const Case& c : cases) {
    std::string path = t.WriteFile(c.name, c.bytes);
    std::string title = "old";
    EXPECT_EQ(DetectCuralex3(path.c_str(), title), c.expected) << c.name;
    EXPECT_EQ(title, c.title ? std::string(c.title) : std::string(256, 'T')) << c.name;
  }
  std::string title = "old";
  EXPECT_FALSE(DetectCuralex3(t.Path("missing").c_str(), title));
  EXPECT_EQ(title, "old");
}

TEST_F(DetectCuralex3Test, FoundInAnotherCaseAndIdentityWhenUnset) {
  std::string plain = fixtures::Curalex3Bytes(std::string("qmx\0", 4), 1, "Title");
  t.WriteFile("DATA.QMX", Scrambled(plain));
  std::string title;
  EXPECT_TRUE(DetectCuralex3(t.Path("data.qmx").c_str(), title));
  EXPECT_EQ(title, "Title");

  // With neither a function nor a table file in the data folder, the header is taken as it stands.
  g_curalex3_header_descrambler = nullptr;
  std::string path = t.WriteFile("plain.qmx", plain);
  EXPECT_TRUE(DetectCuralex3(path.c_str(), title));
  EXPECT_EQ(title, "Title");
}

TEST_F(DetectCuralex3Test, SubstitutionTableFileIsUsedWhenPresent) {
  // A synthetic product scrambling: byte b is stored as 167 * b + 13; the
  // table file maps every stored byte back.
  auto scramble = [](uint8_t b) { return static_cast<uint8_t>(167 * b + 13); };
  std::string table(256, '\0');
  // As 167 is odd, the 256 values of b give 256 different stored bytes, so every place in the
  // table is filled. For example q, 113, is stored as 167 * 113 + 13 = 18884, which is 196 modulo
  // 256, and table[196] is 113.
  for (int b = 0; b < 256; ++b) table[scramble(static_cast<uint8_t>(b))] = static_cast<char>(b);
  std::string stored = fixtures::Curalex3Bytes(std::string("qmx\0", 4), 1, "Table title");
  for (size_t i = 0; i < 300; ++i) stored[i] = static_cast<char>(scramble(stored[i]));
  const std::string data = t.WriteFile("book/data.qmx", stored);
  // The counterpart of the scrambled file: it is recognised only while no table is applied, so the
  // two files together show which way the header was read.
  const std::string plain =
      t.WriteFile("book/plain.qmx", fixtures::Curalex3Bytes(std::string("qmx\0", 4), 1, "P"));
  // SetUp installed a function, and that would hide the table file.
  g_curalex3_header_descrambler = nullptr;

  const std::string home = t.Path("share");
  SetDataHome(home);
  EXPECT_EQ(Curalex3HeaderTablePath(), home + "/quillmarsh/transforms/curalex3-header.bin");
  std::string title = "old";
  EXPECT_FALSE(DetectCuralex3(data.c_str(), title));  // no table yet: identity
  EXPECT_TRUE(DetectCuralex3(plain.c_str(), title));

  const struct {
    const char* name;
    // Only a file of exactly 256 bytes, one for each byte value, is accepted. Any other size
    // counts as no table, and the header is read unchanged.
    std::string bytes;
    bool used;
  } files[] = {
      {"255 bytes", table.substr(0, 255), false},
      {"257 bytes", table + "x", false},
      {"the table", table, true},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    // A fresh folder each time, so the new file is read.
    SetDataHome(t.Path(f.name));
    t.WriteFile(std::string(f.name) + "/quillmarsh/transforms/curalex3-header.bin", f.bytes);
    EXPECT_EQ(ReadCuralex3HeaderTable(Curalex3HeaderTablePath()).has_value(), f.used);
    title = "old";
    EXPECT_EQ(DetectCuralex3(data.c_str(), title), f.used);
    // Has to come before the next check, which sets the title to P whenever the table is not used.
    EXPECT_EQ(title, f.used ? "Table title" : "old");
    EXPECT_EQ(DetectCuralex3(plain.c_str(), title), !f.used);
  }
  // An installed transform takes precedence over the file.
  g_curalex3_header_descrambler = [](std::span<uint8_t>) {};
  // The valid table from the last pass is still in place. The function changes nothing, so the
  // scrambled file fails and the plain one passes; had the table been applied, it would be the
  // other way round.
  EXPECT_FALSE(DetectCuralex3(data.c_str(), title));
  EXPECT_TRUE(DetectCuralex3(plain.c_str(), title));
}

TEST_F(DetectCuralex3Test, ReaderGivesWhereTheTablesBegin) {
  const std::string good = Scrambled(fixtures::Curalex3Bytes(std::string("qmx\0", 4), 1, "T"));
  Curalex3Header h;
  // With the right magic the tables begin at 1748, which is 1448 bytes past the 300-byte header.
  EXPECT_EQ(ReadCuralex3Header(ByteView(good), h), std::optional<uint64_t>(1748));
  EXPECT_EQ(h.number, 1u);
  EXPECT_STREQ(h.title, "T");

  // Another magic: reading goes on right after the header.
  const std::string other = Scrambled(fixtures::Curalex3Bytes("abc", 7, "T"));
  EXPECT_EQ(ReadCuralex3Header(ByteView(other), h), std::optional<uint64_t>(300));
  // The reader passes on a number other than 1 and a foreign magic; refusing them is left to
  // DetectCuralex3.
  EXPECT_EQ(h.number, 7u);

  // A header cut short is no header, whatever its magic.
  const std::string cut = good.substr(0, 299);
  EXPECT_EQ(ReadCuralex3Header(ByteView(cut), h), std::nullopt);
  EXPECT_EQ(ReadCuralex3Header(ByteView(std::string(100, 'x')), h), std::nullopt);
}

TEST(DetectPromedica3, IndexFileInAnyCase) {
  for (NameCase c : kAllCases) {
    ProbeTree t;
    std::string folder = fixtures::MakePromedica3Tree(t, "pm3", c);
    std::string title = "old", index = "old";
    ASSERT_TRUE(DetectPromedica3(folder.c_str(), title, index)) << static_cast<int>(c);
    EXPECT_EQ(title, "プロメディカ ver.3");
    // The index path comes back as spelled on disk, not as the product writes it.
    EXPECT_EQ(index, t.Path("pm3/" + fixtures::ApplyNameCase("DATA/PMHON/ZEN001.IDX", c)));
  }
  ProbeTree t;
  // The folders are there but the index file is not. On this failure the title is kept while the
  // index path is cleared.
  t.MakeDir("pm3/DATA/PMHON");
  std::string title = "old", index = "old";
  EXPECT_FALSE(DetectPromedica3(t.Path("pm3").c_str(), title, index));
  EXPECT_EQ(title, "old");
  EXPECT_EQ(index, "");
}

// 32 bytes is the least a list file may have, so 31 and 32 test the limit from both sides. On
// failure both strings stay untouched, unlike the index path in DetectPromedica3.
TEST(DetectEDic, ListFileOfAtLeast32Bytes) {
  struct Case {
    size_t size;
    NameCase names;
    bool expected;
  } cases[] = {
      {31, NameCase::kAsProduct, false},
      {32, NameCase::kAsProduct, true},
      {64, NameCase::kLower, true},
      {0, NameCase::kAsProduct, false},
  };
  for (const Case& c : cases) {
    ProbeTree t;
    std::string folder = fixtures::MakeEDicTree(t, "edic", c.names, c.size);
    std::string title = "old", list = "old";
    EXPECT_EQ(DetectEDic(folder.c_str(), title, list), c.expected) << c.size;
    if (c.expected) {
      EXPECT_EQ(title, "E-DIC");
      EXPECT_EQ(list, t.Path("edic/" + fixtures::ApplyNameCase("LST/ALL1.LST", c.names)));
    } else {
      EXPECT_EQ(title, "old");
      EXPECT_EQ(list, "old");
    }
  }
}

TEST(ReadEdicListFile, HeaderWordsAndFailures) {
  ProbeTree t;
  std::string folder = fixtures::MakeEDicTree(t, "edic", NameCase::kAsProduct, 32);
  E_DIC_LST_INFO info;
  ASSERT_TRUE(ReadEdicListFile(info, folder + "/LST/ALL1.LST"));
  EXPECT_TRUE(info.loaded);
  // The five header words hold 1 to 5, so two fields read in the wrong order would show up.
  EXPECT_EQ(info.entryRefBase, 1u);
  EXPECT_EQ(info.recordCount, 2u);
  EXPECT_EQ(info.recordSize, 3u);
  EXPECT_EQ(info.headwordLength, 4u);
  EXPECT_EQ(info.secondLength, 5u);

  EXPECT_FALSE(ReadEdicListFile(info, folder + "/LST/ALL2.LST"));
  // The same info was filled by the successful read above; a failed read has to reset the flag, or
  // callers would take the old values for the new file's.
  EXPECT_FALSE(info.loaded);
  EXPECT_FALSE(ReadEdicListFile(info, folder + "/LST"));  // a folder
}

// An id without a title still counts as a dictionary and gets the title RW; only the size and the
// signature can refuse a file. The id 0xFFFFFFFF must not match the table's end mark, and the
// unsorted row must be found although it lies out of order, which a binary search could miss.
TEST(DetectRoboword, SizeSignatureAndTitle) {
  struct Case {
    const char* name;
    std::string bytes;
    bool expected;
    const char* title;
  } cases[] = {
      {"383 bytes", fixtures::RobowordBytes(0x1001, 383), false, "old"},
      {"384 bytes", fixtures::RobowordBytes(0x1001, 384), true, "三省堂デイリーコンサイス英和辞書"},
      {"other signature", fixtures::RobowordBytes(0x1001, 384, "STEDMV60"), false, "old"},
      {"unknown id", fixtures::RobowordBytes(0x7777, 4096), true, "RW"},
      {"end mark id", fixtures::RobowordBytes(0xFFFFFFFF, 384), true, "RW"},
      {"last row", fixtures::RobowordBytes(0x5021, 384), true, "ステッドマン医学略語辞典"},
      {"wide and narrow spaces", fixtures::RobowordBytes(0x1130, 384), true,
       "研究社\u3000リーダーズ英和辞典 第２版"},
      {"unsorted row", fixtures::RobowordBytes(0x121D, 384), true, "英日文章翻訳"},
      {"empty", "", false, "old"},
  };
  // One tree serves all rows, as each writes a file under its own name.
  ProbeTree t;
  for (const Case& c : cases) {
    std::string path = t.WriteFile(c.name, c.bytes);
    std::string title = "old";
    EXPECT_EQ(DetectRoboword(path.c_str(), title), c.expected) << c.name;
    EXPECT_EQ(title, c.title) << c.name;
  }
  t.WriteFile("RW/EIJIRO.DIC", fixtures::RobowordBytes(0x108F));
  std::string title;
  // Both the folder and the file are in capitals on disk, so each part of the path has to be
  // matched without regard to case.
  EXPECT_TRUE(DetectRoboword(t.Path("rw/eijiro.dic").c_str(), title));
  EXPECT_EQ(title, "英辞郎");
}

// This function gives the raw Shift-JIS title, which DetectRoboword returns as UTF-8. The false
// result only says that the id is unknown, since the title is set to RW all the same.
TEST(GetRobowordTitle, ShiftJisTitlesAndFallback) {
  std::string title;
  EXPECT_TRUE(GetRobowordTitle(0x1003, title));
  EXPECT_EQ(title, "\x8B\x67\x97\xD1\x92\x86\x93\xFA\x8E\xAB\x8F\x91");  // 吉林中日辞書
  EXPECT_TRUE(GetRobowordTitle(0x1107, title));
  EXPECT_EQ(title.size(), 95u);  // the longest title
  // As a 32-bit value, -1 is the same as the end mark 0xFFFFFFFF.
  EXPECT_FALSE(GetRobowordTitle(-1, title));
  EXPECT_EQ(title, "RW");
  EXPECT_FALSE(GetRobowordTitle(0x1000, title));
  EXPECT_EQ(title, "RW");
}

// The part before the extension decides: en- or EN-, with or without hcp_ in front, and then a
// known volume code. Mixed case such as En- is refused. The extension may be anything, but there
// has to be exactly one.
TEST(DetectCobuild, VolumeCodesAndTitles) {
  struct Case {
    const char* file;     // written on disk
    const char* asked;    // the path the probe gets (relative), null: the same
    bool expected;
    // Empty where the file exists but its name is refused: the title is cleared once the file has
    // been found.
    const char* title;
  } cases[] = {
      {"en-cc3.trd", nullptr, true, "COBUILD English Dictionary"},
      {"HCP_EN-WBK.trd", nullptr, true, "COBUILD English Wordbank"},
      {"hcp_en-cc5.anything", nullptr, true, "COBUILD English Dictionary"},
      {"EN-CGR.TRD", nullptr, true, "COBUILD English Grammar"},
      {"hcp_en-usg.trd", nullptr, true, "COBUILD English Usage"},
      {"EN-CTH.TRD;1", "EN-CTH.TRD", true, "COBUILD Thesaurus"},  // CD-ROM version suffix
      {"EN-CUS.TRD", "en-cus.trd", true, "COBUILD English Usage"},  // disk in capitals
      {"En-cc3.trd", nullptr, false, ""},
      {"en-cc3.dat.trd", nullptr, false, ""},
      {"v.1/en-cc3", nullptr, false, ""},  // no extension; the folder's dot does not count
      {"en-cc4.trd", nullptr, false, ""},
  };
  for (const Case& c : cases) {
    ProbeTree t;
    t.WriteFile(c.file, "trd");
    std::string title = "old";
    EXPECT_EQ(DetectCobuild(t.Path(c.asked ? c.asked : c.file), title), c.expected) << c.file;
    EXPECT_EQ(title, c.title) << c.file;
  }
  ProbeTree t;
  std::string title = "old";
  // Without a file the probe stops before it touches the title, so the old value stays.
  EXPECT_FALSE(DetectCobuild(t.Path("en-cc3.trd"), title));
  EXPECT_EQ(title, "old");
  t.MakeDir("en-cth.trd");  // a folder is no data file
  EXPECT_FALSE(DetectCobuild(t.Path("en-cth.trd"), title));
  EXPECT_EQ(title, "old");
}

}  // namespace
