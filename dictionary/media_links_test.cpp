/*
 * Checks the markup written for pictures and sounds, the file-name endings that choose its form,
 * and the way back from a finished page to its temporary files. MakeMediaRef's results go through
 * the tag writers into a page, and the collector and the parser take the links out again. Expected
 * markup is spelled out here instead of being built from the header's constants, so a change to
 * the marker or the default label shows. The folder test works with real folders and a symbolic
 * link.
 */
#include "dictionary/media_links.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "common/preferences.h"
#include "tests/support/settings_sandbox.h"

namespace {

// 32 digits with capital letters; the same digits in lower case are refused further down.
const std::string kCode = "0123456789ABCDEF0123456789ABCDEF";
const std::string kSpan =
    "<span style=\"font-variant:normal; font-style:normal; font-weight:normal;\">";

TEST(MediaKindTest, ExactCaseEndings) {
  // Only listed spellings count: .mp3 and .MP3 are playable, .Mp3 is not. The ending must be the
  // very end of the name, so a trailing space or a second extension makes the name neither kind.
  const struct {
    const char* name;
    bool playable;
    bool shell;
  } cases[] = {
      {"x.rm", true, false},        {"x.MP3", true, false},     {"x.mp3", true, false},
      {"x.avi", true, false},       {"../temp/vrd_0123_1.wav", true, false},
      {"x.RM", false, false},       {"x.Wav", false, false},    {"x.Mp3", false, false},
      {"x.wav ", false, false},     {"a.wav.txt", false, false}, {"wav", false, false},
      {"", false, false},           {nullptr, false, false},    {"x.aiff", false, true},
      {"x.ogg", false, true},       {"x.mpg", false, true},     {"x.aif", false, false},
      {"x.AIFF", false, false},     {"x.OGG", false, false},    {"x.html", false, false},
  };
  for (const auto& c : cases) {
    // One case has a null name, which the failure message cannot show as text.
    const char* shown = c.name ? c.name : "(null)";
    EXPECT_EQ(IsPlayableMediaFile(c.name), c.playable) << shown;
    EXPECT_EQ(IsShellMediaFile(c.name), c.shell) << shown;
  }
}

TEST(SoundLinkTest, MarkupByKindAndLabel) {
  const std::string red = "<font color=\"#FF0000\">";
  // An empty label counts as none. The bytes 82 A0 are one Shift-JIS character and come out as the
  // UTF-8 bytes E3 81 82. In the last case the quotes become references, so the whole target stays
  // inside href; the kind is judged by the unescaped target, so the marker is still written.
  const struct {
    const char* target;
    const char* label;
    std::string expected;
  } cases[] = {
      {"a.wav", "[US] ",
       kSpan + "<!-- VR_SUPPORTED_SOUND --><a href=\"a.wav\">[US] </a></span>"},
      {"a.ogg", nullptr, kSpan + "<a href=\"a.ogg\">" + red + "[音声]</font></a></span>"},
      {"a.WAV", "", kSpan + "<a href=\"a.WAV\">" + red + "[音声]</font></a></span>"},
      {"\x82\xA0.mp3", "L",
       kSpan + "<!-- VR_SUPPORTED_SOUND --><a href=\"\xE3\x81\x82.mp3\">L</a></span>"},
      {"x\"onclick=\".rm", "L",
       kSpan + "<!-- VR_SUPPORTED_SOUND --><a href=\"x&quot;onclick=&quot;.rm\">L</a></span>"},
  };
  for (const auto& c : cases) {
    // The earlier text must disappear: the sound writers replace html, while the image writers add
    // to it.
    std::string html = "earlier text";
    AppendSoundLink(c.target, html, c.label);
    EXPECT_EQ(html, c.expected) << c.target;
  }
}

TEST(SoundLinkTest, TemporarySoundsCarryTheCodeAndRefuseUnsafeNames) {
  std::string html = "earlier";
  AppendTempSoundLink(MakeMediaRef(kCode, "_2.wav"), html, nullptr);
  EXPECT_EQ(html, kSpan + "<!-- VR_SUPPORTED_SOUND --><a href=\"../temp/vrd_" + kCode +
                      "_2.wav\">[音声]</a></span>");
  // A slash, a space and an empty name are each refused, and html ends up empty, without the
  // earlier text.
  for (const char* name : {"_/../../x.wav", "_a b.wav", ""}) {
    html = "earlier";
    AppendTempSoundLink(MakeMediaRef(kCode, name), html, nullptr);
    EXPECT_EQ(html, "") << name;
  }
  html = "earlier";
  // Here the name is good and the code is not; both parts have to pass.
  AppendTempSoundLink(MakeMediaRef("../../x", "_2.wav"), html, nullptr);
  EXPECT_EQ(html, "");
}

TEST(ImageTagTest, AppendsAndConvertsTheSource) {
  std::string html = "<p>";
  AppendImageTag("pic.png", html);
  AppendTempImageTag(MakeMediaRef(kCode, "_G12.jpg"), html);
  AppendImageTag("\x82\xA0.png", html);
  // An empty source still gets its tag, with an empty src.
  AppendImageTag("", html);
  AppendTempImageTag(MakeMediaRef(kCode, "_G/../../x.jpg"), html);  // refused: appends nothing
  // A code of four digits is refused like the bad name above.
  AppendTempImageTag(MakeMediaRef("0123", "_G12.jpg"), html);
  const std::string tail = "\" style=\"max-width:100%; \" />";
  // Six calls leave four tags, as the two refused ones add nothing.
  EXPECT_EQ(html, "<p><img src=\"pic.png" + tail + "<img src=\"../temp/vrd_" + kCode + "_G12.jpg" +
                      tail + "<img src=\"\xE3\x81\x82.png" + tail + "<img src=\"" + tail);
}

TEST(ImageTagTest, Utf8PathsStayAsTheyAre) {
  std::string html = "<p>";
  // This source is UTF-8 already and must not be converted from Shift-JIS; only the quotes change.
  AppendImageTagUtf8("/home/辞書/IMAGE/\"P1\".jpg", html);
  EXPECT_EQ(html, "<p><img src=\"/home/辞書/IMAGE/&quot;P1&quot;.jpg\" style=\"max-width:100%; \" />");
  html = "earlier";
  AppendSoundLinkUtf8("/home/辞書/SOUND/1.wav", html, nullptr);
  EXPECT_EQ(html,
            "<span style=\"font-variant:normal; font-style:normal; font-weight:normal;\">"
            "<!-- VR_SUPPORTED_SOUND --><a href=\"/home/辞書/SOUND/1.wav\">[音声]</a></span>");
}

TEST(CollectTempMediaLinksTest, KeepsPicturesOnly) {
  // Also used for a name ending in .ogg: the collector goes by the link's ending, not by the tag
  // around it.
  auto image = [](const std::string& name) {
    std::string html;
    AppendTempImageTag(MakeMediaRef(kCode, name), html);
    return html;
  };
  std::string sound;
  AppendTempSoundLink(MakeMediaRef(kCode, "_2.wav"), sound, nullptr);
  const std::string lowerCode = "0123456789abcdef0123456789abcdef";
  // A collected link starts at the pattern's second character, so "../temp/" becomes "./temp/". A
  // link without a closing quote ends the search but keeps what was found before it. A refused
  // link does not end it, so the last picture after three bad links is still collected.
  const struct {
    const char* name;
    std::string page;
    std::vector<std::string> links;
  } cases[] = {
      {"picture and sound", image("_1.jpg") + sound, {"./temp/vrd_" + kCode + "_1.jpg"}},
      {"shell media and pages", image("_3.ogg") + "<a href=\"../temp/vrd_" + kCode + "_4.html\">",
       {}},
      {"twice", image("_1.jpg") + image("_1.jpg"),
       {"./temp/vrd_" + kCode + "_1.jpg", "./temp/vrd_" + kCode + "_1.jpg"}},
      {"no closing quote ends it", image("_1.jpg") + "<img src=\"../temp/vrd_" + kCode + "_5.jpg",
       {"./temp/vrd_" + kCode + "_1.jpg"}},
      {"unsafe names and codes",
       "<img src=\"../temp/vrd_" + kCode + "_/../../../x.jpg\">" + "<img src=\"../temp/vrd_" +
           lowerCode + "_1.jpg\"><img src=\"../temp/vrd_short\">" + image("_6.bmp"),
       {"./temp/vrd_" + kCode + "_6.bmp"}},
  };
  for (const auto& c : cases) {
    // The entry already there must stay in front, as the collector only appends.
    std::vector<std::string> links = {"kept"};
    CollectTempMediaLinks(c.page, links);
    std::vector<std::string> expected = {"kept"};
    expected.insert(expected.end(), c.links.begin(), c.links.end());
    EXPECT_EQ(links, expected) << c.name;
  }
}

TEST(TempMediaLinkTest, ParsesOnlySafeLinks) {
  std::optional<MediaRef> ref = ParseTempMediaLink("./temp/vrd_" + kCode + "_G1.jpg");
  ASSERT_TRUE(ref);
  EXPECT_EQ(ref->code, kCode);
  EXPECT_EQ(MediaRefName(*ref), "_G1.jpg");
  // The page's own "../temp/" form is accepted as well, and a name may hold hyphens, underscores
  // and single dots.
  ref = ParseTempMediaLink("../temp/vrd_" + kCode + "_a-b.c_d");
  ASSERT_TRUE(ref);
  EXPECT_EQ(MediaRefName(*ref), "_a-b.c_d");
  // In order: no name after the code, two dots in a row, a backslash, a percent sign, another
  // prefix, and a code whose 32nd character is no hex digit.
  for (const std::string& bad :
       {"./temp/vrd_" + kCode, "./temp/vrd_" + kCode + "_..", "./temp/vrd_" + kCode + "_a\\b",
        "./temp/vrd_" + kCode + "_a%2Fb", "./temp/x_" + kCode + "_1.jpg",
        "./temp/vrd_" + kCode.substr(0, 31) + "g_1.jpg"}) {
    EXPECT_FALSE(ParseTempMediaLink(bad)) << bad;
  }
}

TEST(TempMediaFolderTest, TheFolderHoweverThePathNamesIt) {
  // Must stand before the temp path is asked for, since that folder is removed at the end.
  test_support::SettingsSandbox sandbox;
  namespace fs = std::filesystem;
  const std::string temp = GetPreferencePathUtf8(kPrefTemp);
  // "sub" has to exist, or the file system could not resolve the path through "sub/..".
  fs::create_directories(temp + "/sub");
  // This folder exists too, so its false comes from the comparison and not from a missing folder.
  fs::create_directories(sandbox.Path("elsewhere"));
  ASSERT_EQ(::symlink(temp.c_str(), sandbox.Path("link").c_str()), 0);
  // The media files themselves are never created: only the folder part of a path is compared.
  const struct {
    std::string path;
    bool inTemp;
  } cases[] = {
      {temp + "/vrd_x.wav", true},
      {temp + "/../temp/vrd_x.wav", true},
      {sandbox.Path("link") + "/vrd_x.wav", true},
      {temp + "/sub/vrd_x.wav", false},
      {temp + "/sub/../vrd_x.wav", true},
      {sandbox.Path("elsewhere") + "/vrd_x.wav", false},
      {"vrd_x.wav", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsInTempMediaFolder(c.path), c.inTemp) << c.path;
  // No temp folder: nothing is in it, by whatever name.
  fs::remove(sandbox.Path("link"));
  fs::remove_all(temp);
  // The folder's own spelling is answered by looking whether it exists, the roundabout one by
  // comparing folders, which fails with an error here. Both must give false.
  EXPECT_FALSE(IsInTempMediaFolder(temp + "/vrd_x.wav"));
  EXPECT_FALSE(IsInTempMediaFolder(temp + "/../temp/vrd_x.wav"));
}

}  // namespace
