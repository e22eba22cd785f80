#include "manager/index_run.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "dictionary/dictionary_registry.h"
#include "index/index_merge.h"
#include "index/index_sink.h"
#include "readers/base/index_words.h"
#include "readers/index_maker.h"
#include "platform/atomic_file.h"
#include "platform/file.h"
#include "platform/path.h"
#include "search/search_engine.h"
#include "tests/fixtures/epwing_book.h"
#include "tests/fixtures/probe_trees.h"
#include "tests/fixtures/srd_fixture.h"
#include "tests/fixtures/user_dic_fixture.h"
#include "tests/support/eb_test_support.h"
#include "tests/support/edic_test_support.h"
#include "tests/fixtures/word_lists.h"
#include "tests/support/settings_sandbox.h"

// The C library's own allocation, beside the one a sanitizer puts in its place.
extern "C" void* __libc_malloc(size_t size);
extern "C" void __libc_free(void* block);

namespace {

namespace fs = std::filesystem;

// ---- A reader with its own index routine, behind the name "COBUILD" ----

// What the fake reader of one dictionary id holds and does.
struct FakeDic {
  std::map<std::string, std::vector<uint32_t>> forward, keyword;  // UTF-8 words
  std::map<uint32_t, std::string> texts;                          // item -> plain text
  bool throwInMakeIndex = false;  // after its forward words went out
  bool failMakeIndex = false;
  // Its words go through the readers' collector, the backward ones made of
  // the forward ones, rather than as maps.
  bool viaCollector = false;
  std::string statusOnDiskAtMakeIndex;  // what dic_list said when MakeIndex ran
  IndexShortfall shortfall;             // what its index making says it left out
};
std::map<uint32_t, FakeDic> g_fakeDics;
std::string g_prefFolder;

class FakeReader : public CVRDictionary {
 public:
  explicit FakeReader(const DictionaryCreationArgs& a) : CVRDictionary(a.displayName, a.code, a.id, a.dataDir) {}
  FakeDic& fake() { return g_fakeDics[id]; }
  bool SupportsKeywordIndex() override { return true; }
  bool MakeIndex(IndexSink& sink, const IndexMakeOptions&) override {
    std::vector<VRDicListDBItem> list;
    ReadDicList(g_prefFolder.c_str(), list);
    for (const VRDicListDBItem& item : list) {
      if (item.id == id) fake().statusOnDiskAtMakeIndex = item.status;
    }
    if (fake().viaCollector) {
      IndexWordCollector words(sink, id);
      for (const auto& [w, ids] : fake().forward) {
        for (uint32_t item : ids) words.AddWord(Utf8ToWide(w), item);
      }
      for (const auto& [w, ids] : fake().keyword) {
        for (uint32_t item : ids) words.AddKeyword(Utf8ToWide(w), item);
      }
      return words.HandOverAll();
    }
    auto add = [&](const std::map<std::string, std::vector<uint32_t>>& words, char kind) {
      IndexWordMap map;
      for (const auto& [w, ids] : words) map[Utf8ToWide(w)] = ids;
      IndexWordListBuilder calls;
      calls.AddMap(map);
      return sink.AddWordCalls(id, kind, std::move(calls));
    };
    if (!add(fake().forward, 'f')) return false;
    if (fake().throwInMakeIndex) throw 100;
    if (fake().failMakeIndex) return false;
    return add(fake().keyword, 'k');
  }
  IndexShortfall GetIndexShortfall() const override { return g_fakeDics.at(id).shortfall; }
  uint32_t GetItemCount() override { return static_cast<uint32_t>(fake().texts.size()); }
  bool GetItemAt(uint32_t index, uint32_t* itemId) override {
    if (index >= fake().texts.size()) return false;
    *itemId = std::next(fake().texts.begin(), index)->first;
    return true;
  }
  bool GetNextItem(uint32_t itemId, uint32_t* next) override {
    auto it = fake().texts.upper_bound(itemId);
    if (it == fake().texts.end()) return false;
    *next = it->first;
    return true;
  }
  void GetPlainText(uint32_t itemId, std::u16string& out) override {
    EXPECT_TRUE(plainTextMode);
    out = Utf8ToWide(fake().texts[itemId]);
  }
};

std::unique_ptr<CVRDictionary> FakeStep(const DictionaryCreationArgs& a) {
  if (!g_fakeDics.count(a.id)) return nullptr;
  return std::make_unique<FakeReader>(a);
}

// The built-in formats with the fake reader behind "COBUILD".
const std::vector<FormatRow>& Formats() {
  static const std::vector<FormatRow> rows = [] {
    std::vector<FormatRow> r(BuiltInFormats().begin(), BuiltInFormats().end());
    for (FormatRow& row : r) {
      if (row.typeName == "COBUILD") row.step = FakeStep;
    }
    return r;
  }();
  return rows;
}

std::string Code(uint32_t n) {
  char buf[33];
  std::snprintf(buf, sizeof buf, "%032X", n);
  return buf;
}

class Recorder : public IndexRunProgress {
 public:
  void RowStarted(size_t row) override { started.push_back(row); }
  void RowStatusChanged(size_t row) override { changed.push_back(row); }
  void ListSaved() override { ++saves; }
  void ShowProgressText(const std::u16string& t) override { names.push_back(WideToUtf8(t)); }
  void ShowStepText(const std::u16string& t) override { steps.push_back(WideToUtf8(t)); }
  void DictionaryStarted(size_t position, size_t total) override { counted.emplace_back(position, total); }
  std::vector<size_t> started, changed;
  std::vector<std::pair<size_t, size_t>> counted;
  std::vector<std::string> names, steps;
  int saves = 0;
};

class IndexRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_fakeDics.clear();
    g_prefFolder = sandbox_.prefFolder();
    shelf_.Load();
  }
  void TearDown() override { platform::g_atomic_write_fault = nullptr; }

  // A record of the fake reader's format, with words for forward and keyword.
  VRDicListDBItem& AddFake(uint32_t id, const std::string& name, bool fullText = false) {
    VRDicListDBItem item;
    item.status = kDicStatusNotBuilt;
    item.displayName = name;
    item.formatName = "COBUILD";
    item.sourcePath = sandbox_.Path("fake");
    item.code = Code(id);
    item.id = id;
    item.hasForwardIndex = item.hasBackwardIndex = item.hasKeywordIndex = 1;
    item.useForwardIndex = item.useKeywordIndex = 1;
    item.useFullTextIndex = fullText;
    shelf_.dicList.push_back(item);
    FakeDic& fake = g_fakeDics[id];
    fake.forward = {{name + "-head", {1, 2}}, {"shared", {id}}};
    fake.keyword = {{name + "-key", {3}}};
    return shelf_.dicList.back();
  }
  VRDicListDBItem& AddRecord(uint32_t id, const std::string& name, const std::string& format,
                             const std::string& path) {
    VRDicListDBItem item;
    item.status = kDicStatusNotBuilt;
    item.displayName = name;
    item.formatName = format;
    item.sourcePath = path;
    item.code = Code(id);
    item.id = id;
    item.hasForwardIndex = item.hasBackwardIndex = item.hasKeywordIndex = 1;
    shelf_.dicList.push_back(item);
    return shelf_.dicList.back();
  }
  IndexRunOutcome RunAll(IndexRunSettings settings = {}) {
    std::vector<size_t> rows;
    for (size_t i = 0; i < shelf_.dicList.size(); ++i) rows.push_back(i);
    IndexRun run(shelf_, settings);
    return run.Run(rows, recorder_);
  }
  std::vector<VRDicListDBItem> OnDisk() {
    std::vector<VRDicListDBItem> list;
    ReadDicList(sandbox_.prefFolder().c_str(), list);
    return list;
  }
  std::vector<std::string> Statuses() {
    std::vector<std::string> s;
    for (const auto& item : shelf_.dicList) s.push_back(item.status);
    return s;
  }
  // The dictionary ids that have postings in the kind.
  std::set<uint32_t> IdsIn(char kind) {
    std::set<uint32_t> ids;
    std::vector<fixtures::IndexWordEntry> words;
    EXPECT_TRUE(fixtures::DecodeIndexFiles(fixtures::ReadIndexFiles(shelf_.IndexFolder(), kind), words));
    for (const auto& w : words) {
      for (const VRDicEntry& e : w.pairs) ids.insert(e.dicId);
    }
    return ids;
  }
  // (word, dictionary, item) hits of one exact search over the given dictionaries.
  std::vector<std::tuple<std::string, uint32_t, uint32_t>> Find(const DictionaryRegistry& registry,
                                                                const std::string& query, char kind,
                                                                const std::vector<uint32_t>& ids) {
    CVRSearchEngine engine(registry);
    engine.Init(shelf_.IndexFolder());
    std::vector<VRSearchResultItem> hits;
    if (kind == 'z') {
      engine.FullTextSearch(Utf8ToWide(query), ids, 4, hits);
    } else {
      engine.Search(Utf8ToWide(query), kind, true, ids, hits);
    }
    std::vector<std::tuple<std::string, uint32_t, uint32_t>> rows;
    for (const auto& h : hits) rows.emplace_back(WideToUtf8(h.headword), h.dicId, h.itemId);
    return rows;
  }

  test_support::SettingsSandbox sandbox_;
  DictionaryShelf shelf_{sandbox_.prefFolder(), Formats()};
  Recorder recorder_;
};

TEST_F(IndexRunTest, EachFormatIsBuiltAndTheEngineFindsItsWords) {
  // A text user dictionary: searched without index files, left alone.
  const std::string textId = Code(0x7E57);
  const std::string textPath = sandbox_.dir().Write(
      "dics/user.html", fixtures::TextDicFileBytes("user", textId, {{{"kiwi"}, {}, "kiwi", "<p>fruit</p>"}}));
  AddRecord(1, "user", "VRText", textPath).code = textId;
  shelf_.dicList.back().status = "-";
  // A binary user dictionary.
  const std::string binFolder = sandbox_.Path("dics/bin");
  fs::create_directories(binFolder);
  ASSERT_TRUE(fixtures::WriteBinaryDicFiles(
      binFolder, fixtures::BinaryDicFiles("bin", {{{"mango"}, {"tropical"}, "ripe mango", "<p>m</p>"},
                                                  {{"papaya"}, {}, "papaya", "<p>p</p>"}})));
  AddRecord(2, "bin", "VRBinary", binFolder + "/data.vrb");
  // A reader with its own index routine, with full text.
  AddFake(3, "own", true);
  g_fakeDics[3].texts = {{1, "The quick brown fox"}, {2, "jumps over"}};
  // An SRD dictionary, whose words the manager's collectors read.
  const std::string srdFolder = sandbox_.Path("dics/srd");
  fs::create_directories(srdFolder);
  const fixtures::SrdLayout srd = fixtures::WriteSrdFolder(srdFolder, fixtures::MakeSampleSrd(2));
  AddRecord(5, "srd", "SRD", srdFolder).hasMenuIndex = 0;
  // A real reader with its own index routine (E-DIC), with full text.
  edic_test::ScopedSyntheticDescrambler synthetic;
  edic_test::Installation edic;
  AddRecord(4, "edic", "E-DIC", edic.folder()).useFullTextIndex = 1;

  const IndexRunOutcome outcome = RunAll();
  EXPECT_TRUE(outcome.failures.empty());
  EXPECT_EQ(outcome.built, (std::vector<size_t>{1, 2, 3, 4}));
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"-", "OK", "OK", "OK", "OK"}));
  EXPECT_EQ(OnDisk(), shelf_.dicList);
  EXPECT_EQ(recorder_.started, (std::vector<size_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(recorder_.names, (std::vector<std::string>{"user", "bin", "own", "srd", "edic"}));
  EXPECT_TRUE(fs::exists(DictionaryDataDir(shelf_.prefFolder(), Code(5)) + "/divmap.dat"));
  // The reader wrote its working files into the dictionary's own folder.
  EXPECT_TRUE(fs::exists(DictionaryDataDir(shelf_.prefFolder(), Code(4)) + "/divmap.dat"));

  DictionaryRegistry registry;
  for (const VRDicListDBItem& item : shelf_.dicList) {
    registry.Set(item.id, CreateDictionary(Formats(), item.displayName, item.formatName, item.sourcePath,
                                           DictionaryDataDir(shelf_.prefFolder(), item.code), item.code, item.id));
    ASSERT_NE(registry.Find(item.id), nullptr) << item.displayName;
  }
  const std::vector<uint32_t> all = {1, 2, 3, 4, 5};
  auto srdItem = [](uint32_t offset, uint32_t kind) { return offset << 4 | kind; };
  using Hits = std::vector<std::tuple<std::string, uint32_t, uint32_t>>;
  EXPECT_EQ(Find(registry, "kiwi", 'f', all), (Hits{{"KIWI", 1, 0}}));
  EXPECT_EQ(Find(registry, "mango", 'f', all), (Hits{{"MANGO", 2, 0}}));
  EXPECT_EQ(Find(registry, "papaya", 'b', all), (Hits{{"PAPAYA", 2, 1}}));
  EXPECT_EQ(Find(registry, "ripe", 'k', all), (Hits{{"RIPE", 2, 0}}));
  EXPECT_EQ(Find(registry, "own-key", 'k', all), (Hits{{"OWN-KEY", 3, 3}}));
  EXPECT_EQ(Find(registry, "brown fox", 'z', all), (Hits{{"BROWN FOX", 3, 1}}));
  EXPECT_EQ(Find(registry, "apple", 'f', all), (Hits{{"APPLE", 4, 0}, {"APPLE", 5, srdItem(srd.enOffsets[0], 0)}}));
  EXPECT_EQ(Find(registry, "バナナ", 'b', all), (Hits{{"バナナ", 5, srdItem(srd.trOffsets[1], 1)}}));
  EXPECT_EQ(Find(registry, "fruit", 'k', all),
            (Hits{{"FRUIT", 5, srdItem(srd.recordOffsets[0], 2)}, {"FRUIT", 5, srdItem(srd.recordOffsets[1], 2)}}));
  EXPECT_EQ(Find(registry, "りんご", 'z', all), (Hits{{"りんご", 4, 0x20000001}}));  // the walk's item id
  EXPECT_EQ(IdsIn('z'), (std::set<uint32_t>{3, 4}));
}

TEST_F(IndexRunTest, AFailureInTheMiddleKeepsTheOthersAndTheListConsistent) {
  // With room for every dictionary in one batch, and with a batch each.
  for (uint64_t budget : {kDefaultIndexMemory, uint64_t(1)}) {
    SCOPED_TRACE(budget);
    fs::remove_all(shelf_.IndexFolder());
    shelf_.dicList.clear();
    g_fakeDics.clear();
    AddFake(1, "first", true);
    AddFake(2, "middle", true);
    AddFake(3, "last", true);
    for (uint32_t id : {1u, 2u, 3u}) g_fakeDics[id].texts = {{7, "text of " + std::to_string(id)}};
    g_fakeDics[2].throwInMakeIndex = true;  // its forward words went out before it threw

    IndexRunSettings settings;
    settings.memoryBudget = budget;
    const IndexRunOutcome outcome = RunAll(settings);
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"OK", kDicStatusNotBuilt, "OK"}));
    EXPECT_EQ(OnDisk(), shelf_.dicList);
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].displayName, "middle");
    EXPECT_EQ(outcome.failures[0].reason, IndexRunFailure::kIndexFailed);
    // No word of the failed dictionary reached the files; the others' all did.
    EXPECT_EQ(IdsIn('f'), (std::set<uint32_t>{1, 3}));
    EXPECT_EQ(IdsIn('k'), (std::set<uint32_t>{1, 3}));
    EXPECT_EQ(IdsIn('z'), (std::set<uint32_t>{1, 3}));
    EXPECT_NE(IndexRunMessage(outcome).find("middle（インデックスを作成できませんでした）"), std::string::npos);
  }
}

TEST_F(IndexRunTest, BatchesOfAnySizeWriteTheSameFiles) {
  std::map<char, fixtures::IndexFileBytes> oneBatch;
  for (uint64_t budget : {kDefaultIndexMemory, uint64_t(1), uint64_t(60000)}) {
    fs::remove_all(shelf_.IndexFolder());
    shelf_.dicList.clear();
    g_fakeDics.clear();
    for (uint32_t id = 1; id <= 6; ++id) {
      AddFake(id, "d" + std::to_string(id), id % 2 == 0);
      fixtures::SyntheticWordMaps maps;
      fixtures::MakeSyntheticWordMaps(id, 150, maps);
      for (const auto& [w, ids] : maps.forward) g_fakeDics[id].forward[WideToUtf8(w)] = ids;
      for (const auto& [w, ids] : maps.keyword) g_fakeDics[id].keyword[WideToUtf8(w)] = ids;
      for (uint32_t i = 0; i < 40; ++i) g_fakeDics[id].texts[i] = WideToUtf8(fixtures::SyntheticWord(id * 50 + i));
    }
    IndexRunSettings settings;
    settings.memoryBudget = budget;
    const int savesBefore = recorder_.saves;
    EXPECT_TRUE(RunAll(settings).failures.empty());
    const int saves = recorder_.saves - savesBefore;
    if (budget == kDefaultIndexMemory) {
      EXPECT_EQ(saves, 1);  // one batch
      for (char kind : {'f', 'b', 'k', 'z'}) oneBatch[kind] = fixtures::ReadIndexFiles(shelf_.IndexFolder(), kind);
    } else {
      EXPECT_GT(saves, 1);
      for (char kind : {'f', 'b', 'k', 'z'}) {
        EXPECT_EQ(fixtures::ReadIndexFiles(shelf_.IndexFolder(), kind), oneBatch[kind]) << kind << budget;
      }
    }
  }
}

TEST_F(IndexRunTest, AFailedWriteLeavesTheIndexAndEveryStatusAsTheyWere) {
  AddFake(1, "old");
  ASSERT_TRUE(RunAll().failures.empty());
  std::map<char, fixtures::IndexFileBytes> before;
  for (char kind : {'f', 'b', 'k', 'z'}) before[kind] = fixtures::ReadIndexFiles(shelf_.IndexFolder(), kind);
  AddFake(2, "new1");
  AddFake(3, "new2");
  platform::g_atomic_write_fault = [](uint64_t) { return true; };
  IndexRun run(shelf_, {});
  const IndexRunOutcome outcome = run.Run({1, 2}, recorder_);
  platform::g_atomic_write_fault = nullptr;
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"OK", kDicStatusNotBuilt, kDicStatusNotBuilt}));
  ASSERT_EQ(outcome.failures.size(), 2u);
  EXPECT_EQ(outcome.failures[1].reason, IndexRunFailure::kWriteFailed);
  // dic_list itself could not be written either (the same fault), and says so.
  EXPECT_TRUE(outcome.listSaveFailed);
  for (char kind : {'f', 'b', 'k', 'z'}) EXPECT_EQ(fixtures::ReadIndexFiles(shelf_.IndexFolder(), kind), before[kind]);
}

// Makes every write fail from the end of a batch's index writes on: the
// words are in the index files, dic_list cannot follow.
class FailAtListSave : public Recorder {
 public:
  void ShowStepText(const std::u16string& t) override {
    if (t == u"インデックスの作成が終了しました") platform::g_atomic_write_fault = [](uint64_t) { return true; };
    Recorder::ShowStepText(t);
  }
};

TEST_F(IndexRunTest, ABuildThatCannotBeRecordedStaysNotBuiltAndSaysSo) {
  AddFake(1, "first");
  AddFake(2, "second");
  ASSERT_TRUE(shelf_.SaveDicList());
  FailAtListSave failing;
  IndexRun run(shelf_, {});
  const IndexRunOutcome outcome = run.Run({0, 1}, failing);
  platform::g_atomic_write_fault = nullptr;
  // The window shows what the file says.
  EXPECT_EQ(Statuses(), (std::vector<std::string>{kDicStatusNotBuilt, kDicStatusNotBuilt}));
  EXPECT_EQ(OnDisk(), shelf_.dicList);
  EXPECT_TRUE(outcome.built.empty());
  EXPECT_TRUE(failing.changed.empty());
  ASSERT_EQ(outcome.failures.size(), 2u);
  EXPECT_EQ(outcome.failures[0].reason, IndexRunFailure::kListSaveFailed);
  const std::string message = IndexRunMessage(outcome);
  EXPECT_NE(message.find("\nsecond（インデックスは書き込みましたが、辞書リストを保存できなかったため「未作成」のままです）"),
            std::string::npos)
      << message;

  // Built again once the list can be written: their words are there once.
  ASSERT_TRUE(RunAll().failures.empty());
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"OK", "OK"}));
  std::vector<fixtures::IndexWordEntry> words;
  ASSERT_TRUE(fixtures::DecodeIndexFiles(fixtures::ReadIndexFiles(shelf_.IndexFolder(), 'f'), words));
  const auto first = std::find_if(words.begin(), words.end(), [](const auto& w) { return w.word == u"FIRST-HEAD"; });
  ASSERT_NE(first, words.end());
  EXPECT_EQ(first->pairs.size(), 2u);  // items 1 and 2 of dictionary 1, once each
}

TEST_F(IndexRunTest, SkipsAndRebuilds) {
  AddFake(1, "built");
  ASSERT_TRUE(RunAll().failures.empty());
  g_fakeDics[1].statusOnDiskAtMakeIndex.clear();
  const auto builtFiles = fixtures::ReadIndexFiles(shelf_.IndexFolder(), 'f');
  AddRecord(2, "user", "VRText", sandbox_.Path("none.html"));
  VRDicListDBItem& nothing = AddFake(3, "nothing offered");
  nothing.hasForwardIndex = nothing.hasBackwardIndex = nothing.hasKeywordIndex = 0;
  AddFake(4, "menu only").hasForwardIndex = 0;
  shelf_.dicList.back().hasBackwardIndex = shelf_.dicList.back().hasKeywordIndex = 0;
  shelf_.dicList.back().hasMenuIndex = 1;

  // Without Ctrl: "built" stays as it is; the text dictionary is passed
  // over; the one that offers nothing is passed over too, but named (its
  // reader gives no reason); a menu alone is built.
  IndexRunOutcome outcome = RunAll();
  ASSERT_EQ(outcome.failures.size(), 1u);
  EXPECT_EQ(outcome.failures[0].row, 2u);
  EXPECT_EQ(outcome.failures[0].reason, IndexRunFailure::kNothingOffered);
  EXPECT_NE(IndexRunMessage(outcome).find("：\nnothing offered（検索に使える索引がありません）"), std::string::npos)
      << IndexRunMessage(outcome);
  EXPECT_EQ(outcome.built, (std::vector<size_t>{3}));
  EXPECT_EQ(recorder_.started.size(), 5u);
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"OK", kDicStatusNotBuilt, kDicStatusNotBuilt, "OK"}));
  EXPECT_TRUE(g_fakeDics[1].statusOnDiskAtMakeIndex.empty());  // not made again

  // With Ctrl, "built" again with other words: the list said "not built"
  // on disk before anything was taken out, and its old words are gone.
  g_fakeDics[1].forward = {{"renewed", {9}}};
  IndexRunSettings rebuild;
  rebuild.rebuild = true;
  IndexRun run(shelf_, rebuild);
  outcome = run.Run({0}, recorder_);
  EXPECT_TRUE(outcome.failures.empty());
  EXPECT_EQ(g_fakeDics[1].statusOnDiskAtMakeIndex, kDicStatusNotBuilt);
  EXPECT_EQ(shelf_.dicList[0].status, "OK");
  std::vector<fixtures::IndexWordEntry> words;
  ASSERT_TRUE(fixtures::DecodeIndexFiles(fixtures::ReadIndexFiles(shelf_.IndexFolder(), 'f'), words));
  std::vector<std::u16string> ofOne;
  for (const auto& w : words) {
    for (const VRDicEntry& e : w.pairs) {
      if (e.dicId == 1) ofOne.push_back(w.word);
    }
  }
  EXPECT_EQ(ofOne, (std::vector<std::u16string>{u"RENEWED"}));
  EXPECT_NE(fixtures::ReadIndexFiles(shelf_.IndexFolder(), 'f'), builtFiles);
}

// The run asks the table it is handed which format is the user's text
// dictionary, which has no index files.
TEST(NeedsIndexTest, AsksTheTableItIsHanded) {
  std::vector<FormatRow> rows(BuiltInFormats().begin(), BuiltInFormats().end());
  for (FormatRow& row : rows) {
    if (row.typeName == "VRText") row.typeName = "MyText";
  }
  VRDicListDBItem item;
  item.status = kDicStatusNotBuilt;
  item.hasForwardIndex = 1;
  for (const char* format : {"MyText", "VRText"}) {
    item.formatName = format;
    EXPECT_EQ(NeedsIndex(item, rows), item.formatName == "VRText") << format;
  }
}

TEST_F(IndexRunTest, IndexFilesOfAnOlderKeyFormAreBuiltAgainWhole) {
  AddFake(1, "first");
  AddFake(2, "second");
  AddFake(3, "never built").hasForwardIndex = 0;
  shelf_.dicList[2].hasBackwardIndex = shelf_.dicList[2].hasKeywordIndex = 0;
  const IndexRunOutcome first = RunAll();
  ASSERT_EQ(first.failures.size(), 1u);  // "never built" offers nothing
  EXPECT_EQ(first.failures[0].row, 2u);
  const std::string stamp = shelf_.IndexFolder() + "/key_form";
  std::string text;
  ASSERT_TRUE(platform::ReadFile(stamp, text));
  EXPECT_EQ(text, "3\n");

  // A folder from before (no stamp) or of an older form: asked for one row,
  // the run builds every built dictionary again and says so.
  for (const char* old : {"", "1\n", "2\n", "junk"}) {
    SCOPED_TRACE(old);
    if (*old) {
      ASSERT_TRUE(platform::WriteFileAtomically(stamp, old));
    } else {
      ASSERT_TRUE(fs::remove(stamp));
    }
    g_fakeDics[1].statusOnDiskAtMakeIndex.clear();
    g_fakeDics[2].statusOnDiskAtMakeIndex.clear();
    IndexRun run(shelf_, IndexRunSettings{});
    const IndexRunOutcome outcome = run.Run({1}, recorder_);
    EXPECT_TRUE(outcome.failures.empty());
    EXPECT_EQ(outcome.built, (std::vector<size_t>{0, 1}));
    EXPECT_TRUE(outcome.keysRenewed);
    EXPECT_NE(IndexRunMessage(outcome).find("作成済みの辞書のインデックスもすべて作成し直しました"), std::string::npos);
    EXPECT_EQ(g_fakeDics[1].statusOnDiskAtMakeIndex, kDicStatusNotBuilt);  // rebuilt as with Ctrl
    ASSERT_TRUE(platform::ReadFile(stamp, text));
    EXPECT_EQ(text, "3\n");
  }
  // Of the current form: nothing is built again.
  IndexRun run(shelf_, IndexRunSettings{});
  const IndexRunOutcome outcome = run.Run({0, 1}, recorder_);
  EXPECT_TRUE(outcome.built.empty());
  EXPECT_FALSE(outcome.keysRenewed);
  EXPECT_EQ(IndexRunMessage(outcome).find("作成し直しました"), std::string::npos);
}

// A reader whose words go through the collector: the batch makes its
// backward words of its forward ones, and the run counts its headwords.
TEST_F(IndexRunTest, WordsThroughTheCollectorAreCountedAndFoundBackward) {
  AddFake(1, "a");
  g_fakeDics[1].viaCollector = true;
  g_fakeDics[1].forward = {{"alpha", {1, 2}}, {"beta", {3}}};
  IndexRun run(shelf_, IndexRunSettings{});
  const IndexRunOutcome outcome = run.Run({0}, recorder_);
  EXPECT_EQ(outcome.built, (std::vector<size_t>{0}));
  EXPECT_NE(std::find(recorder_.steps.begin(), recorder_.steps.end(),
                      "インデックスファイルに書き込んでいます...（1件の辞書、索引語 3件）"),
            recorder_.steps.end());
  DictionaryRegistry registry;
  const VRDicListDBItem& item = shelf_.dicList[0];
  registry.Set(item.id, CreateDictionary(Formats(), item.displayName, item.formatName, item.sourcePath,
                                         DictionaryDataDir(shelf_.prefFolder(), item.code), item.code, item.id));
  using Hits = std::vector<std::tuple<std::string, uint32_t, uint32_t>>;
  EXPECT_EQ(Find(registry, "alpha", 'b', {1}), (Hits{{"ALPHA", 1, 1}, {"ALPHA", 1, 2}}));
  EXPECT_EQ(Find(registry, "beta", 'f', {1}), (Hits{{"BETA", 1, 3}}));
  EXPECT_EQ(Find(registry, "a-key", 'k', {1}), (Hits{{"A-KEY", 1, 3}}));
}

// The run counts its dictionaries as it goes, and its message names what is
// still to build outside the selection (titles told apart by their paths).
TEST_F(IndexRunTest, CountsItsDictionariesAndNamesTheUnbuiltOnesLeftOut) {
  AddFake(1, "a").sourcePath = sandbox_.Path("full/book");
  AddFake(2, "b");
  AddFake(3, "c");
  AddRecord(4, "user", "VRText", sandbox_.Path("mine.html"));
  AddFake(5, "a").sourcePath = sandbox_.Path("cut/book");
  IndexRun run(shelf_, IndexRunSettings{});
  IndexRunOutcome outcome = run.Run({1}, recorder_);
  EXPECT_EQ(recorder_.counted, (std::vector<std::pair<size_t, size_t>>{{1, 1}}));
  // The write says how much it writes: b-head with two items and shared with one.
  const auto has = [&](const std::string& step) {
    return std::find(recorder_.steps.begin(), recorder_.steps.end(), step) != recorder_.steps.end();
  };
  EXPECT_TRUE(has("インデックスファイルに書き込んでいます...（1件の辞書、索引語 3件）"));
  EXPECT_EQ(outcome.notSelected, (std::vector<std::string>{"a（full）", "c", "a（cut）"}));
  EXPECT_NE(IndexRunMessage(outcome).find(
                "\n\n次の辞書は選ばれていなかったため、インデックスを作成していません"
                "（選んでから「インデックス作成」を押して下さい）：\n・a（full）\n・c\n・a（cut）"),
            std::string::npos)
      << IndexRunMessage(outcome);

  recorder_.counted.clear();
  g_fakeDics[5].failMakeIndex = true;
  outcome = run.Run({0, 2, 4, 9}, recorder_);  // a row past the list is no dictionary of the run
  EXPECT_EQ(recorder_.counted, (std::vector<std::pair<size_t, size_t>>{{1, 3}, {2, 3}, {3, 3}}));
  EXPECT_TRUE(has("インデックスファイルに書き込んでいます...（2件の辞書、索引語 6件）"));  // the failed one not counted
  // A failure is named apart from the book of the same title.
  ASSERT_EQ(outcome.failures.size(), 1u);
  EXPECT_EQ(outcome.failures[0].displayName, "a（cut）");
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"OK", "OK", "OK", kDicStatusNotBuilt, kDicStatusNotBuilt}));
  EXPECT_EQ(outcome.notSelected, (std::vector<std::string>{}));
  EXPECT_EQ(IndexRunMessage(outcome).find("選ばれていなかった"), std::string::npos);
}

TEST_F(IndexRunTest, ARebuildWhoseReaderIsGoneStillLosesItsOldWords) {
  AddFake(1, "gone", true);
  g_fakeDics[1].texts = {{1, "full text"}};
  ASSERT_TRUE(RunAll().failures.empty());
  EXPECT_EQ(IdsIn('z'), (std::set<uint32_t>{1}));
  g_fakeDics.erase(1);  // the dictionary's files went: no reader
  IndexRunSettings rebuild;
  rebuild.rebuild = true;
  const IndexRunOutcome outcome = RunAll(rebuild);
  ASSERT_EQ(outcome.failures.size(), 1u);
  EXPECT_EQ(outcome.failures[0].reason, IndexRunFailure::kNoReader);
  EXPECT_EQ(shelf_.dicList[0].status, kDicStatusNotBuilt);
  EXPECT_EQ(OnDisk(), shelf_.dicList);
  EXPECT_TRUE(IdsIn('f').empty());
  EXPECT_TRUE(IdsIn('z').empty());
}

// A dictionary that cannot be opened is named with the path it was looked
// for at: a book moved away says that nothing is there (and how to add it
// from its new place), a file that is there but opens as no dictionary
// gives its path.
TEST_F(IndexRunTest, ADictionaryThatCannotBeOpenedIsNamedWithItsPath) {
  const epwing_fixture::EpwingBook book = epwing_fixture::MakeEpwingBook(30);
  for (const auto& [path, bytes] : epwing_fixture::EpwingBookFiles(book)) sandbox_.dir().Write("disc/" + path, bytes);
  const std::string honmon = sandbox_.dir().Path("disc/COMP/DATA/HONMON");
  AddRecord(5, "国語", "EPWING", honmon);
  fs::rename(sandbox_.dir().Path("disc"), sandbox_.dir().Path("moved"));
  const std::string there = sandbox_.dir().Write("there.trd", "no dictionary");
  AddRecord(6, "壊れた辞書", "COBUILD", there);  // no fake reader for it
  const IndexRunOutcome outcome = RunAll();
  ASSERT_EQ(outcome.failures.size(), 2u);
  EXPECT_EQ(outcome.failures[0].reason, IndexRunFailure::kNoReader);
  EXPECT_EQ(outcome.failures[1].reason, IndexRunFailure::kNoReader);
  EXPECT_NE(IndexRunMessage(outcome).find("次の辞書のインデックスは作成できませんでした："
                                          "\n国語（辞書を開けませんでした。次の場所にありません：" + honmon + "）"
                                          "\n壊れた辞書（辞書を開けませんでした：" + there + "）"
                                          "\n（場所を移した辞書は、いったん「辞書を削除」でリストから削除してから、"
                                          "「辞書を追加」で新しい場所から追加し直して下さい）"),
            std::string::npos)
      << IndexRunMessage(outcome);
}

TEST_F(IndexRunTest, AnEpwingBookGetsItsWordsWorkingFilesAndExternalCharacters) {
  const epwing_fixture::EpwingBook book = epwing_fixture::MakeEpwingBook(30);
  for (const auto& [path, bytes] : epwing_fixture::EpwingBookFiles(book)) sandbox_.dir().Write("disc/" + path, bytes);
  VRDicListDBItem& record = AddRecord(5, "国語", "EPWING", sandbox_.dir().Path("disc/COMP/DATA/HONMON"));
  record.ebBodyDividing = 1;
  const IndexRunOutcome outcome = RunAll();
  EXPECT_TRUE(outcome.failures.empty());
  ASSERT_EQ(outcome.built, std::vector<size_t>{0});
  EXPECT_EQ(IdsIn('f'), std::set<uint32_t>{5});
  EXPECT_EQ(IdsIn('b'), std::set<uint32_t>{5});
  const std::string working = sandbox_.prefFolder() + "/dic/" + Code(5);
  for (const char* file : {"divmap.dat", "entry.dat", "hw.dat", "z_gaiji/A121.bmp", "h_gaiji/A121.bmp"}) {
    EXPECT_TRUE(fs::is_regular_file(working + "/" + file)) << file;
  }
  EXPECT_NE(std::find(recorder_.steps.begin(), recorder_.steps.end(), "外字データを抽出しています..."),
            recorder_.steps.end());
  DictionaryRegistry registry;
  registry.Set(5, CreateDictionary(record.displayName, record.formatName, record.sourcePath, working, record.code, 5));
  EXPECT_EQ(Find(registry, "ＡＰＰＬＥ", 'f', {5}),
            (std::vector<std::tuple<std::string, uint32_t, uint32_t>>{{"APPLE", 5, book.entryPositions[2]}}));
}

// A book whose text file lost its last page: built from what is there, and
// named in the closing message, where an intact book is not. (Cut deeper,
// its word indexes, which follow the text, would be gone and the book
// would give no word at all.)
TEST_F(IndexRunTest, ABookCutShortIsBuiltAndNamed) {
  const epwing_fixture::EpwingBook book = epwing_fixture::MakeEpwingBook(30);
  for (const auto& [path, bytes] : epwing_fixture::EpwingBookFiles(book)) {
    sandbox_.dir().Write("whole/" + path, bytes);
    sandbox_.dir().Write("cut/" + path, path == "KOJI/DATA/HONMON" ? bytes.substr(0, bytes.size() - 2048) : bytes);
  }
  AddRecord(5, "whole", "EPWING", sandbox_.dir().Path("whole/KOJI/DATA/HONMON"));
  AddRecord(6, "cut", "EPWING", sandbox_.dir().Path("cut/KOJI/DATA/HONMON"));
  const IndexRunOutcome outcome = RunAll();
  EXPECT_TRUE(outcome.failures.empty());
  EXPECT_EQ(outcome.built, (std::vector<size_t>{0, 1}));
  ASSERT_EQ(outcome.cutShort.size(), 1u);
  EXPECT_EQ(outcome.cutShort[0].row, 1u);
  const std::string message = IndexRunMessage(outcome);
  EXPECT_NE(message.find("\n\n次の辞書はファイルが途中で切れているため、その先の項目は検索できません：\ncut（" +
                         sandbox_.dir().Path("cut/KOJI/DATA/HONMON") + "）"),
            std::string::npos)
      << message;
  EXPECT_EQ(message.find("whole"), std::string::npos) << message;
}

// Copies of one book that lost what the reader needs, registered as the
// manager registers them: a text file of zeros (its directory names
// nothing, so it offers no index and the run only names it) and one cut
// where its word indexes begin (its text stays, every index page lies past
// the end). Neither is built, and the run says why of each; the whole book
// beside them is built.
TEST_F(IndexRunTest, ABookWithoutTextOrWithItsIndexesCutAwayIsNamedWithWhy) {
  const epwing_fixture::EpwingBook book = epwing_fixture::MakeEpwingBook(30);
  const std::optional<eb_test::TextArea> indexes = eb_test::FirstWordIndex(book.stream);
  ASSERT_TRUE(indexes);
  const struct {
    const char* name;
    std::string text;
  } copies[] = {
      {"zeros", std::string(book.stream.size(), '\0')},
      {"cut", book.stream.substr(0, indexes->start)},
      {"whole", book.stream},
  };
  ShelfProgress quiet;
  for (const auto& copy : copies) {
    for (const auto& [path, bytes] : epwing_fixture::EpwingBookFiles(book)) {
      sandbox_.dir().Write(std::string(copy.name) + "/" + path, path == "KOJI/DATA/HONMON" ? copy.text : bytes);
    }
    const std::string text = sandbox_.dir().Path(std::string(copy.name) + "/KOJI/DATA/HONMON");
    ASSERT_EQ(shelf_.AddDictionaryToList(Utf8ToWide(copy.name), "EPWING", text, text, std::nullopt, false, quiet).result,
              AddResult::kAdded);
  }
  ASSERT_EQ(shelf_.dicList.size(), 3u);
  EXPECT_FALSE(shelf_.dicList[0].hasForwardIndex || shelf_.dicList[0].hasMenuIndex);
  EXPECT_TRUE(shelf_.dicList[1].hasForwardIndex);
  // The scan hands both to the run, which has something to say of them.
  EXPECT_TRUE(AwaitsIndex(shelf_.dicList[0]));
  EXPECT_FALSE(NeedsIndex(shelf_.dicList[0]));

  const IndexRunOutcome outcome = RunAll();
  EXPECT_EQ(outcome.built, std::vector<size_t>{2});
  ASSERT_EQ(outcome.failures.size(), 2u);
  EXPECT_EQ(outcome.failures[0].reason, IndexRunFailure::kNothingOffered);
  EXPECT_EQ(outcome.failures[1].reason, IndexRunFailure::kIndexFailed);
  EXPECT_EQ(Statuses(), (std::vector<std::string>{kDicStatusNotBuilt, kDicStatusNotBuilt, "OK"}));
  EXPECT_EQ(IdsIn('f'), std::set<uint32_t>{shelf_.dicList[2].id});
  EXPECT_EQ(IndexRunMessage(outcome),
            "インデックス欄にOKと表示された辞書はVocabrineに自動的に認識され検索に使うことができます\n\n"
            "次の辞書のインデックスは作成できませんでした：\n"
            "zeros（検索に使える索引がありません：本文のファイルに本文も索引もありません）\n"
            "cut（インデックスを作成できませんでした：本文のファイルが途中で切れていて、検索語の索引はその先にあります）");
}

// What a reader says it left out of a dictionary it built is named beside
// it: a file cut short (with its path), items left out (in its words). A
// reader that hands over no word at all, with no menu or full text, built
// nothing: not "OK", and named.
TEST_F(IndexRunTest, WhatABuiltDictionaryLacksIsNamed) {
  AddFake(1, "cut").sourcePath = "/dics/cut.xml";
  g_fakeDics[1].shortfall.cutShort = true;
  AddFake(2, "big pages");
  g_fakeDics[2].shortfall.leftOut = "64MBを超えるページ2件：甲、乙";
  AddFake(3, "empty");
  g_fakeDics[3].forward.clear();
  g_fakeDics[3].keyword.clear();
  AddFake(4, "menu only").hasMenuIndex = 1;
  g_fakeDics[4].forward.clear();
  g_fakeDics[4].keyword.clear();
  AddFake(5, "whole");

  const IndexRunOutcome outcome = RunAll();
  EXPECT_EQ(outcome.built, (std::vector<size_t>{0, 1, 3, 4}));
  ASSERT_EQ(outcome.failures.size(), 1u);
  EXPECT_EQ(outcome.failures[0].reason, IndexRunFailure::kNothingBuilt);
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"OK", "OK", kDicStatusNotBuilt, "OK", "OK"}));
  EXPECT_EQ(IndexRunMessage(outcome),
            "インデックス欄にOKと表示された辞書はVocabrineに自動的に認識され検索に使うことができます\n\n"
            "次の辞書のインデックスは作成できませんでした：\n"
            "empty（索引にする語が一つもありませんでした）\n\n"
            "次の辞書はファイルが途中で切れているため、その先の項目は検索できません：\n"
            "cut（/dics/cut.xml）\n\n"
            "次の辞書は一部の項目を索引に入れられなかったため、それらは検索できません：\n"
            "big pages（64MBを超えるページ2件：甲、乙）");
}

// A book whose text the reader cannot read opens (its catalog names it),
// but gives no word: the run names it, it stays not built and nothing of
// it reaches the index, while a readable book beside it is built.
TEST_F(IndexRunTest, AnEpwingBookWhoseTextCannotBeReadIsNamedAndStaysNotBuilt) {
  const epwing_fixture::EpwingBook book = epwing_fixture::MakeEpwingBook(30);
  for (const auto& [path, bytes] : epwing_fixture::EpwingBookFiles(book)) sandbox_.dir().Write("disc/" + path, bytes);
  // An ebzip-compressed text file registered by its own name, and a text
  // file cut to nothing.
  std::string packed = "EBZip" + std::string(17, '\x01');
  for (char c : book.stream) packed += static_cast<char>(c ^ 0x5A);
  sandbox_.dir().Write("disc/KOJI/DATA/HONMON.EBZ", packed);
  sandbox_.dir().Write("disc/COMP6/DATA/HONMON", "");
  AddRecord(1, "ebz book", "EPWING", sandbox_.dir().Path("disc/KOJI/DATA/HONMON.EBZ"));
  AddRecord(2, "empty book", "EPWING", sandbox_.dir().Path("disc/COMP6/DATA/HONMON"));
  AddRecord(3, "good book", "EPWING", sandbox_.dir().Path("disc/KOJI/DATA/HONMON"));
  const IndexRunOutcome outcome = RunAll();
  EXPECT_EQ(outcome.built, std::vector<size_t>{2});
  ASSERT_EQ(outcome.failures.size(), 2u);
  EXPECT_EQ(outcome.failures[0].displayName, "ebz book");
  EXPECT_EQ(outcome.failures[1].displayName, "empty book");
  EXPECT_EQ(Statuses(), (std::vector<std::string>{kDicStatusNotBuilt, kDicStatusNotBuilt, "OK"}));
  EXPECT_EQ(IdsIn('f'), std::set<uint32_t>{3});
  const std::string message = IndexRunMessage(outcome);
  EXPECT_NE(message.find("\nebz book（インデックスを作成できませんでした：本文のファイルに検索語の索引がありません）"),
            std::string::npos)
      << message;
  EXPECT_NE(message.find("\nempty book（インデックスを作成できませんでした：本文のファイルが空か、読めない形式です）"),
            std::string::npos)
      << message;
}

TEST_F(IndexRunTest, DictionariesThatCannotBeMadeAreNamedAndStayNotBuilt) {
  AddRecord(1, "book", "EPWING", sandbox_.Path("book"));
  AddRecord(2, "no reader", "Roboword", sandbox_.Path("rw"));
  AddRecord(3, "bad binary", "VRBinary", sandbox_.Path("missing/data.vrb"));
  const IndexRunOutcome outcome = RunAll();
  ASSERT_EQ(outcome.failures.size(), 3u);
  EXPECT_EQ(outcome.failures[0].reason, IndexRunFailure::kNoReader);
  EXPECT_EQ(outcome.failures[1].reason, IndexRunFailure::kNoReader);
  EXPECT_EQ(outcome.failures[2].reason, IndexRunFailure::kNoReader);
  EXPECT_TRUE(outcome.built.empty());
  EXPECT_EQ(Statuses(), std::vector<std::string>(3, kDicStatusNotBuilt));
  const std::string message = IndexRunMessage(outcome);
  EXPECT_EQ(message.rfind("インデックス欄にOKと表示された辞書はVocabrineに自動的に認識され検索に使うことができます", 0), 0u);
  for (const char* name : {"book（", "no reader（", "bad binary（"}) EXPECT_NE(message.find(name), std::string::npos);
}

// CCJAD folders and Curalex3 files are registered as the scan finds them, but
// their entries cannot be read: their readers' index routine runs and fails,
// so they stay not built (full text asked for or not) and are named as
// failed builds, while a dictionary beside them is built and found.
TEST_F(IndexRunTest, FormatsWhoseEntriesCannotBeReadStayNotBuilt) {
  fixtures::ProbeTree tree;
  const std::string ccjad = fixtures::MakeCcjadTree(tree, "CCJAD", fixtures::NameCase::kAsProduct);
  // No header table in the sandbox's data folder: the header is read as stored.
  const std::string qmx = tree.WriteFile("med/data.qmx", fixtures::Curalex3Bytes(std::string("qmx\0", 4), 1, "med"));
  ShelfProgress quiet;
  ASSERT_EQ(shelf_.AddDictionaryToList(u"ccjad", "CCJAD", ccjad, ccjad + "/xmls/a.xml", std::nullopt, true, quiet).result,
            AddResult::kAdded);
  const std::string binFolder = sandbox_.Path("dics/bin");
  fs::create_directories(binFolder);
  ASSERT_TRUE(fixtures::WriteBinaryDicFiles(
      binFolder, fixtures::BinaryDicFiles("bin", {{{"mango"}, {}, "ripe mango", "<p>m</p>"}})));
  AddRecord(2, "bin", "VRBinary", binFolder + "/data.vrb");
  ASSERT_EQ(shelf_.AddDictionaryToList(u"curalex", "qmx", qmx, qmx, std::nullopt, false, quiet).result,
            AddResult::kAdded);
  ASSERT_EQ(shelf_.dicList.size(), 3u);
  EXPECT_EQ(shelf_.dicList[0].status, kDicStatusNotBuilt);
  EXPECT_EQ(shelf_.dicList[2].status, kDicStatusNotBuilt);

  const IndexRunOutcome outcome = RunAll();
  EXPECT_EQ(outcome.built, (std::vector<size_t>{1}));
  ASSERT_EQ(outcome.failures.size(), 2u);
  EXPECT_EQ(outcome.failures[0].displayName, "ccjad");
  EXPECT_EQ(outcome.failures[0].reason, IndexRunFailure::kIndexFailed);
  EXPECT_EQ(outcome.failures[1].displayName, "curalex");
  EXPECT_EQ(outcome.failures[1].reason, IndexRunFailure::kIndexFailed);
  EXPECT_EQ(Statuses(), (std::vector<std::string>{kDicStatusNotBuilt, "OK", kDicStatusNotBuilt}));
  EXPECT_EQ(OnDisk(), shelf_.dicList);
  EXPECT_EQ(IdsIn('f'), (std::set<uint32_t>{2}));
  const std::string message = IndexRunMessage(outcome);
  // Each line says why, in its reader's words.
  EXPECT_EQ(outcome.failures[0].readerReason,
            "CCJAD の項目ファイル（xmls フォルダ）の読み込みには対応していないため、索引語を取り出せません");
  EXPECT_NE(message.find("\nccjad（インデックスを作成できませんでした：CCJAD の項目ファイル（xmls フォルダ）の"
                         "読み込みには対応していないため、索引語を取り出せません）\n"),
            std::string::npos)
      << message;
  EXPECT_NE(message.find("\ncuralex（インデックスを作成できませんでした：qmx 形式の圧縮された項目（data.qmx）の"
                         "読み込みには対応していないため、索引語を取り出せません）"),
            std::string::npos)
      << message;
  EXPECT_EQ(message.find("まだ対応していません"), std::string::npos) << message;
  EXPECT_EQ(message.find("bin（"), std::string::npos) << message;

  DictionaryRegistry registry;
  std::vector<uint32_t> ids;
  for (const VRDicListDBItem& item : shelf_.dicList) {
    registry.Set(item.id, CreateDictionary(Formats(), item.displayName, item.formatName, item.sourcePath,
                                           DictionaryDataDir(shelf_.prefFolder(), item.code), item.code, item.id));
    ASSERT_NE(registry.Find(item.id), nullptr) << item.displayName;
    ids.push_back(item.id);
  }
  using Hits = std::vector<std::tuple<std::string, uint32_t, uint32_t>>;
  EXPECT_EQ(Find(registry, "mango", 'f', ids), (Hits{{"MANGO", 2, 0}}));
}

// The bytes of [from, from + n) that are resident (whole pages inside it).
size_t ResidentBytes(const char* from, size_t n) {
  const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t a = (reinterpret_cast<uintptr_t>(from) + page - 1) & ~(page - 1);
  const uintptr_t b = (reinterpret_cast<uintptr_t>(from) + n) & ~(page - 1);
  if (b <= a) return 0;
  std::vector<unsigned char> pages((b - a) / page);
  if (::mincore(reinterpret_cast<void*>(a), b - a, pages.data()) != 0) return SIZE_MAX;
  return static_cast<size_t>(std::count_if(pages.begin(), pages.end(), [](unsigned char p) { return p & 1; })) * page;
}

// What the heap holds free when a run ends goes back to the system, so the
// manager holds no more after many runs than after one. Blocks the test
// took from the C library's heap (itself, not through the sanitizers'
// allocator, which would leave that heap aside) and freed, below one still
// in use so that no trim of the heap's top reaches them, are resident
// before the run and not after it.
TEST_F(IndexRunTest, WhatTheHeapHoldsFreeGoesBackWhenARunEnds) {
  AddFake(1, "one");
  constexpr size_t kBlock = 64 * 1024, kBlocks = 512;  // below the least mapping threshold: in the heap
  std::vector<char*> blocks;
  for (size_t i = 0; i <= kBlocks; ++i) {
    blocks.push_back(static_cast<char*>(__libc_malloc(kBlock)));
    ASSERT_NE(blocks.back(), nullptr);
    std::memset(blocks.back(), 1, kBlock);
  }
  // The highest stays in use, above the others.
  std::sort(blocks.begin(), blocks.end(), std::less<char*>());
  char* const inUse = blocks.back();
  blocks.pop_back();
  auto held = [&] {
    size_t bytes = 0;
    for (const char* b : blocks) bytes += ResidentBytes(b, kBlock);
    return bytes;
  };
  for (char* b : blocks) __libc_free(b);
  ASSERT_GT(held(), kBlocks * kBlock / 2);
  EXPECT_EQ(RunAll().built, (std::vector<size_t>{0}));
  EXPECT_LT(held(), kBlocks * kBlock / 8) << held() << " of " << kBlocks * kBlock << " bytes freed before the run";
  __libc_free(inUse);
}

TEST(IndexRunSettingsTest, GramLengthAndMemoryComeFromTheSettings) {
  test_support::SettingsSandbox sandbox;
  platform::Registry registry;
  IndexRunSettings s = ReadIndexRunSettings(registry, true);
  EXPECT_TRUE(s.rebuild);
  EXPECT_EQ(s.gramLength, 4u);
  EXPECT_EQ(s.memoryBudget, kDefaultIndexMemory);
  struct Case {
    int32_t gram, mb;
    uint32_t wantGram;
    uint64_t wantMb;
  };
  for (const Case& c : {Case{2, 100, 4, 100}, Case{7, 70000, 7, 65536}, Case{12, 1, 10, 64}}) {
    ASSERT_TRUE(registry.OpenKey(platform::kManagerRegistryKey, true));
    ASSERT_TRUE(registry.WriteInteger("fts_index_size", c.gram));
    ASSERT_TRUE(registry.WriteInteger("index_memory_mb", c.mb));
    registry.CloseKey();
    s = ReadIndexRunSettings(registry, false);
    EXPECT_EQ(s.gramLength, c.wantGram) << c.gram;
    EXPECT_EQ(s.memoryBudget, c.wantMb << 20) << c.mb;
  }
}

}  // namespace
