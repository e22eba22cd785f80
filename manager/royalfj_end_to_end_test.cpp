// The Royal French-Japanese dictionary from end to end: a generated
// installation found by the folder scan, registered, indexed by the index
// run and opened through the factory; a translation found forward and
// backward, a headword and a conjugated form forward, a phrase word by
// keyword with its phrase as the hit's headword; a page name resolved, the
// item after a phrase hit's page reached by next, and entries shown.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "dictionary/dictionary_registry.h"
#include "manager/index_run.h"
#include "readers/base/markup_safety.h"
#include "readers/discovery.h"
#include "readers/factory.h"
#include "readers/formats/royalfj/royalfj.h"
#include "search/search_engine.h"
#include "tests/fixtures/royalfj_fixture.h"
#include "manager/end_to_end_test_support.h"
#include "tests/support/settings_sandbox.h"

namespace {

constexpr uint32_t kId = 0x43;
const std::string kCode = "00000000000000000000000000000043";

TEST(RoyalFJEndToEnd, FoundIndexedSearchedAndNavigated) {
  test_support::SettingsSandbox sandbox;
  const std::string contents =
      fixtures::royalfj::WriteInstallation(sandbox.dir().Path("dics"), fixtures::royalfj::SampleInstallation());

  std::vector<DiscoveryHit> hits = test_support::ScanFolder(sandbox.dir().Path("dics"));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].formatName, "RoyalFJ");
  EXPECT_EQ(hits[0].sourcePath, contents);
  EXPECT_EQ(WideToUtf8(hits[0].title), "ロワイヤル仏和中辞典 第2版");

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
  EXPECT_EQ(find("行く", 'f', true), std::vector<uint32_t>{1});    // a translation
  EXPECT_EQ(find("捨てる", 'b', false), std::vector<uint32_t>{0});  // its end
  EXPECT_EQ(find("aller", 'f', true), std::vector<uint32_t>{1});    // a headword
  EXPECT_EQ(find("café", 'f', true), std::vector<uint32_t>{2});
  EXPECT_EQ(find("allons", 'f', true), std::vector<uint32_t>{1});   // a conjugated form
  const std::vector<uint32_t> phrase = find("pied", 'k', true);
  ASSERT_EQ(phrase.size(), 1u);
  EXPECT_GE(phrase[0], kRoyalFJPhraseBase);

  std::string headword;
  dic->GetUTF8HeadWord(phrase[0], headword);
  EXPECT_EQ(headword, "aller à pied歩いて行く");
  dic->GetUTF8HeadWord(2, headword);
  EXPECT_EQ(headword, "café");
  uint32_t target = 0;
  ASSERT_TRUE(dic->ResolveLink("B-00001", &target));
  EXPECT_EQ(target, 2u);
  uint32_t next = 0;
  ASSERT_TRUE(dic->GetNextItem(phrase[0], &next));  // the phrase is explained on A-00002
  EXPECT_EQ(next, 2u);

  // The hit of a headword shown: its headword, IPA, external character,
  // links into the dictionary and its folder, and the footer.
  std::string html, aux;
  dic->GetHTML(1, {}, true, 16, aux, html);
  EXPECT_EQ(aux, "aller");
  EXPECT_NE(html.find("<span style=\"margin-left:10px;\"><span style=\"font-weight: bold;\">al\u025b</span></span>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("\u221a3"), std::string::npos);
  EXPECT_NE(html.find("<a href=\"VRL_00000043_A-00001\">abandon</a>"), std::string::npos);
  ASSERT_TRUE(dic->ResolveLink("A-00001", &target));
  EXPECT_EQ(target, 0u);
  const std::string folder = std::filesystem::path(contents).parent_path().string();
  EXPECT_NE(html.find("<a href=\"" + InstalledFileUrl(folder + "/zuhan/z001.gif") + "\">図</a>"), std::string::npos);
  // The verb table: a page the reader makes in the temp folder when the link is followed.
  EXPECT_NE(html.find("href=\"../temp/vrd_" + kCode + "_V00123.html\">活用表</a>"), std::string::npos);
  EXPECT_NE(html.find("ロワイヤル仏和中辞典 第2版</span></p></div>"), std::string::npos);
  EXPECT_EQ(html.find("VR_MIDASI"), std::string::npos);
  // A phrase hit shows its item's page.
  std::string byPhrase, phraseAux;
  dic->GetHTML(phrase[0], {}, true, 16, phraseAux, byPhrase);
  EXPECT_EQ(byPhrase, html);
}

}  // namespace
