#include "viewer/page_composer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>

#include "common/encoding.h"
#include "common/preferences.h"
#include "dictionary/media_links.h"
#include "dictionary/page_text.h"
#include "platform/file.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/support/page_sheet.h"
#include "tests/support/settings_sandbox.h"

namespace {

namespace fs = std::filesystem;

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";

// Entries whose HTML and title the test sets; records the files it is asked
// to make.
class HtmlDictionary : public CVRDictionary {
 public:
  explicit HtmlDictionary(uint32_t id) : CVRDictionary("html", kCode, id, "") {}

  void GetHTML(uint32_t key, const std::vector<uint32_t>&, bool markAnchor, int lineHeight, std::string& title,
               std::string& html) override {
    seen.emplace_back(key, markAnchor, lineHeight);
    if (key == throwingKey) {
      html += "<p>half";
      throw 5;
    }
    if (title.empty() && titles.count(key)) title = titles[key];
    auto it = bodies.find(key);
    html += it == bodies.end() ? "<p>entry " + std::to_string(key) + "</p>" : it->second;
  }
  // The media files asked for, as the page links them from the preference
  // folder; none is made.
  std::optional<std::string> ReadMediaBytes(const MediaRef& ref) override {
    made.push_back("./temp/" + TempMediaName(ref));
    return std::nullopt;
  }

  std::map<uint32_t, std::string> bodies;
  std::map<uint32_t, std::string> titles;
  uint32_t throwingKey = 0xFFFFFFFF;
  std::vector<std::tuple<uint32_t, bool, int>> seen;
  std::vector<std::string> made;
};

VRMergedDicEntry E(uint32_t dic, uint32_t key, std::vector<uint32_t> subs = {0}) { return {dic, key, std::move(subs)}; }

// The sheet at every page's end that keeps links to their text.
const std::string& kLinkSheet = test_support::kExpectedLinkSheet;

size_t Count(const std::string& text, std::string_view what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class PageComposerTest : public testing::Test {
 protected:
  void SetUp() override {
    auto owned = std::make_unique<HtmlDictionary>(0x1A2B);
    dic_ = owned.get();
    registry_.Set(0x1A2B, std::move(owned));
    composer_.clock = [this] { return now_; };
    settings_.bodyFontName = u"Noto Sans CJK JP";
    settings_.bodyFontSize = 10;
    std::filesystem::create_directories(GetPreferencePathUtf8(kPrefTemp));
  }

  ComposedPage Compose(const std::vector<VRMergedDicEntry>& entries) {
    ComposedPage page = composer_.Compose(entries, settings_);
    EXPECT_TRUE(page.written) << page.error;
    std::string onDisk;
    EXPECT_TRUE(platform::ReadFile(page.pagePath, onDisk));
    EXPECT_EQ(onDisk, page.html);
    return page;
  }

  // The size of a page before its first entry's HTML.
  size_t PageStartSize() {
    dic_->bodies[99] = "";
    const ComposedPage p = Compose({E(0x1A2B, 99)});
    return p.html.size() - std::string_view(kPageItemEndMarker).size() - kLinkSheet.size() -
           std::string_view("</body></html>").size();
  }

  test_support::SettingsSandbox sandbox_;  // the preference folder's temp folder is there
  fixtures::ScopedTempDir pages_{"pages"};
  DictionaryRegistry registry_;
  HtmlDictionary* dic_ = nullptr;
  BodyPageComposer composer_{registry_, pages_.path()};
  PageComposerSettings settings_;
  std::time_t now_ = 1700000000;
};

TEST_F(PageComposerTest, TwoEntriesMakeOnePageWithTheFirstEntrysMarker) {
  dic_->titles[7] = "Title &amp; more";
  settings_.bodyFontName = u"メイリオ";
  settings_.bodyFontSize = 12;
  settings_.latinFontName = u"Times New Roman";
  settings_.lineHeight = 19;
  const ComposedPage page = Compose({E(0x1A2B, 7), E(0x1A2B, 8)});
  EXPECT_EQ(page.html,
            "<?xml version=\"1.0\"?><html lang=\"ja\"><head><meta http-equiv=\"content-type\" "
            "content=\"text/html; charset=UTF-8\" /><meta http-equiv=\"Content-Security-Policy\" "
            "content=\"default-src 'none'; img-src file: data:; media-src file:; style-src 'unsafe-inline'; "
            "script-src 'none'; object-src 'none'; frame-src 'none'; child-src 'none'; worker-src 'none'; "
            "form-action 'none'; base-uri 'none'\" />"
            "<style type=\"text/css\"> a { text-decoration: none; }"
            " body, table, p { background-color: #FFFFFF; font-family: \"Times New Roman, メイリオ\"; "
            "font-size: 12pt; }  img[alt=\"*\"][align=\"top\"] { height: 1em; width: auto; vertical-align: -0.12em; }"
            " </style><title>Title &amp; more</title></head><body><!-- Vocabrine -->"
            "<!-- VRCE_00001A2B_00000007 --><p>entry 7</p><!-- VR_ITEM_END --><hr /><p>entry 8</p>"
            "<!-- VR_ITEM_END -->" + kLinkSheet + "</body></html>");
  EXPECT_EQ(page.caption, u"Title && more");
  EXPECT_FALSE(page.withReference);
  EXPECT_TRUE(page.ndatPath.empty());
  EXPECT_EQ(page.pageFile.size(), 19u);  // 14 digits and ".html"
  EXPECT_EQ(page.pagePath, pages_.path() + "/" + page.pageFile);
  // The first entry is marked as such, and every entry gets the line height.
  EXPECT_EQ(dic_->seen, (std::vector<std::tuple<uint32_t, bool, int>>{{7, true, 19}, {8, false, 19}}));
}

TEST_F(PageComposerTest, TheFooterNamesWhatTellsBooksOfOneTitleApartAsText) {
  auto other = std::make_unique<HtmlDictionary>(0x2C);
  HtmlDictionary* second = other.get();
  registry_.Set(0x2C, std::move(other));
  std::string footer;
  AppendCopyrightFooter("html", footer);
  dic_->bodies[1] = "<p>one</p>" + footer;
  second->bodies[2] = "<p>two</p>" + footer;
  composer_.distinguishingPart = [](uint32_t id) { return id == 0x1A2B ? std::string("<b>x & y") : std::string(); };
  const ComposedPage page = Compose({E(0x1A2B, 1), E(0x2C, 2)});
  EXPECT_NE(page.html.find("<p>one</p><!-- Vocabrine: END OF BODY --><div align=\"right\"><p><span "
                           "style=\"font-size: x-small;\">html（&lt;b&gt;x &amp; y）</span></p></div>"
                           "<!-- VR_ITEM_END -->"),
            std::string::npos)
      << page.html;
  // The other dictionary's title is its own: its footer is as it wrote it.
  EXPECT_NE(page.html.find("<p>two</p>" + footer + "<!-- VR_ITEM_END -->"), std::string::npos);
}

TEST_F(PageComposerTest, SubKeysDecideTheReferenceAndTheTrailingSpace) {
  struct Case {
    std::vector<VRMergedDicEntry> entries;
    bool reference;
    size_t breaks;
  } cases[] = {
      {{E(0x1A2B, 1, {0})}, true, 0},
      {{E(0x1A2B, 1, {52})}, true, 100},
      {{E(0x1A2B, 1, {3, 52})}, false, 0},
      {{E(0x1A2B, 1, {52}), E(0x1A2B, 2, {52})}, false, 0},
  };
  for (const Case& c : cases) {
    const ComposedPage page = Compose(c.entries);
    EXPECT_EQ(page.withReference, c.reference);
    EXPECT_EQ(Count(page.html, "<br />"), c.breaks);
  }
}

TEST_F(PageComposerTest, MissingDictionariesAndFailingReadersGiveTheirEntryATextOfItsOwn) {
  dic_->throwingKey = 2;
  const ComposedPage page = Compose({E(0x999, 1), E(0x1A2B, 2), E(0x1A2B, 3)});
  EXPECT_NE(page.html.find("<title>no title</title>"), std::string::npos);
  EXPECT_NE(page.html.find("<!-- VRCE_00000999_00000001 --><p>[dictionary not found]</p><!-- VR_ITEM_END --><hr />"
                           "<p>[Error]</p><!-- VR_ITEM_END --><hr /><p>entry 3</p>"),
            std::string::npos);
  EXPECT_EQ(page.html.find("half"), std::string::npos);
  EXPECT_EQ(page.caption, u"no title");

  std::string caption;
  UnescapeCaptionText("A&amp;B &lt;x&gt; &quot;q&quot; &nbsp;", caption);
  EXPECT_EQ(caption, "A&&B <x> \"q\" &nbsp;");
  UnescapeCaptionText(std::string("ab\0cd", 5), caption);
  EXPECT_EQ(caption, "ab");
}

// A title is the dictionary's data: only its text reaches the head and the
// caption, whatever it holds; the settings' font names cannot end the style
// sheet either.
TEST_F(PageComposerTest, OnlyTheTitlesTextReachesTheHead) {
  const struct {
    const char* title;
    const char* head;  // between <title> and </title>
    std::u16string caption;
  } cases[] = {
      {"A &amp; <b>B</b>", "A &amp; B", u"A && B"},
      {"x</title><meta http-equiv=\"refresh\" content=\"0\"><base href=\"http://h/\">y", "xy", u"xy"},
      {"x</TITLE ><link rel=\"stylesheet\" href=\"http://h/s.css\">y", "xy", u"xy"},
      {"<script>x</script>a<!-- c -->b<style>s</style>", "ab", u"ab"},
      {"a < b &lt;c&gt;", "a &lt; b &lt;c&gt;", u"a < b <c>"},
      {"<img src=\"x.png\">", "no title", u"no title"},
  };
  settings_.latinFontName = u"A\"; } </style><script>";
  for (const auto& c : cases) {
    dic_->titles[5] = c.title;
    const ComposedPage page = Compose({E(0x1A2B, 5), E(0x1A2B, 6)});
    const size_t open = page.html.find("<title>");
    ASSERT_NE(open, std::string::npos);
    EXPECT_EQ(page.html.substr(open, page.html.find("</head>") - open),
              std::string("<title>") + c.head + "</title>") << c.title;
    EXPECT_EQ(page.caption, c.caption) << c.title;
    EXPECT_NE(page.html.find("font-family: \"A; } /stylescript, Noto Sans CJK JP\""), std::string::npos);
  }
}

// However an entry nests, its page does not: past 64 levels a start tag
// goes with its end tag, what an entry leaves open is closed before the
// next, and no text grows past 48 px (10 pt body text, 13.3 px: seven big
// at the most).
TEST_F(PageComposerTest, EntriesNestNoDeeperAndGrowNoLargerThanAPageNeeds) {
  auto repeated = [](std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
  };
  dic_->bodies[1] = repeated("<div>", 70) + "x" + repeated("</div>", 70);
  dic_->bodies[2] = "<div><b>open";
  dic_->bodies[3] = repeated("<big>", 9) + "y" + repeated("</big>", 9);
  const ComposedPage page = Compose({E(0x1A2B, 1), E(0x1A2B, 2), E(0x1A2B, 3)});
  EXPECT_NE(page.html.find("<!-- VRCE_00001A2B_00000001 -->" + repeated("<div>", 64) + "x" + repeated("</div>", 64) +
                           "<!-- VR_ITEM_END --><hr /><div><b>open</b></div><!-- VR_ITEM_END --><hr />" +
                           repeated("<big>", 7) + "y" + repeated("</big>", 7) + "<!-- VR_ITEM_END -->" + kLinkSheet +
                           "</body></html>"),
            std::string::npos)
      << page.html;
}

// Previous and next entry read the first entry's marker within a page's
// first 1024 bytes: the head leaves it room for a title of 250 bytes (the
// sheet that keeps links to their text ends the page instead).
TEST_F(PageComposerTest, TheFirstEntrysMarkerStaysWhereSteppingReadsIt) {
  dic_->titles[1] = std::string(250, 't');
  const ComposedPage page = Compose({E(0x1A2B, 1)});
  EXPECT_LT(page.html.find("<!-- VRCE_00001A2B_00000001 -->"), 1024u - 31u);
}

TEST_F(PageComposerTest, APagePast50000BytesIsCutAndTheRestGoesToTheNdatFile) {
  const size_t start = PageStartSize();
  const std::string big(20000, 'x');
  for (uint32_t k = 1; k <= 5; ++k) dic_->bodies[k] = "<p>" + big + "</p>";
  const ComposedPage page = Compose({E(0x1A2B, 1), E(0x1A2B, 2), E(0x1A2B, 3), E(0x1A2B, 4, {2, 5}), E(0x1A2B, 5)});
  EXPECT_GT(page.html.size(), kPageCutSize);
  EXPECT_EQ(Count(page.html, big), 3u);
  EXPECT_EQ(Count(page.html, kPageItemEndMarker), 2u);  // none after the third
  const std::string stamp = page.pageFile.substr(0, 14);
  EXPECT_TRUE(page.html.ends_with("</p><hr /><br /><div align=\"center\"><a href=\"" + stamp +
                                  ".ndat\">NEXT</a></div><br /><br />" + kLinkSheet + "</body></html>"));
  EXPECT_EQ(page.ndatPath, pages_.path() + "/" + stamp + ".ndat");
  std::string ndat;
  ASSERT_TRUE(platform::ReadFile(page.ndatPath, ndat));
  EXPECT_EQ(ndat, std::string("\x2B\x1A\0\0\x04\0\0\0\x02\0\0\0\x02\0\0\0\x05\0\0\0"
                              "\x2B\x1A\0\0\x05\0\0\0\x01\0\0\0\0\0\0\0",
                              36));
  // The dictionary was asked for the shown entries only.
  EXPECT_EQ(dic_->seen.size(), 1u + 3u);

  // Exactly 50,000 bytes after the first entry is no cut; one byte more is.
  dic_->bodies[1] = std::string(kPageCutSize - start, 'y');
  dic_->bodies[2] = "<p>second</p>";
  ComposedPage exact = Compose({E(0x1A2B, 1), E(0x1A2B, 2)});
  EXPECT_EQ(exact.html.find("NEXT"), std::string::npos);
  EXPECT_EQ(Count(exact.html, kPageItemEndMarker), 1u);  // the last passes the size: no marker after it
  EXPECT_TRUE(exact.ndatPath.empty());
  dic_->bodies[1] += "y";
  ComposedPage over = Compose({E(0x1A2B, 1), E(0x1A2B, 2)});
  EXPECT_NE(over.html.find("NEXT"), std::string::npos);
  EXPECT_EQ(over.html.find("second"), std::string::npos);
  std::vector<VRMergedDicEntry> rest;
  ASSERT_TRUE(ReadMergedEntryFile(over.ndatPath, rest));
  EXPECT_EQ(rest, std::vector<VRMergedDicEntry>{E(0x1A2B, 2)});
}

TEST_F(PageComposerTest, PagesOfOneSecondKeepApartAndAPageThatCannotBeWrittenIsReported) {
  const ComposedPage first = Compose({E(0x1A2B, 1)});
  const ComposedPage second = Compose({E(0x1A2B, 2)});
  EXPECT_NE(first.pageFile, second.pageFile);
  EXPECT_EQ(std::stoull(second.pageFile.substr(0, 14)), std::stoull(first.pageFile.substr(0, 14)) + 1);
  std::string kept;
  ASSERT_TRUE(platform::ReadFile(first.pagePath, kept));
  EXPECT_NE(kept.find("entry 1"), std::string::npos);

  // A name taken by another window's page is passed over too.
  const uint64_t base = std::stoull(first.pageFile.substr(0, 14));
  pages_.Write(std::to_string(base + 2) + ".html", "another window's page");
  BodyPageComposer other(registry_, pages_.path());
  other.clock = [this] { return now_ + 2; };
  const ComposedPage third = other.Compose({E(0x1A2B, 4)}, settings_);
  EXPECT_EQ(std::stoull(third.pageFile.substr(0, 14)), base + 3);

  BodyPageComposer nowhere(registry_, pages_.Path("missing/folder"));
  const ComposedPage failed = nowhere.Compose({E(0x1A2B, 1)}, settings_);
  EXPECT_FALSE(failed.written);
  EXPECT_FALSE(failed.error.empty());
}

TEST_F(PageComposerTest, SoundColouringAndPictures) {
  const std::string sound = std::string(kSupportedSoundMarker) + "<a href=\"../temp/vrd_" + kCode + "_S1.wav\">";
  const std::string sound2 = std::string(kSupportedSoundMarker) + "<a href=\"../temp/vrd_" + kCode + "_S2.wav\">";
  dic_->bodies[1] = "<p>run fast</p>";
  dic_->bodies[2] = "<p>two</p>" + sound + sound2;
  settings_.soundAutoPlay = true;

  struct Case {
    bool flat;
    bool incremental;
    std::string target;
  } cases[] = {
      {true, false, std::string("./temp/vrd_") + kCode + "_S1.wav"},
      {false, false, ""},  // grouped lists: only a sound of the first entry
      {true, true, ""},
  };
  for (const Case& c : cases) {
    dic_->made.clear();
    settings_.flatListShown = c.flat;
    settings_.incremental = c.incremental;
    EXPECT_EQ(Compose({E(0x1A2B, 1), E(0x1A2B, 2)}).soundTarget, c.target);
    EXPECT_EQ(dic_->made, c.target.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.target});
  }

  // Search words coloured after the body start; pictures made by the
  // dictionary whose code the link names.
  settings_.soundAutoPlay = false;
  settings_.searchWordColoring = true;
  settings_.searchWords = {u"run", u"fast"};
  dic_->titles[1] = "run";
  dic_->bodies[1] = std::string("<p>run fast</p><img src=\"../temp/vrd_") + kCode + "_G1.jpg\" />" +
                    "<img src=\"../temp/vrd_FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF_G2.jpg\" />";
  dic_->made.clear();
  const ComposedPage page = Compose({E(0x1A2B, 1)});
  EXPECT_NE(page.html.find("<title>run</title>"), std::string::npos);
  EXPECT_NE(page.html.find("<font color=#FF0000>run</font> <font color=#FF0000>fast</font>"), std::string::npos);
  EXPECT_EQ(dic_->made, std::vector<std::string>{std::string("./temp/vrd_") + kCode + "_G1.jpg"});
}

// A word repeated in the search (in any case or width) is coloured once,
// not nested once per repeat, and no more different words are coloured
// than a search takes: the 16,385th different word stays as it is.
TEST_F(PageComposerTest, EachDifferentSearchWordIsColouredOnce) {
  settings_.searchWordColoring = true;
  dic_->bodies[1] = "<p>run fast, run</p>";
  settings_.searchWords.assign(800, u"run");
  settings_.searchWords.insert(settings_.searchWords.end(), {u"RUN", u"ｒｕｎ", u"fast", u"fast"});
  const std::string o = "<font color=#FF0000>", c = "</font>";
  std::string html = Compose({E(0x1A2B, 1)}).html;
  EXPECT_NE(html.find("<p>" + o + "run" + c + " " + o + "fast" + c + ", " + o + "run" + c + "</p>"), std::string::npos);

  settings_.searchWords.clear();
  for (int i = 0; i < 16384; ++i) settings_.searchWords.push_back(u"w" + Utf8ToWide(std::to_string(i)));
  settings_.searchWords[0] = u"run";
  settings_.searchWords.push_back(u"fast");
  html = Compose({E(0x1A2B, 1)}).html;
  EXPECT_NE(html.find("<p>" + o + "run" + c + " fast, " + o + "run" + c + "</p>"), std::string::npos);
}

}  // namespace

namespace {

// The page of a search that found nothing names the query as text, never as
// markup, in the page's font and colour; it writes no file.
TEST(NoHitsPageTest, NamesTheQueryEscapedInThePagesFontAndColour) {
  PageComposerSettings s;
  s.bodyFontName = u"Noto \"Sans\" CJK";
  s.bodyFontSize = 12;
  s.backgroundColor = 0x00FFEE;  // red ee, green ff, blue 00
  const std::string page = NoHitsPageHtml(u"<img src=x>猫&犬", s);
  EXPECT_NE(page.find("<p>「&lt;img src=x&gt;猫&amp;犬」に一致する項目は見つかりませんでした。</p>"), std::string::npos)
      << page;
  EXPECT_EQ(page.find("<img"), std::string::npos);
  EXPECT_NE(page.find("background-color: #EEFF00; font-family: \"Noto Sans CJK\"; font-size: 12pt;"),
            std::string::npos)
      << page;
  EXPECT_EQ(NoHitsCaption(u"猫かふぇ"), u"該当なし：猫かふぇ");
}

}  // namespace
