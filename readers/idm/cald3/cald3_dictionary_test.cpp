#include "readers/idm/cald3/cald3_dictionary.h"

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
#include "tests/fixtures/cald3_title.h"
#include "tests/support/idm_render_support.h"
#include "tests/support/idm_test_support.h"
#include "tests/support/settings_sandbox.h"

namespace {

namespace fs = std::filesystem;
using idm_test::IdmInstall;
using idm_test::kCode;

constexpr char kSource[] = "/inst/Dic/CALD3";
const std::string kMark = "[IDM_SLASH]";

std::string SoundLink(const std::string& name, const std::string& label) {
  return "<span style=\"font-variant:normal; font-style:normal; font-weight:normal;\">"
         "<!-- VR_SUPPORTED_SOUND --><a href=\"../temp/vrd_" +
         std::string(kCode) + name + "\">" + label + "</a></span>";
}

TEST(Cald3Title, ExtractTitleText) {
  const struct {
    std::string title;
    std::string marked;  // with markSlash
    std::string plain;   // without
  } cases[] = {
      {"apple", "apple", "apple"},
      {"", "", ""},
      // The token after a sense mark is no part of the word.
      {"bank<sm>2</sm>", "bank", "bank"},
      {"<sm>2</sm>bank", "bank", "bank"},
      {"bank<sm>", "bank", "bank"},
      {"a<sm><b>x</b>", "ax", "ax"},
      // Four entities, once each; others and blanks stay.
      {"rock &amp; roll", "rock & roll", "rock & roll"},
      {"&quot;a&quot; &lt;b&gt; &apos; &amp;amp; &#47;", "\"a\" <b> &apos; &amp; &#47;",
       "\"a\" <b> &apos; &amp; &#47;"},
      {"  two  blanks ", "  two  blanks ", "  two  blanks "},
      // A slash that ends a text token is marked; others stay.
      {"get on/<sep/>along with", "get on" + kMark + "along with", "get on/along with"},
      {"and/or", "and/or", "and/or"},
      {"colour/<b></b>", "colour" + kMark, "colour/"},
      {"a/<b>/</b>", "a" + kMark + kMark, "a//"},
      {"a/b/", "a/b" + kMark, "a/b/"},
      // Tags add nothing; a CR LF after a tag is text of its own.
      {"<hw class=\"x\">a</hw><b/>b", "ab", "ab"},
      {"<b>\r\nx", "\r\nx", "\r\nx"},
      {std::string("a\0b", 3), "a", "a"},
  };
  for (const auto& c : cases) {
    std::string out = "old";
    ExtractTitleText(c.title, out, true);
    EXPECT_EQ(out, c.marked) << c.title;
    ExtractTitleText(c.title, out, false);
    EXPECT_EQ(out, c.plain) << c.title;
  }
}

TEST(Cald3Title, ExpandSlashMarker) {
  const struct {
    std::string text;
    std::vector<std::string> words;
  } cases[] = {
      {"abc", {"abc"}},
      {"", {""}},
      {"get on" + kMark + "along with", {"get on with", "get along with"}},
      {"colour" + kMark, {"colour"}},
      {kMark + "x y", {" y", "x y"}},
      {"x" + kMark + kMark + "y", {"x", "", "y"}},
      {"a " + kMark + " b", {"a  b"}},
      // Every marked word expands, the first one's pieces varying slowest.
      {"a" + kMark + "b c" + kMark + "d e", {"a c e", "a d e", "b c e", "b d e"}},
      {"p" + kMark + "q" + kMark + "r s" + kMark, {"p s", "q s", "r s"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words = {"kept"};
    ExpandSlashMarker(c.text, words);
    std::vector<std::string> expected = {"kept"};
    expected.insert(expected.end(), c.words.begin(), c.words.end());
    EXPECT_EQ(words, expected) << c.text;
  }
  // Seven words of two pieces each stand for 128 words: the first 64 are
  // kept, all with the first word's first piece.
  std::string text;
  for (int i = 0; i < 7; ++i) text += std::string(1, char('a' + i)) + kMark + char('A' + i) + " ";
  std::vector<std::string> words;
  ExpandSlashMarker(text, words);
  ASSERT_EQ(words.size(), kCald3MostSlashWords);
  EXPECT_EQ(words.front(), "a b c d e f g ");
  EXPECT_EQ(words[1], "a b c d e f G ");
  EXPECT_EQ(words.back(), "a B C D E F G ");
  for (const std::string& w : words) EXPECT_EQ(w.find(kMark), std::string::npos) << w;
}

TEST(Cald3Title, IndexWordsAndHeadwords) {
  CVRIDM_CALD3 title(7, "CALD3", kSource, kCode, 1, "");
  const struct {
    std::string title;
    std::vector<std::string> words;
    std::string headword;
  } cases[] = {
      {"the The abc", {"abc"}, "the The abc"},
      {"The the abc", {"the abc"}, "The the abc"},
      {"THE x", {"THE x"}, "THE x"},
      {"abandon (sth)", {"abandon sth"}, "abandon (sth)"},
      {"the (x)", {"x"}, "the (x)"},
      {"get on/<sep/>along with", {"get on with", "get along with"}, "get on/along with"},
      {"and/or", {"and/or"}, "and/or"},
      {"colour/<b></b>", {"colour"}, "colour/"},
      {"", {""}, ""},
      {"<b></b>", {""}, ""},
      {"bank<sm>2</sm>", {"bank"}, "bank"},
      {"rock &amp; roll", {"rock & roll"}, "rock & roll"},
      {"a/<i/>b c/<i/>d", {"a c", "a d", "b c", "b d"}, "a/b c/d"},
      {"the a/<i/>b", {"a", "b"}, "the a/b"},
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

// The archive is chosen by the mark of a temp media name (which names reach
// the title at all is the base's to say).
TEST(Cald3Title, MediaArchiveByTheMarkerAfterTheCode) {
  CVRIDM_CALD3 title(7, "CALD3", kSource, kCode, 1, "");
  const std::string sound = std::string(kSource) + "/cald3.data/sound.skn/files.skn";
  const std::string picture = std::string(kSource) + "/cald3.data/pict.skn/files.skn";
  const struct {
    const char* mark;
    const char* archive;  // null: none
  } cases[] = {
      {"_S", sound.c_str()}, {"_I", picture.c_str()}, {"_s", nullptr}, {"_A", nullptr}, {"", nullptr},
  };
  for (const auto& c : cases) {
    std::string archive = "untouched";
    EXPECT_EQ(title.GetMediaArchive(c.mark, archive), c.archive != nullptr) << c.mark;
    EXPECT_EQ(archive, c.archive ? c.archive : "untouched") << c.mark;
  }
}

// The installed title's page: the head with the snippet's sound links where
// the pronunciation markers stood, the framed panels, the thumbnail, the
// footer; the media files its links name, byte for byte. Opening reads no
// include file; the first include loads the archive.
TEST(Cald3Title, PageAndMediaOfAnInstalledTitle) {
  test_support::SettingsSandbox sandbox;
  const std::string temp = GetPreferencePathUtf8(kPrefTemp);
  fs::create_directories(temp);
  IdmInstall install;
  fixtures::WriteCald3Title(install.root());
  auto dic = install.Make<CVRIDM_CALD3>(7);
  ASSERT_TRUE(dic->IsUsable());
  EXPECT_EQ(dic->GetItemCount(), fixtures::Cald3Records().size());
  EXPECT_TRUE(dic->SupportsKeywordIndex());
  std::string headword;
  dic->GetUTF8HeadWord(1, headword);
  EXPECT_EQ(headword, "get on/along with");
  dic->GetUTF8HeadWord(2, headword);
  EXPECT_EQ(headword, "bank");
  EXPECT_FALSE(dic->includeArchiveLoaded());
  EXPECT_TRUE(dic->valueFileCache.empty());

  std::string title, html;
  dic->GetHTML(0, {}, true, 16, title, html);
  EXPECT_EQ(title, "apple");
  EXPECT_TRUE(dic->includeArchiveLoaded());
  EXPECT_EQ(dic->valueFileCache.size(), 2u);
  const std::string pron = "/\xCB\x88\xC3\xA6p.\xC9\x99l/";
  const std::string head =
      "<div><big><b>apple</b></big>  " + SoundLink("_Sapple_uk.mp3", "[UK] ") + pron +
      "<span style=\"font-size:small; color:#0000FF; \">  US </span>" +
      SoundLink("_Sapple_us.mp3", "[US] ") + pron + "  " +
      "<span style=\"color:#800000; font-variant:small-caps; font-weight:bold; \">FRUIT</span> see "
      "also pear</div>";
  EXPECT_TRUE(html.starts_with(head)) << html;
  auto at = [&](std::string_view text) { return html.find(text); };
  const std::string frame = "<div><table bordercolor=\"#008080\" cellspacing:10; border=\"1\" rules=\"none\">";
  const size_t body = at("a round fruit");
  const size_t extra = at("Extra Examples");
  const size_t collocations = at(frame + "<tr><td>Collocations");
  const size_t learner = at(frame + "<tr><td><b><i>apple</i></b><br />Say");
  const size_t usage = at(frame + "<tr><td>an apple a day");
  const size_t thumb = at("<div><img src=\"../temp/vrd_" + std::string(kCode) + "_Iapple.jpg\"");
  const size_t footer = at(">CALD3</span>");
  ASSERT_NE(footer, std::string::npos) << html;
  EXPECT_LT(body, extra);
  EXPECT_LT(extra, collocations);
  EXPECT_LT(collocations, learner);
  EXPECT_LT(learner, usage);
  EXPECT_LT(usage, thumb);
  EXPECT_LT(thumb, footer);
  EXPECT_EQ(at("color:#FF0000; \">&lt;"), std::string::npos) << html;
  EXPECT_EQ(at("CALD3_"), std::string::npos) << html;  // no marker left
  EXPECT_EQ(at("left-out"), std::string::npos);

  // Each media file a page of the title links, made byte for byte.
  std::vector<fixtures::IdmSampleMedia> shown = fixtures::Cald3Media();
  std::erase_if(shown, [](const fixtures::IdmSampleMedia& m) { return m.name == "pear.jpg"; });  // no page shows it
  // A name whose marker chooses the other archive finds nothing there.
  idm_test::ExpectLinkedMediaMade(*dic, temp, shown, {{"/sound", "_S"}, {"/pict", "_I"}}, {"_Ipear.mp3"});
}

// Without an include archive the title opens and its entries render without
// their snippets (the markers of the pronunciations stay in the page).
TEST(Cald3Title, OpensWithoutTheIncludeArchive) {
  IdmInstall install;
  fixtures::WriteCald3Title(install.root(), {.includeArchive = false});
  auto dic = install.Make<CVRIDM_CALD3>(7);
  ASSERT_TRUE(dic->IsUsable());
  std::string title, html;
  dic->GetHTML(0, {}, true, 16, title, html);
  EXPECT_NE(html.find("<div><big><b>apple</b></big>  <!--CALD3_UK_PRON-->"), std::string::npos) << html;
  EXPECT_EQ(html.find("FRUIT"), std::string::npos);
  EXPECT_NE(html.find(">CALD3</span>"), std::string::npos);
  EXPECT_TRUE(dic->valueFileCache.empty());
}

// Every element form of the markup is one the renderer knows: nothing of
// the fixture's entries is shown in red, in any mode (in plain text the
// speaker icon a sound link would have taken is shown).
TEST(Cald3Title, EveryElementFormIsKnown) {
  CVRIDM_CALD3 title(7, "CALD3", kSource, kCode, 1, "");
  for (const std::string& form : fixtures::Cald3ElementForms()) {
    for (IdmMode mode : {IdmMode::kNormal, IdmMode::kPlainText, IdmMode::kIndexMarker}) {
      const std::string html = idm_test::RenderTitle(title, form, mode);
      const bool icon = mode == IdmMode::kPlainText && form.find("_speak.png") != std::string::npos;
      EXPECT_EQ(html.find("color:#FF0000; \">&lt;") == std::string::npos, !icon)
          << idm_test::ModeName(mode) << ": " << form << "\n" << html;
    }
  }
}

// The harvest: v and phrase texts as keywords, w texts as derived words;
// inflections and headwords are not harvested. The title words go forward,
// each slash alternative a word of its own.
TEST(Cald3Title, HarvestAndIndexWords) {
  IdmInstall install;
  fixtures::WriteCald3Title(install.root());
  auto dic = install.Make<CVRIDM_CALD3>(7);
  IndexWordMap forward, keywords;
  idm_test::HeadWords(*dic, forward);
  EXPECT_EQ(idm_test::WordsOf(forward), (std::set<std::string>{"apple", "get on with", "get along with", "bank",
                                                    "rock & roll music"}));
  forward.clear();
  idm_test::KeyWords(*dic, forward, keywords);
  EXPECT_FALSE(dic->indexMarkerMode);
  const std::set<std::string> derived = idm_test::WordsOf(forward);
  const std::set<std::string> keys = idm_test::WordsOf(keywords);
  for (const char* d : {"appley", "w-text"}) EXPECT_TRUE(derived.contains(d)) << d;
  for (const char* k : {"get on like a house on fire", "get along", "get on with sth", "banque",
                        "v-text", "phrase-text", "idiom-phrase", "rec-phrase"}) {
    EXPECT_TRUE(keys.contains(k)) << k;
  }
  // Not harvested: inflections, headwords, the sense number before a phrase.
  for (const char* w : {"inf-text", "hw-text", "apple", "2rec-phrase"}) {
    EXPECT_FALSE(keys.contains(w) || derived.contains(w)) << w;
  }
  EXPECT_TRUE(MakeIndexNow(*dic, install.index()));
  EXPECT_TRUE(fs::exists(install.work() + "/ubdf"));
}

}  // namespace
