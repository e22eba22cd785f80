// OCOLL2E from its installed folder to a shown entry: detected, created by
// the built-in factory, indexed by its own MakeIndex, found by title word
// and keyword, and its page shown with its footer.
#include <gtest/gtest.h>

#include "readers/factory.h"
#include "readers/idm/ocoll2e/ocoll2e_dictionary.h"
#include "search/search_engine.h"
#include "tests/fixtures/ocoll2e_title.h"
#include "tests/support/idm_search_support.h"
#include "tests/support/settings_sandbox.h"

namespace {

using search_test::Row;

// Each expected row holds the upper-cased index key, the dictionary id and the item number, so
// `brand` must give BRAND at item 2. `search` is declared last and so destroyed first, while the
// sandbox and the installed folder still exist.
TEST(Ocoll2eSearchTest, FromTheInstalledFolderToTheShownEntry) {
  test_support::SettingsSandbox sandbox;
  idm_test::IdmInstall install;
  const fixtures::Ocoll2eTree tree = fixtures::WriteOcoll2eTitle(install.root());
  std::string title;
  std::unique_ptr<search_test::SingleDictionarySearch> search;
  // A fatal failure inside the helper returns only from the helper; this macro ends the test too,
  // before the null `search` is dereferenced below.
  ASSERT_NO_FATAL_FAILURE(
      idm_test::SearchInstalledTitle<CVRIDM_OCOLL2E>(install, tree.source, 2u, title, search));
  const uint32_t id = idm_test::kDicId;
  CVRDictionary& dic = search->dic();
  auto find = [&](const char* query, char kind) { return search->Find(query, kind); };
  EXPECT_EQ(find("abandon", 'f'), (std::vector<Row>{{"ABANDON", id, 0}}));
  EXPECT_EQ(find("brand", 'f'), (std::vector<Row>{{"BRAND", id, 2}}));
  EXPECT_EQ(find("do sth a favour", 'b'), (std::vector<Row>{{"DO STH A FAVOUR", id, 4}}));
  EXPECT_EQ(find("y", 'f'), (std::vector<Row>{{"Y", id, 5}}));
  EXPECT_TRUE(find("etc.", 'f').empty());
  EXPECT_EQ(find("abandon yourself", 'k'), (std::vector<Row>{{"ABANDON YOURSELF", id, 0}}));
  // Only the hit count and item number are checked here, not the key's spelling. The count must be
  // asserted first, since `cafe[0]` on an empty result is undefined.
  const std::vector<Row> cafe = find("café", 'k');
  ASSERT_EQ(cafe.size(), 1u);
  EXPECT_EQ(std::get<2>(cafe[0]), 1u);
  EXPECT_TRUE(find("abandons", 'k').empty());

  std::string heading, html;
  // Item 1 is what the `café` search returned, which ties the index's numbering to the page's.
  dic.GetHTML(1, {}, true, 16, heading, html);
  EXPECT_EQ(heading, "café");
  EXPECT_TRUE(html.starts_with("<p><big><b>café</b></big> noun</p>")) << html;
  EXPECT_NE(html.find("<b>pavement</b> CAFÉ CRÈME"), std::string::npos) << html;
  EXPECT_TRUE(html.ends_with("Oxford Collocations Dictionary</span></p></div>")) << html;
}

}  // namespace
