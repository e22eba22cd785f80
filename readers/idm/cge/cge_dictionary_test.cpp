#include "readers/idm/cge/cge_dictionary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "common/html_escape.h"
#include "common/markup.h"
#include "common/preferences.h"
#include "dictionary/media_links.h"
#include "index/index_sink.h"
#include "readers/base/markup_safety.h"
#include "tests/fixtures/cge_title.h"
#include "tests/support/idm_test_support.h"
#include "tests/support/settings_sandbox.h"

namespace {

namespace fs = std::filesystem;
using idm_test::IdmInstall;
using idm_test::kCode;

constexpr char kChapters[] = "/inst/CGE/data/chapter.skn";
constexpr char kGlossary[] = "/inst/CGE/data/glossary.skn";
constexpr char kAToZ[] = "/inst/CGE/data/a_z.skn";

using idm_test::ReadWholeFile;
using idm_test::WordsOf;

TEST(CVRIDM_CGE, FoldersOfTheThreeArchives) {
  for (const char* source : {kAToZ, kChapters, kGlossary}) {
    CVRIDM_CGE title(12, "CGE", source, kCode, 1, "");
    EXPECT_EQ(title.dataFolder, "/inst/CGE/data");
    EXPECT_EQ(title.sourceFolder, "/inst/CGE");
    EXPECT_EQ(title.PictureFolder(), "/inst/CGE/chrome/cge/skin/img/data");
  }
}

// Page titles: the glossary's fixed titles, the six heading forms, what
// starts no heading, what a heading's text keeps and drops.
TEST(CVRIDM_CGE, PageTitles) {
  const std::string ingPara = "<Para class=\"_08_Glossary_txt\" id=\"c539_122-0\">";
  const std::string questionPara = "<Para class=\"_08_Glossary_txt\" id=\"c539_200-0\">";
  const struct {
    uint32_t type;
    std::string page;
    std::optional<std::string> title;  // none: the output is left as it was
  } cases[] = {
      // Fixed glossary titles, for type 13 only, the first before the second.
      {13, questionPara + "x</Para>" + ingPara + "<A_HeadText>a</A_HeadText>", "-ing"},
      {13, "<B_HeadText>b</B_HeadText>" + questionPara, "Question"},
      {13, "<Para class=\"_08_Glossary_txt\" id=\"c539_122-1\"><A_HeadText>a</A_HeadText>", "a"},
      {11, ingPara + "<A_HeadText>about</A_HeadText>", "about"},
      {12, questionPara + "text", std::nullopt},
      // The six heading forms.
      {11, "<A_HeadText>a</A_HeadText>", "a"},
      {11, "<B_HeadText>b</B_HeadText>", "b"},
      {12, "<ChapterTitle class=\"t\">Nouns</ChapterTitle>", "Nouns"},
      {12, "<A_PanelText>p</A_PanelText>", "p"},
      {12, "<B_PanelText>q</B_PanelText>", "q"},
      {13, "<Char class=\"_02_Main_Text_Bold\">adjective</Char> a word", "adjective"},
      // Not a heading start: attributes on an exact form, a ChapterTitle
      // without any, other spellings.
      {11, "<A_HeadText id=\"h\">a</A_HeadText>", std::nullopt},
      {12, "<ChapterTitle>Nouns</ChapterTitle>", std::nullopt},
      {12, "<chaptertitle class=\"t\">Nouns</chaptertitle>", std::nullopt},
      {13, "<Char class='_02_Main_Text_Bold'>x</Char><char class=\"_02_Main_Text_Bold\">y</char>", std::nullopt},
      {11, "no heading at all", std::nullopt},
      {11, "", std::nullopt},
      // The text: tags left out, named entities kept, numeric references decoded.
      {11, "intro<A_HeadText>a <Char class=\"_03_Main_Text_Bold\">bold</Char> &amp; &#x263A;&#8217;s&#65;"
           "</A_HeadText>",
       "a bold &amp; ☺’sA"},
      // Only the first heading counts; the first awaited end tag ends it.
      {11, "<B_PanelText>panel</B_PanelText><A_HeadText>head</A_HeadText>", "panel"},
      {13, "<Char class=\"_02_Main_Text_Bold\">a<Char class=\"x\">b</Char>c</Char>", "ab"},
      {11, "<A_HeadText></A_HeadText><B_HeadText>b</B_HeadText>", ""},
      // Control bytes are dropped before the page is cut: words join, and a
      // tag cut by a line break is whole again.
      {11, "<A_HeadText>one\ntwo\tthree\r\n</A_HeadText>", "onetwothree"},
      {11, "<A_Head\nText>x</A_HeadText>", "x"},
      // No end tag: the rest of the page.
      {11, "<A_HeadText>a<Para>b</Para>c", "abc"},
      {12, "<ChapterTitle x", ""},
      // The page ends at a zero byte.
      {11, std::string("x\0<A_HeadText>a</A_HeadText>", 28), std::nullopt},
  };
  for (const auto& c : cases) {
    CVRIDM_CGE title(c.type, "CGE", c.type == 11 ? kAToZ : c.type == 12 ? kChapters : kGlossary, kCode, 1, "");
    std::string out = "untouched";
    title.ExtractPageTitle(c.page, out);
    EXPECT_EQ(out, c.title.value_or("untouched")) << c.type << ": " << c.page;
    std::string headword = "kept";
    title.TitleToHeadWord(c.page, headword);
    EXPECT_EQ(headword, c.title.value_or("kept")) << c.page;
    std::vector<std::string> words = {"left", "over"};
    title.GetIndexWords(c.page, words);
    if (c.title && !c.title->empty()) {
      EXPECT_EQ(words, std::vector<std::string>{*c.title}) << c.page;
    } else {
      EXPECT_TRUE(words.empty()) << c.page;
    }
  }
}

// The title is read without cutting the whole page first: on random pages
// it equals the title taken from the page's full token list.
TEST(CVRIDM_CGE, TitleAsFromTheWholeTokenList) {
  const std::vector<std::string> pieces = {
      "<A_HeadText>", "</A_HeadText>", "<ChapterTitle c=\"1\">", "</ChapterTitle>", "<B_PanelText>",
      "</B_PanelText>", "<Char class=\"_02_Main_Text_Bold\">", "</Char>", "<", ">", "\n", "\r", "\t",
      "\x01", "word", " ", "&#65;", "&#x42", "&amp;", "A_HeadText", "/", "</"};
  auto expected = [](const std::string& page) -> std::optional<std::string> {
    static const std::pair<std::string, std::string> forms[] = {
        {"<A_HeadText>", "</A_HeadText>"},   {"<B_HeadText>", "</B_HeadText>"},
        {"<ChapterTitle ", "</ChapterTitle>"}, {"<A_PanelText>", "</A_PanelText>"},
        {"<B_PanelText>", "</B_PanelText>"}, {"<Char class=\"_02_Main_Text_Bold\">", "</Char>"}};
    std::vector<std::string> tokens;
    TokenizeMarkup(page, tokens, true);
    for (size_t i = 0; i < tokens.size(); ++i) {
      for (const auto& [start, end] : forms) {
        const bool starts = start.back() == ' ' ? tokens[i].starts_with(start) : tokens[i] == start;
        if (!starts) continue;
        std::string text;
        for (size_t j = i + 1; j < tokens.size() && tokens[j] != end; ++j) {
          if (tokens[j][0] != '<') text += tokens[j];
        }
        std::string decoded;
        DecodeNumericReferences(text, decoded);
        return decoded;
      }
    }
    return std::nullopt;
  };
  CVRIDM_CGE title(11, "CGE", kAToZ, kCode, 1, "");
  std::mt19937 rng(33);
  for (int round = 0; round < 3000; ++round) {
    std::string page;
    for (int n = static_cast<int>(rng() % 12); n > 0; --n) page += pieces[rng() % pieces.size()];
    std::string out = "none";
    title.ExtractPageTitle(page, out);
    ASSERT_EQ(out, expected(page).value_or("none")) << page;
  }
}

// The sound archive, by the mark of a temp media name (which names reach the
// title at all is the base's to say).
TEST(CVRIDM_CGE, SoundArchiveByTheMarkerAfterTheCode) {
  CVRIDM_CGE title(11, "CGE", kAToZ, kCode, 1, "");
  const std::string sounds = "/inst/CGE/data/sound.skn/files.skn";
  const struct {
    const char* mark;
    bool found;
  } cases[] = {
      {"_S", true}, {"_I", false}, {"_s", false}, {"", false},
  };
  for (const auto& c : cases) {
    std::string archive = "previous text";
    EXPECT_EQ(title.GetMediaArchive(c.mark, archive), c.found) << c.mark;
    EXPECT_EQ(archive, c.found ? sounds : "previous text") << c.mark;
  }
}

// The installed archives: record counts, headwords, pages with their
// footers, the sounds their links name made byte for byte, the pictures
// linked as the installed files.
TEST(CVRIDM_CGE, PagesAndMediaOfTheInstalledArchives) {
  test_support::SettingsSandbox sandbox;
  const std::string temp = GetPreferencePathUtf8(kPrefTemp);
  fs::create_directories(temp);
  IdmInstall install;
  const fixtures::CgeTree tree = fixtures::WriteCgeTitle(install.root());
  const fixtures::CgePages pages = fixtures::CgeSamplePages();
  const struct {
    uint32_t type;
    std::vector<std::string> headwords;
    const char* footer;
  } archives[] = {
      {11, {"about", "-ever"}, "CGE - A-Zs"},
      {12, {"Nouns and noun phrases", "Elements"}, "CGE - Chapters"},
      {13, {"-ing", "Question", "adjective"}, "CGE - Glossary"},
  };
  std::set<std::string> linked;
  for (const auto& a : archives) {
    auto dic = install.Make<CVRIDM_CGE>(a.type);
    ASSERT_TRUE(dic->IsUsable());
    EXPECT_EQ(dic->dataFolder, tree.data);
    EXPECT_EQ(dic->PictureFolder(), tree.pictureFolder);
    ASSERT_EQ(dic->GetItemCount(), a.headwords.size());
    for (uint32_t item = 0; item < dic->GetItemCount(); ++item) {
      std::string headword, heading, html;
      dic->GetUTF8HeadWord(item, headword);
      EXPECT_EQ(headword, a.headwords[item]);
      dic->GetHTML(item, {}, false, 16, heading, html);
      EXPECT_EQ(heading, a.headwords[item]);
      EXPECT_TRUE(html.ends_with(std::string(">") + a.footer + "</span></p></div>")) << html;
      // What the page links: sounds in the temp folder, made when asked.
      for (size_t p = html.find(kTempMediaPrefix); p != std::string::npos; p = html.find(kTempMediaPrefix, p + 1)) {
        const size_t begin = p + std::string_view("../temp/").size();
        const std::string name = html.substr(begin, html.find('"', begin) - begin);
        dic->MakeLinkedFile(temp + "/" + name);
        linked.insert(name);
      }
    }
  }
  for (const fixtures::IdmSampleMedia& s : fixtures::CgeSounds()) {
    const std::string name = "vrd_" + std::string(kCode) + "_S" + s.name;
    EXPECT_TRUE(linked.contains(name)) << name;
    EXPECT_EQ(ReadWholeFile(temp + "/" + name), s.bytes) << name;
  }
  // The A-Z page: the head, the example opened by its sound, the picture as
  // the installed file (its folder's blanks escaped in the URL).
  auto atoz = install.Make<CVRIDM_CGE>(11);
  std::string heading, html;
  atoz->GetHTML(0, {}, false, 16, heading, html);
  EXPECT_NE(html.find("<td align=\"right\">1</td><td>about</td>"), std::string::npos) << html;
  EXPECT_NE(html.find("text-indent:-3em; \"><span style=\"font-variant:normal;"), std::string::npos) << html;
  const std::string url = InstalledFileUrl(tree.pictureFolder + "/arrow.png");
  EXPECT_NE(url.find("Cambridge%20Grammar%20of%20English/chrome/cge/skin/img/data/arrow.png"), std::string::npos);
  EXPECT_NE(html.find("<img src=\"" + url + "\" style=\"max-width:100%; \" />"), std::string::npos) << html;
  EXPECT_EQ(ReadWholeFile(tree.pictureFolder + "/arrow.png"), fixtures::CgePictures()[0].bytes);
  // Plain text: neither sounds nor pictures.
  atoz->plainTextMode = true;
  html.clear();
  atoz->GetHTML(0, {}, false, 16, heading, html);
  EXPECT_EQ(html.find("<img"), std::string::npos);
  EXPECT_EQ(html.find("vrd_"), std::string::npos);
  // A sound name of another marker is no sound of the title.
  const std::string other = temp + "/vrd_" + std::string(kCode) + "_Iabout_01.mp3";
  atoz->MakeLinkedFile(other);
  EXPECT_FALSE(fs::exists(other));
}

// A page without a heading: no index word, and the base's error headword.
TEST(CVRIDM_CGE, PageWithoutHeading) {
  IdmInstall install;
  fixtures::CgePages pages;
  pages.aToZ = {"<Para>no heading here</Para>", "<A_HeadText>x</A_HeadText>"};
  fixtures::WriteCgeTitle(install.root(), pages);
  auto dic = install.Make<CVRIDM_CGE>(11);
  ASSERT_EQ(dic->GetItemCount(), 2u);
  std::string headword;
  dic->GetUTF8HeadWord(0, headword);
  EXPECT_EQ(headword, "IDM: error");
  dic->GetUTF8HeadWord(1, headword);
  EXPECT_EQ(headword, "x");
  IndexWordMap forward;
  idm_test::HeadWords(*dic, forward);
  EXPECT_EQ(WordsOf(forward), (std::set<std::string>{"x"}));
}

// Head, panel and number cells and chapter titles are keywords; page
// titles go to the headword index; nothing else of a page is harvested.
TEST(CVRIDM_CGE, HarvestAndIndexWords) {
  IdmInstall install;
  const fixtures::CgeTree tree = fixtures::WriteCgeTitle(install.root());
  std::set<std::string> forwardWords, keys;
  for (uint32_t type = 11; type <= 13; ++type) {
    // Each archive has a working folder of its own (its content cache).
    const std::string work = install.work() + "/" + std::to_string(type);
    fs::create_directories(work);
    auto dic = std::make_unique<CVRIDM_CGE>(type, "CGE", tree.SourceOf(type), kCode, idm_test::kDicId, work);
    IndexWordMap forward, keywords;
    idm_test::HeadWords(*dic, forward);
    idm_test::KeyWords(*dic, forward, keywords);
    EXPECT_FALSE(dic->indexMarkerMode);
    for (const std::string& w : WordsOf(forward)) forwardWords.insert(w);
    for (const std::string& w : WordsOf(keywords)) keys.insert(w);
    EXPECT_TRUE(MakeIndexNow(*dic, install.index())) << type;
  }
  EXPECT_EQ(forwardWords, (std::set<std::string>{"about", "-ever", "Nouns and noun phrases", "Elements", "-ing",
                                                 "Question", "adjective"}));
  for (const char* k : {"about", "1", "2", "Nouns and noun phrases", "noun", "phrases", "Plural forms", "P1",
                        "Elements", "Chapter", "Ahead", "Bhead", "1.1", "Apanel", "Bpanel", "P2"}) {
    EXPECT_TRUE(keys.contains(k)) << k;
  }
  for (const char* w : {"Rules", "Rules of thumb", "Countable nouns", "Whatever", "books", "adjective", "big"}) {
    EXPECT_FALSE(keys.contains(w)) << w;
  }
}

}  // namespace
