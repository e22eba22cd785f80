// OLT1 from its installed folder to a shown entry: detected, created by the
// built-in factory, indexed by its own MakeIndex, found by headword and
// keyword, its page shown with its footer and the information picture of
// its installed skin folder, and the sound its page links made in the temp
// folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/preferences.h"
#include "readers/base/markup_safety.h"
#include "readers/factory.h"
#include "readers/idm/olt1/olt1_dictionary.h"
#include "search/search_engine.h"
#include "tests/fixtures/olt1_title.h"
#include "tests/support/idm_search_support.h"
#include "tests/support/settings_sandbox.h"

namespace {

namespace fs = std::filesystem;
using search_test::Row;

TEST(Olt1SearchTest, FromTheInstalledFolderToTheShownEntry) {
  test_support::SettingsSandbox sandbox;
  idm_test::IdmInstall install;
  const fixtures::Olt1Tree tree = fixtures::WriteOlt1Title(install.root());
  std::string title;
  std::unique_ptr<search_test::SingleDictionarySearch> search;
  ASSERT_NO_FATAL_FAILURE(
      idm_test::SearchInstalledTitle<CVRIDM_OLT1>(install, tree.source, 1u, title, search));
  const uint32_t id = idm_test::kDicId;
  CVRDictionary& dic = search->dic();
  auto find = [&](const char* query, char kind) { return search->Find(query, kind); };
  EXPECT_EQ(find("abandon", 'f'), (std::vector<Row>{{"ABANDON", id, 0}}));
  EXPECT_EQ(find("in favour of", 'f'), (std::vector<Row>{{"IN FAVOUR OF", id, 1}}));
  EXPECT_EQ(find("ask a question", 'b'), (std::vector<Row>{{"ASK A QUESTION", id, 2}}));
  EXPECT_EQ(find("leave", 'k'), (std::vector<Row>{{"LEAVE", id, 0}}));
  EXPECT_EQ(find("forsake", 'k'), (std::vector<Row>{{"FORSAKE", id, 0}}));
  EXPECT_EQ(find("query", 'k'), (std::vector<Row>{{"QUERY", id, 2}}));
  EXPECT_TRUE(find("abandons", 'k').empty());  // inflections are not indexed
  EXPECT_TRUE(find("abandons", 'f').empty());
  EXPECT_TRUE(find("no headword", 'f').empty());

  std::string heading, html;
  dic.GetHTML(0, {}, true, 16, heading, html);
  EXPECT_EQ(heading, "abandon 1");
  EXPECT_TRUE(html.ends_with("Oxford Learner's THESAURUS</span></p></div>")) << html;
  // The picture points at the generated skin file.
  EXPECT_NE(html.find("<img src=\"" + InstalledFileUrl(tree.infoPicture) + "\" align=\"bottom\" />"),
            std::string::npos) << html;
  EXPECT_TRUE(fs::exists(tree.infoPicture));

  const std::string temp = GetPreferencePathUtf8(kPrefTemp);
  fs::create_directories(temp);
  const std::string link = std::string("vrd_") + idm_test::kCode + "_Sabandon.mp3";
  ASSERT_NE(html.find("<a href=\"../temp/" + link + "\">"), std::string::npos) << html;
  dic.MakeLinkedFile(temp + "/" + link);
  EXPECT_EQ(idm_test::ReadWholeFile(temp + "/" + link), "ID3 abandon");
}

}  // namespace
