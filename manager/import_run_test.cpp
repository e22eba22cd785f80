/*
 * Runs imports against real files in temporary folders and checks what lands on disk and in the
 * dictionary list. ShelfHost passes registrations on to a DictionaryShelf and records the steps
 * shown, so a test can tell which path RunImport took. ImportRunTest gives its tests a fresh
 * sandbox, shelf and host; Request fills in a request, while Open and Headwords read a registered
 * dictionary back through the factory. One test carries an import on through the index run and the
 * search engine. The first two tests need no shelf: they check the source helpers and the rules
 * for adding an existing text dictionary.
 */
#include "manager/import_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "common/encoding.h"
#include "dictionary/dictionary_registry.h"
#include "manager/index_run.h"
#include "manager/user_dic_commands.h"
#include "search/search_engine.h"
#include "tests/fixtures/sjis_text.h"
#include "tests/fixtures/user_dic_fixture.h"
#include "tests/support/settings_sandbox.h"
#include "userdic/binary_dic.h"
#include "userdic/text_dic_format.h"

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using fixtures::ToSjis;

// The folder name is compared exactly, so lower case, a longer name and a trailing slash are all
// refused.
TEST(ImportSources, FoldersFilesAndSizes) {
  for (const auto& [folder, accepted] : std::vector<std::pair<std::string, bool>>{
           {"/media/cd/DATA", true}, {"DATA", true}, {"c:DATA", true}, {"/media/cd/data", false},
           {"/media/cd/DATA2", false}, {"/media/cd/DATA/", false}, {"/DATA/x", false}}) {
    EXPECT_EQ(IsJammingDataFolder(folder), accepted) << folder;
  }

  fixtures::ScopedTempDir dir("vr_jamsrc");
  dir.Write("DATA/b.txt", "12345");
  dir.Write("DATA/A.TXT", "123");
  dir.Write("DATA/c.text", "1234567");
  dir.Write("DATA/sub.txt/inner.txt", "1");  // a folder named like a file
  dir.Write("DATA/sub/d.txt", "1");          // subfolders are not searched
  const std::string data = dir.Path("DATA");
  EXPECT_EQ(ListJammingFiles(data), (Strings{data + "/A.TXT", data + "/b.txt"}));
  // 5 bytes of b.txt and 3 of A.TXT; the 7 bytes of c.text and the files in the two subfolders
  // stay out of the sum.
  EXPECT_EQ(MeasureImportSource(ImportSourceKind::kJamming, data), 8u);
  // A missing folder lists no files and so measures 0, while a missing single file below measures
  // UINT64_MAX.
  EXPECT_EQ(MeasureImportSource(ImportSourceKind::kJamming, dir.Path("none")), 0u);
  EXPECT_EQ(MeasureImportSource(ImportSourceKind::kEijiro, data + "/c.text"), 7u);
  EXPECT_EQ(MeasureImportSource(ImportSourceKind::kTabSeparated, dir.Path("missing")), UINT64_MAX);

  EXPECT_EQ(TabSeparatedEncoding(0), Cp932);
  EXPECT_EQ(TabSeparatedEncoding(1), Cp1252);
  EXPECT_EQ(TabSeparatedEncoding(2), Utf8);
}

TEST(UserDicCommands, HtmlNamesAndTheFilesThatMayBeAdded) {
  // The extension is compared with its letter case, so "dic.HTML" gains a second one instead of
  // being taken as it is.
  const std::vector<std::pair<std::string, std::string>> names = {
      {"/home/u/dic", "/home/u/dic.html"},
      {"/home/u/dic.html", "/home/u/dic.html"},
      {"/home/u/dic.HTML", "/home/u/dic.HTML.html"},
      {"/home/u/dic.htm", "/home/u/dic.htm.html"},
      {"/home/u.v/dic", "/home/u.v/dic.html"},  // a dot of a folder does not count
  };
  for (const auto& [in, out] : names) EXPECT_EQ(WithHtmlExtension(in), out);

  fixtures::ScopedTempDir dir("vr_addud");
  const std::string id = "00112233445566778899AABBCCDDEEFF";
  const std::string file = fixtures::TextDicFileBytes("私の辞書", id, {});
  UserDicToAdd ok = CheckUserDicToAdd(dir.Write("ok.html", file));
  EXPECT_EQ(ok.verdict, UserDicToAdd::Verdict::kOk);
  EXPECT_EQ(ok.id, id);
  EXPECT_EQ(ok.title, "私の辞書");
  // An empty title is replaced by a placeholder, so the list never gets a blank name from this
  // check.
  EXPECT_EQ(CheckUserDicToAdd(dir.Write("untitled.html", fixtures::TextDicFileBytes("", id, {}))).title,
            "名称未設定");
  EXPECT_EQ(CheckUserDicToAdd(dir.Write("plain.html", "<html></html>")).verdict,
            UserDicToAdd::Verdict::kNotTextDic);
  EXPECT_EQ(CheckUserDicToAdd(dir.Path("missing.html")).verdict, UserDicToAdd::Verdict::kNotTextDic);
  // The limit is 10,240,000 bytes exactly.
  std::string big = file;
  // Spaces after the end of the document leave it a valid dictionary, so size is the one thing
  // that differs between this file and the next.
  big.resize(kTextDicSizeLimit, ' ');
  EXPECT_EQ(CheckUserDicToAdd(dir.Write("limit.html", big)).verdict, UserDicToAdd::Verdict::kOk);
  // One byte past the limit is enough to change the verdict.
  big.push_back(' ');
  EXPECT_EQ(CheckUserDicToAdd(dir.Write("over.html", big)).verdict, UserDicToAdd::Verdict::kTooLarge);
  // Not a text user dictionary and too large: the first verdict wins.
  EXPECT_EQ(CheckUserDicToAdd(dir.Write("both.html", std::string(kTextDicSizeLimit + 1, ' '))).verdict,
            UserDicToAdd::Verdict::kNotTextDic);
}

// The run's host over a shelf of the built-in formats.
class ShelfHost : public ImportRunHost {
 public:
  explicit ShelfHost(DictionaryShelf& shelf) : shelf_(shelf) {}
  void ShowStep(const std::u16string& text) override { steps.push_back(WideToUtf8(text)); }
  AddResult Register(const std::u16string& title, const std::string& formatName, const std::string& path,
                     const std::optional<std::string>& code) override {
    // The progress object is local, and of what the shelf returns only the result is passed on,
    // which RunImport maps to its outcome.
    ShelfProgress progress;
    return shelf_.AddDictionaryToList(title, formatName, path, path, code, false, progress).result;
  }
  Strings steps;

 private:
  DictionaryShelf& shelf_;
};

// Tests that need other formats than the built-in ones cannot use this fixture, since its shelf is
// built with the default table.
class ImportRunTest : public ::testing::Test {
 protected:
  // Loaded before the test body runs, so that registrations go into a list read from the sandbox's
  // own settings.
  void SetUp() override { shelf_.Load(); }
  ImportRequest Request(ImportSourceKind kind, const std::string& source, bool binary, const std::string& target) {
    ImportRequest r;
    r.name = u"取り込み";
    r.sourceKind = kind;
    r.sourcePath = source;
    r.binaryTarget = binary;
    r.targetPath = target;
    return r;
  }
  std::string Folder(const std::string& name) {
    fs::create_directories(sandbox_.Path(name));
    return sandbox_.Path(name);
  }
  // Built from the fields of the list entry alone, so a wrong format name, path or code in the
  // registration shows up as a dictionary that does not open or reads wrongly.
  std::unique_ptr<CVRDictionary> Open(const VRDicListDBItem& item) {
    return CreateDictionary(BuiltInFormats(), item.displayName, item.formatName, item.sourcePath,
                            DictionaryDataDir(shelf_.prefFolder(), item.code), item.code, item.id);
  }
  // Items of the imported dictionaries are numbered from 0, so the count serves as the loop's
  // bound and the result is in item order.
  Strings Headwords(CVRDictionary& dic) {
    Strings out;
    for (uint32_t i = 0; i < dic.GetItemCount(); ++i) {
      std::string headword;
      dic.GetUTF8HeadWord(i, headword);
      out.push_back(headword);
    }
    return out;
  }

  // The order of these three members matters: the shelf's initializer asks the sandbox for its
  // folder, and the host keeps a reference to the shelf. They are destroyed in reverse, so neither
  // outlives what it uses.
  test_support::SettingsSandbox sandbox_;
  DictionaryShelf shelf_{sandbox_.prefFolder()};
  ShelfHost host_{shelf_};
};

// The import registers what it wrote under the name the host's table gives
// the format.
TEST(ImportRunFormatsTest, TheWrittenFormatIsNamedByTheHostsTable) {
  test_support::SettingsSandbox sandbox;
  // A copy of the built-in rows with one name changed. RunImport finds the row by its
  // importedBinary capability and not by its name, so the new name must come through to the list.
  std::vector<FormatRow> rows(BuiltInFormats().begin(), BuiltInFormats().end());
  for (FormatRow& row : rows) {
    if (row.typeName == "VRBinary") row.typeName = "MyBinary";
  }
  DictionaryShelf shelf(sandbox.prefFolder(), rows);
  shelf.Load();
  // Only the table is replaced; registration still goes through ShelfHost. The shelf and the host
  // must be given the same rows, or the name the import passes would be unknown to the shelf.
  class Host : public ShelfHost {
   public:
    Host(DictionaryShelf& shelf, FormatTable formats) : ShelfHost(shelf), formats_(formats) {}
    FormatTable Formats() const override { return formats_; }

   private:
    FormatTable formats_;
  } host(shelf, rows);
  const std::string source = sandbox.dir().Write("words.tsv", "apple\tりんご\r\n");
  fs::create_directories(sandbox.Path("out"));
  ImportRequest r;
  r.name = u"取り込み";
  r.sourceKind = ImportSourceKind::kTabSeparated;
  r.sourcePath = source;
  r.binaryTarget = true;
  r.targetPath = sandbox.Path("out");
  // The encoding choice stays 0, so the UTF-8 source is read as Shift-JIS. The base host accepts
  // that without asking, and the run still ends in kDone; the text itself is not checked here.
  ASSERT_EQ(RunImport(r, host), ImportOutcome::kDone);
  ASSERT_EQ(shelf.dicList.size(), 1u);
  EXPECT_EQ(shelf.dicList[0].formatName, "MyBinary");
}

TEST_F(ImportRunTest, AnEijiroListStreamsIntoABinaryDictionaryThatIsReadAndIndexed) {
  // Four lines make three items: the two neighbouring "apple" lines share one headword and are
  // joined. Items are therefore numbered apple 0, green tea 1 and pear 2, the numbers the searches
  // below expect.
  const std::string source = sandbox_.dir().Write(
      "eijiro.txt", ToSjis("■apple : リンゴ｛りんご｝\r\n"
                           "■apple {名} : 林檎\r\n"
                           "■green tea : 緑茶 http://tea.example/\r\n"
                           "■pear : 梨\r\n"));
  unsigned ticks = 0;
  ASSERT_EQ(RunImport(Request(ImportSourceKind::kEijiro, source, true, Folder("out")), host_,
                      [&](unsigned) { ++ticks; }),
            ImportOutcome::kDone);
  // A single step shows that the streaming path ran; the general path would have added a second
  // one for writing.
  EXPECT_EQ(host_.steps, Strings{"辞郎形式のデータをインポートしています..."});
  EXPECT_GT(ticks, 0u);

  ASSERT_EQ(shelf_.dicList.size(), 1u);
  const VRDicListDBItem& item = shelf_.dicList[0];
  EXPECT_EQ(item.displayName, "取り込み");
  EXPECT_EQ(item.formatName, "VRBinary");
  // The request named the folder "out"; the list entry names the data file in it.
  EXPECT_EQ(item.sourcePath, sandbox_.Path("out/data.vrb"));
  // Importing does not index. The entry stays unbuilt until the index run further down changes its
  // status.
  EXPECT_EQ(item.status, kDicStatusNotBuilt);
  EXPECT_EQ(item.code.size(), 32u);  // the content fingerprint

  // Read back through the reader.
  auto dic = Open(item);
  ASSERT_NE(dic, nullptr);
  EXPECT_EQ(Headwords(*dic), (Strings{"apple", "green tea", "pear"}));
  std::string title, html;
  dic->GetHTML(0, {}, false, 0, title, html);
  // Both "apple" lines appear in source order. The reading in ｛｝ is gone, because removeReadings
  // is true by default, while the label {名} in half-width braces is kept as part of the text.
  EXPECT_NE(html.find("<p>\r\nリンゴ<br />\r\n{名} : 林檎<br />\r\n</p>\r\n"), std::string::npos);

  // Indexed by the manager's index run, then found by the engine.
  IndexRun run(shelf_, IndexRunSettings{});
  IndexRunProgress progress;
  const IndexRunOutcome outcome = run.Run({0}, progress);
  EXPECT_TRUE(outcome.failures.empty());
  EXPECT_EQ(shelf_.dicList[0].status, kDicStatusOK);
  DictionaryRegistry registry;
  // The engine reaches dictionaries through the registry, so a second instance is opened and
  // stored under the id that the searches are limited to.
  registry.Set(item.id, Open(item));
  CVRSearchEngine engine(registry);
  engine.Init(shelf_.IndexFolder());
  using Hits = std::vector<std::tuple<std::string, uint32_t>>;
  // Reduces the hits to pairs of headword and item number. The headword here is the index's
  // upper-case key, hence "PEAR" for the item written as "pear".
  const auto find = [&](const std::u16string& query, char kind) {
    std::vector<VRSearchResultItem> hits;
    engine.Search(query, kind, true, {item.id}, hits);
    Hits rows;
    for (const auto& h : hits) rows.emplace_back(WideToUtf8(h.headword), h.itemId);
    return rows;
  };
  EXPECT_EQ(find(u"pear", 'f'), (Hits{{"PEAR", 2}}));
  EXPECT_EQ(find(u"green tea", 'f'), (Hits{{"GREEN TEA", 1}}));
  EXPECT_EQ(find(u"apple", 'b'), (Hits{{"APPLE", 0}}));
  // The exact search still finds "green tea", since its headword is indexed word by word for this
  // kind as well as whole.
  EXPECT_EQ(find(u"tea", 'k'), (Hits{{"TEA", 1}}));  // a word of the headword
}

TEST_F(ImportRunTest, EachSourceIntoATextDictionaryRegisteredUnderItsId) {
  // Jamming: two files in name order, the second continuing the first's item.
  sandbox_.dir().Write("jam/DATA/2.txt", ToSjis("続き\r\n■banana\r\n□fruit□\r\n黄色\r\n"));
  // Written after 2.TXT's counterpart on purpose of order: the import must follow the names, not
  // the time of creation. The upper-case extension must be matched too.
  sandbox_.dir().Write("jam/DATA/1.TXT", ToSjis("■apple\r\n△APPLE▽\r\n赤い\r\n"));
  // Tab-separated in UTF-8; Eijiro; a text user dictionary.
  const std::string tsv = sandbox_.dir().Write("list.tsv", "caf\xC3\xA9\tcoffee\r\n");
  const std::string eijiro = sandbox_.dir().Write("e.txt", ToSjis("■x : y\r\n"));
  const std::string textDic = sandbox_.dir().Write(
      "src.html", fixtures::TextDicFileBytes("src", "FFEEDDCCBBAA99887766554433221100",
                                             {{{"KEY"}, {}, "head", "<p>body</p>\r\n"}}));
  // The tab-separated case needs encoding choice 2: under the default, Shift-JIS, the two bytes of
  // "é" would not give the expected headword. The other kinds ignore the field.
  const struct {
    ImportSourceKind kind;
    std::string source;
    int encodingChoice;
    const char* step;
    Strings headwords;
  } cases[] = {
      {ImportSourceKind::kJamming, sandbox_.Path("jam/DATA"), 0, "Jamming形式のデータをインポートしています...",
       {"apple", "banana"}},
      {ImportSourceKind::kTabSeparated, tsv, 2, "タブ区切りテキストのデータをインポートしています...", {"caf\xC3\xA9"}},
      {ImportSourceKind::kEijiro, eijiro, 0, "辞郎形式のデータをインポートしています...", {"x"}},
      {ImportSourceKind::kTextDic, textDic, 0, "Vocabrineテキスト形式のデータをインポートしています...", {"head"}},
  };
  // All cases share one shelf, so the list grows by one entry a round and the newest is at the
  // back. That holds because every case brings different content and gets its own ID.
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The host keeps adding to its steps, so they are emptied before each run to compare just this
    // one's.
    host_.steps.clear();
    const std::string target = sandbox_.Path("out" + std::to_string(i) + ".html");
    ImportRequest request = Request(cases[i].kind, cases[i].source, false, target);
    request.encodingChoice = cases[i].encodingChoice;
    ASSERT_EQ(RunImport(request, host_), ImportOutcome::kDone) << i;
    // Two steps, reading and then writing: with a text target even the Eijiro list takes the
    // general path.
    EXPECT_EQ(host_.steps, (Strings{cases[i].step, "Vocabrineテキスト形式で書き出しています..."})) << i;
    ASSERT_EQ(shelf_.dicList.size(), i + 1);
    const VRDicListDBItem& item = shelf_.dicList.back();
    EXPECT_EQ(item.formatName, "VRText");
    // A text dictionary is listed with "-", where the binary one in the test above starts as
    // kDicStatusNotBuilt.
    EXPECT_EQ(item.status, "-");
    EXPECT_EQ(item.sourcePath, target);
    std::string id;
    ASSERT_TRUE(ReadTextDicId(target.c_str(), id));
    EXPECT_EQ(item.code, id);  // the ID written into the new file
    auto dic = Open(item);
    ASSERT_NE(dic, nullptr);
    EXPECT_EQ(Headwords(*dic), cases[i].headwords) << i;
  }
  std::vector<VRTextItem> jam;
  ParseTextDicFile(sandbox_.Path("out0.html").c_str(), jam);
  ASSERT_EQ(jam.size(), 2u);
  // The first line of 2.txt comes before any "■" line, so it is added to "apple", the last item of
  // 1.TXT. Importing each file apart would lose that link.
  EXPECT_EQ(jam[0].body, "<p>\r\n赤い<br />\r\n続き<br />\r\n</p>\r\n");
  // The word between the "□" marks becomes a keyword key in upper case and does not stay in its
  // written form.
  EXPECT_EQ(jam[1].keywordKeys, Strings{"FRUIT"});
}

TEST_F(ImportRunTest, EmptySourcesAndFailures) {
  // No name: nothing happens.
  ImportRequest request = Request(ImportSourceKind::kJamming, sandbox_.Path("none/DATA"), false,
                                  sandbox_.Path("empty.html"));
  request.name.clear();
  EXPECT_EQ(RunImport(request, host_), ImportOutcome::kNoName);
  // The name is tested before the source is touched, so not even the reading step is shown.
  EXPECT_TRUE(host_.steps.empty());
  // A name of spaces is a name; a folder without ".txt" files gives an empty
  // dictionary that is written and registered.
  request.name = u"  ";
  // The folder is created only now; the nameless run above ended before it could matter that it
  // was missing.
  fs::create_directories(sandbox_.Path("none/DATA"));
  ASSERT_EQ(RunImport(request, host_), ImportOutcome::kDone);
  ASSERT_EQ(shelf_.dicList.size(), 1u);
  EXPECT_EQ(shelf_.dicList[0].displayName, "  ");

  // A source that cannot be read: nothing written or registered.
  for (const ImportSourceKind kind :
       {ImportSourceKind::kEijiro, ImportSourceKind::kTabSeparated, ImportSourceKind::kTextDic}) {
    // Both targets are tried because an Eijiro list takes a different path for each: reading into
    // items for the text file, streaming for the binary one. Both must report the same outcome.
    for (const bool binary : {false, true}) {
      // The binary target folder does exist, so the missing source is the only reason for the
      // failure.
      const std::string target = binary ? Folder("bin") : sandbox_.Path("never.html");
      EXPECT_EQ(RunImport(Request(kind, sandbox_.Path("gone.txt"), binary, target), host_),
                ImportOutcome::kImportFailed);
      EXPECT_FALSE(fs::exists(sandbox_.Path("never.html")));
      EXPECT_FALSE(fs::exists(sandbox_.Path("bin/data.vrb")));
    }
  }
  // A target that cannot be written: reported, nothing registered.
  const std::string tsv = sandbox_.dir().Write("list.tsv", "a\tb\r\n");
  // The source is good here but the target's parent folder does not exist, and the writers do not
  // create it.
  EXPECT_EQ(RunImport(Request(ImportSourceKind::kTabSeparated, tsv, false, sandbox_.Path("no/dir/x.html")), host_),
            ImportOutcome::kWriteFailed);
  EXPECT_EQ(RunImport(Request(ImportSourceKind::kTabSeparated, tsv, true, sandbox_.Path("no/dir")), host_),
            ImportOutcome::kWriteFailed);
  const std::string eijiro = sandbox_.dir().Write("e.txt", ToSjis("■x : y\r\n"));
  // On the streaming path reading and writing fail in the same call; `notWritten` is what makes
  // this kWriteFailed and not kImportFailed.
  EXPECT_EQ(RunImport(Request(ImportSourceKind::kEijiro, eijiro, true, sandbox_.Path("no/dir")), host_),
            ImportOutcome::kWriteFailed);
  // The one entry is still the empty dictionary from the start of the test, so none of the failed
  // runs reached the list.
  EXPECT_EQ(shelf_.dicList.size(), 1u);

  // The same content imported again: listed already, which is no failure.
  ASSERT_EQ(RunImport(Request(ImportSourceKind::kTabSeparated, tsv, true, Folder("b1")), host_), ImportOutcome::kDone);
  // The folder differs but the content does not, so the shelf answers that it is listed already.
  // The first run raised the list from 1 to 2 and this one leaves it at 2.
  ASSERT_EQ(RunImport(Request(ImportSourceKind::kTabSeparated, tsv, true, Folder("b2")), host_), ImportOutcome::kDone);
  EXPECT_EQ(shelf_.dicList.size(), 2u);
}

}  // namespace
