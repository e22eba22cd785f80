#include "readers/idm/olt1/olt1_dictionary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/preferences.h"
#include "index/index_sink.h"
#include "readers/idm/olt1/olt1_renderer.h"
#include "tests/fixtures/olt1_title.h"
#include "tests/support/idm_render_support.h"
#include "tests/support/idm_test_support.h"
#include "tests/support/linked_file_table.h"
#include "tests/support/settings_sandbox.h"

namespace {

namespace fs = std::filesystem;
using idm_test::IdmInstall;
using idm_test::kCode;

constexpr char kSource[] = "/inst/Dic/Oxford Learner's Thesaurus";

TEST(CVRIDM_OLT1, IndexWordsOfATitle) {
  CVRIDM_OLT1 title(1, "OLT1", kSource, kCode, 1, "");
  const struct {
    std::string title;
    std::vector<std::string> words;
    bool throws;
  } cases[] = {
      {"<h>abandon</h><hm>1</hm>", {"abandon"}, false},
      {"<h>a &amp; <i>b</h>", {"a &amp; <i>b"}, false},  // markup inside is kept
      {"</h><h>a</h><h>b</h>", {"a"}, false},         // the first pair
      // Every "sb/sth", then the first "sth" and the first "sb", wherever
      // they stand; blanks squeezed, one at the end dropped, leading kept.
      {"<h>ask sb/sth about sth</h>", {"ask about"}, false},
      {"<h>give sb sth sb sth</h>", {"give sb sth"}, false},
      {"<h>sb/sthsb/sth x</h>", {" x"}, false},
      {"<h>ssb/sthb/sth x</h>", {" x"}, false},  // removals that make a new one
      {"<h>sthenic absbent</h>", {"enic abent"}, false},
      {"<h>  lead  sth</h>", {" lead"}, false},
      {"<h>a   b  </h>", {"a b"}, false},
      // "in favour (of": two fixed words, whatever follows.
      {"<h>in favour (of sb/sth)</h>", {"in favour", "in favour of"}, false},
      {"<h>in favour (of x/y)</h>", {"in favour", "in favour of"}, false},
      {"<h>be in favour (of)</h>", {"be in favour (of)"}, false},
      // The first "/" gives two words.
      {"<h>black/white</h>", {"black", "white"}, false},
      {"<h>take a/the lead</h>", {"take a", "take the lead"}, false},
      {"<h>a/b/c</h>", {"a", "b/c"}, false},
      // Nothing left: no word.
      {"<h>sb/sth</h>", {}, false},
      {"<h> sb </h>", {}, false},
      {"<h></h>", {}, false},
      // No headword: the integer 3.
      {"", {}, true},
      {"abandon", {}, true},
      {"<h>a", {}, true},
      {"</h>a<h>b", {}, true},
      {"<H>a</H>", {}, true},
      {"<h >a</h>", {}, true},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words = {"left", "over"};
    int thrown = 0;
    try {
      title.GetIndexWords(c.title, words);
    } catch (int code) {
      thrown = code;
    }
    EXPECT_EQ(thrown, c.throws ? kOlt1NoHeadword : 0) << c.title;
    EXPECT_EQ(words, c.words) << c.title;
  }
}

TEST(CVRIDM_OLT1, HeadwordOfATitle) {
  CVRIDM_OLT1 title(1, "OLT1", kSource, kCode, 1, "");
  const std::pair<const char*, const char*> cases[] = {
      {"<h>abandon</h>", "abandon"},
      {"<h>bank</h><hm>1</hm>", "bank 1"},
      {"<h>bank</h><hm id=\"2\">2</hm>", "bank 2"},
      {"<h>abandon</h><z_p>verb</z_p>", "abandon (verb)"},
      {"<h>a</h><z_p> verb</z_p>", "a (verb)"},
      {"<h>a</h><z_p>", "a"},                            // nothing after it
      {"<h>a</h><z_p>v", "a (v"},                        // no closing tag, no ")"
      {"<h>a</h><z_p><i>x</i></z_p>", "a (<i>x)"},      // the tag after it becomes text
      {"<h>a</h><z_pos>x</z_pos>", "a (x)"},             // every tag that begins so
      {"<h>a &amp; b&#233;</h>", "a &amp; b&#233;"},
      {"plain", "plain"},
      {"", ""},
  };
  for (const auto& [t, expected] : cases) {
    std::string headword = idm_test::kHeadwordError;
    title.TitleToHeadWord(t, headword);
    EXPECT_EQ(headword, expected) << t;
  }
}

// The mark of a temp media name chooses the archive: "_S" the sounds of the
// data folder, no other.
TEST(CVRIDM_OLT1, SoundArchiveByTheMark) {
  CVRIDM_OLT1 title(1, "OLT1", kSource, kCode, 1, "");
  EXPECT_EQ(title.dataFolder, std::string(kSource) + "/olt1.data");
  const std::string sounds = std::string(kSource) + "/olt1.data/sound.skn/files.skn";
  const struct {
    const char* mark;
    bool found;
  } cases[] = {
      {"_S", true}, {"_K", false}, {"_s", false}, {"S_", false}, {"_", false}, {"", false},
  };
  for (const auto& c : cases) {
    std::string archive = "untouched";
    EXPECT_EQ(title.GetMediaArchive(c.mark, archive), c.found) << c.mark;
    EXPECT_EQ(archive, c.found ? sounds : "untouched") << c.mark;
  }
}

// The fixture's tag forms hold a tag for every row of the renderer's table,
// and no tag of the fixture's entries is shown as text, in any mode.
TEST(CVRIDM_OLT1, TagFormsUseEveryRowAndAreKnown) {
  std::string forms;
  for (const std::string& f : fixtures::Olt1TagForms()) forms += f;
  forms += "</body></html>";  // the fixture's entries end so
  idm_test::ExpectFormsForEveryRow(Olt1RuleRows(), forms);
  CVRIDM_OLT1 title(1, "OLT1", kSource, kCode, 1, "");
  for (const fixtures::IdmTitledEntry& e : fixtures::Olt1Entries()) {
    for (IdmMode mode : {IdmMode::kNormal, IdmMode::kPlainText, IdmMode::kIndexMarker}) {
      EXPECT_EQ(idm_test::RenderTitle(title, e.content, mode).find("&lt;"), std::string::npos)
          << idm_test::ModeName(mode) << ": " << e.content;
    }
  }
}

// Percent-decodes a file URL's path.
std::string PathOfFileUrl(std::string url) {
  EXPECT_TRUE(url.starts_with("file://")) << url;
  std::string path;
  for (size_t i = 7; i < url.size(); ++i) {
    if (url[i] == '%' && i + 2 < url.size()) {
      path.push_back(static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      path.push_back(url[i]);
    }
  }
  return path;
}

// The installed title: headwords, the page with its footer, the picture of
// the installed skin folder, and the sounds made byte for byte.
TEST(CVRIDM_OLT1, PagePictureAndSoundsOfAnInstalledTitle) {
  test_support::SettingsSandbox sandbox;
  const std::string temp = GetPreferencePathUtf8(kPrefTemp);
  fs::create_directories(temp);
  IdmInstall install;
  const fixtures::Olt1Tree tree = fixtures::WriteOlt1Title(install.root());
  auto dic = install.Make<CVRIDM_OLT1>(1);
  ASSERT_TRUE(dic->IsUsable());
  ASSERT_EQ(dic->GetItemCount(), fixtures::Olt1Entries().size());
  const char* const headwords[] = {"abandon 1", "in favour (of sb/sth)", "ask sb/sth a question",
                                   "no headword", "tags"};
  for (uint32_t n = 0; n < std::size(headwords); ++n) {
    std::string headword;
    dic->GetUTF8HeadWord(n, headword);
    EXPECT_EQ(headword, headwords[n]) << n;
  }
  std::string title, html = "before|";
  dic->GetHTML(0, {}, true, 16, title, html);
  EXPECT_EQ(title, "abandon 1");
  ASSERT_TRUE(html.starts_with("before|<font size=\"+1\"><b>abandon</b></font><sup>1</sup> <b><i>verb"))
      << html;
  EXPECT_EQ(html.find("abandons"), std::string::npos);  // inflections are not shown
  EXPECT_NE(html.find("<div><font color=\"#0000FF\"><b>leave</font></b> <br />to go away"),
            std::string::npos) << html;
  EXPECT_NE(html.find("aˈban"), std::string::npos) << html;
  EXPECT_TRUE(html.ends_with(">Oxford Learner's THESAURUS</span></p></div>")) << html;
  // The picture names the generated skin file.
  const size_t src = html.find("<img src=\"");
  ASSERT_NE(src, std::string::npos) << html;
  const size_t begin = src + 10;
  const std::string path = PathOfFileUrl(html.substr(begin, html.find('"', begin) - begin));
  EXPECT_EQ(path, tree.infoPicture);
  EXPECT_EQ(idm_test::ReadWholeFile(path), fixtures::Olt1InfoPictureBytes());

  idm_test::ExpectLinkedMediaMade(*dic, temp, fixtures::Olt1Sounds(), {{"/sound.skn/files.skn", "_S"}},
                                  {"_Kabandon.mp3", "_Smissing.mp3"});
}

// The index words: from each TITLE (none for the one without an h element,
// which stays out while the others are indexed); keyword groups and
// variants as keywords; never the inflections.
TEST(CVRIDM_OLT1, HarvestAndIndexWords) {
  IdmInstall install;
  fixtures::WriteOlt1Title(install.root());
  auto dic = install.Make<CVRIDM_OLT1>(1);
  IndexWordMap forward, keywords;
  idm_test::HeadWords(*dic, forward);
  EXPECT_EQ(idm_test::WordsOf(forward),
            (std::set<std::string>{"abandon", "in favour", "in favour of", "ask a question", "tags"}));
  forward.clear();
  idm_test::KeyWords(*dic, forward, keywords);
  EXPECT_FALSE(dic->indexMarkerMode);
  EXPECT_TRUE(forward.empty());
  const std::set<std::string> keys = idm_test::WordsOf(keywords);
  for (const char* k : {"leave", "forsake", "support", "query", "key", "key two", "variant", "v-text"}) {
    EXPECT_TRUE(keys.contains(k)) << k;
  }
  for (const char* w : {"abandons", "abandoned", "forms", "desert", "abandon"}) EXPECT_FALSE(keys.contains(w)) << w;
  EXPECT_TRUE(MakeIndexNow(*dic, install.index()));
}

// The temp media table through the base operation: a sound of its archive is its name.
TEST(CVRIDM_OLT1, LinkedFileTable) {
  test_support::SettingsSandbox sandbox;
  fs::create_directories(GetPreferencePathUtf8(kPrefTemp));
  fs::create_directories(sandbox.Path("elsewhere"));
  IdmInstall install;
  fixtures::WriteOlt1Title(install.root());
  auto dic = install.Make<CVRIDM_OLT1>(1);
  for (const char* name : {"_Sabandon.mp3"}) {
    SCOPED_TRACE(name);
    test_support::ExpectLinkedFileTable(*dic, name, sandbox.Path("elsewhere"));
  }
}

}  // namespace
