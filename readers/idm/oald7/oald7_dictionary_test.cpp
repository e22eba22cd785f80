#include "readers/idm/oald7/oald7_dictionary.h"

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
#include "tests/fixtures/oald7_title.h"
#include "tests/support/idm_render_support.h"
#include "tests/support/idm_test_support.h"
#include "tests/support/settings_sandbox.h"

namespace {

namespace fs = std::filesystem;
using idm_test::IdmInstall;
using idm_test::kCode;

constexpr char kSource[] = "/inst/Dic/OALD7";

TEST(CVRIDM_OALD7, IndexWordsOfATitle) {
  CVRIDM_OALD7 title(0, "OALD7", kSource, kCode, 1, "");
  const struct {
    std::string title;
    std::vector<std::string> words;
  } cases[] = {
      {"apple", {"apple"}},
      {"", {""}},
      // Parentheses: the title without the part, then with the marks dropped.
      {"colo(u)r", {"color", "colour"}},
      {"take (sth) off", {"take off", "take sth off"}},
      {"(be) able", {" able", "be able"}},
      {"a(b) (c) d", {"a(b) d", "a(b) c d"}},  // " (" anywhere before a bare "("
      {"x (y", {}},                             // never closed: no word
      {"x) (y", {}},
      {"a(b)c(d)e", {"ac(d)e", "abc(d)e"}},     // only the first pair
      {"(a), b (c)", {"(a), b", "(a), b c"}},   // the parenthesis rule alone: no list
      {"Walkman (TM)\xE2\x84\xA2, x", {"Walkman\xE2\x84\xA2, x", "Walkman TM\xE2\x84\xA2, x"}},
      // The trademark sign: the first one goes, with one blank the title then ends in.
      {"Walkman\xE2\x84\xA2", {"Walkman"}},
      {"Walkman \xE2\x84\xA2", {"Walkman"}},
      {"Post-it\xE2\x84\xA2 note", {"Post-it note"}},
      {"a\xE2\x84\xA2 b\xE2\x84\xA2", {"a b\xE2\x84\xA2"}},
      {"\xE2\x84\xA2", {""}},
      {"a  \xE2\x84\xA2", {"a "}},
      {"a\xE2\x84\xA2, b", {"a, b"}},  // the sign before the list
      // A comma list: its parts, "and" and "or" alternatives split.
      {"black, white", {"black", "white"}},
      {"bread and butter, jam or honey", {"bread", "butter", "jam", "honey"}},
      {"a,b", {"a,b"}},
      {"and, or", {"and", "or"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words = {"left", "over"};
    title.GetIndexWords(c.title, words);
    EXPECT_EQ(words, c.words) << c.title;
  }
  std::string headWord = "old";
  title.TitleToHeadWord("colo(u)r &amp;", headWord);
  EXPECT_EQ(headWord, "colo(u)r &amp;");  // shown as the title is
}

TEST(CVRIDM_OALD7, PhoneticTextToIpa) {
  const struct {
    std::string notation;
    std::string ipa;
  } cases[] = {
      {"", ""},
      {"'&pl", "ˈæpl"},
      {"%&nd", "ˌænd"},
      {"BJ", "Bə"},
      {"'&amp;pl", "ˈæpl"},
      {"&lt;b&gt;&quot;", "<b>\""},  // unescaped, not escaped again here
      {"&amp;lt;", "æltː"},
      {"&#39;", "æ#ɜ9ː"},          // no entity of the unescaping
      {"%&'3:;ADIJNOQSTUVZ", "ˌæˈɜːːɑðɪəŋɔɒʃθʊʌʒ"},
      {"abcxyz 0123456789 - BCEFGHKLMPRWXY\t\n", "abcxyz 012ɜ456789 - BCEFGHKLMPRWXY\t\n"},
      {"ˈə", "ˈə"},
      // Every character is converted, markup too (the renderer passes it
      // only the entry's text).
      {"<b>S</b>", "<b>ʃ</b>"},
      {"<span style=\"color: red;\">", "<span style=\"colorː redː\">"},
      {"<p:a>", "<pːa>"},
      // A character outside the BMP passes whole; a malformed sequence
      // becomes U+FFFD; a NUL ends the text.
      {"S\xF0\x9F\x98\x80S", "ʃ\xF0\x9F\x98\x80ʃ"},
      {"S\xC3", "ʃ\xEF\xBF\xBD"},
      {std::string("S\0T", 3), "ʃ"},
  };
  for (const auto& c : cases) {
    std::string text = c.notation;
    CVRIDM_OALD7::ConvertPhoneticText(text);
    EXPECT_EQ(text, c.ipa) << c.notation;
  }
}

// The mark of a temp media name chooses the archive (which names reach the
// title at all, the code's last occurrence included, is the base's to say).
TEST(CVRIDM_OALD7, MediaArchiveByTheMark) {
  CVRIDM_OALD7 title(0, "OALD7", kSource, kCode, 1, "");
  ASSERT_EQ(title.dataFolder, std::string(kSource) + "/data");
  const std::string us = title.dataFolder + "/pronus/files.skn";
  const std::string uk = title.dataFolder + "/pronuk/files.skn";
  const std::string thumbs = title.dataFolder + "/image_thumbs/files.skn";
  idm_test::ExpectMediaArchives(title, {
                                           {"_A", us.c_str()},
                                           {"_B", uk.c_str()},
                                           {"_I", thumbs.c_str()},
                                           // None: another title's marker, lower case, half a marker, none.
                                           {"_G", nullptr},
                                           {"_a", nullptr},
                                           {"_", nullptr},
                                           {"", nullptr},
                                       });
}

// Both installed forms: the plain one and the one with its entries in zlib
// blocks; their pages, the media their links name, and the index run.
TEST(CVRIDM_OALD7, BothInstalledFormsShowPagesAndMedia) {
  test_support::SettingsSandbox sandbox;
  const std::string temp = GetPreferencePathUtf8(kPrefTemp);
  fs::create_directories(temp);
  for (const uint32_t type : {0u, 9u}) {
    SCOPED_TRACE(type);
    IdmInstall install;
    const fixtures::Oald7Tree tree = fixtures::WriteOald7Title(install.root(), type);
    auto dic = install.Make<CVRIDM_OALD7>(type);
    ASSERT_TRUE(dic->IsUsable());
    EXPECT_EQ(dic->dataFolder, tree.dataFolder);
    EXPECT_EQ(dic->GetItemCount(), fixtures::Oald7Records().size());
    std::string headword;
    dic->GetUTF8HeadWord(0, headword);
    EXPECT_EQ(headword, "colo(u)r");

    std::string title, html;
    dic->GetHTML(0, {}, true, 16, title, html);
    EXPECT_EQ(title, "colo(u)r");
    EXPECT_NE(html.find("<big><b>colour</b></big>"), std::string::npos) << html;
    EXPECT_NE(html.find("ˈkʌlə(r)"), std::string::npos) << html;
    EXPECT_NE(html.find("<ol start=\"2\"><li><i>a paint of that colour</i></li></ol>"),
              std::string::npos);
    EXPECT_NE(html.find("vrd_" + std::string(kCode) + "_Bcolour__gb_1.mp3"), std::string::npos);
    EXPECT_NE(html.find("vrd_" + std::string(kCode) + "_Acolour__us_1.mp3"), std::string::npos);
    const size_t picture = html.find("<p><img src=\"../temp/vrd_" + std::string(kCode) + "_Icolour.png\"");
    const size_t footer = html.find(">OALD7</span>");
    ASSERT_NE(footer, std::string::npos) << html;
    EXPECT_LT(html.find("colourless"), picture);
    EXPECT_LT(picture, footer);
    EXPECT_EQ(html.find("&lt;"), std::string::npos) << html;

    // Each media file the pages link, made byte for byte.
    // A name whose marker chooses another archive finds nothing there.
    idm_test::ExpectLinkedMediaMade(*dic, temp, fixtures::Oald7Media(),
                                    {{"/pronuk", "_B"}, {"/pronus", "_A"}, {"/image_thumbs", "_I"}},
                                    {"_Acolour__gb_1.mp3"});
  }
}

// Every element form of the markup is one the renderer knows: nothing of
// the fixture's entries is shown as an escaped tag, in any mode.
TEST(CVRIDM_OALD7, EveryElementFormIsKnown) {
  CVRIDM_OALD7 title(0, "OALD7", kSource, kCode, 1, "");
  for (const std::string& form : fixtures::Oald7ElementForms()) {
    for (IdmMode mode : {IdmMode::kNormal, IdmMode::kPlainText, IdmMode::kIndexMarker}) {
      EXPECT_EQ(idm_test::RenderTitle(title, form, mode).find("&lt;"), std::string::npos)
          << idm_test::ModeName(mode) << ": " << form;
    }
  }
}

// The title words go forward; the harvest takes p:id, p:v and p:pv texts
// as keywords and p:dr texts as derived words, never the [INF] texts or
// the group-qualified elements.
TEST(CVRIDM_OALD7, HarvestAndIndexWords) {
  IdmInstall install;
  fixtures::WriteOald7Title(install.root(), 0);
  auto dic = install.Make<CVRIDM_OALD7>(0);
  IndexWordMap forward, keywords;
  idm_test::HeadWords(*dic, forward);
  EXPECT_EQ(idm_test::WordsOf(forward), (std::set<std::string>{"color", "colour", "take off", "take sth off",
                                                   " able", "be able", "Walkman", "black", "white",
                                                   "elements"}));
  forward.clear();
  idm_test::KeyWords(*dic, forward, keywords);
  EXPECT_FALSE(dic->indexMarkerMode);
  const std::set<std::string> derived = idm_test::WordsOf(forward);
  const std::set<std::string> keys = idm_test::WordsOf(keywords);
  for (const char* d : {"colourless", "walkmans", "dr-text"}) EXPECT_TRUE(derived.contains(d)) << d;
  for (const char* k : {"off colour", "lose colour", "color", "take off", "in black and white",
                        "first", "second", "v-text", "pv-text"}) {
    EXPECT_TRUE(keys.contains(k)) << k;
  }
  for (const char* w : {"h-text", "if-text", "vc-text", "vs-text", "be able to", "v_in_dr-g-text",
                        "vc_in_dr-g-text", "vs_in_dr-g-text", "vc_in_id-g-text", "vc_in_pv-g-text",
                        "vs_in_id-g-text", "vs_in_pv-g-text", "dre-text", "v-id-text"}) {
    EXPECT_FALSE(keys.contains(w) || derived.contains(w)) << w;
  }
  EXPECT_TRUE(MakeIndexNow(*dic, install.index()));
}

}  // namespace
