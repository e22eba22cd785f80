// Replacement tables and the external-character pictures: the table file
// byte for byte, what the readers take back, the editor's operations, and
// the pictures the extraction writes for a generated EPWING book.
#include "manager/gaiji_replace.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "readers/eb/eb_gaiji_pictures.h"
#include "platform/atomic_file.h"
#include "platform/file.h"
#include "readers/base/bitmap.h"
#include "readers/eb/ebxa.h"
#include "readers/eb/epwing.h"
#include "tests/fixtures/eb_book.h"
#include "tests/fixtures/epwing_book.h"
#include "tests/fixtures/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using eb_fixture::MakeFont;
using eb_fixture::MakeGaijiReplaceFile;
const std::string kMarker = kGaijiReplaceMarker;

std::string Read(const std::string& path) {
  std::string bytes;
  platform::ReadFile(path, bytes);
  return bytes;
}

TEST(GaijiReplaceTable, WrittenAsTheReadersTakeIt) {
  fixtures::ScopedTempDir dir;
  const GaijiReplaceMap table = {{0x2345, "x"}, {0x2121, ""}, {0xA121, "é"}, {0x12345678, "big"}};
  const std::string path = dir.Path("z_gaiji.zgai");
  ASSERT_TRUE(SaveGaijiReplaceTable(table, path));
  EXPECT_EQ(Read(path), kMarker + std::string("\x45\x23\x00\x00\x01x", 6) + std::string("\x21\xA1\x00\x00\x02\xC3\xA9", 7) +
                            std::string("\x78\x56\x34\x12\x03" "big", 8));
  GaijiReplaceMap back;
  LoadGaijiReplaceFile(path, back);
  EXPECT_EQ(back, (GaijiReplaceMap{{0x2345, "x"}, {0xA121, "é"}, {0x12345678, "big"}}));

  // Only empty texts: the marker alone, which reads as an empty table.
  ASSERT_TRUE(SaveGaijiReplaceTable({{1, ""}}, path));
  EXPECT_EQ(Read(path), kMarker);

  // A folder that does not exist: false, nothing written.
  EXPECT_FALSE(SaveGaijiReplaceTable(table, dir.Path("missing/z_gaiji.zgai")));
}

TEST(GaijiReplaceTable, FilesTheReaderTakesOrRefuses) {
  fixtures::ScopedTempDir dir;
  const std::string record = std::string("\x41\x00\x00\x00\x01", 5);
  struct Case {
    const char* name;
    std::string file;
    GaijiReplaceMap expected;
  } cases[] = {
      {"marker only", kMarker, {}},
      {"marker cut", kMarker.substr(0, 34), {}},
      {"another version", kMarker.substr(0, 32) + "2.0", {}},
      {"three stray bytes", kMarker + "abc", {}},
      {"a record and four stray bytes", kMarker + record + "a" + "wxyz", {{0x41, "a"}}},
      {"the last record wins", kMarker + record + "a" + record + "b", {{0x41, "b"}}},
      {"a text cut short", kMarker + record + "a" + std::string("\x42\x00\x00\x00\x0A", 5) + "123456789",
       {{0x41, "a"}}},
  };
  for (const Case& c : cases) {
    GaijiReplaceMap table = {{7, "old"}};
    LoadGaijiReplaceFile(dir.Write(c.name, c.file), table);
    EXPECT_EQ(table, c.expected) << c.name;
  }
}

TEST(GaijiReplaceTable, LongTextsCutAtCharacterBoundaries) {
  std::string kana;
  for (int i = 0; i < 100; ++i) kana += "あ";  // 300 bytes, 3 a character
  EXPECT_EQ(CutGaijiReplaceText(kana).size(), 255u);
  EXPECT_EQ(CutGaijiReplaceText("x" + kana).size(), 253u);  // not inside a character
  EXPECT_EQ(CutGaijiReplaceText("abc"), "abc");
  const std::string file = EncodeGaijiReplaceTable({{1, "x" + kana}});
  ASSERT_EQ(file.size(), kMarker.size() + 5 + 253);
  EXPECT_EQ(static_cast<uint8_t>(file[kMarker.size() + 4]), 253);
}

TEST(GaijiReplaceTable, CodesNamesAndExportNames) {
  EXPECT_EQ(ParseGaijiCode("/w/z_gaiji/A121.bmp"), 0xA121u);
  EXPECT_EQ(ParseGaijiCode("a121.bmp"), 0xA121u);
  EXPECT_EQ(ParseGaijiCode("/w/z_gaiji/notes.bmp"), std::nullopt);
  EXPECT_EQ(ParseGaijiCode("/w/z_gaiji/.bmp"), std::nullopt);
  EXPECT_EQ(GaijiExportFileName(GaijiSide::kWide, "/x/table"), "/x/table.zgai");
  EXPECT_EQ(GaijiExportFileName(GaijiSide::kWide, "/x/table.zgai"), "/x/table.zgai");
  EXPECT_EQ(GaijiExportFileName(GaijiSide::kWide, "/x/table.ZGAI"), "/x/table.ZGAI.zgai");
  EXPECT_EQ(GaijiExportFileName(GaijiSide::kNarrow, "/x.y/table"), "/x.y/table.hgai");
  EXPECT_EQ(GaijiExportSuggestion(GaijiSide::kWide, "国語"), "国語-全角外字.zgai");
  EXPECT_EQ(GaijiExportSuggestion(GaijiSide::kNarrow, "国語"), "国語-半角外字.hgai");
}

// A working folder with pictures of both widths and a wide table.
struct Working {
  fixtures::ScopedTempDir dir;
  VRDicListDBItem item;
  GaijiReplaceEditor editor;
  Working() {
    item.code = "0123456789ABCDEF0123456789ABCDEF";
    item.formatName = "EPWING";
    dir.Write("z_gaiji/A121.bmp", "p");
    dir.Write("z_gaiji/A122.bmp", "p");
    dir.Write("z_gaiji/readme.bmp", "not a code");
    dir.Write("h_gaiji/A121.bmp", "p");
    dir.Write("h_gaiji/A123.bmp", "p");
    dir.Write("z_gaiji.zgai", MakeGaijiReplaceFile({{0xA121, "wide"}, {0xB000, "no picture"}}));
    editor.Load(item, dir.path());
  }
};

TEST(GaijiReplaceEditor, LoadsPicturesAndTables) {
  Working w;
  ASSERT_EQ(w.editor.Items(GaijiSide::kWide).size(), 2u);
  EXPECT_EQ(w.editor.Items(GaijiSide::kWide)[1].code, 0xA122u);
  EXPECT_EQ(w.editor.Items(GaijiSide::kNarrow)[1].picture, w.dir.Path("h_gaiji/A123.bmp"));
  EXPECT_EQ(w.editor.Text(GaijiSide::kWide, 0xA121), "wide");
  EXPECT_EQ(w.editor.Table(GaijiSide::kWide).count(0xA122), 1u);  // every listed code has an entry
  EXPECT_EQ(w.editor.Table(GaijiSide::kWide).at(0xB000), "no picture");

  // Saved unchanged: the entry without a picture stays, empty ones are left out.
  ASSERT_TRUE(w.editor.Save());
  GaijiReplaceMap wide, narrow;
  LoadGaijiReplaceFile(w.dir.Path("z_gaiji.zgai"), wide);
  LoadGaijiReplaceFile(w.dir.Path("h_gaiji.hgai"), narrow);
  EXPECT_EQ(wide, (GaijiReplaceMap{{0xA121, "wide"}, {0xB000, "no picture"}}));
  EXPECT_TRUE(narrow.empty());
  EXPECT_EQ(Read(w.dir.Path("h_gaiji.hgai")), kMarker);

  // Missing picture folders list nothing; nothing throws.
  fs::remove_all(w.dir.Path("z_gaiji"));
  GaijiReplaceEditor again;
  again.Load(w.item, w.dir.path());
  EXPECT_TRUE(again.Items(GaijiSide::kWide).empty());
  EXPECT_EQ(again.Items(GaijiSide::kNarrow).size(), 2u);
}

TEST(GaijiReplaceEditor, EditRemoveCopyAndImport) {
  Working w;
  GaijiReplaceEditor& e = w.editor;
  e.SetText(GaijiSide::kNarrow, 0xA121, "h");
  e.SetText(GaijiSide::kWide, 0xA122, "w2");
  // Copy without Ctrl: only empty entries of the other side take the text;
  // a code the other side lacks is skipped.
  e.Copy(GaijiSide::kWide, {0xA121, 0xA122}, false);
  EXPECT_EQ(e.Table(GaijiSide::kNarrow).at(0xA121), "h");
  EXPECT_EQ(e.Table(GaijiSide::kNarrow).count(0xA122), 0u);
  // With Ctrl every existing entry is overwritten, by an empty text too.
  e.SetText(GaijiSide::kWide, 0xA123, "");
  e.Copy(GaijiSide::kWide, {0xA121, 0xA123}, true);
  EXPECT_EQ(e.Table(GaijiSide::kNarrow).at(0xA121), "wide");
  EXPECT_EQ(e.Table(GaijiSide::kNarrow).at(0xA123), "");

  e.Remove(GaijiSide::kWide, {0xA121});
  EXPECT_EQ(e.Text(GaijiSide::kWide, 0xA121), "");

  // Import keeps texts already there; with Ctrl the table is the file's.
  const std::string file = w.dir.Write("in.zgai", MakeGaijiReplaceFile({{0xA121, "f1"}, {0xA122, "f2"}, {0xC000, "f3"}}));
  e.Import(GaijiSide::kWide, file, false);
  EXPECT_EQ(e.Text(GaijiSide::kWide, 0xA121), "f1");
  EXPECT_EQ(e.Text(GaijiSide::kWide, 0xA122), "w2");
  EXPECT_EQ(e.Text(GaijiSide::kWide, 0xC000), "f3");
  e.Import(GaijiSide::kWide, file, true);
  EXPECT_EQ(e.Table(GaijiSide::kWide), (GaijiReplaceMap{{0xA121, "f1"}, {0xA122, "f2"}, {0xC000, "f3"}}));

  ASSERT_TRUE(e.Export(GaijiSide::kWide, w.dir.Path("out.zgai")));
  EXPECT_EQ(Read(w.dir.Path("out.zgai")), Read(file));
}

TEST(GaijiReplaceEditor, LogoVistaTableAddsItsCharacters) {
  Working w;
  w.dir.Write("book/EXINFO.INI", "GAIJI=t.dat\r\n");
  w.dir.Write("book/t.dat", eb_fixture::U32BE(1) + eb_fixture::U16BE(0xA123) + "xx" + eb_fixture::U32BE(0x41) +
                                "yyyy" + eb_fixture::U32BE(1) + eb_fixture::U16BE(0xA121) + "xx" +
                                eb_fixture::U32BE(0x42) + "yyyy");
  w.item.formatName = "LogoVista";
  w.item.sourcePath = w.dir.Path("book/BOOK.IDX");
  GaijiReplaceEditor e;
  e.Load(w.item, w.dir.path());
  EXPECT_EQ(e.Text(GaijiSide::kNarrow, 0xA123), "A");
  EXPECT_EQ(e.Text(GaijiSide::kWide, 0xA121), "wide");  // the user's table wins

  // The books of other formats bring no texts of their own.
  w.item.formatName = "EPWING";
  GaijiReplaceEditor other;
  other.Load(w.item, w.dir.path());
  EXPECT_EQ(other.Text(GaijiSide::kNarrow, 0xA123), "");
  EXPECT_EQ(other.Text(GaijiSide::kWide, 0xA121), "wide");
}

TEST(GaijiExtraction, PicturesOfAGeneratedBook) {
  fixtures::ScopedTempDir dir;
  const epwing_fixture::EpwingBook generated = epwing_fixture::MakeEpwingBook();
  CEPWING book("t", "0123456789ABCDEF0123456789ABCDEF", 1, dir.Path("work"));
  book.wideFontPath = dir.Write("GAIJI/WIDE", generated.wideFont);
  book.LoadGaiji();
  dir.Write("work/h_gaiji/FFFF.bmp", "stale");
  dir.Write("work/z_gaiji/B000.bmp", "stale");
  ASSERT_TRUE(ExtractGaijiBitmaps(book, dir.Path("work")));
  // No narrow font: an empty folder. Wide glyph 1 is blank: no file.
  EXPECT_TRUE(fs::is_empty(dir.Path("work/h_gaiji")));
  EXPECT_TRUE(fs::exists(dir.Path("work/z_gaiji/A121.bmp")));
  EXPECT_FALSE(fs::exists(dir.Path("work/z_gaiji/A122.bmp")));
  EXPECT_FALSE(fs::exists(dir.Path("work/z_gaiji/B000.bmp")));
  // The single dot of glyph 2: the top left pixel black, the rest white.
  RgbImage image;
  ASSERT_TRUE(DecodeBmp(ByteView(Read(dir.Path("work/z_gaiji/A123.bmp"))), image));
  ASSERT_EQ(image.width, 16u);
  ASSERT_EQ(image.height, 16u);
  EXPECT_EQ(image.pixels[0], 0);
  EXPECT_EQ(image.pixels[3], 255);
  EXPECT_EQ(std::count(image.pixels.begin(), image.pixels.end(), 0), 3);
  // A wide glyph exactly as the font holds it, byte for byte.
  std::string rows;
  for (int b = 0; b < 32; ++b) rows += static_cast<char>(epwing_fixture::WideGlyph(0, b));
  EXPECT_EQ(Read(dir.Path("work/z_gaiji/A121.bmp")), EncodeMonochromeBmp(16, 16, ByteView(rows)));

  // A narrow 8-dot glyph: its padding byte is no part of the picture.
  CEPWING narrow("t", "0123456789ABCDEF0123456789ABCDEF", 1, dir.Path("work2"));
  narrow.narrowFontPath = dir.Write("GAIJI/NARROW", generated.narrowFont);
  narrow.LoadGaiji();
  ASSERT_TRUE(ExtractGaijiBitmaps(narrow, dir.Path("work2")));
  std::string narrowRows;
  for (int b = 0; b < 16; ++b) narrowRows += static_cast<char>(epwing_fixture::NarrowGlyph(0, b));
  EXPECT_EQ(Read(dir.Path("work2/h_gaiji/A121.bmp")), EncodeMonochromeBmp(8, 16, ByteView(narrowRows)));
  EXPECT_TRUE(fs::exists(dir.Path("work2/z_gaiji")));
}

}  // namespace
