// The 2010 encyclopedia from end to end: a generated set (its LogoVista
// index BRI2010.IDX titled ブリタニカ国際大百科事典, its member files and
// its "Media" folder) found by the folder scan, created as the 2010 reader,
// indexed by the index run and searched; its article shows the set's
// photograph, sound and movie, and its full-text plain text holds its
// words but no tag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/encoding.h"
#include "dictionary/dictionary_registry.h"
#include "manager/end_to_end_test_support.h"
#include "readers/base/markup_safety.h"
#include "readers/discovery.h"
#include "readers/eb/britannica2010.h"
#include "readers/factory.h"
#include "search/search_engine.h"
#include "tests/fixtures/britannica2010_book.h"
#include "tests/support/settings_sandbox.h"

namespace {

namespace b2010 = britannica2010_fixture;

constexpr uint32_t kId = 0x2010;
const std::string kCode = "00000000000000000000000000002010";

TEST(Britannica2010EndToEnd, FoundCreatedIndexedSearchedAndShown) {
  test_support::SettingsSandbox sandbox;
  const b2010::Britannica2010Book book = b2010::MakeBritannica2010Book();
  const std::string setFolder = sandbox.dir().Path("dics/BRI2010");
  const std::string index = b2010::WriteBritannica2010Set(setFolder, book);

  std::vector<DiscoveryHit> hits = test_support::ScanFolder(sandbox.dir().Path("dics"));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].formatName, "LogoVista");
  EXPECT_EQ(hits[0].sourcePath, index);
  EXPECT_EQ(WideToUtf8(hits[0].title), "ブリタニカ国際大百科事典");

  DictionaryShelf shelf(sandbox.prefFolder(), BuiltInFormats());
  shelf.Load();
  test_support::RegisterAndIndex(shelf, test_support::RecordOfHit(hits[0], kCode, kId, "ft"));
  ASSERT_FALSE(HasFailure());

  DictionaryRegistry registry;
  CVRDictionary* dic = test_support::OpenRecord(shelf, shelf.dicList.back(), registry);
  ASSERT_NE(dic, nullptr);
  ASSERT_NE(dynamic_cast<CBritanica2010*>(dic), nullptr);
  EXPECT_FALSE(dic->HasMenu());
  CVRSearchEngine engine(registry);
  ASSERT_TRUE(engine.Init(shelf.IndexFolder()));
  const std::vector<uint32_t> found = test_support::FoundItems(engine, kId, "地球", 'f', true);
  ASSERT_EQ(found, std::vector<uint32_t>{book.entryPositions[0]});

  std::string aux, html;
  dic->GetHTML(found[0], {found[0]}, true, 18, aux, html);
  for (const char* media : {"Media/photo/earth.jpg", "Media/sound/earth.wav", "Media/movie/earth.jpg",
                            "Media/movie/earth.mpg", "Media/full/A001.gif"}) {
    EXPECT_NE(html.find("\"" + InstalledFileUrl(setFolder + "/" + media) + "\""), std::string::npos)
        << media << " in " << html;
  }
  EXPECT_NE(html.find("<!-- VR_SUPPORTED_SOUND -->"), std::string::npos);
  EXPECT_EQ(html.find(b2010::kAfterArticle), std::string::npos);

  std::u16string plain;
  dic->GetPlainText(found[0], plain);
  const std::string text = WideToUtf8(plain);
  EXPECT_NE(text.find(b2010::kArticleWord), std::string::npos) << text;
  for (std::string_view tag : {"<", "&lt;", "rendition", "article", "title"}) {
    EXPECT_EQ(text.find(tag), std::string::npos) << tag << " in " << text;
  }
}

}  // namespace
