// An EPWING book from end to end: the manager finds its sub-books in a
// folder, registers them, and its index run builds their indexes and
// extracts their external characters; the viewer then
// opens them, searches the shared indexes and shows the entries with the
// pictures of their external characters, graphics and sounds.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/encoding.h"
#include "dictionary/dictionary_registry.h"
#include "dictionary/media_links.h"
#include "manager/dictionary_shelf.h"
#include "manager/end_to_end_test_support.h"
#include "readers/discovery.h"
#include "manager/index_run.h"
#include "platform/file.h"
#include "readers/factory.h"
#include "search/search_engine.h"
#include "tests/fixtures/epwing_book.h"
#include "tests/support/settings_sandbox.h"

namespace {

namespace fs = std::filesystem;

TEST(EpwingEndToEnd, FoundRegisteredIndexedSearchedAndShown) {
  test_support::SettingsSandbox sandbox;
  const epwing_fixture::EpwingBook generated = epwing_fixture::MakeEpwingBook(40);
  for (const auto& [path, bytes] : epwing_fixture::EpwingBookFiles(generated)) {
    sandbox.dir().Write("discs/EPWING/" + path, bytes);
  }

  // The manager's walk finds the three sub-books and registers them.
  DictionaryShelf shelf(sandbox.prefFolder());
  shelf.Load();
  ShelfProgress progress;
  std::vector<DiscoveryHit> hits = test_support::ScanFolder(sandbox.dir().Path("discs"));
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].title, u"国語辞典");
  for (const DiscoveryHit& h : hits) {
    EXPECT_EQ(h.formatName, "EPWING");
    EXPECT_EQ(shelf.AddDictionaryToList(h.title, h.formatName, h.sourcePath, h.fingerprintFile, std::nullopt, false,
                                        progress)
                  .result,
              AddResult::kAdded);
  }
  ASSERT_EQ(shelf.dicList.size(), 3u);

  // The index run builds their words, working files and pictures.
  for (const VRDicListDBItem& record : shelf.dicList) {
    EXPECT_EQ(record.hasForwardIndex, 1);
    EXPECT_EQ(record.hasBackwardIndex, 1);
    EXPECT_EQ(record.hasGaiji, 1);
  }
  IndexRun run(shelf, IndexRunSettings{});
  IndexRunProgress runProgress;
  const IndexRunOutcome outcome = run.Run({0, 1, 2}, runProgress);
  EXPECT_TRUE(outcome.failures.empty());
  EXPECT_EQ(outcome.built, (std::vector<size_t>{0, 1, 2}));
  for (const VRDicListDBItem& record : shelf.dicList) {
    EXPECT_EQ(record.status, kDicStatusOK);
    EXPECT_TRUE(fs::is_regular_file(shelf.WorkingFolder(record) + "/h_gaiji/A121.bmp"));
  }

  // The viewer opens every book and searches the shared indexes.
  DictionaryRegistry registry;
  std::vector<uint32_t> ids;
  for (const VRDicListDBItem& record : shelf.dicList) {
    registry.Set(record.id, CreateDictionary(record.displayName, record.formatName, record.sourcePath,
                                             shelf.WorkingFolder(record), record.code, record.id));
    ASSERT_NE(registry.Find(record.id), nullptr);
    ids.push_back(record.id);
  }
  CVRSearchEngine engine(registry);
  ASSERT_TRUE(engine.Init(shelf.IndexFolder()));
  struct Case {
    const char* query;
    char kind;
    uint32_t item;
  } cases[] = {
      {"辞書", 'f', generated.entryPositions[0]},
      {"apple", 'f', generated.entryPositions[2]},
      {"かな", 'f', generated.entryPositions[4]},
      {"葉", 'b', generated.entryPositions[1]},
  };
  for (const Case& c : cases) {
    std::vector<VRSearchResultItem> found;
    engine.Search(Utf8ToWide(c.query), c.kind, false, ids, found);
    ASSERT_EQ(found.size(), 3u) << c.query;  // once in each sub-book
    for (const auto& h : found) EXPECT_EQ(h.itemId, c.item) << c.query;
  }

  // Each hit's page: the heading, the text, the external character as its
  // extracted picture, and the media files made on demand.
  fs::create_directories(sandbox.prefFolder() + "/temp");
  fs::create_directories(sandbox.prefFolder() + "/h");  // where pages are, which the links start from
  for (const VRDicListDBItem& record : shelf.dicList) {
    SCOPED_TRACE(record.sourcePath);
    CVRDictionary* dic = registry.Find(record.id);
    std::string html, title;
    uint32_t key = 0, sub = 0;
    dic->GetEntryKey(generated.entryPositions[0], &key, &sub);
    dic->GetHTML(key, {sub}, true, 16, title, html);
    EXPECT_NE(html.find("辞書"), std::string::npos) << html;
    EXPECT_NE(html.find("じしょ"), std::string::npos) << html;
    const std::string picture = "../dic/" + record.code + "/z_gaiji/A121.bmp";
    ASSERT_NE(html.find(picture), std::string::npos) << html;
    EXPECT_TRUE(fs::is_regular_file(sandbox.prefFolder() + "/h/" + picture));

    for (size_t entry : {size_t{2}, size_t{3}, size_t{4}}) {
      html.clear();
      dic->GetEntryKey(generated.entryPositions[entry], &key, &sub);
      dic->GetHTML(key, {sub}, true, 16, title, html);
      std::vector<std::string> media;
      CollectTempMediaLinks(html, media);
      // Entry 4's JPEG is stored only in the plain sub-book's way.
      if (entry != 4 || record.sourcePath.find("KOJI") != std::string::npos) {
        ASSERT_FALSE(media.empty()) << html;
      }
      for (const std::string& link : media) {
        const std::string file = sandbox.prefFolder() + link.substr(1);  // "./temp/..."
        dic->MakeLinkedFile(file);
        EXPECT_TRUE(fs::is_regular_file(file)) << link;
      }
    }
    // The sound of entry 4 is linked, and its file is a WAVE file.
    const size_t sound = html.find("vrd_" + record.code + "_S");
    ASSERT_NE(sound, std::string::npos) << html;
    const size_t start = sound;
    const std::string name = html.substr(start, html.find(".wav", sound) + 4 - start);
    dic->MakeLinkedFile(sandbox.prefFolder() + "/temp/" + name);
    std::string wave;
    ASSERT_TRUE(platform::ReadFile(sandbox.prefFolder() + "/temp/" + name, wave));
    EXPECT_EQ(wave.substr(0, 4), "RIFF");
    EXPECT_EQ(wave.substr(8, 4), "WAVE");
    fs::remove_all(sandbox.prefFolder() + "/temp");
    fs::create_directories(sandbox.prefFolder() + "/temp");
  }
}

}  // namespace
