/*
 * Checks the title class at two levels. The first tests build a bare object and feed it titles,
 * marker names and fixture entries directly. The later ones write the fixture title into a
 * temporary install and go through the opened dictionary, for its page, its harvested words and
 * its linked files. The fixture's entries serve both levels, so a change to them shifts the
 * expected headwords, word sets and page text together.
 */
#include "readers/idm/ocoll2e/ocoll2e_dictionary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/preferences.h"
#include "index/index_sink.h"
#include "readers/idm/ocoll2e/ocoll2e_renderer.h"
#include "tests/fixtures/ocoll2e_title.h"
#include "tests/support/idm_render_support.h"
#include "tests/support/idm_test_support.h"
#include "tests/support/linked_file_table.h"
#include "tests/support/settings_sandbox.h"

namespace {

namespace fs = std::filesystem;
using idm_test::IdmInstall;
using idm_test::kCode;

constexpr char kSource[] = "/inst/Dic/Oxford Collocations Dictionary";

// The index words and the headword of a title (TEXTTITLE).
TEST(CVRIDM_OCOLL2E, IndexWordsAndHeadwordOfATitle) {
  // Title parsing uses none of the installed data, so a directly constructed object is enough
  // here.
  CVRIDM_OCOLL2E title(2, "OCOLL2E", kSource, kCode, 1, "");
  const struct {
    std::string title;
    std::vector<std::string> words;
    std::string headword;
  } cases[] = {
      {"abandon", {"abandon"}, "abandon"},
      {"caf&#233; &#x2014; x", {"café — x"}, "café — x"},
      {"a &amp; b", {"a &amp; b"}, "a &amp; b"},
      // The first spaced dash only.
      {"a - b - c", {"a-b - c"}, "a-b - c"},
      // The trade mark sign: with it and without it (and one blank before it).
      {"Brand™", {"Brand™", "Brand"}, "Brand™"},
      {"Brand ™", {"Brand ™", "Brand"}, "Brand ™"},
      {"X™ Y", {"X™ Y", "X Y"}, "X™ Y"},
      {"Brand&#8482;", {"Brand™", "Brand"}, "Brand™"},
      {"Brand&#x2122;", {"Brand™", "Brand"}, "Brand™"},
      {"™", {"™", ""}, "™"},
      {"A™/B, C", {"A™/B, C", "A/B, C"}, "A™/B, C"},
      // Slashes before commas.
      {"sb/sth", {"sb", "sth"}, "sb/sth"},
      {"do sb/sth a favour", {"do sb", "do sth a favour"}, "do sb/sth a favour"},
      {"a/b, c", {"a", "b, c"}, "a/b, c"},
      // Comma-separated variants, "and"/"or" split, "etc." left out.
      {"x, y, etc.", {"x", "y"}, "x, y, etc."},
      {"x and y, z", {"x", "y", "z"}, "x and y, z"},
      {"x or y, z", {"x", "y", "z"}, "x or y, z"},
      {"x or y", {"x or y"}, "x or y"},
      {"x, x", {"x", "x"}, "x, x"},
      {"", {""}, ""},
  };
  // The rows also pin which rule wins. "A™/B, C" holds all three signs and yields only the trade
  // mark pair, while "x or y" has no ", " and so stays one word.
  for (const auto& c : cases) {
    // The vector starts filled, so a row passes only if GetIndexWords empties it first instead of
    // adding to it.
    std::vector<std::string> words = {"left", "over"};
    title.GetIndexWords(c.title, words);
    EXPECT_EQ(words, c.words) << c.title;
    // The headword starts with other text for the same reason: TitleToHeadWord must replace it,
    // even with nothing for the empty title.
    std::string headword = idm_test::kHeadwordError;
    title.TitleToHeadWord(c.title, headword);
    EXPECT_EQ(headword, c.headword) << c.title;
  }
}

// No media: no mark gives an archive.
TEST(CVRIDM_OCOLL2E, NoMediaArchive) {
  CVRIDM_OCOLL2E title(2, "OCOLL2E", kSource, kCode, 1, "");
  EXPECT_EQ(title.dataFolder, std::string(kSource) + "/ocoll2e.data");
  for (const char* marker : {"_S", "_K", "_A", "_I"}) {
    // A refused marker must also leave the caller's string alone, hence a value that can be
    // recognised afterwards.
    std::string archive = "untouched";
    EXPECT_FALSE(title.GetMediaArchive(marker, archive));
    EXPECT_EQ(archive, "untouched");
  }
}

// The fixture's tag forms hold a tag for every row of the renderer's table,
// and no tag of the fixture's entries is shown as text, in any mode.
TEST(CVRIDM_OCOLL2E, TagFormsUseEveryRowAndAreKnown) {
  std::string forms;
  for (const std::string& f : fixtures::Ocoll2eTagForms()) forms += f;
  // Fails when a row is added to the renderer's table without a matching form in the fixture, so
  // the two have to be changed together.
  idm_test::ExpectFormsForEveryRow(Ocoll2eRuleRows(), forms);
  CVRIDM_OCOLL2E title(2, "OCOLL2E", kSource, kCode, 1, "");
  for (const fixtures::IdmTitledEntry& e : fixtures::Ocoll2eEntries()) {
    for (IdmMode mode : {IdmMode::kNormal, IdmMode::kPlainText, IdmMode::kIndexMarker}) {
      // The table's fallback writes an unmatched tag as escaped text, so "&lt;" in the output
      // reveals a tag that no row takes.
      EXPECT_EQ(idm_test::RenderTitle(title, e.content, mode).find("&lt;"), std::string::npos)
          << idm_test::ModeName(mode) << ": " << e.content;
    }
  }
}

TEST(CVRIDM_OCOLL2E, PageAndHeadwordsOfAnInstalledTitle) {
  test_support::SettingsSandbox sandbox;
  const std::string temp = GetPreferencePathUtf8(kPrefTemp);
  fs::create_directories(temp);
  IdmInstall install;
  fixtures::WriteOcoll2eTitle(install.root());
  auto dic = install.Make<CVRIDM_OCOLL2E>(2);
  // These two checks stop the test at once, because the reads below need an open title with the
  // expected number of items.
  ASSERT_TRUE(dic->IsUsable());
  ASSERT_EQ(dic->GetItemCount(), fixtures::Ocoll2eEntries().size());
  const char* const headwords[] = {"abandon", "café", "Brand™", "a-b - c", "do sb/sth a favour",
                                   "x, y, etc.", "tags"};
  for (uint32_t n = 0; n < std::size(headwords); ++n) {
    std::string headword;
    dic->GetUTF8HeadWord(n, headword);
    EXPECT_EQ(headword, headwords[n]) << n;
  }
  // The page text starts with "before|" to show that GetHTML appends to html, whereas title is
  // simply filled.
  std::string title, html = "before|";
  dic->GetHTML(0, {}, true, 16, title, html);
  EXPECT_EQ(title, "abandon");
  // The "</p>" before the "ADV." heading is the pending close of the paragraph the renderer
  // opened, written when the heading's tag flushes it.
  EXPECT_TRUE(html.starts_with("before|<p><big><b>abandon</b></big> <sup>1</sup> verb</p><p><span "
                               "style=\"font-variant: small-caps; font-weight: bold; color: #FF0000; "
                               "\">ADV.</span></p><ul><li><b>completely</b>, <b>totally</b> <ul><li><i>"))
      << html;
  // The keyword text is capitalised by the renderer, and the final "</p>" is the one held back at
  // the symbol and written at the end of the phrasal verb.
  EXPECT_NE(html.find("<p><b><font size=\"-1\">PHR V</font></b><br />ABANDON YOURSELF to sth</p>"),
            std::string::npos) << html;
  EXPECT_NE(html.find("→ leave"), std::string::npos) << html;
  // Outside the index marker mode the renderer skips the whole inflection group, so the inflected
  // form must not reach the page.
  EXPECT_EQ(html.find("abandons"), std::string::npos) << html;
  EXPECT_TRUE(html.ends_with(">Oxford Collocations Dictionary</span></p></div>")) << html;
  // The page links no media, and no temp file is ever made.
  EXPECT_EQ(html.find("../temp/"), std::string::npos);
  // The path has the shape of a sound link, with this title's code and the "_S" marker, yet no
  // file may appear for it.
  const std::string path = temp + "/vrd_" + kCode + "_Sabandon.mp3";
  dic->MakeLinkedFile(path);
  EXPECT_FALSE(fs::exists(path));
}

// The index words of each title forward; keywords in capitals, never the
// inflections or the headword.
TEST(CVRIDM_OCOLL2E, HarvestAndIndexWords) {
  IdmInstall install;
  fixtures::WriteOcoll2eTitle(install.root());
  auto dic = install.Make<CVRIDM_OCOLL2E>(2);
  IndexWordMap forward, keywords;
  idm_test::HeadWords(*dic, forward);
  // Seven titles give ten words: "Brand™", "do sb/sth a favour" and "x, y, etc." give two each,
  // and the other four give one each.
  EXPECT_EQ(idm_test::WordsOf(forward),
            (std::set<std::string>{"abandon", "café", "Brand™", "Brand", "a-b - c", "do sb",
                                   "do sth a favour", "x", "y", "tags"}));
  // Emptied so that the check below proves the keyword harvest adds nothing to the forward map.
  forward.clear();
  idm_test::KeyWords(*dic, forward, keywords);
  // The harvest must leave the marker mode off, or pages rendered later would carry harvest marks.
  EXPECT_FALSE(dic->indexMarkerMode);
  EXPECT_TRUE(forward.empty());
  const std::set<std::string> keys = idm_test::WordsOf(keywords);
  // "CAFÉ" and "CRÈME" show that accented Latin letters are capitalised as well.
  for (const char* k : {"ABANDON YOURSELF", "CAFÉ", "CRÈME", "KEYWORD"}) EXPECT_TRUE(keys.contains(k)) << k;
  // "abandons" is looked for in both cases, so an inflection is caught whether or not it was
  // capitalised on the way.
  for (const char* w : {"abandons", "ABANDONS", "abandon", "completely", "forms"}) {
    EXPECT_FALSE(keys.contains(w)) << w;
  }
  // Runs the whole index build over the same install, beyond the two separate harvests above.
  EXPECT_TRUE(MakeIndexNow(*dic, install.index()));
}

// The temp media table through the base operation: without media, the
// title makes nothing.
TEST(CVRIDM_OCOLL2E, LinkedFileTable) {
  test_support::SettingsSandbox sandbox;
  fs::create_directories(GetPreferencePathUtf8(kPrefTemp));
  fs::create_directories(sandbox.Path("elsewhere"));
  IdmInstall install;
  fixtures::WriteOcoll2eTitle(install.root());
  auto dic = install.Make<CVRIDM_OCOLL2E>(2);
  test_support::ExpectLinkedFileTable(*dic, "", sandbox.Path("elsewhere"));
}

}  // namespace
