/*
 * Runs CVRIDM over small titles written to disk and checks what comes out: folders, headwords,
 * pages, plain text, index words, media files and the content cache. Tests that need archives
 * write them before making the dictionary, because its constructor counts the records once.
 * TestTitle supplies the title operations, ThrowingTitle makes some of them fail, and a bare
 * CVRIDM shows the defaults. An index run builds the content cache before it gathers words, so the
 * cache test compares that file before and after each build. The last test damages the archives in
 * one way per case and repeats the same calls.
 */
#include "readers/idm/idm_dictionary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "common/encoding.h"
#include "common/preferences.h"
#include "dictionary/page_text.h"
#include "index/index_sink.h"
#include "platform/atomic_file.h"
#include "tests/fixtures/le_bytes.h"
#include "tests/support/idm_render_support.h"
#include "tests/support/idm_test_support.h"
#include "tests/support/index_sink_support.h"
#include "tests/support/linked_file_table.h"
#include "tests/support/settings_sandbox.h"

namespace {

namespace fs = std::filesystem;
using fixtures::IdmArchivePlan;
using fixtures::IdmField;
using idm_test::IdmInstall;
using idm_test::kCode;
using idm_test::TestTitle;
using idm_test::WordsOf;

// The folders come from the path text alone, so none of them has to exist. For a grammar archive
// the last path part is cut off and then five characters more: "/G/data/chapter.skn" gives
// "/G/data" and "/G". The second cut goes by length, so "nodata", which has no slash, leaves "n",
// while "abc" and "/a" are shorter than five and stay whole.
TEST(CVRIDM, FoldersByType) {
  const struct {
    uint32_t type;
    const char* source;
    const char* dataFolder;
    const char* sourceFolder;
    const char* entryArchive;
  } cases[] = {
      {10, "/d/oald8.data", "/d/oald8.data", "/d/oald8.data", "/d/oald8.data/fs.skn/files.skn"},
      {9, "/T", "/T/data", "/T/data", "/T/data/entry/files.skn"},
      {0, "/T", "/T/data", "/T", "/T/data/entry/files.skn"},
      {4, "/L", "/L/ldoce5.data", "/L", "/L/ldoce5.data/fs.skn/files.skn"},
      {12, "/G/data/chapter.skn", "/G/data", "/G", "/G/data/chapter.skn/files.skn"},
      {11, "nodata", "nodata", "n", "nodata/a_z.skn/files.skn"},
      {13, "abc", "abc", "abc", "abc/glossary.skn/files.skn"},
      {13, "/a/bcdefgh", "/a", "/a", "/a/glossary.skn/files.skn"},
  };
  for (const auto& c : cases) {
    CVRIDM dic(c.type, "T", c.source, kCode, 1, "");
    EXPECT_EQ(dic.dataFolder, c.dataFolder) << c.source;
    EXPECT_EQ(dic.sourceFolder, c.sourceFolder) << c.source;
    EXPECT_EQ(dic.EntryArchive(), c.entryArchive) << c.source;
    EXPECT_EQ(dic.GetItemCount(), 0u);  // nothing there
    // A missing archive is not a malformed one: CountRecords gives 0 for both, but sets
    // configMalformed_ only for the second.
    EXPECT_TRUE(dic.IsUsable());
    EXPECT_EQ(dic.navigationMode, kNavigateByNumber);
    EXPECT_TRUE(dic.SupportsKeywordIndex());
  }
  // The entry archive follows the fields when they change.
  CVRIDM dic(0, "T", "/T", kCode, 1, "");
  EXPECT_EQ(dic.EntryArchive(), "/T/data/entry/files.skn");
  // EntryArchive keeps the path it made together with the folder and type it was made of. Changing
  // one of the two at a time shows that either change alone makes it build the path again.
  dic.dataFolder = "/U/data";
  EXPECT_EQ(dic.EntryArchive(), "/U/data/entry/files.skn");
  // The new type changes the archive part only. The data folder stays "/U/data", because the
  // type's data subfolder is added in the constructor and not here.
  dic.idmType = 4;
  EXPECT_EQ(dic.EntryArchive(), "/U/data/fs.skn/files.skn");
}

// The plain text is that of the entry and mode asked for, whatever page
// was shown just before it.
TEST(CVRIDM, PlainTextOfTheEntryAndModeAskedForAfterAPage) {
  IdmInstall install;
  fixtures::WriteSampleIdmTitle(install.root());
  auto dic = install.Make();
  const struct {
    uint32_t shown;
    bool shownPlain;
    uint32_t asked;
    bool askedPlain;
    std::u16string holds, lacks;
  } cases[] = {
      {0, false, 0, false, u"round fruit with red or green skin[音声]", u"long curved"},
      {0, false, 1, false, u"a long curved fruit", u"round fruit"},
      {0, false, 0, true, u"round fruit with red or green skin", u"[音声]"},
      {0, true, 0, false, u"green skin[音声]", u"long curved"},
  };
  // The first row may be served from the page GetHTML kept. The second differs in entry and the
  // last two in mode, so each of those has to be rendered again.
  for (const auto& c : cases) {
    std::string title, html;
    dic->plainTextMode = c.shownPlain;
    dic->GetHTML(c.shown, {}, false, 16, title, html);
    // The kept page carries the mode it was written in, so the flag has to change after GetHTML
    // and before GetPlainText for the two modes to differ.
    dic->plainTextMode = c.askedPlain;
    std::u16string plain;
    dic->GetPlainText(c.asked, plain);
    dic->plainTextMode = false;
    EXPECT_NE(plain.find(c.holds), std::u16string::npos) << c.shown << c.asked << WideToUtf8(plain);
    EXPECT_EQ(plain.find(c.lacks), std::u16string::npos) << c.shown << c.asked << WideToUtf8(plain);
  }
}

TEST(CVRIDM, HeadwordsPagesAndDefaults) {
  IdmInstall install;
  fixtures::WriteSampleIdmTitle(install.root());
  auto dic = install.Make();
  ASSERT_EQ(dic->GetItemCount(), 4u);
  std::string headword;
  dic->GetUTF8HeadWord(1, headword);
  EXPECT_EQ(headword, "banana");  // TEXTTITLE for type 10
  // Four records are numbered 0 to 3, so 4 is the first number past the end. The output starts as
  // the error text and keeps it when no value is read.
  dic->GetUTF8HeadWord(4, headword);
  EXPECT_EQ(headword, idm_test::kHeadwordError);

  std::string title = "t", html = "<p>before</p>";
  // The page is appended to html, whereas the title is replaced; the text already in both shows
  // the difference.
  dic->GetHTML(0, {}, true, 16, title, html);
  EXPECT_EQ(title, "apple");
  EXPECT_TRUE(html.starts_with("<p>before</p><b class=\"hw\">apple</b> <i>noun</i><dl><dd>"));
  // A media link is named by "vrd_", the dictionary code, the two marker characters and the name
  // in the archive. MakeLinkedFile takes the same form of name later.
  EXPECT_NE(html.find("vrd_" + std::string(kCode) + "_Aapple.mp3"), std::string::npos) << html;
  EXPECT_TRUE(html.ends_with(std::string(kEndOfBodyMarker) +
                             "<div align=\"right\"><p><span style=\"font-size: x-small;\">OALD8"
                             "</span></p></div>"))
      << html;
  // The panel follows the body; the list is closed before it.
  EXPECT_NE(html.find("</dl><p>Apples keep.</p><!--"), std::string::npos) << html;

  // Plain-text mode: the title is left alone, no media.
  dic->plainTextMode = true;
  title = "kept";
  html.clear();
  // In this mode the headword is not read and the title is not escaped either, so the caller's
  // string comes back as it was.
  dic->GetHTML(0, {}, false, 16, title, html);
  EXPECT_EQ(title, "kept");
  EXPECT_EQ(html.find("vrd_"), std::string::npos);
  dic->plainTextMode = false;
  std::u16string plain;
  // The page kept last is entry 0 in plain-text mode, so this call renders entry 1 afresh in
  // normal mode. The footer is part of that page, but its text leaves it out.
  dic->GetPlainText(1, plain);
  EXPECT_NE(plain.find(u"a long curved fruit"), std::u16string::npos) << WideToUtf8(plain);
  EXPECT_EQ(plain.find(u"OALD8"), std::u16string::npos);

  // A record that cannot be read writes nothing, not even the footer.
  title = "t";
  html = "x";
  // The title gets the error text before the entry is read. The missing value then ends the page
  // before the footer is appended.
  dic->GetHTML(9, {}, false, 16, title, html);
  EXPECT_EQ(html, "x");
  EXPECT_EQ(title, idm_test::kHeadwordError);

  // The base class: the title is the headword, entries are empty, no media.
  CVRIDM base(10, "T", fixtures::IdmTitleTreeOf(install.root(), 10).source, kCode, 1, install.work());
  base.GetUTF8HeadWord(2, headword);
  EXPECT_EQ(headword, "cherry");
  html.clear();
  // An XMLToHTML that writes nothing still counts as success, so the footer follows and the page
  // begins with its marker. An unreadable record, in contrast, gets no footer.
  base.GetHTML(0, {}, false, 16, title, html);
  EXPECT_TRUE(html.starts_with(kEndOfBodyMarker)) << html;
  std::vector<std::string> words = {"kept"};
  // The word put in beforehand shows that the base operation neither adds words nor clears the
  // list.
  base.GetIndexWords("a title", words);
  EXPECT_EQ(words, std::vector<std::string>{"kept"});
  std::string archive = "kept";
  // The base media table is empty, so no row matches and the folder string is not touched.
  EXPECT_FALSE(base.GetMediaArchive("_A", archive));
  EXPECT_EQ(archive, "kept");
}

TEST(CVRIDM, SampleEntriesInTheThreeModes) {
  IdmInstall install;
  fixtures::WriteSampleIdmTitle(install.root());
  auto dic = install.Make();
  // These marks surround keyword and headword text in index-marker mode. GetKeyWordList harvests
  // marked texts from the rendered page, so text without marks gives no index words.
  const std::string key = idm_test::kKeyOpen, endKey = idm_test::kKeyClose;
  const std::string inf = idm_test::kInfOpen, endInf = idm_test::kInfClose;
  // The rows fix these rules: a panel moves behind the body and is missing from index-marker
  // output, neighbouring definitions share one list, a link with a script address keeps its label
  // but gets no anchor, and an unknown element keeps its text while hsrch loses it.
  idm_test::ExpectGolden(
      [&](std::string_view xml, IdmMode mode) { return idm_test::RenderTitle(*dic, xml, mode); },
      {
          {"<entry><hw>a</hw><kw>k</kw></entry>", "<b class=\"hw\">a</b><b>k</b>", std::nullopt,
           "<b class=\"hw\">" + inf + "a" + endInf + "</b><b>" + key + "k" + endKey + "</b>"},
          {"<panel>p</panel>body", "body<p>p</p>", std::nullopt, "body"},
          {"<def>one</def><def>two</def>", "<dl><dd>one</dd><dd>two</dd></dl>"},
          {"<link href=\"https://x.org/\"/><link href=\"javascript:x\"/>",
           "<a href=\"https://x.org/\">[web]</a>[web]"},
          {"<x-anything>t</x-anything><hsrch>hidden</hsrch>v", "tv"},
      });
}

// A title whose operations throw the integers real titles throw.
class ThrowingTitle : public TestTitle {
 public:
  using TestTitle::TestTitle;
  void GetIndexWords(std::string_view title, std::vector<std::string>& words) override {
    // Thrown before the inherited operation runs, so this record adds no title words at all.
    if (title.find("banana") != std::string_view::npos) throw 3;
    TestTitle::GetIndexWords(title, words);
  }
  void TitleToHeadWord(std::string_view title, std::string& headWord) override {
    if (title == "cherry") {
      // Written before the throw to show that a half-made headword is dropped: ShownHeadWord works
      // on a string of its own and hands it over only on success.
      headWord = "half";
      throw 6;
    }
    TestTitle::TitleToHeadWord(title, headWord);
  }
  void XMLToHTML(std::string_view xml, std::string& html) override {
    if (xml.find("damson") != std::string_view::npos) {
      // Leaves output behind on purpose. WritePageBody has to cut html back to the length it had
      // before the call.
      html += "half written";
      // An integer is not a std::exception, so Guard has to catch everything for this to stay
      // inside.
      throw 100;
    }
    TestTitle::XMLToHTML(xml, html);
  }
};

TEST(CVRIDM, WhatTitlesThrowStaysInside) {
  IdmInstall install;
  fixtures::WriteSampleIdmTitle(install.root());
  auto dic = install.Make<ThrowingTitle>();
  std::string headword;
  dic->GetUTF8HeadWord(2, headword);
  EXPECT_EQ(headword, idm_test::kHeadwordError);
  std::string title, html = "page";
  dic->GetHTML(3, {}, false, 16, title, html);
  EXPECT_EQ(html, "page");
  IndexWordMap forward, keywords;
  idm_test::HeadWords(*dic, forward);
  // Banana is missing because GetIndexWords threw for it. Cherry is present, since
  // TitleToHeadWord, which throws for it, has no part in indexing.
  EXPECT_EQ(WordsOf(forward), (std::set<std::string>{"apple", "cherry", "damson"}));
  idm_test::KeyWords(*dic, forward, keywords);
  // FlagScope clears the mode when the pass ends. Left set, it would make later pages render with
  // index marks.
  EXPECT_FALSE(dic->indexMarkerMode);
  EXPECT_EQ(WordsOf(keywords), (std::set<std::string>{"red", "green", "banana/plantain", "banana",
                                                    "plantain", "ripe banana/plantain", "ripe",
                                                    "stone fruit", "stone", "fruit"}));
  // The keyword pass adds derived words to the forward words, which is where "apple tree" comes
  // from.
  EXPECT_EQ(WordsOf(forward), (std::set<std::string>{"apple", "apple tree", "cherry", "damson"}));
  // Records whose operations throw are skipped and do not fail the run.
  EXPECT_TRUE(MakeIndexNow(*dic, install.index()));
}

// The words the index run hands over, kind by kind: repeated words (in one
// record and across records, head words and derived words of one word),
// accents, katakana, an empty title and an empty keyword, and a long word.
TEST(CVRIDM, IndexWordsOfEachKind) {
  IdmInstall install;
  const std::string long300(300, 'w');
  fixtures::WriteIdmEntryArchive(
      install.EntryArchive(), "TITLE",
      {{"<hw>caf\xC3\xA9, Caf\xC3\xA9</hw>",
        "<entry><kw>Caf\xC3\xA9</kw><kw>caf\xC3\xA9</kw><drv>caf\xC3\xA9 au lait</drv></entry>"},
       {"<hw>\xE3\x83\xB4\xE3\x82\xA1\xE3\x82\xA4\xE3\x82\xAA\xE3\x83\xAA\xE3\x83\xB3</hw>",
        "<entry><kw>take off</kw></entry>"},
       {"<hw>caf\xC3\xA9</hw>", "<entry><kw>caf\xC3\xA9</kw><drv>caf\xC3\xA9</drv></entry>"},
       {"<hw></hw>", "<entry><kw>(sth)</kw></entry>"},
       {"<hw>" + long300 + "</hw>", "<entry><kw>" + long300 + "</kw></entry>"}},
      64);
  // Made after the archive is written, because the record count that bounds both index passes is
  // taken in the constructor.
  auto dic = install.Make();
  test_support::RecordingSink sink;
  ASSERT_TRUE(dic->MakeIndex(sink, {}));
  const std::u16string longWide(300, u'w');
  // Case is kept, so the two spellings in record 0 are separate words. Record 2 stands twice under
  // one word, once for its title and once for its derived word: the same word from both passes is
  // not merged. The empty title of record 3 adds nothing.
  EXPECT_EQ(sink.words['f'], (IndexWordMap{{u"Caf\u00E9", {0}},
                                           {u"caf\u00E9", {0, 2, 2}},
                                           {u"caf\u00E9 au lait", {0}},
                                           {longWide, {4}},
                                           {u"\u30F4\u30A1\u30A4\u30AA\u30EA\u30F3", {1}}}));
  // Each forward word is reversed character by character and keeps its record list, the repeated 2
  // included.
  EXPECT_EQ(sink.words['b'], (IndexWordMap{{u"tial ua \u00E9fac", {0}},
                                           {longWide, {4}},
                                           {u"\u00E9faC", {0}},
                                           {u"\u00E9fac", {0, 2, 2}},
                                           {u"\u30F3\u30EA\u30AA\u30A4\u30A1\u30F4", {1}}}));
  EXPECT_EQ(sink.words['k'], (IndexWordMap{{u"", {3}},
                                           {u"Caf\u00E9", {0}},
                                           {u"caf\u00E9", {0, 2}},
                                           {u"off", {1}},
                                           {u"sth", {3}},
                                           {u"take", {1}},
                                           {u"take off", {1}},
                                           {longWide, {4}}}));
}

// The temp media table through the base operation: a sound and a picture
// of the title's archives are its names.
TEST(CVRIDM, LinkedFileTable) {
  test_support::SettingsSandbox sandbox;
  fs::create_directories(GetPreferencePathUtf8(kPrefTemp));
  fs::create_directories(sandbox.Path("elsewhere"));
  IdmInstall install;
  fixtures::WriteSampleIdmTitle(install.root());
  auto dic = install.Make();
  for (const char* name : {"_Aapple.mp3", "_Iapple.png"}) {
    // Names the media in failures reported from inside the shared helper, which runs once for
    // each.
    SCOPED_TRACE(name);
    test_support::ExpectLinkedFileTable(*dic, name, sandbox.Path("elsewhere"));
  }
}

TEST(CVRIDM, MediaFilesOnlyInTheTempFolderUnderSafeNames) {
  test_support::SettingsSandbox sandbox;
  const std::string temp = GetPreferencePathUtf8(kPrefTemp);
  fs::create_directories(temp);
  IdmInstall install;
  fixtures::WriteSampleIdmTitle(install.root());
  // A second record named "apple.mp3" in the sound archive: the first wins.
  auto dic = install.Make();
  // In "_Aapple.mp3" the mark "_A" chooses the sound archive, and key and extension joined again,
  // "apple.mp3", are the name looked up there. "_I" chooses the pictures.
  const std::string prefix = temp + "/vrd_" + kCode;
  // A file that cannot be opened reads as an empty string, so a missing media file shows up as a
  // failed comparison.
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  dic->MakeLinkedFile(prefix + "_Aapple.mp3");
  EXPECT_EQ(read(prefix + "_Aapple.mp3"), "ID3 apple sound");
  dic->MakeLinkedFile(prefix + "_Iapple.png");
  EXPECT_EQ(read(prefix + "_Iapple.png"), std::string("\x89PNG apple", 10));
  // Written once: an existing file stays as it is; deleted, it is made again.
  { std::ofstream(prefix + "_Aapple.mp3", std::ios::binary) << "changed"; }
  dic->MakeLinkedFile(prefix + "_Aapple.mp3");
  EXPECT_EQ(read(prefix + "_Aapple.mp3"), "changed");
  fs::remove(prefix + "_Aapple.mp3");
  // Deleting the file is what brings the archive's bytes back; the call before it left the changed
  // text alone.
  dic->MakeLinkedFile(prefix + "_Aapple.mp3");
  EXPECT_EQ(read(prefix + "_Aapple.mp3"), "ID3 apple sound");
  // The code twice: what follows the first is the media's name, and no
  // media is named so (the page that links it would mean that one).
  dic->MakeLinkedFile(prefix + "_A" + kCode + "_Aother.mp3");
  EXPECT_FALSE(fs::exists(prefix + "_A" + kCode + "_Aother.mp3"));
  const std::string never[] = {
      prefix,                                     // ends right after the code
      prefix + "_",                               // inside the marker
      prefix + "_Zapple.mp3",                     // no archive of that marker
      prefix + "_Amissing.mp3",                   // not listed
      prefix + "_A..mp3",                         // not a safe name
      install.dir().Path("vrd_") + kCode + "_Aapple.mp3",  // outside the temp folder
      temp + "/vrd_FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF_Aapple.mp3",  // not this dictionary's
  };
  for (const std::string& path : never) {
    dic->MakeLinkedFile(path);
    EXPECT_FALSE(fs::exists(path)) << path;
  }
  // Nothing but the files made is left in the temp folder.
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(temp)) {
    EXPECT_TRUE(e.path().filename().string().starts_with("vrd_")) << e.path();
    ++files;
  }
  // The sound and the picture. The count also catches a stray file whose name begins with "vrd_"
  // and so passes the check in the loop.
  EXPECT_EQ(files, 2u);
}

TEST(CVRIDM, ContentCacheReplacedWholeOrKept) {
  IdmInstall install;
  const fixtures::IdmTitleTree tree = fixtures::WriteSampleIdmTitle(install.root());
  auto dic = install.Make();
  const std::string ubdf = install.work() + "/ubdf";
  // The index run is what writes the cache here, since MakeIndex builds it before it gathers
  // words.
  ASSERT_TRUE(MakeIndexNow(*dic, install.index()));
  const std::string good = install.dir().Read("work/ubdf");
  std::string stream;
  for (const std::string& e : fixtures::SampleIdmEntries()) stream += e + std::string(1, '\0');
  // Each entry is followed by a zero byte in the value stream. Only the sizes are compared,
  // because the cached bytes are masked with a character of the code.
  ASSERT_EQ(good.size(), stream.size());

  // A write failing at any call keeps the old cache and fails the run.
  for (uint64_t failAt = 0; failAt < 3; ++failAt) {
    // Put back in each round, so that every failed build has a known old cache to leave in place.
    install.dir().Write("work/ubdf", "old cache");
    uint64_t writes = 0;
    // The counter starts at 0 in each round, so exactly one call fails: the first, then the
    // second, then the third.
    platform::g_atomic_write_fault = [&](uint64_t) { return writes++ == failAt; };
    EXPECT_FALSE(dic->BuildContentCache()) << failAt;
    // The hook is global and refers to variables that end with this round, so it has to be gone
    // before the next write.
    platform::g_atomic_write_fault = nullptr;
    EXPECT_EQ(install.dir().Read("work/ubdf"), "old cache") << failAt;
  }
  // A second run replaces the cache; it does not append.
  ASSERT_TRUE(dic->BuildContentCache());
  EXPECT_EQ(install.dir().Read("work/ubdf"), good);
  ASSERT_TRUE(dic->BuildContentCache());
  EXPECT_EQ(install.dir().Read("work/ubdf"), good);

  // A damaged block keeps the old cache and fails MakeIndex.
  const std::string tda = tree.entryArchive + "/CONTENT.tda";
  // The test folder's Read and Write take paths relative to its root, while the tree gives whole
  // paths.
  std::string bytes = install.dir().Read(fs::relative(tda, install.dir().path()).string());
  // XOR with a nonzero value is certain to change the byte, whatever the compressed data holds
  // there.
  bytes[bytes.size() / 2] ^= 0x55;
  bytes[bytes.size() / 2 + 1] ^= 0x55;
  install.dir().Write(fs::relative(tda, install.dir().path()).string(), bytes);
  EXPECT_FALSE(MakeIndexNow(*dic, install.index()));
  EXPECT_EQ(install.dir().Read("work/ubdf"), good);
  // Without a block table the values are plain: a stale cache goes.
  fs::remove(tda + ".tdz");
  EXPECT_TRUE(dic->BuildContentCache());
  EXPECT_FALSE(fs::exists(ubdf));

  // An empty table gives an empty cache; a table's short tail is ignored.
  install.dir().Write(fs::relative(tda + ".tdz", install.dir().path()).string(), "");
  // No blocks means nothing is inflated, so the damaged value file does not matter. The commit
  // still replaces the cache, with an empty file.
  EXPECT_TRUE(dic->BuildContentCache());
  EXPECT_TRUE(fs::exists(ubdf));
  EXPECT_EQ(fs::file_size(ubdf), 0u);
  const std::string block = fixtures::ZlibCompress("abc");
  install.dir().Write(fs::relative(tda, install.dir().path()).string(), block);
  std::string table;
  // A table entry is two 32-bit numbers, the inflated size and then the stored size. With the
  // three bytes added below, the table has 11 bytes: one entry of 8 and a tail too short for
  // another.
  fixtures::PutU32(table, 3);
  fixtures::PutU32(table, static_cast<uint32_t>(block.size()));
  table += "\x01\x02\x03";
  install.dir().Write(fs::relative(tda + ".tdz", install.dir().path()).string(), table);
  EXPECT_TRUE(dic->BuildContentCache());
  EXPECT_EQ(fs::file_size(ubdf), 3u);
  // A block that inflates to other than its stated size is bad.
  table.clear();
  fixtures::PutU32(table, 4);
  fixtures::PutU32(table, static_cast<uint32_t>(block.size()));
  install.dir().Write(fs::relative(tda + ".tdz", install.dir().path()).string(), table);
  // The block inflates to 3 bytes but the table states 4. The build stops without a commit, so the
  // 3-byte cache from the step before remains.
  EXPECT_FALSE(dic->BuildContentCache());
  EXPECT_EQ(fs::file_size(ubdf), 3u);
}

// Damaged archives: each is opened, listed, rendered and indexed; nothing
// may crash or read out of bounds (the sanitizer run checks), and the
// values that can be read are the right ones.
TEST(CVRIDM, DamagedArchives) {
  using Damage = std::function<void(IdmInstall&, const std::string& archive)>;
  auto write = [](IdmInstall& in, const std::string& path, const std::string& bytes) {
    in.dir().Write(fs::relative(path, in.dir().path()).string(), bytes);
  };
  auto read = [](IdmInstall& in, const std::string& path) {
    return in.dir().Read(fs::relative(path, in.dir().path()).string());
  };
  // Overwrites up to four bytes, lowest first, and stops at the end of the file, so a patch does
  // not change the file's length.
  auto patch = [&](IdmInstall& in, const std::string& path, size_t at, uint32_t v) {
    std::string b = read(in, path);
    for (int i = 0; i < 4 && at + i < b.size(); ++i) b[at + i] = static_cast<char>(v >> (8 * i));
    write(in, path, b);
  };
  const struct {
    const char* what;
    Damage damage;
    bool usable;
    uint32_t count;
    // False leaves the result of the index run unchecked; it does not say that the run has to
    // fail.
    bool indexes = false;  // MakeIndex succeeds: the bad records are skipped
  } cases[] = {
      {"record table cut inside a record",
       [&](IdmInstall& in, const std::string& a) {
         // Records are 12 bytes long, so these 29 bytes hold two whole records and five bytes of a
         // third, which is not counted.
         write(in, a + "/files.dat", read(in, a + "/files.dat").substr(0, 12 * 2 + 5));
       },
       true, 2},
      {"offsets past the end",
       [&](IdmInstall& in, const std::string& a) {
         // Bytes 8 to 11 of a record are patched, here in records 0 and 1. The count comes from
         // the table's length and stays 4.
         patch(in, a + "/files.dat", 8, 0xFFFFFF00);
         patch(in, a + "/files.dat", 12 + 8, 0x7FFFFFFF);
       },
       true, 4, true},
      {"an end below its start",
       [&](IdmInstall& in, const std::string& a) { patch(in, a + "/files.dat", 12 * 2 + 8, 5); }, true, 4, true},
      {"huge block sizes",
       [&](IdmInstall& in, const std::string& a) {
         // With 8 bytes to an entry, offset 0 is the first block's inflated size and offset 12 the
         // second block's stored size.
         patch(in, a + "/CONTENT.tda.tdz", 0, 0xFFFFFFFF);
         patch(in, a + "/CONTENT.tda.tdz", 12, 0xFFFFFFF0);
       },
       true, 4},
      {"blocks past the value file",
       [&](IdmInstall& in, const std::string& a) {
         write(in, a + "/CONTENT.tda", read(in, a + "/CONTENT.tda").substr(0, 100));
       },
       true, 4},
      {"garbage blocks",
       [&](IdmInstall& in, const std::string& a) { write(in, a + "/CONTENT.tda", std::string(4000, 'Z')); },
       true, 4},
      {"block table cut inside an entry",
       [&](IdmInstall& in, const std::string& a) {
         // Thirteen bytes are one whole entry and five bytes of the next.
         write(in, a + "/CONTENT.tda.tdz", read(in, a + "/CONTENT.tda.tdz").substr(0, 13));
       },
       true, 4},
      {"no record table", [&](IdmInstall&, const std::string& a) { fs::remove(a + "/files.dat"); }, true, 0},
      {"no value files",
       [&](IdmInstall&, const std::string& a) {
         // Counting needs the configuration and the record table but no value file, so four
         // records are still reported.
         fs::remove(a + "/CONTENT.tda");
         fs::remove(a + "/TEXTTITLE.tda");
       },
       true, 4},
      {"record size 0",
       [&](IdmInstall& in, const std::string& a) {
         // Without offset fields a record has no length to divide the table by. The title has no
         // records, yet it remains usable.
         write(in, a + "/config.cft", "[DAT]\n$TITLE DATA\n$CONTENT DATA\n");
       },
       true, 0},
      {"malformed configuration",
       [&](IdmInstall& in, const std::string& a) {
         // The one case that makes the object unusable. MakeIndex then refuses at once, before it
         // touches the cache.
         write(in, a + "/config.cft", "[DAT]\n$TITLE DATA\n$TITLE,OFFSET LONG\n");
       },
       false, 0},
      {"names file cut and media blocks damaged",
       [&](IdmInstall& in, const std::string&) {
         const std::string media = fixtures::IdmTitleTreeOf(in.root(), 10).source + "/us_pron.skn/files.skn";
         // A beginning of "apple.mp3" without its closing zero byte. The entry archive is left
         // whole, so the count does not change.
         write(in, media + "/NAME.tda", "apple.m");
         patch(in, media + "/CONTENT.tda.tdz", 0, 0x10000);
       },
       true, 4},
  };
  test_support::SettingsSandbox sandbox;
  const std::string temp = GetPreferencePathUtf8(kPrefTemp);
  fs::create_directories(temp);
  for (const auto& c : cases) {
    IdmInstall install;
    const fixtures::IdmTitleTree tree = fixtures::WriteSampleIdmTitle(install.root());
    // Done before the dictionary is made, because the constructor already reads the configuration
    // and counts the records.
    c.damage(install, tree.entryArchive);
    auto dic = install.Make();
    EXPECT_EQ(dic->IsUsable(), c.usable) << c.what;
    EXPECT_EQ(dic->GetItemCount(), c.count) << c.what;
    // Goes on past the four records of the sample, so numbers 4 and 5 are out of range in every
    // case.
    for (uint32_t n = 0; n < 6; ++n) {
      std::string headword, title, html;
      dic->GetUTF8HeadWord(n, headword);
      dic->GetHTML(n, {}, false, 16, title, html);
      std::u16string plain;
      // Served from the page GetHTML has just written. A page that failed is kept too, as an empty
      // one, so the record is not read again.
      dic->GetPlainText(n, plain);
    }
    for (const char* media : {"_Aapple.mp3", "_Iapple.png", "_Aother.mp3"}) {
      dic->MakeLinkedFile(temp + "/vrd_" + kCode + media);
    }
    const bool indexed = MakeIndexNow(*dic, install.index());
    if (c.indexes) {
      EXPECT_TRUE(indexed) << c.what;
    }
    EXPECT_FALSE(dic->indexMarkerMode) << c.what;
    std::error_code ec;
    // The temp folder is shared by all cases and an existing media file is not written again, so
    // files left here would hide what the next case does.
    for (const auto& e : fs::directory_iterator(temp, ec)) fs::remove(e.path(), ec);
  }
}

}  // namespace
