// LAAD2 from its installed folder to a shown entry: detected, created by the
// built-in factory, indexed by its own MakeIndex (the index run's step for
// IDM titles), found by both index words of an inverted title, a keyword
// and a derived word, its page shown with the headword's sound link after
// the pronunciation, the picture and the footer, and the files its page
// links made in the temp folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/preferences.h"
#include "dictionary/media_links.h"
#include "index/index_sink.h"
#include "readers/factory.h"
#include "readers/format_probes.h"
#include "readers/idm/laad2/laad2_dictionary.h"
#include "search/search_engine.h"
#include "tests/fixtures/laad2_title.h"
#include "tests/support/idm_search_support.h"
#include "tests/support/idm_test_support.h"
#include "tests/support/search_test_support.h"
#include "tests/support/settings_sandbox.h"

namespace {

namespace fs = std::filesystem;
using search_test::Row;

TEST(Laad2SearchTest, FromTheInstalledFolderToTheShownEntry) {
  test_support::SettingsSandbox sandbox;
  idm_test::IdmInstall install;
  const fixtures::Laad2Tree tree = fixtures::WriteLaad2Title(install.root());
  ASSERT_NE(tree.source.find("Longman Advanced American Dictionary"), std::string::npos);
  std::string title;
  std::unique_ptr<search_test::SingleDictionarySearch> search;
  ASSERT_NO_FATAL_FAILURE(
      idm_test::SearchInstalledTitle<CVRIDM_LAAD2>(install, tree.source, 5u, title, search));
  EXPECT_EQ(title, "LONGMAN Advanced American Dictionary 2nd EDITION");
  const uint32_t id = idm_test::kDicId;
  CVRDictionary& dic = search->dic();
  auto find = [&](const char* query, char kind) { return search->Find(query, kind); };
  // Both words of "Smith, Adam", forward and backward; the article of
  // "Hague, The" gives no second word.
  EXPECT_EQ(find("smith", 'f'), (std::vector<Row>{{"SMITH", id, 1}}));
  EXPECT_EQ(find("adam smith", 'f'), (std::vector<Row>{{"ADAM SMITH", id, 1}}));
  EXPECT_EQ(find("adam smith", 'b'), (std::vector<Row>{{"ADAM SMITH", id, 1}}));
  EXPECT_EQ(find("hague", 'f'), (std::vector<Row>{{"HAGUE", id, 2}}));
  EXPECT_TRUE(find("the hague", 'f').empty());
  // A keyword (a variant, a collocation, a phrasal verb) and a derived word.
  EXPECT_EQ(find("biro", 'k'), (std::vector<Row>{{"BIRO", id, 0}}));
  EXPECT_EQ(find("fountain pen", 'k'), (std::vector<Row>{{"FOUNTAIN PEN", id, 0}}));
  EXPECT_EQ(find("put up with", 'k'), (std::vector<Row>{{"PUT UP WITH", id, 4}}));
  EXPECT_EQ(find("penful", 'f'), (std::vector<Row>{{"PENFUL", id, 0}}));
  // Nothing from a comment.
  EXPECT_TRUE(find("hiddenword", 'k').empty());

  // The page: the sound link after the pronunciation, the picture after the
  // entry, the footer.
  std::string heading, html;
  dic.GetHTML(0, {}, true, 16, heading, html);
  EXPECT_EQ(heading, "pen");
  const std::string soundName = std::string("vrd_") + idm_test::kCode + "_Spen.wav";
  const size_t pron = html.find("/pEn<i>t</i>/");
  const size_t sound = html.find(soundName);
  const size_t picture = html.find("<p><img src=\"../temp/vrd_");
  ASSERT_NE(pron, std::string::npos) << html;
  ASSERT_NE(sound, std::string::npos) << html;
  ASSERT_NE(picture, std::string::npos) << html;
  EXPECT_LT(pron, sound);
  EXPECT_LT(sound, picture);
  EXPECT_TRUE(html.ends_with("LAAD2</span></p></div>")) << html;

  // The picture the page composer makes and the sound the viewer plays.
  const std::string temp = GetPreferencePathUtf8(kPrefTemp);
  fs::create_directories(temp);
  std::vector<std::string> links;
  CollectTempMediaLinks(html, links);
  ASSERT_EQ(links.size(), 1u);
  const std::string picturePath = temp + "/" + fs::path(links[0]).filename().string();
  dic.MakeLinkedFile(picturePath);
  EXPECT_EQ(idm_test::ReadWholeFile(picturePath), std::string("\xFF\xD8\xFF\xE0 pen picture", 16));
  const std::string soundPath = temp + "/" + soundName;
  dic.MakeLinkedFile(soundPath);
  EXPECT_EQ(idm_test::ReadWholeFile(soundPath), std::string("RIFF\x10\0\0\0WAVE pen", 16));
}

}  // namespace
