#include "readers/formats/edic/edic_reader.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>

#include "index/index_sink.h"
#include "common/encoding.h"
#include "platform/file.h"
#include "readers/base/escape_html.h"
#include "tests/fixtures/escape_text_fixture.h"
#include "tests/fixtures/sjis_text.h"
#include "tests/support/edic_test_support.h"

namespace {

using edic_test::Installation;
using escape_fixture::Esc;
using escape_fixture::EscData;
using fixtures::ToSjis;

class EdicReader : public ::testing::Test {
 protected:
  edic_test::ScopedSyntheticDescrambler synthetic_;
};

std::string Headword(CE_DIC& dic, uint32_t id, size_t capacity = kHeadingBufferSize) {
  std::string buffer(capacity, '\x7F');
  EXPECT_TRUE(dic.GetRawHeadWord(id, buffer.data(), capacity));
  // The text up to and including its ESC_END.
  for (size_t i = 0; i + 1 < capacity; ++i) {
    if (buffer[i] == 0 && buffer[i + 1] == ESC_END) return buffer.substr(0, i + 2);
  }
  ADD_FAILURE() << "no ESC_END within the capacity";
  return buffer;
}

const std::string END = escape_fixture::End();
const std::string FONT = EscData(ESC_FONT_IN, 'j', "SENTEN_Z");
const std::string FONT_OUT = Esc(ESC_FONT_OUT);

TEST_F(EdicReader, NormalizesListRecordIdsOnly) {
  Installation inst;
  auto dic = inst.Open();
  struct Case {
    uint32_t id;
    bool ok;
    uint32_t out;
  };
  const Case cases[] = {
      {0x00000000, true, 0x20000001},  // list record 0 of volume 1 -> entry 1
      {0x00000003, true, 0x20000004},
      {0x30000001, true, 0x50000002},  // volume 2's list
      {0x20000009, true, 0x20000009},  // entry ids, information ids and others stay
      {0x10000005, true, 0x10000005},
      {0x40000000, true, 0x40000000},
      {0x50000001, true, 0x50000001},
      {0x60000001, true, 0x60000001},
      {0x00000004, false, 0},  // no such record
      {0x30000002, false, 0},
  };
  for (const Case& c : cases) {
    uint32_t out = 0;
    EXPECT_EQ(dic->NormalizeItemId(c.id, &out), c.ok) << std::hex << c.id;
    if (c.ok) {
      EXPECT_EQ(out, c.out) << std::hex << c.id;
    }
  }
  int32_t position[2];
  dic->EntryToPosition(0x5000001Cu, position);
  EXPECT_EQ(position[0], 5);
  EXPECT_EQ(position[1], 28);
}

TEST_F(EdicReader, LocatesEntriesByKind) {
  Installation inst;
  auto dic = inst.Open();
  const auto sample = fixtures::SampleEdicInstallation();
  struct Case {
    uint32_t kind, number;
    const std::string* text;  // null: missing
    uint32_t infoKind;
  };
  const Case cases[] = {
      {0, 0, &sample.volume1.entries[0].text, 1},
      {0, 3, &sample.volume1.entries[3].text, 1},
      {2, 2, &sample.volume1.entries[1].text, 1},
      {3, 1, &sample.volume2->entries[1].text, 4},
      {5, 1, &sample.volume2->entries[0].text, 4},
      {1, 1, nullptr, 0},  // information kinds name no entry
      {4, 1, nullptr, 0},
      {2, 0, nullptr, 0},  // entries count from 1
      {2, 5, nullptr, 0},  // past the last item
      {6, 1, nullptr, 0},
      {15, 1, nullptr, 0},
      {0, 4, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << "/" << c.number);
    CE_DIC::EntryRecord record;
    ASSERT_EQ(dic->LocateEntry(c.kind, c.number, record), c.text != nullptr);
    if (!c.text) continue;
    EXPECT_EQ(record.bytes, *c.text);
    EXPECT_EQ(record.infoKind, c.infoKind);
  }
  CE_DIC::EntryRecord first;
  ASSERT_TRUE(dic->LocateEntry(2, 1, first));
  ASSERT_EQ(first.item.links.size(), 1u);
  EXPECT_EQ(first.item.links[0].target, 2u);
  EXPECT_EQ(first.item.auxWord1, 0xA0000000u);
  EXPECT_EQ(first.item.auxWord2, 0xB0000000u);
}

TEST_F(EdicReader, HeadwordBranches) {
  auto setup = fixtures::SampleEdicInstallation();
  setup.volume1.entries.push_back({ToSjis("\r亜b\rc"), {}});       // entry 5
  setup.volume1.entries.push_back({ToSjis("かな亜") + "\x88", {}});  // entry 6
  // Lines longer than a few groups, a kanji across the 64th byte.
  setup.volume1.entries.push_back({"\r" + std::string(70, 'x') + "\r" + std::string(70, 'y'), {}});  // entry 7
  setup.volume1.entries.push_back({std::string(63, 'y') + ToSjis("亜") + "z\rw", {}});               // entry 8
  Installation inst(setup);
  auto dic = inst.Open();
  const std::string ji = ToSjis("辞"), sho = ToSjis("書"), a = ToSjis("亜");
  struct Case {
    const char* name;
    uint32_t id;
    std::string text;
  };
  const std::vector<Case> cases = {
      // The whole headword field, up to its first zero byte.
      {"list record", 0x00000000, ToSjis("0001／apple") + END},
      {"list record with <ST,2>", 0x00000003, ToSjis("0004／") + FONT + "ab" + FONT_OUT + "c" + END},
      {"volume 2 list record", 0x30000000, ToSjis("0001／zebra") + END},
      {"entry: kanji in the font, kana plain", 0x20000002,
       FONT + ji + FONT_OUT + FONT + sho + FONT_OUT + "//" + ToSjis("じしょ") + END},
      {"entry starting with a CR: its second line as it is", 0x20000005, a + "b" + END},
      {"a lead byte at the end stands alone", 0x20000006,
       ToSjis("かな") + FONT + a + FONT_OUT + "\x88" + END},
      {"a long second line after a CR", 0x20000007, std::string(70, 'x') + END},
      {"a kanji across a long line's 64th byte", 0x20000008, std::string(63, 'y') + FONT + a + FONT_OUT + "z" + END},
      {"information kind", 0x10000007, "Error : CE_DIC::GetHeadword" + END},
      {"kinds 6 to 15", 0x70000001, END},
      {"kind 6", 0x60000001, END},
      {"kind 15", 0xF0000001, END},
      {"entry past the data file's pairs", 0x20000063, END},
      {"entry 0", 0x20000000, END},
      {"list record past the list", 0x00000009, END},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Headword(*dic, c.id), c.text);
  }
}

TEST_F(EdicReader, HeadwordKeepsToTheBuffer) {
  auto setup = fixtures::SampleEdicInstallation();
  std::string kanji;
  for (int i = 0; i < 300; ++i) kanji += ToSjis("亜");
  setup.volume1.entries.push_back({kanji, {}});  // entry 5: 16 bytes of escape text per kanji
  Installation inst(setup);
  auto dic = inst.Open();
  for (size_t capacity : {2, 3, 17, 18, 40, 2058}) {
    const std::string text = Headword(*dic, 0x20000005, capacity);
    EXPECT_LE(text.size(), capacity);
    EXPECT_EQ(text.size() % 16, 2u);  // whole characters only, then ESC_END
  }
  EXPECT_EQ(Headword(*dic, 0x20000005, 1u << 16).size(), 300u * 16 + 2);
  // Text is cut between characters: "0001／apple" in 9 bytes keeps "0001／" (6)
  // and the "a" after it, in 7 bytes "0001" alone (the ／ would not fit).
  EXPECT_EQ(Headword(*dic, 0, 9), ToSjis("0001／a") + END);
  EXPECT_EQ(Headword(*dic, 0, 7), "0001" + END);
}

TEST_F(EdicReader, FindsFilesInAnyLetterCase) {
  Installation inst;
  namespace fs = std::filesystem;
  for (const char* dir : {"LST", "HON"}) {
    for (const auto& e : fs::directory_iterator(inst.folder() + "/" + dir)) {
      std::string name = e.path().filename().string();
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      fs::rename(e.path(), e.path().parent_path() / name);
    }
    std::string lower = dir;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    fs::rename(inst.folder() + "/" + dir, inst.folder() + "/" + lower);
  }
  auto dic = inst.Open();
  EXPECT_TRUE(dic->ListInfo(0).loaded);
  EXPECT_TRUE(dic->ListInfo(1).loaded);
  std::string html, title;
  dic->GetHTML(0x30000000, {}, false, 0, title, html);
  EXPECT_EQ(title, "zebra//しまうま");
  ASSERT_TRUE(MakeIndexNow(*dic, inst.indexFolder()));
  EXPECT_EQ(dic->GetItemCount(), 6u);
}

TEST_F(EdicReader, MissingVolumeTwo) {
  auto setup = fixtures::SampleEdicInstallation();
  setup.volume2.reset();
  Installation inst(setup);
  auto dic = inst.Open();
  EXPECT_FALSE(dic->ListInfo(1).loaded);
  EXPECT_EQ(Headword(*dic, 0x30000000), END);
  uint32_t out = 0;
  EXPECT_FALSE(dic->GetPrevItem(0x30000000, &out));
  std::string html = "x", title = "t";
  dic->GetHTML(0x50000001, {}, false, 0, title, html);
  EXPECT_EQ(html, "x");
  EXPECT_EQ(title, "t");
}

std::string FooterOf(const std::string& name) {
  return "<!-- Vocabrine: END OF BODY --><div align=\"right\"><p><span style=\"font-size: "
         "x-small;\">" + name + "</span></p></div>";
}

TEST_F(EdicReader, EntryHtml) {
  Installation inst;
  auto dic = inst.Open();
  const std::string page = "<b>apple//りんご</b><br />りんご<br />see "
                           "<a href=\"VRL_0000002A_20000002\">dictionary</a> &amp; &lt;more&gt;.";
  for (uint32_t key : {0x00000000u, 0x20000001u}) {
    std::string html = "<p>", title = "old";
    dic->GetHTML(key, {1, 2}, true, 16, title, html);
    EXPECT_EQ(html, "<p>" + page + FooterOf("E-DIC sample"));
    EXPECT_EQ(title, "apple//りんご");
  }
  // The link resolves to the entry whose page it names.
  uint32_t target = 0;
  EXPECT_TRUE(dic->ResolveLink("20000002", &target));
  std::string html, title;
  dic->GetHTML(target, {}, false, 0, title, html);
  EXPECT_EQ(title, "辞書//じしょ");

  // A missing entry leaves both outputs as they were, without a footer.
  html = "x";
  title = "t";
  dic->GetHTML(0x20000009, {}, false, 0, title, html);
  EXPECT_EQ(html, "x");
  EXPECT_EQ(title, "t");
}

TEST_F(EdicReader, PlainTextAndTheFullTextImages) {
  Installation inst;
  auto dic = inst.Open();
  const std::u16string entry1 = Utf8ToWide("apple//りんご\nりんご\nsee \ndictionary\n & <more>.");
  std::u16string out;
  dic->GetPlainText(0, out);
  EXPECT_EQ(out, entry1);
  EXPECT_FALSE(dic->HasDataImage());
  EXPECT_FALSE(dic->HasInfoImage());
  EXPECT_FALSE(dic->ReadsPlainTextConcurrently());  // the first read would load them

  dic->plainTextMode = true;
  out.clear();
  dic->GetPlainText(0x20000001, out);
  dic->plainTextMode = false;
  EXPECT_EQ(out, entry1);
  EXPECT_TRUE(dic->HasDataImage());
  EXPECT_TRUE(dic->HasInfoImage());
  EXPECT_TRUE(dic->ReadsPlainTextConcurrently());

  // With the images held, the volume-1 files are no longer needed, and
  // volume 2 still comes from its own files.
  std::filesystem::remove(inst.folder() + "/HON/ALL1.DAT");
  std::filesystem::remove(inst.folder() + "/HON/ALL1.INF");
  dic->GetPlainText(0x20000002, out);
  EXPECT_EQ(out, Utf8ToWide("辞書//じしょ\nbook of words"));
  dic->GetPlainText(0x50000001, out);
  EXPECT_EQ(out, Utf8ToWide("zebra//しまうま\n\n縞馬\n"));

  // A missing entry leaves the output as it was.
  out = u"keep";
  dic->GetPlainText(0x20000009, out);
  EXPECT_EQ(out, u"keep");
}

// A volume-1 file missing while the full-text flag is raised: the call
// finds no entry, volume 2 is read as ever, and the file put back is read
// (and held whole) at the next call.
TEST_F(EdicReader, FullTextImageOfAFileThatComesBack) {
  const std::u16string entry1 = Utf8ToWide("apple//りんご\nりんご\nsee \ndictionary\n & <more>.");
  const std::u16string zebra = Utf8ToWide("zebra//しまうま\n\n縞馬\n");
  for (const char* name : {"ALL1.DAT", "ALL1.INF"}) {
    SCOPED_TRACE(name);
    Installation inst;
    const std::string path = inst.folder() + "/HON/" + name;
    std::string bytes;
    ASSERT_TRUE(platform::ReadFile(path, bytes));
    auto dic = inst.Open();
    std::filesystem::remove(path);
    dic->plainTextMode = true;
    std::u16string out = u"keep";
    dic->GetPlainText(0x20000001, out);
    EXPECT_EQ(out, u"keep");
    std::string html, title = "none";
    dic->GetHTML(0x20000001, {}, false, 0, title, html);
    EXPECT_EQ(title, "none");
    dic->GetPlainText(0x50000001, out);
    EXPECT_EQ(out, zebra);
    EXPECT_FALSE(dic->ReadsPlainTextConcurrently());

    std::ofstream(path, std::ios::binary) << bytes;
    dic->GetPlainText(0x20000001, out);
    EXPECT_EQ(out, entry1);
    EXPECT_TRUE(dic->ReadsPlainTextConcurrently());
    dic->GetHTML(0x20000001, {}, false, 0, title, html);
    EXPECT_EQ(title, "apple//りんご");
  }
}

TEST_F(EdicReader, EscapeTextThroughTheBaseRenderer) {
  Installation inst;
  auto dic = inst.Open();
  std::vector<char> buffer(kEscapeTextWorkSize);
  ASSERT_EQ(dic->ReadEntryText(0x20000001, buffer.data(), static_cast<int>(buffer.size())), 4);
  std::string html;
  RenderEscapeTextToHtml(*dic, ByteView(buffer.data(), buffer.size()), false, 16, html);
  // The base renderer keeps a lone '&' as it is.
  EXPECT_EQ(html,
            "<b>apple//りんご</b><br />りんご<br />see <a href=\"VRL_0000002A_20000002\">"
            "dictionary</a> & &lt;more&gt;.");

  // A missing entry writes nothing and gives 0.
  std::string untouched(16, '\x55');
  const int32_t start[2] = {2, 9};
  const int32_t end[2] = {0, 0};
  EXPECT_EQ(dic->TranslateText(start, end, nullptr, untouched.data(), 16), 0);
  EXPECT_EQ(untouched, std::string(16, '\x55'));
}

TEST_F(EdicReader, MakeLinkHtmlWalksEscapeByEscape) {
  Installation inst;
  auto dic = inst.Open();
  auto linkOut = [](std::string data) { return EscData(ESC_LINK_OUT, 7, data); };
  const std::string k2n28("\x02\0\0\0\x1C\0\0\0", 8);
  struct Case {
    const char* name;
    std::string text;
    std::string html;
  };
  const std::vector<Case> cases = {
      {"kind 2, number 28", "word" + linkOut(k2n28) + END, "<a href=\"VRL_0000002A_2000001C\">"},
      // Operands of an earlier escape hold the bytes 0x00 0x2A.
      {"escape operands are skipped", "w" + Esc(ESC_NEWLINE, std::string("\0\x2A\x07\x08\1\0\0\0", 8)) +
                                          linkOut(k2n28) + END,
       "<a href=\"VRL_0000002A_2000001C\">"},
      {"no link end", "word" + END, ""},
      {"a short link end", "word" + linkOut("\x02") + END, "<a>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string html;
    dic->MakeLinkHtml(ByteView(c.text), html);
    EXPECT_EQ(html, c.html);
  }
}

TEST_F(EdicReader, ResolveLinkAndSearchModes) {
  Installation inst;
  auto dic = inst.Open();
  struct Case {
    const char* locator;
    uint32_t id;
  };
  const Case cases[] = {
      {"2000001C", 0x2000001C}, {"xyz", 0},        {"", 0},
      {" \t0x1f", 0x1F},        {"-1", 0xFFFFFFFF}, {"FFFFFFFFF", 0x7FFFFFFF},
      {"50000001zz", 0x50000001}, {"-FFFFFFFFF", 0x80000000},
  };
  for (const Case& c : cases) {
    uint32_t id = 12345;
    EXPECT_TRUE(dic->ResolveLink(c.locator, &id));
    EXPECT_EQ(id, c.id) << c.locator;
  }
  for (int code : {0, -1, -2, -3, -4, -16}) EXPECT_TRUE(dic->SupportsSearchMode(code)) << code;
  for (int code : {-5, -6, -7, -17, 1}) EXPECT_FALSE(dic->SupportsSearchMode(code)) << code;
  EXPECT_TRUE(dic->SupportsForwardIndex());
  EXPECT_TRUE(dic->SupportsBackwardIndex());
  EXPECT_FALSE(dic->SupportsKeywordIndex());
  EXPECT_FALSE(dic->HasMenu());
}

// Offsets, lengths and counts that point outside a file, an image or a
// block: the entry is missing, and nothing is read outside what exists.
TEST_F(EdicReader, DamagedFilesGiveMissingEntries) {
  struct Case {
    const char* name;
    edic_test::VolumeDamage damage;
    uint32_t missing;      // an id whose page is now missing
    uint32_t fine;         // an id still shown
    std::string headword;  // GetRawHeadWord of `missing` (of entry 1 when the data
                           // file is damaged); "" not checked
  };
  const auto sample = fixtures::SampleEdicInstallation();
  const size_t dataSize = fixtures::BuildEdicVolume(sample.volume1).data.size();
  // Item 0's directory entry at 8, its block at 40 (words at 40, 56, 60),
  // its descriptor at 64; list record 0's entry reference at 88.
  const std::vector<Case> cases = {
      {"block offset past the file", {1, 8, 0xFFFFFF00}, 0x20000001, 0x20000002, ""},
      {"block length past the file", {1, 12, 0xFFFFFFFF}, 0x20000001, 0x20000002, ""},
      {"descriptor past the block", {1, 40, 0x7FFFFFFF}, 0x20000001, 0x20000002, ""},
      {"link records past the block", {1, 60, 0xFFFFFFF0}, 0x20000001, 0x20000002, ""},
      {"data offset past the file", {1, 64, 0xFFFFFF00}, 0x20000001, 0x20000002, ""},
      {"data length past the file", {1, 72, 0x7FFFFFFF}, 0x00000000, 0x20000002,
       ToSjis("0001／apple") + END},
      {"entry reference past the file", {0, 88, 0xFFFFFFF0}, 0x00000000, 0x00000001,
       ToSjis("0001／apple") + END},
      {"information file cut short", {1, 0, std::nullopt, 20}, 0x20000002, 0, ""},
      {"data file cut short", {2, 0, std::nullopt, dataSize - 3}, 0x20000004, 0x20000001, ""},
      // The headword of an entry id comes from the data file's own pairs.
      {"data file pair past the file", {2, 4, 0xFFFFFF00}, 0x70000000, 0x20000001, END},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installation inst(sample);
    edic_test::WriteDamagedVolume1(inst, sample.volume1, c.damage);
    auto dic = inst.Open();
    for (bool images : {false, true}) {
      dic->plainTextMode = images;
      std::string html = "x", title = "t";
      dic->GetHTML(c.missing, {}, false, 0, title, html);
      EXPECT_EQ(html, "x");
      EXPECT_EQ(title, "t");
      std::u16string plain = u"keep";
      dic->GetPlainText(c.missing, plain);
      EXPECT_EQ(plain, u"keep");
      if (c.fine) {
        dic->GetHTML(c.fine, {}, false, 0, title, html);
        EXPECT_NE(html, "x");
      }
    }
    if (!c.headword.empty()) {
      EXPECT_EQ(Headword(*dic, c.damage.file == 2 ? 0x20000001 : c.missing), c.headword);
    }
  }
}

// The reader keeps its files open between reads, yet reads what the
// installation holds now: a file renamed over one it holds, one rewritten
// in place, one removed and one put back.
TEST_F(EdicReader, ReadsTheFilesAsTheyAreNow) {
  namespace fs = std::filesystem;
  const auto sample = fixtures::SampleEdicInstallation();
  Installation inst(sample);
  auto dic = inst.Open();
  auto titleOf = [&dic](uint32_t id) {
    std::string html, title = "none";
    dic->GetHTML(id, {}, false, 0, title, html);
    return title;
  };
  const std::string hon = inst.folder() + "/HON/";
  auto put = [&hon](const std::string& name, const std::string& bytes, bool rename) {
    const std::string path = hon + name;
    std::ofstream(rename ? path + ".new" : path, std::ios::binary | std::ios::trunc) << bytes;
    if (rename) fs::rename(path + ".new", path);
  };
  EXPECT_EQ(titleOf(0x50000001), "zebra//しまうま");
  EXPECT_EQ(Headword(*dic, 0x50000002), ToSjis("yak") + END);

  // Volume 2's files replaced by those of volume 1: its entries now.
  const fixtures::EdicVolumeFiles one = fixtures::BuildEdicVolume(sample.volume1);
  put("ALL2.INF", one.info, true);
  put("ALL2.DAT", one.data, true);
  EXPECT_EQ(titleOf(0x50000001), "apple//りんご");
  EXPECT_EQ(Headword(*dic, 0x50000002),
            FONT + ToSjis("辞") + FONT_OUT + FONT + ToSjis("書") + FONT_OUT + "//" + ToSjis("じしょ") + END);
  // Entry 3 is there only in the new files.
  EXPECT_EQ(titleOf(0x50000003), "見出し");

  // Removed: no entry; put back as they were, in place: the entries again.
  fs::remove(hon + "ALL2.INF");
  fs::remove(hon + "ALL2.DAT");
  EXPECT_EQ(titleOf(0x50000001), "none");
  EXPECT_EQ(Headword(*dic, 0x50000002), END);
  const fixtures::EdicVolumeFiles two = fixtures::BuildEdicVolume(*sample.volume2);
  put("ALL2.INF", two.info, false);
  put("ALL2.DAT", two.data, false);
  EXPECT_EQ(titleOf(0x50000001), "zebra//しまうま");
  EXPECT_EQ(Headword(*dic, 0x50000002), ToSjis("yak") + END);
  // Rewritten in place with volume 1's bytes: read anew.
  put("ALL2.INF", one.info, false);
  put("ALL2.DAT", one.data, false);
  EXPECT_EQ(titleOf(0x50000001), "apple//りんご");
}

TEST_F(EdicReader, BrowsesEntriesOfBothVolumes) {
  Installation inst;
  auto dic = inst.Open();
  uint32_t out = 0;
  EXPECT_FALSE(dic->GetNextItem(0x20000001, &out));  // no divmap.dat yet
  ASSERT_TRUE(MakeIndexNow(*dic, inst.indexFolder()));
  EXPECT_EQ(dic->GetItemCount(), 6u);
  ASSERT_TRUE(dic->GetItemAt(0, &out));
  EXPECT_EQ(out, 0x20000001u);
  struct Case {
    uint32_t id;
    bool next;
    bool ok;
    uint32_t out;
  };
  const Case cases[] = {
      {0x20000004, true, true, 0x50000001},   // last of volume 1 -> first of volume 2
      {0x50000002, true, false, 0},           // last of all
      {0x20000001, false, false, 0},          // first of all
      {0x00000001, false, true, 0x20000001},  // a list record browses from its entry
      {0x30000000, true, true, 0x50000002},
      {0x00000009, true, false, 0},           // no such record
  };
  for (const Case& c : cases) {
    out = 0;
    EXPECT_EQ(c.next ? dic->GetNextItem(c.id, &out) : dic->GetPrevItem(c.id, &out), c.ok)
        << std::hex << c.id;
    if (c.ok) {
      EXPECT_EQ(out, c.out) << std::hex << c.id;
    }
  }
}

}  // namespace
