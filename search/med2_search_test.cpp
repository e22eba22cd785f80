// MED2 from its installed folder to a shown entry: detected, created by the
// built-in factory, indexed by its own MakeIndex (the index run's step for
// "idm"), found by headword, derived word and keyword, its page shown with
// its footer, and the pronunciation its page links made in the temp folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/preferences.h"
#include "dictionary/media_links.h"
#include "index/index_sink.h"
#include "readers/factory.h"
#include "readers/format_probes.h"
#include "readers/idm/med2/med2_dictionary.h"
#include "search/search_engine.h"
#include "tests/fixtures/med2_title.h"
#include "tests/support/idm_search_support.h"
#include "tests/support/idm_test_support.h"
#include "tests/support/search_test_support.h"
#include "tests/support/settings_sandbox.h"

namespace {

namespace fs = std::filesystem;
using search_test::Row;

TEST(Med2SearchTest, FromTheInstalledFolderToTheShownEntry) {
  test_support::SettingsSandbox sandbox;
  idm_test::IdmInstall install;
  const fixtures::Med2Tree tree = fixtures::WriteMed2Title(install.root());
  std::string title;
  std::unique_ptr<search_test::SingleDictionarySearch> search;
  ASSERT_NO_FATAL_FAILURE(
      idm_test::SearchInstalledTitle<CVRIDM_MED2>(install, tree.source, 8u, title, search));
  const uint32_t id = idm_test::kDicId;
  CVRDictionary& dic = search->dic();
  auto find = [&](const char* query, char kind) { return search->Find(query, kind); };
  // Headwords forward and backward (hits carry the index key).
  EXPECT_EQ(find("abandon", 'f'), (std::vector<Row>{{"ABANDON", id, 0}}));
  EXPECT_EQ(find("hague", 'f'), (std::vector<Row>{{"HAGUE", id, 1}}));
  EXPECT_EQ(find("h2o", 'b'), (std::vector<Row>{{"H2O", id, 2}}));
  // A run-on's derived word forward; phrasal verbs, sense entries and
  // patterns as keywords.
  EXPECT_EQ(find("abandonment", 'f'), (std::vector<Row>{{"ABANDONMENT", id, 0}}));
  EXPECT_EQ(find("abandon ship", 'k'), (std::vector<Row>{{"ABANDON SHIP", id, 0}}));
  EXPECT_EQ(find("gay abandon", 'k'), (std::vector<Row>{{"GAY ABANDON", id, 0}}));
  EXPECT_EQ(find("abandon yourself to", 'k'), (std::vector<Row>{{"ABANDON YOURSELF TO", id, 0}}));
  // Skipped elements and glosses are no index words.
  EXPECT_TRUE(find("thesaurus", 'k').empty());
  EXPECT_TRUE(find("the hague", 'f').empty());

  // The page: the entry, its sounds, the footer.
  std::string heading, html;
  dic.GetHTML(0, {}, true, 16, heading, html);
  EXPECT_EQ(heading, "abandon");
  EXPECT_NE(html.find("<big><b>abandon</b></big>"), std::string::npos);
  EXPECT_NE(html.find(" PHRASAL VERB(S) "), std::string::npos);
  EXPECT_TRUE(html.ends_with("MED2</span></p></div>")) << html;

  // The British sound the viewer plays: the page links it, the dictionary
  // makes it when asked.
  const std::string temp = GetPreferencePathUtf8(kPrefTemp);
  fs::create_directories(temp);
  const std::string link = std::string("vrd_") + idm_test::kCode + "_Sabandon_uk.mp3";
  ASSERT_NE(html.find("<a href=\"../temp/" + link + "\">[UK]</a>"), std::string::npos) << html;
  dic.MakeLinkedFile(temp + "/" + link);
  EXPECT_EQ(idm_test::ReadWholeFile(temp + "/" + link), "ID3 abandon uk");
}

}  // namespace
