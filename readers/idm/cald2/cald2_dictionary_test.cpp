#include "readers/idm/cald2/cald2_dictionary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/preferences.h"
#include "dictionary/media_links.h"
#include "index/index_sink.h"
#include "readers/idm/cald2/cald2_renderer.h"
#include "tests/fixtures/cald2_title.h"
#include "tests/support/idm_render_support.h"
#include "tests/support/idm_test_support.h"
#include "tests/support/linked_file_table.h"
#include "tests/support/settings_sandbox.h"

namespace {

namespace fs = std::filesystem;
using idm_test::IdmInstall;
using idm_test::kCode;

constexpr char kSource[] = "/inst/Dic/cald2";
constexpr char kRedTag[] = "<span style=\"color:#FF0000; \">&lt;";

// The index word of a title (its whole entry): the sort key, else the
// headword element's text, cut at a homograph number; or the integer that
// says the title has no headword.
TEST(CVRIDM_CALD2, IndexWordFromTheSortKeyOrTheHeadword) {
  CVRIDM_CALD2 title(6, "CALD2", kSource, kCode, 1, "");
  const struct {
    std::string title;
    std::vector<std::string> words;
    int thrown;
  } cases[] = {
      {"<p:w status=\"HW\" sortkey=\"run 1\">run</p:w>", {"run"}, 0},
      {"<x sortkey=\"run 0\"/>", {"run"}, 0},
      {"sortkey=\"a 1 b 0 c\"", {"a 1 b"}, 0},  // " 0" first, even after a " 1"
      {"sortkey=\"a 1 b 1\"", {"a"}, 0},
      {"sortkey=\"a b2 c x9\"", {"a b2 c x9"}, 0},
      {"sortkey=\"a 10\"", {"a"}, 0},
      {"sortkey=\"a 01\"", {"a"}, 0},
      {"sortkey=\"\"", {""}, 0},
      {"sortkey=\"a&amp;b\" sortkey=\"c\"", {"a&amp;b"}, 0},
      {"<p:w status=\"HW\">run</p:w>", {"run"}, 0},
      {"<p:w status=\"HW\">run 1<x/>", {"run"}, 0},
      {"<p:w status=\"HW\"></p:w>", {""}, 0},
      // A sort key anywhere wins over a headword element before it.
      {"<p:w status=\"HW\">a</p:w><x sortkey=\"b\"/>", {"b"}, 0},
      // No headword: neither marker, or a marker whose end never comes.
      {"", {}, kCald2NoHeadwordMarker},
      {"<p:w>a</p:w><p:w status=\"HW\" x=\"1\">b</p:w>", {}, kCald2NoHeadwordMarker},
      {"SORTKEY=\"a\"", {}, kCald2NoHeadwordMarker},
      {"a<p:w status=\"HW\">", {}, kCald2HeadwordNotEnded},
      {"a<p:w status=\"HW\">b", {}, kCald2HeadwordNotEnded},
      {"x sortkey=\"abc", {}, kCald2HeadwordNotEnded},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words = {"left", "over"};
    int thrown = 0;
    try {
      title.GetIndexWords(c.title, words);
    } catch (int code) {
      thrown = code;
    }
    EXPECT_EQ(thrown, c.thrown) << c.title;
    EXPECT_EQ(words, c.words) << c.title;
  }
  // The shown headword is the title (TITLE) as it stands.
  std::string headword = idm_test::kHeadwordError;
  title.TitleToHeadWord("a &amp; <b>b</b>", headword);
  EXPECT_EQ(headword, "a &amp; <b>b</b>");
}

// The mark of a temp media name chooses the archive: "_K" British, "_S"
// American, both in the data folder (which names reach the title at all is
// the base's to say).
TEST(CVRIDM_CALD2, PronunciationArchiveByTheMark) {
  CVRIDM_CALD2 title(6, "CALD2", kSource, kCode, 1, "");
  EXPECT_EQ(title.dataFolder, std::string(kSource) + "/data");
  const std::string uk = std::string(kSource) + "/data/pronuk/files.skn";
  const std::string us = std::string(kSource) + "/data/pronus/files.skn";
  const struct {
    const char* mark;
    std::string archive;  // empty: none
  } cases[] = {
      {"_K", uk}, {"_S", us}, {"_k", ""}, {"_s", ""}, {"_A", ""}, {"K_", ""}, {"_", ""}, {"", ""},
  };
  for (const auto& c : cases) {
    std::string archive = "untouched";
    EXPECT_EQ(title.GetMediaArchive(c.mark, archive), !c.archive.empty()) << c.mark;
    EXPECT_EQ(archive, c.archive.empty() ? "untouched" : c.archive) << c.mark;
  }
}

// The fixture's tag forms hold a tag for every row of the renderer's table,
// and no tag of the fixture's entries is shown in red, in any mode.
TEST(CVRIDM_CALD2, TagFormsUseEveryRowAndAreKnown) {
  std::string forms;
  for (const std::string& f : fixtures::Cald2TagForms()) forms += f;
  idm_test::ExpectFormsForEveryRow(Cald2RuleRows(), forms);
  CVRIDM_CALD2 title(6, "CALD2", kSource, kCode, 1, "");
  std::vector<std::string> entries = fixtures::Cald2TagForms();
  for (const fixtures::IdmTitledEntry& e : fixtures::Cald2Entries()) entries.push_back(e.content);
  for (const std::string& xml : entries) {
    for (IdmMode mode : {IdmMode::kNormal, IdmMode::kPlainText, IdmMode::kIndexMarker}) {
      EXPECT_EQ(idm_test::RenderTitle(title, xml, mode).find(kRedTag), std::string::npos)
          << idm_test::ModeName(mode) << ": " << xml;
    }
  }
}

// The installed title: headwords from TITLE, the page with its footer and
// sound links, and the British and American sounds made byte for byte.
TEST(CVRIDM_CALD2, PageHeadwordsAndSoundsOfAnInstalledTitle) {
  test_support::SettingsSandbox sandbox;
  const std::string temp = GetPreferencePathUtf8(kPrefTemp);
  fs::create_directories(temp);
  IdmInstall install;
  const fixtures::Cald2Tree tree = fixtures::WriteCald2Title(install.root());
  auto dic = install.Make<CVRIDM_CALD2>(6);
  ASSERT_TRUE(dic->IsUsable());
  EXPECT_EQ(tree.source, dic->sourceFolder);
  const std::vector<fixtures::IdmTitledEntry> entries = fixtures::Cald2Entries();
  ASSERT_EQ(dic->GetItemCount(), entries.size());
  for (uint32_t n = 0; n < entries.size(); ++n) {
    std::string headword;
    dic->GetUTF8HeadWord(n, headword);
    EXPECT_EQ(headword, entries[n].title) << n;
  }
  std::string title = "old", html = "before|";
  dic->GetHTML(0, {}, true, 16, title, html);
  EXPECT_EQ(title, "abandon");
  ASSERT_TRUE(html.starts_with("before|<b><big>abandon</big></b> <i>verb</i> <span style=\"color:#0000FF; "
                               "\">[T]</span> <span style=\"color:#FF0000; font-weight:bold; \">UK</span>"))
      << html;
  const std::string link = std::string("<a href=\"../temp/vrd_") + kCode;
  EXPECT_NE(html.find(link + "_Kabandon_uk.mp3\">[音声]</a>"), std::string::npos) << html;
  EXPECT_NE(html.find(link + "_Sabandon_us.mp3\">[音声]</a>"), std::string::npos) << html;
  EXPECT_NE(html.find("<dl><dt>1 to leave someone or something somewhere</dt><dd>He abandoned his car."
                      "</dd><dd>They had to abandon the ship.</dd></dl>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<blockquote><dl><dt>the act of abandoning</dt></dl></blockquote>"),
            std::string::npos) << html;
  EXPECT_EQ(html.find("hidden"), std::string::npos);  // the panel is left out
  EXPECT_EQ(html.find("abandonment"), std::string::npos);  // and the sense head
  EXPECT_EQ(html.find(kRedTag), std::string::npos) << html;
  EXPECT_TRUE(html.ends_with(">CALD2</span></p></div>")) << html;
  // A record with no headword marker still has its page.
  html.clear();
  dic->GetHTML(2, {}, true, 16, title, html);
  EXPECT_EQ(title, "no marker");
  EXPECT_NE(html.find("<dl><dt>shown all the same</dt>"), std::string::npos) << html;

  // Each sound a page links, made byte for byte from its own archive; the
  // other archive's marker, or a name the archive lacks, makes nothing.
  idm_test::ExpectLinkedMediaMade(*dic, temp, fixtures::Cald2Sounds(),
                                  {{"/pronuk/files.skn", "_K"}, {"/pronus/files.skn", "_S"}},
                                  {"_Sabandon_uk.mp3", "_Kabandon_us.mp3", "_Smissing.mp3", "_Aabandon_uk.mp3"});
}

// The index words: the sort key or headword of each record (none for the
// records whose title throws, which stay out of the list while the others
// are indexed), derived words of sense heads forward, idioms as keywords;
// never the inflections, panels or plain definitions.
TEST(CVRIDM_CALD2, HarvestAndIndexWords) {
  IdmInstall install;
  fixtures::WriteCald2Title(install.root());
  auto dic = install.Make<CVRIDM_CALD2>(6);
  IndexWordMap forward, keywords;
  idm_test::HeadWords(*dic, forward);
  EXPECT_EQ(idm_test::WordsOf(forward), (std::set<std::string>{"abandon", "aardvark", "bank", "tags"}));
  forward.clear();
  idm_test::KeyWords(*dic, forward, keywords);
  EXPECT_FALSE(dic->indexMarkerMode);
  EXPECT_EQ(idm_test::WordsOf(forward), (std::set<std::string>{"abandonment", "derived"}));
  const std::set<std::string> keys = idm_test::WordsOf(keywords);
  for (const char* k : {"abandon ship", "p:idiom-text"}) EXPECT_TRUE(keys.contains(k)) << k;
  for (const char* w : {"abandoned", "hidden category", "abandonment", "abandon yourself to",
                        "p:phrase-text", "to leave a ship"}) {
    EXPECT_FALSE(keys.contains(w)) << w;
  }
  EXPECT_TRUE(MakeIndexNow(*dic, install.index()));
  EXPECT_TRUE(fs::exists(install.work() + "/ubdf"));
}

// The temp media table through the base operation: a British and an American sound of its archives are its names.
TEST(CVRIDM_CALD2, LinkedFileTable) {
  test_support::SettingsSandbox sandbox;
  fs::create_directories(GetPreferencePathUtf8(kPrefTemp));
  fs::create_directories(sandbox.Path("elsewhere"));
  IdmInstall install;
  fixtures::WriteCald2Title(install.root());
  auto dic = install.Make<CVRIDM_CALD2>(6);
  for (const char* name : {"_Kabandon_uk.mp3", "_Sabandon_us.mp3"}) {
    SCOPED_TRACE(name);
    test_support::ExpectLinkedFileTable(*dic, name, sandbox.Path("elsewhere"));
  }
}

}  // namespace
