// An E-DIC 2 data set from end to end: found by the folder scan, created by
// the factory, indexed by the index run, searched forward, backward and by
// keyword, its page shown and its links followed through the link
// dispatcher, and browsed across its tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "dictionary/dictionary_registry.h"
#include "index/index_batch.h"
#include "readers/discovery.h"
#include "readers/factory.h"
#include "readers/formats/edic2/edic2_reader.h"
#include "readers/index_maker.h"
#include "search/search_engine.h"
#include "tests/support/edic2_test_support.h"
#include "viewer/link_dispatcher.h"

namespace {

using edic2_test::DataSet;
using edic2_test::kDicId;

const std::string kCode = "0123456789ABCDEF0123456789ABCDEF";

// The href of the n-th link of a page.
std::string Href(const std::string& html, size_t n) {
  size_t at = 0;
  for (size_t i = 0; i <= n; ++i) {
    at = html.find("<a href=\"", at);
    if (at == std::string::npos) return "";
    at += 9;
  }
  return html.substr(at, html.find('"', at) - at);
}

// A relative link of a body page as the window hands it to the dispatcher:
// the page folder's path joined with the link, its "%XX" decoded once (as
// the browser's URL becomes a local path).
std::string AsDispatched(const std::string& pageFolder, const std::string& href) {
  std::string path = pageFolder + "/";
  for (size_t i = 0; i < href.size(); ++i) {
    if (href[i] == '%' && i + 2 < href.size()) {
      path.push_back(static_cast<char>(std::stoi(href.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      path.push_back(href[i]);
    }
  }
  return path;
}

std::vector<uint32_t> Items(const std::vector<VRSearchResultItem>& hits) {
  std::vector<uint32_t> items;
  for (const auto& h : hits) items.push_back(h.itemId);
  std::sort(items.begin(), items.end());
  return items;
}

TEST(Edic2EndToEnd, FoundCreatedIndexedSearchedShownFollowedAndBrowsed) {
  DataSet set;
  // The folder scan finds the "dicts" folder.
  std::vector<DiscoveryHit> hits;
  DiscoveryCallbacks callbacks;
  callbacks.hit = [&](const DiscoveryHit& h) { hits.push_back(h); };
  DiscoverDictionaries(set.dir().path(), true, callbacks);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].formatName, "E-DIC2");
  EXPECT_EQ(hits[0].title, u"E-DIC 第2版");
  EXPECT_EQ(hits[0].sourcePath, set.dicts());

  // The index run builds it through its row of the format table.
  IndexMergeBatch sink(set.indexFolder());
  const DictionaryIndexJob job{.displayName = "E-DIC 第2版",
                               .sourcePath = hits[0].sourcePath,
                               .formatName = "E-DIC2",
                               .code = kCode,
                               .id = kDicId,
                               .workingFolder = set.workFolder()};
  ASSERT_EQ(MakeDictionaryIndex(BuiltInFormats(), job, sink).status, IndexMakeStatus::kBuilt);
  ASSERT_TRUE(sink.Flush());

  // The viewer opens it through the factory.
  DictionaryRegistry registry;
  std::unique_ptr<CVRDictionary> created =
      CreateDictionary("E-DIC 第2版", "E-DIC2", hits[0].sourcePath, set.workFolder(), kCode, kDicId);
  ASSERT_NE(dynamic_cast<CVREDIC2*>(created.get()), nullptr);
  registry.Set(kDicId, std::move(created));
  CVRDictionary& dic = *registry.Find(kDicId);
  EXPECT_EQ(dic.GetItemCount(), 5u);

  CVRSearchEngine engine(registry);
  ASSERT_TRUE(engine.Init(set.indexFolder()));
  std::vector<VRSearchResultItem> found;
  engine.Search(u"apple pie", 'f', true, {kDicId}, found);
  ASSERT_EQ(Items(found), std::vector<uint32_t>{1});
  std::vector<VRSearchResultItem> backward;
  engine.Search(u"んご", 'b', false, {kDicId}, backward);
  EXPECT_EQ(Items(backward), std::vector<uint32_t>{2});
  std::vector<VRSearchResultItem> keyword;
  engine.Search(u"fruit", 'k', true, {kDicId}, keyword);
  EXPECT_EQ(Items(keyword), (std::vector<uint32_t>{0, 2}));

  // The hit's page: a bold headline, a link and the main-entry link.
  std::string title, html;
  dic.GetHTML(found[0].itemId, {}, true, 16, title, html);
  EXPECT_TRUE(html.starts_with("<p><b>apple pie | アップルパイ</b></p>")) << html;
  EXPECT_EQ(title, "apple pie | アップルパイ");
  EXPECT_EQ(Href(html, 0), "VRL_00ABCDEF_PEAR%255F%252200001");
  EXPECT_NE(html.find(">[収録辞書見出し]</a>"), std::string::npos) << html;

  const LinkFolders folders{set.dir().Path("h"), set.dir().Path("temp")};
  const std::vector<std::pair<size_t, uint32_t>> links = {{0, 3}, {1, 0}};  // pear; the main entry
  for (const auto& [n, item] : links) {
    const LinkDecision d = DispatchLink(registry, AsDispatched(folders.pageFolder, Href(html, n)), folders);
    ASSERT_EQ(d.action, LinkAction::kShowEntries) << n;
    ASSERT_EQ(d.entries.size(), 1u);
    EXPECT_EQ(d.entries[0].dicId, kDicId);
    EXPECT_EQ(d.entries[0].entryKey, item) << n;
  }
  std::string pearTitle, pearHtml;
  dic.GetHTML(3, {}, true, 16, pearTitle, pearHtml);
  EXPECT_EQ(pearTitle, "pear");

  // Browsing runs from the last item of table 0 into table 1.
  uint32_t next = 0;
  ASSERT_TRUE(dic.GetNextItem(1, &next));
  EXPECT_EQ(next, 2u);
  std::string headword;
  dic.GetUTF8HeadWord(next, headword);
  EXPECT_EQ(headword, "りんご | ringo");
}

}  // namespace
