#include "readers/idm/laad2/laad2_dictionary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "common/preferences.h"
#include "dictionary/media_links.h"
#include "index/index_sink.h"
#include "tests/fixtures/laad2_title.h"
#include "tests/support/idm_render_support.h"
#include "tests/support/idm_test_support.h"
#include "tests/support/settings_sandbox.h"

namespace {

namespace fs = std::filesystem;
using idm_test::IdmInstall;
using idm_test::kCode;

constexpr char kSource[] = "/inst/Longman Advanced American Dictionary";

TEST(CVRIDM_LAAD2, IndexWordsAndHeadwordOfATitle) {
  CVRIDM_LAAD2 title(5, "LAAD2", kSource, kCode, 1, "");
  const struct {
    std::string title;
    std::vector<std::string> words;
    std::string headword;
  } cases[] = {
      {"pen", {"pen"}, "pen"},
      {" a  pen ", {" a  pen "}, " a  pen "},  // no ", ": the whole title, blanks and all
      {"", {""}, ""},
      // Two parts: the first, then both in reading order, unless the second
      // is the article (exactly "the" or "The").
      {"Smith, Adam", {"Smith", "Adam Smith"}, "Smith, Adam"},
      {"Hague, The", {"Hague"}, "Hague, The"},
      {"Hague, the", {"Hague"}, "Hague, the"},
      {"Hague, THE", {"Hague", "THE Hague"}, "Hague, THE"},
      {" Smith ,  Adam ", {"Smith", "Adam Smith"}, " Smith ,  Adam "},
      {"Smith,  Adam ", {"Smith", "Adam Smith"}, "Smith,  Adam "},
      // Any other number of parts: the whole title.
      {"a, b, c", {"a, b, c"}, "a, b, c"},
      {"pen, ", {"pen, "}, "pen, "},
      {", pen", {", pen"}, ", pen"},
      {"Smith,Adam", {"Smith,Adam"}, "Smith,Adam"},
      // Numeric references decoded in both; named ones only in the headword.
      {"caf&#233;, d&#xE9;j&#x00e0;", {"café", "déjà café"}, "café, déjà"},
      {"AT&amp;T &lt;x&gt; &quot;q&quot;", {"AT&amp;T &lt;x&gt; &quot;q&quot;"}, "AT&T <x> \"q\""},
      {"&amp;lt;", {"&amp;lt;"}, "&lt;"},  // decoded once
      {"&#38;amp;", {"&amp;"}, "&"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words = {"left", "over"};
    title.GetIndexWords(c.title, words);
    EXPECT_EQ(words, c.words) << c.title;
    std::string headword = "IDM: error";
    title.TitleToHeadWord(c.title, headword);
    EXPECT_EQ(headword, c.headword) << c.title;
  }
}

TEST(CVRIDM_LAAD2, MediaArchiveByTheMark) {
  CVRIDM_LAAD2 title(5, "LAAD2", kSource, kCode, 1, "");
  EXPECT_EQ(title.dataFolder, std::string(kSource) + "/data");
  const std::string sound = std::string(kSource) + "/data/sound.skn/files.skn";
  const std::string picture = std::string(kSource) + "/data/pic.skn/files.skn";
  // The mark of a temp media name chooses the archive (which names reach the
  // title at all, the code's last occurrence included, is the base's to say).
  idm_test::ExpectMediaArchives(title, {
                                           {"_S", sound.c_str()},
                                           {"_I", picture.c_str()},
                                           // None: a lower-case or another title's marker, half a marker, none.
                                           {"_s", nullptr},
                                           {"_A", nullptr},
                                           {"_", nullptr},
                                           {"", nullptr},
                                       });
}

// The installed title's page: the sound link right after the
// pronunciation, the picture after the entry, the footer; and the media
// files its links name, byte for byte.
TEST(CVRIDM_LAAD2, PageAndMediaOfAnInstalledTitle) {
  test_support::SettingsSandbox sandbox;
  const std::string temp = GetPreferencePathUtf8(kPrefTemp);
  fs::create_directories(temp);
  IdmInstall install;
  fixtures::WriteLaad2Title(install.root());
  auto dic = install.Make<CVRIDM_LAAD2>(5);
  ASSERT_TRUE(dic->IsUsable());
  EXPECT_TRUE(dic->SupportsKeywordIndex());
  EXPECT_EQ(dic->GetItemCount(), fixtures::Laad2Records().size());

  std::string title, html;
  dic->GetHTML(0, {}, true, 16, title, html);
  EXPECT_EQ(title, "pen");
  const std::string link = std::string("<!-- VR_SUPPORTED_SOUND --><a href=\"../temp/vrd_") + kCode + "_Spen.wav\">";
  auto at = [&](std::string_view text) { return html.find(text); };
  ASSERT_NE(at(link), std::string::npos) << html;
  EXPECT_LT(at("pEn<i>t</i>"), at(link));
  EXPECT_LT(at(link), at("an instrument for writing"));
  const size_t picture = at(std::string("<p><img src=\"../temp/vrd_") + kCode + "_Ipen.jpg\"");
  ASSERT_NE(picture, std::string::npos) << html;
  EXPECT_LT(at("penful"), picture);
  EXPECT_TRUE(html.ends_with("LAAD2</span></p></div>")) << html;
  EXPECT_EQ(at("color:#FF0000"), std::string::npos) << html;
  EXPECT_EQ(at("hiddenword"), std::string::npos);
  EXPECT_EQ(at("<HWD"), std::string::npos);

  // Plain text: no sound, no picture.
  std::string plain;
  dic->plainTextMode = true;
  dic->GetHTML(0, {}, false, 16, title, plain);
  dic->plainTextMode = false;
  EXPECT_EQ(plain.find("../temp/"), std::string::npos);

  // A name whose marker chooses the other archive finds nothing there.
  idm_test::ExpectLinkedMediaMade(*dic, temp, fixtures::Laad2Media(),
                                  {{"/sound", "_S"}, {"/pic", "_I"}}, {"_Spen.jpg"});
}

// Every element form of the markup is one the renderer knows: nothing of
// the fixture's entries is shown in red, in any mode.
TEST(CVRIDM_LAAD2, EveryElementFormIsKnown) {
  CVRIDM_LAAD2 title(5, "LAAD2", kSource, kCode, 1, "");
  for (const std::string& form : fixtures::Laad2ElementForms()) {
    for (IdmMode mode : {IdmMode::kNormal, IdmMode::kPlainText, IdmMode::kIndexMarker}) {
      const std::string html = idm_test::RenderTitle(title, "<body>" + form, mode);
      EXPECT_EQ(html.find("color:#FF0000; font-weight:bold"), std::string::npos)
          << idm_test::ModeName(mode) << ": " << form;
    }
  }
}

// Title words go forward; the keyword harvest takes LEXVAR, PROPFORM, COLLO,
// LEXUNIT and PHRVBHWD texts as keywords and DERIV texts as derived words,
// nothing from inside a COMMENT and nothing between [INF] marks.
TEST(CVRIDM_LAAD2, HarvestAndIndexWords) {
  IdmInstall install;
  fixtures::WriteLaad2Title(install.root());
  auto dic = install.Make<CVRIDM_LAAD2>(5);
  IndexWordMap forward, keywords;
  idm_test::HeadWords(*dic, forward);
  EXPECT_EQ(idm_test::WordsOf(forward), (std::set<std::string>{"pen", "Smith", "Adam Smith", "Hague",
                                                   "café &amp; bar", "put", "elements"}));
  forward.clear();
  idm_test::KeyWords(*dic, forward, keywords);
  EXPECT_FALSE(dic->indexMarkerMode);
  const std::set<std::string> derived = idm_test::WordsOf(forward);
  const std::set<std::string> keys = idm_test::WordsOf(keywords);
  EXPECT_EQ(derived, (std::set<std::string>{"penful", "DERIV-text"}));
  for (const char* k : {"fountain pen", "biro", "put up with", "put somebody up", "put-down",
                        "LEXVAR-text", "PROPFORM-text", "COLLO-text", "LEXUNIT-text", "phrasal up"}) {
    EXPECT_TRUE(keys.contains(k)) << k;
  }
  // Not harvested: comments, headwords and full forms (the [INF] marks),
  // inflections, examples' other words.
  for (const char* w : {"hiddenword", "COMMENT-text", "FULLFORM-text", "pens", "PLURALFORM-text",
                        "COLLOINEXA-text", "PROPFORMPREP-text"}) {
    EXPECT_FALSE(keys.contains(w) || derived.contains(w)) << w;
  }
  EXPECT_FALSE(keys.contains("pen") && keywords[u"pen"].size() > 1);  // only from "fountain pen"
  EXPECT_TRUE(MakeIndexNow(*dic, install.index()));
  EXPECT_TRUE(fs::exists(install.work() + "/ubdf"));
}

}  // namespace
