/*
 * Runs DictionaryShelf against a preference folder in a sandbox and compares three things after
 * each step: the outcome returned, the list in memory and the files read back from disk. Most
 * tests hand the shelf a format table whose rows make a fake reader, so a dictionary file needs
 * nothing but bytes of its own to be fingerprinted. The fake's answers sit in one global that the
 * fixture resets before each test. Failed writes are produced by a global hook of the platform
 * layer, or by a folder standing where a file should go, and the hook has to be cleared again. The
 * last test joins the discovery walk to registration.
 */
#include "manager/dictionary_shelf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "index/index_merge.h"
#include "manager/fingerprint.h"
#include "platform/atomic_file.h"
#include "readers/discovery.h"
#include "platform/path.h"
#include "tests/fixtures/probe_trees.h"
#include "tests/fixtures/user_dic_fixture.h"
#include "tests/support/discovery_trees.h"
#include "tests/support/format_table_support.h"
#include "tests/support/settings_sandbox.h"

namespace {

namespace fs = std::filesystem;

// What the fake readers answer; set by each test.
struct FakeAnswers {
  // When false the factory step gives no reader, which registration reports as kNotOpened.
  bool open = true;
  // With these defaults a registered record offers forward and backward but neither keyword nor
  // menu, so its index kinds are "fbz".
  bool forward = true, backward = true, keyword = false, menu = false;
  // Counts calls of the factory step, failed openings included, so a test can show that a refusal
  // came before the factory was asked.
  int created = 0;
};
// Global because FakeStep receives only the creation arguments and has no other way to reach what
// a test has set.
FakeAnswers g_fake;

// The answers are looked up in g_fake at each call, not stored at construction, so a test has to
// set them before it registers a dictionary.
class FakeReader : public CVRDictionary {
 public:
  FakeReader(const DictionaryCreationArgs& a) : CVRDictionary(a.displayName, a.code, a.id, a.dataDir) {}
  bool SupportsForwardIndex() override { return g_fake.forward; }
  bool SupportsBackwardIndex() override { return g_fake.backward; }
  bool SupportsKeywordIndex() override { return g_fake.keyword; }
  bool HasMenu() override { return g_fake.menu; }
};

// The call is counted before the open check, so a refused opening still shows in created.
std::unique_ptr<CVRDictionary> FakeStep(const DictionaryCreationArgs& a) {
  ++g_fake.created;
  if (!g_fake.open) return nullptr;
  return std::make_unique<FakeReader>(a);
}

// Every format name behind the fake reader.
const std::vector<FormatRow>& FakeFormats() {
  // Built at the first call and kept for the rest of the run, so the returned reference stays
  // valid; a test that needs other capabilities changes a copy.
  static const std::vector<FormatRow> rows = test_support::EveryFormatWith(FakeStep);
  return rows;
}

// Adds up steps and first-line texts over all calls of a test. ShowStepText is not overridden, so
// the second line is dropped.
class Recorder : public ShelfProgress {
 public:
  void StepProgress() override { ++steps; }
  void ShowProgressText(const std::u16string& text) override { texts.push_back(text); }
  int steps = 0;
  std::vector<std::u16string> texts;
};

// Each test gets a fresh fixture object and with it a fresh sandbox and recorder, so lists, ids
// and progress counts never carry over from one test to the next.
class ShelfTest : public testing::Test {
 protected:
  void SetUp() override { g_fake = FakeAnswers(); }
  // Clears the hook here as well as in the tests, because a failing ASSERT leaves the test body
  // early and would otherwise let the next test start with failing writes.
  void TearDown() override { platform::g_atomic_write_fault = nullptr; }

  // Load belongs to the setup: it creates the preference folder that later writes of dic_list and
  // local_id go to.
  DictionaryShelf MakeShelf(FormatTable formats) {
    DictionaryShelf shelf(sandbox_.prefFolder(), formats);
    shelf.Load();
    return shelf;
  }
  // A dictionary file of its own content, so that its fingerprint is its own.
  std::string DicFile(const std::string& name, const std::string& content) {
    return sandbox_.dir().Write("dics/" + name, content);
  }
  // Uses the one file both as source path and as fingerprint file and gives no code, so the
  // content of the file decides the code.
  AddOutcome Add(DictionaryShelf& shelf, const std::u16string& title, const std::string& format,
                 const std::string& file, bool fts = false) {
    return shelf.AddDictionaryToList(title, format, file, file, std::nullopt, fts, progress_);
  }
  // Reads dic_list anew at each call; comparing the result with shelf.dicList shows that memory
  // and file agree.
  std::vector<VRDicListDBItem> OnDisk() {
    std::vector<VRDicListDBItem> list;
    ReadDicList(sandbox_.prefFolder().c_str(), list);
    return list;
  }

  test_support::SettingsSandbox sandbox_;
  Recorder progress_;
};

TEST_F(ShelfTest, RegistrationFillsTheRecordFromTheReaderAndTheSettings) {
  DictionaryShelf shelf = MakeShelf(FakeFormats());
  ASSERT_TRUE(platform::IsDirectory(sandbox_.prefFolder()));  // created with its parents
  // Together with the defaults this makes the reader offer all four features, so their bytes are
  // expected as 1 below.
  g_fake.keyword = true;
  g_fake.menu = true;
  const std::string cobuild = DicFile("en-cc3.trd", "cobuild");
  AddOutcome o = Add(shelf, u"COBUILD English Dictionary", "COBUILD", cobuild, true);
  ASSERT_EQ(o.result, AddResult::kAdded);
  EXPECT_FALSE(o.replacedRow);
  // The steps one successful registration reports; the recorder has seen no other call yet.
  EXPECT_EQ(progress_.steps, 2);
  ASSERT_FALSE(progress_.texts.empty());
  EXPECT_EQ(progress_.texts.front(), u"COBUILD English Dictionary");

  // This reference is good only until the next Add, which appends to the vector and may move its
  // elements. The later checks call back() again for that reason.
  const VRDicListDBItem& item = shelf.dicList.back();
  std::string code;
  ASSERT_TRUE(ComputeDictionaryFingerprint(cobuild, code));
  EXPECT_EQ(item.code, code);
  EXPECT_EQ(item.status, kDicStatusNotBuilt);
  EXPECT_EQ(item.displayName, "COBUILD English Dictionary");
  EXPECT_EQ(item.formatName, "COBUILD");
  EXPECT_EQ(item.sourcePath, cobuild);
  // The first code registered in an empty local-id table gets id 1, not 0.
  EXPECT_EQ(item.id, 1u);
  // The values follow the order of kDicListOptionFields, an array of member pointers, so a change
  // of that order has to be made here too. The 255 stands for no body-dividing choice, as COBUILD
  // is no EB book.
  const uint8_t expected[14] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 255, 1};
  for (size_t i = 0; i < 14; ++i) EXPECT_EQ(item.*kDicListOptionFields[i], expected[i]) << i;
  EXPECT_TRUE(platform::IsDirectory(sandbox_.prefFolder() + "/dic/" + code));
  EXPECT_EQ(OnDisk(), shelf.dicList);
  // Loaded from the file instead of taken from shelf.localIds, so the check covers the saving of
  // the table too.
  LocalIdTable ids;
  LoadLocalIdTable(sandbox_.prefFolder().c_str(), ids);
  EXPECT_EQ(ids[code], 1u);

  // A dump never starts with full text; EB books get their dividing choice.
  g_fake.keyword = g_fake.menu = false;
  ASSERT_EQ(Add(shelf, u"Wikipedia", "WikiDump", DicFile("pages-articles.xml", "wiki"), true).result,
            AddResult::kAdded);
  // The caller asked for full text by default, but the format's lack of it wins.
  EXPECT_EQ(shelf.dicList.back().useFullTextIndex, 0);
  ASSERT_EQ(Add(shelf, u"類義語使い分け辞典", "EPWING", DicFile("HONMON", "eb1")).result, AddResult::kAdded);
  EXPECT_EQ(shelf.dicList.back().hasBodyDividing, 1);
  // The starting choice is not fixed by the format name: it is 0 for this EPWING book, while the
  // discovery test at the end expects 1 for one.
  EXPECT_EQ(shelf.dicList.back().ebBodyDividing, 0);
  EXPECT_EQ(shelf.dicList.back().useFullTextIndex, 0);
  ASSERT_EQ(Add(shelf, u"広辞苑", "sinidx", DicFile("Item.dat", "eb2")).result, AddResult::kAdded);
  EXPECT_EQ(shelf.dicList.back().ebBodyDividing, 1);
  // Ids were given in the order of registration: COBUILD 1, Wikipedia 2, the EPWING book 3 and
  // this one 4.
  EXPECT_EQ(shelf.dicList.back().id, 4u);
}

// Registration and the panel ask the table the shelf is handed what a
// format does, never the built-in one.
TEST_F(ShelfTest, RegistrationAndThePanelAskTheTableTheShelfIsHanded) {
  // A copy, so that the changes below do not reach the static table the other tests share. It is
  // declared before the shelf and so outlives it.
  std::vector<FormatRow> rows = FakeFormats();
  for (FormatRow& row : rows) {
    // The two formats trade roles compared with the test above, where COBUILD had no dividing
    // choice and EPWING had one. An answer from any fixed table would therefore fail the checks.
    if (row.typeName == "COBUILD") row.can.bodyDividing = row.can.noFullText = true;
    if (row.typeName == "EPWING") row.can.bodyDividing = false;
  }
  DictionaryShelf shelf = MakeShelf(rows);
  ASSERT_EQ(Add(shelf, u"COBUILD", "COBUILD", DicFile("a.trd", "cobuild"), true).result, AddResult::kAdded);
  const VRDicListDBItem cobuild = shelf.dicList.back();
  EXPECT_EQ(cobuild.hasBodyDividing, 1);
  EXPECT_EQ(cobuild.ebBodyDividing, 1);
  // Add passed true for full text; noFullText of the changed row turns it into 0.
  EXPECT_EQ(cobuild.useFullTextIndex, 0);
  // The table has to be passed explicitly, since the default argument of DescribeDictionary is the
  // built-in one.
  const DicInfoPanel panel = DescribeDictionary(cobuild, shelf.formats());
  EXPECT_TRUE(panel.showBodyDividing);
  EXPECT_FALSE(panel.fullTextEnabled);
  ASSERT_EQ(Add(shelf, u"類義語使い分け辞典", "EPWING", DicFile("HONMON", "eb1")).result, AddResult::kAdded);
  EXPECT_EQ(shelf.dicList.back().hasBodyDividing, 0);
  // Without the capability the book is not treated as an EB book, so its choice is the "none"
  // value 255.
  EXPECT_EQ(shelf.dicList.back().ebBodyDividing, 255);
}

TEST_F(ShelfTest, DuplicatesAreRefusedAndACodeKeepsItsId) {
  DictionaryShelf shelf = MakeShelf(FakeFormats());
  const std::string a = DicFile("a.dic", "a"), b = DicFile("b.dic", "bb"), c = DicFile("c.dic", "ccc");
  ASSERT_EQ(Add(shelf, u"A", "Roboword", a).result, AddResult::kAdded);
  ASSERT_EQ(Add(shelf, u"B", "Roboword", b).result, AddResult::kAdded);
  // Both refusals below must leave the records equal to this copy, field for field.
  const std::vector<VRDicListDBItem> before = shelf.dicList;
  // The same content elsewhere is the same dictionary.
  EXPECT_EQ(Add(shelf, u"A again", "Roboword", DicFile("copy.dic", "a")).result,
            AddResult::kAlreadyListed);
  EXPECT_EQ(shelf.dicList, before);
  // A file that does not exist cannot be fingerprinted, so no code is found and the list is not
  // touched.
  EXPECT_EQ(Add(shelf, u"gone", "Roboword", sandbox_.Path("nowhere.dic")).result, AddResult::kNoCode);
  EXPECT_EQ(shelf.dicList, before);

  // Removed and registered again: its old id.
  DictionaryShelf::RemovalOutcome removed = shelf.RemoveDictionaries({0}, progress_);
  // A had row 0 and id 1; B stays behind with id 2.
  ASSERT_EQ(removed.removedRows, std::vector<size_t>{0});
  ASSERT_EQ(Add(shelf, u"A", "Roboword", a).result, AddResult::kAdded);
  // Removing a dictionary does not take its code out of the local-id table, so A comes back at the
  // end of the list with id 1.
  EXPECT_EQ(shelf.dicList.back().id, 1u);
  // A new code gets the smallest id no one holds.
  ASSERT_EQ(Add(shelf, u"C", "Roboword", c).result, AddResult::kAdded);
  // Ids 1 and 2 belong to the codes of A and B, which leaves 3 as the smallest free one.
  EXPECT_EQ(shelf.dicList.back().id, 3u);
}

TEST_F(ShelfTest, SameSourcePathIsReplacedOnlyOnceTheNewOneOpens) {
  DictionaryShelf shelf = MakeShelf(FakeFormats());
  const std::string path = DicFile("book.dic", "first edition");
  // Book is placed between two others, so that its move from row 1 to the end shows in the order
  // of the list.
  ASSERT_EQ(Add(shelf, u"Other", "Roboword", DicFile("other.dic", "other")).result, AddResult::kAdded);
  ASSERT_EQ(Add(shelf, u"Book", "Roboword", path).result, AddResult::kAdded);
  ASSERT_EQ(Add(shelf, u"Last", "Roboword", DicFile("last.dic", "last")).result, AddResult::kAdded);
  const std::vector<VRDicListDBItem> before = shelf.dicList;

  // The files changed in place, but the new version cannot be opened: the
  // old entry stays, in memory and on disk.
  DicFile("book.dic", "second edition");
  // The changed content gives a code that is not listed, so the attempt passes the duplicate check
  // and fails only at the opening.
  g_fake.open = false;
  EXPECT_EQ(Add(shelf, u"Book 2", "Roboword", path).result, AddResult::kNotOpened);
  EXPECT_EQ(shelf.dicList, before);
  EXPECT_EQ(OnDisk(), before);

  g_fake.open = true;
  const AddOutcome o = Add(shelf, u"Book 2", "Roboword", path);
  ASSERT_EQ(o.result, AddResult::kAdded);
  // The row as it was before the replacement. The list goes from Other, Book, Last to Other, Last,
  // Book 2, so a window mirroring it deletes row 1 and then appends.
  EXPECT_EQ(o.replacedRow, 1u);
  ASSERT_EQ(shelf.dicList.size(), 3u);
  EXPECT_EQ(shelf.dicList[0].displayName, "Other");
  EXPECT_EQ(shelf.dicList[1].displayName, "Last");
  EXPECT_EQ(shelf.dicList[2].displayName, "Book 2");
  // The code follows the content, so the same path with new bytes is a new dictionary with another
  // code.
  EXPECT_NE(shelf.dicList[2].code, before[1].code);
  EXPECT_EQ(OnDisk(), shelf.dicList);
}

TEST_F(ShelfTest, TheListHoldsAtMost65534Dictionaries) {
  DictionaryShelf shelf = MakeShelf(FakeFormats());
  VRDicListDBItem filler;
  filler.formatName = "Roboword";
  // Fills the list directly with 65533 records, ids 1 to 65533, leaving room for exactly one more
  // without registering each of them.
  for (uint32_t i = 0; i < kMaxDictionaries - 1; ++i) {
    // 32 hexadecimal digits and the terminating null. The code doubles as source path, so no two
    // fillers share either.
    char code[33];
    std::snprintf(code, sizeof code, "%032X", i);
    filler.code = code;
    filler.id = i + 1;
    filler.sourcePath = code;
    shelf.dicList.push_back(filler);
  }
  ASSERT_EQ(Add(shelf, u"one more", "Roboword", DicFile("x.dic", "x")).result, AddResult::kAdded);
  EXPECT_EQ(shelf.dicList.size(), kMaxDictionaries);
  // The fillers were never entered in the local-id table, yet the new id is 65534 and not 1: ids
  // of listed records count as taken as well.
  EXPECT_EQ(shelf.dicList.back().id, kMaxDictionaries);
  const int created = g_fake.created;
  EXPECT_EQ(Add(shelf, u"refused", "Roboword", DicFile("y.dic", "y")).result, AddResult::kListFull);
  // The full list is noticed before the factory is asked, so no reader was made for the refused
  // file.
  EXPECT_EQ(g_fake.created, created);
  EXPECT_EQ(shelf.dicList.size(), kMaxDictionaries);
}

TEST_F(ShelfTest, UserDictionariesEndToEnd) {
  // The built-in table is used here, so real readers open the files and g_fake plays no part.
  DictionaryShelf shelf = MakeShelf(BuiltInFormats());
  const std::string id = "0123456789ABCDEF0123456789ABCDEF";
  const std::vector<VRTextItem> items = fixtures::SyntheticTextItems(5, 7);
  const std::string text = DicFile("mine.html", fixtures::TextDicFileBytes("私の辞書", id, items));
  // The code is given, so the record carries the dictionary's own id and not a fingerprint of the
  // file.
  AddOutcome o = shelf.AddDictionaryToList(u"私の辞書", "VRText", text, text, id, false, progress_);
  ASSERT_EQ(o.result, AddResult::kAdded);
  // A text user dictionary has no index files to build, so its status is "-" and not the not-built
  // one.
  EXPECT_EQ(shelf.dicList.back().status, "-");
  EXPECT_EQ(shelf.dicList.back().code, id);
  EXPECT_EQ(shelf.dicList.back().hasKeywordIndex, 1);

  const std::string folder = sandbox_.Path("dics/binary");
  fs::create_directories(folder);
  ASSERT_TRUE(fixtures::WriteBinaryDicFiles(folder, fixtures::BinaryDicFiles("Binary", items)));
  const std::string data = folder + "/data.vrb";
  ASSERT_EQ(Add(shelf, u"Binary", "VRBinary", data).result, AddResult::kAdded);
  const VRDicListDBItem& binary = shelf.dicList.back();
  EXPECT_EQ(binary.status, kDicStatusNotBuilt);
  // The fields hold 0 or 1, so a sum of 3 means all three kinds are offered.
  EXPECT_EQ(binary.hasForwardIndex + binary.hasBackwardIndex + binary.hasKeywordIndex, 3);
  EXPECT_EQ(binary.vrbHeadToKeyword, 1);
  EXPECT_EQ(binary.id, 2u);

  // A text dictionary that is not one is refused by the real factory.
  const std::string plain = DicFile("plain.html", "<html></html>");
  // Handing in a code skips the fingerprint, so the content reaches the factory and the refusal
  // comes from there.
  EXPECT_EQ(shelf.AddDictionaryToList(u"x", "VRText", plain, plain, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
                                      false, progress_)
                .result,
            AddResult::kNotOpened);
  EXPECT_EQ(OnDisk().size(), 2u);
}

// Index files of kind f holding one dictionary's words.
void IndexWords(const std::string& indexFolder, uint32_t id) {
  // Only the index files are written. The record's status is untouched, so a caller that wants the
  // dictionary treated as built sets kDicStatusOK itself.
  IndexWordMap words;
  words[u"alpha"] = {1, 2};
  words[u"beta"] = {3};
  // A failed ASSERT here returns from this helper only; the calling test is marked failed but runs
  // on.
  ASSERT_TRUE(AddToIndex(indexFolder, id, words, 'f'));
}

// Gives 0 for a missing file as well as for an empty one, so tests check for a size above 0 before
// a removal if they mean to see the words go.
uint64_t FileSize(const std::string& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return ec ? 0 : size;
}

TEST_F(ShelfTest, RemovalTakesWordsOutAndKeepsWhatCouldNotBeTakenOut) {
  DictionaryShelf shelf = MakeShelf(FakeFormats());
  for (int i = 0; i < 6; ++i) {
    ASSERT_EQ(Add(shelf, Utf8ToWide("D" + std::to_string(i)), "Roboword",
                  DicFile("d" + std::to_string(i), std::string(i + 1, 'd')))
                  .result,
              AddResult::kAdded);
  }
  const std::string index = shelf.IndexFolder();
  fs::create_directories(index);
  // Changed in memory only. The status decides whether words are taken out: rows 3 and 4 are not
  // marked built and go without that step.
  shelf.dicList[1].status = kDicStatusOK;  // built: its words are in f
  shelf.dicList[1].hasKeywordIndex = 0;
  IndexWords(index, shelf.dicList[1].id);
  shelf.dicList[3].formatName = "VRText";  // no index files
  shelf.dicList[3].status = "-";
  ASSERT_GT(FileSize(index + "/f_wl"), 0u);

  // Rows are given out of order on purpose. They refer to the list before the call, so 4, 1 and 3
  // leave D0, D2 and D5.
  const DictionaryShelf::RemovalOutcome o = shelf.RemoveDictionaries({4, 1, 3}, progress_);
  EXPECT_EQ(o.removedRows, (std::vector<size_t>{1, 3, 4}));
  EXPECT_TRUE(o.keptNames.empty());
  EXPECT_TRUE(o.saved);
  ASSERT_EQ(shelf.dicList.size(), 3u);
  EXPECT_EQ(shelf.dicList[0].displayName, "D0");
  EXPECT_EQ(shelf.dicList[1].displayName, "D2");
  EXPECT_EQ(shelf.dicList[2].displayName, "D5");
  EXPECT_EQ(OnDisk(), shelf.dicList);
  // Its words are gone (the files of f and b now hold no word), and z was
  // rewritten as well though it never had full text; k was not touched.
  EXPECT_EQ(FileSize(index + "/f_wl"), 0u);
  // IndexWords wrote kind f only, so b_wl and z_wl exist because the removal rewrites the files of
  // each kind it handles, even when they held nothing.
  EXPECT_TRUE(fs::exists(index + "/b_wl"));
  EXPECT_TRUE(fs::exists(index + "/z_wl"));
  // hasKeywordIndex is 0 for the removed record, which leaves kind k out.
  EXPECT_FALSE(fs::exists(index + "/k_wl"));

  // Damaged index files: the removal fails and the dictionary stays listed.
  shelf.dicList[0].status = kDicStatusOK;
  std::ofstream(index + "/f_wl", std::ios::binary) << "damaged word list";
  std::ofstream(index + "/f_el", std::ios::binary) << "x";
  std::ofstream(index + "/f_wlt", std::ios::binary) << "y";
  // Row 0 counts as built and needs its words taken out, which the damaged files prevent. Row 1 is
  // not built, so the failure of its neighbour does not hold it back.
  const DictionaryShelf::RemovalOutcome failed = shelf.RemoveDictionaries({0, 1}, progress_);
  EXPECT_EQ(failed.removedRows, std::vector<size_t>{1});
  EXPECT_EQ(failed.keptNames, std::vector<std::string>{"D0"});
  ASSERT_EQ(shelf.dicList.size(), 2u);
  EXPECT_EQ(shelf.dicList[0].displayName, "D0");
  // The record was marked not built before the attempt; after the failure its former status is put
  // back.
  EXPECT_EQ(shelf.dicList[0].status, kDicStatusOK);
  // The restored status has reached the file too, through the write that follows the removal.
  EXPECT_EQ(OnDisk(), shelf.dicList);
}

TEST_F(ShelfTest, LongTitlesAreCutToWhatTheListHoldsAndLongPathsRefused) {
  DictionaryShelf shelf = MakeShelf(FakeFormats());
  std::u16string title;
  for (int i = 0; i < 90; ++i) title += u"辞";  // 270 bytes of UTF-8
  ASSERT_EQ(Add(shelf, title, "Roboword", DicFile("long.dic", "long")).result, AddResult::kAdded);
  // A character takes 3 bytes, so 85 of them fill the 255 bytes exactly and the cut falls between
  // two characters.
  std::string fitted;
  for (int i = 0; i < 85; ++i) fitted += "辞";  // 255 bytes
  EXPECT_EQ(shelf.dicList.back().displayName, fitted);
  EXPECT_EQ(OnDisk(), shelf.dicList);
  // What follows is saved too.
  ASSERT_EQ(Add(shelf, u"次", "Roboword", DicFile("next.dic", "next")).result, AddResult::kAdded);
  EXPECT_EQ(OnDisk(), shelf.dicList);
  ASSERT_EQ(shelf.dicList.size(), 2u);

  // A path over 255 bytes cannot be cut: the dictionary is not listed.
  const std::string deep = DicFile(std::string(120, 'a') + "/" + std::string(120, 'b') + "/x.dic", "deep");
  // Guards the premise: the relative part alone is 252 bytes, and the sandbox's own path has to
  // lift it over 255. Two folder names of 120 keep each single name within usual file system
  // limits.
  ASSERT_GT(deep.size(), 255u);
  EXPECT_EQ(Add(shelf, u"深い", "Roboword", deep).result, AddResult::kPathTooLong);
  EXPECT_EQ(shelf.dicList.size(), 2u);
  EXPECT_EQ(OnDisk(), shelf.dicList);
}

TEST_F(ShelfTest, ARegistrationThatCannotBeSavedLeavesTheListAsOnDisk) {
  DictionaryShelf shelf = MakeShelf(FakeFormats());
  const std::string book = DicFile("book.dic", "book");
  for (const std::string& path : {book, DicFile("c.dic", "c")}) {
    ASSERT_EQ(Add(shelf, u"A", "Roboword", path).result, AddResult::kAdded);
  }
  const std::vector<VRDicListDBItem> before = shelf.dicList;

  // The hook makes each atomic write fail while it is set, so neither dic_list nor local_id can be
  // written.
  platform::g_atomic_write_fault = [](uint64_t) { return true; };
  const AddOutcome added = Add(shelf, u"D", "Roboword", DicFile("d.dic", "d"));
  EXPECT_EQ(added.result, AddResult::kNotSaved);
  EXPECT_EQ(shelf.dicList, before);
  // A replacement of the record at the same path: the old record keeps its row.
  sandbox_.dir().Write("dics/book.dic", "book, second edition");
  // The path is listed with other content, so this would be a replacement; the old record may go
  // only after the new list is on disk.
  const AddOutcome replaced = Add(shelf, u"Book 2", "Roboword", book);
  EXPECT_EQ(replaced.result, AddResult::kNotSaved);
  // Nothing was replaced in the end, so no row is reported and the window has none to delete.
  EXPECT_FALSE(replaced.replacedRow);
  EXPECT_EQ(shelf.dicList, before);
  platform::g_atomic_write_fault = nullptr;
  EXPECT_EQ(OnDisk(), before);
  // The list was rolled back to what the file holds, so no record counts as unsaved.
  EXPECT_TRUE(shelf.UnsavedNames().empty());
}

// A registration the list does not take leaves nothing behind: no id in
// the local-id table (on disk or in memory), no working folder. The list
// is kept from being written by a folder standing where its file goes; the
// local-id table beside it could be written all the same.
TEST_F(ShelfTest, ARegistrationTheListRefusesLeavesNoIdAndNoFolder) {
  DictionaryShelf shelf = MakeShelf(FakeFormats());
  ASSERT_EQ(Add(shelf, u"A", "Roboword", DicFile("a.dic", "a")).result, AddResult::kAdded);
  const std::string localId = sandbox_.prefFolder() + "/local_id";
  std::string idsBefore;
  // The raw bytes are kept, so that even a rewrite with different content would show.
  ASSERT_TRUE(platform::ReadWholeFile(localId, idsBefore));
  const std::string list = sandbox_.prefFolder() + "/dic_list";
  fs::remove(list);
  // A file cannot be renamed onto a folder, and the entry inside keeps the folder from being
  // removed as an empty one.
  fs::create_directories(list + "/in the way");

  const std::string b = DicFile("b.dic", "bb");
  // Computed separately, as the failed registration adds no record from which the code could be
  // read.
  std::string code;
  ASSERT_TRUE(ComputeDictionaryFingerprint(b, code));
  EXPECT_EQ(Add(shelf, u"B", "Roboword", b).result, AddResult::kNotSaved);
  std::string idsAfter;
  ASSERT_TRUE(platform::ReadWholeFile(localId, idsAfter));
  EXPECT_EQ(idsAfter, idsBefore);
  EXPECT_EQ(shelf.localIds.count(code), 0u);
  EXPECT_FALSE(fs::exists(sandbox_.prefFolder() + "/dic/" + code));
  ASSERT_EQ(shelf.dicList.size(), 1u);

  // Once the list can be written: the id, the table and the folder.
  fs::remove_all(list);
  const AddOutcome added = Add(shelf, u"B", "Roboword", b);
  ASSERT_EQ(added.result, AddResult::kAdded);
  EXPECT_TRUE(added.localIdsSaved);
  // The failed attempt used up no id: A holds 1 and B now gets 2.
  EXPECT_EQ(shelf.dicList.back().id, 2u);
  LocalIdTable ids;
  LoadLocalIdTable(sandbox_.prefFolder().c_str(), ids);
  EXPECT_EQ(ids[code], 2u);
  EXPECT_TRUE(fs::is_directory(sandbox_.prefFolder() + "/dic/" + code));

  // The list written but not the table: registered all the same, and told.
  fs::remove(localId);
  fs::create_directories(localId + "/in the way");
  // The list is written first and decides the result; the table's failure is reported only through
  // localIdsSaved.
  const AddOutcome c = Add(shelf, u"C", "Roboword", DicFile("c.dic", "ccc"));
  EXPECT_EQ(c.result, AddResult::kAdded);
  EXPECT_FALSE(c.localIdsSaved);
  EXPECT_EQ(OnDisk(), shelf.dicList);
}

// A dictionary registered already is refused with its row, so that the
// window can name it: found by the same file and by a copy elsewhere.
TEST_F(ShelfTest, ADictionaryListedAlreadyIsRefusedWithItsRow) {
  DictionaryShelf shelf = MakeShelf(FakeFormats());
  const std::string a = DicFile("a.dic", "a"), b = DicFile("b.dic", "bb");
  ASSERT_EQ(Add(shelf, u"A", "Roboword", a).result, AddResult::kAdded);
  ASSERT_EQ(Add(shelf, u"B", "Roboword", b).result, AddResult::kAdded);
  // The first path is the listed one itself. With unchanged content it counts as already listed
  // and not as a replacement, so the code is compared before the path matters.
  for (const std::string& again : {b, DicFile("elsewhere/b.dic", "bb")}) {
    const AddOutcome o = Add(shelf, u"B again", "Roboword", again);
    EXPECT_EQ(o.result, AddResult::kAlreadyListed);
    EXPECT_EQ(o.listedRow, 1u);
  }
  EXPECT_EQ(shelf.dicList.size(), 2u);
}

// Makes every write fail from the first step text of a word removal's end
// on: the words went out, the list cannot follow.
class FailAfterWords : public ShelfProgress {
 public:
  void ShowStepText(const std::u16string& text) override {
    // Relies on the shelf clearing the step line with an empty text after the words are out and
    // before dic_list is written. Texts with content are ignored. The test has to clear the hook
    // afterwards.
    if (text.empty()) platform::g_atomic_write_fault = [](uint64_t) { return true; };
  }
};

TEST_F(ShelfTest, ARemovalThatCannotBeSavedLeavesTheListAsOnDisk) {
  DictionaryShelf shelf = MakeShelf(FakeFormats());
  ASSERT_EQ(Add(shelf, u"Built", "Roboword", DicFile("a", "a")).result, AddResult::kAdded);
  ASSERT_EQ(Add(shelf, u"New", "Roboword", DicFile("b", "bb")).result, AddResult::kAdded);
  const std::string index = shelf.IndexFolder();
  fs::create_directories(index);
  shelf.dicList[0].status = kDicStatusOK;
  IndexWords(index, shelf.dicList[0].id);
  // The status was set in memory only; saving it makes file and list equal before the failures
  // start.
  ASSERT_TRUE(shelf.SaveDicList());
  const std::vector<VRDicListDBItem> before = shelf.dicList;
  const uint64_t words = FileSize(index + "/f_wl");

  // The first write fails: nothing removed, no word gone.
  platform::g_atomic_write_fault = [](uint64_t) { return true; };
  DictionaryShelf::RemovalOutcome o = shelf.RemoveDictionaries({0, 1}, progress_);
  platform::g_atomic_write_fault = nullptr;
  EXPECT_FALSE(o.saved);
  EXPECT_FALSE(o.wordsRemoved);
  EXPECT_TRUE(o.removedRows.empty());
  EXPECT_EQ(shelf.dicList, before);
  EXPECT_EQ(OnDisk(), before);
  // The first write marks the record not built before any index file is touched, so its failure
  // stops the removal with the words in place.
  EXPECT_EQ(FileSize(index + "/f_wl"), words);

  // The last write fails: both stay listed, the one whose words went as not built.
  FailAfterWords failing;
  o = shelf.RemoveDictionaries({0, 1}, failing);
  platform::g_atomic_write_fault = nullptr;
  EXPECT_FALSE(o.saved);
  // Told apart from saved, since the index files have changed although no record was removed.
  EXPECT_TRUE(o.wordsRemoved);
  EXPECT_TRUE(o.removedRows.empty());
  ASSERT_EQ(shelf.dicList.size(), 2u);
  // Its words are gone, so the old built status must not come back. The file was marked not built
  // beforehand, which keeps list, file and index in agreement.
  EXPECT_EQ(shelf.dicList[0].status, kDicStatusNotBuilt);
  EXPECT_EQ(shelf.dicList[1].displayName, "New");
  EXPECT_EQ(OnDisk(), shelf.dicList);
  EXPECT_EQ(FileSize(index + "/f_wl"), 0u);
}

TEST_F(ShelfTest, RemoveAllIndexesThatCannotBeSavedRemovesNothing) {
  DictionaryShelf shelf = MakeShelf(FakeFormats());
  ASSERT_EQ(Add(shelf, u"A", "Roboword", DicFile("a", "a")).result, AddResult::kAdded);
  shelf.dicList[0].status = kDicStatusOK;
  ASSERT_TRUE(shelf.SaveDicList());
  const std::string index = shelf.IndexFolder();
  fs::create_directories(index);
  // Id 1 is that of A, the first dictionary registered.
  IndexWords(index, 1);
  platform::g_atomic_write_fault = [](uint64_t) { return true; };
  const DictionaryShelf::IndexRemovalOutcome o = shelf.RemoveAllIndexes();
  platform::g_atomic_write_fault = nullptr;
  EXPECT_FALSE(o.saved);
  EXPECT_TRUE(o.changedRows.empty());
  EXPECT_EQ(shelf.dicList[0].status, kDicStatusOK);
  EXPECT_EQ(OnDisk(), shelf.dicList);
  // dic_list is written before files are deleted, so a failed write leaves the index complete and
  // the status still true.
  EXPECT_TRUE(fs::exists(index + "/f_wl"));
}

TEST_F(ShelfTest, UnsavedNamesAreTheRecordsTheFileDoesNotHoldSo) {
  DictionaryShelf shelf = MakeShelf(FakeFormats());
  // Two dictionaries share a title and a file name and differ only in their folders, a and b.
  ASSERT_EQ(Add(shelf, u"Same", "Roboword", DicFile("a/x.dic", "a")).result, AddResult::kAdded);
  ASSERT_EQ(Add(shelf, u"Same", "Roboword", DicFile("b/x.dic", "b")).result, AddResult::kAdded);
  ASSERT_EQ(Add(shelf, u"Other", "Roboword", DicFile("c.dic", "c")).result, AddResult::kAdded);
  EXPECT_TRUE(shelf.UnsavedNames().empty());
  shelf.dicList[1].useFullTextIndex = 1;  // the information panel, in memory only
  // Only the changed record is named, and because its title occurs twice the folder is added in
  // full-width brackets to tell the two apart.
  EXPECT_EQ(shelf.UnsavedNames(), std::vector<std::string>{"Same（b）"});
}

TEST_F(ShelfTest, RemoveAllIndexesMarksEverythingButTextDictionaries) {
  DictionaryShelf shelf = MakeShelf(FakeFormats());
  ASSERT_EQ(Add(shelf, u"A", "Roboword", DicFile("a", "a")).result, AddResult::kAdded);
  ASSERT_EQ(Add(shelf, u"B", "Roboword", DicFile("b", "bb")).result, AddResult::kAdded);
  shelf.dicList[0].status = kDicStatusOK;
  shelf.dicList[1].formatName = "VRText";
  shelf.dicList[1].status = "-";
  const std::string index = shelf.IndexFolder();
  // No index folder yet: it exists afterwards, empty.
  EXPECT_EQ(shelf.RemoveAllIndexes().changedRows, std::vector<size_t>{0});
  EXPECT_TRUE(platform::IsDirectory(index));
  EXPECT_EQ(shelf.dicList[0].status, kDicStatusNotBuilt);
  // A text dictionary has no index to lose, so it keeps "-" and its row is not among the changed
  // ones.
  EXPECT_EQ(shelf.dicList[1].status, "-");
  EXPECT_EQ(OnDisk(), shelf.dicList);

  IndexWords(index, 1);
  fs::create_directories(index + "/sub");
  shelf.RemoveAllIndexes();
  EXPECT_FALSE(fs::exists(index + "/f_wl"));
  // Only files are deleted; a subfolder stays where it is.
  EXPECT_TRUE(fs::exists(index + "/sub"));
}

TEST_F(ShelfTest, LoadFinishesOrDiscardsAnInterruptedIndexRewrite) {
  // The path is spelled out because the leftovers have to be in place before a shelf exists and
  // loads.
  const std::string index = sandbox_.prefFolder() + "/index";
  fs::create_directories(index);
  IndexWords(index, 5);
  const uint64_t size = FileSize(index + "/f_wl");
  // An abandoned rewrite: temporaries without the commit marker.
  std::ofstream(index + "/f_TEMP_WL_", std::ios::binary) << "partial";
  std::ofstream(index + "/f_TEMP_EL_", std::ios::binary) << "partial";
  DictionaryShelf shelf(sandbox_.prefFolder(), FakeFormats());
  shelf.Load();
  EXPECT_FALSE(fs::exists(index + "/f_TEMP_WL_"));
  EXPECT_FALSE(fs::exists(index + "/f_TEMP_EL_"));
  // Without the marker the rewrite counts as not committed, so the old word list stays as it was
  // and the temporaries go.
  EXPECT_EQ(FileSize(index + "/f_wl"), size);
}

TEST_F(ShelfTest, OnlyAValidCodeNamesAWorkingFolder) {
  DictionaryShelf shelf = MakeShelf(FakeFormats());
  VRDicListDBItem item;
  // A valid code is 32 hexadecimal digits with capital letters, the form a fingerprint has.
  item.code = "0123456789ABCDEF0123456789ABCDEF";
  EXPECT_EQ(shelf.WorkingFolder(item), sandbox_.prefFolder() + "/dic/" + item.code);
  // A damaged dic_list record must not lead a write out of the folder.
  for (const char* code : {"", "../..", "0123456789abcdef0123456789abcdef"}) {
    item.code = code;
    // The third case differs from the valid code only in the case of its letters and is refused as
    // well.
    EXPECT_EQ(shelf.WorkingFolder(item), "") << code;
  }
}

TEST(IndexKindsOf, OfferedKindsThenFullTextAlways) {
  const struct {
    bool forward, backward, keyword;
    // The order of the letters matters: f, b, k as offered, then z, so a dictionary with the
    // keyword kind alone gives "kz".
    std::string kinds;
  } cases[] = {{false, false, false, "z"}, {true, true, false, "fbz"}, {true, true, true, "fbkz"}, {false, false, true, "kz"}};
  for (const auto& c : cases) {
    VRDicListDBItem item;
    item.hasForwardIndex = c.forward;
    item.hasBackwardIndex = c.backward;
    item.hasKeywordIndex = c.keyword;
    EXPECT_EQ(IndexKindsOf(item), c.kinds);
  }
}

TEST(DicInfoPanel, WhatTheRecordShowsAndWhatAClickWritesBack) {
  VRDicListDBItem eb;
  eb.formatName = "EPWING";
  eb.hasForwardIndex = eb.hasBackwardIndex = 1;
  eb.useForwardIndex = 1;
  eb.hasBodyDividing = 1;
  eb.hasGaiji = 1;
  // 0 is a real choice, unlike 255 for none, and must reach the panel as 0 and not as -1.
  eb.ebBodyDividing = 0;
  // Set although the format is not the binary one, to show that the panel leaves it out and the
  // write-back then clears it.
  eb.vrbHeadToKeyword = 1;
  DicInfoPanel panel = DescribeDictionary(eb);
  EXPECT_TRUE(panel.forwardEnabled && panel.backwardEnabled && panel.fullTextEnabled);
  EXPECT_FALSE(panel.keywordEnabled || panel.menuEnabled);
  EXPECT_TRUE(panel.useForward);
  EXPECT_FALSE(panel.useBackward);
  EXPECT_EQ(panel.bodyDividing, 0);
  EXPECT_TRUE(panel.showBodyDividing && panel.showGaijiReplace);
  EXPECT_FALSE(panel.showBinaryDic || panel.showUserDicInfo || panel.vrbHeadToKeyword);
  // Any click writes all values: the hidden binary option as 0.
  panel.useBackward = true;
  StoreDictionaryPanel(panel, eb);
  EXPECT_EQ(eb.useBackwardIndex, 1);
  EXPECT_EQ(eb.vrbHeadToKeyword, 0);

  VRDicListDBItem other;
  other.formatName = "Roboword";  // ebBodyDividing 255: no item, written back as 255
  panel = DescribeDictionary(other);
  EXPECT_EQ(panel.bodyDividing, -1);
  StoreDictionaryPanel(panel, other);
  // The panel uses -1 for no choice and the record 255, so both directions of the conversion have
  // to match or a click would invent a choice.
  EXPECT_EQ(other.ebBodyDividing, 255);

  VRDicListDBItem wiki;
  wiki.formatName = "WikiDump";
  wiki.useFullTextIndex = 1;
  panel = DescribeDictionary(wiki);
  EXPECT_FALSE(panel.fullTextEnabled);
  // The format offers no full text, so the check stays off although the record says 1.
  EXPECT_FALSE(panel.useFullText);
  EXPECT_EQ(wiki.useFullTextIndex, 1);  // the record itself is not changed here

  VRDicListDBItem binary;
  binary.formatName = "VRBinary";
  binary.vrbHeadToKeyword = 1;
  panel = DescribeDictionary(binary);
  EXPECT_TRUE(panel.showBinaryDic && panel.vrbHeadToKeyword);

  fixtures::ScopedTempDir dir("vr_panel");
  VRDicListDBItem text;
  text.formatName = "VRText";
  text.sourcePath = dir.Path("missing.html");
  // A missing file only hides the user dictionary part; describing the record still works.
  EXPECT_FALSE(DescribeDictionary(text).showUserDicInfo);
  text.sourcePath = dir.Write(
      "mine.html", "<head>\r\n<meta name=\"author\" content=\"Me\" />\r\n<title>私の辞書</title>\r\n</head>");
  panel = DescribeDictionary(text);
  EXPECT_TRUE(panel.showUserDicInfo);
  EXPECT_EQ(panel.userDicTitle, "私の辞書");
  EXPECT_EQ(panel.userDicAuthor, "Me");
}

// The walk feeding registration: the resulting dic_list, and nothing new
// the second time.
TEST(DiscoveryRegistration, EveryHitBecomesARecordOnce) {
  test_support::SettingsSandbox sandbox;
  // A plain reader step takes the place of the fake one, so g_fake, which this test does not
  // reset, has no influence.
  const std::vector<FormatRow> rows = test_support::EveryFormatWith(test_support::PlainDictionaryStep);
  DictionaryShelf shelf(sandbox.prefFolder(), rows);
  shelf.Load();
  fixtures::ProbeTree t;
  discovery_test::MakeEveryFormat(t, fixtures::NameCase::kUpper);
  std::vector<DiscoveryHit> hits;
  // The base class serves as it is, since each of its calls does nothing by default.
  ShelfProgress quiet;
  DiscoveryCallbacks callbacks;
  // Registers during the walk itself. The hits are kept in the order they came, for comparison
  // with the list row by row.
  callbacks.hit = [&](const DiscoveryHit& h) {
    hits.push_back(h);
    EXPECT_EQ(shelf.AddDictionaryToList(h.title, h.formatName, h.sourcePath, h.fingerprintFile,
                                        std::nullopt, false, quiet)
                  .result,
              AddResult::kAdded)
        << h.formatName << " " << h.sourcePath;
  };
  DiscoverDictionaries(t.root(), true, callbacks);
  // An ASSERT, because the loop below uses the same index for hits and records and needs both
  // lengths to be equal.
  ASSERT_EQ(hits.size(), 22u);

  std::vector<VRDicListDBItem> list;
  ReadDicList(sandbox.prefFolder().c_str(), list);
  ASSERT_EQ(list.size(), hits.size());
  std::set<uint32_t> ids;
  for (size_t i = 0; i < list.size(); ++i) {
    // Registration appends at the end, so record i belongs to hit i.
    EXPECT_EQ(list[i].formatName, hits[i].formatName);
    EXPECT_EQ(list[i].displayName, WideToUtf8(hits[i].title));
    EXPECT_EQ(list[i].sourcePath, hits[i].sourcePath);
    std::string code;
    ASSERT_TRUE(ComputeDictionaryFingerprint(hits[i].fingerprintFile, code));
    EXPECT_EQ(list[i].code, code);
    const std::string& format = list[i].formatName;
    const bool ebBook = format == "EPWING" || format == "EBXA" || format == "LogoVista" || format == "sinidx" ||
                        format == "NEC HDH";
    // The five EB book formats start with choice 1 and the remaining ones with none.
    EXPECT_EQ(list[i].ebBodyDividing, ebBook ? 1 : 255) << format;
    ids.insert(list[i].id);
  }
  EXPECT_EQ(ids.size(), list.size());
  // The ids are distinct and start at 1, so a greatest id equal to the number of records means
  // that none was skipped.
  EXPECT_EQ(*ids.rbegin(), list.size());

  // The second walk meets the same files. This callback does not add to hits, and each
  // registration has to be refused by its code.
  callbacks.hit = [&](const DiscoveryHit& h) {
    EXPECT_EQ(shelf.AddDictionaryToList(h.title, h.formatName, h.sourcePath, h.fingerprintFile,
                                        std::nullopt, false, quiet)
                  .result,
              AddResult::kAlreadyListed);
  };
  DiscoverDictionaries(t.root(), true, callbacks);
  EXPECT_EQ(shelf.dicList.size(), list.size());
}

}  // namespace
