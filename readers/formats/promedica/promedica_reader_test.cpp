// CPromedica3 over generated installations: the reader object, entry
// records, headwords, links and media, and damaged files.
#include "readers/formats/promedica/promedica_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "readers/formats/promedica/promedica_probe.h"
#include "tests/fixtures/sjis_text.h"
#include "tests/support/promedica_test_support.h"

namespace {

using fixtures::ToSjis;
using promedica_test::End;
using promedica_test::EntryText;
using promedica_test::Esc;
using promedica_test::EscData;
using promedica_test::HeadwordText;
using promedica_test::Installation;
using promedica_test::Newline;
using promedica_test::ScopedSyntheticTransform;

// The tail TranslateText gives an entry: a line break escape of 10 bytes and an end escape of 2,
// so 12 bytes in all. An entry that equals this alone had no readable record.
const std::string kEnding = Newline() + End();

// Overwrites four bytes at `at`, lowest byte first, as the offset and length words of the files
// are read: 0x7FFFFFF0 becomes F0 FF FF 7F. at() throws outside the string, so a miscounted
// position fails the test instead of writing past the end.
void SetU32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.at(at + i) = static_cast<char>(v >> (8 * i));
}

TEST(PromedicaReader, Object) {
  ScopedSyntheticTransform transform;
  Installation inst;
  auto dic = inst.Open();
  EXPECT_EQ(dic->mainRecordCount(), 2);
  EXPECT_EQ(dic->termRecordCount(), 2);
  EXPECT_EQ(dic->navigationMode, kNavigateByDivMap);
  EXPECT_TRUE(dic->SupportsForwardIndex());
  EXPECT_TRUE(dic->SupportsBackwardIndex());
  EXPECT_FALSE(dic->SupportsKeywordIndex());

  // Three extra bytes of an offset table are ignored.
  inst.Write("DATA/PMDATA.IDX", std::string(4003, '\0'));
  // A second reader is opened because the count is taken once, in the constructor, from the
  // table's size: 4003 / 4 rounds down to 1000.
  EXPECT_EQ(inst.Open()->mainRecordCount(), 1000);
}

TEST(PromedicaReader, MarkerAloneIsAnInstallationWithNoEntries) {
  fixtures::ScopedTempDir dir("pm3");
  // Written in lower case although the probe asks for DATA/PMHON/ZEN001.IDX: the lookup ignores
  // letter case, and the marker path it reports is the spelling on disk.
  dir.Write("root/data/pmhon/zen001.idx", "x");
  std::string title, marker;
  ASSERT_TRUE(DetectPromedica3(dir.Path("root").c_str(), title, marker));
  EXPECT_EQ(title, "プロメディカ ver.3");
  EXPECT_EQ(marker, dir.Path("root/data/pmhon/zen001.idx"));
  auto dic = std::make_unique<CPromedica3>("P", dir.Path("root"), "CODE", 7, dir.Path("work"));
  EXPECT_EQ(dic->mainRecordCount(), 0);
  EXPECT_EQ(dic->termRecordCount(), 0);
  EXPECT_EQ(EntryText(*dic, 0), kEnding);
  // Ids below 1000000 are main record numbers and 1000000 is term 0, so this pair asks both kinds.
  // Both tables were measured as 0 records, so there is no offset to read from.
  EXPECT_EQ(EntryText(*dic, 1000000), kEnding);
  // Main headwords do not use the measured count: they read PMLIST.IDX directly, and here that
  // read fails. The term headword fails earlier, on the empty term table.
  EXPECT_EQ(HeadwordText(*dic, 0), End());
  EXPECT_EQ(HeadwordText(*dic, 1000000), End());
}

TEST(PromedicaReader, TermEntries) {
  ScopedSyntheticTransform transform;
  Installation inst;
  auto dic = inst.Open();
  const std::string nl = Newline();
  // The link carries a 32-bit number in four bytes, not a letter and digits as in a main body.
  // Entry numbers count from 1, so 1 leads to main record 0. The two bytes before the link are the
  // Shift-JIS arrow.
  EXPECT_EQ(EntryText(*dic, 1000000),
            Esc(ESC_KEYWORD_IN) + ToSjis("心音") + Esc(ESC_KEYWORD_OUT) + nl + "heart sound" + nl +
                "S" + Esc(ESC_SUP_IN) + "1" + Esc(ESC_SUP_OUT) + " & S" + Esc(ESC_SUB_IN) + "2" +
                Esc(ESC_SUB_OUT) + nl + "ecg <b>" + nl + nl + "\x81\xA8" + Esc(ESC_LINK_IN) +
                ToSjis("本文") + EscData(ESC_LINK_OUT, 0x15, std::string("\x01\0\0\0", 4)) +
                kEnding);
  // Fields 5 and 7 are empty here but still take their line breaks. With a link word of 0 the
  // arrow line is left out, together with the extra break before it.
  EXPECT_EQ(EntryText(*dic, 1000001), Esc(ESC_KEYWORD_IN) + ToSjis("肺胞") + Esc(ESC_KEYWORD_OUT) +
                                          nl + "alveolus" + nl + nl + nl + kEnding);

  // A term record of eight empty fields and no link: 56 bytes.
  fixtures::PromedicaInstallation setup;
  // One default term: its fields are empty and its link word is 0, which makes the shortest
  // complete term entry.
  setup.terms.resize(1);
  Installation empty(setup);
  const std::string text = EntryText(*empty.Open(), 1000000);
  // Two keyword escapes of 2 bytes, five line breaks of 10 and the end escape of 2: 4 + 50 + 2 =
  // 56.
  EXPECT_EQ(text.size(), 56u);
  EXPECT_EQ(text, Esc(ESC_KEYWORD_IN) + Esc(ESC_KEYWORD_OUT) + nl + nl + nl + nl + nl + End());
}

TEST(PromedicaReader, MainEntryText) {
  ScopedSyntheticTransform transform;
  Installation inst;
  auto dic = inst.Open();
  const std::string text = EntryText(*dic, 1);
  // A body's link keeps the nine href characters as they stand, letter included. Turning L00000001
  // into item 0 is left to MakeLinkHtml.
  EXPECT_EQ(text, Esc(ESC_KEYWORD_IN) + ToSjis("肺") + Esc(ESC_KEYWORD_OUT) + Newline() +
                      ToSjis("呼吸の器官。") + Esc(ESC_LINK_IN) + ToSjis("心臓") +
                      EscData(ESC_LINK_OUT, 0x15, "L00000001") + ToSjis("へ") + kEnding);
}

// An entry read again after its record was rewritten in place (same file,
// same length) shows the new bytes, as does one read under another byte
// transform; the same entry read twice gives the same text.
TEST(PromedicaReader, EntryReadAgainShowsWhatItsRecordHoldsNow) {
  ScopedSyntheticTransform transform;
  fixtures::PromedicaInstallation setup = fixtures::SamplePromedicaInstallation();
  Installation inst(setup);
  auto dic = inst.Open();
  const std::string lung = Esc(ESC_KEYWORD_IN) + ToSjis("肺") + Esc(ESC_KEYWORD_OUT) + Newline() +
                           ToSjis("呼吸の器官。") + Esc(ESC_LINK_IN) + ToSjis("心臓") +
                           EscData(ESC_LINK_OUT, 0x15, "L00000001") + ToSjis("へ") + kEnding;
  EXPECT_EQ(EntryText(*dic, 1), lung);
  // Record, kind, capacity and transform are unchanged, so this call copies the text kept in
  // last_. It must not differ from the freshly rendered one.
  EXPECT_EQ(EntryText(*dic, 1), lung);

  // Only 呼吸 changes to 排気, four Shift-JIS bytes for four, so the record keeps its offset and
  // length.
  setup.mains[1].document = ToSjis(
      "<html><body><span class=\"midashi\">肺</span><br>排気の器官。"
      "<a href=\"L00000001\">心臓</a>へ</body></html>");
  // Only the record file is written. The reader has already loaded its offset table and keeps the
  // record file open, so the old offsets must still fit the new bytes.
  inst.Write("DATA/PMDATA.DAT", fixtures::BuildPromedicaFiles(setup).at("DATA/PMDATA.DAT"));
  EXPECT_EQ(EntryText(*dic, 1), Esc(ESC_KEYWORD_IN) + ToSjis("肺") + Esc(ESC_KEYWORD_OUT) +
                                    Newline() + ToSjis("排気の器官。") + Esc(ESC_LINK_IN) +
                                    ToSjis("心臓") + EscData(ESC_LINK_OUT, 0x15, "L00000001") +
                                    ToSjis("へ") + kEnding);

  // Under the identity the stored (scrambled) bytes are shown as they are.
  g_promedica_byte_descrambler = nullptr;
  // The record on disk is the same as in the call before, so the comparison of transforms alone
  // prevents the kept, descrambled text from being returned.
  EXPECT_EQ(EntryText(*dic, 1).find(ToSjis("排気")), std::string::npos);
}

// Each way an entry's record can be missing gives ESC_NEWLINE and ESC_END.
TEST(PromedicaReader, UnreadableRecordsGiveAnEmptyEntry) {
  ScopedSyntheticTransform transform;
  struct Case {
    const char* name;
    std::function<void(const Installation&)> damage;
    uint32_t id;
  };
  // The sample has two records of each kind, so 2 and 1000002 are the first numbers without one.
  // The 7-byte table measures as 7 / 4 = 1 record, which leaves term 1 without an offset.
  const Case cases[] = {
      {"main record number past the table", [](const Installation&) {}, 2},
      {"last main id", [](const Installation&) {}, 999999},
      {"term record number past the table", [](const Installation&) {}, 1000002},
      {"last id", [](const Installation&) {}, 0xFFFFFFFF},
      {"record file missing", [](const Installation& i) { i.Remove("DATA/PMDATA.DAT"); }, 0},
      {"offset table missing", [](const Installation& i) { i.Remove("DATA/PMYOU/PMYOU.IDX"); },
       1000000},
      {"offset past the file",
       [](const Installation& i) {
         // Two offsets of four bytes: record 1's, at byte 4, points far beyond the end of the
         // small record file, while record 0's stays 0.
         std::string table(8, '\0');
         SetU32(table, 4, 0x7FFFFFF0);
         i.Write("DATA/PMDATA.IDX", table);
       },
       1},
      {"offset table cut inside a value",
       [](const Installation& i) { i.Write("DATA/PMYOU/PMYOU.IDX", std::string(7, '\0')); },
       1000001},
  };
  for (const Case& c : cases) {
    // A new installation for each case keeps one damage from reaching the next. The damage is done
    // before opening, because the constructor measures the tables.
    Installation inst;
    c.damage(inst);
    auto dic = inst.Open();
    EXPECT_EQ(EntryText(*dic, c.id), kEnding) << c.name;
  }
}

TEST(PromedicaReader, RecordsAreReadToTheirEndOnly) {
  ScopedSyntheticTransform transform;
  // Main 0's document claims more bytes than its record holds: what follows
  // in the file (main 1's record) is not read as part of it.
  fixtures::PromedicaInstallation setup = fixtures::SamplePromedicaInstallation();
  Installation inst(setup);
  std::string data = fixtures::BuildPromedicaFiles(setup).at("DATA/PMDATA.DAT");
  const std::string first = fixtures::PromedicaBodyRecord(setup.mains[0]);
  // The document is the record's last field with its length word just before it, so going back
  // over the text and 4 more bytes finds that word. The position also holds in the whole file
  // because main 0 comes first.
  const size_t lengthAt = first.size() - setup.mains[0].document.size() - 4;
  // The claim is 100 bytes too long, enough to reach into main 1's record if the reader trusted
  // the field instead of the record's end.
  SetU32(data, lengthAt, static_cast<uint32_t>(setup.mains[0].document.size() + 100));
  inst.Write("DATA/PMDATA.DAT", data);
  auto dic = inst.Open();
  const std::string text = EntryText(*dic, 0);
  EXPECT_NE(text.find(ToSjis("心臓")), std::string::npos);
  // 呼吸 stands in main 1's text, so finding it here would mean that the read ran over the record
  // boundary.
  EXPECT_EQ(text.find(ToSjis("呼吸")), std::string::npos);
  EXPECT_TRUE(text.ends_with(kEnding));
}

TEST(PromedicaReader, AtMostHalfTheCapacityIsRead) {
  ScopedSyntheticTransform transform;
  fixtures::PromedicaInstallation setup;
  setup.mains.resize(1);
  // Plain letters give one output byte for each byte read, so the output length shows how much was
  // read. 70000 is more than half of either capacity, so the read limit does the cutting and not
  // the record's end.
  setup.mains[0].document = "<body>" + std::string(70000, 'a');
  Installation inst(setup);
  auto dic = inst.Open();
  // The bytes ahead of the letters: the record's earlier fields, the length word and the <body>
  // tag. They use up part of the read limit but put nothing into the text.
  const size_t before =
      fixtures::PromedicaBodyRecord(setup.mains[0]).size() - 70000;  // up to the text
  for (int capacity : {100000, 99999}) {
    const std::string text = EntryText(*dic, 0, capacity);
    // For 100000 the reader takes 50000 bytes, so 50000 - before letters come out, then the
    // 12-byte ending. For 99999 the half rounds down to 49999, one letter fewer.
    EXPECT_EQ(text.size(), static_cast<size_t>(capacity / 2) - before + kEnding.size()) << capacity;
  }
}

TEST(PromedicaReader, EveryCapacityEndsTheText) {
  ScopedSyntheticTransform transform;
  Installation inst;
  auto dic = inst.Open();
  for (uint32_t id : {0u, 1u, 1000000u, 1000001u}) {
    const std::string full = EntryText(*dic, id);
    // Starts at 2 because TranslateText writes nothing into a smaller buffer, and runs just past
    // the full length so that cuts at all points between are tried.
    for (int capacity = 2; capacity <= static_cast<int>(full.size()) + 2; ++capacity) {
      // The same reader serves each capacity in turn. The kept text counts only for the capacity
      // it was made with, otherwise a longer one could be copied into a smaller buffer.
      const std::string text = EntryText(*dic, id, capacity);
      ASSERT_LE(text.size(), static_cast<size_t>(capacity)) << id;
      // The ending takes 12 bytes. Below that the line break and end escape cannot both fit, so
      // only the size is checked.
      if (capacity >= 12) {
        EXPECT_TRUE(text.ends_with(kEnding)) << id << " " << capacity;
      }
    }
  }
}

TEST(PromedicaReader, MalformedBodyEndsItsText) {
  ScopedSyntheticTransform transform;
  fixtures::PromedicaInstallation setup;
  setup.mains.resize(2);
  // X is none of the link letters A, J, K, L and S, so rendering stops at the tag: neither the
  // link nor the text after it is written.
  setup.mains[0].document = "<body>before<br><a href=\"X00000001\">after</a>";
  setup.mains[1].document = "<body>x<img src=\"elsewhere/p.jpg\">y";
  Installation inst(setup);
  auto dic = inst.Open();
  // Two line breaks in a row: the first comes from the <br> before the bad link, the second from
  // the ending, which is added although RenderBody reported a malformed body.
  EXPECT_EQ(EntryText(*dic, 0), "before" + Newline() + kEnding);
  EXPECT_EQ(EntryText(*dic, 1), "x" + kEnding);
  std::string html, title;
  dic->GetHTML(0, {}, false, 16, title, html);
  EXPECT_TRUE(html.starts_with("before<br /><br />")) << html;
}

TEST(PromedicaReader, Headwords) {
  ScopedSyntheticTransform transform;
  Installation inst;
  auto dic = inst.Open();
  EXPECT_EQ(HeadwordText(*dic, 0), ToSjis("心臓") + End());
  EXPECT_EQ(HeadwordText(*dic, 1), ToSjis("肺") + End());
  // A term's headword is field 0 of its record, not the heading.
  EXPECT_EQ(HeadwordText(*dic, 1000000), ToSjis("しんおん") + End());
  EXPECT_EQ(HeadwordText(*dic, 1000001), ToSjis("はいほう") + End());
  // Record 2's offset would be at byte 8 of PMLIST.IDX, which is where a table of two words ends,
  // so the exact read fails.
  EXPECT_EQ(HeadwordText(*dic, 2), End());
  EXPECT_EQ(HeadwordText(*dic, 1000002), End());
  EXPECT_EQ(HeadwordText(*dic, 999999), End());
  // Cut between characters, within the caller's capacity.
  EXPECT_EQ(HeadwordText(*dic, 1000000, 7), ToSjis("しん") + End());
  // The end escape takes 2 bytes. Capacity 8 leaves 6, three characters of two bytes; capacity 7
  // leaves 5, and as the fifth would be half a character, only 4 are kept.
  EXPECT_EQ(HeadwordText(*dic, 1000000, 8), ToSjis("しんお") + End());
  EXPECT_EQ(HeadwordText(*dic, 1000000, 2), End());
  std::string utf8;
  dic->GetUTF8HeadWord(0, utf8);
  EXPECT_EQ(utf8, "");
}

TEST(PromedicaReader, HeadwordLengths) {
  ScopedSyntheticTransform transform;
  struct Case {
    const char* name;
    std::string text;
    uint32_t storedLength;  // 0xFFFFFFFF: the text's own
    std::string expected;
  };
  const std::string long5000(5000, 'w');
  const Case cases[] = {
      {"empty", "", 0xFFFFFFFF, End()},
      {"cut at 2048 bytes", long5000, 0xFFFFFFFF, std::string(2048, 'w') + End()},
      {"length past the file", "abc", 1000, "abc" + End()},
      {"markup unchanged", "<b>&amp;</b>", 0xFFFFFFFF, "<b>&amp;</b>" + End()},
      {"zero bytes dropped", std::string("a\0b", 3), 0xFFFFFFFF, "ab" + End()},
  };
  for (const Case& c : cases) {
    fixtures::PromedicaInstallation setup;
    setup.mains.resize(1);
    setup.mains[0].headword = c.text;
    Installation inst(setup);
    // Cases with a length of their own get a rewritten list file. It holds a single record
    // starting at byte 0, so the index written with the installation still fits.
    if (c.storedLength != 0xFFFFFFFF) {
      std::string list = fixtures::PromedicaListRecord(c.text);
      // Byte 12 is the last word of the 16-byte PMLIST head, the text length. With 1000 stored and
      // 3 bytes in the file, the reader shrinks its text to what it really got.
      SetU32(list, 12, c.storedLength);
      inst.Write("DATA/PMMIDJ/PMLIST.DAT", list);
    }
    EXPECT_EQ(HeadwordText(*inst.Open(), 0), c.expected) << c.name;
  }
  // Files missing, or a head cut short.
  for (const char* name : {"DATA/PMMIDJ/PMLIST.IDX", "DATA/PMMIDJ/PMLIST.DAT"}) {
    Installation inst;
    inst.Remove(name);
    EXPECT_EQ(HeadwordText(*inst.Open(), 0), End()) << name;
  }
  Installation cut;
  // One byte short of the 16-byte head, so the head cannot be read whole and no length is taken
  // from it.
  cut.Write("DATA/PMMIDJ/PMLIST.DAT", fixtures::PromedicaListRecord("x").substr(0, 15));
  EXPECT_EQ(HeadwordText(*cut.Open(), 0), End());
}

// Headword files changed under an open reader: each headword is read from
// the file the path names at that moment, whether it was renamed over the
// old one, removed, or put back later.
TEST(PromedicaReader, HeadwordsFollowTheirFilesWhileOpen) {
  ScopedSyntheticTransform transform;
  Installation inst;
  auto dic = inst.Open();
  // These first reads make the reader open its headword files and load the term offset table, so
  // the changes below meet files already in use.
  ASSERT_EQ(HeadwordText(*dic, 0), ToSjis("心臓") + End());
  ASSERT_EQ(HeadwordText(*dic, 1000000), ToSjis("しんおん") + End());

  // Replacements of the same layout (the term's offsets stay as they were).
  fixtures::PromedicaInstallation changed = fixtures::SamplePromedicaInstallation();
  changed.mains[0].headword = ToSjis("肝臓");
  changed.mains[1].headword = ToSjis("腎");
  // Eight bytes, as many as しんおん has. The term offsets are loaded once and not read again, unlike
  // PMLIST.IDX, so the new PMYOU.DAT must keep its records in place.
  changed.terms[0].fields[0] = ToSjis("しんぞう");
  const auto files = fixtures::BuildPromedicaFiles(changed);
  // Writes the new file beside the old one and renames it over. Where an open handle outlives its
  // name, as on POSIX systems, a reader that went on using the old handle would still show the old
  // headwords.
  auto renameOver = [&](const std::string& name) {
    inst.Write(name + ".new", files.at(name));
    std::filesystem::rename(inst.file(name + ".new"), inst.file(name));
  };
  renameOver("DATA/PMMIDJ/PMLIST.DAT");
  renameOver("DATA/PMMIDJ/PMLIST.IDX");
  renameOver("DATA/PMYOU/PMYOU.DAT");
  EXPECT_EQ(HeadwordText(*dic, 0), ToSjis("肝臓") + End());
  EXPECT_EQ(HeadwordText(*dic, 1), ToSjis("腎") + End());
  EXPECT_EQ(HeadwordText(*dic, 1000000), ToSjis("しんぞう") + End());

  inst.Remove("DATA/PMMIDJ/PMLIST.DAT");
  inst.Remove("DATA/PMYOU/PMYOU.DAT");
  // The files were open a moment ago, so an empty answer shows that the kept handles are not used
  // once their paths name nothing.
  EXPECT_EQ(HeadwordText(*dic, 0), End());
  EXPECT_EQ(HeadwordText(*dic, 1000000), End());

  // Back, in other letter case, as a copy of a disc may name it.
  inst.Write("DATA/PMMIDJ/pmlist.dat", files.at("DATA/PMMIDJ/PMLIST.DAT"));
  EXPECT_EQ(HeadwordText(*dic, 1), ToSjis("腎") + End());
  // The data file is present this time; without the index there is no offset, which is enough to
  // leave a main headword empty.
  inst.Remove("DATA/PMMIDJ/PMLIST.IDX");
  EXPECT_EQ(HeadwordText(*dic, 1), End());
}

TEST(PromedicaReader, ResolveLinkReadsHexadecimal) {
  Installation inst;
  auto dic = inst.Open();
  // The number is parsed as signed 32-bit hexadecimal: leading blanks, a sign and 0x are accepted,
  // parsing stops at the first other character, and values out of range are clamped, so FFFFFFFF
  // gives 0x7FFFFFFF. 000F4240 is 1000000, the first term.
  const std::pair<const char*, uint32_t> cases[] = {
      {"0000002A", 42},          {"000F4240", 1000000},    {"", 0},        {"  0x1f", 31},
      {"-1", 0xFFFFFFFF},        {"FFFFFFFF", 0x7FFFFFFF}, {"12zz", 0x12}, {"zz", 0},
      {"-80000001", 0x80000000},
  };
  for (const auto& [text, expected] : cases) {
    // A start value that no case expects, so a call that left the output untouched would be
    // noticed.
    uint32_t id = 12345;
    EXPECT_TRUE(dic->ResolveLink(text, &id)) << text;
    EXPECT_EQ(id, expected) << text;
  }
}

TEST(PromedicaReader, LinkAnchors) {
  Installation inst;
  auto dic = inst.Open(0x2A);
  // ESC_LINK_OUT is a zero byte followed by 0x2A, which is '*'. The break's last zero and this
  // star look just like it, so a plain byte search would stop here and take its length from the
  // wrong place.
  const std::string linkText = "x" + Newline() + "*";  // a line break's last zero before '*'
  struct Case {
    const char* name;
    std::string after;  // the bytes after ESC_LINK_IN
    std::string expected;
  };
  // The digits are decimal and the anchor is hexadecimal, counted from 0: 00000012 is entry 12,
  // item 11, printed as 0000000B. Number 0, or no data, wraps around to FFFFFFFF. An escape cut
  // before its nine data bytes gives no anchor.
  const Case cases[] = {
      {"K", "x" + EscData(ESC_LINK_OUT, 0x15, "K00000012"), "<a href=\"VRL_0000002A_0000000B\">"},
      {"L", "x" + EscData(ESC_LINK_OUT, 0x15, "L00000012"), "<a href=\"VRL_0000002A_0000000B\">"},
      {"S", "x" + EscData(ESC_LINK_OUT, 0x15, "S00000012"), "<a href=\"VRL_0000002A_0000000B\">"},
      {"four bytes", EscData(ESC_LINK_OUT, 0x15, std::string("\x05\0\0\0", 4)),
       "<a href=\"VRL_0000002A_00000004\">"},
      {"four zero bytes", EscData(ESC_LINK_OUT, 0x15, std::string(4, '\0')),
       "<a href=\"VRL_0000002A_FFFFFFFF\">"},
      {"entry number 0", EscData(ESC_LINK_OUT, 0x15, "K00000000"),
       "<a href=\"VRL_0000002A_FFFFFFFF\">"},
      {"digits up to another character", EscData(ESC_LINK_OUT, 0x15, "K0000012x"),
       "<a href=\"VRL_0000002A_0000000B\">"},
      {"no data", EscData(ESC_LINK_OUT, 0x15, ""), "<a href=\"VRL_0000002A_FFFFFFFF\">"},
      {"line break inside the link", linkText + EscData(ESC_LINK_OUT, 0x15, "K00000003"),
       "<a href=\"VRL_0000002A_00000002\">"},
      {"no closing escape", "x" + Newline() + End() + EscData(ESC_LINK_OUT, 0x15, "K00000003"), ""},
      {"cut inside the closing escape", "x" + std::string("\0\x2A\x15\x09K0", 6), ""},
  };
  for (const Case& c : cases) {
    // Starting with some markup shows that the anchor is appended, and that a failed search leaves
    // the string as it was.
    std::string html = "<p>";
    dic->MakeLinkHtml(ByteView(c.after.data(), c.after.size()), html);
    EXPECT_EQ(html, "<p>" + c.expected) << c.name;
  }
}

TEST(PromedicaReader, MediaMarkupNamesTheInstalledFiles) {
  // A root whose name is not ASCII stays as it is in the page.
  const std::string root = "/nonexistent/辞書 \"x\"";
  // The same root as it appears inside an attribute: the quotes become entities and the Japanese
  // characters stay as they are.
  const std::string page = "/nonexistent/辞書 &quot;x&quot;";
  // Nothing exists under this root, so InstalledPath falls back to the path as formed, and the
  // expected values can be written without creating files.
  CPromedica3 dic("P", root, "CODE", 1, "/nonexistent/work");
  auto image = [&](const std::string& path) {
    return "<img src=\"" + page + path + "\" style=\"max-width:100%; \" />";
  };
  struct Case {
    const char* name;
    uint8_t kind;
    std::string data;
    std::string expected;
  };
  // The ending test is case-sensitive and looks only at the end of the name, so P1.JPG gains a
  // second ending. A clip loses its first letter, and a picture only a leading J. A clip without
  // data must be turned away before that letter is cut off, since substr(1) of an empty view
  // throws.
  const Case cases[] = {
      {"clip", 0x16, "A00001234",
       "<span style=\"font-variant:normal; font-style:normal; font-weight:normal;\"><a href=\"" +
           page + "/SOUND/00001234.AVI\"><font color=\"#FF0000\">[音声]</font></a></span>"},
      {"picture link", 0x17, "J00000077", image("/IMAGE/00000077.jpg")},
      {"image tag", 0x17, "P1.jpg", image("/IMAGE/P1.jpg")},
      {"ending in capitals", 0x17, "P1.JPG", image("/IMAGE/P1.JPG.jpg")},
      {"leading J always dropped", 0x17, "J1.jpg", image("/IMAGE/1.jpg")},
      {"ending not at the end", 0x17, "chart.jpg.bak", image("/IMAGE/chart.jpg.bak.jpg")},
      {"long name", 0x17, std::string(200, 'n'), image("/IMAGE/" + std::string(200, 'n') + ".jpg")},
      {"other kind", 0x15, "K00000001", "[?]"},
      {"clip without a name", 0x16, "A", "[?]"},
      {"clip without data", 0x16, "", "[?]"},
      {"picture without a name", 0x17, "J", "[?]"},
      {"clip leaving its folder", 0x16, "A..\\..\\x", "[?]"},
      {"picture leaving its folder", 0x17, "../../etc/passwd", "[?]"},
      {"picture in a subfolder", 0x17, "sub/p.jpg", "[?]"},
      {"name with a zero byte", 0x17, std::string("p\0.jpg", 6), "[?]"},
  };
  for (const Case& c : cases) {
    // Builds the operands as they follow an escape code: kind, length byte, data. MakeMediaHtml
    // takes everything from the third byte on as the data and does not look at the length.
    std::string ops(1, static_cast<char>(c.kind));
    ops += static_cast<char>(c.data.size());
    ops += c.data;
    std::string html;
    dic.MakeMediaHtml(ByteView(ops.data(), ops.size()), html);
    EXPECT_EQ(html, c.expected) << c.name;
  }
}

TEST(PromedicaReader, MediaFilesAreFoundInAnyLetterCase) {
  fixtures::ScopedTempDir dir("pm3");
  // Both names differ in letter case from the paths the reader forms, /IMAGE/P1.jpg and
  // /SOUND/00000001.AVI, and the page must carry the spelling on disk.
  dir.Write("root/image/p1.jpg", "jpeg");
  dir.Write("root/Sound/00000001.avi", "clip");
  CPromedica3 dic("P", dir.Path("root"), "CODE", 1, dir.Path("work"));
  std::string html;
  dic.MakeMediaHtml(ByteView(std::string_view("\x17\x06P1.jpg")), html);
  EXPECT_NE(html.find("src=\"" + dir.Path("root/image/p1.jpg") + "\""), std::string::npos) << html;
  html.clear();
  // The literal is split after \x09 because the A and digits behind it are hexadecimal digits too
  // and would be read as part of the same escape.
  dic.MakeMediaHtml(ByteView(std::string_view("\x16\x09"
                                              "A00000001")),
                    html);
  EXPECT_NE(html.find("href=\"" + dir.Path("root/Sound/00000001.avi") + "\""), std::string::npos)
      << html;
}

TEST(PromedicaReader, SamplePage) {
  ScopedSyntheticTransform transform;
  Installation inst;
  auto dic = inst.Open(0x2A);
  std::string html, title;
  dic->GetHTML(0, {}, true, 16, title, html);
  const std::string root = inst.folder();
  // Only fragments are compared, so the test does not depend on the markup the reader base puts
  // around them. Together they cover text styles, an entry link, a clip and both ways of naming a
  // picture.
  for (const std::string& part : {
           std::string("<b>心臓</b>しんぞう<br />heart x<sup>2</sup> H<sub>2</sub>O <i>cor</i> "
                       "&lt;b&gt; &lt; &lt;b&gt;bold&lt;/b&gt;<br />"),
           std::string("[?]&lt;span class=&quot;note&quot;&gt;注&lt;/span&gt;関連<br />"),
           std::string("<a href=\"VRL_0000002A_00000001\">肺</a>を参照。"),
           "<a href=\"" + root + "/SOUND/00000001.AVI\"><font color=\"#FF0000\">心音</font></a>",
           "図<img src=\"" + root + "/IMAGE/P1.jpg\" style=\"max-width:100%; \" />",
           "図を見る<img src=\"" + root + "/IMAGE/00000077.jpg\" style=\"max-width:100%; \" />",
       }) {
    EXPECT_NE(html.find(part), std::string::npos) << part << "\n" << html;
  }
  EXPECT_EQ(html.find("after the body"), std::string::npos);

  std::u16string plain;
  dic->GetPlainText(1000000, plain);
  // In plain text the superscript, subscript and link escapes leave just their characters, and the
  // arrow bytes 81 A8 become U+2192.
  EXPECT_EQ(plain, u"心音\nheart sound\nS1 & S2\necg &lt;b&gt;\n\n→ 本文 \n");
}

}  // namespace
