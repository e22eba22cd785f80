// CALD3 from its installed folder to a shown entry: detected, created by the
// built-in factory, indexed by its own MakeIndex (what the index run calls),
// found by headword, slash alternative, derived word and phrase, its page
// shown with its framed panels, thumbnail and footer, and the picture and
// sound files its page links made in the temp folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/preferences.h"
#include "dictionary/media_links.h"
#include "index/index_sink.h"
#include "readers/factory.h"
#include "readers/idm/cald3/cald3_dictionary.h"
#include "readers/idm/idm_probe.h"
#include "search/search_engine.h"
#include "tests/fixtures/cald3_title.h"
#include "tests/support/idm_search_support.h"
#include "tests/support/idm_test_support.h"
#include "tests/support/search_test_support.h"
#include "tests/support/settings_sandbox.h"

namespace {

namespace fs = std::filesystem;
using search_test::Row;

TEST(Cald3SearchTest, FromTheInstalledFolderToTheShownEntry) {
  test_support::SettingsSandbox sandbox;
  idm_test::IdmInstall install;
  const fixtures::Cald3Tree tree = fixtures::WriteCald3Title(install.root());
  std::string title;
  std::unique_ptr<search_test::SingleDictionarySearch> search;
  ASSERT_NO_FATAL_FAILURE(
      idm_test::SearchInstalledTitle<CVRIDM_CALD3>(install, tree.source, 7u, title, search));
  const uint32_t id = idm_test::kDicId;
  CVRDictionary& dic = search->dic();
  auto find = [&](const char* query, char kind) { return search->Find(query, kind); };
  // Headwords forward and backward, each slash alternative a word.
  EXPECT_EQ(find("apple", 'f'), (std::vector<Row>{{"APPLE", id, 0}}));
  EXPECT_EQ(find("bank", 'b'), (std::vector<Row>{{"BANK", id, 2}}));
  EXPECT_EQ(find("get along with", 'f'), (std::vector<Row>{{"GET ALONG WITH", id, 1}}));
  EXPECT_EQ(find("get on with", 'f'), (std::vector<Row>{{"GET ON WITH", id, 1}}));
  // A derived word forward; phrases and variants as keywords.
  EXPECT_EQ(find("appley", 'f'), (std::vector<Row>{{"APPLEY", id, 0}}));
  EXPECT_EQ(find("get on like a house on fire", 'k'),
            (std::vector<Row>{{"GET ON LIKE A HOUSE ON FIRE", id, 1}}));
  EXPECT_EQ(find("banque", 'k'), (std::vector<Row>{{"BANQUE", id, 2}}));
  // Inflection texts are no index words.
  EXPECT_TRUE(find("inf-text", 'k').empty());
  EXPECT_TRUE(find("inf-text", 'f').empty());

  // The page: head, framed panels, thumbnail, footer.
  std::string heading, html;
  dic.GetHTML(0, {}, true, 16, heading, html);
  EXPECT_EQ(heading, "apple");
  EXPECT_NE(html.find("a round fruit"), std::string::npos);
  EXPECT_NE(html.find("<div><table bordercolor=\"#008080\" cellspacing:10; border=\"1\" "
                      "rules=\"none\"><tr><td>an apple a day</td></tr></table></div><br />"),
            std::string::npos)
      << html;
  EXPECT_TRUE(html.ends_with("CALD3</span></p></div>")) << html;

  // The thumbnail the page composer makes and the sound the viewer plays.
  const std::string temp = GetPreferencePathUtf8(kPrefTemp);
  fs::create_directories(temp);
  std::vector<std::string> links;
  CollectTempMediaLinks(html, links);
  ASSERT_EQ(links.size(), 1u);
  const std::string picture = temp + "/" + fs::path(links[0]).filename().string();
  dic.MakeLinkedFile(picture);
  EXPECT_EQ(idm_test::ReadWholeFile(picture), std::string("\xFF\xD8\xFF\xE0 apple", 10));
  const std::string sound = temp + "/vrd_" + idm_test::kCode + "_Sapple_uk.mp3";
  ASSERT_NE(html.find("<a href=\"../temp/" + sound.substr(temp.size() + 1) + "\">[UK] </a>"),
            std::string::npos);
  dic.MakeLinkedFile(sound);
  EXPECT_EQ(idm_test::ReadWholeFile(sound), "ID3 apple uk");
}

}  // namespace
