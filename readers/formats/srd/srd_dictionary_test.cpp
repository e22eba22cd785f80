#include "readers/formats/srd/srd_dictionary.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/encoding.h"
#include "platform/path.h"
#include "readers/base/escape_text.h"
#include "tests/fixtures/escape_text_fixture.h"
#include "tests/support/srd_test_support.h"

namespace {

using escape_fixture::End;
using escape_fixture::Esc;
using escape_fixture::EscData;
using escape_fixture::Newline;
using fixtures::SrdFixture;
using srd_test::SrdFolder;

std::string KwIn() { return Esc(ESC_KEYWORD_IN); }
std::string KwOut() { return Esc(ESC_KEYWORD_OUT); }

// The escape text up to and including its ESC_END.
std::string TextOf(const char* buffer, size_t size) {
  EscapeTextCursor cursor(ByteView(buffer, size));
  EscapeItem item;
  while (cursor.Next(item, true)) {
  }
  return std::string(buffer, cursor.pos());
}

std::string Headword(CSRD& dic, uint32_t itemId) {
  char buffer[2048];
  std::memset(buffer, 0x7F, sizeof buffer);
  dic.GetRawHeadWord(itemId, buffer, sizeof buffer);
  return TextOf(buffer, sizeof buffer);
}

std::string Body(CSRD& dic, uint32_t itemId, int capacity = kEscapeTextWorkSize) {
  std::string buffer(static_cast<size_t>(capacity), '\x7F');
  dic.ReadEntryText(itemId, buffer.data(), capacity);
  return TextOf(buffer.data(), buffer.size());
}

uint32_t Main(uint32_t offset) { return SrdItemId(offset, kSrdKindMain); }

TEST(SrdOpenTest, FileSetAndEdition) {
  struct Case {
    const char* name;
    int archive;         // 0 none, 1 srdq3, 2 srdra, 3 both
    uint64_t mainSize;   // 0: as written
    bool img;
    int edition;
  };
  const Case cases[] = {
      {"seven files only", 0, 0, false, 2},
      {"edition-1 size of main.txt", 0, kSrdEdition1MainSize, false, 1},
      {"edition-2 size of main.txt", 0, kSrdEdition2MainSize, true, 2},
      {"srdq3.bnd", 1, 0, true, 1},
      {"both archives: srdq3.bnd first", 3, 0, true, 1},
      {"srdra.bnd before the size", 2, kSrdEdition1MainSize, true, 2},
  };
  for (const Case& c : cases) {
    SrdFolder folder;
    SrdFixture f = fixtures::MakeSampleSrd(c.archive == 3 ? 1 : c.archive);
    f.writeImg = c.img;
    f.mainSize = c.mainSize;
    folder.Write(f);
    if (c.archive == 3) {
      std::filesystem::copy_file(folder.source() + "/srdq3.bnd", folder.source() + "/srdra.bnd");
    }
    auto dic = folder.Open();
    ASSERT_TRUE(dic) << c.name;
    EXPECT_EQ(dic->edition, c.edition) << c.name;
    EXPECT_EQ(dic->imgPath.empty(), !c.img) << c.name;
    EXPECT_EQ(dic->bndPath.empty(), c.archive == 0) << c.name;
    if (c.archive == 3) {
      EXPECT_EQ(platform::FileNameOf(dic->bndPath), "srdq3.bnd");
    }
    EXPECT_EQ(dic->records.size(), 3u) << c.name;
    EXPECT_EQ(dic->navigationMode, kNavigateByDivMap);
  }
}

TEST(SrdOpenTest, EveryRequiredFileIsNeededAndNamesMayDifferInCase) {
  for (const char* name : {"en.dat", "id.dat", "main.txt", "miden.txt", "midtr.txt", "rnoff.dat",
                           "tr.dat"}) {
    SrdFolder folder;
    folder.Write(fixtures::MakeSampleSrd());
    std::filesystem::remove(folder.source() + "/" + name);
    EXPECT_FALSE(folder.Open()) << name;
  }
  SrdFolder folder;
  folder.Write(fixtures::MakeSampleSrd(1));
  for (const auto& e : std::filesystem::directory_iterator(folder.source())) {
    std::string upper = e.path().filename().string();
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::filesystem::rename(e.path(), e.path().parent_path() / upper);
  }
  auto dic = folder.Open();
  ASSERT_TRUE(dic);
  EXPECT_EQ(dic->edition, 1);
  EXPECT_EQ(platform::FileNameOf(dic->mainPath), "MAIN.TXT");
  EXPECT_EQ(platform::FileNameOf(dic->imgPath), "IMG.DAT");
  EXPECT_EQ(platform::FileNameOf(dic->bndPath), "SRDQ3.BND");
  EXPECT_EQ(dic->records.size(), 3u);
  // A folder under a file's name, in another case, is no file.
  std::filesystem::remove(folder.source() + "/IMG.DAT");
  std::filesystem::create_directory(folder.source() + "/Img.Dat");
  dic = folder.Open();
  ASSERT_TRUE(dic);
  EXPECT_EQ(dic->imgPath, "");
}

TEST(SrdOpenTest, PositionsAndModes) {
  CSRD dic("d", srd_test::kCode, 1, "");
  int32_t p[2];
  dic.EntryToPosition(0x4A2, p);
  EXPECT_EQ(p[0], 2);
  EXPECT_EQ(p[1], 0x4A);
  dic.EntryToPosition(0xFFFFFFFF, p);
  EXPECT_EQ(p[0], 15);
  EXPECT_EQ(p[1], 268435455);
  for (int code : {-1, -2, -3, -4, -5, -6, -7, -8, -16, -100, 0}) {
    EXPECT_FALSE(dic.SupportsSearchMode(code)) << code;
  }
  EXPECT_TRUE(dic.SupportsForwardIndex());
  EXPECT_TRUE(dic.SupportsBackwardIndex());
  EXPECT_TRUE(dic.SupportsKeywordIndex());
}

class SrdReaderTest : public testing::Test {
 protected:
  void SetUp() override {
    layout = folder.Write(fixtures::MakeSampleSrd());
    dic = folder.Open();
    ASSERT_TRUE(dic);
  }
  uint32_t Rec(size_t i) const { return layout.recordOffsets[i]; }

  SrdFolder folder;
  fixtures::SrdLayout layout;
  std::unique_ptr<CSRD> dic;
};

TEST_F(SrdReaderTest, EntryKeys) {
  struct Case {
    const char* name;
    uint32_t item;
    uint32_t key;
    uint32_t sub;
  };
  const Case cases[] = {
      {"a record start is its own key", Main(Rec(1)), Main(Rec(1)), 0},
      {"inside a record", Main(Rec(1) + 20), Main(Rec(1)), 20},
      {"past the last record", Main(Rec(2) + 5000), Main(Rec(2)), 5000},
      {"before the first record", Main(0), Main(0), 0},
      {"en.dat record", SrdItemId(layout.enOffsets[1], kSrdKindEn), Main(Rec(1)), 0},
      {"en.dat record pointing inside", SrdItemId(layout.enOffsets[3], kSrdKindEn), Main(Rec(0)), 5},
      {"tr.dat record", SrdItemId(layout.trOffsets[0], kSrdKindTr), Main(Rec(0)), 0},
      {"unreadable entry record", SrdItemId(999999, kSrdKindEn), SrdItemId(999999, kSrdKindEn), 0},
      {"kind 3", SrdItemId(Rec(1), 3), SrdItemId(Rec(1), 3), 0},
      {"kind 15", 0xFFFFFFFF, 0xFFFFFFFF, 0},
  };
  for (const Case& c : cases) {
    uint32_t key = 1, sub = 1;
    dic->GetEntryKey(c.item, &key, &sub);
    EXPECT_EQ(key, c.key) << c.name;
    EXPECT_EQ(sub, c.sub) << c.name;
  }
  dic->records.clear();
  uint32_t key = 1, sub = 1;
  dic->GetEntryKey(Main(Rec(1) + 3), &key, &sub);
  EXPECT_EQ(key, Main(Rec(1) + 3));
  EXPECT_EQ(sub, 0u);
}

TEST_F(SrdReaderTest, EntryRecords) {
  const auto apple = dic->ReadRecord(kSrdKindEn, layout.enOffsets[0]);
  ASSERT_TRUE(apple);
  EXPECT_EQ(apple->mainOffset, Rec(0));
  EXPECT_EQ(apple->text, "apple@apples");
  EXPECT_TRUE(dic->ReadRecord(kSrdKindTr, layout.trOffsets[1]));
  EXPECT_FALSE(dic->ReadRecord(kSrdKindMain, Rec(0)));
  EXPECT_FALSE(dic->ReadRecord(7, layout.enOffsets[0]));
  EXPECT_FALSE(dic->ReadRecord(kSrdKindEn, 1u << 27));  // past the end
  // The last record cut short by the end of the file.
  const std::string en = folder.dir().Read("src/en.dat");
  folder.dir().Write("src/en.dat", en.substr(0, en.size() - 3));
  EXPECT_FALSE(dic->ReadRecord(kSrdKindEn, layout.enOffsets[3]));
  EXPECT_TRUE(dic->ReadRecord(kSrdKindEn, layout.enOffsets[2]));
  std::filesystem::remove(folder.source() + "/en.dat");
  EXPECT_FALSE(dic->ReadRecord(kSrdKindEn, layout.enOffsets[0]));
}

TEST_F(SrdReaderTest, Headwords) {
  const std::string arrow = Esc(ESC_UTF16, "\xE8\x21");
  struct Case {
    const char* name;
    uint32_t item;
    std::string expected;
  };
  const Case cases[] = {
      {"first line after RA and RN", Main(Rec(0)), KwIn() + "apple" + KwOut() + End()},
      {"ends before ( and the arrow", Main(Rec(2)), KwIn() + "cherry" + End()},
      {"en.dat variants", SrdItemId(layout.enOffsets[0], kSrdKindEn), "apple | apples" + End()},
      {"at signs at the end", SrdItemId(layout.enOffsets[2], kSrdKindEn), "cherry" + End()},
      {"tr.dat", SrdItemId(layout.trOffsets[1], kSrdKindTr), "\x83\x6F\x83\x69\x83\x69" + End()},
      {"kind 3 is refused", SrdItemId(Rec(0), 3), End()},
      {"past the end of main.txt", Main(1u << 27), End()},
  };
  for (const Case& c : cases) EXPECT_EQ(Headword(*dic, c.item), c.expected) << c.name;
}

TEST(SrdHeadwordTest, CutsAndTheEndOfTheFile) {
  SrdFolder folder;
  SrdFixture f;
  f.records = {{"RA=1\nEN=<G4>#89x</G4>word\n", 1},
               {"RA=2\nEN=(<G4>#89x</G4>\n", 2},
               {"RA=3\nEN=word(x)\nTR=more\n", 3},
               {"RA=4\nEN=" + std::string(3000, 'w') + "\n", 4},
               {"RA=5\nEN=last", 5}};
  const auto layout = folder.Write(f);
  auto dic = folder.Open();
  ASSERT_TRUE(dic);
  EXPECT_EQ(Headword(*dic, Main(layout.recordOffsets[0])), KwIn() + End());
  // A "(" right before the arrow is cut too, also when it is the first text.
  EXPECT_EQ(Headword(*dic, Main(layout.recordOffsets[1])), KwIn() + End());
  EXPECT_EQ(Headword(*dic, Main(layout.recordOffsets[2])), KwIn() + "word(x)" + KwOut() + End());
  // At most 1024 bytes are converted.
  const std::string longWord = Headword(*dic, Main(layout.recordOffsets[3]));
  EXPECT_EQ(longWord, KwIn() + std::string(1024 - 8, 'w') + End());
  // The last record ends with the file.
  EXPECT_EQ(Headword(*dic, Main(layout.recordOffsets[4])), KwIn() + "last" + End());
}

TEST_F(SrdReaderTest, BodiesOfEachKind) {
  const std::string body = Body(*dic, Main(Rec(1)));
  EXPECT_EQ(body, KwIn() + "banana" + KwOut() + Newline() + Esc(ESC_INDENT, std::string("\0\0", 2)) +
                      Esc(ESC_INDENT, std::string("\0\2", 2)) + "\x83\x6F\x83\x69\x83\x69" +
                      body.substr(body.find("\x83\x69\x83\x69") + 4));
  EXPECT_NE(body.find("yellow"), std::string::npos);
  EXPECT_EQ(body.find("apple"), std::string::npos);
  EXPECT_EQ(body.find("cherry"), std::string::npos);
  // An en.dat entry shows its record; one pointing inside a record shows
  // the rest of it and the whole record after it.
  EXPECT_EQ(Body(*dic, SrdItemId(layout.enOffsets[1], kSrdKindEn)), body);
  const std::string inside = Body(*dic, SrdItemId(layout.enOffsets[3], kSrdKindEn));
  EXPECT_NE(inside.find("apple"), std::string::npos);
  EXPECT_NE(inside.find("banana"), std::string::npos);
  EXPECT_EQ(inside.find("cherry"), std::string::npos);
  // Refused or missing: an empty text.
  EXPECT_EQ(Body(*dic, SrdItemId(Rec(1), 4)), End());
  EXPECT_EQ(Body(*dic, Main(1u << 27)), End());
  EXPECT_EQ(Body(*dic, SrdItemId(999999, kSrdKindTr)), End());
  // A small capacity: the text is cut 40 bytes before the end, and ends.
  const std::string cut = Body(*dic, Main(Rec(0)), 100);
  EXPECT_LE(cut.size(), 100u - 20u);
  EXPECT_EQ(cut.substr(cut.size() - 2), End());
  EXPECT_EQ(Body(*dic, Main(Rec(0)), 21), End());
  std::filesystem::remove(folder.source() + "/main.txt");
  EXPECT_EQ(Body(*dic, Main(Rec(1))), End());
  EXPECT_EQ(Headword(*dic, Main(Rec(1))), End());
}

// A file of the folder put in the place of the one the dictionary read:
// written under another name and renamed over it, `from` replaced by `to`
// (of the same length, so every offset stays) in the file's text
// (complemented in "main.txt").
void ReplaceFile(SrdFolder& folder, const std::string& name, const std::string& from,
                 const std::string& to) {
  ASSERT_EQ(from.size(), to.size());
  const bool stored = name == "main.txt";
  std::string bytes = folder.dir().Read("src/" + name);
  if (stored) {
    for (char& c : bytes) c = static_cast<char>(~c);
  }
  const size_t at = bytes.find(from);
  ASSERT_NE(at, std::string::npos) << name;
  for (size_t i = at; i != std::string::npos; i = bytes.find(from, i + 1)) bytes.replace(i, from.size(), to);
  if (stored) {
    for (char& c : bytes) c = static_cast<char>(~c);
  }
  folder.dir().Write("src/" + name + ".new", bytes);
  std::filesystem::rename(folder.source() + "/" + name + ".new", folder.source() + "/" + name);
}

TEST_F(SrdReaderTest, FilesPutInThePlaceOfTheOnesReadAreReadFromThen) {
  const uint32_t banana = Main(Rec(1));
  const uint32_t appleEn = SrdItemId(layout.enOffsets[0], kSrdKindEn);
  const uint32_t bananaTr = SrdItemId(layout.trOffsets[1], kSrdKindTr);
  ASSERT_NE(Body(*dic, banana).find("yellow"), std::string::npos);
  ASSERT_EQ(Headword(*dic, appleEn), "apple | apples" + End());
  ASSERT_EQ(Headword(*dic, bananaTr), "\x83\x6F\x83\x69\x83\x69" + End());

  ReplaceFile(folder, "main.txt", "yellow", "purple");
  ReplaceFile(folder, "en.dat", "apple@apples", "grape@grapes");
  ReplaceFile(folder, "tr.dat", "\x83\x6F\x83\x69\x83\x69", "\x83\x8C\x83\x82\x83\x93");
  const std::string body = Body(*dic, banana);
  EXPECT_NE(body.find("purple"), std::string::npos);
  EXPECT_EQ(body.find("yellow"), std::string::npos);
  EXPECT_EQ(Headword(*dic, Main(Rec(1))), KwIn() + "banana" + KwOut() + End());
  EXPECT_EQ(Headword(*dic, appleEn), "grape | grapes" + End());
  EXPECT_EQ(Headword(*dic, bananaTr), "\x83\x8C\x83\x82\x83\x93" + End());
  const auto record = dic->ReadRecord(kSrdKindEn, layout.enOffsets[0]);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->text, "grape@grapes");
  EXPECT_NE(Body(*dic, SrdItemId(layout.enOffsets[1], kSrdKindEn)).find("purple"), std::string::npos);

  // Gone, then back under its name.
  const std::string main = folder.dir().Read("src/main.txt");
  std::filesystem::remove(folder.source() + "/main.txt");
  EXPECT_EQ(Body(*dic, banana), End());
  folder.dir().Write("src/main.txt", main);
  EXPECT_NE(Body(*dic, banana).find("purple"), std::string::npos);
}

// An entry's page and its plain text convert one record after the other;
// what the second finds must be what the file and the asking call hold then.
TEST_F(SrdReaderTest, ARecordAskedAgainIsConvertedFromWhatIsThereNow) {
  const uint32_t banana = Main(Rec(1));
  const std::string anchor = Esc(ESC_ANCHOR);
  ASSERT_NE(Body(*dic, banana).find("yellow"), std::string::npos);

  // Rewritten in place: the same file, other bytes at the same offsets.
  std::string main = folder.dir().Read("src/main.txt");
  for (char& c : main) c = static_cast<char>(~c);
  main.replace(main.find("yellow"), 6, "purple");
  for (char& c : main) c = static_cast<char>(~c);
  struct stat before {}, after {};
  ASSERT_EQ(::stat((folder.source() + "/main.txt").c_str(), &before), 0);
  folder.dir().Write("src/main.txt", main);
  ASSERT_EQ(::stat((folder.source() + "/main.txt").c_str(), &after), 0);
  ASSERT_EQ(before.st_ino, after.st_ino);
  const std::string body = Body(*dic, banana);
  EXPECT_NE(body.find("purple"), std::string::npos);
  EXPECT_EQ(body.find("yellow"), std::string::npos);

  // The anchors and the room of the asking call.
  dic->KeptItemIds = {20};
  EXPECT_NE(Body(*dic, banana).find(anchor), std::string::npos);
  for (const std::vector<uint32_t>& none : {std::vector<uint32_t>{}, std::vector<uint32_t>{0}}) {
    dic->KeptItemIds = none;
    EXPECT_EQ(Body(*dic, banana).find(anchor), std::string::npos) << none.size();
  }
  dic->KeptItemIds.clear();
  // Room for all the record's bytes (and the margin read past it), not
  // for its text: the same bytes read, a text cut shorter.
  const std::string full = Body(*dic, banana);
  const int room = static_cast<int>(Rec(2) - Rec(1)) + 16 + 1;
  ASSERT_GT(full.size(), static_cast<size_t>(room));
  EXPECT_LE(Body(*dic, banana, room).size(), static_cast<size_t>(room) - 20u);
}

// The body as the reader would make it from every byte it may use (up to
// its capacity or the end of main.txt), read at once.
std::string ReferenceBody(CSRD& dic, uint32_t mainOffset, size_t capacity) {
  std::ifstream in(dic.mainPath, std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string bytes = all.substr(std::min<size_t>(mainOffset, all.size()), capacity);
  for (char& c : bytes) c = static_cast<char>(~c);
  std::string out(capacity - 20, '\x7F');
  const SrdMarkupResult r = dic.ConvertMarkup(ByteView(bytes), out.data(), out.size());
  return out.substr(0, r.written);
}

TEST(SrdBodyReadTest, ReadingToTheRecordEndGivesTheSameText) {
  SrdFolder folder;
  SrdFixture f = fixtures::MakeGeneratedSrd(40, 700);
  f.records[7].text += "TR=an unended <HL>link:7:x\n";  // its target runs to the end
  f.records[9].text += "X=<Q\n";                        // a tag ended far on
  const auto layout = folder.Write(f);
  auto dic = folder.Open();
  ASSERT_TRUE(dic);
  // The table as written, one whose lengths are wrong, and none at all.
  for (int table = 0; table < 3; ++table) {
    if (table == 1) {
      for (SRDRNInfo& r : dic->records) r.length = 3;
    }
    if (table == 2) dic->records.clear();
    for (size_t i = 0; i < f.records.size(); ++i) {
      for (uint32_t into : {0u, 1u, 40u}) {
        const uint32_t at = layout.recordOffsets[i] + into;
        for (int capacity : {kEscapeTextWorkSize, 3000}) {
          ASSERT_EQ(Body(*dic, Main(at), capacity), ReferenceBody(*dic, at, capacity))
              << "table " << table << " record " << i << " +" << into << " capacity " << capacity;
        }
      }
    }
  }
}

TEST(SrdLinkHtmlTest, WritesTheAnchorOfTheFirstLinkEscape) {
  CSRD dic("d", srd_test::kCode, 0xABCD, "");
  auto html = [&](const std::string& afterEscape) {
    std::string out = "x";
    dic.MakeLinkHtml(ByteView(afterEscape), out);
    return out;
  };
  EXPECT_EQ(html("see" + EscData(ESC_LINK_OUT, 1, "12:null:?abc?:null") + End()),
            "x<a href=\"VRL_0000ABCD_31323A6E756C6C3A3F6162633F3A6E756C6C\">");
  EXPECT_EQ(html(EscData(ESC_LINK_OUT, 1, "") + End()), "x<a href=\"VRL_0000ABCD_\">");
  // A zero byte followed by '*' inside other escapes is no link end.
  const std::string decoys = Newline() + "*a" + Esc(ESC_INDENT, std::string("\0\0", 2)) + "*b" +
                             Esc(ESC_UTF16, std::string("\x41\0", 2)) + "*c";
  EXPECT_EQ(html(decoys + EscData(ESC_LINK_OUT, 1, "7") + End()), "x<a href=\"VRL_0000ABCD_37\">");
  EXPECT_EQ(html("no link" + End()), "x");
  EXPECT_EQ(html("cut" + Esc(ESC_LINK_OUT, "\x01\x09" "12")), "x");
}

TEST_F(SrdReaderTest, ResolvesLinkTargets) {
  auto locator = [](const std::string& target) {
    std::string s;
    char b[3];
    for (unsigned char c : target) {
      std::snprintf(b, sizeof b, "%02X", c);
      s += b;
    }
    return s;
  };
  const std::string r0 = folder.dir().Read("src/main.txt");
  std::string text;
  for (char c : r0) text += static_cast<char>(~c);
  auto at = [&](size_t record, const std::string& find) {
    const size_t start = Rec(record);
    return static_cast<uint32_t>(text.find(find, start));
  };
  struct Case {
    const char* name;
    std::string locator;
    std::optional<uint32_t> place;
  };
  const Case cases[] = {
      {"TR line then (1)", locator("2:null:2:1"), at(1, "NB=(1)")},
      {"TR line only", locator("2:null:2:null"), at(1, "TR2=")},
      {"KEYID line with the key", locator("1:null:?fruit?:null"), at(0, "KEYID=red fruit")},
      {"KEYID key not there: record start", locator("2:null:?grape?:null"), Rec(1)},
      {"text line", locator("2:null:plant:null"), at(1, "NB=(1)")},
      {"searches go on from the anchor text", locator("2:plant:fruit:null"), at(1, "KEYID=yellow")},
      {"null as a line is text", locator("2:yellow:null:null"), Rec(1)},
      {"anchor not found: the search starts over", locator("2:zzz:2:null"), at(1, "TR2=")},
      {"number only", locator("2"), Rec(1)},
      {"odd last digit dropped", locator("2") + "3", Rec(1)},
      {"first field 0", locator("0:null:2:null"), std::nullopt},
      {"no such record", locator("12"), std::nullopt},
      {"lone ? line", locator("2:null:?:null"), std::nullopt},
      {"extra fields are left out", locator("2:null:2:null:zzz"), at(1, "TR2=")},
      {"not hexadecimal", "ZZ", std::nullopt},
  };
  for (const Case& c : cases) {
    uint32_t item = 12345;
    const bool ok = dic->ResolveLink(c.locator.c_str(), &item);
    EXPECT_EQ(ok, c.place.has_value()) << c.name;
    EXPECT_EQ(item, c.place ? Main(*c.place) : 12345u) << c.name;
  }
  uint32_t item = 0;
  EXPECT_FALSE(dic->ResolveLink(nullptr, &item));
}

TEST(SrdLinkTest, PlacesWithoutAnItemIdAreRefused) {
  SrdFolder folder;
  SrdFixture f = fixtures::MakeSampleSrd();
  folder.Write(f);
  // Record 1 said to lie at 2^28 - 1: the place after a search is past it.
  folder.dir().Write("src/rnoff.dat",
                     fixtures::SrdRnoffBytes({{100, (1u << 28) - 1, 10}, {200, 1u << 28, 10}}, 3));
  auto dic = folder.Open();
  ASSERT_TRUE(dic);
  uint32_t item = 0;
  EXPECT_TRUE(dic->ResolveLink("31", &item));  // "1": the record start
  EXPECT_EQ(item, Main((1u << 28) - 1));
  EXPECT_FALSE(dic->ResolveLink("32", &item));  // "2"
}

TEST_F(SrdReaderTest, LinksLookUpTheRecordTableThatIsThereNow) {
  uint32_t item = 0;
  ASSERT_TRUE(dic->ResolveLink("32", &item));  // "2"
  ASSERT_EQ(item, Main(Rec(1)));
  // A table put in its place that gives number 2 to the third record.
  folder.dir().Write("src/rnoff.dat.new", fixtures::SrdRnoffBytes({{200, Rec(2), 10}}, 3));
  std::filesystem::rename(folder.source() + "/rnoff.dat.new", folder.source() + "/rnoff.dat");
  ASSERT_TRUE(dic->ResolveLink("32", &item));
  EXPECT_EQ(item, Main(Rec(2)));
  EXPECT_FALSE(dic->ResolveLink("31", &item));  // "1" is in it no more
  std::filesystem::remove(folder.source() + "/rnoff.dat");
  EXPECT_FALSE(dic->ResolveLink("32", &item));
}

TEST_F(SrdReaderTest, SearchesInRecordText) {
  SRDRNOffData record{100, Rec(1), static_cast<uint32_t>(layout.recordOffsets[2] - Rec(1))};
  std::string text;
  ASSERT_TRUE(dic->ReadRecordText(record, text));
  EXPECT_EQ(FindSrdText(text, "banana", false, 0), 13u);
  EXPECT_EQ(FindSrdText(text, "banana", true, 0), 10u);
  EXPECT_EQ(FindSrdText(text, "RA=2", true, 0), 0u);
  EXPECT_EQ(FindSrdText(text, "", true, 3), 0u);
  EXPECT_EQ(FindSrdText(text, "banana", false, 14), 0u);
  EXPECT_EQ(FindSrdText(text, "x", false, 100000), 0u);
  EXPECT_EQ(FindSrdKeyLine(text, "\nKEYID=", "fruit", 0), FindSrdText(text, "KEYID", false, 0));
  // A length past the end of the file is bounded by it.
  SRDRNOffData longer = record;
  longer.length = 0xFFFFFFF0;
  ASSERT_TRUE(dic->ReadRecordText(longer, text));
  EXPECT_EQ(FindSrdText(text, "cherry", false, 0), layout.recordOffsets[2] - Rec(1) + 13);
}

// The line of a "?key?" link: the first line, from the start offset on,
// that the prefix opens and in which an occurrence of the key begins (it
// may run past the line's end); the offset after the prefix's line feed.
TEST(SrdKeyLineTest, FindsTheLineThatHoldsTheKey) {
  // Line feeds at 4, 20, 25 and 44; "\nKEYID=" at 4 and 25.
  const std::string text = "RA=1\nKEYID=red fruit\nNB=x\nKEYID=yellow fruit\n";
  const struct {
    std::string_view text, prefix, key;
    uint32_t start, line;
  } cases[] = {
      {text, "\nKEYID=", "fruit", 0, 5},
      {text, "\nKEYID=", "yellow", 0, 26},         // not in the first line: the next one
      {text, "\nKEYID=", "yellow", 5, 26},
      {text, "\nKEYID=", "red", 5, 0},             // from 5 on, no line opens before 25
      {text, "\nKEYID=", "grape", 0, 0},
      {text, "\nKEYID=", "fruit\nNB", 0, 5},      // begins inside the line, ends past it
      {text, "\nKEYID=", "\nNB", 0, 0},            // begins at the line feed: no line holds it
      {text, "\nKEYID=", "\nKEYID=y", 0, 26},      // the second line's own prefix
      {text, "\nKEYID=", "ID=r", 0, 5},            // within the prefix
      {text, "\nKEYID=", "", 0, 5},
      {text, "\nKEYID=", "fruit", 45, 0},
      {text, "\nKEYID=", "fruit", 4000, 0},
      {text, "", "fruit", 0, 0},
      {"RA=1\nKEYID=abc", "\nKEYID=", "abc", 0, 0},  // the last line has no line feed
      {"\nKEYID=a\nKEYID=b\n", "\nKEYID=", "b", 0, 9},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindSrdKeyLine(c.text, c.prefix, c.key, c.start), c.line) << c.key << " from " << c.start;
  }
}

// The same line as the search that sought the key to the end of the text,
// on texts of pieces that make lines, prefixes and near misses.
TEST(SrdKeyLineTest, GivesTheLineTheSearchToTheEndOfTheTextGave) {
  const std::string_view pieces[] = {"\nKEYID=", "\n", "ab", "a", "b", "KEYID=", "\nKEY", "ID=a"};
  uint32_t seed = 88;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 5000; ++round) {
    std::string text, key;
    for (uint32_t i = next(24); i > 0; --i) text += pieces[next(std::size(pieces))];
    for (uint32_t i = next(4); i > 0; --i) key += pieces[next(std::size(pieces))];
    const uint32_t start = next(static_cast<uint32_t>(text.size()) + 2);
    ASSERT_EQ(FindSrdKeyLine(text, "\nKEYID=", key, start),
              fixtures::SrdKeyLineByRestOfText(text, "\nKEYID=", key, start))
        << "text " << text << " key " << key << " from " << start;
  }
}

// A key that no line holds, in a record of 256 KB of "KEYID=" lines: each
// byte is looked at about twice, not once for every line before it; the
// same through a link that names the record.
TEST(SrdKeyLineTest, LooksAtEachLineNotTheRestOfTheRecord) {
  const std::string text = fixtures::SrdKeyIdRecordText(1, 256 * 1024);
  const uint64_t before = SrdKeyLineBytesLookedAtOnThisThread();
  EXPECT_EQ(FindSrdKeyLine(text, "\nKEYID=", "absent", 0), 0u);
  const uint64_t looked = SrdKeyLineBytesLookedAtOnThisThread() - before;
  EXPECT_GE(looked, text.size());
  EXPECT_LE(looked, 3 * text.size());

  srd_test::SrdFolder folder;
  fixtures::SrdFixture f;
  f.records = {{text, 1}};
  folder.Write(f);
  auto dic = folder.Open();
  ASSERT_TRUE(dic);
  const uint64_t start = SrdKeyLineBytesLookedAtOnThisThread();
  uint32_t item = 0;
  // "1:null:?absent?:null": no line holds it, the link goes to the record's start.
  ASSERT_TRUE(dic->ResolveLink("313A6E756C6C3A3F616273656E743F3A6E756C6C", &item));
  EXPECT_EQ(item, (folder.layout.recordOffsets[0] << 4) + 2);
  EXPECT_LE(SrdKeyLineBytesLookedAtOnThisThread() - start, 3 * text.size());
}

// A long key that nearly matches at every line (its lines are the
// record's own, up to a last byte no line has): each byte of the record and
// of the key is still looked at about once, not the key again at each line.
TEST(SrdKeyLineTest, ALongKeyThatNearlyMatchesEveryLineCostsItsRecordOnce) {
  std::string text, key;
  for (int i = 0; i < 4096; ++i) text += "\nKEYID=aaaaaaaaa";
  for (int i = 0; i < 512; ++i) key += "aaaaaaaaa\nKEYID=";
  key += "b";
  const uint64_t before = SrdKeyLineBytesLookedAtOnThisThread();
  EXPECT_EQ(FindSrdKeyLine(text, "\nKEYID=", key, 0), 0u);
  EXPECT_LE(SrdKeyLineBytesLookedAtOnThisThread() - before, 3 * text.size());
  // The same key without its last byte begins on the first line.
  EXPECT_EQ(FindSrdKeyLine(text, "\nKEYID=", std::string_view(key).substr(0, key.size() - 1), 0), 1u);
}

TEST(SrdMediaNameTest, TempNames) {
  EXPECT_EQ(SrdPictureTempName("0001A2B3:00004C00"), "_G0001A2B3000004C00.jpg");
  EXPECT_EQ(SrdPictureTempName("0001A2B3x00004C00"), "_G0001A2B3000004C00.jpg");
  EXPECT_EQ(SrdSoundTempName("00012345:1F40", 1), "_S0001234501F40.aiff");
  EXPECT_EQ(SrdSoundTempName("00012345:1F40", 2), "_S0001234501F40.rm");
  EXPECT_EQ(ReadSrdHexField("0001A2B3"), 0x1A2B3);
  EXPECT_EQ(ReadSrdHexField("FFFFFFFF"), 0x7FFFFFFF);
  EXPECT_EQ(ReadSrdHexField("12zz"), 0x12);
  EXPECT_EQ(ReadSrdHexField("zz"), 0);
  EXPECT_EQ(ReadSrdHexField("-0000010"), -16);
}

TEST_F(SrdReaderTest, MediaHtml) {
  auto media = [&](uint8_t kind, const std::string& name) {
    std::string operands{static_cast<char>(kind), static_cast<char>(name.size())};
    operands += name;
    std::string html = "old";
    dic->MakeMediaHtml(ByteView(operands), html);
    return html;
  };
  EXPECT_EQ(media(0x29, "0001A2B3:00004C00"),
            "<img src=\"../temp/vrd_" + std::string(srd_test::kCode) +
                "_G0001A2B3000004C00.jpg\" style=\"max-width:100%; \" />");
  const std::string sound = media(0x1D, "00012345:1F40");
  EXPECT_NE(sound.find("vrd_" + std::string(srd_test::kCode) + "_S0001234501F40.rm"), std::string::npos);
  EXPECT_NE(sound.find("[音声]"), std::string::npos);
  EXPECT_EQ(media(0x01, "0001A2B3:00004C00"), "[?]");
  EXPECT_EQ(media(0x29, "0001A2B3:0000"), "[?]");
  EXPECT_EQ(media(0x29, "0001/2B3:00004C00"), "");  // not a safe name: no tag
}

}  // namespace
