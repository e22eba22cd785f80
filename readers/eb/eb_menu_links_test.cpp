// Menus and the copyright page, entry links, image maps and pictures.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/atomic_file.h"
#include "platform/file.h"
#include "readers/base/bitmap.h"
#include "readers/base/escape_text.h"
#include "readers/eb/ebxa.h"
#include "tests/fixtures/eb_book.h"
#include "tests/fixtures/escape_text_fixture.h"
#include "tests/support/eb_test_support.h"
#include "tests/support/linked_file_table.h"
#include "tests/support/settings_sandbox.h"

namespace {

using namespace eb_fixture;

const std::string kCode = "0123456789ABCDEF0123456789ABCDEF";

std::unique_ptr<CEBXA> Open(const fixtures::ScopedTempDir& dir, const std::string& stream) {
  const std::string path = dir.Write("DATA/HONMON", stream);
  auto book = std::make_unique<CEBXA>("Test Book", kCode, 0x2A, dir.path());
  book->OpenTextFile("\x30\x21\x30\x22", path);
  book->SetUpBook();
  return book;
}

std::vector<uint32_t> TextPositions(const CSearchResult& r) {
  std::vector<uint32_t> out;
  for (const CDicData& h : r.hits) out.push_back(h.TextPosition());
  return out;
}

// ---- menus and copyright ----

TEST(EbMenu, ReferencesAsHitsItemsAndEntries) {
  fixtures::ScopedTempDir dir;
  BookBuilder b;
  // Three references, then the end of the menu; text after it is not read.
  std::string menu = Code(0x02);
  for (uint32_t target : {10000u, 20000u, 10000u}) menu += Code(0x42) + "ab" + Code(0x62, BcdAddress(target));
  menu += Code(0x03) + Code(0x42) + Code(0x62, BcdAddress(30000));
  const uint32_t menuPage = b.AddArea(0x20, "unused");
  b.AddArea(0x01, menu);
  b.AddArea(0x02, "(c)");
  auto book = Open(dir, b.Build());
  CSearchResult result;
  CSearchInfo request;
  request.mode = kSearchModeMenu;
  EXPECT_EQ(book->Search(request, result), 0);
  EXPECT_EQ(TextPositions(result), (std::vector<uint32_t>{10000, 20000, 10000}));
  // The label of each reference starts after its 1F 42.
  EXPECT_EQ(result.hits[0].headingPage, static_cast<int>(menuPage + 1));
  EXPECT_EQ(result.hits[0].headingOffset, 2 + 2);
  EXPECT_EQ(result.hits[1].headingOffset, 2 + 12 + 2);

  std::vector<VRSearchResultItem> items;
  book->GetMenuItems(items);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].headword, u"メニュー検索");
  EXPECT_EQ(items[2].itemId, 10000u);
  EXPECT_EQ(items[3].headword, u"著作権");
  EXPECT_EQ(items[3].itemId, (menuPage + 1) * kPage);  // the copyright page
  EXPECT_EQ(items[3].dicId, 0x2Au);

  EBPositionMap positions;
  book->CollectMenuEntries(positions);
  EXPECT_EQ(positions[10000], (std::vector<uint32_t>{menuPage * kPage + 4, menuPage * kPage + 28}));
  EXPECT_EQ(positions.size(), 2u);
}

TEST(EbMenu, CodesAcrossPageEndsAndTheEndOfTheBook) {
  fixtures::ScopedTempDir dir;
  BookBuilder b;
  // A reference whose 1F ends page 1 of the menu and whose 62 begins page
  // 2; a closing code in the last two bytes of page 2 whose target lies on
  // page 3; on page 3 a closing code cut off by the end of the book.
  std::string menu(3 * kPage, 'x');
  menu[kPage - 1] = '\x1F';
  menu.replace(kPage, 7, "\x62" + BcdAddress(11111));
  menu.replace(2 * kPage - 2, 8, Code(0x62, BcdAddress(22222)));
  menu.resize(3 * kPage - 4);
  menu += "\x1F\x63\x00\x00";
  const uint32_t page = b.AddArea(0x01, menu);
  std::string stream = b.Build();
  stream.resize(stream.size() - 2);  // the book ends two bytes early
  auto book = Open(dir, stream);
  CSearchResult result;
  book->ReadMenuEntries(CSearchInfo(), result);
  EXPECT_EQ(TextPositions(result), (std::vector<uint32_t>{11111, 22222}));
  (void)page;

  // EPWING books take 0x21 as their copyright page; EBXA books do not.
  BookBuilder c;
  const uint32_t copyright = c.AddArea(0x21, "(c)");
  fixtures::ScopedTempDir dir2;
  auto ebxa = Open(dir2, c.Build());
  CSearchResult none;
  EXPECT_FALSE(ebxa->ReadCopyright(CSearchInfo(), none));
  ebxa->SetBookType(kBookTypeEpwing);
  ASSERT_TRUE(ebxa->ReadCopyright(CSearchInfo(), none));
  EXPECT_EQ(none.hits[0].TextPosition(), (copyright - 1) * kPage);
  EXPECT_EQ(none.hits[0].mark, 1);
}

// A damaged directory may name a menu of thousands of empty pages: the
// walk reads them, but takes one at a time only the bytes of its codes and
// a byte a page (whether a code runs on), not every byte of every page.
// Its references after them are read as anywhere.
TEST(EbMenu, EmptyPagesCostTheWalkLittleMoreThanReadingThem) {
  fixtures::ScopedTempDir dir;
  BookBuilder b;
  constexpr uint32_t kEmptyPages = 2000;
  std::string menu(kEmptyPages * kPage, '\0');
  for (uint32_t target : {10000u, 20000u}) menu += Code(0x42) + "ab" + Code(0x62, BcdAddress(target));
  menu += Code(0x03);
  b.AddArea(0x01, menu);
  auto book = Open(dir, b.Build());
  const uint64_t before = g_eb_menu_bytes_taken.load();
  CSearchResult result;
  book->ReadMenuEntries(CSearchInfo(), result);
  EXPECT_EQ(TextPositions(result), (std::vector<uint32_t>{10000, 20000}));
  const uint64_t taken = g_eb_menu_bytes_taken.load() - before;
  // A few bytes a page and a code (five codes), where a walk byte by byte
  // takes 2048 a page.
  EXPECT_LE(taken, 4 * (kEmptyPages + 1) + 16 * 5) << taken << " bytes taken";
}

// ---- links ----

// A link's text and its closing escape, as GetHTML hands them over; an
// escape of a code point holding the bytes 00 2A comes first.
std::string LinkText(const std::string& target) {
  using namespace escape_fixture;
  return "see" + Esc(ESC_UCS4, std::string("\x00\x2A\x00\x00", 4)) + EscData(ESC_LINK_OUT, 0, target) + End();
}

TEST(EbLinks, AnchorsCarryTheTargetAddress) {
  CEBXA book("t", kCode, 0x2A, "/nonexistent");
  std::string html;
  const std::string text = LinkText(std::string("\x00\x24\x16\x86\x01\x23", 6));
  book.MakeLinkHtml(ByteView(std::string_view(text)), html);
  EXPECT_EQ(html, "<a href=\"VRL_0000002A_002416860123\">");
  // No closing escape (a text cut short): no anchor.
  html.clear();
  book.MakeLinkHtml(ByteView(std::string_view("see\0\x01", 5)), html);
  EXPECT_EQ(html, "");
  // The link resolves back to the target's position.
  uint32_t position = 0;
  book.ResolveLink("002416860123", &position);
  EXPECT_EQ(position, (241686u - 1) * kPage + 123);
}

// A book with a picture area: image maps at the area's start and the
// pictures they name.
struct PictureBook {
  explicit PictureBook(const std::string& imageMaps, const std::string& picture) {
    BookBuilder b;
    start = (b.NextPage() - 1) * kPage;
    std::string area = imageMaps;
    area.resize(2 * kPage, '\0');
    area += picture;
    b.AddArea(0xD0, area);
    book = Open(dir, b.Build());
    std::filesystem::create_directories(sandbox.prefFolder() + "/temp");
  }
  // A picture file of this book in the temp folder.
  std::string Temp(const std::string& name) const { return sandbox.prefFolder() + "/temp/vrd_" + kCode + name; }
  static std::string Read(const std::string& path) {
    std::string bytes;
    platform::ReadFile(path, bytes);
    return bytes;
  }
  std::string Media(uint32_t imageMap, uint8_t kind = 0x23) {
    std::string ops = {static_cast<char>(kind), 6};
    ops += BcdAddress(imageMap);
    std::string html;
    book->MakeMediaHtml(ByteView(std::string_view(ops)), html);
    return html;
  }
  test_support::SettingsSandbox sandbox;  // picture files go to its temp folder
  fixtures::ScopedTempDir dir;
  uint32_t start = 0;
  std::unique_ptr<CEBXA> book;
};

TEST(EbPictures, ImageMapsAndMediaHtml) {
  const uint32_t picture = 2 * kPage + kPage;  // the area's third page (the area starts at page 2)
  // Map 1: position, a start code, two links, a sound, two markers, end.
  const std::string map1 = Code(0x51, BcdAddress(picture)) + Code(0x42, Bcd(10, 2) + Bcd(20, 2)) +
                           Code(0x62, BcdAddress(5000)) + Code(0x62, BcdAddress(6000)) +
                           Code(0x53, "SOUNDXYZ") + Code(0x36, Bcd(1, 2) + Bcd(2, 2) + "\x07\xFF") +
                           Code(0x36, Bcd(3, 2) + Bcd(4, 2) + "\x08\xFF") + Code(0x65);
  // Map 2 (at 100): a position but no end code before the bytes run out.
  std::string maps = map1;
  maps.resize(100, ' ');
  maps += Code(0x51, BcdAddress(picture));
  PictureBook pb(maps, IndexedBookPicture());
  XABmpInfo info;
  ASSERT_TRUE(pb.book->media.ReadImageMapAt(reinterpret_cast<const unsigned char*>(BcdAddress(pb.start).data()), info));
  EXPECT_EQ(static_cast<uint32_t>((info.page - 1) * 2048 + info.offset), picture);
  ASSERT_EQ(info.areas.size(), 5u);
  EXPECT_EQ(info.areas[0].kind, 0);
  EXPECT_EQ(info.areas[1].x, 10);  // the start code's numbers stay
  EXPECT_EQ(info.areas[1].y, 20);
  EXPECT_EQ(info.areas[2].kind, 2);
  EXPECT_EQ(static_cast<uint32_t>((info.areas[2].targetPage - 1) * 2048 + info.areas[2].targetOffset), 6000u);
  EXPECT_EQ(info.areas[3].raw[2], 0);  // marker counter
  EXPECT_EQ(info.areas[4].raw[2], 1);

  XABmpInfo unfinished;
  const std::string second = BcdAddress(pb.start + 100);
  EXPECT_FALSE(pb.book->media.ReadImageMapAt(reinterpret_cast<const unsigned char*>(second.data()), unfinished));
  EXPECT_EQ(static_cast<uint32_t>((unfinished.page - 1) * 2048 + unfinished.offset), picture);

  // The media HTML: the picture's tag, then one anchor per link area.
  const std::string html = pb.Media(pb.start);
  const std::string name = "_G" + [&] {
    std::string hex;
    char two[3];
    for (char c : BcdAddress(pb.start)) {
      std::snprintf(two, sizeof two, "%02X", static_cast<uint8_t>(c));
      hex += two;
    }
    return hex;
  }() + ".bmp";
  EXPECT_EQ(html, "<img src=\"../temp/vrd_" + kCode + name + "\" style=\"max-width:100%; \" />" +
                      "<a href=\"VRL_0000002A_000000030904\">[参照] </a>" +
                      "<a href=\"VRL_0000002A_000000031904\">[参照] </a>");
  EXPECT_EQ(pb.Media(pb.start, 0x1B), "");
  EXPECT_EQ(pb.Media(pb.start, 0x1C), "[?]");
  EXPECT_EQ(pb.Media(pb.start + 100), "[?]");  // no end code
  EXPECT_EQ(pb.Media(999 * kPage), "[?]");     // in no area of the book

  // The picture file: a 1-bit BMP whose black pixels are the book's set bits.
  const std::string path = pb.Temp(name);
  pb.book->MakeLinkedFile(path);
  const std::string bmp = pb.Read(path);
  RgbImage image;
  ASSERT_TRUE(DecodeBmp(ByteView(std::string_view(bmp)), image));
  ASSERT_EQ(image.width, 256u);
  ASSERT_EQ(image.height, 200u);
  EXPECT_EQ(image.pixels[0], 0);                         // corner: black
  EXPECT_EQ(image.pixels[3 * (50 * 256 + 50)], 255);     // inside: white
  EXPECT_EQ(image.pixels[3 * (100 * 256 + 50)], 0);      // the bar: black
  // A file that exists is never rewritten.
  EXPECT_TRUE(platform::WriteFileAtomically(path, "kept"));
  pb.book->MakeLinkedFile(path);
  EXPECT_EQ(pb.Read(path), "kept");
}

// A small JPEG stream: start of image, a JFIF header, an application
// segment holding a thumbnail with its own end marker, a scan whose data
// hold stuffed and restart bytes (scanBytes more after them), then the end
// of the image.
std::string JpegStream(size_t scanBytes = 3000) {
  std::string s = "\xFF\xD8";
  s += std::string("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 18);
  const std::string thumb = std::string("\xFF\xD8\x12\x34\xFF\xD9", 6);
  s += "\xFF\xE1" + U16BE(static_cast<uint16_t>(2 + thumb.size())) + thumb;
  s += std::string("\xFF\xDA\x00\x02", 4);
  s += std::string("\x11\xFF\x00\x22\xFF\xD0\x33", 7);
  for (size_t i = 0; i < scanBytes; ++i) s += static_cast<char>(i % 200);  // longer than a page
  s += "\xFF\xD9";
  return s;
}

TEST(EbPictures, JpegPicturesEndAtTheirEndMarker) {
  const uint32_t picture = 2 * kPage + kPage;
  const std::string map = Code(0x51, BcdAddress(picture)) + Code(0x65);
  const std::string jpeg = JpegStream();
  // Another stream right after this one, whose start must not be taken.
  PictureBook pb(map, jpeg + JpegStream());
  const std::string html = pb.Media(pb.start);
  const size_t at = html.find("_G");
  ASSERT_NE(at, std::string::npos) << html;
  const std::string name = html.substr(at, 2 + 12 + 4);
  EXPECT_EQ(name.substr(14), ".jpg");
  const std::string file = pb.Temp(name);
  pb.book->MakeLinkedFile(file);
  EXPECT_EQ(pb.Read(file), jpeg);

  // Names that are not this book's picture names make no file.
  const std::string temp = pb.sandbox.prefFolder() + "/temp/";
  for (const std::string& bad : {"vrd_" + kCode + "_X" + name.substr(2), "vrd_" + kCode + name + ".x",
                                 "vrd_FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF" + name, "vrd_" + kCode + "_G12345.jpg",
                                 "vrd_" + kCode + name.substr(0, 14) + ".bmp", "vrd_" + kCode + "_G..0000000000.jpg",
                                 "x_vrd_" + kCode + name.substr(0, 12) + ".jpg"}) {
    pb.book->MakeLinkedFile(temp + bad);
    EXPECT_FALSE(std::filesystem::exists(temp + bad)) << bad;
  }
  // The right name outside the temp folder, or reached through "..": nothing.
  std::filesystem::create_directories(pb.sandbox.Path("elsewhere"));
  for (const std::string& outside : {pb.sandbox.Path("elsewhere/vrd_" + kCode + name),
                                     temp + "../../vrd_" + kCode + name}) {
    pb.book->MakeLinkedFile(outside);
    EXPECT_FALSE(std::filesystem::exists(outside)) << outside;
  }
}

// The picture file holds the stream up to its end marker and nothing of
// what follows it, when that is no second stream either, and a stream longer
// than 200,000 bytes whole.
TEST(EbPictures, JpegPicturesCutAtTheEndMarkerWhateverFollows) {
  const uint32_t picture = 2 * kPage + kPage;
  const std::string map = Code(0x51, BcdAddress(picture)) + Code(0x65);
  const std::string other(6000, 'Z');
  for (size_t scan : {size_t{3000}, size_t{300000}}) {
    const std::string jpeg = JpegStream(scan);
    PictureBook pb(map, jpeg + other);
    const std::string html = pb.Media(pb.start);
    const size_t at = html.find("_G");
    ASSERT_NE(at, std::string::npos) << html;
    const std::string file = pb.Temp(html.substr(at, 2 + 12 + 4));
    pb.book->MakeLinkedFile(file);
    const std::string bytes = pb.Read(file);
    EXPECT_EQ(bytes.size(), jpeg.size()) << scan;
    EXPECT_TRUE(bytes == jpeg) << scan;
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\xFF\xD9") << scan;
  }
}

// The temp media table through the base operation: the picture of an image
// map is the book's one name.
TEST(EbPictures, LinkedFileTable) {
  const uint32_t picture = 2 * kPage + kPage;
  PictureBook pb(Code(0x51, BcdAddress(picture)) + Code(0x65), IndexedBookPicture());
  const std::string html = pb.Media(pb.start);
  const size_t at = html.find("_G");
  ASSERT_NE(at, std::string::npos) << html;
  std::filesystem::create_directories(pb.sandbox.Path("elsewhere"));
  test_support::ExpectLinkedFileTable(*pb.book, html.substr(at, 2 + 12 + 4), pb.sandbox.Path("elsewhere"));
}

}  // namespace
