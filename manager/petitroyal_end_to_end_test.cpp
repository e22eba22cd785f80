// The Petit Royal dictionary from end to end: a generated installation
// found by the folder scan, registered, indexed by the index run and opened
// through the factory; a headword found forward, a translation backward, a
// phrase word by keyword with the phrase as the hit's heading; the entry
// shown with its title, an entry link that resolves and a conjugation link
// whose page MakeLinkedFile writes; previous and next across the real ids.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "common/preferences.h"
#include "dictionary/dictionary_registry.h"
#include "manager/index_run.h"
#include "readers/discovery.h"
#include "readers/factory.h"
#include "readers/formats/petitroyal/petitroyal.h"
#include "search/search_engine.h"
#include "tests/fixtures/petitroyal_fixture.h"
#include "manager/end_to_end_test_support.h"
#include "tests/support/settings_sandbox.h"

namespace {

constexpr uint32_t kId = 0x45;
const std::string kCode = "00000000000000000000000000000045";

TEST(PetitRoyalEndToEnd, FoundIndexedSearchedShownAndNavigated) {
  test_support::SettingsSandbox sandbox;
  const std::string install =
      fixtures::petitroyal::WriteInstallation(sandbox.dir().Path("dics/PetitRoyal"), fixtures::petitroyal::SampleDatabase());

  std::vector<DiscoveryHit> hits = test_support::ScanFolder(sandbox.dir().Path("dics"));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].formatName, "PetitRoyal");
  EXPECT_EQ(hits[0].sourcePath, install);
  EXPECT_EQ(WideToUtf8(hits[0].title), "プチ・ロワイヤル仏和辞典 第4版");

  DictionaryShelf shelf(sandbox.prefFolder(), BuiltInFormats());
  shelf.Load();
  test_support::RegisterAndIndex(shelf, test_support::RecordOfHit(hits[0], kCode, kId, "fbk"));
  ASSERT_FALSE(HasFailure());

  DictionaryRegistry registry;
  CVRDictionary* dic = test_support::OpenRecord(shelf, shelf.dicList.back(), registry);
  ASSERT_NE(dic, nullptr);
  EXPECT_EQ(dic->GetItemCount(), 3u);
  CVRSearchEngine engine(registry);
  ASSERT_TRUE(engine.Init(shelf.IndexFolder()));

  auto find = [&](const char* word, char kind, bool exact) {
    return test_support::FoundItems(engine, kId, word, kind, exact);
  };
  EXPECT_EQ(find("aller", 'f', true), std::vector<uint32_t>{3});
  EXPECT_EQ(find("allons", 'f', true), std::vector<uint32_t>{3});  // a conjugated form
  EXPECT_EQ(find("ヒー", 'b', false), std::vector<uint32_t>{7});     // a translation's end
  const std::vector<uint32_t> phrase = find("pied", 'k', true);
  ASSERT_EQ(phrase.size(), 1u);
  EXPECT_EQ(phrase[0], kPetitRoyalPseudoBase);
  std::string heading;
  dic->GetUTF8HeadWord(phrase[0], heading);
  EXPECT_EQ(heading, "aller à pied");

  std::string title, html;
  dic->GetHTML(phrase[0], {}, true, 16, title, html);
  EXPECT_EQ(title, "aller");
  const std::string entryLink = "VRL_00000045_REF7";
  ASSERT_NE(html.find("href=\"" + entryLink + "\""), std::string::npos);
  uint32_t target = 0;
  ASSERT_TRUE(dic->ResolveLink(entryLink.substr(13).c_str(), &target));
  EXPECT_EQ(target, 7u);
  const std::string conjugation = "../temp/vrd_" + kCode + "_KAT12.html";
  ASSERT_NE(html.find(conjugation), std::string::npos);
  const std::string temp = GetPreferencePathUtf8(kPrefTemp);
  std::filesystem::create_directories(temp);
  ASSERT_TRUE(dic->MakeLinkedFile(temp + "/" + conjugation.substr(8)));
  EXPECT_TRUE(std::filesystem::exists(temp + "/" + conjugation.substr(8)));

  uint32_t step = 0;
  ASSERT_TRUE(dic->GetNextItem(phrase[0], &step));  // the phrase's item is 3
  EXPECT_EQ(step, 7u);
  ASSERT_TRUE(dic->GetNextItem(7, &step));
  EXPECT_EQ(step, 12u);
  EXPECT_FALSE(dic->GetNextItem(12, &step));
  ASSERT_TRUE(dic->GetPrevItem(7, &step));
  EXPECT_EQ(step, 3u);
  EXPECT_FALSE(dic->GetPrevItem(3, &step));
}

}  // namespace
