// EPWING books: the catalog of a generated book with several sub-books,
// the page readers its extension entries choose (plain and compressed
// text, separate media files), graphics and sounds read, named and written
// byte for byte, and the external characters of font files and of NewSS
// tables.
#include "readers/eb/epwing.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "dictionary/media_links.h"
#include "platform/atomic_file.h"
#include "platform/file.h"
#include "readers/base/bitmap.h"
#include "readers/eb/comp_epwing_reader.h"
#include "readers/eb/eb_book_creation.h"
#include "tests/fixtures/eb_book.h"
#include "tests/fixtures/epwing_book.h"
#include "tests/support/linked_file_table.h"
#include "tests/support/mono_bmp.h"
#include "tests/support/settings_sandbox.h"

namespace {

using namespace eb_fixture;
using namespace epwing_fixture;

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";

// A generated book written under a settings sandbox, so that media files
// land in the preference folder's temp folder.
struct WrittenBook {
  test_support::SettingsSandbox sandbox;
  EpwingBook book = MakeEpwingBook();
  std::string folder;
  WrittenBook() {
    folder = sandbox.dir().Path("disc");
    for (const auto& [path, bytes] : EpwingBookFiles(book)) sandbox.dir().Write("disc/" + path, bytes);
    std::filesystem::create_directories(sandbox.prefFolder() + "/temp");
  }
  std::unique_ptr<CEPWING> Open(const std::string& subBook, const std::string& title = "Book") const {
    return OpenEpwingBook(title, folder + "/" + subBook + "/DATA/HONMON", sandbox.dir().Path("work"), kCode, 7);
  }
  std::string Temp(const std::string& media) const { return sandbox.prefFolder() + "/temp/vrd_" + kCode + media; }
  static std::string Read(const std::string& path) {
    std::string bytes;
    platform::ReadFile(path, bytes);
    return bytes;
  }
};

std::string Hex(std::string_view bytes) {
  std::string out;
  char pair[3];
  for (unsigned char c : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", c);
    out += pair;
  }
  return out;
}

// The media escape operands of a kind: kind, length, data.
std::string Operands(uint8_t kind, const std::string& data) {
  return std::string{static_cast<char>(kind), static_cast<char>(data.size())} + data;
}

TEST(EpwingCatalog, SeveralSubBooksWithTheirExtensions) {
  fixtures::ScopedTempDir dir;
  std::vector<CatalogRecord> records = EpwingBookRecords();
  records[0].title = std::string(80, 'x');  // 40 JIS characters: byte 81 is not 0
  records[1].directory = "ABCDEFGH";
  records[2].secondMedia = "SOUND2";
  records[2].secondMediaHint = 0x11;
  std::vector<EPCatalogsData> books;
  ASSERT_EQ(ReadEpwingCatalogs(dir.Write("CATALOGS", MakeCatalogs(records)).c_str(), books), 3);
  ASSERT_EQ(books.size(), 3u);
  EXPECT_EQ(books[0].title.size(), 80u);
  EXPECT_EQ(books[0].directory, "KOJI");
  EXPECT_EQ(books[1].directory, "ABCDEFGH");
  EXPECT_EQ(books[1].title, "\x88\xB3\x8F\x6B");  // Shift-JIS again
  EXPECT_EQ(books[0].fontFileNames[0], "GAI16F");
  EXPECT_EQ(books[0].fontFileNames[4], "GAI16H");
  EXPECT_EQ(books[0].extension[kExtTextHint], 0x00);
  EXPECT_EQ(books[1].extension[kExtTextHint], 0x11);
  EXPECT_EQ(books[2].extension[kExtTextHint], 0x12);
  EXPECT_EQ(books[1].extension[kExtFirstMediaValid], 1);
  EXPECT_EQ(books[2].extension[kExtSecondMediaHint], 0x11);

  // Without extension entries: every record, zero extensions, result 0.
  books.clear();
  EXPECT_EQ(ReadEpwingCatalogs(dir.Write("NOEXT/CATALOGS", MakeCatalogs(records, false)).c_str(), books), 0);
  ASSERT_EQ(books.size(), 3u);
  EXPECT_EQ(books[1].extension[kExtTextHint], 0);
}

TEST(EpwingBook, PlainAndCompressedSubBooksShowTheirEntries) {
  WrittenBook w;
  for (const char* sub : {"KOJI", "COMP", "COMP6"}) {
    SCOPED_TRACE(sub);
    auto book = w.Open(sub);
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->BookTypeCode, kBookTypeEpwing);
    EXPECT_EQ(dynamic_cast<CCompEPWINGReader*>(book->pageReader.get()) != nullptr, std::string(sub) != "KOJI");
    EXPECT_EQ(book->gaiji.wideFont.count, 3);
    EXPECT_EQ(book->gaiji.narrowFont.count, 2);
    EXPECT_EQ(book->waveFormat, SampleWaveFormat());
    EXPECT_TRUE(book->SupportsForwardIndex());
    EXPECT_TRUE(book->SupportsBackwardIndex());
    std::string html, title;
    book->GetHTML(w.book.entryPositions[0], {0}, false, 16, title, html);
    EXPECT_NE(html.find("じしょ"), std::string::npos) << html;
    // The wide external character is its picture in the book's folder.
    EXPECT_NE(html.find("../dic/" + std::string(kCode) + "/z_gaiji/A121.bmp"), std::string::npos) << html;
    html.clear();
    book->GetHTML(w.book.entryPositions[1], {0}, false, 16, title, html);
    EXPECT_NE(html.find("/h_gaiji/A121.bmp"), std::string::npos) << html;
  }
}

TEST(EpwingBook, RefusedWithoutSourceRecordOrKnownStorage) {
  WrittenBook w;
  EXPECT_EQ(w.Open("NONE"), nullptr);
  EXPECT_EQ(OpenEpwingBook("t", w.folder + "/KOJI/DATA/MISSING", "", kCode, 1), nullptr);
  // An unknown text hint byte: the book is refused, not left without a reader.
  std::vector<CatalogRecord> records = EpwingBookRecords();
  records[0].textHint = 0x33;
  w.sandbox.dir().Write("disc/CATALOGS", MakeCatalogs(records));
  EXPECT_EQ(w.Open("KOJI"), nullptr);
  CEPWING bare;
  uint8_t extension[164] = {};
  extension[kExtTextHint] = 0x7F;
  EXPECT_FALSE(bare.AttachTextFile(w.folder + "/KOJI/DATA/HONMON", extension, false));
  EXPECT_EQ(bare.pageReader, nullptr);
  // A sub-book folder in another letter case is still found.
  records[0].textHint = 0;
  records[0].directory = "koji";
  w.sandbox.dir().Write("disc/CATALOGS", MakeCatalogs(records));
  EXPECT_NE(w.Open("KOJI"), nullptr);
}

TEST(EpwingBook, MediaReaderFromTheExtensionEntry) {
  WrittenBook w;
  const std::string text = w.folder + "/KOJI/DATA/HONMON";
  const EBIndex sound{0xD8, 2, 1, 0};
  struct Case {
    const char* name;
    std::string first, second;
    uint8_t firstHint, secondHint;
    const EBIndex* index;
    bool opened;
  } cases[] = {
      {"no media file, no sound area", "", "", 0, 0, nullptr, false},
      {"the text file holds the sounds", "", "", 0, 0, &sound, true},
      {"first media file", "HONMON", "", 0, 0, nullptr, true},
      {"second media file", "", "HONMON", 0, 0, nullptr, true},
      {"first wins over second", "MISSING", "HONMON", 0, 0, nullptr, false},
      {"missing file", "NOFILE", "", 0, 0, &sound, false},
      {"unknown hint", "HONMON", "", 0x44, 0, nullptr, false},
      {"a name that leaves the folder", "..", "", 0, 0, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEPWING book;
    std::string ext(164, '\0');
    auto put = [&](size_t at, const std::string& name) {
      std::string padded = name;
      padded.resize(8, ' ');
      ext.replace(at, 8, padded);
    };
    if (!c.first.empty()) {
      put(kExtFirstMediaName, c.first);
      ext[kExtFirstMediaValid] = 1;
      ext[kExtFirstMediaHint] = static_cast<char>(c.firstHint);
    }
    if (!c.second.empty()) {
      put(kExtSecondMediaName, c.second);
      ext[kExtSecondMediaValid] = 1;
      ext[kExtSecondMediaHint] = static_cast<char>(c.secondHint);
    }
    ASSERT_TRUE(book.AttachTextFile(text, reinterpret_cast<const uint8_t*>(ext.data()), false));
    EXPECT_EQ(book.OpenMediaReader(c.index) != nullptr, c.opened);
  }
}

TEST(EpwingBook, SearchModeNineAndAreasOfEveryId) {
  fixtures::ScopedTempDir dir;
  BookBuilder b;
  b.AddArea(0x0E, "x");
  b.AddArea(0x21, "y");
  CEPWING book("t", kCode, 1, dir.path());
  ASSERT_TRUE(book.AttachTextFile(dir.Write("B/DATA/HONMON", b.Build()), nullptr, false));
  book.SetUpBook();
  EXPECT_FALSE(book.SupportsSearchMode(-9));  // 0x0E is EBXA's
  EXPECT_EQ(book.FindIndexEntryAt(book.indexDirectory, 2 * kPage + 5)->id, 0x21);
  EXPECT_EQ(book.CEBXA::FindIndexEntryAt(book.indexDirectory, 2 * kPage + 5), nullptr);
  EXPECT_EQ(book.FindIndexEntryAt(book.indexDirectory, 9 * kPage), nullptr);
  book.indexDirectory.push_back({0x10, 9, 1, 0});
  EXPECT_TRUE(book.SupportsSearchMode(-9));

  // A NewSS index named "Readers3.IDX" takes the readers' layout; the name
  // elsewhere in the path does not.
  CEPWING readers, elsewhere;
  readers.AttachTextFile(dir.Path("LV/Readers3.IDX"), nullptr, true);
  elsewhere.AttachTextFile(dir.Path("Readers3.IDX/BOOK.IDX"), nullptr, true);
  EXPECT_TRUE(readers.quirks.readersLayout);
  EXPECT_TRUE(readers.textRules.collapseBreakRuns);
  EXPECT_FALSE(elsewhere.quirks.readersLayout);
  EXPECT_FALSE(elsewhere.textRules.collapseBreakRuns);
  EXPECT_NE(dynamic_cast<CNewSSReader*>(readers.pageReader.get()), nullptr);
  // A NewSS book's sounds come through a reader of the same member files;
  // without a sound area it keeps no format chunk.
  const std::vector<NewSSFInfo> members = {{0x00, 2048, 4096, dir.Path("LV/BODY")}};
  readers.SetSoundFiles(members);
  auto media = readers.OpenMediaReader(nullptr);
  auto* newss = dynamic_cast<CNewSSReader*>(media.get());
  ASSERT_NE(newss, nullptr);
  EXPECT_EQ(newss->files().size(), 1u);
  EXPECT_EQ(newss->files()[0].path, dir.Path("LV/BODY"));
  readers.ReadWaveFormat();
  EXPECT_EQ(readers.GetWaveFormatSize(), 0);
}

TEST(EpwingMedia, NamesInEntryPages) {
  WrittenBook w;
  auto book = w.Open("KOJI");
  ASSERT_NE(book, nullptr);
  const std::string place = BcdAddress(w.book.bitmapPosition);
  const std::string jpeg = BcdAddress(w.book.jpegPosition);
  const std::string mono = std::string("\x00\x01", 2) + Bcd(10, 4) + Bcd(24, 4) + BcdAddress(w.book.monoPosition);
  const std::string sound = std::string(4, '\0') + BcdAddress(w.book.soundStart) + BcdAddress(w.book.soundEnd);
  const std::string abc = Jis("\x82\x60\x82\x61\x82\x62\x82\x50\x82\x51\x82\x52\x82\x53\x82\x54");  // ＡＢＣ１２３４５
  const std::string prefix = "../temp/vrd_" + std::string(kCode);
  struct Case {
    const char* name;
    std::string operands;
    std::string expected;  // a fragment; empty: no HTML at all
  } cases[] = {
      {"bitmap", Operands(0x25, std::string(12, '\0') + place), prefix + "_0" + Hex(place) + ".bmp\""},
      {"jpeg", Operands(0x25, std::string(12, '\0') + jpeg), prefix + "_0" + Hex(jpeg) + ".jpg\""},
      {"unreadable graphic", Operands(0x25, std::string(12, '\0') + BcdAddress(900 * kPage)), ""},
      {"monochrome", Operands(0x24, mono), prefix + "_1" + Hex(mono.substr(2)) + ".bmp\""},
      {"wave sound", Operands(0x1C, sound), prefix + "_S" + Hex(sound.substr(4)) + ".wav"},
      {"named sound", Operands(0x22, abc), prefix + "_9ABC12345.wav"},
      {"movie", Operands(0x27, std::string(20, '\0') + Jis("\x82\x6C\x82\x6E\x82\x75\x82\x50") + std::string(16, '\0')),
       prefix + "_MMOV1.mpg"},
      {"twelve characters at most",
       Operands(0x27, std::string(20, '\0') + abc + abc.substr(0, 8) + abc.substr(0, 8)), prefix + "_MABC12345ABC1.mpg"},
      {"kind 0x26", Operands(0x26, std::string(4, '\0')), ""},
      {"kind 0x23", Operands(0x23, place), ""},
      {"short data", Operands(0x24, "ab"), ""},
      {"movie name that leaves the folder",  // "../x" in full-width letters
       Operands(0x27, std::string(20, '\0') + Jis("\x81\x44\x81\x44\x81\x5E\x82\x98") + std::string(16, '\0')), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string html = "old";
    book->MakeMediaHtml(ByteView(c.operands), html);
    if (c.expected.empty()) {
      EXPECT_EQ(html, "");
    } else {
      EXPECT_NE(html.find(c.expected), std::string::npos) << html;
    }
  }
  std::string html;
  book->MakeMediaHtml(ByteView(cases[6].operands), html);
  EXPECT_NE(html.find("[動画]"), std::string::npos) << html;
  // A WAVE sound needs the kept format chunk.
  book->waveFormat.clear();
  book->MakeMediaHtml(ByteView(cases[4].operands), html);
  EXPECT_EQ(html, "");
}

TEST(EpwingMedia, FilesWrittenByteForByte) {
  WrittenBook w;
  for (const char* sub : {"KOJI", "COMP"}) {
    SCOPED_TRACE(sub);
    auto book = w.Open(sub);
    ASSERT_NE(book, nullptr);
    std::filesystem::remove_all(w.sandbox.prefFolder() + "/temp");
    std::filesystem::create_directories(w.sandbox.prefFolder() + "/temp");

    const std::string bitmap = w.Temp("_0" + Hex(BcdAddress(w.book.bitmapPosition)) + ".bmp");
    book->MakeLinkedFile(bitmap);
    EXPECT_EQ(WrittenBook::Read(bitmap), SampleBitmap());

    const std::string mono =
        w.Temp("_1" + Hex(Bcd(10, 4) + Bcd(24, 4) + BcdAddress(w.book.monoPosition)) + ".bmp");
    book->MakeLinkedFile(mono);
    // The graphic's dots (its border and its diagonal) black, the rest
    // white, the rows bottom-up in 3 bytes padded to 4.
    std::string bmp = test_support::MonoBmpHead(24, 10);
    for (int y = 9; y >= 0; --y) {
      uint32_t white = 0;
      for (int x = 0; x < 24; ++x) {
        if (!(x == 0 || y == 0 || x == 23 || y == 9 || x == y)) white |= 0x800000u >> x;
      }
      bmp += {static_cast<char>(white >> 16), static_cast<char>(white >> 8), static_cast<char>(white), '\0'};
    }
    EXPECT_EQ(WrittenBook::Read(mono), bmp);

    const uint32_t start = w.book.soundStart, end = w.book.soundEnd;
    const std::string range = Bcd(start / kPage + 1, 4) + Bcd(start % kPage, 2) + Bcd(end / kPage + 1, 4) +
                              Bcd(end % kPage, 2);
    const std::string wave = w.Temp("_S" + Hex(range) + ".wav");
    book->MakeLinkedFile(wave);
    const std::string format = SampleWaveFormat();
    const auto n = static_cast<uint32_t>(w.book.sound.size());
    EXPECT_EQ(WrittenBook::Read(wave), "RIFF" + U32LE(static_cast<uint32_t>(format.size()) + n + 12) + "WAVE" +
                                           format + "data" + U32LE(n) + w.book.sound);
    // Sound bytes that carry their own chunks: RIFF, N + 4, WAVE, the bytes.
    const uint32_t fmtAt = w.book.soundArea;
    const std::string own = Bcd(fmtAt / kPage + 1, 4) + Bcd(fmtAt % kPage, 2) + Bcd(fmtAt / kPage + 1, 4) +
                            Bcd(fmtAt % kPage + 24, 2);
    const std::string ownWave = w.Temp("_S" + Hex(own) + ".wav");
    book->MakeLinkedFile(ownWave);
    EXPECT_EQ(WrittenBook::Read(ownWave), "RIFF" + U32LE(28) + "WAVE" + format);

    // Written once: a second call leaves the file as it is.
    EXPECT_TRUE(platform::WriteFileAtomically(bitmap, "changed"));
    book->MakeLinkedFile(bitmap);
    EXPECT_EQ(WrittenBook::Read(bitmap), "changed");
  }
  auto book = w.Open("KOJI");
  const std::string jpeg = w.Temp("_0" + Hex(BcdAddress(w.book.jpegPosition)) + ".jpg");
  book->MakeLinkedFile(jpeg);
  EXPECT_EQ(WrittenBook::Read(jpeg), SampleJpeg());
  const std::string movie = w.Temp("_MMOV1.mpg");
  book->MakeLinkedFile(movie);
  EXPECT_EQ(WrittenBook::Read(movie), "movie bytes");
}

TEST(EpwingMedia, NamesThatWriteNothing) {
  WrittenBook w;
  auto book = w.Open("KOJI");
  const std::string pastEnd = BcdAddress(900 * kPage);
  const std::string sound = BcdAddress(w.book.soundStart) + BcdAddress(w.book.soundEnd);
  const std::string names[] = {
      "_0" + Hex(pastEnd) + ".bmp",             // no graphic there
      "_0" + Hex(pastEnd).substr(2) + "ZZ.jpg",  // not hexadecimal
      "_1" + Hex(Bcd(99999, 4) + Bcd(24, 4) + BcdAddress(w.book.monoPosition)) + ".bmp",  // runs past the file
      "_S" + Hex(BcdAddress(w.book.soundEnd) + BcdAddress(w.book.soundStart)) + ".wav",  // ends before it starts
      "_S" + Hex(BcdAddress(w.book.soundStart) + BcdAddress(900 * kPage)) + ".wav",     // past the sound file
      "_MNOMOVIE.mpg",                                                                 // no such movie
      "_9ABC.wav",                                                                     // no sound map
      "_X123.bin",                                                                     // unknown kind
      "_M_MOV1.mpg",                                                                   // a second underscore
      "_M..MOV1.mpg",                                                                  // ".." in the name
  };
  for (const std::string& name : names) {
    book->MakeLinkedFile(w.Temp(name));
    EXPECT_FALSE(std::filesystem::exists(w.Temp(name))) << name;
  }
  // Outside the temp folder, or another dictionary's name: nothing.
  const std::string outside = w.sandbox.dir().Path("vrd_") + kCode + "_S" + Hex(sound) + ".wav";
  book->MakeLinkedFile(outside);
  EXPECT_FALSE(std::filesystem::exists(outside));
  const std::string otherCode = w.sandbox.prefFolder() + "/temp/vrd_FEDCBA9876543210FEDCBA9876543210_MMOV1.mpg";
  book->MakeLinkedFile(otherCode);
  EXPECT_FALSE(std::filesystem::exists(otherCode));
  // Without a media page reader the sound has no bytes and no file.
  book->catalogExtension[kExtFirstMediaName] = 'Q';
  book->catalogExtension[kExtFirstMediaValid] = 1;
  book->MakeLinkedFile(w.Temp("_S" + Hex(sound) + ".wav"));
  EXPECT_FALSE(std::filesystem::exists(w.Temp("_S" + Hex(sound) + ".wav")));
  // A compressed book whose graphics file is missing has no colour graphics.
  std::filesystem::remove(w.folder + "/COMP/DATA/HONMOG");
  auto comp = w.Open("COMP");
  std::string data;
  EXPECT_FALSE(comp->ReadColorGraphic(reinterpret_cast<const unsigned char*>(BcdAddress(w.book.bitmapPosition).data()), data));
}

TEST(EpwingGraphics, MonochromeRowsAndColourScans) {
  fixtures::ScopedTempDir dir;
  BookBuilder b;
  std::string bits(64, '\0');
  bits[0] = '\x80';
  std::string colour = MonoGraphicBits(32, 2);
  // Two JPEG starts before the first end; then one without any end.
  const std::string twice = SampleJpeg().substr(0, 20) + SampleJpeg();
  colour.resize(512, '\0');
  colour += twice;
  colour.resize(1024, '\0');
  colour += SampleJpeg().substr(0, 26);  // no FF D9 up to the end of the stream
  const uint32_t page = b.AddArea(0xD2, colour);
  auto at = [&](uint32_t offset) { return BcdAddress((page - 1) * kPage + offset); };
  CEPWING book("t", kCode, 1, dir.path());
  ASSERT_TRUE(book.AttachTextFile(dir.Write("B/DATA/HONMON", b.Build()), nullptr, false));
  book.SetUpBook();

  // 32 dots wide: the bytes inverted; 24 wide: rows of 4 bytes ending 0xFF.
  const std::string wide = book.ReadMonoGraphic(reinterpret_cast<const unsigned char*>(at(0).data()), 2, 32);
  ASSERT_EQ(wide.size(), 8u);
  EXPECT_EQ(static_cast<uint8_t>(wide[0]), static_cast<uint8_t>(~colour[0]));
  const std::string narrow = book.ReadMonoGraphic(reinterpret_cast<const unsigned char*>(at(0).data()), 2, 24);
  ASSERT_EQ(narrow.size(), 8u);
  EXPECT_EQ(static_cast<uint8_t>(narrow[3]), 0xFF);
  EXPECT_EQ(static_cast<uint8_t>(narrow[4]), static_cast<uint8_t>(~colour[3]));
  EXPECT_TRUE(book.ReadMonoGraphic(reinterpret_cast<const unsigned char*>(BcdAddress(50 * kPage).data()), 2, 32).empty());
  EXPECT_TRUE(book.ReadMonoGraphic(reinterpret_cast<const unsigned char*>(at(0).data()), 0, 32).empty());

  std::string data;
  ASSERT_TRUE(book.ReadColorGraphic(reinterpret_cast<const unsigned char*>(at(512).data()), data));
  EXPECT_EQ(data, SampleJpeg());  // cut from the later start
  EXPECT_FALSE(book.ReadColorGraphic(reinterpret_cast<const unsigned char*>(at(1024).data()), data));
  // The one title whose JPEG graphics are not shown (its quirk is chosen
  // by title when a book is made).
  book.SetQuirks(ChooseEbBookQuirks({"ビッグ・アップル英語辞典", {}}));
  EXPECT_FALSE(book.ReadColorGraphic(reinterpret_cast<const unsigned char*>(at(512).data()), data));
  // A header whose length runs past the file gives nothing.
  book.SetQuirks(ChooseEbBookQuirks({"t", {}}));
  std::string lying = std::string(4, '\0') + U32LE(1u << 30);
  BookBuilder l;
  const uint32_t lp = l.AddArea(0xD2, lying);
  CEPWING liar("t", kCode, 1, dir.path());
  liar.AttachTextFile(dir.Write("L/DATA/HONMON", l.Build()), nullptr, false);
  liar.SetUpBook();
  EXPECT_FALSE(liar.ReadColorGraphic(reinterpret_cast<const unsigned char*>(BcdAddress((lp - 1) * kPage).data()), data));
}

TEST(EpwingSound, FormatChunkOnlyInTheFirstBytes) {
  fixtures::ScopedTempDir dir;
  for (size_t at : {size_t{0}, size_t{4000}, size_t{4093}}) {
    SCOPED_TRACE(at);
    BookBuilder b;
    b.AddArea(0xD8, std::string(at, '\0') + SampleWaveFormat());
    CEPWING book("t", kCode, 1, dir.path());
    book.AttachTextFile(dir.Write("S" + std::to_string(at) + "/DATA/HONMON", b.Build()), nullptr, false);
    book.SetUpBook();
    book.ReadWaveFormat();
    // A chunk that lies beyond the first 4096 bytes, whole or in part, is not kept.
    EXPECT_EQ(book.GetWaveFormatSize(), at + 24 <= 4096 ? 24 : 0);
  }
}

TEST(EpwingSound, SoundsNamedByNumber) {
  fixtures::ScopedTempDir dir;
  const std::string text = dir.Path("BOOK/DATA/HONMON");
  dir.Write("BOOK/DATA/Sound/SoundData", "0123456789abcdef");
  dir.Write("BOOK/DATA/Sound/WaveFile.map", "2:3\t10\r\n0:4\t110\r\nA:2\t16\r\n5:9\t12");
  std::string out;
  ASSERT_TRUE(FindSound(text, "0000000A.wav", out));
  EXPECT_EQ(out, "234");
  ASSERT_TRUE(FindSound(text, "00000010.wav", out));
  EXPECT_EQ(out, "ab");
  EXPECT_FALSE(FindSound(text, "0000000C.wav", out));  // the last line has no CR LF
  EXPECT_FALSE(FindSound(text, "0000000B.wav", out));
  dir.Write("BOOK/DATA/Sound/WaveFile.map", "2:FFFF\t10\r\n");
  EXPECT_FALSE(FindSound(text, "0000000A.wav", out));  // past the data
}

TEST(EpwingGaiji, NewSSTableFillsWhatIsEmpty) {
  fixtures::ScopedTempDir dir;
  auto record = [](uint16_t code, uint32_t unit) { return U16BE(code) + "xx" + U32BE(unit) + "yyyy"; };
  dir.Write("LV/EXINFO.INI", "XGAIJI=a.dat\r\nGAIJI=b.dat\r\n");
  dir.Write("LV/a.dat", U32BE(3) + record(0xA121, 0x41) + record(0xA122, 0) + record(0xA123, 0x3042) + U32BE(1) +
                            record(0xB121, 0x10041));
  std::map<uint32_t, std::string> narrow = {{0xA121, "kept"}}, wide;
  EBGaijiInfo narrowFont, wideFont;
  CEPWING::ReadExinfoGaiji(dir.Path("LV/BOOK.IDX"), narrow, wide, &narrowFont, &wideFont);
  EXPECT_EQ(narrowFont.count, 3);
  EXPECT_EQ(narrowFont.firstCode, 0xA121);
  EXPECT_EQ(narrowFont.endCode, 0xA124);  // the last record's code passes the code test too
  EXPECT_EQ(narrow, (std::map<uint32_t, std::string>{{0xA121, "kept"}, {0xA123, "あ"}}));
  EXPECT_EQ(wide, (std::map<uint32_t, std::string>{{0xB121, "A"}}));

  // The value runs to the end of the file, an LF kept; a table cut inside
  // a section keeps the records before the cut.
  dir.Write("LV2/EXINFO.INI", "GAIJI=t.dat");
  dir.Write("LV2/t.dat", U32BE(5) + record(0x2121, 0x42) + "abc");
  narrow.clear();
  wide.clear();
  narrowFont = EBGaijiInfo{};
  CEPWING::ReadExinfoGaiji(dir.Path("LV2/BOOK.IDX"), narrow, wide, &narrowFont, nullptr);
  EXPECT_EQ(narrow, (std::map<uint32_t, std::string>{{0x2121, "B"}}));
  EXPECT_EQ(narrowFont.count, 1);
  dir.Write("LV3/EXINFO.INI", "GAIJI=t.dat\nmore");
  dir.Write("LV3/t.dat", U32BE(1) + record(0x2121, 0x42));
  narrow.clear();
  CEPWING::ReadExinfoGaiji(dir.Path("LV3/BOOK.IDX"), narrow, wide, nullptr, nullptr);
  EXPECT_TRUE(narrow.empty());  // "t.dat\nmore" names no file
  // A value that names a file outside the book's folder is not read.
  dir.Write("LV4/EXINFO.INI", "GAIJI=../LV3/t.dat\r\n");
  CEPWING::ReadExinfoGaiji(dir.Path("LV4/BOOK.IDX"), narrow, wide, nullptr, nullptr);
  EXPECT_TRUE(narrow.empty());
}

TEST(EpwingGaiji, NewSSPicturesAndReplacementFiles) {
  fixtures::ScopedTempDir dir;
  dir.Write("LV/Templates/a121.png", "png");
  dir.Write("LV/Gaijitemp/a121.png", "png");
  dir.Write("LV/Gaijitemp/ a21.png", "png");
  CEPWING book("t", kCode, 1, dir.Path("work"));
  book.AttachTextFile(dir.Path("LV/BOOK.IDX"), nullptr, true);
  std::string path = "keep";
  ASSERT_TRUE(book.GetGaijiPicture(0xA121, path));
  EXPECT_EQ(path, dir.Path("LV/Templates/a121.png"));
  ASSERT_TRUE(book.GetGaijiPicture(0x0A21, path));
  EXPECT_EQ(path, dir.Path("LV/Gaijitemp/ a21.png"));
  path = "keep";
  EXPECT_FALSE(book.GetGaijiPicture(0xB121, path));
  EXPECT_EQ(path, "keep");
  CEPWING plain("t", kCode, 1, dir.Path("work"));
  EXPECT_FALSE(plain.GetGaijiPicture(0xA121, path));

  // A book with font files reads the user's replacements; the NewSS table
  // then adds only what is missing. Without font files the replacement
  // files are not read.
  dir.Write("work/h_gaiji.hgai", MakeGaijiReplaceFile({{0xA121, "user"}}));
  dir.Write("LV/EXINFO.INI", "GAIJI=t.dat\r\n");
  dir.Write("LV/t.dat", U32BE(2) + U16BE(0xA121) + "xx" + U32BE(0x41) + "yyyy" + U16BE(0xA122) + "xx" + U32BE(0x42) +
                            "yyyy" + U32BE(0));
  CEPWING withFonts("t", kCode, 1, dir.Path("work"));
  withFonts.AttachTextFile(dir.Path("LV/BOOK.IDX"), nullptr, true);
  withFonts.narrowFontPath = dir.Write("LV/NARROW", MakeFont(8, 16, 0xA121, 2, NarrowGlyph));
  withFonts.LoadGaiji();
  EXPECT_EQ(withFonts.gaiji.narrowReplacements, (std::map<uint32_t, std::string>{{0xA121, "user"}, {0xA122, "B"}}));
  EXPECT_EQ(withFonts.gaiji.narrowFont.endCode, 0xA123);  // the font file's range stays
  CEPWING without("t", kCode, 1, dir.Path("work"));
  without.AttachTextFile(dir.Path("LV/BOOK.IDX"), nullptr, true);
  without.LoadGaiji();
  EXPECT_EQ(without.gaiji.narrowReplacements, (std::map<uint32_t, std::string>{{0xA121, "A"}, {0xA122, "B"}}));
}

TEST(EpwingGaiji, CollectedInCodeOrder) {
  fixtures::ScopedTempDir dir;
  CEPWING book("t", kCode, 1, dir.path());
  book.wideFontPath = dir.Write("WIDE", MakeFont(16, 16, 0xA121, 100, WideGlyph));
  book.narrowFontPath = "";
  book.LoadGaiji();
  std::vector<EB_Gaiji> wide, narrow;
  book.gaiji.CollectGaiji(wide, false);
  book.gaiji.CollectGaiji(narrow, true);
  EXPECT_TRUE(narrow.empty());
  ASSERT_EQ(wide.size(), 100u);
  EXPECT_EQ(wide[0].code, 0xA121);
  EXPECT_EQ(wide[93].code, 0xA17E);
  EXPECT_EQ(wide[94].code, 0xA221);
  EXPECT_EQ(wide[99].code, 0xA226);
  EXPECT_EQ(wide[0].width, 16);
  EXPECT_EQ(wide[0].bitmap, book.gaiji.wideFont.bitmap.data());
  EXPECT_EQ(wide[94].bitmap, book.gaiji.wideFont.bitmap.data() + 94 * 32);
  // The first ones only, appended to what the list holds: across the end
  // of a row, none, more than the font has.
  std::vector<EB_Gaiji> first(1);
  book.gaiji.CollectGaiji(first, false, 96);
  ASSERT_EQ(first.size(), 97u);
  EXPECT_EQ(first[1].code, 0xA121);
  EXPECT_EQ(first[95].code, 0xA221);
  EXPECT_EQ(first[96].code, 0xA222);
  EXPECT_EQ(first[96].bitmap, book.gaiji.wideFont.bitmap.data() + 95 * 32);
  book.gaiji.CollectGaiji(first, false, 0);
  EXPECT_EQ(first.size(), 97u);
  first.clear();
  book.gaiji.CollectGaiji(first, false, 1000);
  EXPECT_EQ(first.size(), 100u);

  CEPWING single("t", kCode, 1, dir.path());
  single.narrowFontPath = dir.Write("NARROW", MakeFont(8, 16, 0x00FE, 4, NarrowGlyph));
  single.SetSingleByteText(true);
  single.LoadGaiji();
  single.gaiji.CollectGaiji(narrow, true);
  ASSERT_EQ(narrow.size(), 4u);
  EXPECT_EQ(narrow[1].code, 0x00FF);
  EXPECT_EQ(narrow[2].code, 0x0100);
  EXPECT_EQ(narrow[3].code, 0x0101);
}

// The temp media table through the base operation, for both storages: a
// colour graphic is one of the book's names.
TEST(EpwingMedia, LinkedFileTable) {
  WrittenBook w;
  std::filesystem::create_directories(w.sandbox.Path("elsewhere"));
  for (const char* sub : {"KOJI", "COMP"}) {
    SCOPED_TRACE(sub);
    auto book = w.Open(sub);
    ASSERT_NE(book, nullptr);
    test_support::ExpectLinkedFileTable(*book, "_0" + Hex(BcdAddress(w.book.bitmapPosition)) + ".bmp",
                                        w.sandbox.Path("elsewhere"));
  }
}

}  // namespace
