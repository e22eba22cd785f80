#include "readers/idm/ldoce5/ldoce5_dictionary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/preferences.h"
#include "dictionary/media_links.h"
#include "index/index_sink.h"
#include "readers/idm/ldoce5/ldoce5_renderer.h"
#include "tests/fixtures/ldoce5_title.h"
#include "tests/support/idm_render_support.h"
#include "tests/support/idm_test_support.h"
#include "tests/support/settings_sandbox.h"

namespace {

namespace fs = std::filesystem;
using idm_test::IdmInstall;
using idm_test::kCode;

constexpr char kSource[] = "/inst/LDOCE5";

TEST(CVRIDM_LDOCE5, IndexWordsOfATitle) {
  CVRIDM_LDOCE5 title(4, "LDOCE5", kSource, kCode, 1, "");
  const struct {
    std::string title;
    std::vector<std::string> words;
  } cases[] = {
      {"<hwd>apple</hwd>", {"apple"}},
      {"x<hwd>apple pie</hwd>y<hwd>second</hwd>", {"apple pie"}},
      {"<hwd></hwd>", {""}},
      // An inverted name: both orders; the article adds nothing.
      {"<hwd>Darwin, Charles</hwd>", {"Darwin", "Charles Darwin"}},
      {"<hwd>Hague, the</hwd>", {"Hague"}},
      {"<hwd>Hague, The</hwd>", {"Hague"}},
      {"<hwd>Hague, THE</hwd>", {"Hague", "THE Hague"}},
      {"<hwd>  a  ,   b </hwd>", {"a", "b a"}},  // parts are trimmed at ", "
      // Three parts, or one (a trailing or leading ", "): the whole text.
      {"<hwd>a, b, c</hwd>", {"a, b, c"}},
      {"<hwd>a, </hwd>", {"a, "}},
      {"<hwd>, b</hwd>", {", b"}},
      {"<hwd>a,b</hwd>", {"a,b"}},
      // The four entities, before the split; other references stay.
      {"<hwd>AT&amp;T, &quot;x&quot;</hwd>", {"AT&T", "\"x\" AT&T"}},
      {"<hwd>&lt;b&gt; &eacute;</hwd>", {"<b> &eacute;"}},
      {"<hwd>a</HWD></hwd>", {"a</HWD>"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words = {"left", "over"};
    title.GetIndexWords(c.title, words);
    EXPECT_EQ(words, c.words) << c.title;
  }
  // Without a headword pair: the integer 3, the list emptied.
  for (const char* bad : {"apple", "<HWD>apple</HWD>", "<hwd>apple", "</hwd><hwd>", "<hwd >a</hwd>"}) {
    std::vector<std::string> words = {"left"};
    try {
      title.GetIndexWords(bad, words);
      ADD_FAILURE() << bad;
    } catch (int code) {
      EXPECT_EQ(code, kLdoce5NoHeadword) << bad;
    }
    EXPECT_TRUE(words.empty()) << bad;
  }
  std::string headWord = "old";
  title.TitleToHeadWord("<hwd>caf&eacute; &amp; &lt;b&gt;</hwd>", headWord);
  EXPECT_EQ(headWord, "<hwd>caf&eacute; & <b></hwd>");
}

TEST(CVRIDM_LDOCE5, MediaArchiveByTheMark) {
  CVRIDM_LDOCE5 title(4, "LDOCE5", kSource, kCode, 1, "");
  const std::string data = std::string(kSource) + "/ldoce5.data";
  EXPECT_EQ(title.dataFolder, data);
  // The mark of a temp media name chooses the archive (which names reach the
  // title at all is the base's to say).
  const struct {
    const char* mark;
    std::string archive;  // empty: none
  } cases[] = {
      {"_G", data + "/gb_hwd_pron.skn/files.skn"},
      {"_U", data + "/us_hwd_pron.skn/files.skn"},
      {"_E", data + "/exa_pron.skn/files.skn"},
      {"_S", data + "/sfx.skn/files.skn"},
      {"_I", data + "/picture.skn/files.skn"},
      // None: another title's mark, a lower-case one, half a mark, none.
      {"_A", ""},
      {"_g", ""},
      {"_", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string archive;
    EXPECT_EQ(title.GetMediaArchive(c.mark, archive), !c.archive.empty()) << c.mark;
    EXPECT_EQ(archive, c.archive) << c.mark;
  }
}

// The side archives wait for the first entry that needs them; a missing one
// leaves the entries without that section.
TEST(CVRIDM_LDOCE5, SideArchivesReadOnFirstUse) {
  IdmInstall install;
  fixtures::WriteLdoce5Title(install.root());
  auto dic = install.Make<CVRIDM_LDOCE5>(4);
  EXPECT_TRUE(dic->IsUsable());
  EXPECT_EQ(dic->GetItemCount(), fixtures::Ldoce5Records().size());
  EXPECT_FALSE(dic->wordFamilyContent.loaded());
  EXPECT_FALSE(dic->etymologyContent.loaded());
  std::string title, html;
  dic->GetHTML(1, {}, false, 16, title, html);  // no references
  EXPECT_EQ(title, "Darwin, Charles");
  EXPECT_FALSE(dic->wordFamilyContent.loaded());
  dic->GetHTML(0, {}, false, 16, title, html);
  EXPECT_TRUE(dic->wordFamilyContent.loaded());
  EXPECT_TRUE(dic->etymologyContent.loaded());
  std::string families;
  for (const std::string& f : fixtures::Ldoce5WordFamilies()) families += f;
  EXPECT_EQ(dic->wordFamilyContent.content(), families);

  IdmInstall bare;
  fixtures::WriteLdoce5Title(bare.root(), {.sideArchives = false});
  auto without = bare.Make<CVRIDM_LDOCE5>(4);
  html.clear();
  without->GetHTML(0, {}, false, 16, title, html);
  EXPECT_NE(html.find("a hard round fruit"), std::string::npos);
  EXPECT_EQ(html.find("Word family"), std::string::npos);
  EXPECT_EQ(html.find("Word origin"), std::string::npos);
  EXPECT_NE(html.find("_Iapple.jpg"), std::string::npos);
}

// The installed title's page: the entry, its word family and word origin,
// its picture, the footer; and the media files its links name, made byte
// for byte.
TEST(CVRIDM_LDOCE5, PageAndMediaOfAnInstalledTitle) {
  test_support::SettingsSandbox sandbox;
  const std::string temp = GetPreferencePathUtf8(kPrefTemp);
  fs::create_directories(temp);
  IdmInstall install;
  fixtures::WriteLdoce5Title(install.root());
  auto dic = install.Make<CVRIDM_LDOCE5>(4);

  std::string title, html;
  dic->GetHTML(0, {}, true, 16, title, html);
  EXPECT_EQ(title, "apple");
  auto at = [&](std::string_view text) { return html.find(text); };
  const size_t body = at("a hard round fruit");
  const size_t family = at(">Word family<");
  const size_t origin = at(">Word origin<");
  const size_t picture = at("<p><img src=\"../temp/vrd_" + std::string(kCode) + "_Iapple.jpg\"");
  const size_t footer = at(">LDOCE5</span>");
  ASSERT_NE(footer, std::string::npos) << html;
  EXPECT_LT(body, family);
  EXPECT_LT(family, origin);
  EXPECT_LT(origin, picture);
  EXPECT_LT(picture, footer);
  EXPECT_NE(at("<ol start=\"1\"><li>"), std::string::npos);
  EXPECT_NE(at("\xC2\xB7<font color=\"#0000FF\">appleish</font>"), std::string::npos);
  EXPECT_NE(at("<i><font color=\"#008000\">\xC3\xA6ppel</font></i>"), std::string::npos);
  EXPECT_NE(at("> [UK]</a>"), std::string::npos);
  EXPECT_NE(at("> [US]</a>"), std::string::npos);
  EXPECT_EQ(at("#FF0000"), std::string::npos) << html;

  // A marker that chooses another archive finds nothing there.
  idm_test::ExpectLinkedMediaMade(
      *dic, temp, fixtures::Ldoce5Media(),
      {{"/gb", "_G"}, {"/us", "_U"}, {"/exa", "_E"}, {"/sfx", "_S"}, {"/picture", "_I"}}, {"_Uapple0205.mp3"});
}

// Every element form of the markup is one the renderer knows: nothing of
// the fixture's entries is shown in red, in any mode.
TEST(CVRIDM_LDOCE5, EveryElementFormIsKnown) {
  CVRIDM_LDOCE5 title(4, "LDOCE5", kSource, kCode, 1, "");
  for (const std::string& form : fixtures::Ldoce5ElementForms()) {
    for (IdmMode mode : {IdmMode::kNormal, IdmMode::kPlainText, IdmMode::kIndexMarker}) {
      const std::string html = idm_test::RenderTitle(title, "<Head>" + form, mode);
      EXPECT_EQ(html.find("#FF0000"), std::string::npos) << idm_test::ModeName(mode) << ": " << form;
      EXPECT_EQ(html.find("[SND?]"), std::string::npos) << form;
    }
  }
}

// The harvest: keywords of the six keyword elements, derived words of BASE
// in DERIV, the title words forward; a title without hwd and an entry with
// an unknown reference stop nothing, and the integers stay inside.
TEST(CVRIDM_LDOCE5, HarvestAndIndexWords) {
  IdmInstall install;
  fixtures::WriteLdoce5Title(install.root());
  auto dic = install.Make<CVRIDM_LDOCE5>(4);
  IndexWordMap forward, keywords;
  idm_test::HeadWords(*dic, forward);
  EXPECT_EQ(idm_test::WordsOf(forward), (std::set<std::string>{"apple", "Darwin", "Charles Darwin", "Hague", "run",
                                                   "mystery", "elements"}));
  forward.clear();
  idm_test::KeyWords(*dic, forward, keywords);
  EXPECT_FALSE(dic->indexMarkerMode);
  const std::set<std::string> derived = idm_test::WordsOf(forward);
  const std::set<std::string> keys = idm_test::WordsOf(keywords);
  for (const char* d : {"appleish", "derived"}) EXPECT_TRUE(derived.contains(d)) << d;
  for (const char* k : {"apple pie", "run for it", "run away", "broken promise", "LEXVAR-text",
                        "LEXUNIT-text", "PROPFORMPREP-text", "PROPFORM-text", "COLLO-text", "phrasal verb"}) {
    EXPECT_TRUE(keys.contains(k)) << k;
  }
  // Not harvested: inflections, headwords, the failed entry, bases outside DERIV.
  for (const char* w : {"apples", "runs", "base", "mystery tour", "inflx", "deriveds"}) {
    EXPECT_FALSE(keys.contains(w) || derived.contains(w)) << w;
  }
  // The failed entry leaves nothing of itself on a page.
  std::string title, html = "page|";
  dic->GetHTML(5, {}, false, 16, title, html);
  EXPECT_EQ(html, "page|");
  EXPECT_EQ(title, "mystery");
  EXPECT_TRUE(MakeIndexNow(*dic, install.index()));
  EXPECT_TRUE(fs::exists(install.work() + "/ubdf"));
}

}  // namespace
