// The Petit Royal reader on generated databases: the span codes, the item
// renderer's rules, headings, pseudo ids, browsing over ids with gaps,
// links, the conjugation page, and damaged or hostile databases.
#include "readers/formats/petitroyal/petitroyal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/preferences.h"
#include "dictionary/temp_media.h"
#include "platform/file.h"
#include "platform/sqlite_statement.h"
#include "tests/fixtures/petitroyal_fixture.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/support/linked_file_table.h"
#include "tests/support/hostile_markup.h"
#include "tests/support/live_markup.h"
#include "tests/support/page_sheet.h"
#include "tests/support/settings_sandbox.h"

namespace {

namespace pr = fixtures::petitroyal;
using pr::Span;

// Passed to the reader as the dictionary's code. It comes back inside generated file names such as
// vrd_<kCode>_KAT12.html and as the first field of a MediaRef, so the expectations below build
// those names from this one constant.
constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";

// Runs the body renderer alone, with no database or files. The default dictionary id 42 is 2A in
// hexadecimal, which is why entry links in the expectations read VRL_0000002A_REF. The fixture's
// reader is opened with the same id, so both routes give the same links.
std::string Render(std::string_view body, uint32_t dicId = 42) {
  std::string html;
  petitroyal::RenderBody(body, dicId, html);
  return html;
}

// A row is used twice: code and attrs build the input span, and expected is compared with the
// whole output, not searched for in it. A missing or additional space in a row therefore makes the
// test fail.
struct SpanRow {
  const char* code;
  // Raw attribute text placed after the class. A value that isn't empty starts with its own space,
  // as in " rank='20'", and uses single quotes.
  const char* attrs;
  const char* expected;  // for the span around "x"
};

// One row per rule of the span code table, each around the text "x":
// opening texts, the text, the close text as the renderer writes it, and
// the span's own end tag.
const SpanRow kSpanRows[] = {
    {"ykg", "", R"~(x</span>)~"},
    {"mid", " rank='20'", R"~(<span style="font-size: 150%; font-weight: bold; color: brown;">*** x</span>)~"},
    {"mid", " rank='10'", R"~(<span style="font-size: 130%;  font-weight: bold; color: brown;">** x</span>)~"},
    {"mid", " rank='11'", R"~(<span style="font-size: 110%;  font-weight: bold; color: brown;">* x</span>)~"},
    {"mid", " rank='12'", R"~(<span style="font-weight: bold; color: brown;">x</span>)~"},
    {"mid", " rank='13'", R"~(<span style="font-weight: bold;">x</span>)~"},
    {"mid", " rank='00'", R"~(<span style="font-weight: bold;">x</span>)~"},
    {"mid", " rank='0C'", R"~(<span style="font-weight: bold; color: brown;">x</span>)~"},
    {"mid", " rank='99'", R"~(x</span>)~"},
    {"ggi", " rank='3'", R"~(<span style="margin-left:1em; color: brown; ">x</span>)~"},
    {"hat", " pf='/' sf='/'", R"~(<span style="margin-left: 0.5em; margin-right: 0.5em;">/x/</span>)~"},
    {"hak", " sf='/'", R"~(<span style="color: green; margin-right: 0.5em;">x<span>/</span></span>)~"},
    {"tyk", "", R"~(<span style="padding-left: 1em;">（◆x） </span>)~"},
    {"yri", " pf='P'", R"~(■■■■x</span>)~"},
    {"yry", "", R"~(<span style="padding-left: 0.5em;">x</span>)~"},
    {"sku", " pf='20'", R"~(<span style="color: brown; font-weight: bold; padding-left:0.25em; padding-right:0.25em; margin-right:0.25em;">x</span>)~"},
    {"sku", "", R"~(<span style="font-weight: bold; padding-left:0.25em; padding-right:0.25em; margin-right:0.25em;">x</span>)~"},
    {"sky", "", R"~(<span>x</span>)~"},
    {"skb", "", R"~(<span style="color: brown; font-weight: bold; margin:0 0.5em 0 0.5em;">x</span>)~"},
    {"vbn", "", R"~(<span style="color: brown; font-size: 90%; border: 1px solid brown; padding:0.1em 0.2em; margin:0 0.5em 0 0.25em;">x</span>)~"},
    {"hns", "", R"~(<span style="font-size: 90%; border: 1px solid black; padding:0 0.1em; margin:0 0.5em 0 0.25em;">x</span>)~"},
    {"snk", "", R"~(<span style="font-size: 80%; border: 1px solid black; padding:0.1em; margin:0 1em 0 0.25em;">参考</span><span>x</span>)~"},
    {"logo", "", R"~(<span style="color: brown; border:solid 1px; font-size: 90%; padding:0 0.25em 0 0.25em; margin:0 0.25em 0 0.25em;">x</span>)~"},
    {"logo_c", "", R"~(<span style="color: brown; font-size: 90%;  padding:0 0.25em 0 0.25em; margin:0 0.25em 0 0.25em;">x</span>)~"},
    {"kkm", "", R"~(<span style="border:solid 1px; font-size: 80%; padding:0 0.2em 0 0.2em; margin:0 0.5em 0 0.5em;">x</span>)~"},
    {"kkm_c", "", R"~(<span style="color: brown; border:solid 1px brown; font-size: 90%; padding:0 0.1em 0 0.1em; margin:0 0.3em 0 0.3em;">x</span>)~"},
    {"hnk", "", R"~(<span style="font-weight: bold; color: brown">―― x</span>)~"},
    {"kyo", "", R"~(<span style="font-size: larger; font-weight: bold;">x</span>)~"},
    {"skan", "", R"~(<span style="font-size: 75%; vertical-align: +10%; ">x</span>)~"},
    {"rubi", "", R"~(<span style="font-size: 70%; ">x</span>)~"},
    {"gnk", "", R"~(<span style="font-weight: bolder; ">x</span>)~"},
    {"has", "", R"~(<span style="color: brown; margin-left:0.5em; ">◇</span><span style="font-weight: bolder; ">x</span>)~"},
    {"msb", "", R"~(<span style="padding-right:1em; ">x</span>)~"},
    {"msy", "", R"~(<span style="padding-left:0.5em; margin-left:0.25em;">x</span>)~"},
    {"kgu", "", R"~(<span>x</span>)~"},
    {"kby", "", R"~(<span>x</span>)~"},
    {"nami", "", R"~(<span>x</span>)~"},
    {"kju", "", R"~(<span>x</span>)~"},
    {"eng", "", R"~( （<span style="font-weight:bolder;">x<span>） </span></span>)~"},
    {"maru", "", R"~(<span style="font-size: 90%; border: 1px solid black; padding:0.1em 0.1em;">x</span>)~"},
    {"kwa", "", R"~(<span style="font-weight: bold; margin-right:0.5em;">x</span>)~"},
    {"kwy", "", R"~(<span>x</span>)~"},
    {"bet", "", R"~(<span style="font-weight: bold; padding-right:0.5em;">x</span>)~"},
    {"gok", "", R"~(<span style="margin-right:0.5em; ">｟x｠</span>)~"},
    {"hse", "", R"~(<span> （←x） </span>)~"},
    {"gos", "", R"~(<span> ((x)) </span>)~"},
    {"zhk", "", R"~(<span> ((x))</span>)~"},
    {"gnt", "", R"~(<span style="margin-right:0.3em; ">｟x｠</span>)~"},
    {"bny", "", R"~(<span>〖x〗</span>)~"},
    {"ryk", "", R"~(<span> （略：x） </span>)~"},
    {"ggn", "", R"~(<span> （＜x） </span>)~"},
    {"gng", "", R"~(<span> （←x） </span>)~"},
    {"hgo", "", R"~(<span> （★x） </span>)~"},
    {"doi", "", R"~(<span>　（=x）　</span>)~"},
    {"hai", "", R"~(<span>（⇔x）</span>)~"},
    {"stm", "", R"~(<span> ((x)) </span>)~"},
    {"henk", "", R"~(<span> （x） </span>)~"},
    {"dou", "", R"~(<span> （x） </span>)~"},
    {"hoj", "", R"~(<span>｟x｠</span>)~"},
    {"bns", "", R"~(<span>(( x ))</span>)~"},
    {"bnk", "", R"~(<span> （過分：x）</span>)~"},
    {"phn", "", R"~(<span>/x/</span>)~"},
    {"dbg", "", R"~(<span><b>［ </b>x<b> ］</b></span>)~"},
    {"kbn", "", R"~(<span style="margin-left:1.5em; font-weight:bold; ">【x】</span>)~"},
    {"jds", "", R"~(<span> （助動： x）</span>)~"},
    {"sny", "", R"~(<span style="margin-left: 1em; ">➯x</span>)~"},
    {"kji", "", R"~(<span style="color:Brown; width:95%; ">会話をつなぐx</span>)~"},
    {"tyi", "", R"~(<span><span style="color:Brown; border:solid 1px Brown; font-size: 90%; padding:0.1em; margin-right:0.3em; ">注意</span>x</span>)~"},
    {"rui", "", R"~(<span><span style="color:Brown; border:solid 1px Brown; ">類語</span>x</span>)~"},
    {"rsm", "", R"~(<span><span style="color:white; background-color: Brown; ">レジュメ</span>x</span>)~"},
    {"kri", "", R"~(<span style="font-weight: bold;"><span style="color:Brown; border:solid 1px　Brown; font-size: 80%; padding:0 0.2em 0 0.2em; margin:0 0.5em 0 0.5em; ">会話</span>x</span>)~"},
    {"knr", "", R"~(<span><span style="color:Brown; border:solid 1px Brown; font-size: 80%; padding:0 0.2em 0 0.2em; margin:0 0.5em 0 0.5em;">関連<br /></span>x</span>)~"},
    {"rsme", "", R"~(<span>x</span>)~"},
    {"kakomi", "", R"~(<span>x</span>)~"},
    {"pnt", "", R"~(<span style="font-family: bold 80%; background-color: Brown; color: white; padding: 0.1em; margin-right: 0.5em; ">ポイントx</span>)~"},
    {"dim", "", R"~(<span style="color:Brown; margin-right:1em; ">x</span>)~"},
    {"dbn", "", R"~(<span style="font-weight: bold; color: white; background-color: Brown; padding-left:0.3em; padding-right:0.3em; margin-right:0.3em;">x</span>)~"},
    {"lia", "", R"~(<span style="font-size: 50%; vertical-align: +40%; color: Brown;">x</span>)~"},
    {"maru_b", "", R"~(<span style="font-size: 90%; vertical-align: +10%; color: white; background-color:#000000;">x</span>)~"},
    {"okr", "", R"~(<span> ＝x</span>)~"},
};

// Some rows expect an end tag with no start tag, such as ykg or mid with rank 99, which give
// x</span>. The renderer drops the start tag but still passes the end tag through, and the table
// pins that down. Where a code has a close text, it comes before the end tag: hak with sf='/'
// gives x, then <span>/</span>, then </span>.
TEST(PetitRoyalSpans, EveryCodeOfTheTable) {
  for (const SpanRow& row : kSpanRows) {
    // Code and attributes are both printed on failure, since mid and sku have several rows that
    // differ only in their attributes.
    EXPECT_EQ(Render(Span(row.code, "x", row.attrs)), row.expected) << row.code << row.attrs;
  }
}

// Covers what the one-span table can't: attributes given singly or left out, spans inside spans,
// input that ends early, and classes outside the table. A close text has to be remembered per open
// span. In the gos and bny case the inner 〗 comes out at the first end tag and the outer )) at the
// second.
TEST(PetitRoyalSpans, ConditionsFallbacksAndBlockLabels) {
  const std::string hat = R"(<span style="margin-left: 0.5em; margin-right: 0.5em;">)";
  // Ends right after the ◆ on purpose. The case that uses it has no end tag, so the closing ） of
  // tyk must not appear in the output.
  const std::string tyk = R"(<span style="padding-left: 1em;">（◆)";
  // The blockmark cases show how narrow that rule is. The start tag disappears in all of them, but
  // 用例 and 関連 vanish together with their end tag only when the label is followed directly by it.
  // Any other label, a label with markup inside, or one cut off before its end tag stays as text,
  // and an end tag that is present stays too.
  const struct {
    std::string body, expected;
  } cases[] = {
      // Markers alone.
      {Span("hat", "x", " sf='/'"), hat + "x/</span>"},
      {Span("hat", "x", " pf='/'"), hat + "/x</span>"},
      {Span("hak", "x"), R"(<span style="color: green; margin-right: 0.5em;">x</span>)"},
      {Span("yri", "x"), "x</span>"},
      {Span("ggi", "x", " rank='2'"), "x</span>"},
      {Span("mid", "x"), "x</span>"},
      // Nested: each close text before its own end tag, the inner first.
      {"<span class='gos'>a<span class='bny'>b</span>c</span>", "<span> ((a<span>〖b〗</span>c)) </span>"},
      {"<span class='hak' sf='/'>a<span class='eng'>b</span></span>",
       R"(<span style="color: green; margin-right: 0.5em;">a （<span style="font-weight:bolder;">b<span>） </span></span><span>/</span></span>)"},
      // No end tag: no close text.
      {"<span class='tyk'>x", tyk + "x"},
      // Unknown and capitalised codes show as blue text; a style span
      // stays; no class or a double-quoted one is a plain span.
      {Span("zzz", "x"), R"(<span style="color:blue;" >&lt;span class='zzz'&gt;</span>x</span>)"},
      {Span("HNS", "x"), R"(<span style="color:blue;" >&lt;span class='HNS'&gt;</span>x</span>)"},
      {"<span style='color:red' class='zzz'>x</span>", "<span style='color:red' class='zzz'>x</span>"},
      {"<span>x</span>", "<span>x</span>"},
      {"<span style='color:red'>x</span>", "<span>x</span>"},
      {"<span class=\"hns\">x</span>", "<span>x</span>"},
      // Block labels.
      {"<span class='blockmark'>用例</span>after", "after"},
      {"<span class='blockmark'>関連</span>", ""},
      {"<span class='blockmark'>other</span>after", "other</span>after"},
      {"<span class='blockmark'>用例<b>x</b></span>", "用例<b>x</b></span>"},
      {"<span class='blockmark'>", ""},
      {"<span class='blockmark'>用例", "用例"},
  };
  for (const auto& c : cases) EXPECT_EQ(Render(c.body), c.expected) << c.body;
}

// Tags are matched by their exact spelling, not as a browser would read them. <br/> and <br />
// pass, while <br> and the capital <B> are shown as text. Start and end tags are judged
// separately: <tt> is dropped silently but </tt> is shown, and the unknown <a href='x'> is shown
// while its </a> passes as a real tag.
TEST(PetitRoyalRenderer, TagRules) {
  // The wrapper for a tag the renderer doesn't know. The tag itself follows with its angle
  // brackets escaped, so a reader of the page sees it as red text and the browser doesn't act on
  // it.
  const std::string red = R"(<span style="color:#FF0000;" >)";
  // An entry link becomes VRL_, the dictionary id as eight hexadecimal digits, _REF and the
  // reference: id 42 and reference 123 give VRL_0000002A_REF123. Quotes and ampersands in the
  // reference are escaped so that it can't leave the href attribute. A searchItem call that never
  // closes its quote yields no link at all, only the text after the tag.
  const struct {
    std::string body, expected;
  } cases[] = {
      {"plain text", "plain text"},
      {"<i>a</i><b>b</b><sup>2</sup>", "<i>a</i><b>b</b><sup>2</sup>"},
      {"a<br/>b<br />c", "a<br/>b<br />c"},
      {"a<br>b", "a" + red + "&lt;br&gt;</span>b"},
      {"<tt>x</tt>", "x" + red + "&lt;/tt&gt;</span>"},
      {"<table class='hyou'><tr><td>x</td></tr></table>",
       R"(<table style="width: 90%; margin:0.5em 2em 0.5em 2em; border:solid 1px black; " rules="all" ><tr><td>x</td></tr></table>)"},
      {"<table class='examples'>", R"(<table style="width: 90%; margin: 0 1em 0 1em; ">)"},
      {"<table class='resume'>", R"(<table style="width: 90%; margin:0 1em 0 1em; ">)"},
      {"<table class='musubi'>",
       R"(<table style="margin-left: 2em; "><tr><td><span style="color: brown; font-size: 90%; border: 1px solid brown; padding:0.1em 0.2em; margin:0 0.5em 0 0.25em;">結びつき</span></td></tr>)"},
      {"<table>", "<table>"},
      {"<table class=\"hyou\">", "<table class=\"hyou\">"},
      // Entry links: the reference escaped, the other attributes gone.
      {pr::EntryLink("123", "y"), R"(<a href="VRL_0000002A_REF123">y</a>)"},
      {pr::EntryLink("1\" onmouseover=\"x()&", "y"), R"(<a href="VRL_0000002A_REF1&quot; onmouseover=&quot;x()&amp;">y</a>)"},
      {"<a href='x'>y</a>", red + "&lt;a href='x'&gt;</span>y</a>"},
      {"<a onClick=\"searchItem('12\">y", "y"},
      // Anchors by name.
      {"<a name='idiom_7' />", ""},
      {"<a name='point' />", ""},
      {"<a name='ruigo' />", R"(<a style="color: brown; " />)"},
      {"<a name='kaiwa_seiku' />", R"(<a style="color: brown; font-weight:bold; font-size:90%;" />)"},
      {"<a name='other' />", red + "&lt;a name='other' /&gt;</span>"},
      {"<!-- c -->", red + "&lt;!-- c --&gt;</span>"},
      {"<B>x</B>", red + "&lt;B&gt;</span>x" + red + "&lt;/B&gt;</span>"},
  };
  for (const auto& c : cases) EXPECT_EQ(Render(c.body), c.expected) << c.body;
}

// The exact output doesn't matter here, only that nothing in it can run or load. The inputs
// therefore go through a checker of live markup instead of being compared with expected strings.
TEST(PetitRoyalRenderer, HostileMarkupStaysInert) {
  // The samples put handlers on tags the renderer otherwise accepts, break out of a quoted link
  // reference, bring in elements it doesn't know, and end in the middle of a tag. The svg sample
  // separates name and attribute with a slash instead of a space, which a browser accepts as well.
  const std::string hostile[] = {
      "<i onmouseover='alert(1)'>x</i>",
      "<span style=\"x\" onclick='alert(1)'>x</span>",
      "<table onclick='x'><tr onclick='y'><td style='background:url(http://x)'>x</td></tr></table>",
      pr::EntryLink("\"><script>alert(1)</script>", "x"),
      pr::EntryLink("1\" onmouseover=\"alert(1)", "x"),
      "<script>alert(1)</script><img src=x onerror=alert(1)>",
      "<span class='zzz' onclick='x'>y</span><b",
      "x<svg/onload=alert(1)",
  };
  for (const std::string& body : hostile) {
    const std::string html = Render(body);
    // Comparing with an empty list, instead of testing for emptiness, makes a failure print the
    // problems that were found.
    EXPECT_EQ(live_markup::Problems(html), std::vector<std::string>{}) << body << "\n" << html;
  }
  // Repeats the check with the shared hostile samples in four surroundings: bare text, an inline
  // tag, a table cell, and a span whose class x is not in the code table and so takes the path for
  // unknown codes.
  hostile::ExpectInert([](const std::string& body) { return Render(body); },
                       {"#", "<b>#</b>", "<table><tr><td>#</td></tr></table>", "<span class='x'>#</span>"});
}

// An installation with its working folder.
struct Fixture {
  // The folder member is initialised before this body runs, so its paths can be used here. The
  // work folder starts empty: a test that needs sem or divmap.dat writes it after constructing the
  // fixture and before calling Open.
  explicit Fixture(const pr::Database& db = pr::SampleDatabase()) {
    pr::WriteInstallation(dir.Path("install"), db);
    std::filesystem::create_directories(dir.Path("work"));
  }
  // Each call builds a new reader over the same two folders, so nothing one reader has kept can
  // affect the next. The caller owns the reader and must keep the fixture alive while using it,
  // because the files lie in the fixture's folder.
  std::unique_ptr<CVRPetitRoyal> Open() const {
    return std::make_unique<CVRPetitRoyal>("プチ・ロワイヤル", dir.Path("install"), kCode, 42, dir.Path("work"));
  }
  fixtures::ScopedTempDir dir{"petitroyal"};
};

// A pseudo id is kPetitRoyalPseudoBase plus the byte offset of a record in work/sem. It names a
// phrase, and resolving it gives the phrase's text and the real item the phrase belongs to.
TEST(PetitRoyalReader, HeadingsAndPseudoIds) {
  Fixture f;
  // A record takes five bytes besides its text. "grand café" is 11 bytes in UTF-8, so the second
  // record starts at 16. That one has no text, so the third starts at 21, and its 255 bytes put
  // the fourth at 21 + 5 + 255 = 281. The fourth is cut to 7 bytes, which leaves two of its three
  // text bytes.
  const std::string sem = pr::SemRecord(7, "grand café") + pr::SemRecord(12, "") +
                          pr::SemRecord(3, std::string(255, 'a')) + pr::SemRecord(3, "cut").substr(0, 7);
  f.dir.Write("work/sem", sem);
  auto dic = f.Open();
  ASSERT_TRUE(dic->HasDatabase());
  std::string h;
  dic->GetUTF8HeadWord(3, h);
  // The heading is returned as stored, with its markup and the conjugation button. GetHTML gives
  // the same item the bare title "aller" and turns the button into a link under the entry.
  EXPECT_EQ(h, "<b>aller</b>" + pr::ConjugationButton("12"));
  dic->GetUTF8HeadWord(4, h);
  // An id without a row gives the word "error", not an empty string. Empty is kept for headings
  // that exist but hold nothing.
  EXPECT_EQ(h, "error");
  dic->GetUTF8HeadWord(0x7FFFFFFF, h);
  EXPECT_EQ(h, "error");
  dic->GetUTF8HeadWord(kPetitRoyalPseudoBase, h);
  EXPECT_EQ(h, "grand café");
  dic->GetUTF8HeadWord(kPetitRoyalPseudoBase + 16, h);  // n = 0: empty, not "error"
  EXPECT_EQ(h, "");
  dic->GetUTF8HeadWord(kPetitRoyalPseudoBase + 21, h);
  EXPECT_EQ(h, std::string(255, 'a'));
  // A record cut short and one past the end: nothing.
  uint32_t item = 99;
  std::string text = "kept";
  // Both outputs are filled with marker values first, to show that a failed lookup leaves them
  // alone. Offset 281 has a full record head but too little text, and offset 1000 lies beyond the
  // end of the file.
  EXPECT_FALSE(dic->ResolvePseudoId(kPetitRoyalPseudoBase + 281, &item, &text));
  EXPECT_FALSE(dic->ResolvePseudoId(kPetitRoyalPseudoBase + 1000, &item, &text));
  EXPECT_EQ(item, 99u);
  EXPECT_EQ(text, "kept");
  dic->GetUTF8HeadWord(kPetitRoyalPseudoBase + 281, h);
  EXPECT_EQ(h, "error");
  // The text pointer may be null when only the item is wanted. The record at 16 has an empty text
  // and still resolves, to item 12.
  EXPECT_TRUE(dic->ResolvePseudoId(kPetitRoyalPseudoBase + 16, &item, nullptr));
  EXPECT_EQ(item, 12u);
  // Item 5 lies below the base, so it is an ordinary id and not a phrase, and the lookup refuses
  // it.
  EXPECT_FALSE(dic->ResolvePseudoId(5, &item, nullptr));
}

// Item ids are not consecutive, so stepping has to go through the id list in divmap.dat and not
// add or subtract one. From 3 the next item is 7, then 12.
TEST(PetitRoyalReader, BrowsingOverIdsWithGaps) {
  Fixture f;
  // Four values are written but three items are counted: the closing 0xFFFFFFFF is not an item.
  // This is also why there is nothing after 12.
  f.dir.Write("work/divmap.dat", pr::DivMap({3, 7, 12, 0xFFFFFFFF}));
  // A one-letter text makes a record of 6 bytes, so the phrase of item 7 is at the base and the
  // phrase of item 3 at the base plus 6.
  f.dir.Write("work/sem", pr::SemRecord(7, "p") + pr::SemRecord(3, "q"));
  auto dic = f.Open();
  EXPECT_EQ(dic->GetItemCount(), 3u);
  uint32_t at = 0;
  ASSERT_TRUE(dic->GetItemAt(0, &at));
  EXPECT_EQ(at, 3u);
  uint32_t out = 0;
  EXPECT_FALSE(dic->GetPrevItem(3, &out));
  ASSERT_TRUE(dic->GetNextItem(3, &out));
  EXPECT_EQ(out, 7u);
  ASSERT_TRUE(dic->GetNextItem(7, &out));
  EXPECT_EQ(out, 12u);
  EXPECT_FALSE(dic->GetNextItem(12, &out));
  ASSERT_TRUE(dic->GetPrevItem(12, &out));
  EXPECT_EQ(out, 7u);
  // A phrase steps from its real item.
  ASSERT_TRUE(dic->GetNextItem(kPetitRoyalPseudoBase, &out));
  EXPECT_EQ(out, 12u);
  EXPECT_FALSE(dic->GetPrevItem(kPetitRoyalPseudoBase + 6, &out));
  EXPECT_FALSE(dic->GetNextItem(kPetitRoyalPseudoBase + 100, &out));
}

// The locator is the part of an entry link from REF on. The prefix must stand at the start and in
// capitals. The digits after it are read up to the first other character, so REF12x gives 12 and
// REF alone gives 0, and a number too large for 32 bits stops at 0xFFFFFFFF.
TEST(PetitRoyalReader, ResolveLink) {
  Fixture f;
  auto dic = f.Open();
  const struct {
    const char* locator;
    bool ok;
    uint32_t item;
  } cases[] = {
      {"REF1234", true, 1234}, {"REF", true, 0},      {"REF12x", true, 12},
      {"ref12", false, 77},    {"XREF12", false, 77}, {"REF99999999999", true, 0xFFFFFFFF},
  };
  for (const auto& c : cases) {
    // Set anew for each case, so that a refused locator can be seen to leave the value at 77.
    uint32_t item = 77;
    EXPECT_EQ(dic->ResolveLink(c.locator, &item), c.ok) << c.locator;
    EXPECT_EQ(item, c.item) << c.locator;
  }
}

// Asks for the page through a phrase, which covers the whole path at once: phrase to item, item to
// heading and body, and the button in the heading to the link under the body.
TEST(PetitRoyalReader, EntryPageWithTitleLinkAndFooter) {
  Fixture f;
  f.dir.Write("work/sem", pr::SemRecord(3, "aller à pied"));
  auto dic = f.Open();
  std::string title = "old", html;
  // Item 0 doesn't exist. The call must neither change the title nor add anything to the page, not
  // even the surrounding table.
  dic->GetHTML(0, {}, true, 16, title, html);
  EXPECT_EQ(title, "old");
  EXPECT_EQ(html, "");
  dic->GetHTML(kPetitRoyalPseudoBase, {}, true, 16, title, html);
  EXPECT_EQ(title, "aller");  // the item's heading, not the phrase
  const std::string expected =
      std::string(R"(<table style="width: 100%;">)") +
      R"(<span style="color: green; margin-right: 0.5em;">行く</span>)"
      R"(<span style="font-weight: bold; padding-left:0.25em; padding-right:0.25em; margin-right:0.25em;">)" +
      R"(<span style="color:#FF0000;" >&lt;img src='m.gif' /&gt;</span>aller à pied</span>徒歩で行く )"
      R"(<a href="VRL_0000002A_REF7">café</a></table>)"
      R"(<p><a style="border: solid 1px; padding: 0.1em; " href="../temp/vrd_)" +
      std::string(kCode) + R"(_KAT12.html">活用表</a></p>)";
  ASSERT_GE(html.size(), expected.size());
  // Only the start of the page is compared exactly. The footer after it is merely searched for its
  // end mark and the dictionary's name, so its other markup can change without breaking this test.
  EXPECT_EQ(html.substr(0, expected.size()), expected);
  EXPECT_NE(html.find("<!-- Vocabrine: END OF BODY -->"), std::string::npos);
  EXPECT_NE(html.find("プチ・ロワイヤル</span>"), std::string::npos);
}

TEST(PetitRoyalReader, PagesInTurnEachShowTheirOwnBody) {
  // Items asked for in turn, again, through a phrase, and two items with
  // one body: each page holds its own item's body (the reader keeps the
  // body it rendered last).
  pr::Database db = pr::SampleDatabase();
  // Item 20 has the same body as item 12 but another heading. Asking for 12 and then 20 shows that
  // the title follows the id even when the bodies can't be told apart.
  db.items.push_back({"20", "pieds", Span("hak", "足")});
  Fixture f(db);
  f.dir.Write("work/sem", pr::SemRecord(3, "aller à pied"));
  auto dic = f.Open();
  const std::string aller =
      R"(<span style="color: green; margin-right: 0.5em;">行く</span>)"
      R"(<span style="font-weight: bold; padding-left:0.25em; padding-right:0.25em; margin-right:0.25em;">)"
      R"(<span style="color:#FF0000;" >&lt;img src='m.gif' /&gt;</span>aller à pied</span>徒歩で行く )"
      R"(<a href="VRL_0000002A_REF7">café</a>)";
  const std::string pied = R"(<span style="color: green; margin-right: 0.5em;">足</span>)";
  // The end tag has no start tag in front of it: the span code opened nothing, and the renderer
  // lets the end tag through.
  const std::string cafe = "コーヒー（飲み物）</span>";
  // The order is what matters. Item 3 returns after another item, then comes again at once through
  // its phrase, where a kept body may be reused, and once more at the end. A body kept under the
  // wrong id would show up as the previous turn's text.
  const struct {
    uint32_t id;
    const char* title;
    std::string body;
  } kTurns[] = {
      {3, "aller", aller}, {12, "pied", pied}, {3, "aller", aller}, {kPetitRoyalPseudoBase, "aller", aller},
      {7, "café", cafe},   {12, "pied", pied}, {20, "pieds", pied}, {3, "aller", aller},
  };
  for (const auto& turn : kTurns) {
    // The text already in html must survive, since GetHTML appends to its output. The title, by
    // contrast, is replaced.
    std::string title, html = "before";
    dic->GetHTML(turn.id, {}, true, 16, title, html);
    EXPECT_EQ(title, turn.title) << turn.id;
    const std::string expected = "before<table style=\"width: 100%;\">" + turn.body + "</table>";
    EXPECT_EQ(html.substr(0, expected.size()), expected) << turn.id;
  }
  // The last page shown was item 3, so asking for the plain text of 7 and then 12 checks that this
  // path doesn't return a body kept for another item either. The nine characters compared are the
  // whole text of item 7's body.
  std::u16string plain;
  dic->GetPlainText(7, plain);
  EXPECT_EQ(plain.substr(0, 9), u"コーヒー（飲み物）");
  dic->GetPlainText(12, plain);
  EXPECT_EQ(plain.substr(0, 1), u"足");
}

// The id ends up in a file name and in a link, so only letters, digits, underscore and hyphen have
// a case that gets a link. An empty id, a path, a quote, a button without a call and a call with
// an open quote give a page without the link, and the heading's text still becomes the title.
TEST(PetitRoyalReader, ConjugationLinksOnlyForPlainIds) {
  const struct {
    std::string heading;
    bool linked;
  } cases[] = {
      {"x" + pr::ConjugationButton("a_B-9"), true},
      {"x" + pr::ConjugationButton(""), false},
      {"x" + pr::ConjugationButton("../../x"), false},
      {"x" + pr::ConjugationButton("1\"><script>"), false},
      {"x<input value='活用表' />", false},
      {"x<input value='活用表' onclick=\"showCTable('12)\" />", false},
  };
  for (const auto& c : cases) {
    pr::Database db;
    db.items = {{"1", c.heading, "body"}};
    Fixture f(db);
    std::string title, html;
    f.Open()->GetHTML(1, {}, true, 16, title, html);
    EXPECT_EQ(title.substr(0, 1), "x");
    EXPECT_EQ(html.find("_KAT") != std::string::npos, c.linked) << c.heading;
    EXPECT_EQ(live_markup::Problems(html), std::vector<std::string>{}) << html;
  }
}

TEST(PetitRoyalReader, ConjugationPageBytes) {
  test_support::SettingsSandbox sandbox;
  // Two of the added rows exist so that later refusals mean something. 1'2 and 1.2 are both in the
  // table, so when MakeLinkedFile turns them down the reason is the form of the id and not a
  // missing row.
  pr::Database db = pr::SampleDatabase();
  db.conjuItems.push_back({"1'2", "quote", "q"});
  db.conjuItems.push_back({"evil", "<script>x</script>t", "<b onclick='x'>b</b><iframe src='x'></iframe>"});
  db.conjuItems.push_back({"nul", std::nullopt, std::nullopt});
  db.conjuItems.push_back({"1.2", "dot", "d"});
  Fixture f(db);
  auto dic = f.Open();
  // The page carries the content policy of every page the viewer shows and
  // links no file: without a sheet in the installation it has none.
  EXPECT_EQ(dic->ConjugationPage("12"),
            "<?xml version=\"1.0\"?><html lang=\"ja\"><head><meta http-equiv=\"content-type\" content=\"text/html; "
            "charset=UTF-8\" /><meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src "
            "file: data:; media-src file:; style-src 'unsafe-inline'; script-src 'none'; object-src 'none'; frame-src "
            "'none'; child-src 'none'; worker-src 'none'; form-action 'none'; base-uri 'none'\" /><title>aller</title>"
            "</head><body><table><tr><td>je vais</td></tr></table>" +
                test_support::kExpectedLinkSheet + "</body></html>\n");
  EXPECT_NE(dic->ConjugationPage("1'2"), std::nullopt);  // a bound value: the quote is data
  // Were the id pasted into the SQL text, this would match every row. As a bound value it is just
  // a key that no row has.
  EXPECT_EQ(dic->ConjugationPage("1' OR '1'='1"), std::nullopt);
  EXPECT_EQ(dic->ConjugationPage("99"), std::nullopt);
  const std::optional<std::string> evil = dic->ConjugationPage("evil");
  ASSERT_TRUE(evil);
  // The page's own frame aside (its head, and the link sheet that ends its
  // body), nothing of the row is live.
  const size_t bodyStart = evil->find("<body>") + 6;
  // Cuts out the two places where row data lands, the title and the body, and joins them for the
  // check. The 7 and 6 are the lengths of <title> and <body>. The link sheet is searched from the
  // end, because it is the last thing in the body and the row's own text comes before it.
  const std::string rowPart = evil->substr(evil->find("<title>") + 7, evil->find("</title>") - evil->find("<title>") - 7) +
                              evil->substr(bodyStart, evil->rfind(test_support::kExpectedLinkSheet) - bodyStart);
  EXPECT_EQ(live_markup::Problems(rowPart), std::vector<std::string>{}) << *evil;
  // The row exists but its heading and page are NULL. That still makes a page, unlike an id with
  // no row.
  EXPECT_NE(dic->ConjugationPage("nul"), std::nullopt);

  // Through the base operation: only the temp folder, only plain ids.
  const std::string temp = GetPreferencePathUtf8(kPrefTemp);
  std::filesystem::create_directories(temp);
  const std::string page = temp + "/vrd_" + kCode + "_KAT12.html";
  // The file name alone tells the reader what to write: it holds the dictionary's code and the id
  // 12. The bytes on disk must equal those ConjugationPage returns.
  ASSERT_TRUE(dic->MakeLinkedFile(page));
  std::string bytes;
  ASSERT_TRUE(platform::ReadFile(page, bytes));
  EXPECT_EQ(bytes, *dic->ConjugationPage("12"));
  EXPECT_FALSE(dic->MakeLinkedFile(temp + "/vrd_" + kCode + "_KAT99.html"));
  // The name is the one that worked above and only the folder differs. The next line checks that
  // the refusal also left no file behind.
  EXPECT_FALSE(dic->MakeLinkedFile(f.dir.Path("work") + "/vrd_" + kCode + "_KAT12.html"));
  EXPECT_FALSE(std::filesystem::exists(f.dir.Path("work") + "/vrd_" + std::string(kCode) + "_KAT12.html"));
  EXPECT_FALSE(dic->MakeLinkedFile(temp + "/vrd_" + kCode + "_KAT1'2.html"));
  // A name the temp folder would take, but no id a page links: no file.
  EXPECT_FALSE(dic->MakeLinkedFile(temp + "/vrd_" + kCode + "_KAT1.2.html"));
  EXPECT_FALSE(std::filesystem::exists(temp + "/vrd_" + kCode + "_KAT1.2.html"));
  // Asked directly, only a plain id reaches the table.
  for (const char* key : {"AT1'2", "AT1.2", "AT", "AT12 "}) {
    EXPECT_EQ(dic->ReadMediaBytes(MediaRef{kCode, "_K", key, ".html"}), std::nullopt) << key;
  }
  EXPECT_NE(dic->ReadMediaBytes(MediaRef{kCode, "_K", "AT12", ".html"}), std::nullopt);
  // Takes away the page written above, so that the shared table of cases, which uses the same
  // _KAT12.html name, doesn't find it already there.
  std::filesystem::remove(page);
  std::filesystem::create_directories(sandbox.Path("elsewhere"));
  test_support::ExpectLinkedFileTable(*dic, "_KAT12.html", sandbox.Path("elsewhere"));
}

// The installation's sheet is written into the page, what a page may hold
// of it: plain rules with the declarations a style attribute keeps. What
// loads, lifts a box over the page, tests attributes or could end the
// style element goes.
TEST(PetitRoyalReader, ConjugationPageHoldsTheSafeRulesOfTheInstallationsSheet) {
  test_support::SettingsSandbox sandbox;
  Fixture f(pr::SampleDatabase());
  // The last line opens a comment that never ends. It stands last because everything after it
  // belongs to the comment, and its h3 rule must be dropped instead of written out half finished.
  f.dir.Write("install/css/conju.css",
              "/* conjugation tables */\n"
              "@import url(http://127.0.0.1:1/import.css);\n"
              "@charset \"UTF-8\";\n"
              "table.conju { border-collapse: collapse; width: 100%; }\n"
              "td, th { border: solid 1px #999; padding: 2px 4px; background: url(http://127.0.0.1:1/bg.png); }\n"
              ".temps > span { color: Brown; font-weight: bold }\n"
              "a[href^=http] { color: red; }\n"
              "td:hover { color: red; }\n"
              "p { position: fixed; top: 0; left: 0; }\n"
              "@media screen { td { color: red; } }\n"
              "@font-face { font-family: x; src: url(http://127.0.0.1:1/font.woff); }\n"
              "h1 { font-family: \"&lt;/style&gt;&lt;script&gt;\"; color: blue; }\n"
              "h2 { font-family: \"a}b\"; }\n"
              "h3 { color: green; /* open comment\n");
  auto dic = f.Open();
  const std::optional<std::string> page = dic->ConjugationPage("12");
  ASSERT_TRUE(page);
  const size_t open = page->find("<style type=\"text/css\">\n");
  ASSERT_NE(open, std::string::npos) << *page;
  const size_t close = page->find("</style>", open);
  // The added 8 is the length of </style>, so the comparison covers the complete element and would
  // show any additional rule. The .temps rule has no semicolon after its last declaration and
  // keeps that form.
  EXPECT_EQ(page->substr(open, close + 8 - open),
            "<style type=\"text/css\">\n"
            "table.conju { border-collapse: collapse; width: 100%; }\n"
            "td, th { border: solid 1px #999; padding: 2px 4px; }\n"
            ".temps > span { color: Brown; font-weight: bold }\n"
            "</style>");
  // Fixes the place of the sheet as well: directly before the title, inside the head. The rest of
  // the page is the same as without a sheet.
  EXPECT_TRUE(page->ends_with("</style><title>aller</title></head><body><table><tr><td>je vais</td></tr></table>" +
                              test_support::kExpectedLinkSheet + "</body></html>\n"));
  EXPECT_EQ(page->find("<link"), std::string::npos);
  EXPECT_EQ(page->find("url("), std::string::npos);
}

// Three outcomes are kept apart: a row whose columns are NULL or missing gives empty text, a
// missing table or unreadable file gives "error", and a page for an item that can't be read adds
// nothing to the output.
TEST(PetitRoyalReader, DamagedDatabases) {
  // No database at all, a file that is no database, one cut short, missing
  // tables and columns, NULLs: no crash, "error" headings, empty bodies.
  pr::Database nulls;
  nulls.items = {{"1", std::nullopt, std::nullopt}};
  Fixture withNulls(nulls);
  std::string title = "t", html;
  withNulls.Open()->GetHTML(1, {}, true, 16, title, html);
  // The title was "t" before the call. An existing row with a NULL heading replaces it with an
  // empty one, and the NULL body still gets its surrounding table.
  EXPECT_EQ(title, "");
  EXPECT_TRUE(html.starts_with(R"(<table style="width: 100%;"></table>)")) << html;

  pr::Database narrow = pr::SampleDatabase();
  // The items table has only its id column here. The row for item 3 can be found but has no
  // heading to read, so the result is empty and not "error".
  narrow.itemsIdOnly = true;
  Fixture idOnly(narrow);
  std::string h;
  idOnly.Open()->GetUTF8HeadWord(3, h);
  EXPECT_EQ(h, "");

  pr::Database noItems = pr::SampleDatabase();
  noItems.withItems = noItems.withConjuItems = false;
  Fixture missing(noItems);
  auto dic = missing.Open();
  dic->GetUTF8HeadWord(3, h);
  EXPECT_EQ(h, "error");
  EXPECT_EQ(dic->ConjugationPage("12"), std::nullopt);

  Fixture notDb;
  notDb.dir.Write("install/DB/petit_royal.sqlite", "this is no database at all, just some text bytes");
  Fixture cut;
  std::string whole;
  ASSERT_TRUE(platform::ReadFile(cut.dir.Path("install/DB/petit_royal.sqlite"), whole));
  // Half of a real database keeps the valid file header, so unlike the text file it looks like a
  // database at first and fails only once its contents are read.
  cut.dir.Write("install/DB/petit_royal.sqlite", whole.substr(0, whole.size() / 2));
  Fixture gone;
  std::filesystem::remove(gone.dir.Path("install/DB/petit_royal.sqlite"));
  for (Fixture* f : {&notDb, &cut, &gone}) {
    auto d = f->Open();
    d->GetUTF8HeadWord(3, h);
    EXPECT_EQ(h, "error");
    html.clear();
    d->GetHTML(3, {}, true, 16, title, html);
    // A second request to the same reader, for another item, shows that the first failure doesn't
    // leave it in a state where a later call adds something to the page.
    d->GetHTML(12, {}, true, 16, title, html);
    EXPECT_EQ(html, "");
    EXPECT_EQ(d->ConjugationPage("12"), std::nullopt);
  }
  EXPECT_FALSE(gone.Open()->HasDatabase());
}

TEST(PetitRoyalReader, DatabaseFileRewrittenHoldsOnlyItsLastRows) {
  // The fuzz target's database: made once, its rows replaced for each
  // input. The reader must see the last rows alone, in the order a fresh
  // file gives them.
  fixtures::ScopedTempDir dir("petitroyal");
  std::filesystem::create_directories(dir.Path("install/DB"));
  std::filesystem::create_directories(dir.Path("work"));
  pr::DatabaseFile file(dir.Path("install/DB/petit_royal.sqlite"), pr::Database{});
  // The sample rows go in first so that there is something to clear away. Their items 7 and 12 and
  // conjugation 12 must be gone after the next write.
  file.Write(pr::SampleDatabase());
  pr::Database second;
  // Item 5 is put before item 3 on purpose. The row ids checked at the end follow the order of
  // insertion, which sorted ids would hide.
  second.items = {{"5", "cinq", pr::Span("hak", "五")}, {"3", "trois", ""}};
  second.indices = {{"5", "cinq", std::nullopt}, {"3", "trois", "troi"}};
  second.conjuItems = {{"c1", "cinq", "<b>c</b>"}};
  file.Write(second);
  // Writing the same rows twice must not double them or make their row ids go on from the earlier
  // ones.
  file.Write(second);

  CVRPetitRoyal dic("プチ・ロワイヤル", dir.Path("install"), kCode, 42, dir.Path("work"));
  std::string h;
  for (const auto& [id, heading] : std::vector<std::pair<uint32_t, std::string>>{
           {5, "cinq"}, {3, "trois"}, {7, "error"}, {12, "error"}}) {
    dic.GetUTF8HeadWord(id, h);
    EXPECT_EQ(h, heading) << id;
  }
  EXPECT_EQ(dic.ConjugationPage("12"), std::nullopt);
  EXPECT_NE(dic.ConjugationPage("c1"), std::nullopt);

  // Looks at the tables directly, since the reader's answers wouldn't reveal leftover rows or
  // shifted row ids. Row ids must start at 1 again, as in a new file: the items give "1 5 2 3 ",
  // which is row 1 with id 5 and row 2 with id 3. The last query counts conju_indices, for which
  // the second set has no rows.
  const platform::ReadOnlyDatabase db(dir.Path("install/DB/petit_royal.sqlite"));
  std::vector<std::string> rows;
  for (const char* sql : {"SELECT rowid, item_id, word FROM indices;", "SELECT rowid, id FROM items;",
                          "SELECT rowid, conju_id FROM conju_items;", "SELECT count(*) FROM conju_indices;"}) {
    platform::SqliteStatement q(db.handle(), sql);
    std::string row;
    while (q.NextRow()) {
      for (int c = 0; c < q.ColumnCount(); ++c) row += q.Text(c) + " ";
    }
    rows.push_back(row);
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"1 5 cinq 2 3 trois ", "1 5 2 3 ", "1 c1 ", "0 "}));
}

}  // namespace
