// LDOCE5 from its installed folder to a shown entry: detected, created by
// the built-in factory, indexed through its own MakeIndex (what the index run
// calls for it), found by both words of an inverted headword, a keyword and
// a derived word, its page shown with word family, word origin, picture and
// footer, and the sound and picture files its page links made in the temp
// folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/preferences.h"
#include "dictionary/media_links.h"
#include "index/index_sink.h"
#include "readers/factory.h"
#include "readers/idm/idm_probe.h"
#include "readers/idm/ldoce5/ldoce5_dictionary.h"
#include "search/search_engine.h"
#include "tests/fixtures/ldoce5_title.h"
#include "tests/support/idm_search_support.h"
#include "tests/support/idm_test_support.h"
#include "tests/support/search_test_support.h"
#include "tests/support/settings_sandbox.h"

namespace {

namespace fs = std::filesystem;
using search_test::Row;

TEST(Ldoce5SearchTest, FromTheInstalledFolderToTheShownEntry) {
  test_support::SettingsSandbox sandbox;
  idm_test::IdmInstall install;
  const fixtures::Ldoce5Tree tree = fixtures::WriteLdoce5Title(install.root());
  // The title without a headword and the entry that fails stop nothing.
  std::string title;
  std::unique_ptr<search_test::SingleDictionarySearch> search;
  ASSERT_NO_FATAL_FAILURE(
      idm_test::SearchInstalledTitle<CVRIDM_LDOCE5>(install, tree.source, 4u, title, search));
  const uint32_t id = idm_test::kDicId;
  CVRDictionary& dic = search->dic();
  auto find = [&](const char* query, char kind) { return search->Find(query, kind); };
  // Title words: both orders of an inverted name, forward and backward.
  EXPECT_EQ(find("apple", 'f'), (std::vector<Row>{{"APPLE", id, 0}}));
  EXPECT_EQ(find("darwin", 'f'), (std::vector<Row>{{"DARWIN", id, 1}}));
  EXPECT_EQ(find("charles darwin", 'f'), (std::vector<Row>{{"CHARLES DARWIN", id, 1}}));
  EXPECT_EQ(find("charles darwin", 'b'), (std::vector<Row>{{"CHARLES DARWIN", id, 1}}));
  EXPECT_EQ(find("hague", 'f'), (std::vector<Row>{{"HAGUE", id, 2}}));
  EXPECT_TRUE(find("the hague", 'f').empty());
  // A derived word forward; keywords of the keyword elements.
  EXPECT_EQ(find("appleish", 'f'), (std::vector<Row>{{"APPLEISH", id, 0}}));
  EXPECT_EQ(find("apple pie", 'k'), (std::vector<Row>{{"APPLE PIE", id, 0}}));
  EXPECT_EQ(find("run away", 'k'), (std::vector<Row>{{"RUN AWAY", id, 3}}));
  EXPECT_EQ(find("broken promise", 'k'), (std::vector<Row>{{"BROKEN PROMISE", id, 4}}));
  // Inflections and the failed entry's words are no index words.
  EXPECT_TRUE(find("apples", 'k').empty());
  EXPECT_TRUE(find("mystery tour", 'k').empty());

  // The page: entry, word family, word origin, picture, footer.
  std::string heading, html;
  dic.GetHTML(0, {}, true, 16, heading, html);
  EXPECT_EQ(heading, "apple");
  const size_t body = html.find("a hard round fruit");
  const size_t family = html.find(">Word family<");
  const size_t origin = html.find(">Word origin<");
  const size_t picture = html.find("<img src=");
  ASSERT_NE(body, std::string::npos);
  EXPECT_LT(body, family);
  EXPECT_LT(family, origin);
  EXPECT_LT(origin, picture);
  EXPECT_NE(picture, std::string::npos);
  EXPECT_TRUE(html.ends_with("LDOCE5</span></p></div>")) << html;

  // The British sound the viewer plays and the picture the page composer makes.
  const std::string temp = GetPreferencePathUtf8(kPrefTemp);
  fs::create_directories(temp);
  std::vector<std::string> links;
  CollectTempMediaLinks(html, links);
  ASSERT_EQ(links.size(), 1u);
  const std::string image = temp + "/" + fs::path(links[0]).filename().string();
  dic.MakeLinkedFile(image);
  EXPECT_EQ(idm_test::ReadWholeFile(image), std::string("\xFF\xD8\xFF\xE0 apple\xFF\xD9", 12));
  const std::string sound = temp + "/vrd_" + idm_test::kCode + "_Gapple0205.mp3";
  ASSERT_NE(html.find(sound.substr(temp.size() + 1) + "\"> [UK]</a>"), std::string::npos) << html;
  dic.MakeLinkedFile(sound);
  EXPECT_EQ(idm_test::ReadWholeFile(sound), "ID3 apple gb");
}

}  // namespace
