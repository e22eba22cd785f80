// The Cambridge grammar reference from end to end: the manager finds its
// three archives in the installed folder (types 11, 12 and 13), registers
// them, and its index run builds their indexes; the viewer then opens each
// as a CVRIDM_CGE, finds pages by their titles and by the keywords of their
// heads, panels and chapter titles, and shows them with their footers,
// sounds made in the temp folder and pictures of the installed skin.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "common/encoding.h"
#include "dictionary/dictionary_registry.h"
#include "dictionary/media_links.h"
#include "manager/dictionary_shelf.h"
#include "manager/end_to_end_test_support.h"
#include "manager/index_run.h"
#include "readers/base/markup_safety.h"
#include "readers/discovery.h"
#include "readers/factory.h"
#include "readers/format_probes.h"
#include "readers/idm/cge/cge_dictionary.h"
#include "search/search_engine.h"
#include "tests/fixtures/cge_title.h"
#include "tests/support/settings_sandbox.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(CgeEndToEnd, FoundRegisteredIndexedSearchedAndShown) {
  test_support::SettingsSandbox sandbox;
  const fixtures::CgeTree tree = fixtures::WriteCgeTitle(sandbox.Path("discs"));

  // The manager's walk finds the three archives, each by its own folder.
  DictionaryShelf shelf(sandbox.prefFolder());
  shelf.Load();
  ShelfProgress progress;
  std::vector<DiscoveryHit> hits = test_support::ScanFolder(sandbox.Path("discs"));
  ASSERT_EQ(hits.size(), 3u);
  std::sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.sourcePath < b.sourcePath; });
  const char* const titles[] = {"CAMBRIDGE GRAMMER OF ENGLISH - A-Zs", "CAMBRIDGE GRAMMER OF ENGLISH - Chapters",
                                "CAMBRIDGE GRAMMER OF ENGLISH - Glossary"};
  for (uint32_t i = 0; i < 3; ++i) {
    const DiscoveryHit& h = hits[i];
    EXPECT_EQ(h.formatName, "idm");
    EXPECT_EQ(h.sourcePath, tree.SourceOf(11 + i));
    EXPECT_EQ(WideToUtf8(h.title), titles[i]);
    std::string title, content;
    uint32_t type = 0;
    ASSERT_TRUE(DetectIDMType(h.sourcePath.c_str(), title, content, &type));
    EXPECT_EQ(type, 11 + i);
    EXPECT_EQ(shelf.AddDictionaryToList(h.title, h.formatName, h.sourcePath, h.fingerprintFile, std::nullopt,
                                        false, progress)
                  .result,
              AddResult::kAdded);
  }
  ASSERT_EQ(shelf.dicList.size(), 3u);

  // The index run builds all three.
  IndexRun run(shelf, IndexRunSettings{});
  IndexRunProgress runProgress;
  const IndexRunOutcome outcome = run.Run({0, 1, 2}, runProgress);
  EXPECT_TRUE(outcome.failures.empty());
  EXPECT_EQ(outcome.built, (std::vector<size_t>{0, 1, 2}));

  // The viewer opens each archive as the grammar title.
  DictionaryRegistry registry;
  std::vector<uint32_t> ids;
  std::map<std::string, uint32_t> idOf;  // by source folder
  for (const VRDicListDBItem& record : shelf.dicList) {
    EXPECT_EQ(record.status, kDicStatusOK);
    registry.Set(record.id, CreateDictionary(record.displayName, record.formatName, record.sourcePath,
                                             shelf.WorkingFolder(record), record.code, record.id));
    ASSERT_NE(dynamic_cast<CVRIDM_CGE*>(registry.Find(record.id)), nullptr) << record.sourcePath;
    ids.push_back(record.id);
    idOf[record.sourcePath] = record.id;
  }
  const uint32_t aToZ = idOf[tree.SourceOf(11)], chapters = idOf[tree.SourceOf(12)],
                 glossary = idOf[tree.SourceOf(13)];
  CVRSearchEngine engine(registry);
  ASSERT_TRUE(engine.Init(shelf.IndexFolder()));
  using Hit = std::pair<uint32_t, uint32_t>;  // dictionary, item
  auto find = [&](const char* query, char kind) {
    std::vector<VRSearchResultItem> found;
    engine.Search(Utf8ToWide(query), kind, true, ids, found);
    std::vector<Hit> out;
    for (const auto& h : found) out.emplace_back(h.dicId, h.itemId);
    std::sort(out.begin(), out.end());
    return out;
  };
  // Page titles, forward and backward.
  EXPECT_EQ(find("about", 'f'), (std::vector<Hit>{{aToZ, 0}}));
  EXPECT_EQ(find("nouns and noun phrases", 'f'), (std::vector<Hit>{{chapters, 0}}));
  EXPECT_EQ(find("question", 'f'), (std::vector<Hit>{{glossary, 1}}));
  EXPECT_EQ(find("-ing", 'f'), (std::vector<Hit>{{glossary, 0}}));
  EXPECT_EQ(find("adjective", 'b'), (std::vector<Hit>{{glossary, 2}}));
  // Heading keywords: head and panel cells, numbers, chapter titles.
  EXPECT_EQ(find("plural forms", 'k'), (std::vector<Hit>{{chapters, 0}}));
  EXPECT_EQ(find("apanel", 'k'), (std::vector<Hit>{{chapters, 1}}));
  EXPECT_EQ(find("elements", 'k'), (std::vector<Hit>{{chapters, 1}}));
  std::vector<Hit> about = find("about", 'k');
  EXPECT_EQ(about, (std::vector<Hit>{{aToZ, 0}}));
  // Body text is no index word.
  EXPECT_TRUE(find("countable nouns", 'k').empty());
  EXPECT_TRUE(find("whatever", 'k').empty());

  // The pages: footer, the sound its button links, the installed picture.
  fs::create_directories(sandbox.prefFolder() + "/temp");
  CVRDictionary& page = *registry.Find(aToZ);
  std::string heading, html;
  page.GetHTML(0, {}, true, 16, heading, html);
  EXPECT_EQ(heading, "about");
  EXPECT_TRUE(html.ends_with(">CGE - A-Zs</span></p></div>")) << html;
  const std::string soundName = "vrd_" + page.code + "_Sabout_01.mp3";
  ASSERT_NE(html.find("<a href=\"../temp/" + soundName + "\">"), std::string::npos) << html;
  const std::string sound = sandbox.prefFolder() + "/temp/" + soundName;
  page.MakeLinkedFile(sound);
  EXPECT_EQ(ReadFile(sound), fixtures::CgeSounds()[0].bytes);
  const std::string picture = tree.pictureFolder + "/arrow.png";
  EXPECT_NE(html.find("<img src=\"" + InstalledFileUrl(picture) + "\""), std::string::npos) << html;
  EXPECT_EQ(ReadFile(picture), fixtures::CgePictures()[0].bytes);
  // No temp file is made for a picture.
  std::vector<std::string> links;
  CollectTempMediaLinks(html, links);
  EXPECT_TRUE(links.empty());

  // The chapter page's second sound, made from the same archive.
  CVRDictionary& chapter = *registry.Find(chapters);
  html.clear();
  chapter.GetHTML(0, {}, true, 16, heading, html);
  EXPECT_EQ(heading, "Nouns and noun phrases");
  EXPECT_TRUE(html.ends_with(">CGE - Chapters</span></p></div>")) << html;
  const std::string second = sandbox.prefFolder() + "/temp/vrd_" + chapter.code + "_Snouns_01.mp3";
  ASSERT_NE(html.find(fs::path(second).filename().string()), std::string::npos) << html;
  chapter.MakeLinkedFile(second);
  EXPECT_EQ(ReadFile(second), fixtures::CgeSounds()[1].bytes);
}

}  // namespace
