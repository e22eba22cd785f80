// The body renderer of the Royal French-Japanese reader: entry pages as
// token sequences to HTML, from the frame and its close stack to the
// pronunciation groups, the class rules, the special spans, the verb-table
// link and the headword; hostile pages checked for live markup.
#include "readers/formats/royalfj/royalfj.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dictionary/page_text.h"
#include "readers/base/markup_safety.h"
#include "tests/fixtures/royalfj_fixture.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/support/hostile_markup.h"
#include "tests/support/live_markup.h"
#include "tests/support/page_sheet.h"

namespace {

namespace fj = fixtures::royalfj;
using fj::Sjis;

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";

// An installation whose entries are pages of the given bodies, rendered by
// a dictionary with the id 42.
class Pages {
 public:
  Pages() {
    contents_ = dir_.Path("Royal/Contents/fr");
    std::filesystem::create_directories(dir_.Path("work"));
  }
  // Adds an entry A-0000n whose page's body is `body` (page bytes); its
  // item number.
  uint32_t Add(std::string_view body, std::string_view head = "") {
    const uint32_t item = count_++;
    char name[16];
    std::snprintf(name, sizeof name, "A-%05u", item + 1);
    dir_.Write(std::string("Royal/Contents/fr/itemPages/A/") + name + ".htm",
               "<html><head><title>T</title><script>x()</script></head>\r\n<body class=\"item\">" +
                   std::string(body) + "</body></html>");
    if (!head.empty()) dir_.Write(std::string("Royal/Contents/fr/itemPages/A/") + name + "_head.htm", head);
    divmap_ += fj::DivMapRecord(item, name);
    dir_.Write("work/divmap.dat", divmap_);
    return item;
  }
  CVRRoyalFJ Open() { return CVRRoyalFJ("Royal <FJ>", contents_, kCode, 42, dir_.Path("work")); }
  // The body of one entry as GetHTML writes it (without the footer).
  std::string Body(std::string_view body, std::string* aux = nullptr) {
    const uint32_t item = Add(body);
    std::string html, title;
    Open().GetHTML(item, {}, true, 16, aux ? *aux : title, html);
    return html.substr(0, html.find(kEndOfBodyMarker));
  }
  const std::string& contents() const { return contents_; }
  fixtures::ScopedTempDir& dir() { return dir_; }

 private:
  fixtures::ScopedTempDir dir_{"royalfj_render"};
  std::string contents_;
  std::string divmap_;
  uint32_t count_ = 0;
};

struct Case {
  std::string page;      // body bytes
  std::string expected;  // HTML
};

void ExpectBodies(const std::vector<Case>& cases) {
  Pages pages;
  for (const Case& c : cases) EXPECT_EQ(pages.Body(c.page), c.expected) << c.page;
}

TEST(RoyalFJRender, Frame) {
  ExpectBodies({
      {"a", "a"},
      {"&amp;&#65;&#x41;a & b&zz", "&amp;AAa  bzz"},
      {Sjis("表示"), "表示"},  // 表 is 95 5C
      {"<hr><p>x</p>", "<p>x</p>"},
      {"</span>", "</span>"},
      {"a</body>b", "a"},
      {"a<div class=\"end_zone\">b", "a"},
      {"<span class=\"yakugo\"><span class=\"unknown\">x</span>y</span>z",
       "<span style=\"font-weight:bold;\"><span style=\"padding:0px 10px 0px 5px;\"><span class=\"unknown\">x"
       "</span></span>y</span>z"},
      {"<span class=\"yakugo\">open", "<span style=\"font-weight:bold;\"><span style=\"padding:0px 10px 0px 5px;\">open"},
      {"&lt;script&gt;&quot;&#60;b&#62;", "&lt;script&gt;&quot;&lt;b&gt;"},  // references stay text
  });
  Pages pages;
  // Nothing of the page before its body tag; a page without one shows no body.
  EXPECT_EQ(pages.Body(""), "");
  pages.dir().Write("Royal/Contents/fr/itemPages/A/A-00009.htm", "<p>no body tag</p>");
  std::string html, aux;
  CVRRoyalFJ fj = pages.Open();
  fj.pageNames[9] = "A-00009";
  fj.GetHTML(9, {}, true, 16, aux, html);
  EXPECT_EQ(html.substr(0, html.find(kEndOfBodyMarker)), "");
  EXPECT_NE(html.find(">Royal &lt;FJ&gt;</span>"), std::string::npos) << html;  // the footer
}

TEST(RoyalFJRender, Failures) {
  Pages pages;
  pages.Add("x");
  CVRRoyalFJ fj = pages.Open();
  std::string html = "before", aux;
  fj.GetHTML(7, {}, true, 16, aux, html);
  EXPECT_EQ(html, "beforeRoyalFJ: entry_id error");
  html.clear();
  fj.pageNames[7] = "A-00077";
  fj.GetHTML(7, {}, true, 16, aux, html);
  EXPECT_EQ(html, "RoyalFJ: file not found");
  html.clear();
  fj.pageNames[8] = "../../x";  // never a path
  fj.GetHTML(8, {}, true, 16, aux, html);
  EXPECT_EQ(html, "RoyalFJ: file not found");
  // Phrase ids: no sem, nothing at all; a record cut short; the record's page.
  html.clear();
  fj.GetHTML(kRoyalFJPhraseBase, {}, true, 16, aux, html);
  EXPECT_EQ(html, "");
  pages.dir().Write("work/sem", fj::SemRecord("A-00001", "phrase") + "A-0");
  fj.GetHTML(kRoyalFJPhraseBase + 15, {}, true, 16, aux, html);
  EXPECT_EQ(html, "RoyalFJ: entry_id error");
  std::string byPhrase, byItem;
  fj.GetHTML(kRoyalFJPhraseBase, {}, true, 16, aux, byPhrase);
  fj.GetHTML(0, {}, true, 16, aux, byItem);
  EXPECT_EQ(byPhrase, byItem);
  EXPECT_EQ(aux, "");
}

TEST(RoyalFJRender, PronunciationGroups) {
  const std::string bold = "<span style=\"font-weight: bold;\">";
  const std::string margin = "<span style=\"margin-left:10px;\">";
  ExpectBodies({
      {"<span class=\"hatuon\"></span>", margin + bold + "</span></span>"},
      {"<span class=\"phonetic\">abc</span>", bold + "abc</span>"},
      {"<span class=\"hatuon_inline\">#2_</span>", bold + "ɛɑ\u0303ɥ</span>"},
      {"<span class=\"phonetic_inLine\">GM</span>", bold + "ɛ\u0300ɲ</span>"},
      {"<span class=\"phonetic\">a<span class=\"gosi\">#2</span>3</span>", bold + "a#2ɛ\u0303</span>"},
      {"<span class=\"phonetic\">&amp;</span>", bold + "&amp;</span>"},
      // A gosi tag right before "</span>": that "</span>" is its text, the
      // group's own is passed over and the group runs on.
      {"<span class=\"phonetic\"><span class=\"gosi\"></span></span>1</span>", bold + "</span>ã</span>"},
      {"<span class=\"Phonetic\">1</span>", "<span class=\"Phonetic\">1</span>"},
      // A span inside a group ends it at its own "</span>".
      {"<span class=\"phonetic\"><b>1</span>2</span>", bold + "<b>ã</span>2</span>"},
      // Groups the page never closes: the page's last tags are mapped.
      {"<span class=\"phonetic\">1", bold + "ã</span>"},
      {"<span class=\"phonetic\"><span class=\"gosi\">", bold + "</span>"},
  });
}

// The class rules, a row each: the class and the style spans it opens.
struct ClassRow {
  const char* name;
  std::vector<const char*> styles;
};
const ClassRow kClassRows[] = {
    {"midasi_sub", {"font:bold 120%/150% Arial;"}},
    {"branch2", {"margin:0px 5px 0px 10px;", "font:bold 110%/140% Arial;", "color:White;", "background-color:Brown;",
                 "padding:0px 3px 0px 3px;"}},
    {"branch3", {"margin:0px 5px 0px 15px;", "font:bold 110%/130% Arial;", "color:White;", "background-color:Black;",
                 "padding:0px 2px 0px 2px;"}},
    {"branch4", {"margin:0px 5px 0px 20px;", "font:bold 110%/130% Arial;", "color:Brown;", "padding:0px 2px 0px 2px;"}},
    {"branch5", {"margin:0px 5px 0px 20px;", "font:bold 110%/130% Arial;"}},
    {"dousi_num", {"vertical-align: middle;", "font-weight: bold;", "font-size: 90%;", "color: Brown;",
                   "padding:0px 5px 0px 5px;"}},
    {"yourei", {"padding-left:30px;"}},
    {"yourei_yaku", {"padding-left:10px;", "margin-left:10px;"}},
    {"yakugo", {"font-weight:bold;", "padding:0px 10px 0px 5px;"}},
    {"yougo_yaku", {"font-weight:bold;", "margin-left:10px;"}},
    {"seiku", {"margin-left: 10px;", "font:bold 110% Arial;"}},
    {"seiku_yaku", {"margin-left: 5px;", "font-weight:bold;"}},
    {"kaigyo", {"padding-left:10px;"}},
    {"aster", {"font:bold 90% Arial;", "vertical-align:middle;", "color:Brown;"}},
    {"dash", {"font:900 140% sans-serif;", "color:Brown;"}},
    {"hinsi", {"font-weight: bold;", "margin:0px 2px 0px 5px;"}},
    {"tyuki", {"font-size: 90%;", "vertical-align:middle;", "padding-left:5px;"}},
    {"gentei1", {"font-weight: bold;", "color: Brown;", "margin-left:5px;"}},
    {"gentei2", {"font-size: 90%;", "vertical-align:middle;", "margin-left:2px;"}},
    {"doui", {"margin-left: 5px;", "font-weight:bold;", "padding-left: 5px;"}},
    {"hasei", {"margin-left: 5px;", "font-weight: bold;"}},
    {"hassei", {"margin-left: 5px;", "font-weight:bold;", "font-size: 90%;", "vertical-align:middle;"}},
    {"gogen", {"margin-left: 5px;", "font-weight:bold;", "font-size: 90%;", "vertical-align:middle;"}},
    {"gosou", {"font-size: 90%;", "vertical-align:middle;"}},
    {"maehuku", {"font-size: 90%;", "vertical-align:middle;"}},
    {"bunya", {"font-size: 90%;", "vertical-align:middle;"}},
    {"henka", {"margin: 0px 5px 0px 5px;", "font-size: 90%;", "vertical-align:middle;"}},
    {"setumei", {"margin:0px 2px 0px 2px;"}},
    {"sansyo2", {"font-weight:bold;", "margin:0px 2px 0px 3px;"}},
    {"yougo", {"font-weight:bold;", "padding:0px 10px 0px 20px;"}},
    {"inyou", {"font-weight:bold;"}},
    {"inyou_yaku", {"margin: 0px 10px 0px 10px;", "font-weight:bold;", "font-size: 90%;"}},
    {"kanren", {"font-weight:bold;"}},
    {"kanren_yaku", {"margin: 0px 10px 0px 10px;", "font-weight:bold;", "font-size: 90%;"}},
    {"daimei", {"font-weight:bold;"}},
    {"sakusya", {"padding-left: 10px;", "font-weight:bold;", "font-size: 90%;", "vertical-align:middle;",
                 "color:DarkGreen;"}},
};

TEST(RoyalFJRender, ClassRules) {
  std::vector<Case> cases;
  for (const ClassRow& row : kClassRows) {
    std::string open, close;
    for (const char* style : row.styles) {
      open += std::string("<span style=\"") + style + "\">";
      close += "</span>";
    }
    cases.push_back({std::string("<span class=\"") + row.name + "\">t</span>u", open + "t" + close + "u"});
    // Any other spelling of the tag is no class tag.
    cases.push_back({std::string("<span class=\"") + row.name + "\" >t</span>",
                     std::string("<span class=\"") + row.name + "\" >t</span>"});
  }
  ASSERT_EQ(std::size(kClassRows), 36u);  // and "midasi", below
  cases.push_back({"<span class=\"yourei\"><span class=\"yakugo\">a</span>b</span>",
                   "<span style=\"padding-left:30px;\"><span style=\"font-weight:bold;\"><span style=\"padding:0px 10px "
                   "0px 5px;\">a</span></span>b</span>"});
  cases.push_back({"<span class='yourei'>a</span>", "<span class='yourei'>a</span>"});
  ExpectBodies(cases);
}

TEST(RoyalFJRender, HeadwordsIntoAux) {
  Pages pages;
  std::string aux = "old:";
  EXPECT_EQ(pages.Body("<span class=\"midasi\">caf&eacute;<sup>1</sup></span>x", &aux),
            "<span style=\"font:bold 130%/150% Arial;\"><span style=\"margin-bottom:5px;\">café<sup>1</sup>"
            "</span></span>x");
  EXPECT_EQ(aux, "old:café1");
  // Two headword spans: the last gives the headword, the first keeps its markers.
  aux.clear();
  const std::string two = pages.Body("<span class=\"midasi\">a</span><span class=\"midasi\">b</span>", &aux);
  EXPECT_EQ(aux, "b");
  EXPECT_EQ(two.find("VR_MIDASI_IN"), two.rfind("VR_MIDASI_IN"));
  EXPECT_NE(two.find("<!-- VR_MIDASI_IN -->a<!-- VR_MIDASI_OUT -->"), std::string::npos);
  // A headword span never closed takes the rest of this call's output.
  aux.clear();
  const std::string open = pages.Body("<span class=\"midasi\">a<p>b</p>", &aux);
  EXPECT_EQ(open.find("VR_MIDASI"), std::string::npos);
  EXPECT_EQ(aux.substr(0, 2), "ab");

  // Several entries on one page: each takes its own headword; an entry
  // without one takes none, and no marker of another.
  const uint32_t first = pages.Add("<span class=\"midasi\">un</span><span class=\"midasi\">one</span>");
  const uint32_t plain = pages.Add("<span class=\"midasi\">deux");
  const uint32_t none = pages.Add("trois");
  CVRRoyalFJ fj = pages.Open();
  std::string page, a1, a2, a3;
  fj.GetHTML(first, {}, true, 16, a1, page);
  fj.GetHTML(plain, {}, false, 16, a2, page);
  const std::string before = page;
  fj.GetHTML(none, {}, false, 16, a3, page);
  EXPECT_EQ(a1, "one");
  EXPECT_NE(page.find("<!-- VR_MIDASI_IN -->un<!-- VR_MIDASI_OUT -->"), std::string::npos);
  EXPECT_EQ(a2.substr(0, 4), "deux");
  EXPECT_EQ(a3, "");
  EXPECT_EQ(page.substr(0, before.size()), before);
}

TEST(RoyalFJRender, SpecialSpans) {
  const std::string arrow = "<span style=\"font-weight: bold;\"><span style=\"margin-left: 10px;\"><span style=\"color: Green;\">";
  const std::string label = "<span style=\"font-size: 90%;\"><span style=\"font-weight: bold;\">"
                            "<span style=\"vertical-align:middle;\"><span style=\"color: Brown;\">";
  ExpectBodies({
      {"<span class=\"rubi\">r</span><span class=\"gokei\">g</span><span class=\"hogo\">h</span>"
       "<span class=\"hojo\">j</span><span class=\"\">e</span>",
       "r</span>g</span>h</span>j</span>e</span>"},
      {"<span class=\"rubi\" >r</span>", "<span class=\"rubi\" >r</span>"},
      {"<span class=\"arrow\" onclick=\"x()\">" + Sjis("→") + "a</span>", arrow + "→a</span></span></span>"},
      {"<span id=\"arrow_yourei3\" class=\"arrow\">m</span>ex", arrow + "</span></span></span>ex"},
      {"<span id=\"arrow_yourei3\">m</span>", "<span id=\"arrow_yourei3\">m</span>"},
      {"<span class=\"block_label\">" + Sjis("用例") + "</span>", label + "</span></span></span></span>"},
      {"<span class=\"block_label\">" + Sjis("用例：") + "</span>", label + "用例：</span></span></span></span>"},
      {"<span class=\"jump\" onClick=\"jump('B-01234')\">voir</span>", "<a href=\"VRL_0000002A_B-01234\">voir</a>"},
      {"<span class=\"jump\" onClick=\"jump('B-0123')\">six</span>", "<a href=\"VRL_0000002A_B-0123%2527\">six</a>"},
      {"<span class=\"jump\" onClick=\"jump('a\"b c')\">q</span>", "<a href=\"VRL_0000002A_a%2522b%2520c%2527%2529\">q</a>"},
      {"<span class=\"jump\">none</span>", "none</span>"},
      {"<span class=\"gaiji\">\x82\xa0</span>x", "\u261Ex"},
      {"<span class=\"gaiji\">\x82\xae</span>x", "x"},
      {"<span class=\"gaiji\"></span>y</span>", "</span>"},
  });
  Pages pages;
  // A temporary folder: no byte of it to encode.
  const std::string zuhan = "file://" + std::filesystem::path(pages.contents()).parent_path().string() + "/zuhan/";
  EXPECT_EQ(pages.Body("<span class=\"jump\" onClick=\"openNewWin('../../../zuhan/z001.gif')\">pic</span>"),
            "<a href=\"" + zuhan + "z001.gif\">pic</a>");
  EXPECT_EQ(pages.Body("<span class=\"jump\" onClick=\"openNewWin('../../../zuhan/sub/z_2-a.gif')\">pic</span>"),
            "<a href=\"" + zuhan + "sub/z_2-a.gif\">pic</a>");
  for (const char* name : {"../x.gif", "/etc/passwd", "a/../../x", "&#46;&#46;/x", "%2e%2e/x", "a//b", "\x82",
                           "x\" onclick=\"y", ""}) {
    EXPECT_EQ(pages.Body(std::string("<span class=\"jump\" onClick=\"openNewWin('../../../zuhan/") + name +
                         "')\">pic</span>"),
              "pic</span>")
        << name;
  }
  EXPECT_EQ(pages.Body("<span class=\"jump\" onClick=\"openNewWin('../../../zuhan/x.gif\">pic</span>"), "pic</span>");
}

TEST(RoyalFJRender, VerbTableLink) {
  Pages pages;
  const std::string button = Sjis("<input type=\"button\" value=\"活用表\" ");
  const uint32_t verb = pages.Add("x", fj::HeadPage("aller") + button + "onClick=\"openVerbTable('01234')\">");
  const uint32_t shortId = pages.Add("x", button + "onClick=\"openVerbTable('012')\">");
  const uint32_t hostile = pages.Add("x", button + "onClick=\"openVerbTable('../ab')\">");
  const uint32_t before = pages.Add("x", "onClick=\"openVerbTable('01234')\">" + button);
  CVRRoyalFJ fj = pages.Open();
  auto render = [&](uint32_t item) {
    std::string html, aux;
    fj.GetHTML(item, {}, true, 16, aux, html);
    return html.substr(0, html.find(kEndOfBodyMarker));
  };
  // A page of the temp folder that the reader makes when the link is
  // followed, not the product's own file.
  EXPECT_EQ(render(verb), std::string("x<p><a style=\"border: solid 1px; padding: 0.1em; \" href=\"../temp/vrd_") +
                              kCode + "_V01234.html\">活用表</a></p>");
  EXPECT_EQ(render(shortId), "x");
  EXPECT_EQ(render(hostile), "x");
  EXPECT_EQ(render(before), "x");
}

// The page a followed verb-table link makes: the product's conjugation page
// with the content policy of every page, its title as text, its body
// rendered as an entry's body is (class spans styled, every other tag
// through the allow-list, a script's or a sheet's text and a comment going
// with them); nothing of its head, no picture or link of its own address.
TEST(RoyalFJRender, VerbTablePage) {
  Pages pages;
  pages.dir().Write("Royal/Contents/fr/conju/0/01234.htm",
                    Sjis("<html><head><title>aller &amp; co</title><script>fetch('http://h/s')</script>"
                         "<link rel=\"stylesheet\" href=\"http://h/c.css\"></head>\r\n<body>"
                         "<table><tr><td><span class=\"yakugo\">vais</span></td></tr></table>"
                         "<img src=\"http://h/i.png\"><a href=\"http://h/a\" style=\"position:fixed\">x</a>"
                         "<script>fetch('http://h/b')</script><style>p { color: red }</style><!-- <p>note</p> -->"
                         "<span class=\"midasi\">aller</span>活用</body></html>"));
  pages.dir().Write("Royal/Contents/fr/conju/A/Abcde.htm", "<body class=\"v\">plain");
  CVRRoyalFJ fj = pages.Open();
  EXPECT_EQ(fj.ReadMediaBytes(MediaRef{kCode, "_V", "01234", ".html"}),
            "<?xml version=\"1.0\"?><html lang=\"ja\"><head><meta http-equiv=\"content-type\" content=\"text/html; "
            "charset=UTF-8\" /><meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src "
            "file: data:; media-src file:; style-src 'unsafe-inline'; script-src 'none'; object-src 'none'; frame-src "
            "'none'; child-src 'none'; worker-src 'none'; form-action 'none'; base-uri 'none'\" /><title>aller &amp; "
            "co</title></head><body><table><tr><td><span style=\"font-weight:bold;\"><span style=\"padding:0px 10px 0px "
            "5px;\">vais</span></span></td></tr></table>x</a><span style=\"font:bold 130%/150% Arial;\"><span "
            "style=\"margin-bottom:5px;\">aller</span></span>活用" +
                test_support::kExpectedLinkSheet + "</body></html>\n");
  // Without a title of its own, the button's label.
  const std::optional<std::string> plain = fj.ReadMediaBytes(MediaRef{kCode, "_V", "Abcde", ".html"});
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->ends_with("<title>活用表</title></head><body>plain" + test_support::kExpectedLinkSheet +
                               "</body></html>\n"))
      << *plain;

  // Only a verb id's page of the verb-table mark is one the reader makes.
  const struct {
    MediaRef ref;
    bool page;
  } cases[] = {
      {{kCode, "_V", "01234", ".html"}, true},  {{kCode, "_V", "Abcde", ".html"}, true},
      {{kCode, "_V", "0123", ".html"}, false},  {{kCode, "_V", "012345", ".html"}, false},
      {{kCode, "_V", "01-34", ".html"}, false}, {{kCode, "_V", "01234", ".htm"}, false},
      {{kCode, "_V", "01234", ".HTML"}, false}, {{kCode, "_K", "01234", ".html"}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fj.MakesLinkedPage(c.ref), c.page) << c.ref.mark << c.ref.key << c.ref.extension;
    if (!c.page) EXPECT_EQ(fj.ReadMediaBytes(c.ref), std::nullopt) << c.ref.key;
  }
  // A verb whose page is missing makes nothing.
  EXPECT_EQ(fj.ReadMediaBytes(MediaRef{kCode, "_V", "99999", ".html"}), std::nullopt);
}

// Hostile pages: nothing live, whatever the page holds.
TEST(RoyalFJRender, HostilePagesStayInert) {
  const std::string pages[] = {
      "&lt;script&gt;alert(1)&lt;/script&gt;",
      "<img src=x onerror=alert(1)><a href=\"javascript:x()\">a</a><span onclick=\"x\">s</span>",
      "<span class=\"yakugo\" onmouseover=\"x\">y</span><div style=\"background:url(x)\">d</div>",
      "<span class=\"jump\" onClick=\"jump('\" onmouseover=\"x')\">q</span>",
      "<span class=\"phonetic\"><img src=x onerror=alert(1)></span>",
      "<span class=\"phonetic\"><span class=\"gosi\"><img src=x onerror=alert(1)></span></span>",
      "&#60;img src=x onerror=alert(1)&#62;",
  };
  Pages p;
  for (const std::string& page : pages) {
    const std::string html = p.Body(page);
    std::vector<std::string> problems;
    for (const std::string& problem : live_markup::Problems(html)) {
      // The page's own img element (its handler gone) is allowed.
      if (problem != "element img" && problem != "img address src=x") problems.push_back(problem);
    }
    EXPECT_EQ(problems, std::vector<std::string>()) << page << "\n" << html;
  }
  // Markup that would load or open something by itself, in the body, a
  // pronunciation group and a span the class rules do not know.
  hostile::ExpectInert([&](const std::string& page) { return p.Body(page); },
                       {"#", "<span class=\"phonetic\">#</span>", "<span class=\"zz\">#</span>"});
  // Token lists that end right after each consuming tag.
  for (const char* last : {"<span class=\"gaiji\">", "<span id=\"arrow_yourei\" class=\"arrow\">",
                           "<span class=\"block_label\">", "<span class=\"hatuon\">", "<span class=\"midasi\">",
                           "<span class=\"jump\" onClick=\"jump('", "<span class=\"phonetic\"><span class=\"gosi\">"}) {
    Pages q;
    q.dir().Write("Royal/Contents/fr/itemPages/A/A-00001.htm", std::string("<body >") + last);
    q.dir().Write("work/divmap.dat", fj::DivMapRecord(0, "A-00001"));
    std::string html, aux;
    q.Open().GetHTML(0, {}, true, 16, aux, html);
    EXPECT_NE(html.find(kEndOfBodyMarker), std::string::npos) << last;
  }
}

}  // namespace

