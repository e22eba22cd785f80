// Entry pages of an SRD dictionary from end to end: the record rendered to
// HTML with its pronunciations, link, pictures and sound, the link followed
// back to its line, and the temp files the page names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dictionary/media_links.h"
#include "readers/formats/srd/srd_dictionary.h"
#include "tests/support/jpeg_decode.h"
#include "tests/support/linked_file_table.h"
#include "tests/support/srd_test_support.h"

namespace {

using srd_test::SrdFolder;

// A file that cannot be opened comes back as an empty string, the same as an empty file, so tests
// that care about existence ask Exists instead.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// Unpacks each colour from the top byte down, so 0x102030 becomes the three bytes 0x10, 0x20,
// 0x30. The result has the layout that DecodeJpeg fills, which lets MeanDifference compare the two
// directly.
RgbImage ToRgb(const fixtures::BmpPixels& px) {
  RgbImage img;
  img.width = px.width;
  img.height = px.height;
  for (uint32_t c : px.rgb) {
    img.pixels.push_back(static_cast<uint8_t>(c >> 16));
    img.pixels.push_back(static_cast<uint8_t>(c >> 8));
    img.pixels.push_back(static_cast<uint8_t>(c));
  }
  return img;
}

// Each test calls Make first, because Page and Rec use the dictionary and the layout it fills in.
// The members are destroyed in reverse order, so the dictionary goes before the folder it was
// opened from.
class SrdPageTest : public testing::Test {
 protected:
  // The archive number selects the sample's sound archive: with 1 the page names an ".aiff" file,
  // with 2 an ".rm" file, and with 0 there is no archive. The function returns void because
  // ASSERT_TRUE can only be used in such a function.
  void Make(int archive, bool img = true) {
    fixtures::SrdFixture f = fixtures::MakeSampleSrd(archive);
    f.writeImg = img;
    layout = folder.Write(f);
    dic = folder.Open();
    ASSERT_TRUE(dic);
  }
  // With no subs the page is the plain record; the link test passes one sub to have the anchor
  // placed at its line. The heading is dropped, as the tests look only at the HTML.
  std::string Page(uint32_t key, const std::vector<uint32_t>& subs = {}) {
    std::string heading, html;
    dic->GetHTML(key, subs, true, 16, heading, html);
    return html;
  }
  // The temp files a page names, as paths in the temp folder.
  std::vector<std::string> TempFiles(const std::string& html, bool sounds) {
    std::vector<std::string> out;
    const std::string prefix = std::string(kTempMediaPrefix);
    // The search resumes one character after the last hit, so the same name is not found twice,
    // and names come out in page order. Tests rely on that order to match pictures to their
    // sources and to take the sound as the last one.
    for (size_t at = html.find(prefix); at != std::string::npos; at = html.find(prefix, at + 1)) {
      const size_t end = html.find('"', at);
      const std::string name = html.substr(at + 8, end - at - 8);  // after "../temp/"
      // Sound names carry "_S" before their offset and picture names "_G", so this test is enough
      // to keep only the pictures.
      if (!sounds && name.find("_S") != std::string::npos) continue;
      out.push_back(folder.tempFolder + "/" + name);
    }
    return out;
  }
  // Turns a record's position in the sample into the item number that Page takes, from the offset
  // at which the fixture wrote it.
  uint32_t Rec(size_t i) const { return SrdItemId(layout.recordOffsets[i], kSrdKindMain); }

  SrdFolder folder;
  fixtures::SrdLayout layout;
  std::unique_ptr<CSRD> dic;
};

TEST_F(SrdPageTest, RecordRendersWithPronunciationsLinkPicturesAndSound) {
  Make(2);
  const std::string html = Page(Rec(0));
  EXPECT_NE(html.find("<b>apple</b>"), std::string::npos) << html;
  EXPECT_EQ(html.find("apples"), std::string::npos);                        // the alternate
  EXPECT_NE(html.find("\xC9\x91\xCA\x8C\xCC\x81"), std::string::npos);     // ɑ ʌ́
  EXPECT_NE(html.find("\xE3\x83\xAA\xE3\x83\xB3\xE3\x82\xB4"), std::string::npos);  // リンゴ
  EXPECT_NE(html.find("<i>apple</i>"), std::string::npos);
  // 2:null:2:1 in hexadecimal, for the dictionary 0000ABCD.
  EXPECT_NE(html.find("<a href=\"VRL_0000ABCD_323A6E756C6C3A323A31\">banana</a>"),
            std::string::npos);
  // "0:" became the record's own number.
  EXPECT_NE(html.find("VRL_0000ABCD_313A6E756C6C3A3F66727569743F3A6E756C6C"), std::string::npos);
  // The sample record shows four pictures; its single sound is left out of this count.
  EXPECT_EQ(TempFiles(html, false).size(), 4u);
  // The name holds the range to read: offset 0000000C, a separator 0, then length 0019. That is 25
  // bytes from offset 12, the length of "RIFF-sound-bytes-of-apple".
  EXPECT_NE(html.find("_S0000000C0" "0019.rm\""), std::string::npos) << html;
  EXPECT_NE(html.find("[音声]"), std::string::npos);
  EXPECT_EQ(html.find("[EP_SOUND_IN]"), std::string::npos);
  // The word banana does stand on the page as link text, closed by </a>, so only the bold form
  // shows that the next record leaked in.
  EXPECT_EQ(html.find("banana</b>"), std::string::npos);  // the next record is not shown
}

TEST_F(SrdPageTest, TheLinkLandsOnItsLine) {
  Make(2);
  const std::string html = Page(Rec(0));
  const std::string href = "VRL_0000ABCD_";
  const size_t at = html.find(href);
  ASSERT_NE(at, std::string::npos);
  // The locator is what stands between the dictionary number and the closing quote of the first
  // link on the page.
  const std::string locator = html.substr(at + href.size(), html.find('"', at) - at - href.size());
  uint32_t item = 0;
  // The way back takes three steps: the locator resolves to an item, the item splits into a record
  // key and a sub, and the page of that key is rendered with the sub marked.
  ASSERT_TRUE(dic->ResolveLink(locator.c_str(), &item));
  uint32_t key = 0, sub = 0;
  dic->GetEntryKey(item, &key, &sub);
  EXPECT_EQ(key, Rec(1));
  // A sub above 0 shows that the link leads to a line inside the record and not just to its start.
  EXPECT_GT(sub, 0u);
  const std::string target = Page(key, {sub});
  const size_t anchor = target.find("<a name=\"VR_REF\"></a>");
  ASSERT_NE(anchor, std::string::npos) << target;
  // The anchor must stand directly before the text of the line, with no markup between them.
  EXPECT_EQ(target.find("(1) the plant"), anchor + std::string("<a name=\"VR_REF\"></a>").size())
      << target;
}

TEST_F(SrdPageTest, PicturesBecomeJpegFilesAndSoundsAreCopied) {
  Make(1);
  const std::string html = Page(Rec(0));
  const std::vector<std::string> pictures = TempFiles(html, false);
  const auto sources = fixtures::SrdSamplePictures();
  ASSERT_EQ(pictures.size(), sources.size());
  for (size_t i = 0; i < pictures.size(); ++i) {
    // Rendering the page only names the files; each one comes into being when MakeLinkedFile is
    // called with its path.
    EXPECT_FALSE(Exists(pictures[i]));
    dic->MakeLinkedFile(pictures[i]);
    RgbImage back;
    ASSERT_TRUE(test_support::DecodeJpeg(ReadFile(pictures[i]), back)) << pictures[i];
    const RgbImage source = ToRgb(sources[i].pixels);
    EXPECT_EQ(back.width, source.width);
    EXPECT_EQ(back.height, source.height);
    // Tiny pictures of unrelated colours: JPEG keeps them only roughly.
    EXPECT_LT(test_support::MeanDifference(back, source), 40.0) << i;
  }
  const std::vector<std::string> all = TempFiles(html, true);
  // Four pictures and one sound, the sound last.
  ASSERT_EQ(all.size(), 5u);
  const std::string sound = all.back();
  EXPECT_NE(sound.find(".aiff"), std::string::npos);
  dic->MakeLinkedFile(sound);
  // Sounds are copied byte for byte, unlike the pictures, which are converted on the way.
  EXPECT_EQ(ReadFile(sound), "RIFF-sound-bytes-of-apple");
  // No temp file left behind by the writes.
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder.tempFolder)) {
    (void)e;
    ++files;
  }
  // Exactly the four pictures and the sound, so a leftover from writing under another name would
  // show up as a sixth file.
  EXPECT_EQ(files, 5u);

  // An existing file is never rewritten.
  { std::ofstream(pictures[0], std::ios::trunc) << "mine"; }
  // The picture was made above and then overwritten by hand, so a second request that wrote it
  // again would replace "mine".
  dic->MakeLinkedFile(pictures[0]);
  EXPECT_EQ(ReadFile(pictures[0]), "mine");
}

TEST_F(SrdPageTest, OnlyItsOwnNamesInTheTempFolder) {
  Make(2);
  const std::string code = srd_test::kCode;
  const std::string good = "_S0000000C00019.rm";
  const std::string other = folder.dir().Path("elsewhere");
  // The folder has to exist, or the file could be missing merely because there was nowhere to
  // write it.
  std::filesystem::create_directories(other);
  // Each path departs from the good one in a single point of name or folder, so a file that
  // appears tells which check let it through.
  const std::string cases[] = {
      folder.tempFolder + "/vrd_" + code + "_S0000000C00019.aiff",       // other edition
      folder.tempFolder + "/vrd_FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF" + good,  // other dictionary
      folder.tempFolder + "/vrd_" + code + "_X0000000C00019.rm",
      folder.tempFolder + "/vrd_" + code + "_S0000000C10019.rm",         // separator not 0
      folder.tempFolder + "/vrd_" + code + "_S0000000C0001g.rm",
      folder.tempFolder + "/vrd_" + code + "_S0000000C000190.rm",
      folder.tempFolder + "/vrd_" + code + good + ".txt",
      other + "/vrd_" + code + good,                                     // other folder
      folder.tempFolder + "/../vrd_" + code + good,
      folder.tempFolder + "/sub/vrd_" + code + good,
  };
  for (const std::string& path : cases) {
    dic->MakeLinkedFile(path);
    EXPECT_FALSE(Exists(path)) << path;
  }
  // The unchanged name in the right folder is accepted, which shows that the refusals above come
  // from the deviations and not from the range.
  const std::string path = folder.tempFolder + "/vrd_" + code + good;
  dic->MakeLinkedFile(path);
  EXPECT_TRUE(Exists(path));
  // The same folder written another way is the same folder.
  const std::string dotted = folder.tempFolder + "/./vrd_" + code + "_S0000000C00005.rm";
  dic->MakeLinkedFile(dotted);
  // Length 0005 from offset 12 gives the first five bytes of the sound.
  EXPECT_EQ(ReadFile(dotted), "RIFF-");
}

TEST_F(SrdPageTest, MediaRangesAreChecked) {
  Make(2);
  const std::string code = srd_test::kCode;
  // The sizes serve to build ranges that end exactly at the end of a file or run past it.
  const uint32_t archive = static_cast<uint32_t>(ReadFile(dic->bndPath).size());
  const uint32_t img = static_cast<uint32_t>(ReadFile(dic->imgPath).size());
  auto sound = [&](uint32_t offset, uint32_t length) {
    char name[64];
    std::snprintf(name, sizeof name, "/vrd_%s_S%08X0%04X.rm", code.c_str(), offset, length);
    return folder.tempFolder + name;
  };
  // Pictures write their length with eight hexadecimal digits where sounds use four. With a code
  // of 32 characters the longest name takes 61 bytes with its terminator, which fits the buffer.
  auto picture = [&](uint32_t offset, uint32_t length) {
    char name[64];
    std::snprintf(name, sizeof name, "/vrd_%s_G%08X0%08X.jpg", code.c_str(), offset, length);
    return folder.tempFolder + name;
  };
  dic->MakeLinkedFile(sound(3, 0));
  EXPECT_EQ(ReadFile(sound(3, 0)), "");  // a sound of length 0
  dic->MakeLinkedFile(sound(archive - 4, 4));
  EXPECT_EQ(ReadFile(sound(archive - 4, 4)), "pple");  // ends at the archive's end
  // An archive renamed over the one read: its bytes from then on.
  { std::ofstream(dic->bndPath + ".new", std::ios::binary) << "0123456789"; }
  // The rename puts a new file under the archive's path while the dictionary is open, so the reads
  // below show that the replacement is noticed.
  std::filesystem::rename(dic->bndPath + ".new", dic->bndPath);
  dic->MakeLinkedFile(sound(2, 3));
  EXPECT_EQ(ReadFile(sound(2, 3)), "234");
  // Offset 8 and length 3 would end at 11, but the new archive has only ten bytes.
  EXPECT_FALSE(dic->ReadSoundBytes("00000008:0003"));  // beyond its end
  // These ranges run past the end, some of them by overflow: 0xFFFFFFFF plus 1 is 0 in 32 bits, so
  // an end computed that way would look valid.
  for (const std::string& path : {sound(archive - 4, 5), sound(0xFFFFFFFF, 1), picture(0, img + 1),
                                  picture(img - 10, 0x7FFFFFFF), picture(0xFFFFFFFF, 0xFFFFFFFF),
                                  picture(1, 60)}) {  // not a bitmap
    dic->MakeLinkedFile(path);
    EXPECT_FALSE(Exists(path)) << path;
  }
  // The bytes of a range: 19,456 bytes from offset 0x1A2B3.
  std::string big(0x1A2B3 + 0x4C00, 'x');
  // The factor is odd, so the pattern repeats only after 256 bytes and a read that starts a few
  // bytes off cannot match.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31);
  folder.dir().Write("src/img.dat", big);
  const auto bytes = dic->ReadPictureBytes("0001A2B3:00004C00");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 19456u);
  // The range ends exactly at the last byte of the file; one byte more is refused below.
  EXPECT_EQ(*bytes, big.substr(0x1A2B3));
  EXPECT_FALSE(dic->ReadPictureBytes("0001A2B3:00004C01"));
  EXPECT_FALSE(dic->ReadPictureBytes("0001A2B3:0000"));
}

TEST_F(SrdPageTest, WithoutImgDatThePageStillCarriesTheTag) {
  Make(0, false);
  const std::string html = Page(Rec(0));
  const std::vector<std::string> pictures = TempFiles(html, false);
  // The four names are there without "img.dat", so they do not depend on the picture data. Its
  // absence shows only when a file is asked for.
  ASSERT_EQ(pictures.size(), 4u);
  dic->MakeLinkedFile(pictures[0]);
  EXPECT_FALSE(Exists(pictures[0]));
  // No archive either: the sound link is there, its file is not made.
  const std::vector<std::string> all = TempFiles(html, true);
  ASSERT_EQ(all.size(), 5u);
  dic->MakeLinkedFile(all.back());
  EXPECT_FALSE(Exists(all.back()));
}

// The temp media table through the base operation: a picture and a sound
// of the sample record are the dictionary's names.
TEST_F(SrdPageTest, LinkedFileTable) {
  Make(1);
  const std::vector<std::string> all = TempFiles(Page(Rec(0)), true);
  ASSERT_EQ(all.size(), 5u);
  std::filesystem::create_directories(folder.dir().Path("elsewhere"));
  // Skips "vrd_" and the 32 characters of the dictionary's code, 36 in all, so that the rest
  // begins at "_S" or "_G".
  const size_t prefix = std::string("vrd_").size() + 32;
  // The first name on the page is a picture and the last is the sound, so both kinds go through
  // the table.
  for (const std::string& path : {all.front(), all.back()}) {
    SCOPED_TRACE(path);
    const std::string name = path.substr(path.rfind('/') + 1);
    test_support::ExpectLinkedFileTable(*dic, name.substr(prefix), folder.dir().Path("elsewhere"));
  }
}

}  // namespace
