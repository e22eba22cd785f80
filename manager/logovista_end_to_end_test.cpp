// LogoVista books from end to end: a plain book and an encyclopedia set
// found by the folder scan, registered, indexed by the index run and opened
// through the factory; found by search; the set's article shown with its
// picture from the data folder, an article link resolved and shown, and a
// sound of the set's "Sound" folder written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "dictionary/dictionary_registry.h"
#include "manager/end_to_end_test_support.h"
#include "manager/index_run.h"
#include "platform/file.h"
#include "readers/discovery.h"
#include "readers/factory.h"
#include "search/search_engine.h"
#include "tests/fixtures/eb_book.h"
#include "tests/fixtures/logovista_book.h"
#include "tests/support/settings_sandbox.h"

namespace {

namespace fs = std::filesystem;

TEST(LogoVistaEndToEnd, BookAndSetFoundIndexedSearchedAndShown) {
  test_support::SettingsSandbox sandbox;
  const eb_fixture::IndexedBook plain = eb_fixture::MakeIndexedBook();
  const std::string words = logovista_fixture::WriteLogoVistaBook(sandbox.dir().Path("dics/PLAIN"), plain.stream,
                                                                  "\x8e\xab\x8f\x91", "WORDS.IDX");
  const logovista_fixture::SampleSet set = logovista_fixture::MakeSampleSet();
  const std::string bri = logovista_fixture::WriteSampleSet(sandbox.dir().Path("dics/sets"), set);

  std::vector<DiscoveryHit> hits = test_support::ScanFolder(sandbox.dir().Path("dics"));
  ASSERT_EQ(hits.size(), 2u);
  std::sort(hits.begin(), hits.end(), [](const DiscoveryHit& a, const DiscoveryHit& b) { return a.sourcePath < b.sourcePath; });
  EXPECT_EQ(hits[0].sourcePath, words);
  EXPECT_EQ(WideToUtf8(hits[0].title), "辞書");
  EXPECT_EQ(hits[1].sourcePath, bri);
  EXPECT_EQ(WideToUtf8(hits[1].title), "百科");

  DictionaryShelf shelf(sandbox.prefFolder(), BuiltInFormats());
  shelf.Load();
  for (size_t i = 0; i < hits.size(); ++i) {
    EXPECT_EQ(hits[i].formatName, "LogoVista");
    test_support::RegisterAndIndex(shelf, test_support::RecordOfHit(hits[i], std::string(31, '0') + static_cast<char>('1' + i),
                                                                    0x51 + static_cast<uint32_t>(i), "fbk"));
    ASSERT_FALSE(HasFailure());
  }

  DictionaryRegistry registry;
  CVRDictionary* book = test_support::OpenRecord(shelf, shelf.dicList[0], registry);
  CVRDictionary* encyclopedia = test_support::OpenRecord(shelf, shelf.dicList[1], registry);
  ASSERT_NE(book, nullptr);
  ASSERT_NE(encyclopedia, nullptr);
  CVRSearchEngine engine(registry);
  ASSERT_TRUE(engine.Init(shelf.IndexFolder()));
  EXPECT_EQ(test_support::FoundItems(engine, 0x51, "辞書", 'f', true), std::vector<uint32_t>{plain.entryPositions[0]});
  const auto& p = set.entryPositions;
  EXPECT_EQ(test_support::FoundItems(engine, 0x52, "アイウ", 'f', true), std::vector<uint32_t>{p[0]});
  EXPECT_EQ(test_support::FoundItems(engine, 0x52, "百科", 'f', true), std::vector<uint32_t>{p[3]});
  EXPECT_EQ(test_support::FoundItems(engine, 0x52, "key", 'k', true), (std::vector<uint32_t>{p[0], p[1]}));
  EXPECT_EQ(test_support::FoundItems(engine, 0x52, "one", 'k', true), std::vector<uint32_t>{p[2]});

  // The plain book's entry.
  std::string title, html;
  uint32_t key = 0, sub = 0;
  book->GetEntryKey(plain.entryPositions[0], &key, &sub);
  book->GetHTML(key, {sub}, true, 16, title, html);
  EXPECT_NE(html.find("辞書"), std::string::npos) << html;

  // The set's article: its picture in the data folder, a link that
  // resolves to the article it names.
  html.clear();
  encyclopedia->GetEntryKey(p[0], &key, &sub);
  encyclopedia->GetHTML(key, {sub}, true, 16, title, html);
  EXPECT_NE(html.find("<img src=\"file://" + sandbox.dir().Path("dics/sets/data/images/x.gif") + "\""),
            std::string::npos)
      << html;
  ASSERT_NE(html.find("VRL_00000052_00000003"), std::string::npos) << html;
  uint32_t target = 0;
  ASSERT_TRUE(encyclopedia->ResolveLink("00000003", &target));
  encyclopedia->GetEntryKey(target, &key, &sub);
  html.clear();
  encyclopedia->GetHTML(key, {sub}, true, 16, title, html);
  EXPECT_NE(html.find("第三"), std::string::npos) << html;
  EXPECT_EQ(title, "第三");

  // A sound named by a number, written into the temp folder.
  fs::create_directories(sandbox.prefFolder() + "/temp");
  const std::string sound = sandbox.prefFolder() + "/temp/vrd_" + shelf.dicList[1].code + "_90000000A.wav";
  EXPECT_TRUE(encyclopedia->MakeLinkedFile(sound));
  std::string bytes;
  ASSERT_TRUE(platform::ReadFile(sound, bytes));
  EXPECT_EQ(bytes, "RIFF-ten");
}

}  // namespace
