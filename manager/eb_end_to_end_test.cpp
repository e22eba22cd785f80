// An EBXA book from end to end: registered by the manager, indexed by the
// EB book sequence of the index run, then opened, searched and shown as
// the viewer does it.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/encoding.h"
#include "dictionary/dictionary_registry.h"
#include "dictionary/media_links.h"
#include "index/index_batch.h"
#include "manager/dictionary_shelf.h"
#include "readers/eb/eb_book_index.h"
#include "readers/eb/ebxa.h"
#include "readers/factory.h"
#include "search/search_engine.h"
#include "tests/fixtures/eb_book.h"
#include "tests/support/settings_sandbox.h"

namespace {

using namespace eb_fixture;

std::u16string W(const char* utf8) { return Utf8ToWide(utf8); }

TEST(EbEndToEnd, RegisteredIndexedSearchedAndShown) {
  test_support::SettingsSandbox sandbox;
  const IndexedBook generated = MakeIndexedBook();
  const std::string source = sandbox.dir().Write("disc/KOKUGO/START", generated.stream);
  sandbox.dir().Write("disc/CATALOG", MakeCatalog({{"\x30\x21\x30\x22", "KOKUGO"}}));

  // The manager registers the book: its options come from the opened book.
  DictionaryShelf shelf(sandbox.prefFolder());
  shelf.Load();
  ShelfProgress progress;
  const AddOutcome added = shelf.AddDictionaryToList(u"国語", "EBXA", source, source, std::nullopt, false, progress);
  ASSERT_EQ(added.result, AddResult::kAdded);
  ASSERT_EQ(shelf.dicList.size(), 1u);
  VRDicListDBItem& record = shelf.dicList[0];
  EXPECT_EQ(record.hasForwardIndex, 1);
  EXPECT_EQ(record.hasBackwardIndex, 1);
  EXPECT_EQ(record.hasKeywordIndex, 1);
  EXPECT_EQ(record.hasMenuIndex, 1);
  EXPECT_EQ(record.hasBodyDividing, 1);

  // The index run's EB sequence, on a book made by the creation step the
  // run calls, with the record's working folder.
  const std::string workingFolder = sandbox.prefFolder() + "/dic/" + record.code;
  std::filesystem::create_directories(workingFolder);
  std::filesystem::create_directories(shelf.IndexFolder());
  {
    std::unique_ptr<CVRDictionary> made =
        CreateDictionary(record.displayName, "EBXA", record.sourcePath, workingFolder, record.code, record.id);
    auto* book = dynamic_cast<CEBXA*>(made.get());
    ASSERT_NE(book, nullptr);
    IndexMergeBatch sink(shelf.IndexFolder());
    ASSERT_TRUE(MakeEbBookIndexes(*book, sink, workingFolder, 0, false));
    ASSERT_TRUE(sink.Flush());
  }

  // The viewer opens it from its record and searches the shared indexes.
  DictionaryRegistry registry;
  registry.Set(record.id, CreateDictionary(record.displayName, record.formatName, record.sourcePath, workingFolder,
                                           record.code, record.id));
  CVRDictionary* dic = registry.Find(record.id);
  ASSERT_NE(dic, nullptr);
  CVRSearchEngine engine(registry);
  ASSERT_TRUE(engine.Init(shelf.IndexFolder()));
  const std::vector<uint32_t> ids = {record.id};
  struct Case {
    const char* query;
    char kind;
    std::vector<uint32_t> items;
  } cases[] = {
      {"辞書", 'f', {generated.entryPositions[0]}},
      {"apple", 'f', {generated.entryPositions[2]}},
      {"書", 'b', {generated.entryPositions[0]}},
      {"key", 'k', {generated.entryPositions[0], generated.entryPositions[1]}},
      {"one", 'k', {generated.entryPositions[2]}},
  };
  for (const Case& c : cases) {
    std::vector<VRSearchResultItem> hits;
    engine.Search(W(c.query), c.kind, false, ids, hits);
    std::vector<uint32_t> items;
    for (const auto& h : hits) items.push_back(h.itemId);
    EXPECT_EQ(items, c.items) << c.query;
  }

  // The hit's page shows the entry: its heading and its text.
  std::string html, title;
  uint32_t key = 0, sub = 0;
  dic->GetEntryKey(generated.entryPositions[0], &key, &sub);
  dic->GetHTML(key, {sub}, true, 16, title, html);
  EXPECT_NE(html.find("辞書"), std::string::npos) << html;
  EXPECT_NE(html.find("じしょ"), std::string::npos) << html;
  EXPECT_EQ(html.find("テスト"), std::string::npos) << html;  // the next entry is an item of its own

  // The picture of entry 3: its file is made on demand, its link area
  // leads back to entry 0.
  html.clear();
  dic->GetHTML(generated.entryPositions[3], {0}, true, 16, title, html);
  std::vector<std::string> media;
  CollectTempMediaLinks(html, media);
  ASSERT_EQ(media.size(), 1u) << html;
  const std::string picture = sandbox.prefFolder() + media[0].substr(1);  // "./temp/..." in the preference folder
  std::filesystem::create_directories(sandbox.prefFolder() + "/temp");
  dic->MakeLinkedFile(picture);
  EXPECT_TRUE(std::filesystem::is_regular_file(picture));
  const std::string href = "href=\"VRL_";
  const size_t at = html.find(href);
  ASSERT_NE(at, std::string::npos) << html;
  uint32_t target = 0;
  ASSERT_TRUE(dic->ResolveLink(html.substr(at + href.size() + 9, 12).c_str(), &target));
  EXPECT_EQ(target, generated.entryPositions[0]);

  // The menu search lists the menu's references and the copyright page.
  std::vector<VRSearchResultItem> menu;
  engine.MenuSearch(ids, menu);
  EXPECT_EQ(menu.size(), 4u);
}

}  // namespace
