#include "readers/idm/med2/med2_dictionary.h"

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
#include "readers/idm/med2/med2_renderer.h"
#include "tests/fixtures/med2_title.h"
#include "tests/support/idm_render_support.h"
#include "tests/support/idm_test_support.h"
#include "tests/support/settings_sandbox.h"

namespace {

namespace fs = std::filesystem;
using idm_test::IdmInstall;
using idm_test::kCode;

constexpr char kSource[] = "/inst/Dic/Macmillan English Dictionary 2nd Edition";
constexpr char kRedTag[] = "<span style=\"color:#FF0000; \">&lt;";

// The index word and the shown headword of a title (its whole entry).
TEST(CVRIDM_MED2, IndexWordAndHeadwordFromMainEntry) {
  CVRIDM_MED2 title(8, "MED2", kSource, kCode, 1, "");
  const struct {
    std::string title;
    std::vector<std::string> words;
    std::string headword;
  } cases[] = {
      {"<HEAD><MAINENTRY>run</MAINENTRY> <PART-OF-SPEECH>verb</PART-OF-SPEECH></HEAD>", {"run"}, "run"},
      {"<MAINENTRY>The Hague</MAINENTRY>", {"Hague"}, "The Hague"},
      {"<MAINENTRY>the Hague</MAINENTRY>", {"Hague"}, "the Hague"},
      {"<MAINENTRY>theatre</MAINENTRY>", {"theatre"}, "theatre"},
      {"<MAINENTRY>the the end</MAINENTRY>", {"the end"}, "the the end"},  // once
      {"<MAINENTRY>THE end</MAINENTRY>", {"THE end"}, "THE end"},
      {"<MAINENTRY>H<SUB>2</SUB>O</MAINENTRY>", {"H2O"}, "H2O"},
      {"<MAINENTRY>the H<SUB>2</SUB>O</MAINENTRY>", {"H2O"}, "the H<SUB>2</SUB>O"},
      {"<MAINENTRY>H<SUB>2</SUB>O2</MAINENTRY>", {"H<SUB>2</SUB>O2"}, "H<SUB>2</SUB>O2"},
      {"<MAINENTRY>rock ’n’ roll</MAINENTRY>", {"rock 'n' roll"}, "rock ’n’ roll"},
      {"<MAINENTRY>R&amp;B &lt;x&gt; &quot;q&quot; &amp;lt; &eacute;</MAINENTRY>",
       {"R&B <x> \"q\" &lt; &eacute;"}, "R&B <x> \"q\" &lt; &eacute;"},
      {"<MAINENTRY type=\"a>b\">run</MAINENTRY>", {"b\">run"}, "b\">run"},
      {"<MAINENTRY lang=\"en\">run</MAINENTRY>", {"run"}, "run"},
      {"x<MAINENTRY>run", {"run"}, "run"},  // no end tag: to the end
      {"<MAINENTRY></MAINENTRY>", {""}, ""},
      {"<MAINENTRY>a</MAINENTRY><MAINENTRY>b</MAINENTRY>", {"a"}, "a"},
      {"<MAINENTRY", {""}, ""},  // a tag that never ends: an empty headword
      {"<MAINENTRYX>a</MAINENTRY>", {"a"}, "a"},
      // No MAINENTRY: no word, and the headword string is kept.
      {"<SEE>run</SEE>", {}, "kept &amp;"},
      {"<mainentry>run</mainentry>", {}, "kept &amp;"},
      {"", {}, "kept &amp;"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words = {"left", "over"};
    title.GetIndexWords(c.title, words);
    EXPECT_EQ(words, c.words) << c.title;
    std::string headword = "kept &amp;amp;";
    title.TitleToHeadWord(c.title, headword);
    EXPECT_EQ(headword, c.headword) << c.title;
  }
}

TEST(CVRIDM_MED2, PronunciationArchiveByTheMarkerAfterTheCode) {
  CVRIDM_MED2 title(8, "MED2", kSource, kCode, 1, "");
  EXPECT_EQ(title.dataFolder, std::string(kSource) + "/data");
  const std::string code = kCode;
  const std::string pron = std::string(kSource) + "/data/pron.skn/files.skn";
  // The mark of a temp media name chooses the archive (which names reach the
  // title at all is the base's to say).
  const struct {
    const char* mark;
    bool found;
  } cases[] = {
      {"_S", true}, {"_s", false}, {"_A", false}, {"S_", false}, {"", false},
  };
  for (const auto& c : cases) {
    std::string archive = "untouched";
    EXPECT_EQ(title.GetMediaArchive(c.mark, archive), c.found) << c.mark;
    EXPECT_EQ(archive, c.found ? pron : "untouched") << c.mark;
  }
}

// The fixture's tag forms hold a tag for every row of the renderer's table.
TEST(CVRIDM_MED2, TagFormsUseEveryRow) {
  std::string forms;
  for (const std::string& f : fixtures::Med2TagForms()) forms += f;
  for (const IdmRule& row : Med2RuleRows()) {
    const std::string key(row.key);
    if (row.match == IdmMatch::kTokenPrefix) {
      EXPECT_NE(forms.find(key), std::string::npos) << key;
      continue;
    }
    ASSERT_EQ(row.match, IdmMatch::kName) << key;
    // "<NAME" followed by an attribute, ">" or, for "NAME/", "/>" anywhere after it.
    const bool selfClosing = key.ends_with('/');
    const std::string open = "<" + (selfClosing ? key.substr(0, key.size() - 1) : key);
    bool found = false;
    for (size_t at = forms.find(open); at != std::string::npos && !found; at = forms.find(open, at + 1)) {
      const size_t end = forms.find('>', at);
      const std::string tag = forms.substr(at, end - at + 1);
      const char next = forms[at + open.size()];
      found = selfClosing ? tag.ends_with("/>") && (next == ' ' || next == '/')
                          : (next == ' ' || next == '>') && !tag.ends_with("/>");
    }
    EXPECT_TRUE(found) << key;
  }
}

// Every tag form of the markup is one the renderer knows: no tag of the
// fixture's entries is shown in red, in any mode.
TEST(CVRIDM_MED2, EveryTagFormIsKnown) {
  CVRIDM_MED2 title(8, "MED2", kSource, kCode, 1, "");
  std::vector<std::string> entries = fixtures::Med2TagForms();
  for (const std::string& e : fixtures::Med2Entries()) entries.push_back(e);
  for (const std::string& xml : entries) {
    for (IdmMode mode : {IdmMode::kNormal, IdmMode::kPlainText, IdmMode::kIndexMarker}) {
      EXPECT_EQ(idm_test::RenderTitle(title, xml, mode).find(kRedTag), std::string::npos)
          << idm_test::ModeName(mode) << ": " << xml;
    }
  }
}

// The installed title: headwords, the page with its footer and sound links,
// and the sound files those links name, byte for byte.
TEST(CVRIDM_MED2, PageHeadwordsAndSoundsOfAnInstalledTitle) {
  test_support::SettingsSandbox sandbox;
  const std::string temp = GetPreferencePathUtf8(kPrefTemp);
  fs::create_directories(temp);
  IdmInstall install;
  const fixtures::Med2Tree tree = fixtures::WriteMed2Title(install.root());
  auto dic = install.Make<CVRIDM_MED2>(8);
  ASSERT_TRUE(dic->IsUsable());
  EXPECT_EQ(tree.source, dic->sourceFolder);
  EXPECT_EQ(dic->GetItemCount(), fixtures::Med2Entries().size());
  const std::string headwords[] = {"abandon", "the Hague", "H2O", "rock ’n’ roll & blues",
                                   "website", idm_test::kHeadwordError, "tags"};
  for (uint32_t n = 0; n < std::size(headwords); ++n) {
    std::string headword;
    dic->GetUTF8HeadWord(n, headword);
    EXPECT_EQ(headword, headwords[n]) << n;
  }

  // The page's heading comes from the same entry read.
  std::string title = "old", html = "before|";
  std::string noHead = "old", noHeadHtml;
  dic->GetHTML(5, {}, true, 16, noHead, noHeadHtml);
  EXPECT_EQ(noHead, idm_test::kHeadwordError);
  dic->plainTextMode = true;
  dic->GetHTML(0, {}, true, 16, title, noHeadHtml);
  dic->plainTextMode = false;
  EXPECT_EQ(title, "old");
  dic->GetHTML(0, {}, true, 16, title, html);
  EXPECT_EQ(title, "abandon");
  ASSERT_TRUE(html.starts_with("before|<big><b>abandon</b></big><sup>1</sup> ")) << html;
  const std::string uk = std::string("<a href=\"../temp/vrd_") + kCode + "_Sabandon_uk.mp3\">[UK]</a>";
  const std::string us = std::string("<a href=\"../temp/vrd_") + kCode + "_Sabandon_us.mp3\">[US]</a>";
  EXPECT_NE(html.find(uk), std::string::npos) << html;
  EXPECT_NE(html.find(us), std::string::npos) << html;
  EXPECT_NE(html.find("<dl><dt><b>1</b> to leave someone or something somewhere</dt>"), std::string::npos);
  EXPECT_EQ(html.find("hidden"), std::string::npos);  // THES and XBOX skipped
  EXPECT_EQ(html.find(kRedTag), std::string::npos) << html;
  EXPECT_TRUE(html.ends_with(">MED2</span></p></div>")) << html;

  // Each sound a page of the title links, made byte for byte.
  // Another marker, or a name the archive lacks, makes nothing.
  idm_test::ExpectLinkedMediaMade(*dic, temp, fixtures::Med2Sounds(), {{"", "_S"}},
                                  {"_Aabandon_uk.mp3", "_Smissing.mp3"});
}

// The index words: the MAINENTRY word forward; run-on entries forward and
// keywords from phrasal-verb heads, grammar texts, sense entries, patterns
// and multi-word units of pattern heads; never a headword's own text.
TEST(CVRIDM_MED2, HarvestAndIndexWords) {
  IdmInstall install;
  fixtures::WriteMed2Title(install.root());
  auto dic = install.Make<CVRIDM_MED2>(8);
  IndexWordMap forward, keywords;
  idm_test::HeadWords(*dic, forward);
  EXPECT_EQ(idm_test::WordsOf(forward), (std::set<std::string>{"abandon", "Hague", "H2O",
                                                              "rock 'n' roll & blues", "website", "tags"}));
  forward.clear();
  idm_test::KeyWords(*dic, forward, keywords);
  EXPECT_FALSE(dic->indexMarkerMode);
  const std::set<std::string> derived = idm_test::WordsOf(forward);
  const std::set<std::string> keys = idm_test::WordsOf(keywords);
  for (const char* d : {"abandonment", "run-on"}) EXPECT_TRUE(derived.contains(d)) << d;
  for (const char* k : {"abandon ship", "abandon hope", "gay abandon", "abandon to", "abandon yourself to",
                        "verb off", "paid to", "GRAMMAR-TEXT-text", "SENSE-ENTRY-text",
                        "PATTERNS-COLLOCATIONS-text"}) {
    EXPECT_TRUE(keys.contains(k)) << k;
  }
  // Not harvested: headwords, glosses, multi-word units outside pattern
  // heads, skipped elements, phrase texts.
  for (const char* w : {"Hague", "the Hague", "website", "tags", "MAINENTRY-text", "MULTIWORD-text",
                        "with wild abandon", "hidden thesaurus", "THES-text", "abandonment"}) {
    EXPECT_FALSE(keys.contains(w)) << w;
  }
  for (const char* w : {"Hague", "abandon", "abandon to", "hidden box", "ENTRY-text"}) {
    EXPECT_FALSE(derived.contains(w)) << w;
  }
  EXPECT_TRUE(MakeIndexNow(*dic, install.index()));
  EXPECT_TRUE(fs::exists(install.work() + "/ubdf"));
}

}  // namespace
