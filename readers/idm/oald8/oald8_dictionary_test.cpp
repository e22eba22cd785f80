#include "readers/idm/oald8/oald8_dictionary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "index/index_sink.h"
#include "common/encoding.h"
#include "common/preferences.h"
#include "dictionary/media_links.h"
#include "tests/fixtures/oald8_title.h"
#include "tests/support/idm_render_support.h"
#include "tests/support/idm_test_support.h"
#include "tests/support/settings_sandbox.h"

namespace {

namespace fs = std::filesystem;
using idm_test::IdmInstall;
using idm_test::kCode;

constexpr char kSource[] = "/inst/oald8/oald8.data";

TEST(CVRIDM_OALD8, IndexWordsOfATitle) {
  CVRIDM_OALD8 title(10, "OALD8", kSource, kCode, 1, "");
  const struct {
    std::string title;
    std::vector<std::string> words;
  } cases[] = {
      {"apple", {"apple"}},
      {"", {""}},
      {"<h>caf&eacute; &amp; co</h>", {"café & co"}},
      {"a\tb\nc\x01", {"abc"}},  // control bytes take no part
      // The article goes at the very start only, "the " before "The ".
      {"the apple", {"apple"}},
      {"the The end", {"end"}},
      {"The apple", {"apple"}},
      {"The the apple", {"the apple"}},
      {"THE x", {"THE x"}},
      {"a the b", {"a the b"}},
      // With hs elements, a second word without them: leading blanks gone,
      // runs of blanks squeezed, trailing ones kept, no article removed.
      {"<h>run</h> <hs>verb</hs> <hs>x</hs>", {"run verb x", "run "}},
      {"<hs>only</hs>", {"only", ""}},
      {"  a  b<hs>x</hs>", {"  a  bx", "a b"}},
      {"the <hs>x</hs>rest", {"xrest", "the rest"}},
      {"a<hs>x y", {"ax y", "a"}},                 // no "</hs>": the rest is left out
      {"a<hs>x</hs >b<hs/>c", {"axbc", "a"}},      // only "</hs>" itself ends it
      {"<hs class=\"v\">x</hs>y&amp;", {"xy&", "y&"}},
      {"<HS>x</HS>y", {"xy"}},                     // names keep their case
  };
  for (const auto& c : cases) {
    std::vector<std::string> words = {"left", "over"};
    title.GetIndexWords(c.title, words);
    EXPECT_EQ(words, c.words) << c.title;
  }
  std::string headWord = "old";
  title.TitleToHeadWord("<h>caf&eacute;</h> &lt;b&gt;", headWord);
  EXPECT_EQ(headWord, "<h>café</h> <b>");
}

TEST(CVRIDM_OALD8, MediaArchiveByTheMarkerAfterTheCode) {
  CVRIDM_OALD8 title(10, "OALD8", kSource, kCode, 1, "");
  const std::string us = std::string(kSource) + "/us_pron.skn/files.skn";
  const std::string uk = std::string(kSource) + "/uk_pron.skn/files.skn";
  const std::string thumb = std::string(kSource) + "/thumb.skn/files.skn";
  // The mark of a temp media name ("vrd_" + code + mark + name) chooses the
  // archive; which names reach the reader at all is the base's to say.
  idm_test::ExpectMediaArchives(title, {
                                           {"_A", us.c_str()},
                                           {"_B", uk.c_str()},
                                           {"_I", thumb.c_str()},
                                           // None: a lower-case or unknown marker, half a marker, none.
                                           {"_a", nullptr},
                                           {"_Z", nullptr},
                                           {"_", nullptr},
                                           {"", nullptr},
                                       });
}

TEST(CVRIDM_OALD8, SkinFolderBesideTheDataFolderAndDefaults) {
  EXPECT_EQ(CVRIDM_OALD8(10, "O", "/x/oald8/oald8.data", kCode, 1, "").skinFolder,
            "/x/oald8/chrome/oald8/skin/oald8");
  EXPECT_EQ(CVRIDM_OALD8(10, "O", "oald8.data", kCode, 1, "").skinFolder, "chrome/oald8/skin/oald8");
  EXPECT_EQ(CVRIDM_OALD8(10, "O", "short", kCode, 1, "").skinFolder, "chrome/oald8/skin/oald8");

  IdmInstall install;
  fixtures::WriteOald8Title(install.root());
  auto dic = install.Make<CVRIDM_OALD8>();
  EXPECT_TRUE(dic->IsUsable());
  EXPECT_TRUE(dic->SupportsKeywordIndex());
  EXPECT_EQ(dic->GetItemCount(), fixtures::Oald8Records().size());
  EXPECT_EQ(dic->sourceFolder, dic->dataFolder);
  std::string headword;
  dic->GetUTF8HeadWord(2, headword);
  EXPECT_EQ(headword, "the Internet");  // TEXTTITLE
}

// The installed title's page: the entry, its panels in their order, sound
// links, the thumbnail after the entry, the skin image in the installed
// skin folder, the footer; and the media files its links name.
TEST(CVRIDM_OALD8, PageAndMediaOfAnInstalledTitle) {
  test_support::SettingsSandbox sandbox;
  const std::string temp = GetPreferencePathUtf8(kPrefTemp);
  fs::create_directories(temp);
  IdmInstall install;
  const fixtures::Oald8Tree tree = fixtures::WriteOald8Title(install.root());
  auto dic = install.Make<CVRIDM_OALD8>();
  ASSERT_EQ(dic->skinFolder, tree.skinFolder);

  std::string title, html;
  dic->GetHTML(0, {}, true, 16, title, html);
  EXPECT_EQ(title, "apple");
  auto at = [&](std::string_view text) { return html.find(text); };
  const size_t body = at("a round fruit");
  const size_t thumb = at("_Iapple.png");
  const size_t origin = at(">Word Origin<");
  const size_t thesaurus = at(">Thesaurus<");
  const size_t footer = at(">OALD8</span>");
  ASSERT_NE(footer, std::string::npos) << html;
  EXPECT_LT(body, thumb);
  EXPECT_LT(thumb, origin);
  EXPECT_LT(origin, thesaurus);
  EXPECT_LT(thesaurus, footer);
  EXPECT_NE(at("<span style=\"font-size: medium; font-style: italic; \">æppel</span>"), std::string::npos);
  EXPECT_NE(at("vrd_" + std::string(kCode) + "_Bapple__gb_1.mp3"), std::string::npos);
  EXPECT_NE(at("vrd_" + std::string(kCode) + "_Aapple__us_1.mp3"), std::string::npos);
  EXPECT_EQ(at("color:#FF0000"), std::string::npos) << html;
  // The skin image, as a file URL of the installed file.
  const std::string skinUrl = "file://" + tree.skinFolder + "/" + fixtures::kOald8SkinImage;
  ASSERT_NE(at("<img src=\"" + skinUrl + "\" />"), std::string::npos) << html;
  EXPECT_EQ(idm_test::ReadWholeFile(tree.skinFolder + "/" + fixtures::kOald8SkinImage),
            fixtures::Oald8SkinImageBytes());

  // Each media file a page of the title links, made byte for byte.
  // A name whose marker chooses another archive finds nothing there.
  idm_test::ExpectLinkedMediaMade(*dic, temp, fixtures::Oald8Media(),
                                  {{"/uk", "_B"}, {"/us", "_A"}, {"/thumb", "_I"}}, {"_Bapple__us_1.mp3"});
}

// Every element form of the markup is one the renderer knows: nothing of
// the fixture's entries is shown in red, in any mode.
TEST(CVRIDM_OALD8, EveryElementFormIsKnown) {
  CVRIDM_OALD8 title(10, "OALD8", kSource, kCode, 1, "");
  for (const std::string& form : fixtures::Oald8ElementForms()) {
    for (IdmMode mode : {IdmMode::kNormal, IdmMode::kPlainText, IdmMode::kIndexMarker}) {
      EXPECT_EQ(idm_test::RenderTitle(title, form, mode).find("color:#FF0000"), std::string::npos)
          << idm_test::ModeName(mode) << ": " << form;
    }
  }
}

// The keyword harvest takes id, v and pv texts as keywords and dr texts as
// derived words, never what side panels hold; the title words go forward.
TEST(CVRIDM_OALD8, HarvestAndIndexWords) {
  IdmInstall install;
  fixtures::WriteOald8Title(install.root());
  auto dic = install.Make<CVRIDM_OALD8>();
  IndexWordMap forward, keywords;
  idm_test::HeadWords(*dic, forward);
  EXPECT_EQ(idm_test::WordsOf(forward),
            (std::set<std::string>{"apple", "run", "Internet", "bloke (informal)", "bloke", "elements"}));
  forward.clear();
  idm_test::KeyWords(*dic, forward, keywords);
  EXPECT_FALSE(dic->indexMarkerMode);
  const std::set<std::string> derived = idm_test::WordsOf(forward);
  const std::set<std::string> keys = idm_test::WordsOf(keywords);
  EXPECT_TRUE(derived.contains("appley"));
  EXPECT_TRUE(derived.contains("dr-text"));
  for (const char* k : {"apple of sb's eye", "eye", "runne", "run away", "away", "id-text", "pv-text",
                        "colour"}) {
    EXPECT_TRUE(keys.contains(k)) << k;
  }
  // Not harvested: panel contents, inflections, headwords, search forms.
  for (const char* w : {"panelword", "panelderived", "runs", "ran", "running", "runn", "h-text",
                        "vt-text", "if-text"}) {
    EXPECT_FALSE(keys.contains(w) || derived.contains(w)) << w;
  }
  // The manager's index run over the same title.
  EXPECT_TRUE(MakeIndexNow(*dic, install.index()));
  EXPECT_TRUE(fs::exists(install.work() + "/ubdf"));
}

}  // namespace
