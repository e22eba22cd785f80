// CALD2 from its installed folder to a shown entry: detected, created by the
// built-in factory, indexed by its own MakeIndex (the index run's step for
// "idm"), found by headword, derived word and keyword, its page shown with
// its footer, and the British and American sounds its page links made in
// the temp folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/preferences.h"
#include "readers/factory.h"
#include "readers/idm/cald2/cald2_dictionary.h"
#include "search/search_engine.h"
#include "tests/fixtures/cald2_title.h"
#include "tests/support/idm_search_support.h"
#include "tests/support/settings_sandbox.h"

namespace {

namespace fs = std::filesystem;
using search_test::Row;

TEST(Cald2SearchTest, FromTheInstalledFolderToTheShownEntry) {
  test_support::SettingsSandbox sandbox;
  idm_test::IdmInstall install;
  const fixtures::Cald2Tree tree = fixtures::WriteCald2Title(install.root());
  std::string title;
  std::unique_ptr<search_test::SingleDictionarySearch> search;
  ASSERT_NO_FATAL_FAILURE(
      idm_test::SearchInstalledTitle<CVRIDM_CALD2>(install, tree.source, 6u, title, search));
  const uint32_t id = idm_test::kDicId;
  CVRDictionary& dic = search->dic();
  auto find = [&](const char* query, char kind) { return search->Find(query, kind); };
  // Sort keys and headwords forward and backward; a derived word forward;
  // an idiom as a keyword.
  EXPECT_EQ(find("abandon", 'f'), (std::vector<Row>{{"ABANDON", id, 0}}));
  EXPECT_EQ(find("aardvark", 'b'), (std::vector<Row>{{"AARDVARK", id, 1}}));
  EXPECT_EQ(find("bank", 'f'), (std::vector<Row>{{"BANK", id, 3}}));
  EXPECT_EQ(find("abandonment", 'f'), (std::vector<Row>{{"ABANDONMENT", id, 0}}));
  EXPECT_EQ(find("abandon ship", 'k'), (std::vector<Row>{{"ABANDON SHIP", id, 0}}));
  // Records without a headword have no word; panels and inflections none.
  EXPECT_TRUE(find("no marker", 'f').empty());
  EXPECT_TRUE(find("unended", 'f').empty());
  EXPECT_TRUE(find("hidden category", 'k').empty());
  EXPECT_TRUE(find("abandoned", 'f').empty());

  std::string heading, html;
  dic.GetHTML(0, {}, true, 16, heading, html);
  EXPECT_EQ(heading, "abandon");
  EXPECT_NE(html.find("<b><big>abandon</big></b>"), std::string::npos);
  EXPECT_TRUE(html.ends_with("CALD2</span></p></div>")) << html;

  // Both sounds the page links, made when the viewer asks, byte for byte.
  const std::string temp = GetPreferencePathUtf8(kPrefTemp);
  fs::create_directories(temp);
  for (const auto& [marker, name, bytes] : {std::tuple{"_K", "abandon_uk.mp3", "ID3 abandon uk"},
                                            std::tuple{"_S", "abandon_us.mp3", "ID3 abandon us sound"}}) {
    const std::string link = std::string("vrd_") + idm_test::kCode + marker + name;
    ASSERT_NE(html.find("<a href=\"../temp/" + link + "\">"), std::string::npos) << html;
    dic.MakeLinkedFile(temp + "/" + link);
    EXPECT_EQ(idm_test::ReadWholeFile(temp + "/" + link), bytes) << link;
  }
}

}  // namespace
