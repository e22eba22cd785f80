// A Promedica 3 installation from end to end: found by its probe, created by
// the factory, indexed, searched, shown with its picture, clip and links,
// and browsed from the main entries into the terms.
#include <gtest/gtest.h>

#include <filesystem>

#include "dictionary/dictionary_registry.h"
#include "readers/factory.h"
#include "readers/format_probes.h"
#include "search/search_engine.h"
#include "tests/support/promedica_test_support.h"
#include "tests/support/search_test_support.h"

namespace {

using search_test::W;

constexpr uint32_t kDicId = 0x1234ABCD;
const std::string kCode = "0123456789ABCDEF0123456789ABCDEF";

TEST(PromedicaEndToEnd, FoundCreatedIndexedSearchedShownAndBrowsed) {
  promedica_test::ScopedSyntheticTransform synthetic;
  promedica_test::Installation inst;

  std::string title, marker;
  ASSERT_TRUE(DetectPromedica3(inst.folder().c_str(), title, marker));
  EXPECT_EQ(title, "プロメディカ ver.3");
  DictionaryRegistry registry;
  CVRDictionary* opened = search_test::CreateIndexedDictionary(
      registry, "Promedica3", inst.folder(), inst.workFolder(), inst.indexFolder(), kDicId);
  ASSERT_NE(dynamic_cast<CPromedica3*>(opened), nullptr);
  CVRDictionary& dic = *opened;
  EXPECT_FALSE(std::filesystem::exists(inst.indexFolder() + "/k_wl"));
  CVRSearchEngine engine(registry);
  ASSERT_TRUE(engine.Init(inst.indexFolder()));

  // A main word forward, a term word backward (its "§" left out).
  std::vector<VRSearchResultItem> hits;
  ASSERT_EQ(engine.Search(W("心臓"), 'f', true, {kDicId}, hits), 1);
  EXPECT_EQ(hits[0].itemId, 0u);
  std::vector<VRSearchResultItem> terms;
  ASSERT_EQ(engine.Search(W("音"), 'b', false, {kDicId}, terms), 1);
  EXPECT_EQ(terms[0].itemId, 1000000u);

  // The main entry's page: headword, picture, clip link and an entry link
  // that resolves to the other main entry.
  std::string html, pageTitle;
  dic.GetHTML(hits[0].itemId, {}, true, 16, pageTitle, html);
  EXPECT_TRUE(html.starts_with("<b>心臓</b>")) << html;
  EXPECT_NE(html.find("<img src=\"" + inst.folder() + "/IMAGE/P1.jpg\""), std::string::npos)
      << html;
  EXPECT_NE(html.find("<a href=\"" + inst.folder() + "/SOUND/00000001.AVI\">"), std::string::npos);
  const std::string href = "<a href=\"VRL_1234ABCD_";
  const size_t at = html.find(href);
  ASSERT_NE(at, std::string::npos) << html;
  uint32_t target = 0;
  ASSERT_TRUE(dic.ResolveLink(html.substr(at + href.size(), 8).c_str(), &target));
  EXPECT_EQ(target, 1u);
  html.clear();
  dic.GetHTML(target, {}, true, 16, pageTitle, html);
  EXPECT_TRUE(html.starts_with("<b>肺</b><br />呼吸の器官。")) << html;

  // The term's page links to its main entry.
  html.clear();
  dic.GetHTML(terms[0].itemId, {}, true, 16, pageTitle, html);
  EXPECT_TRUE(html.starts_with("<b>心音</b><br />heart sound<br />")) << html;
  const size_t termLink = html.find("→<a href=\"VRL_1234ABCD_00000000\">本文</a>");
  EXPECT_NE(termLink, std::string::npos) << html;

  // Headwords of the result lists.
  char heading[kHeadingBufferSize];
  ASSERT_TRUE(dic.GetRawHeadWord(1000000, heading, sizeof heading));
  EXPECT_EQ(std::string(heading), "\x82\xB5\x82\xF1\x82\xA8\x82\xF1");  // しんおん

  // Browsing: every main entry, then every term.
  EXPECT_EQ(dic.GetItemCount(), 4u);
  uint32_t id = 0;
  ASSERT_TRUE(dic.GetItemAt(2, &id));
  EXPECT_EQ(id, 1000000u);
  ASSERT_TRUE(dic.GetNextItem(1, &id));
  EXPECT_EQ(id, 1000000u);
  ASSERT_TRUE(dic.GetPrevItem(1000000, &id));
  EXPECT_EQ(id, 1u);
  EXPECT_FALSE(dic.GetNextItem(1000001, &id));
}

TEST(PromedicaEndToEnd, NoMarkerNoReader) {
  promedica_test::Installation inst;
  inst.Remove("DATA/PMHON/ZEN001.IDX");
  std::string title, marker;
  EXPECT_FALSE(DetectPromedica3(inst.folder().c_str(), title, marker));
  EXPECT_EQ(
      CreateDictionary("Promedica", "Promedica3", inst.folder(), inst.workFolder(), kCode, kDicId),
      nullptr);
}

}  // namespace
