// An E-DIC installation from end to end: found by its probe, created by the
// factory, indexed, searched, shown and browsed.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "dictionary/dictionary_registry.h"
#include "dictionary/page_text.h"
#include "index/full_text_grams.h"
#include "index/index_keys.h"
#include "readers/formats/edic/edic_records.h"
#include "readers/factory.h"
#include "readers/format_probes.h"
#include "search/search_engine.h"
#include "tests/support/edic_test_support.h"
#include "tests/support/search_test_support.h"

namespace {

using search_test::W;

constexpr uint32_t kDicId = 0x1234ABCD;
const std::string kCode = "0123456789ABCDEF0123456789ABCDEF";

TEST(EdicEndToEnd, FoundCreatedIndexedSearchedShownAndBrowsed) {
  edic_test::ScopedSyntheticDescrambler synthetic;
  edic_test::Installation inst;

  std::string title, listPath;
  ASSERT_TRUE(DetectEDic(inst.folder().c_str(), title, listPath));
  EXPECT_EQ(title, "E-DIC");
  DictionaryRegistry registry;
  CVRDictionary* opened = search_test::CreateIndexedDictionary(registry, "E-DIC", inst.folder(),
                                                               inst.workFolder(), inst.indexFolder(), kDicId);
  ASSERT_NE(dynamic_cast<CE_DIC*>(opened), nullptr);
  CVRDictionary& dic = *opened;
  EXPECT_TRUE(std::filesystem::exists(inst.workFolder() + "/divmap.dat"));
  CVRSearchEngine engine(registry);
  ASSERT_TRUE(engine.Init(inst.indexFolder()));

  // A forward word of volume 1 and a backward word of volume 2.
  std::vector<VRSearchResultItem> hits;
  ASSERT_EQ(engine.Search(W("apple"), 'f', true, {kDicId}, hits), 1);
  EXPECT_EQ(hits[0].dicId, kDicId);
  EXPECT_EQ(hits[0].itemId, 0u);  // list record 0
  std::vector<VRSearchResultItem> backward;
  ASSERT_EQ(engine.Search(W("うま"), 'b', false, {kDicId}, backward), 1);
  EXPECT_EQ(backward[0].itemId, 0x30000000u);

  // The hit's page: a bold headword and a link that resolves.
  std::string html, pageTitle;
  dic.GetHTML(hits[0].itemId, {}, true, 16, pageTitle, html);
  EXPECT_TRUE(html.starts_with("<b>apple//りんご</b><br />")) << html;
  EXPECT_EQ(pageTitle, "apple//りんご");
  const std::string href = "<a href=\"VRL_1234ABCD_";
  const size_t at = html.find(href);
  ASSERT_NE(at, std::string::npos) << html;
  const std::string locator = html.substr(at + href.size(), 8);
  uint32_t target = 0;
  ASSERT_TRUE(dic.ResolveLink(locator.c_str(), &target));
  EXPECT_EQ(target, 0x20000002u);
  html.clear();
  dic.GetHTML(target, {}, true, 16, pageTitle, html);
  EXPECT_EQ(pageTitle, "辞書//じしょ");

  // Browsing runs from the last entry of volume 1 into volume 2.
  EXPECT_EQ(dic.GetItemCount(), 6u);
  uint32_t next = 0;
  ASSERT_TRUE(dic.GetNextItem(0x20000004, &next));
  EXPECT_EQ(next, 0x50000001u);
}

TEST(EdicEndToEnd, FullTextChecksCandidatesThroughTheReaderOnSeveralThreadsOnceItsImagesAreHeld) {
  edic_test::ScopedSyntheticDescrambler synthetic;
  // 6000 entries that hold every 4-gram of ABCDEFG; the even ones hold it
  // in a row: enough candidates for the search pool.
  fixtures::EdicInstallation setup;
  std::map<uint32_t, std::string> texts;
  for (uint32_t n = 1; n <= 6000; ++n) {
    texts[EdicItemId(kEdicData1, n)] = n % 2 == 0 ? "x ABCDEFG y" : "ABCDE x CDEFG";
    setup.volume1.entries.push_back({texts[EdicItemId(kEdicData1, n)], {}});
    setup.volume1.records.push_back({"0000", n});
  }
  edic_test::Installation inst(setup);
  IndexWordMap grams;
  for (const auto& [item, text] : texts) {
    std::u16string normal;
    NormalizeIndexText(W(text), normal);
    ForEachFullTextGram(normal, 4, FullTextGrams::kIndexWords, [&, item = item](std::u16string_view g) {
      auto& ids = grams[std::u16string(g)];
      if (ids.empty() || ids.back() != item) ids.push_back(item);
    });
  }
  ASSERT_TRUE(AddToIndex(inst.indexFolder(), kDicId, grams, 'z'));
  DictionaryRegistry registry;
  registry.Set(kDicId, inst.Open(kDicId));
  auto* dic = dynamic_cast<CE_DIC*>(registry.Find(kDicId));
  CVRSearchEngine engine(registry);
  ASSERT_TRUE(engine.Init(inst.indexFolder()));

  // The first search loads the images on its own thread; the second may
  // read from several. Both give the even entries.
  std::vector<std::vector<VRSearchResultItem>> results(2);
  for (auto& hits : results) engine.FullTextSearch(u"abcdefg", {kDicId}, 4, hits);
  EXPECT_TRUE(dic->ReadsPlainTextConcurrently());
  EXPECT_FALSE(dic->plainTextMode);
  for (const auto& hits : results) {
    ASSERT_EQ(hits.size(), 3000u);
    for (size_t i = 0; i < hits.size(); ++i) {
      ASSERT_EQ(hits[i].itemId, EdicItemId(kEdicData1, 2 * static_cast<uint32_t>(i) + 2)) << i;
      ASSERT_EQ(hits[i].headword, u"ABCDEFG");
    }
  }
}

TEST(EdicEndToEnd, ShortListFileIsNoInstallation) {
  edic_test::Installation inst;
  std::filesystem::resize_file(inst.folder() + "/LST/ALL1.LST", 31);
  std::string title, listPath;
  EXPECT_FALSE(DetectEDic(inst.folder().c_str(), title, listPath));
  EXPECT_EQ(CreateDictionary("Sample", "E-DIC", inst.folder(), inst.workFolder(), kCode, kDicId),
            nullptr);
}

}  // namespace
