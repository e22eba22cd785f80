// The LogoVista creation and the encyclopedia set on generated books: which
// reader an index makes, the set's HTML book and data folder, the article
// page, article links, the set's index words and its sounds.
#include "readers/eb/britannica.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "dictionary/temp_media.h"
#include "index/index_progress.h"
#include "platform/file.h"
#include "readers/base/escape_text.h"
#include "readers/eb/britannica2010.h"
#include "readers/eb/eb_book_creation.h"
#include "tests/fixtures/eb_book.h"
#include "tests/fixtures/logovista_book.h"
#include "tests/support/eb_test_support.h"
#include "tests/support/hostile_markup.h"
#include "tests/support/linked_file_table.h"
#include "tests/support/settings_sandbox.h"

namespace {

namespace fs = std::filesystem;
using logovista_fixture::EditionIndexBytes;
using logovista_fixture::IndexEntry;
using logovista_fixture::MakeSampleSet;
using logovista_fixture::SampleSet;
using logovista_fixture::WriteSampleSet;

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr uint32_t kId = 0x1A2B;
constexpr char kName[] = "百科事典";

std::string Utf8(std::string_view sjis) {
  std::string out;
  CodePageToUtf8(sjis, out, Cp932);
  return out;
}

// The sample set written under a settings sandbox (media files go to its
// temp folder).
struct WrittenSet {
  test_support::SettingsSandbox sandbox;
  SampleSet set = MakeSampleSet();
  std::string root;
  std::string bri;
  WrittenSet() {
    root = sandbox.dir().Path("sets");
    bri = WriteSampleSet(root, set);
    fs::create_directories(sandbox.prefFolder() + "/temp");
  }
  std::unique_ptr<CBritanica> Open() {
    std::unique_ptr<CEPWING> book = OpenLogoVistaBook(kName, bri, sandbox.dir().Path("work"), kCode, kId);
    auto* set = dynamic_cast<CBritanica*>(book.get());
    if (!set) return nullptr;
    book.release();
    return std::unique_ptr<CBritanica>(set);
  }
  std::string Page(CBritanica& book, uint32_t item, std::string* title = nullptr) {
    std::string html, heading = title ? *title : std::string();
    book.GetHTML(item, {}, true, 16, heading, html);
    if (title) *title = heading;
    return html;
  }
};

TEST(OpenLogoVistaBook, ReaderByIndexName) {
  WrittenSet w;
  const std::string plain = logovista_fixture::WriteLogoVistaBook(w.root + "/PLAIN", eb_fixture::MakeIndexedBook().stream,
                                                                  "T", "WORDS.IDX");
  fs::copy_file(w.bri, w.root + "/BRI2008/set.bri");
  fs::copy_file(plain, w.root + "/PLAIN/bri2008.idx");
  fs::copy_file(plain, w.root + "/PLAIN/bri2010.idx");
  const struct {
    std::string path;
    const char* name;
    bool made;
    bool set;
    bool edition2010 = false;
  } cases[] = {
      {plain, kName, true, false},
      {w.bri, kName, true, true},
      {w.root + "/BRI2008/set.bri", kName, true, true},  // the letters in any case
      {w.root + "/PLAIN/bri2008.idx", kName, false, false},  // an encyclopedia index: refused
      {w.root + "/PLAIN/bri2010.idx", "ブリタニカ国際大百科事典 2010", true, false, true},
      {w.root + "/PLAIN/bri2010.idx", kName, true, false},
      {plain, "ブリタニカ国際大百科事典 2010", true, false},  // the title alone is not the edition
      {w.root + "/missing.IDX", kName, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::unique_ptr<CEPWING> book = OpenLogoVistaBook(c.name, c.path, w.sandbox.dir().Path("work"), kCode, kId);
    EXPECT_EQ(book != nullptr, c.made);
    EXPECT_EQ(dynamic_cast<CBritanica*>(book.get()) != nullptr, c.set);
    EXPECT_EQ(dynamic_cast<CBritanica2010*>(book.get()) != nullptr, c.edition2010);
    if (book) {
      EXPECT_TRUE(book->newSS);
    }
  }
  // A set whose HTML folder is missing is no dictionary.
  fs::rename(w.root + "/BRIHTML2008", w.root + "/elsewhere");
  EXPECT_EQ(OpenLogoVistaBook(kName, w.bri, w.sandbox.dir().Path("work"), kCode, kId), nullptr);
}

TEST(CBritanicaOpenSet, HtmlBookDataFolderAndMembers) {
  WrittenSet w;
  auto book = w.Open();
  ASSERT_NE(book, nullptr);
  ASSERT_NE(book->htmlBook, nullptr);
  EXPECT_EQ(book->dataFolder, w.root + "/data");
  auto* reader = dynamic_cast<CNewSSReader*>(book->htmlBook->pageReader.get());
  ASSERT_NE(reader, nullptr);
  ASSERT_EQ(reader->files().size(), 2u);  // the body and the word index
  EXPECT_EQ(reader->files()[0].path, w.root + "/BRIHTML2008/H0.DAT");
  EXPECT_TRUE(book->htmlBook->wideFontPath.empty());
  EXPECT_TRUE(book->htmlBook->narrowFontPath.empty());

  // The HTML folder beside the set folder, its ".BRC" and the data folder
  // in other letter cases; a missing member is left out; a font member is
  // a member and the font.
  fixtures::ScopedTempDir dir;
  const std::string brc = EditionIndexBytes("H", {{0, 0x00, 2, 3, "A.DAT"}, {0, 0x91, 4, 4, "MISSING.DAT"},
                                                  {0, 0xF1, 0, 0, "W.FNT"}, {0xFF, 0x90, 5, 5, "B.DAT"}});
  for (const char* name : {"x/brihtml2008/A.DAT", "x/brihtml2008/W.FNT", "x/brihtml2008/B.DAT"}) dir.Write(name, "m");
  dir.Write("x/brihtml2008/brihtml2008.brc", brc);
  fs::create_directories(dir.Path("x/Data"));
  CBritanica set("s", kCode, 1, dir.Path("work"));
  ASSERT_TRUE(set.OpenSet(dir.Path("x/BRI2008/")));
  EXPECT_EQ(set.dataFolder, dir.Path("x/Data"));
  reader = dynamic_cast<CNewSSReader*>(set.htmlBook->pageReader.get());
  ASSERT_EQ(reader->files().size(), 3u);
  EXPECT_EQ(reader->files()[1].path, dir.Path("x/brihtml2008/W.FNT"));
  EXPECT_EQ(reader->files()[2].id, 0x90);  // the marker does not count here
  EXPECT_EQ(set.htmlBook->wideFontPath, dir.Path("x/brihtml2008/W.FNT"));

  // Failures: no HTML folder (the data folder not set), no ".BRC" (the
  // data folder set), a wrong magic, an index cut short.
  const struct {
    const char* folder;
    const char* brcName;
    std::string brc;
    bool dataSet;
  } failures[] = {
      {"n1/BRI2008", nullptr, "", false},
      {"n2/BRI2008", "", "", true},
      {"n3/BRI2008", "BRIHTML2008.BRC", "ssedinfo" + brc.substr(8), true},
      {"n4/BRI2008", "BRIHTML2008.BRC", brc.substr(0, 200), true},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.folder);
    const std::string parent = fs::path(dir.Path(f.folder)).parent_path().string();
    if (f.brcName) fs::create_directories(parent + "/BRIHTML2008");
    if (f.brcName && *f.brcName) dir.Write(std::string(fs::path(f.folder).parent_path()) + "/BRIHTML2008/" + f.brcName, f.brc);
    CBritanica failed("s", kCode, 1, dir.Path("work"));
    EXPECT_FALSE(failed.OpenSet(dir.Path(f.folder)));
    EXPECT_EQ(failed.htmlBook, nullptr);
    EXPECT_EQ(failed.dataFolder.empty(), !f.dataSet);
  }
  // A set folder name shorter than four characters: "HTML" goes in front.
  dir.Write("s/HTMLAB/HTMLAB.BRC", brc);
  CBritanica shortName("s", kCode, 1, dir.Path("work"));
  EXPECT_TRUE(shortName.OpenSet(dir.Path("s/AB")));
}

// The article of an item: its block only, the boj tags gone, the title, the
// font size, article links, pictures and documents of the data folder, a
// page of the set and the plus sign, then the footer.
TEST(CBritanicaArticle, PageTitleAndTokenRules) {
  WrittenSet w;
  auto book = w.Open();
  ASSERT_NE(book, nullptr);
  std::string title = "old";
  const std::string html = w.Page(*book, w.set.entryPositions[0], &title);
  const std::string data = "file://" + w.root + "/data";  // a temporary folder: no byte to encode
  const std::string expected =
      "<b>" + Utf8("\x83\x41") + "<sup>2</sup>" + Utf8("\x83\x43") + "</b><p><font size=\"+1\">" + Utf8("\x91\xE5") +
      "</font>" + Utf8("\x96\x7B\x95\xB6") + "<a href=\"VRL_00001A2B_00000003\">" + Utf8("\x8E\x51\x8F\xC6") +
      "</a><img src=\"" + data + "/images/x.gif\"><a href=\"" + data + "/doc/x.pdf\">" + Utf8("\x8E\x91\x97\xBF") +
      "</a>Text" + Utf8("\x96\x96") + "</p><!-- Vocabrine: END OF BODY -->";
  EXPECT_EQ(html.substr(0, expected.size()), expected);
  EXPECT_NE(html.find(kName, expected.size()), std::string::npos);  // the footer
  EXPECT_EQ(title, Utf8("\x83\x41") + "*2*" + Utf8("\x83\x43"));

  // The first key without an article: the next key's article.
  EXPECT_NE(w.Page(*book, w.set.entryPositions[2]).find(Utf8("\x91\xE6\x8E\x4F")), std::string::npos);
  // A position in no area of the book: nothing, not even the footer.
  title = "old";
  EXPECT_EQ(w.Page(*book, 0, &title), "");
  EXPECT_EQ(title, "old");
  // Plain text stops at the footer.
  std::u16string plain;
  book->GetPlainText(w.set.entryPositions[0], plain);
  EXPECT_NE(plain.find(Utf8ToWide(Utf8("\x96\x7B\x95\xB6"))), std::u16string::npos);
  EXPECT_EQ(plain.find(Utf8ToWide(kName)), std::u16string::npos);

  // The item's text read a few bytes or one byte at a time: the same keys
  // are found, also those that begin past what the first read took.
  for (const size_t step : {3, 1}) {
    SCOPED_TRACE(step);
    book->articleScanStep = step;
    EXPECT_EQ(w.Page(*book, w.set.entryPositions[0]).substr(0, expected.size()), expected);
    EXPECT_NE(w.Page(*book, w.set.entryPositions[2]).find(Utf8("\x91\xE6\x8E\x4F")), std::string::npos);
  }
}

// An article longer than 20480 bytes of escape text is shown whole.
// Markup that would load or open something by itself, as an article of a
// written set: nothing of it is live on the page, the article's word shows.
TEST(CBritanicaArticle, HostileMarkupLeavesNothingLive) {
  test_support::SettingsSandbox sandbox;
  fs::create_directories(sandbox.prefFolder() + "/temp");
  int sets = 0;
  const auto render = [&](const std::string& markup) {
    const std::string root = sandbox.dir().Path("sets" + std::to_string(++sets));
    const SampleSet set = MakeSampleSet(1, markup);
    const std::string bri = WriteSampleSet(root, set);
    std::unique_ptr<CEPWING> book = OpenLogoVistaBook(kName, bri, sandbox.dir().Path("work"), kCode, kId);
    std::string html, title;
    if (book) book->GetHTML(set.entryPositions.back(), {}, true, 16, title, html);
    return html;
  };
  // The text of a book holds no zero byte.
  hostile::ExpectInert(render, {"#", "<p>#</p>", "<table><tr><td>#</td></tr></table>"}, "", hostile::WithoutNul);
  hostile::ExpectInertStyles(render, {"<span style=\"#\">KeptWord</span>"}, "", hostile::WithoutNul);
}

// A link to another page of the set goes, its text staying, however the
// letters of ".html" are written (a copied disc's names come in either
// case); a link to another file of the data folder becomes its file's
// address.
TEST(CBritanicaArticle, LinksToPagesOfTheSetGoInAnyLetterCase) {
  test_support::SettingsSandbox sandbox;
  const std::string root = sandbox.dir().Path("set");
  const SampleSet set = MakeSampleSet(1, "<p><a href=\"lved.path/x.HTML\">Upper</a> <a href=\"lved.path/y.Html\">Mixed</a> "
                                         "<a href=\"lved.path/doc/z.svg\">Picture</a></p>");
  const std::string bri = WriteSampleSet(root, set);
  std::unique_ptr<CEPWING> book = OpenLogoVistaBook(kName, bri, sandbox.dir().Path("work"), kCode, kId);
  ASSERT_NE(book, nullptr);
  std::string html, title;
  book->GetHTML(set.entryPositions.back(), {}, true, 16, title, html);
  EXPECT_NE(html.find("<p>Upper Mixed <a href=\"file://" + root + "/data/doc/z.svg\">Picture</a></p>"), std::string::npos)
      << html;
}

TEST(CBritanicaArticle, LongArticleWhole) {
  WrittenSet w;
  auto book = w.Open();
  ASSERT_NE(book, nullptr);
  const std::string html = w.Page(*book, w.set.entryPositions[3]);
  EXPECT_NE(html.find(Utf8("\x96\x96\x94\xF6") + "<!-- Vocabrine: END OF BODY -->"), std::string::npos);
}

// Counts the bytes read below the stream's end through a page reader it
// wraps.
class CountingReader : public CFileReader {
 public:
  explicit CountingReader(std::unique_ptr<CFileReader> inner) : inner_(std::move(inner)) {}
  int64_t Tell() override { return inner_->Tell(); }
  void Seek(int64_t position) override { inner_->Seek(position); }
  void Read(void* buffer, int64_t length) override {
    const int64_t at = inner_->Tell(), size = inner_->GetSize();
    if (at >= 0 && at < size) bytes += std::min(length, size - at);
    inner_->Read(buffer, length);
  }
  void Open(const char* path) override { inner_->Open(path); }
  void Close() override { inner_->Close(); }
  int64_t GetSize() override { return inner_->GetSize(); }
  int64_t bytes = 0;

 private:
  std::unique_ptr<CFileReader> inner_;
};

// An HTML book whose text cannot be read has no entry marks, so no article
// has a known end: each article reads as empty and the page stays empty,
// without reading on through the book for every one of them.
TEST(CBritanicaArticle, UnreadableArticlesCostLittle) {
  test_support::SettingsSandbox sandbox;
  const SampleSet set = MakeSampleSet(124);
  const std::string root = sandbox.dir().Path("sets");
  const std::string bri = WriteSampleSet(root, set);
  const std::string text = root + "/BRIHTML2008/H0.DAT";
  fs::resize_file(text, fs::file_size(text) / 2);
  std::unique_ptr<CEPWING> book = OpenLogoVistaBook(kName, bri, sandbox.dir().Path("work"), kCode, kId);
  auto* encyclopedia = dynamic_cast<CBritanica*>(book.get());
  ASSERT_NE(encyclopedia, nullptr);
  auto counting = std::make_unique<CountingReader>(std::move(encyclopedia->htmlBook->pageReader));
  CountingReader* reads = counting.get();
  encyclopedia->htmlBook->pageReader = std::move(counting);
  for (uint32_t entry : set.entryPositions) {
    std::string html, title = "old";
    reads->bytes = 0;
    encyclopedia->GetHTML(entry, {}, true, 16, title, html);
    EXPECT_EQ(html, "");
    EXPECT_EQ(title, "old");
    EXPECT_LE(reads->bytes, 4 * 2048) << entry;
  }
}

// A resolved link names its article by an id of the HTML book's range, which
// stays right whatever comes between: another page, the entry key's
// mapping, the same page again.
TEST(CBritanicaLinks, ResolvedIdsShowTheirArticle) {
  WrittenSet w;
  auto book = w.Open();
  ASSERT_NE(book, nullptr);
  uint32_t item = 7;
  ASSERT_TRUE(book->ResolveLink("00000003", &item));
  EXPECT_EQ(item, kHtmlBookItemBase + w.set.articlePositions[1]);
  const std::string third = Utf8("\x91\xE6\x8E\x4F");  // the article's title
  EXPECT_EQ(w.Page(*book, w.set.entryPositions[0]).find(third), std::string::npos);
  uint32_t key = 0, sub = 9;
  book->GetEntryKey(item, &key, &sub);
  EXPECT_EQ(key, item);
  EXPECT_EQ(sub, 0u);
  EXPECT_NE(w.Page(*book, key).find(third), std::string::npos);
  EXPECT_NE(w.Page(*book, key).find(third), std::string::npos);
  // A link back from that article.
  EXPECT_NE(w.Page(*book, key).find("VRL_00001A2B_00000001"), std::string::npos);
  // The locator as the dispatcher hands it over: encoded bytes decoded.
  EXPECT_TRUE(book->ResolveLink("%30%30000001", &item));
  EXPECT_EQ(item, kHtmlBookItemBase + w.set.articlePositions[0]);
  item = 7;
  EXPECT_FALSE(book->ResolveLink("12345678", &item));
  EXPECT_EQ(item, 7u);
  EXPECT_FALSE(book->ResolveLink(nullptr, &item));
}

TEST(HeadingToIndexWord, SeparatorsByCharacter) {
  auto escape = [](std::string sjis) { return sjis + std::string("\0\x01", 2); };
  const struct {
    std::string heading;
    bool reverse;
    bool ok;
    std::string word;  // UTF-8
  } cases[] = {
      {escape("\x83\x41\x81\x45\x83\x43\x81\x6B\x83\x45\x81\x6C"), false, true, "アイウ"},
      {escape("\x83\x41\x81\x45\x83\x43\x81\x6B\x83\x45\x81\x6C"), true, true, "ウイア"},
      {escape("A\x81\x43" "B\x81\x69" "C\x81\x6A"), false, true, "A"},
      {escape("A\x81\x69" "B\x81\x43" "C\x81\x6A"), false, true, "A"},
      {escape("\x81\x69\x92\x8D\x81\x6A"), false, true, ""},
      // A trail byte 0x81 before "C" or "k" is no "，" or "〔".
      {escape("\x82\x81" "C\x82\x81" "k"), false, true, "ａCａk"},
      // An escape's data are no text: the code point's bytes are passed over.
      {std::string("\x83\x41") + std::string("\0\x32\x81\x43\x41\x00", 6) + escape("\x83\x43"), false, true, "アイ"},
      {std::string("\x83\x41") + std::string("\0\x21\xA1\x21", 4) + escape(""), false, false, "keep"},
      {std::string("\x83\x41"), false, true, "ア"},  // no end escape: up to the buffer's end
  };
  for (const auto& c : cases) {
    std::u16string word = u"keep";
    EXPECT_EQ(HeadingToIndexWord(c.heading.data(), c.heading.size(), word, c.reverse), c.ok) << c.word;
    EXPECT_EQ(word, Utf8ToWide(c.word)) << c.word;
  }
}

TEST(CBritanicaIndexWords, HeadingWordsAndKeywordGroups) {
  WrittenSet w;
  auto book = w.Open();
  ASSERT_NE(book, nullptr);
  const auto& p = w.set.entryPositions;
  IndexWordMap words;
  EBPositionMap positions;
  words = eb_test::CollectedWords(*book, positions, 'f');
  // The book's own word and the heading's word; a heading word equal to an
  // own word lists the position twice; the empty word of （注）.
  EXPECT_EQ(words[Utf8ToWide("ア･イ[ウ]")], std::vector<uint32_t>{p[0]});
  EXPECT_EQ(words[u"アイウ"], std::vector<uint32_t>{p[0]});
  EXPECT_EQ(words[u"百科"], (std::vector<uint32_t>{p[3], p[3]}));
  EXPECT_EQ(words[Utf8ToWide("Ａ")], std::vector<uint32_t>{p[1]});
  EXPECT_EQ(words[u""], std::vector<uint32_t>{p[2]});
  words = eb_test::CollectedWords(*book, positions, 'b');
  EXPECT_EQ(words[u"ウイア"], std::vector<uint32_t>{p[0]});
  EXPECT_EQ(words.count(u"アイウ"), 0u);

  // Keywords: index 0x80 alone; a group that ends short of its count
  // leaves the entry after it to be taken.
  positions.clear();
  positions[5] = {6};
  words = eb_test::CollectedWords(*book, positions, 'k');
  EXPECT_EQ(words, (IndexWordMap{{u"KEY", {p[0], p[1]}}, {u"ONE", {p[2]}}}));
  EXPECT_EQ(positions, (EBPositionMap{{5, {6}}, {p[0], {p[0]}}, {p[1], {p[1]}}, {p[2], {p[2]}}}));

  CSearchResult key;
  key.key = "\x83\x4A\x83\x5E\x83\x4A\x83\x69\x81\x5B\x83\x40";  // カタカナーァ
  book->NormalizeKanaKey(key);
  EXPECT_EQ(key.kanaKey, "\x82\xA9\x82\xBD\x82\xA9\x82\xC8\x81\x5B\x82\x9F");  // かたかなーぁ
}

// The keyword walk ticks once per entry it takes, after it, a group's
// members counted with their head: KEY and ONE, whether the group ends at
// its count or short of it.
TEST(CBritanicaIndexWords, KeywordWalkTicksOncePerEntry) {
  for (uint32_t claimed : {2u, 3u}) {
    WrittenSet w;
    w.set = MakeSampleSet(0, {}, true, claimed);
    w.bri = WriteSampleSet(w.root, w.set);
    auto book = w.Open();
    ASSERT_NE(book, nullptr);
    EBPositionMap positions;
    std::vector<unsigned> ticks;
    const IndexWordMap words = test_support::CollectedWords([&](IndexWordCollector& collector) {
      IndexProgressCallback = [&](unsigned interval) { ticks.push_back(interval); };
      book->CollectIndexWords(collector, positions, 'k');
      IndexProgressCallback = nullptr;
    })['k'];
    EXPECT_EQ(ticks, (std::vector<unsigned>{1000, 1000})) << claimed;
    EXPECT_EQ(words.size(), 2u) << claimed;
  }
}

// Sounds named by a number in the "Sound" folder beside the BRI index.
TEST(CBritanicaSounds, MapLinesAndLinkedFiles) {
  WrittenSet w;
  auto book = w.Open();
  ASSERT_NE(book, nullptr);
  const struct {
    const char* name;
    bool found;
    const char* bytes;
  } cases[] = {
      {"0000000A.wav", true, "RIFF-ten"},  // the map's first line
      {"0000000B.wav", true, "RIFF-eleven"},
      {"0000000C.wav", false, ""},  // the last line, without CR LF
      {"00000001.wav", false, ""},
  };
  for (const auto& c : cases) {
    std::string bytes;
    EXPECT_EQ(FindSound(book->textFilePath, c.name, bytes), c.found) << c.name;
    EXPECT_EQ(bytes, c.bytes) << c.name;
  }
  // A zero or unreadable length gives no sound, and so no empty file.
  EXPECT_TRUE(platform::WriteFileAtomically(w.root + "/BRI2008/Sound/WaveFile.map", "0:0\t1\r\n0:zz\t2\r\n5:3\t3\r\n"));
  std::string bytes;
  EXPECT_FALSE(FindSound(book->textFilePath, "00000001", bytes));
  EXPECT_FALSE(FindSound(book->textFilePath, "00000002", bytes));
  EXPECT_TRUE(FindSound(book->textFilePath, "00000003", bytes));
  EXPECT_EQ(bytes, "ten");
  EXPECT_FALSE(book->MakeLinkedFile(w.sandbox.prefFolder() + "/temp/vrd_" + kCode + "_900000001.wav"));
  EXPECT_FALSE(fs::exists(w.sandbox.prefFolder() + "/temp/vrd_" + std::string(kCode) + "_900000001.wav"));
  // The set's own names only, in the temp folder only.
  fs::create_directories(w.sandbox.dir().Path("elsewhere"));
  test_support::ExpectLinkedFileTable(*book, "_900000003.wav", w.sandbox.dir().Path("elsewhere"));
}

}  // namespace

