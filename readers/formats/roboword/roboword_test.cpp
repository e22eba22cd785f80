/*
 * Runs the Roboword reader against dictionary files built in memory and written to temporary
 * folders, and compares what it hands back: headings, HTML, plain text, index files, link targets
 * and media files. An Installation writes the files, and its Built record reports where tables,
 * entries and bodies landed, so a test can patch exact bytes. Dictionary bytes are patched before
 * Open, so that the reader starts from the damaged file. Item ids are the file positions of
 * entries, which is why expectations are phrased through entryPositions. The byte substitution is
 * a global shared by all tests, so a test that swaps it must put it back.
 */
#include "readers/formats/roboword/roboword.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "dictionary/browse_order.h"
#include "dictionary/media_links.h"
#include "dictionary/page_text.h"
#include "index/index_files.h"
#include "index/index_merge.h"
#include "index/index_sink.h"
#include "tests/fixtures/le_bytes.h"
#include "tests/fixtures/sjis_text.h"
#include "tests/support/entry_list_stream.h"
#include "tests/support/linked_file_table.h"
#include "tests/support/roboword_test_support.h"

namespace {

using roboword_test::Installation;
using roboword_test::kCode;
namespace rw = fixtures::roboword;

// The escape byte stands in a string of its own because a C++ hex escape takes as many hex digits
// as follow it. Written in one literal, "\x1BB1" would be read as a single oversized escape, and
// many codes here start with A to F.
const std::string E = "\x1B";

// The length is passed explicitly so that zero bytes inside the literal survive; the usual
// conversion from a C string would stop at the first one.
std::string Bytes(const char* s, size_t n) { return std::string(s, n); }

// The page without its footer.
std::string BodyOf(const std::string& html) { return html.substr(0, html.find(kEndOfBodyMarker)); }

// Reads in binary so that no line ending is translated. A file that cannot be opened gives an
// empty string, so a comparison with "" does not by itself show that the file exists.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The keys of one index kind with the item ids of their postings.
std::map<std::string, std::vector<uint32_t>> Postings(const std::string& folder, char kind) {
  // The word list and the entry list are walked side by side: for each word read from one, the
  // next list is read from the other. The offset that ReadWord reports is not used for seeking, so
  // this relies on both files holding their records in the same order.
  std::ifstream wl(IndexFilePath(folder, kind, "_wl"), std::ios::binary);
  std::ifstream el(IndexFilePath(folder, kind, "_el"), std::ios::binary);
  CWordListReader reader(wl);
  std::map<std::string, std::vector<uint32_t>> out;
  std::u16string word;
  uint64_t offset = 0;
  std::vector<VRDicEntry> list;
  while (reader.ReadWord(word, offset)) {
    ReadDicEntryList(el, list);
    for (const VRDicEntry& e : list) out[WideToUtf8(word)].push_back(e.itemId);
  }
  return out;
}

// ---- The fixed part ----------------------------------------------------------

TEST(RobowordOpenTest, TheSampleInstallation) {
  // The sample has seven index records, of which the last has no block record. That one is still
  // listed, but with a table offset and an entry count of 0, so code that walks the indexes must
  // accept an empty one.
  Installation inst;
  auto dic = inst.Open();
  const rw::Built& built = inst.inst.built;
  EXPECT_EQ(dic->dictionaryId, 0x1097u);
  EXPECT_EQ(dic->GetRobowordNumber(), 0x1097u);
  EXPECT_EQ(dic->fontNames, (std::vector<std::string>{"Lucida Sans", "Arial Unicode MS"}));
  EXPECT_EQ(dic->rawTextStart, 0x7FFF0000u);
  EXPECT_EQ(dic->rawTextLength, 0x100u);
  ASSERT_EQ(dic->indexes.size(), 7u);
  // The earlier wrong block record of index 0 was replaced by the real one.
  EXPECT_EQ(dic->indexes[0].TableOffset(), built.tableOffsets[0]);
  EXPECT_EQ(dic->indexes[0].block.entryTableStart, 8u);
  EXPECT_EQ(dic->indexes[0].EntryCount(), 4u);
  EXPECT_EQ(dic->indexes[0].languageCode, 0x100u);
  EXPECT_EQ(dic->indexes[5].indexKind, 2u);
  EXPECT_EQ(dic->indexes[6].EntryCount(), 0u);  // no block record
  EXPECT_EQ(dic->indexes[6].TableOffset(), 0u);
  EXPECT_EQ(dic->BookTypeCode, kBookTypeRoboword);
  EXPECT_EQ(dic->navigationMode, kNavigateByDivMap);
  EXPECT_EQ(dic->soundDataPath, inst.inst.soundPath);
  EXPECT_EQ(dic->pictureDataPath, inst.inst.picturePath);
  EXPECT_EQ(dic->dataDir, inst.work());
}

// A fixed part written by hand: header, font slots, text range, index and
// block records.
std::string FixedPart(const char* magic, uint8_t n, uint8_t m, const std::vector<std::string>& fonts,
                      const std::vector<uint32_t>& blockIndexes) {
  // Offsets matter here because the cases below cut the string by number. The header takes 384
  // bytes, with the dictionary id at 12 and the two record counts at 21 and 22. Sixteen font slots
  // of 32 bytes lead to 896, and the text range with its padding to 912. Index records of 32 bytes
  // and then block records of 40 bytes follow.
  std::string s(magic, 8);
  s.resize(384, '\0');
  for (int i = 0; i < 4; ++i) s[12 + i] = static_cast<char>(0xABCD >> (8 * i));
  s[21] = static_cast<char>(n);
  s[22] = static_cast<char>(m);
  // All sixteen slots are written whatever the number of fonts, since the fields after them sit at
  // fixed offsets. resize pads a short name with zero bytes; a name of exactly 32 characters fills
  // its slot and has no terminator.
  for (size_t slot = 0; slot < 16; ++slot) {
    std::string name = slot < fonts.size() ? fonts[slot] : "";
    name.resize(32, '\0');
    s += name;
  }
  fixtures::PutU32(s, 100);
  fixtures::PutU32(s, 50);
  s.append(8, '\0');
  // Index i gets the language code 0x100 * (i + 1), so the second record carries 0x200, which is
  // checked at the end of the next test.
  for (uint8_t i = 0; i < n; ++i) {
    fixtures::PutU16(s, static_cast<uint16_t>(0x100 * (i + 1)));
    fixtures::PutU16(s, 1);
    s.append(28, '\0');
  }
  // A block record names the index it belongs to, so records may come in any order or repeat. The
  // table offset is start plus base: index 2 gives 4 * 3 + 1000 = 1012, index 0 gives 4 + 1000 =
  // 1004.
  for (uint32_t index : blockIndexes) {
    fixtures::PutU32(s, index);
    fixtures::PutU32(s, 0);
    fixtures::PutU32(s, 4 * (index + 1));  // start
    fixtures::PutU32(s, 1000);             // base
    fixtures::PutU32(s, 4 * (index + 1) + 8);
    s.append(20, '\0');
  }
  return s;
}

// A failed Open keeps what was read whole before the cut. For example, 912 + 32 * 2 + 5 bytes hold
// two complete index records and five bytes of a third, so Open returns false and two indexes
// remain. Likewise 384 + 40 bytes hold one complete font name. Block records that name an index
// beyond the count are skipped without failing the file.
TEST(RobowordOpenTest, HeadersFontsAndRecords) {
  fixtures::ScopedTempDir dir("rw_open");
  const std::string a32(32, 'A');
  struct Case {
    const char* what;
    std::string bytes;
    bool opens;
    std::vector<std::string> fonts;
    size_t indexes;
    std::vector<uint64_t> tables;  // entry table offset per index
  } cases[] = {
      {"no records", FixedPart("RWDICV40", 0, 0, {}, {}), true, {}, 0, {}},
      {"the other magic", FixedPart("STEDMV60", 0, 0, {"F"}, {}), true, {"F"}, 0, {}},
      {"a wrong last letter", FixedPart("RWDICV41", 0, 0, {}, {}), false, {}, 0, {}},
      {"fonts end at the first empty slot", FixedPart("RWDICV40", 0, 0, {"A", "B", "", "C"}, {}), true, {"A", "B"}, 0, {}},
      {"a 32-byte name", FixedPart("RWDICV40", 0, 0, {a32}, {}), true, {a32}, 0, {}},
      {"blocks naming 2 and 0 of three, and 3 and 2^31",
       FixedPart("RWDICV40", 3, 4, {}, {2, 0, 3, 0x80000000u}), true, {}, 3, {1004, 0, 1012}},
      {"a later block record replaces an earlier one",
       FixedPart("RWDICV40", 1, 2, {}, {0, 0}), true, {}, 1, {1004}},
      {"cut inside the index records: the whole ones stay",
       FixedPart("RWDICV40", 3, 0, {}, {}).substr(0, 912 + 32 * 2 + 5), false, {}, 2, {0, 0}},
      {"cut inside the block records", FixedPart("RWDICV40", 1, 2, {}, {0, 5}).substr(0, 912 + 32 + 40 + 39),
       false, {}, 1, {1004}},
      {"cut inside the font names", FixedPart("RWDICV40", 1, 0, {"A", "B"}, {}).substr(0, 384 + 40), false, {"A"}, 0, {}},
      {"cut inside the header", FixedPart("RWDICV40", 1, 0, {}, {}).substr(0, 100), false, {}, 0, {}},
      {"seven bytes", "RWDICV4", false, {}, 0, {}},
  };
  for (const Case& c : cases) {
    const std::string path = dir.Write("x.dic", c.bytes);
    // The constructor opens the path it is given, as the cases after this loop show. A path that
    // does not exist keeps it from loading anything, so the explicit Open below is the one being
    // judged and its result can be checked.
    CRoboword dic("T", "/none", kCode, 1, dir.path());
    EXPECT_EQ(dic.Open(path, dir.path()), c.opens) << c.what;
    EXPECT_EQ(dic.fontNames, c.fonts) << c.what;
    // This has to be an ASSERT: the loop below indexes dic.indexes by the size of the expected
    // table list and would run past the end if fewer records had been read.
    ASSERT_EQ(dic.indexes.size(), c.indexes) << c.what;
    for (size_t i = 0; i < c.tables.size(); ++i) EXPECT_EQ(dic.indexes[i].TableOffset(), c.tables[i]) << c.what;
  }
  // The language codes of the hand-made index records, and the text range.
  const std::string path = dir.Write("y.dic", FixedPart("STEDMV60", 2, 0, {}, {}));
  CRoboword dic("T", path, kCode, 1, dir.path());
  EXPECT_EQ(dic.dictionaryId, 0xABCDu);
  EXPECT_EQ(dic.indexes[1].languageCode, 0x200u);
  EXPECT_EQ(dic.rawTextStart, 100u);
  EXPECT_EQ(dic.rawTextLength, 50u);
  EXPECT_EQ(dic.BookTypeCode, kBookTypeRoboword);
  // With no file to read, the book type stays 0 and no index is listed, so an object whose file
  // was missing can be told from an opened one.
  CRoboword missing("T", dir.Path("missing.dic"), kCode, 1, dir.path());
  EXPECT_EQ(missing.BookTypeCode, 0u);
  EXPECT_TRUE(missing.indexes.empty());
}

TEST(RobowordOpenTest, SearchModesAndLanguages) {
  Installation inst;
  auto dic = inst.Open();
  for (int code : {0, -1, -2, -3, -4, -12, -16}) EXPECT_TRUE(dic->SupportsSearchMode(code)) << code;
  for (int code : {1, -5, -6, -7, -8, -9, -15, -100}) EXPECT_FALSE(dic->SupportsSearchMode(code)) << code;
  EXPECT_TRUE(dic->SupportsForwardIndex());
  EXPECT_TRUE(dic->SupportsBackwardIndex());
  EXPECT_FALSE(dic->SupportsKeywordIndex());
  EXPECT_FALSE(dic->HasMenu());
  EXPECT_FALSE(dic->UsesRawHeadword(0));

  // Entry positions are used as lookup keys: the language of a position is that of the index whose
  // entry area holds it. An area includes its start and excludes its end, so the first byte after
  // the area of index 2 already answers 768. Positions outside the areas, such as 0 and 2^33,
  // answer 1024.
  const auto& pos = inst.inst.built.entryPositions;
  const RWIndex& chinese = dic->indexes[2];
  struct Case {
    uint64_t position;
    uint32_t language;
  } cases[] = {
      {pos[0], 0x100},  // an entry at the start of its area is in it
      {pos[3], 0x100},
      {pos[4], 1024},
      {pos[6], 512},
      {pos[7], 768},
      {uint64_t{chinese.entryAreaStart} + chinese.entryAreaLength, 768},  // the end is the next area's
      {0, 1024},
      {uint64_t{1} << 33, 1024},
  };
  for (const Case& c : cases) EXPECT_EQ(dic->GetLanguageCode(c.position), c.language) << c.position;
  // The pair holds the entry position first and the language code second. GetHeadword takes the
  // same pair, so the language chosen here decides how the heading is written out there.
  int32_t position[2];
  dic->EntryToPosition(pos[6], position);
  EXPECT_EQ(position[0], static_cast<int32_t>(pos[6]));
  EXPECT_EQ(position[1], 512);
}

// ---- Index words -------------------------------------------------------------

TEST(RobowordIndexTest, ForwardBackwardAndBrowseOrder) {
  Installation inst;
  auto dic = inst.Open();
  // The run writes the forward and backward index files and also the browse order in the working
  // folder. The checks on the item count and the next item below depend on it having finished.
  ASSERT_TRUE(MakeIndexNow(*dic, inst.index()));
  const auto& pos = inst.inst.built.entryPositions;

  // Listed positions with an index word, once each, in file order: not the
  // entry without one, nor the one only an index of kind 2 lists.
  std::vector<uint32_t> expected = {pos[0], pos[1], pos[2], pos[4], pos[5], pos[6], pos[7]};
  std::sort(expected.begin(), expected.end());
  std::string divmap;
  // The browse order is a plain list of 32-bit little-endian positions in ascending order, closed
  // by 0xFFFFFFFF. The closing value is not an item: eight numbers are written here and
  // GetItemCount answers 7.
  for (uint32_t p : expected) fixtures::PutU32(divmap, p);
  fixtures::PutU32(divmap, 0xFFFFFFFFu);
  EXPECT_EQ(FileBytes(DivMapPath(inst.work())), divmap);
  EXPECT_EQ(dic->GetItemCount(), 7u);
  uint32_t next = 0;
  // Neighbours come from the browse order, not from the entry table, so the step from pos[2] skips
  // pos[3], which has no index word and was left out of the list.
  ASSERT_TRUE(dic->GetNextItem(pos[2], &next));
  EXPECT_EQ(next, pos[4]);

  // Keys are upper-cased, and the backward index holds them reversed by character rather than by
  // byte, which the Japanese word shows. The code page used to decode a word follows the area its
  // entry lies in.
  const auto forward = Postings(inst.index(), 'f');
  const auto backward = Postings(inst.index(), 'b');
  using Ids = std::vector<uint32_t>;
  EXPECT_EQ(forward.at("APPLE"), Ids{pos[0]});
  EXPECT_EQ(forward.at("BANANA"), Ids{pos[1]});  // listed twice, one posting
  EXPECT_EQ(backward.at("ELPPA"), Ids{pos[0]});
  EXPECT_EQ(forward.at("りんご"), Ids{pos[4]});   // Shift-JIS
  EXPECT_EQ(backward.at("ごんり"), Ids{pos[4]});
  EXPECT_EQ(forward.at("啊"), Ids{pos[6]});       // code page 936
  EXPECT_EQ(forward.at("一"), Ids{pos[7]});       // code page 950
  EXPECT_EQ(forward.count("ORPHAN"), 0u);
  for (const auto& [key, ids] : forward) {
    EXPECT_EQ(std::count(ids.begin(), ids.end(), pos[3]), 0) << key;
  }
}

// Headings read before the run (kept for the list) do not stand in for
// the index words: an entry shown as "Cherry" is indexed by "cherry", one
// shown by its fallback heading not at all.
TEST(RobowordIndexTest, EntriesShownBeforeTheRunKeepTheirIndexWords) {
  // Asking for each heading first fills whatever the reader keeps, which is the state a user's
  // browsing would leave. The index run must then still fetch the index word itself, because for
  // pos[2] the displayed heading and the index word differ in letter case.
  Installation inst;
  auto dic = inst.Open();
  const auto& pos = inst.inst.built.entryPositions;
  std::string heading;
  // The same string is reused, so after the loop it holds the heading of the last position, which
  // is the "orphan" checked below.
  for (uint32_t p : pos) dic->GetUTF8HeadWord(p, heading);
  EXPECT_EQ(heading, "orphan");
  ASSERT_TRUE(MakeIndexNow(*dic, inst.index()));
  const auto forward = Postings(inst.index(), 'f');
  EXPECT_EQ(forward.at("CHERRY"), std::vector<uint32_t>{pos[2]});
  EXPECT_EQ(forward.count("FALLBACK ONLY"), 0u);
  EXPECT_EQ(forward.size(), 7u);
  dic->GetUTF8HeadWord(pos[2], heading);
  EXPECT_EQ(heading, "Cherry");
}

// More entries than are kept, each shown by a heading of its own: each
// index word still goes to its own item.
TEST(RobowordIndexTest, EveryEntryOfALongTableKeepsItsWord) {
  constexpr uint32_t kEntries = 150;
  rw::Dictionary d = rw::GeneratedDictionary(kEntries, 0);
  // Making the heading differ from the index word in each entry lets a mix-up show: a key taken
  // from a kept heading would begin with SHOWN, and one taken from another entry would point at
  // the wrong position.
  for (rw::Entry& e : d.entries) e.displayHeading = "Shown " + e.indexWord;
  Installation inst(d);
  auto dic = inst.Open();
  ASSERT_TRUE(MakeIndexNow(*dic, inst.index()));
  const auto& pos = inst.inst.built.entryPositions;
  const auto forward = Postings(inst.index(), 'f');
  EXPECT_EQ(forward.size(), kEntries);
  for (uint32_t i = 0; i < kEntries; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "WORD%06u", i);
    EXPECT_EQ(forward.at(key), std::vector<uint32_t>{pos[i]}) << key;
  }
  // After the run the display heading must come back, not the index word that the run read for the
  // same entry.
  std::string heading;
  dic->GetUTF8HeadWord(pos[kEntries - 1], heading);
  EXPECT_EQ(heading, "Shown word000149");
}

// A reader that browsed the old order before its index run browses the
// order the run wrote.
TEST(RobowordIndexTest, BrowsingAfterTheRunReadsTheNewOrder) {
  Installation inst;
  auto dic = inst.Open();
  const auto& pos = inst.inst.built.entryPositions;
  std::string old;
  // This order has the two made-up items 1 and 2 and the closing value. Neither is a real entry
  // position, so an answer taken from the old list cannot be mistaken for one from the new list.
  for (uint32_t v : {1u, 2u, 0xFFFFFFFFu}) fixtures::PutU32(old, v);
  // The stream is a temporary that is destroyed at the end of the statement, which flushes and
  // closes the file before the reader looks at it. The other one-line writes in these tests depend
  // on the same thing.
  std::ofstream(DivMapPath(inst.work()), std::ios::binary) << old;
  uint32_t item = 0;
  // This read makes the reader load the old order. Without it the test would not show that the
  // index run replaces an order that is already in memory.
  ASSERT_TRUE(dic->GetItemAt(1, &item));
  EXPECT_EQ(item, 2u);
  ASSERT_TRUE(MakeIndexNow(*dic, inst.index()));
  // The entries with an index word, by position.
  std::vector<uint32_t> order = {pos[0], pos[1], pos[2], pos[4], pos[5], pos[6], pos[7]};
  std::sort(order.begin(), order.end());
  ASSERT_TRUE(dic->GetItemAt(0, &item));
  EXPECT_EQ(item, order[0]);
  ASSERT_TRUE(dic->GetItemAt(6, &item));
  EXPECT_EQ(item, order[6]);
  ASSERT_TRUE(dic->GetNextItem(order[0], &item));
  EXPECT_EQ(item, order[1]);
  ASSERT_TRUE(dic->GetPrevItem(order[6], &item));
  EXPECT_EQ(item, order[5]);
  // Item 2 existed in the old order alone, so finding no successor for it shows that nothing of
  // that order is left.
  EXPECT_FALSE(dic->GetNextItem(2, &item));
}

// One bad position in the entry table must cost one entry and no more. The run still succeeds,
// PLUM keeps its own position, and the browse order counts a single item.
TEST(RobowordIndexTest, AnUnreadableEntryDropsItselfOnly) {
  rw::Dictionary d = rw::SecondDictionary();
  d.entries.push_back({"plum", "", "", "A plum.", 0});
  d.indexes[0].entries = {0, 1};
  Installation inst(d);
  // The table's first position points past the end of the file.
  std::string bytes = inst.inst.built.bytes;
  const size_t table = inst.inst.built.tableOffsets[0];
  // Setting all four bytes to the same value gives the position 0xF0F0F0F0 whatever the byte
  // order, far beyond the end of this small file.
  for (int i = 0; i < 4; ++i) bytes[table + i] = '\xF0';
  std::ofstream(inst.inst.dictionaryPath, std::ios::binary) << bytes;
  auto dic = inst.Open();
  ASSERT_TRUE(MakeIndexNow(*dic, inst.index()));
  const auto forward = Postings(inst.index(), 'f');
  EXPECT_EQ(forward.count("PEAR"), 0u);
  EXPECT_EQ(forward.at("PLUM"), std::vector<uint32_t>{inst.inst.built.entryPositions[1]});
  EXPECT_EQ(dic->GetItemCount(), 1u);
}

// The browse order may be replaced only by a run that succeeds as a whole. In turn, the dictionary
// is missing, the working folder cannot be used and the index folder cannot be used; the old
// content has to outlive the failures, and then a good run replaces it.
TEST(RobowordIndexTest, FailuresLeaveTheOldBrowseOrder) {
  Installation inst;
  auto dic = inst.Open();
  const std::string divmap = DivMapPath(inst.work());
  std::ofstream(divmap, std::ios::binary) << "old!";
  // The file went away after the object was made: nothing is written.
  auto gone = std::make_unique<CRoboword>("T", inst.folder() + "/GONE.DIC", kCode, 1, inst.work());
  EXPECT_FALSE(MakeIndexNow(*gone, inst.index()));
  EXPECT_EQ(FileBytes(divmap), "old!");
  // A working folder that cannot be written.
  const std::string blocked = inst.folder() + "/SAMPLE.DIC/work";
  // A folder path that continues below a regular file cannot be created, whoever runs the test.
  // Taking away write permission would not stop a privileged user.
  auto unwritable = std::make_unique<CRoboword>("T", inst.inst.dictionaryPath, kCode, 1, blocked);
  EXPECT_FALSE(MakeIndexNow(*unwritable, inst.index()));
  // An index folder that cannot be written.
  EXPECT_FALSE(MakeIndexNow(*dic, inst.inst.dictionaryPath + "/index"));
  // The last failure used a reader whose working folder is writable, so the old content is still
  // here because the failed run did not replace it, not because writing was impossible.
  EXPECT_EQ(FileBytes(divmap), "old!");
  ASSERT_TRUE(MakeIndexNow(*dic, inst.index()));
  EXPECT_NE(FileBytes(divmap), "old!");
}

// ---- Headings ----------------------------------------------------------------

TEST(RobowordHeadingTest, UTF8HeadingsByTheEntrysArea) {
  Installation inst;
  auto dic = inst.Open();
  const auto& pos = inst.inst.built.entryPositions;
  // The same item must give the same heading through GetUTF8HeadWord and through the heading
  // output of GetHTML. The entries cover an index word alone, a display heading that wins over it,
  // and a fallback heading for the entry without either.
  const std::pair<uint32_t, std::string> cases[] = {
      {pos[0], "apple"}, {pos[1], "banana"}, {pos[2], "Cherry"}, {pos[3], "fallback only"},
      {pos[4], "りんご"}, {pos[5], "辞書（じしょ）"},
      {pos[6], "啊"},  // at its area's start: code page 936, not 932
      {pos[7], "一"}, {0x7FFFFFF0, ""},
  };
  for (const auto& [item, heading] : cases) {
    // Starting from "stale" shows that the call replaces the string. For the position past the end
    // of the file the heading must become empty, not keep the previous entry's text.
    std::string out = "stale";
    dic->GetUTF8HeadWord(item, out);
    EXPECT_EQ(out, heading) << item;
    std::string html, aux = "stale";
    dic->GetHTML(item, {}, true, 16, aux, html);
    EXPECT_EQ(aux, heading) << item;
  }
}

// The raw heading starts with a font sequence chosen by the language code: 0x100, 0x200 and 0x300
// each have their own face, and 0x400 has none. The byte 0xA0 becomes a plain space for 0x100 and
// is passed through for the others. A position inside the text range, here 0x10 up to 0x30, gives
// just the end sequence.
TEST(RobowordHeadingTest, EscapeHeadingsByLanguage) {
  rw::Dictionary d = rw::SecondDictionary();
  // The literal is split after \xA0 because the letter b is a hex digit and would otherwise become
  // part of the escape.
  d.entries = {{"a\xA0" "b", "", "", "x", 0}, {"", "", "", "y", 0}};
  d.indexes[0].entries = {0, 1};
  d.textStart = 0x10;
  d.textLength = 0x20;
  Installation inst(d);
  auto dic = inst.Open();
  const uint32_t word = inst.inst.built.entryPositions[0];
  const uint32_t empty = inst.inst.built.entryPositions[1];
  const std::string end("\0\x01", 2);
  // A font sequence is the bytes 0 and 0x2D, a code letter, the length of the face name in one
  // byte, and the name without a terminator.
  auto font = [](char code, const std::string& face) {
    return std::string("\0\x2D", 2) + code + static_cast<char>(face.size()) + face;
  };
  struct Case {
    uint32_t position, language;
    std::string bytes;
  } cases[] = {
      {word, 0x100, font('e', "Times New Roman") + "a b" + end},
      {word, 0x200, font('g', "SimSun") + "a\xA0" "b" + end},
      {word, 0x300, font('b', "PMingLiu") + "a\xA0" "b" + end},
      {word, 0x400, "a\xA0" "b" + end},
      {empty, 0x400, end},
      {empty, 0x200, font('g', "SimSun") + end},
      {0x18, 0x400, end},  // inside the text range: no heading
  };
  for (const Case& c : cases) {
    char buffer[kHeadingBufferSize];
    const int32_t position[2] = {static_cast<int32_t>(c.position), static_cast<int32_t>(c.language)};
    dic->GetHeadword(position, buffer, sizeof buffer);
    // The comparison covers as many bytes as are expected, taken by length because the sequences
    // contain zero bytes. What lies behind the end sequence in the buffer is not looked at.
    EXPECT_EQ(std::string(buffer, c.bytes.size()), c.bytes) << c.position << " " << c.language;
  }
  // Through the base, the language comes from the entry's area.
  char buffer[kHeadingBufferSize];
  ASSERT_TRUE(dic->GetRawHeadWord(word, buffer, sizeof buffer));
  // The 24 bytes are 4 for the start of the font sequence, 15 for the face name, 3 for the text
  // and 2 for the end sequence.
  EXPECT_EQ(std::string(buffer, 24), font('e', "Times New Roman") + "a b" + end);
  // A heading that does not fit is cut, and the text still ends.
  char small[9];
  // The font sequence alone needs 19 bytes and the buffer has 9. A sequence is not cut in the
  // middle: it is left out, and the buffer starts with the end sequence.
  ASSERT_TRUE(dic->GetRawHeadWord(word, small, sizeof small));
  EXPECT_EQ(std::string(small, 2), end);
  std::string utf8;
  dic->GetUTF8HeadWord(word, utf8);
  EXPECT_EQ(utf8, "a\u00A0b");
}

// ---- Bodies ------------------------------------------------------------------

struct BodyCase {
  std::string body;
  std::string html;     // the page before its footer
  std::u16string plain;
};

// Expected links are built with the same helper that the rest of the program offers, so the cases
// pin the media name and its place in the page and do not repeat the link markup.
std::string SoundLink(const std::string& name) {
  std::string html;
  AppendTempSoundLink(MakeMediaRef(kCode, name), html, nullptr);
  return html;
}
std::string ImageTag(const std::string& name) {
  std::string html;
  AppendTempImageTag(MakeMediaRef(kCode, name), html);
  return html;
}

// The F codes switch how the following bytes are read: F80, F86 and F88 select the double-byte
// code pages 932, 936 and 950, F00 goes back to 1252, and F02 selects the phonetic characters. F01
// takes one more character and the digit of a font name. Its text is wrapped in that font in HTML,
// while plain text gets a no-break space per character. A switch stays in force across other codes
// and line breaks.
TEST(RobowordBodyTest, MarkupToHtmlAndPlainText) {
  const std::string nul(1, '\0');
  // Operands have fixed lengths. After AL# one character is skipped and twelve form the link
  // target. The other AL form takes eight characters, one separator and twelve more, so in " 1 2 3
  // 4", ESC and twelve zeros the x that follows is already link text. Media codes take an
  // eight-character key; a key that cannot be a file name gives no link, though AD1 still writes
  // its line break.
  const BodyCase cases[] = {
      {E + "B1abc" + E + "B0", "<b>abc</b>", u"abc"},
      {"a\rb\n\tc\x01", "a<br />bc", u"a\nbc"},
      {"\xE9\x80", "\u00E9\u20AC", u"\u00E9\u20AC"},  // code page 1252 at the start
      {E + "F80\x82\xA0\x88\x9F", "\u3042\u4E9C", u"\u3042\u4E9C"},
      {E + "F80\x82 x", "\u30FB x", u"\u30FB x"},  // a lead byte without its trail stands alone
      {E + "F86\xB0\xA1" + E + "F88\xA4\x40", "\u554A\u4E00", u"\u554A\u4E00"},
      {E + "F80\r" + E + "B1\x82\xA0", "<br /><b>\u3042", u"\n\u3042"},  // a font outlasts other codes
      {E + "F00\xE9", "\u00E9", u"\u00E9"},
      {E + "F02\x41\x21\x83\x9C\x61", "\u0251\u0301))((a", u"\u0251\u0301))((a"},
      {E + "F02\xA0", "<font face=\"IPAKielSeven\">\u00A0</font>", u"\u00A0"},
      {E + "F01x0ab", "<font face=\"N&amp;M\">a</font><font face=\"N&amp;M\">b</font>", u"\u00A0\u00A0"},
      {E + "F01x9ab", "ab", u"\u00A0\u00A0"},  // no font name 9: no font
      {"<&>\"", "&lt;&amp;&gt;&quot;", u"<&>\""},
      {E + "AL#x0000000AWXYZlink" + E + "Al", "<a href=\"VRL_0000002A_0000000AWXYZ\">link</a>", u"link"},
      {E + "AL#x" + Bytes("\0\x80 <\"&%_abcd", 12) + "t",
       "<a href=\"VRL_0000002A_%00%80%20&lt;&quot;&amp;%_abcd\">t", u"t"},
      {E + "AL00002A2B" + E + "00000000WXYZpear" + E + "Al",
       "<a href=\"VRL-RWCL_00002A2B_00000000WXYZ\">pear</a>", u"pear"},
      {E + "AL 1 2 3 4" + E + "000000000000x", "<a href=\"VRL-RWCL_1_\">x", u"x"},
      {E + "AD0#SND00001", SoundLink("_SSND00001.mp3"), u""},
      {E + "AD1#PIC00001", "<br />" + ImageTag("_IPIC00001.png"), u""},
      {E + "AD0#SND/../1", "", u""},  // a key that is no file name gives no link
      {E + "AD1#" + Bytes("PIC\0abcd", 8), "<br />", u""},
      {E + "VLabc" + E + "x", "x", u"x"},
      {E + "VLabc" + E + "\r", "<br />", u"\n"},
      {E + "VL" + std::string(256, 'a') + "Z", "Z", u"Z"},
      {E + "Q" + "\x1CPEx\x1CQ\x1CT1y\x1Cpzz", "QxQyz", u"QxQyz"},
      {E + "b1", "b1", u"b1"},
      {E + "Cabcdefgh" + E + "cX" + E + "zY", "ghXY", u"ghXY"},
      {E + "S1" "2" + E + "S0" + E + "s1" "3" + E + "s0" + E + "I1i" + E + "I0", "<sup>2</sup><sub>3</sub><i>i</i>", u"23i"},
      {E + "L1" + E + "L4" + E + "Vl" + E + "Ad" + E + "Z1" + E + "Z2" + E + "S2" + E + "S3u", "u", u"u"},
      {E + "I1x", "<i>x", u"x"},  // tags are not balanced
      {"", "", u""},
      // A code or a character cut by the end ends the text.
      {"ab" + E + "C12", "ab", u"ab"},
      {"ab" + E + "AL#x0000", "ab", u"ab"},
      {E + "F80a\x82", "a", u"a"},
      {E + "F86a\xB0", "a", u"a"},
      {"q" + E + "VLabc", "q", u"q"},
      {"q\x1CP", "q", u"q"},
      {"ab" + E, "ab", u"ab"},
      {"n" + nul + "o", "no", u"no"},
  };
  // The table above also fixes what is dropped. C swallows six characters, so "abcdefgh" leaves
  // "gh". VL skips to the next escape byte but at most 256 characters, which is why the Z after
  // 256 letters appears. After an unknown code the letter itself is printed, and a code cut off by
  // the end of the body ends the text there.
  rw::Dictionary d;
  // With this id the sound links get the extension .mp3; SoundsAreMp3InOneDictionaryOnly covers
  // another id, whose sounds end in .rm.
  d.robowordId = 0x1097;
  d.fontNames = {"N&M"};
  d.indexes = {{0x400, 1, {}, true}};
  for (uint32_t i = 0; i < std::size(cases); ++i) {
    d.entries.push_back({"w" + std::to_string(i), "", "", cases[i].body, 0});
    d.indexes[0].entries.push_back(i);
  }
  Installation inst(d);
  // The number matches the 0000002A that the AL# cases expect in their link targets, written as
  // eight hex digits.
  auto dic = inst.Open(0x2A);
  for (uint32_t i = 0; i < std::size(cases); ++i) {
    const uint32_t item = inst.inst.built.entryPositions[i];
    // GetHTML appends to the page it is given, so the text already there must still come first.
    // GetPlainText, by contrast, replaces its output, which the "stale" start value below shows.
    std::string html = "<p>before</p>", heading;
    dic->GetHTML(item, {}, true, 16, heading, html);
    EXPECT_EQ(BodyOf(html), "<p>before</p>" + cases[i].html) << "case " << i;
    EXPECT_EQ(heading, "w" + std::to_string(i));
    std::u16string plain = u"stale";
    dic->GetPlainText(item, plain);
    EXPECT_EQ(plain, cases[i].plain) << "case " << i;
  }
  // The footer names the dictionary, escaped.
  std::string html, heading;
  dic->GetHTML(inst.inst.built.entryPositions[0], {}, true, 16, heading, html);
  EXPECT_NE(html.find("Sample &lt;RW&gt;"), std::string::npos);
}

// Entries and bodies read earlier are kept; each call still answers for its
// own entry, in any order, and for the table in force.
TEST(RobowordBodyTest, EachCallAnswersForItsOwnEntryInAnyOrder) {
  // More entries than are kept, so that some share a place.
  constexpr uint32_t kEntries = 150;
  Installation inst(rw::GeneratedDictionary(kEntries, 0));
  auto dic = inst.Open();
  const auto& pos = inst.inst.built.entryPositions;
  auto word = [](uint32_t i) {
    char w[16];
    std::snprintf(w, sizeof w, "word%06u", i);
    return std::string(w);
  };
  // The strides give different visiting orders over 150 entries: 1 goes forward, 149 goes backward
  // because (i + 149) % 150 is i - 1, and 7 reaches all of them in jumps. 64 shares the factor 2
  // with 150, so it visits the 75 even entries twice.
  for (uint32_t stride : {1u, kEntries - 1, 7u, 64u}) {
    for (uint32_t k = 0, i = 0; k < kEntries; ++k, i = (i + stride) % kEntries) {
      // Calls alternate between entry i and its neighbour j within one round. A kept entry or body
      // that was handed out without checking whose it is would show up as the other's word.
      const uint32_t j = (i + 1) % kEntries;
      std::string heading;
      dic->GetUTF8HeadWord(pos[i], heading);
      EXPECT_EQ(heading, word(i)) << stride << " " << i;
      std::u16string plain;
      dic->GetPlainText(pos[j], plain);
      EXPECT_EQ(WideToUtf8(plain), word(j) + "\n") << stride << " " << j;
      std::string title, html;
      dic->GetHTML(pos[i], {}, false, 16, title, html);
      EXPECT_EQ(title, word(i));
      EXPECT_EQ(BodyOf(html), "<b>" + word(i) + "</b><br />") << stride << " " << i;
      char raw[kHeadingBufferSize];
      const int32_t at[2] = {static_cast<int32_t>(pos[j]), 0x400};
      dic->GetHeadword(at, raw, sizeof raw);
      // Twelve bytes are ten characters of the word and the two bytes of the end sequence;
      // language 0x400 adds no font sequence in front.
      EXPECT_EQ(std::string(raw, 12), word(j) + std::string("\0\x01", 2)) << stride << " " << j;
    }
  }
}

// What the reader keeps between calls was decoded with the substitution then in force. When the
// global function changes, kept headings and bodies must be decoded again, so the same open reader
// has to answer "mqkw" for the bytes that gave "kqmw" a moment earlier.
TEST(RobowordBodyTest, ATableChangedBetweenCallsIsUsed) {
  rw::Dictionary d = rw::SecondDictionary();
  d.entries = {{"kqmw", "", "", "kqmw", 0}};
  d.indexes[0].entries = {0};
  Installation inst(d);
  auto dic = inst.Open();
  const uint32_t item = inst.inst.built.entryPositions[0];
  auto read = [&] {
    std::string heading, title, html;
    std::u16string plain;
    dic->GetUTF8HeadWord(item, heading);
    dic->GetPlainText(item, plain);
    dic->GetHTML(item, {}, false, 16, title, html);
    return heading + "|" + WideToUtf8(plain) + "|" + title + "|" + BodyOf(html);
  };
  EXPECT_EQ(read(), "kqmw|kqmw|kqmw|kqmw");
  // The stored bytes of k and m now mean each other.
  g_roboword_substitution = [](uint8_t b) {
    const uint8_t v = rw::SyntheticSubstitution(b);
    return static_cast<uint8_t>(v == 'k' ? 'm' : v == 'm' ? 'k' : v);
  };
  EXPECT_EQ(read(), "mqkw|mqkw|mqkw|mqkw");
  // The global has to go back to its former value, or later tests would read swapped letters. The
  // check before this line is an EXPECT, which goes on after a mismatch, so the line is reached in
  // that case too.
  g_roboword_substitution = rw::SyntheticSubstitution;
  EXPECT_EQ(read(), "kqmw|kqmw|kqmw|kqmw");
}

TEST(RobowordBodyTest, SoundsAreMp3InOneDictionaryOnly) {
  rw::Dictionary d = rw::SecondDictionary();
  d.entries[0].body = E + "AD0#12345678";
  Installation inst(d);
  std::string html, heading;
  inst.Open()->GetHTML(inst.inst.built.entryPositions[0], {}, true, 16, heading, html);
  EXPECT_EQ(BodyOf(html), SoundLink("_S12345678.rm"));
}

// A refused body gives the word "Error" followed by the normal footer, and plain text becomes
// empty instead of keeping old content. The three damaged entries break different links of the
// chain: the compressed length, the expanded length, and the pointer from the entry to its body.
TEST(RobowordBodyTest, DamagedBodiesAreRefused) {
  rw::Dictionary d = rw::SecondDictionary();
  d.entries = {{"a", "", "", "Some text.", 0}, {"b", "", "", "Other text.", 0}, {"c", "", "", "Third.", 0}};
  d.indexes[0].entries = {0, 1, 2};
  Installation inst(d);
  const rw::Built& built = inst.inst.built;
  std::string bytes = built.bytes;
  // Writes the value in little-endian order whatever the machine. A body record has its compressed
  // length C at offset 1 and its expanded length X at offset 5; an entry has the position of its
  // body at offset 20.
  auto setU32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
  };
  setU32(built.bodyPositions[0] + 1, 0xFFFFFFF0u);  // C past the end of the file
  setU32(built.bodyPositions[1] + 5, 0x7FFFFFFFu);  // X far more than C can give
  setU32(built.entryPositions[2] + 20, static_cast<uint32_t>(bytes.size() + 10));  // past the end
  std::ofstream(inst.inst.dictionaryPath, std::ios::binary) << bytes;
  auto dic = inst.Open();
  for (uint32_t item : {built.entryPositions[0], built.entryPositions[1], built.entryPositions[2], 0x7FFFFFF0u}) {
    std::string html, heading;
    dic->GetHTML(item, {}, true, 16, heading, html);
    EXPECT_EQ(BodyOf(html), "Error") << item;
    EXPECT_NE(html.find(kEndOfBodyMarker), std::string::npos);
    std::u16string plain = u"stale";
    dic->GetPlainText(item, plain);
    EXPECT_EQ(plain, u"") << item;
  }
  // A missing file is told apart from a damaged entry: the page then says that the dictionary was
  // not found, for whatever item is asked.
  CRoboword gone("T", inst.folder() + "/NONE.DIC", kCode, 1, inst.work());
  std::string html, heading;
  gone.GetHTML(0, {}, true, 16, heading, html);
  EXPECT_EQ(BodyOf(html), "[dictionary file not found]");
}

TEST(RobowordBodyTest, LongRunsEndAtEveryPosition) {
  // Runs longer than a few words, with the byte that ends them at every
  // place: a line break, a dropped control byte, a non-ASCII character in
  // ASCII and an ASCII one among non-ASCII characters.
  std::vector<BodyCase> cases;
  auto times = [](const std::string& s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
  };
  // Both sides together have 19 characters, so p from 0 to 19 puts the special byte at each of the
  // 20 places, including the first and the last. Four kinds of special byte make 80 cases. This
  // matters where plain runs are handled several bytes at a time and the end of a run can fall
  // anywhere in such a group.
  for (size_t p = 0; p < 20; ++p) {
    const std::string a(p, 'a'), b(19 - p, 'b');
    const std::u16string ua(p, u'a'), ub(19 - p, u'b');
    cases.push_back({a + "\r" + b, a + "<br />" + b, ua + u"\n" + ub});
    cases.push_back({a + "\x1F" + b, a + b, ua + ub});
    // 0x7F is still ASCII and is kept as it is, while 0x80 is the euro sign in code page 1252, so
    // the pair tests the border between the two ranges.
    cases.push_back({a + "\x7F\x80" + b, a + "\x7F\u20AC" + b, ua + u"\x7F\u20AC" + ub});
    cases.push_back({times("\xE9", p) + "x" + times("\xE9", 19 - p), times("\u00E9", p) + "x" + times("\u00E9", 19 - p),
                     std::u16string(p, u'\u00E9') + u"x" + std::u16string(19 - p, u'\u00E9')});
  }
  rw::Dictionary d = rw::SecondDictionary();
  d.entries.clear();
  d.indexes[0].entries.clear();
  for (uint32_t i = 0; i < cases.size(); ++i) {
    d.entries.push_back({"w" + std::to_string(i), "", "", cases[i].body, 0});
    d.indexes[0].entries.push_back(i);
  }
  Installation inst(d);
  auto dic = inst.Open();
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string html, heading;
    const uint32_t item = inst.inst.built.entryPositions[i];
    dic->GetHTML(item, {}, false, 16, heading, html);
    EXPECT_EQ(BodyOf(html), cases[i].html) << i;
    std::u16string plain;
    dic->GetPlainText(item, plain);
    EXPECT_EQ(plain, cases[i].plain) << i;
  }
}

// Here the record promises more text than the compressed data yields, and the difference counts as
// zero bytes. A code cut off by the real end is therefore completed with zeros: "0001" is followed
// by eight %00 to fill the twelve characters of a link target. Surplus zero bytes outside a code
// leave no trace in the output.
TEST(RobowordBodyTest, WhatARecordClaimsPastItsTextReadsAsZeroBytes) {
  // Each body ends inside a code or a character; its record claims 300
  // bytes more than its compressed text gives.
  const BodyCase cases[] = {
      {"x" + E + "F80\x82", "x\u30FB", u"x\u30FB"},
      {"x" + E + "AL#-0001", "x<a href=\"VRL_0000002A_0001%00%00%00%00%00%00%00%00\">", u"x"},
      {"x" + E + "AL 2A2B", "x<a href=\"VRL-RWCL_2A2B_\">", u"x"},
      {"x" + E + "AL", "x<a href=\"VRL-RWCL__\">", u"x"},  // the longest code, all of it zero bytes
      {"x" + E + "VLskipped", "x", u"x"},
  };
  rw::Dictionary d = rw::SecondDictionary();
  d.entries.clear();
  d.indexes[0].entries.clear();
  for (uint32_t i = 0; i < std::size(cases); ++i) {
    d.entries.push_back({"w" + std::to_string(i), "", "", cases[i].body, 0});
    d.indexes[0].entries.push_back(i);
  }
  Installation inst(d);
  const rw::Built& built = inst.inst.built;
  std::string bytes = built.bytes;
  for (uint32_t at : built.bodyPositions) {
    // Just the expanded length is raised. The compressed length stays right, so the decoder
    // reaches the end of its input with 300 bytes of the claimed text still missing.
    const uint32_t x = LoadU32LE(reinterpret_cast<const uint8_t*>(bytes.data()) + at + 5) + 300;
    for (int i = 0; i < 4; ++i) bytes[at + 5 + i] = static_cast<char>(x >> (8 * i));
  }
  std::ofstream(inst.inst.dictionaryPath, std::ios::binary) << bytes;
  auto dic = inst.Open();
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string html, heading;
    dic->GetHTML(built.entryPositions[i], {}, false, 16, heading, html);
    EXPECT_EQ(BodyOf(html), cases[i].html) << i;
    std::u16string plain;
    dic->GetPlainText(built.entryPositions[i], plain);
    EXPECT_EQ(plain, cases[i].plain) << i;
  }
}

// The sum has to come out: 33 + 2 + 26 = 61 bytes stand for themselves, which leaves 195, and
// these divide into 184 with a character and 11 without. If the table changes, the counts below
// must change with it.
TEST(RobowordBodyTest, PhoneticCharacters) {
  // 0x00-0x20, the brackets and a-z stand for themselves; of the rest, 11
  // bytes have no character and 184 have one (or a pair).
  auto itself = [](int b) { return b <= 0x20 || b == 0x5B || b == 0x5D || (b >= 0x61 && b <= 0x7A); };
  int characters = 0, pairs = 0, none = 0;
  for (int b = 0; b < 256; ++b) {
    // The start value tells two results apart: a byte without a character must leave the string
    // alone, whereas byte 0 succeeds and empties it.
    std::string out = "kept";
    const bool has = CRoboword::ConvertCharacter(static_cast<uint8_t>(b), out);
    const std::u16string units = Utf8ToWide(out);
    if (itself(b)) {
      EXPECT_TRUE(has);
      EXPECT_EQ(units, b == 0 ? u"" : std::u16string(1, static_cast<char16_t>(b))) << b;
      continue;
    }
    if (!has) {
      EXPECT_EQ(out, "kept");
      ++none;
      continue;
    }
    ++(units.size() == 2 ? pairs : characters);
    // None of the characters from the table is one that HTML needs escaped. A new row that breaks
    // this would also need escaping wherever the text goes into a page.
    for (char16_t u : units) EXPECT_TRUE(u != u'<' && u != u'>' && u != u'&' && u != u'"' && u != u'\'') << b;
  }
  EXPECT_EQ(characters + pairs, 184);
  EXPECT_EQ(pairs, 2);
  EXPECT_EQ(none, 11);
  // The mapping cannot be reversed, since 0x7E and 0xE2 both give U+0300. The two pairs counted
  // above are 0x83 and 0x9C, which give doubled brackets.
  const std::pair<uint8_t, std::string> rows[] = {
      {0x41, "\u0251"}, {0x45, "\u0259"}, {0x61, "a"}, {0x20, " "}, {0x21, "\u0301"}, {0x83, "))"},
      {0x9C, "(("}, {0xD2, "("}, {0xD4, ")"}, {0x80, "\u0080"}, {0xB3, "\u0E42"}, {0xFF, "\u20F0"},
      {0x5B, "["}, {0x5D, "]"}, {0x7E, "\u0300"}, {0xE2, "\u0300"}, {0xEE, "\u02B0"}, {0x8B, "\u2197"},
  };
  for (const auto& [byte, text] : rows) {
    std::string out = "previous";
    ASSERT_TRUE(CRoboword::ConvertCharacter(byte, out)) << int(byte);
    EXPECT_EQ(out, text) << int(byte);
  }
  for (uint8_t byte : {0x7F, 0x8A, 0x91, 0x95, 0x97, 0x9A, 0x9F, 0xA0, 0xD8, 0xE8, 0xFE}) {
    std::string out;
    EXPECT_FALSE(CRoboword::ConvertCharacter(byte, out)) << int(byte);
  }
}

// ---- Links -------------------------------------------------------------------

TEST(RobowordLinkTest, LocatorsToItemIds) {
  // A locator starts with a hexadecimal number of up to eight characters, which is a slot in the
  // entry table of an index of kind 1; the slot holds the item id. Blanks and 0x in front are
  // accepted and reading stops at the first other character, so "00000002zz" is slot 2. In
  // "000000001" the ninth character is ignored, which leaves slot 0.
  Installation inst;
  auto dic = inst.Open();
  const auto& pos = inst.inst.built.entryPositions;
  const std::pair<const char*, std::optional<uint32_t>> cases[] = {
      {"00000000WXYZ", pos[0]}, {"00000001ABCD", pos[1]}, {"00000001wxyz", pos[1]},
      {"00000003", pos[3]},     {"3", pos[3]},            {"  2", pos[2]},
      {"0x2", pos[2]},          {"00000002zz", pos[2]},
      {"00000004", std::nullopt},  // not below the table's count
      {"0000000A", std::nullopt},  {"FFFFFFFF", std::nullopt}, {"zz000001", std::nullopt},
      {"", std::nullopt},          {"000000001", pos[0]},  // only eight characters count
  };
  for (const auto& [locator, item] : cases) {
    // On failure the output must stay untouched, so the odd start value is expected back for the
    // locators that do not resolve.
    uint32_t out = 12345;
    EXPECT_EQ(dic->ResolveLink(locator, &out), item.has_value()) << locator;
    EXPECT_EQ(out, item.value_or(12345)) << locator;
  }
  uint32_t out = 0;
  EXPECT_FALSE(dic->ResolveLink(nullptr, &out));

  // Without an index of kind 1, and with a table past the end of the file.
  rw::Dictionary d = rw::SecondDictionary();
  d.indexes[0].kind = 2;
  Installation other(d);
  EXPECT_FALSE(other.Open()->ResolveLink("00000000", &out));
  std::string bytes = inst.inst.built.bytes;
  // Six bytes of the table are left: the four of slot 0 and half of slot 1. Slot 0 still resolves
  // and slot 1 fails, so the file's real size is respected and not just the count in the block
  // record.
  bytes.resize(inst.inst.built.tableOffsets[0] + 6);
  std::ofstream(inst.inst.dictionaryPath, std::ios::binary) << bytes;
  auto cut = inst.Open();
  EXPECT_TRUE(cut->ResolveLink("00000000", &out));
  EXPECT_FALSE(cut->ResolveLink("00000001", &out));
}

// ---- Media -------------------------------------------------------------------

// The temp media table through the base operation: a sound and a picture
// of the data files are the dictionary's names.
TEST(RobowordMediaTest, LinkedFileTable) {
  Installation inst;
  auto dic = inst.Open();
  std::filesystem::create_directories(inst.sandbox().Path("elsewhere"));
  for (const char* name : {"_SSND00001.mp3", "_IPIC00001.png"}) {
    SCOPED_TRACE(name);
    test_support::ExpectLinkedFileTable(*dic, name, inst.sandbox().Path("elsewhere"));
  }
}

TEST(RobowordMediaTest, TempFilesFromTheDataFiles) {
  Installation inst;
  auto dic = inst.Open();
  const std::string sound = rw::SampleSounds()[0].data;
  const std::string picture = rw::SamplePictures()[0].data;
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {inst.TempPath("_SSND00001.mp3"), sound},  // the first of two records
      {inst.TempPath("_SSND00001.wav"), sound},  // the extension is not looked at
      {inst.TempPath("_SSNDEMPTY.mp3"), ""},
      {inst.TempPath("_IPIC00001.png"), picture},
      {inst.TempPath("_Ipic00001.png"), std::nullopt},  // letter case counts
      {inst.TempPath("_IPIC0001.png"), std::nullopt},   // a picture key has eight characters
      {inst.TempPath("_ISND00001.png"), std::nullopt},  // not in the picture file
      {inst.TempPath("_SSND0000"), std::nullopt},
      {inst.TempPath("_XPIC00001.png"), std::nullopt},
      {inst.TempPath("_SSND_0001.mp3"), std::nullopt},  // not letters and digits
      {inst.temp() + "/vrd_FEDCBA9876543210FEDCBA9876543210_SSND00001.mp3", std::nullopt},
      {inst.work() + "/vrd_" + kCode + "_SSND00001.mp3", std::nullopt},  // not the temp folder
  };
  for (const auto& [path, content] : cases) {
    dic->MakeLinkedFile(path);
    EXPECT_EQ(std::filesystem::exists(path), content.has_value()) << path;
    if (content) {
      EXPECT_EQ(FileBytes(path), *content) << path;
    }
  }
  // An existing file is never rewritten.
  const std::string existing = inst.TempPath("_IPIC00001.jpg");
  // Opening the stream is enough to create the empty file. PIC00001 has data, so a file that is
  // still empty after the call shows that it was left alone.
  std::ofstream(existing) << "";
  dic->MakeLinkedFile(existing);
  EXPECT_EQ(FileBytes(existing), "");
}

// The second argument asks for an installation that makes the reader fall back to its other media
// files. The lookups must work there as well, before the picture file is damaged in several ways.
TEST(RobowordMediaTest, FallbackDataFilesAndDamagedOnes) {
  Installation inst(rw::SampleDictionary(), false);
  auto dic = inst.Open();
  EXPECT_EQ(dic->soundDataPath, inst.inst.soundPath);
  // The lookup is asserted on its own because the next line dereferences the result of one; a
  // sound file that was not found at all would otherwise crash the test.
  ASSERT_TRUE(dic->FindSoundRecord("SNDEMPTY"));
  EXPECT_EQ(dic->ReadSoundRecord(*dic->FindSoundRecord("SND00001")), rw::SampleSounds()[0].data);
  EXPECT_EQ(dic->ReadPictureRecord("PIC00001"), rw::SamplePictures()[0].data);

  const std::string good = rw::BuildMediaFile(rw::SamplePictures(), false);
  // Finds the index record of PIC00001 by counting back from the end of the file: the compressed
  // key comes last, and five bytes stand before it. The four at index + 1 are the position of the
  // picture's record, which one case below points past the end.
  const uint32_t index = static_cast<uint32_t>(good.size() - 5 - rw::Compress("PIC00001", true).size());
  struct Case {
    const char* what;
    std::string bytes;
    bool found;
  } cases[] = {
      {"well formed", good, true},
      {"cut inside the index", good.substr(0, good.size() - 2), false},
      {"cut before the index fields", good.substr(0, 47), false},
      {"an index length past the end is taken as far as the file goes",
       good.substr(0, 48) + fixtures::LeU32(0xFFFFFFF0u) + good.substr(52), true},
      {"an index position past the end", good.substr(0, 44) + fixtures::LeU32(0xFFFFFF00u) + good.substr(48), false},
      {"a data length past the end", good.substr(0, 52) + fixtures::LeU32(0x7FFFFFFFu) + good.substr(56), false},
      {"an index that names a record past the end",
       good.substr(0, index + 1) + fixtures::LeU32(0xFFFFFFF0u) + good.substr(index + 5), false},
      {"an empty index", good.substr(0, 48) + fixtures::LeU32(0) + good.substr(52), false},
  };
  // The reader stays the same while the picture file is rewritten under it, so the results hold
  // only if a lookup goes back to the file. Anything kept from an earlier read would carry one
  // case's answer into the next.
  for (const Case& c : cases) {
    std::ofstream(inst.inst.picturePath, std::ios::binary) << c.bytes;
    EXPECT_EQ(dic->ReadPictureRecord("PIC00001").has_value(), c.found) << c.what;
    const std::string temp = inst.TempPath("_IPIC00001.png");
    // An existing file is not written again, so without this removal the file from the first case
    // would make the later failures look like successes.
    std::filesystem::remove(temp);
    dic->MakeLinkedFile(temp);
    EXPECT_EQ(std::filesystem::exists(temp), c.found) << c.what;
  }
}

// ---- Damaged dictionary files --------------------------------------------------

// Every operation on every entry the sample names, and on a few positions
// no entry has: nothing may crash, hang or read outside the file.
void ExerciseAll(CRoboword& dic, const Installation& inst) {
  std::vector<uint32_t> items = inst.inst.built.entryPositions;
  // The added positions are borders: 0 and 1 at the start of the header, 383 its last byte, 912
  // the first byte after the fixed part, and two beyond the file, one of them the value that
  // closes the browse order.
  items.insert(items.end(), {0, 1, 383, 912, 0x7FFFFFFF, 0xFFFFFFFF});
  // The result is ignored on purpose, since some damaged files allow an index run and others do
  // not. The same holds for most calls below: what counts is that they return, and that a page has
  // its footer whatever happened to the body.
  MakeIndexNow(dic, inst.index());
  for (uint32_t item : items) {
    std::string html, heading, utf8;
    dic.GetHTML(item, {}, true, 16, heading, html);
    EXPECT_NE(html.find(kEndOfBodyMarker), std::string::npos);
    std::u16string plain;
    dic.GetPlainText(item, plain);
    dic.GetUTF8HeadWord(item, utf8);
    char buffer[kHeadingBufferSize];
    dic.GetRawHeadWord(item, buffer, sizeof buffer);
  }
  uint32_t out = 0;
  for (const char* locator : {"00000000", "00000003", "FFFFFFFF", "7FFFFFFF"}) dic.ResolveLink(locator, &out);
  dic.MakeLinkedFile(inst.TempPath("_SSND00001.mp3"));
  dic.MakeLinkedFile(inst.TempPath("_IPIC00001.png"));
}

TEST(RobowordDamageTest, CutsCountsLengthsAndPositions) {
  Installation inst;
  const rw::Built& built = inst.inst.built;
  const std::string& good = built.bytes;
  auto with = [&](size_t at, uint32_t v) {
    std::string s = good;
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
    return s;
  };
  // The block records start after 912 bytes of fixed part and seven index records of 32 bytes. The
  // cases change the second block record, at blocks + 40, with its table start at offset 8, base
  // at 12 and end at 16. The first record will not do, because a later record for the same index
  // replaces it.
  const size_t blocks = 912 + 32 * 7;
  const size_t body = built.bodyPositions[0];
  std::string counts = good;
  // With both counts at 255 the records would need 912 + 255 * 32 + 255 * 40 = 19272 bytes. The
  // sample ends before that, so Open has to fail, and the operations must cope with the indexes it
  // did read.
  counts[21] = counts[22] = '\xFF';
  struct Case {
    const char* what;
    std::string bytes;
    bool opens;
  } cases[] = {
      {"cut in the header", good.substr(0, 200), false},
      {"cut in the font names", good.substr(0, 500), false},
      {"cut in the text range", good.substr(0, 900), false},
      {"cut in the index records", good.substr(0, 1000), false},
      {"cut in the block records", good.substr(0, blocks + 50), false},
      {"cut in the entry tables", good.substr(0, built.tableOffsets[1] + 2), true},
      {"cut in the entries", good.substr(0, built.entryPositions[5] + 10), true},
      {"cut in the bodies", good.substr(0, body + 20), true},
      {"cut one byte short", good.substr(0, good.size() - 1), true},
      {"255 indexes and blocks", counts, false},
      {"an entry table past the end", with(blocks + 40 + 16, 0xFFFFFFF0u), true},
      {"a table base past the end", with(blocks + 40 + 12, 0xFFFFFF00u), true},
      {"a table end before its start", with(blocks + 40 + 8, 0xFFFFFFFFu), true},
      {"an entry position past the end", with(built.tableOffsets[0], 0x7FFFFFF0u), true},
      {"a body position past the end", with(built.entryPositions[0] + 20, 0xFFFFFFFFu), true},
      {"a compressed length past the end", with(body + 1, 0xFFFFFFFFu), true},
      {"an expanded length C cannot give", with(body + 5, 0xFFFFFFFFu), true},
      {"entry areas past the end", with(912 + 8, 0xFFFFFFF0u), true},
  };
  // The expected result differs by where the damage lies. A cut inside the fixed part or its
  // records makes Open fail; damage to tables, entries and bodies is met later, when an item is
  // asked for. The operations run in both cases, since a reader that failed to open still holds
  // the records it read whole.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(inst.inst.dictionaryPath, std::ios::binary | std::ios::trunc) << c.bytes;
    CRoboword dic("T", "/none", kCode, 7, inst.work());
    EXPECT_EQ(dic.Open(inst.inst.dictionaryPath, inst.work()), c.opens);
    ExerciseAll(dic, inst);
  }
}

// The hostile record and entry are appended to a valid file, so nothing in front of them moves.
// The entry is in no table; it can be reached because an item id is simply a file position. The
// test passes when the output stays within the limits that the records and the heading allow.
TEST(RobowordDamageTest, HostileExpansionsStayInTheirBuffers) {
  // Bodies and headings of opcodes that reach back before the start, copy
  // far past their distance, repeat the most they can and lose operands.
  rw::Dictionary d = rw::SecondDictionary();
  std::vector<uint8_t> values;
  for (int i = 0; i < 80; ++i) values.insert(values.end(), {15, 255, 255, 29, 255, 8, 17, 0, 0, 16, 255, 0});
  const std::string hostile = rw::Store(values);
  std::string bytes = rw::BuildDictionary(d).bytes;
  Installation inst(d);
  const rw::Built& built = inst.inst.built;
  // A body record whose text is the hostile stream, with the largest X it may claim.
  std::string record(1, '\0');
  fixtures::PutU32(record, static_cast<uint32_t>(hostile.size()));
  // The claimed length is tied to the compressed length, 128 bytes for each stored one. A larger
  // claim would have the record refused, and the expansion would not run at all.
  fixtures::PutU32(record, static_cast<uint32_t>(hostile.size() * 128));
  record.append(8, '\0');
  std::string entry(28, '\0');
  // Byte 2 of the entry is the length of a text that follows its 28 bytes. The largest value, 255,
  // is used, and the same number of hostile bytes is appended after the entry, so the heading is
  // expanded from them too.
  entry[2] = static_cast<char>(255);
  bytes = built.bytes;
  const auto body = static_cast<uint32_t>(bytes.size());
  bytes += record + hostile;
  const auto position = static_cast<uint32_t>(bytes.size());
  for (int i = 0; i < 4; ++i) entry[20 + i] = static_cast<char>(body >> (8 * i));
  bytes += entry + hostile.substr(0, 255);
  std::ofstream(inst.inst.dictionaryPath, std::ios::binary | std::ios::trunc) << bytes;
  auto dic = inst.Open();
  std::string html, heading;
  dic->GetHTML(position, {}, true, 16, heading, html);
  // The heading stops at 1023 characters however much its 255 stored bytes could expand to. The
  // plain text is bounded by the length its record claims.
  EXPECT_LE(heading.size(), 1023u);
  std::u16string plain;
  dic->GetPlainText(position, plain);
  EXPECT_LE(plain.size(), hostile.size() * 128);
}

}  // namespace
