// A Wikipedia dump from end to end: found by its probe, registered, indexed
// by the index run (its full-text index built on the same reader object
// right after the page map), found forward and backward by title and by a
// body word, and shown with its list, table and heading.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "dictionary/dictionary_registry.h"
#include "manager/index_run.h"
#include "readers/factory.h"
#include "readers/format_probes.h"
#include "search/search_engine.h"
#include "tests/fixtures/wiki_dump.h"
#include "manager/end_to_end_test_support.h"
#include "tests/support/settings_sandbox.h"

namespace {

constexpr uint32_t kId = 0x28;
const std::string kCode = "00000000000000000000000000000028";

TEST(WikipediaEndToEnd, FoundIndexedSearchedAndShown) {
  test_support::SettingsSandbox sandbox;
  const std::string dump = sandbox.dir().Write("dics/jawiki-20240101-pages-articles.xml",
                                               fixtures::wiki::BuildDump(fixtures::wiki::SamplePages()));
  std::string title;
  ASSERT_TRUE(DetectWikipediaDump(dump.c_str(), title));
  EXPECT_EQ(title, "Wikipedia");

  DictionaryShelf shelf(sandbox.prefFolder(), BuiltInFormats());
  shelf.Load();
  const DiscoveryHit hit{Utf8ToWide(title), "WikiDump", dump, dump};
  test_support::RegisterAndIndex(shelf, test_support::RecordOfHit(hit, kCode, kId, "fbt"));
  ASSERT_FALSE(HasFailure());

  DictionaryRegistry registry;
  CVRDictionary* dic = test_support::OpenRecord(shelf, shelf.dicList.back(), registry);
  ASSERT_NE(dic, nullptr);
  EXPECT_EQ(dic->GetItemCount(), 6u);
  CVRSearchEngine engine(registry);
  ASSERT_TRUE(engine.Init(shelf.IndexFolder()));

  std::vector<VRSearchResultItem> hits;
  ASSERT_EQ(engine.Search(Utf8ToWide("東京都"), 'f', true, {kId}, hits), 1);
  EXPECT_EQ(hits[0].itemId, 0u);
  std::vector<VRSearchResultItem> backward;
  ASSERT_EQ(engine.Search(Utf8ToWide("京都"), 'b', false, {kId}, backward), 1);
  EXPECT_EQ(backward[0].itemId, 0u);
  std::vector<VRSearchResultItem> twice;
  EXPECT_EQ(engine.Search(Utf8ToWide("kyoto"), 'f', true, {kId}, twice), 2);
  std::vector<VRSearchResultItem> body;
  ASSERT_EQ(engine.FullTextSearch(Utf8ToWide("改称された"), {kId}, 4, body), 1);
  EXPECT_EQ(body[0].itemId, 0u);

  std::string html, heading;
  dic->GetHTML(hits[0].itemId, {}, true, 16, heading, html);
  EXPECT_EQ(heading, "東京都");
  EXPECT_NE(html.find("<b>東京都</b>（とうきょうと）は、日本の首都である。日本の関東にある。"), std::string::npos) << html;
  EXPECT_NE(html.find("<ul><li> 区部<ul><li> 特別区</li></ul></li><li> 多摩地域</li></ul>"), std::string::npos);
  EXPECT_NE(html.find("<table border=\"1\""), std::string::npos);
  EXPECT_NE(html.find("<th> 区 </th><th> 人口</th>"), std::string::npos);
  EXPECT_NE(html.find("<tr><td> 歴史 </td></tr></table></p>"), std::string::npos);
  EXPECT_NE(html.find("1868年に江戸から改称された。"), std::string::npos);
  EXPECT_EQ(html.find("Category"), std::string::npos);
  EXPECT_EQ(html.find("資料"), std::string::npos);  // the reference
  EXPECT_NE(html.find(">Wikipedia</span></p></div>"), std::string::npos);

  // Browsing goes through the pages in dump order.
  uint32_t next = 0;
  ASSERT_TRUE(dic->GetNextItem(0, &next));
  EXPECT_EQ(next, 1u);
  std::string redirect;
  dic->GetHTML(next, {}, true, 16, heading, redirect);
  EXPECT_NE(redirect.find("<p>→ 東京都</p>"), std::string::npos) << redirect;
}

// A dump cut in the middle of its last page: built from the pages before
// the cut, and named in the run's closing message as a file cut short.
TEST(WikipediaEndToEnd, ADumpCutInsideAPageIsBuiltAndNamed) {
  test_support::SettingsSandbox sandbox;
  const std::string whole = fixtures::wiki::BuildDump(fixtures::wiki::SamplePages());
  const size_t last = whole.find("<title>Category:Cities</title>");
  ASSERT_NE(last, std::string::npos);
  const std::string dump = sandbox.dir().Write("dics/jawiki-20240101-pages-articles.xml", whole.substr(0, last + 60));
  DictionaryShelf shelf(sandbox.prefFolder(), BuiltInFormats());
  shelf.Load();
  const DiscoveryHit hit{u"Wikipedia", "WikiDump", dump, dump};
  VRDicListDBItem item = test_support::RecordOfHit(hit, kCode, kId, "fb");
  item.status = kDicStatusNotBuilt;
  shelf.dicList.push_back(item);
  IndexRun run(shelf, IndexRunSettings{});
  IndexRunProgress progress;
  const IndexRunOutcome outcome = run.Run({0}, progress);
  EXPECT_TRUE(outcome.failures.empty());
  EXPECT_EQ(shelf.dicList[0].status, kDicStatusOK);
  EXPECT_EQ(IndexRunMessage(outcome),
            "インデックス欄にOKと表示された辞書はVocabrineに自動的に認識され検索に使うことができます\n\n"
            "次の辞書はファイルが途中で切れているため、その先の項目は検索できません：\nWikipedia（" + dump + "）");
  DictionaryRegistry registry;
  CVRDictionary* dic = test_support::OpenRecord(shelf, shelf.dicList[0], registry);
  ASSERT_NE(dic, nullptr);
  EXPECT_EQ(dic->GetItemCount(), 5u);
}

}  // namespace
