// OALD8 from its installed folder to a shown entry: detected, created by the
// built-in factory, indexed by its own MakeIndex, found by headword,
// derived word and keyword, its page shown with its panels and footer, and
// the sound and thumbnail files its page links made in the temp folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/preferences.h"
#include "dictionary/dictionary_registry.h"
#include "dictionary/media_links.h"
#include "index/index_sink.h"
#include "readers/factory.h"
#include "readers/format_probes.h"
#include "readers/idm/oald8/oald8_dictionary.h"
#include "search/search_engine.h"
#include "tests/fixtures/oald8_title.h"
#include "tests/support/idm_search_support.h"
#include "tests/support/idm_test_support.h"
#include "tests/support/search_test_support.h"
#include "tests/support/settings_sandbox.h"

namespace {

namespace fs = std::filesystem;
using search_test::Row;
using search_test::Rows;
using search_test::W;

TEST(Oald8SearchTest, FromTheInstalledFolderToTheShownEntry) {
  test_support::SettingsSandbox sandbox;
  idm_test::IdmInstall install;
  const fixtures::Oald8Tree tree = fixtures::WriteOald8Title(install.root());
  std::string title;
  std::unique_ptr<search_test::SingleDictionarySearch> search;
  ASSERT_NO_FATAL_FAILURE(
      idm_test::SearchInstalledTitle<CVRIDM_OALD8>(install, tree.source, 10u, title, search));
  const uint32_t id = idm_test::kDicId;
  CVRDictionary& dic = search->dic();
  auto find = [&](const char* query, char kind) { return search->Find(query, kind); };
  // Title words, forward and backward (hits carry the index key).
  EXPECT_EQ(find("apple", 'f'), (std::vector<Row>{{"APPLE", id, 0}}));
  EXPECT_EQ(find("internet", 'f'), (std::vector<Row>{{"INTERNET", id, 2}}));
  EXPECT_EQ(find("bloke", 'b'), (std::vector<Row>{{"BLOKE", id, 3}}));
  // A derived word forward; idioms, variants and phrasal verbs as keywords.
  EXPECT_EQ(find("appley", 'f'), (std::vector<Row>{{"APPLEY", id, 0}}));
  EXPECT_EQ(find("eye", 'k'), (std::vector<Row>{{"EYE", id, 0}}));
  EXPECT_EQ(find("runne", 'k'), (std::vector<Row>{{"RUNNE", id, 1}}));
  EXPECT_EQ(find("run away", 'k'), (std::vector<Row>{{"RUN AWAY", id, 1}}));
  // Panel contents and inflections are no index words.
  EXPECT_TRUE(find("panelword", 'k').empty());
  EXPECT_TRUE(find("panelderived", 'f').empty());
  EXPECT_TRUE(find("ran", 'k').empty());

  // The page: entry, thumbnail and panels after it, footer.
  std::string heading, html;
  dic.GetHTML(0, {}, true, 16, heading, html);
  EXPECT_EQ(heading, "apple");
  EXPECT_NE(html.find("a round fruit"), std::string::npos);
  EXPECT_NE(html.find(">Word Origin<"), std::string::npos);
  EXPECT_TRUE(html.ends_with("OALD8</span></p></div>")) << html;

  // The sound the viewer plays and the thumbnail the page composer makes.
  const std::string temp = GetPreferencePathUtf8(kPrefTemp);
  fs::create_directories(temp);
  std::vector<std::string> links;
  CollectTempMediaLinks(html, links);
  ASSERT_EQ(links.size(), 1u);
  const std::string picture = temp + "/" + fs::path(links[0]).filename().string();
  dic.MakeLinkedFile(picture);
  EXPECT_EQ(idm_test::ReadWholeFile(picture), std::string("\x89PNG\r\n\x1a\n apple", 14));
  const std::string sound = temp + "/vrd_" + idm_test::kCode + "_Bapple__gb_1.mp3";
  ASSERT_NE(html.find(sound.substr(temp.size() + 1)), std::string::npos);
  dic.MakeLinkedFile(sound);
  EXPECT_EQ(idm_test::ReadWholeFile(sound), "ID3 apple gb");
}

}  // namespace
