// OALD7, in both installed forms, from its folder to a shown entry:
// detected, created by the built-in factory, indexed by its own MakeIndex
// (as the index run has it do), found by both title words of colo(u)r, a
// keyword and a derived word, its page shown with IPA, a sound link, the
// picture and the footer, and the files its page links made in the temp
// folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/preferences.h"
#include "dictionary/media_links.h"
#include "index/index_sink.h"
#include "readers/factory.h"
#include "readers/format_probes.h"
#include "readers/idm/oald7/oald7_dictionary.h"
#include "search/search_engine.h"
#include "tests/fixtures/oald7_title.h"
#include "tests/support/idm_search_support.h"
#include "tests/support/idm_test_support.h"
#include "tests/support/search_test_support.h"
#include "tests/support/settings_sandbox.h"

namespace {

namespace fs = std::filesystem;
using search_test::Row;

TEST(Oald7SearchTest, FromTheInstalledFolderToTheShownEntry) {
  test_support::SettingsSandbox sandbox;
  const std::string temp = GetPreferencePathUtf8(kPrefTemp);
  fs::create_directories(temp);
  for (const uint32_t form : {0u, 9u}) {
    SCOPED_TRACE(form);
    idm_test::IdmInstall install;
    const fixtures::Oald7Tree tree = fixtures::WriteOald7Title(install.root(), form);
    std::string title;
    std::unique_ptr<search_test::SingleDictionarySearch> search;
    ASSERT_NO_FATAL_FAILURE(
        idm_test::SearchInstalledTitle<CVRIDM_OALD7>(install, tree.source, form, title, search));
    EXPECT_EQ(title, "Oxford ADVANCED LEARNER'S Dictionary 7th edition");
    const uint32_t id = idm_test::kDicId;
    CVRDictionary& dic = search->dic();
    auto find = [&](const char* query, char kind) { return search->Find(query, kind); };
    // Both words of colo(u)r, forward and backward.
    EXPECT_EQ(find("color", 'f'), (std::vector<Row>{{"COLOR", id, 0}}));
    EXPECT_EQ(find("colour", 'f'), (std::vector<Row>{{"COLOUR", id, 0}}));
    EXPECT_EQ(find("colour", 'b'), (std::vector<Row>{{"COLOUR", id, 0}}));
    EXPECT_EQ(find("take sth off", 'f'), (std::vector<Row>{{"TAKE STH OFF", id, 1}}));
    // A keyword of an idiom and of a phrasal verb; a derived word forward.
    EXPECT_EQ(find("off colour", 'k'), (std::vector<Row>{{"OFF COLOUR", id, 0}}));
    EXPECT_EQ(find("take off", 'k'), (std::vector<Row>{{"TAKE OFF", id, 1}}));
    EXPECT_EQ(find("colourless", 'f'), (std::vector<Row>{{"COLOURLESS", id, 0}}));
    // A title never closing its parenthesis gives no word; [INF] texts none.
    EXPECT_TRUE(find("open", 'f').empty());
    EXPECT_TRUE(find("be able to", 'k').empty());

    // The page: IPA, sounds, the picture after the body, the footer.
    std::string heading, html;
    dic.GetHTML(0, {}, true, 16, heading, html);
    EXPECT_EQ(heading, "colo(u)r");
    EXPECT_NE(html.find("ˈkʌlə(r)"), std::string::npos) << html;
    EXPECT_TRUE(html.ends_with("OALD7</span></p></div>")) << html;
    const std::string sound = "vrd_" + std::string(idm_test::kCode) + "_Bcolour__gb_1.mp3";
    ASSERT_NE(html.find("<a href=\"../temp/" + sound + "\">"), std::string::npos) << html;

    // The picture the page composer makes, and the sound the viewer plays.
    std::vector<std::string> links;
    CollectTempMediaLinks(html, links);
    ASSERT_EQ(links.size(), 1u);
    const std::string picture = temp + "/" + fs::path(links[0]).filename().string();
    EXPECT_EQ(fs::path(picture).filename(), "vrd_" + std::string(idm_test::kCode) + "_Icolour.png");
    dic.MakeLinkedFile(picture);
    EXPECT_EQ(idm_test::ReadWholeFile(picture), std::string("\x89PNG\r\n\x1a\n colour", 15));
    dic.MakeLinkedFile(temp + "/" + sound);
    EXPECT_EQ(idm_test::ReadWholeFile(temp + "/" + sound), "ID3 colour gb");
    fs::remove(picture);
    fs::remove(temp + "/" + sound);
  }
}

}  // namespace
