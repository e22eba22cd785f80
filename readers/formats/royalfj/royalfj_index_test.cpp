// The index run of the Royal French-Japanese reader: the numbering and
// divmap.dat, the words of item pages and of the product's headword,
// conjugation and phrase indexes, "sem" and its pseudo ids, and what a
// failing write leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "index/index_kind.h"
#include "platform/atomic_file.h"
#include "readers/formats/royalfj/royalfj.h"
#include "tests/fixtures/royalfj_fixture.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/support/index_sink_support.h"

namespace {

namespace fj = fixtures::royalfj;
using fj::Sjis;
using Ids = std::vector<uint32_t>;

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr uint32_t kPhrase = kRoyalFJPhraseBase;

struct IndexRun {
  fixtures::ScopedTempDir dir{"royalfj_index"};
  std::string contents, work;
  test_support::RecordingSink sink;
  bool ok = false;

  explicit IndexRun(const fj::Installation& installation, bool run = true) {
    contents = fj::WriteInstallation(dir.path(), installation);
    std::filesystem::create_directories(contents);
    work = dir.Path("work");
    std::filesystem::create_directories(work);
    if (run) Again();
  }
  CVRRoyalFJ Open() { return CVRRoyalFJ("Royal", contents, kCode, 9, work); }
  bool Again() {
    sink = {};
    CVRRoyalFJ fj = Open();
    ok = fj.MakeIndex(sink, {});
    return ok;
  }
  // The ids of a word of a kind ("" words are words too); none: empty.
  Ids Of(char kind, std::string_view utf8) {
    const auto& words = sink.words[kind];
    const auto found = words.find(Utf8ToWide(utf8));
    return found == words.end() ? Ids{} : found->second;
  }
  std::vector<std::string> Words(char kind) {
    std::vector<std::string> out;
    for (const auto& [word, ids] : sink.words[kind]) out.push_back(WideToUtf8(word));
    return out;
  }
  std::string File(std::string_view name) { return dir.Read("work/" + std::string(name)); }
};

// UTF-8 byte order is the order of the code points, and so of the word
// maps for the words of these tests (all in the basic plane).
std::vector<std::string> Sorted(std::vector<std::string> words) {
  std::sort(words.begin(), words.end());
  return words;
}

fj::ItemPage Item(std::string name, const std::string& bodyUtf8) { return {name, fj::BodyPage(Sjis(bodyUtf8)), ""}; }

TEST(RoyalFJIndex, NumberingAndDivMap) {
  fj::Installation s;
  s.items = {Item("B-00001", ""), Item("A-00002", ""), Item("A-00001", "")};
  s.files = {{"itemPages/A/a-00001.htm", ""}, {"itemPages/A/A_00001.htm", ""},  {"itemPages/A/A-00001.html", ""},
             {"itemPages/A/B-00001.htm", ""}, {"itemPages/A/A-00001_head.htm", ""}, {"itemPages/A/A-0001.htm", ""}};
  IndexRun run(s);
  ASSERT_TRUE(run.ok);
  const std::string expected = fj::DivMapRecord(0, "A-00001") + fj::DivMapRecord(1, "A-00002") +
                               fj::DivMapRecord(2, "B-00001");
  ASSERT_EQ(run.File("divmap.dat"), expected);
  EXPECT_EQ(run.File("divmap.dat").substr(11, 4), std::string("\x01\x00\x00\x00", 4));
  EXPECT_EQ(run.File("sem"), "");
  EXPECT_EQ(run.sink.kinds, (std::vector<char>{'f', 'b', 'k'}));
  run.Again();
  EXPECT_EQ(run.File("divmap.dat"), expected);  // a second run writes the same bytes
  CVRRoyalFJ fj = run.Open();
  EXPECT_EQ(fj.GetItemCount(), 3u);

  IndexRun empty(fj::Installation{});
  ASSERT_TRUE(empty.ok);
  EXPECT_TRUE(std::filesystem::exists(empty.work + "/divmap.dat"));
  EXPECT_EQ(empty.File("divmap.dat"), "");
  EXPECT_EQ(empty.Open().GetItemCount(), 0u);
}

TEST(RoyalFJIndex, LetterFoldersOfACopiedDisc) {
  // A copy may carry a letter folder in lower case or with a version
  // suffix; a letter missing is passed over.
  fj::Installation s;
  s.items = {Item("A-00001", "")};
  s.files = {{"itemPages/c/C-00001.htm", ""}, {"itemPages/E;1/E-00001.htm", ""}, {"itemPages/e/E-00002.htm", ""}};
  IndexRun run(s);
  ASSERT_TRUE(run.ok);
  EXPECT_EQ(run.File("divmap.dat"),
            fj::DivMapRecord(0, "A-00001") + fj::DivMapRecord(1, "C-00001") + fj::DivMapRecord(2, "E-00001"));
}

TEST(RoyalFJIndex, AnUnreadablePageKeepsItsNumber) {
  fj::Installation s;
  s.items = {Item("A-00001", fj::Yakugo("一")), Item("A-00003", fj::Yakugo("三"))};
  IndexRun run(s, false);
  std::filesystem::create_directories(run.contents + "/itemPages/A/A-00002.htm");  // a folder
  ASSERT_TRUE(run.Again());
  EXPECT_EQ(run.File("divmap.dat").substr(11, 11), fj::DivMapRecord(1, "A-00002"));
  EXPECT_EQ(run.Of('f', "三"), Ids{2});
}

// Each row: the inner markup of one page's body (UTF-8, turned into page
// bytes) and the words it gives of each kind.
struct WordCase {
  std::string body;
  std::vector<std::string> forward;
  std::vector<std::string> keywords;
};

TEST(RoyalFJIndex, TranslationWords) {
  const std::string gaiji = fj::Gaiji(0x889F);
  const WordCase cases[] = {
      {fj::Yakugo("（口語）大きい, 広い"), {"大きい", "広い"}, {}},
      {fj::Yakugo("=big"), {}, {"big"}},
      {fj::Yakugo("[植物]の一種"), {}, {}},
      {fj::Yakugo("小さい[注]もの"), {"小さいもの"}, {}},
      {fj::Yakugo("ボール[球]の"), {"ボール"}, {}},
      {fj::Yakugo("彼は「行く」と言った"), {"彼は", "行く"}, {}},
      {fj::Yakugo("白・黒"), {"白・黒"}, {}},
      {fj::Yakugo("「白・黒」"), {"白", "黒"}, {}},
      {fj::Yakugo("赤，青；緑"), {"赤", "青", "緑"}, {}},
      {fj::Yakugo("…続き"), {"続き"}, {}},
      {fj::Yakugo("（a（b）c）残り"), {}, {"c）残り"}},
      {fj::Yakugo("［略］短い｛注｝言葉(x)"), {"短い言葉"}, {}},
      {fj::Yakugo("ー[x]"), {"ー"}, {}},  // 81 5B is no "["
      {fj::Yakugo("読み" + fj::Rubi("よみ")) + fj::Yakugo("<a href=\"x\">リンク</a>本文") +
           fj::Yakugo(fj::Jump("A-00002", "跳ぶ") + "先"),
       {"読み", "本文", "跳ぶ先"},
       {}},
      {"<span class=\"yakugo\" id=\"x\">無視</span><span  class=\"yakugo\">無視</span><SPAN class=\"yakugo\">無視</span>",
       {},
       {}},
      {fj::Yakugo("<i>斜</i><b>太</b><span class=\"x\">入れ子</span>"), {"斜太入れ子"}, {}},
      {fj::Yakugo("ｶﾀｶﾅ") + fj::Yakugo("Ａ1") + fj::Yakugo("a  b  ") + fj::Yakugo("全　角"),
       {"全　角"},
       {"a b", "Ａ1", "ｶﾀｶﾅ"}},
      {fj::Yakugo(gaiji + "材") + fj::Yakugo("塩&amp;胡椒"), {"\u6798材"}, {"塩&胡椒"}},
      {fj::Yakugo("同じ") + fj::Yakugo("同じ, 同じ"), {"同じ"}, {}},
      {"<span class=\"yakugo\">閉じない", {"閉じない"}, {}},
  };
  for (const WordCase& c : cases) {
    SCOPED_TRACE(c.body);
    fj::Installation s;
    // The gaiji code is written raw, outside the conversion of the text.
    std::string body;
    const size_t g = c.body.find(gaiji);
    body = g == std::string::npos ? Sjis(c.body)
                                  : Sjis(c.body.substr(0, g)) + gaiji + Sjis(c.body.substr(g + gaiji.size()));
    s.items = {{"A-00001", fj::BodyPage(body), ""}};
    IndexRun run(s);
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(run.Words('f'), Sorted(c.forward));
    EXPECT_EQ(run.Words('k'), Sorted(c.keywords));
    for (const std::string& w : c.forward) {
      EXPECT_EQ(run.Of('f', w), Ids{0});  // once per page
      std::u16string reversed = Utf8ToWide(w);
      std::reverse(reversed.begin(), reversed.end());
      EXPECT_EQ(run.Of('b', WideToUtf8(reversed)), Ids{0}) << w;
    }
    EXPECT_EQ(run.sink.words['b'].size(), c.forward.size());
  }
}

TEST(RoyalFJIndex, DamagedItemPages) {
  // Cut in a tag, in an external-character span, in a double-byte character,
  // and a span never closed: what stands before the damage is read.
  const std::string yakugo = "<span class=\"yakugo\">";
  const std::string pages[] = {
      yakugo + Sjis("前") + "</span>" + yakugo + Sjis("後") + "<span cla",
      yakugo + Sjis("前") + "<span class=\"gaiji\">\x88",
      yakugo + Sjis("前") + "<span class=\"gaiji\">",
      yakugo + Sjis("前") + "\x88",
      yakugo + Sjis("前") + "<span class=\"rubi\">",
      yakugo + Sjis("前") + "<a href=",
  };
  const std::vector<std::vector<std::string>> forward = {
      {"前", "後"}, {"前"}, {"前"}, {}, {"前"}, {"前"}};
  for (size_t i = 0; i < std::size(pages); ++i) {
    SCOPED_TRACE(i);
    fj::Installation s;
    s.items = {{"A-00001", pages[i], ""}};
    IndexRun run(s);
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(run.Words('f'), forward[i]);
  }
  // A word ending in a cut external-character tag stops there.
  std::u16string wide;
  bool japanese = true;
  royalfj::PageWordToWide(Sjis("前") + "<span class=\"gaiji\">\x88", wide, japanese);
  EXPECT_EQ(wide, u"前");
  EXPECT_TRUE(japanese);
}

TEST(RoyalFJIndex, HeadwordAndConjugationRows) {
  fj::Installation s;
  s.items = {Item("A-00001", fj::Yakugo("行く")), Item("A-00002", fj::Yakugo("行く")), Item("B-00001", "")};
  s.files = {
      {"index/Midasi/A/iA001.htm",
       fj::MidasiPage({{"A-00001", "aller<sup>1</sup>"},
                       {"A-00001", "un (a) (b)"},
                       {"A-00002", "deux (a"},
                       {"A-00002", "trois(a)"},
                       {"A-00002", " (vide)"},
                       {"A-00002", "caf&eacute;&#233;&#xE9;"},
                       {"Z-00009", "nowhere"},
                       {"A-00001", "行く"}}) +
           "<td onClick=\"open_detail('A-00001')\"><td onClick=\"open_detail('A-00002')\"><a name=\"uniq\">later</a></td>"
           "<a name=\"uniq\">alone</a></td><td onClick=\"open_detail('A-00001')\"></td>"
           // carried over to the next page of the letter
           "<td onClick=\"open_detail('B-00001')\">"},
      {"index/Midasi/A/iA002.htm", "<a name=\"uniq\">carried</a></td><a name=\"uniq\">open to the end</td>x"},
      {"index/Midasi/A/iA01.htm", fj::MidasiPage({{"A-00001", "eight"}})},
      {"index/Midasi/A/iA0001.htm", fj::MidasiPage({{"A-00001", "ten"}})},
      {"index/Midasi/A/IA003.htm", fj::MidasiPage({{"A-00001", "capital"}})},
      {"index/Midasi/A/iB003.htm", fj::MidasiPage({{"A-00001", "other"}})},
      {"index/Midasi/A/iA004.HTM", fj::MidasiPage({{"A-00001", "upper"}})},
      {"index/Conju/A/iA001.htm",
       fj::ConjuPage({{"A-00002", "va<sup>1</sup>"}, {"A-00002", "allons (x)"}}) +
           "<td onClick=\"open_detail('A-00001')\"><a name=\"uniq\"></a></td></td>"
           "<td onClick=\"open_detail('B-00001')\">"},
      {"index/Conju/A/iA002.htm", "<a name=\"uniq\">not carried</a></td><a name=\"uniq\">"},
  };
  IndexRun run(s);
  ASSERT_TRUE(run.ok);
  const std::map<std::string, Ids> forward = {
      {"aller", {0}}, {"un", {0}}, {"deux (a", {1}}, {"trois(a)", {1}}, {"", {1}}, {"caf\u00e9\u00e9\u00e9", {1}},
      {"行く", {0, 1, 0}},  // the item pages first, then the index row
      {"later", {1}}, {"carried", {2}},
      {"va", {1}}, {"allons (x)", {1}}, {"</a>", {0}},
  };
  std::map<std::string, Ids> got;
  for (const std::string& w : run.Words('f')) got[w] = run.Of('f', w);
  EXPECT_EQ(got, forward);
  EXPECT_EQ(run.Of('b', "rella"), Ids{0});
  EXPECT_EQ(run.Of('b', "av"), Ids{1});
}

TEST(RoyalFJIndex, PhraseTextRules) {
  const std::pair<std::string, std::string> normalised[] = {
      {"a -- b", "a b"},
      {"a---b", "a -b"},
      {Sjis("『《・》』￣ー.,()?!+/[]") + "\xa2", " "},
      {"", ""},
      {Sjis("ゼい") + "\x83\x81s", Sjis("ゼい") + "\x83\x81s"},  // ゼ 83 5B, い 82 A2, メ 83 81
      {"  a  ", " a "},
      {"a\xa2" "b", "a b"},
  };
  for (const auto& [in, out] : normalised) EXPECT_EQ(royalfj::NormalisePhraseText(in), out) << in;

  const std::pair<std::string, std::string> keys[] = {
      {Sjis("avoir faim 空腹だ"), "avoir faim "},
      {"caf&eacute;", "café"},
      {"A &zz B", "A zz B"},
      {"A & B", "A B"},
      {Sjis("pas 日本 pas"), "pas pas"},
      {"a&nbsp; b", "a\u00a0 b"},
      {" x", "x"},
      {"x\x82", "x\xe3\x83\xbb"},  // a lone lead byte as the code page reads it
  };
  for (const auto& [in, out] : keys) EXPECT_EQ(royalfj::PhraseKeyText(in), out) << in;

  std::string doubles;
  for (int i = 0; i < 150; ++i) doubles += Sjis("字");
  EXPECT_EQ(royalfj::StoredPhraseText(doubles).size(), 254u);  // never half a character
  EXPECT_EQ(royalfj::StoredPhraseText("a" + doubles).size(), 255u);
  EXPECT_EQ(royalfj::StoredPhraseText(std::string(300, 'a')).size(), 255u);
}

TEST(RoyalFJIndex, PhraseFileAndKeywords) {
  std::string longText;
  for (int i = 0; i < 150; ++i) longText += "字";
  fj::Installation s;
  s.items = {Item("A-00001", ""), Item("A-00002", "")};
  s.files = {
      {"index/Seiku/B/iB001.htm", fj::SeikuPage({{"A-00001", Sjis("pas &agrave; pas 一歩ずつ")}})},
      {"index/Seiku/A/iA001.htm",
       fj::SeikuPage({{"A-00002", Sjis("aller &agrave; pied<br>歩いて")},
                      {"A-00002", Sjis("aller &agrave; pied<br>徒歩で")},  // equal to the row before
                      {"A-00002", Sjis("zz\r\nyy 十二")},
                      {"A-00001", Sjis(longText)}}) +
           // A row whose page name is cut short by its tag's end; a cell
           // that only the exact "</td>" closes.
           "<td onClick=\"moveSeikuLine('A->short</td>"
           "<td onClick=\"moveSeikuLine('A-00001')\">open<td onClick=\"moveSeikuLine('A-00002')\">inner</TD>"
           "</td >more</td>after"},
      {"index/Seiku/A/IA002.htm", fj::SeikuPage({{"A-00001", "capital"}})},
  };
  IndexRun run(s);
  ASSERT_TRUE(run.ok);
  // Sorted by page name, then key text ("A->" after "A-00002": '>' is above
  // '0'); of the two equal rows the first stays.
  const std::string records[] = {
      fj::SemRecord("A-00001", std::string(Sjis(longText)).substr(0, 254)),
      fj::SemRecord("A-00001", "openinnermore"),
      fj::SemRecord("A-00001", Sjis("pas &agrave; pas 一歩ずつ")),
      fj::SemRecord("A-00002", Sjis("aller &agrave; pied歩いて")),
      fj::SemRecord("A-00002", Sjis("zzyy 十二")),
      fj::SemRecord("A->", "short"),
  };
  std::string sem;
  std::vector<uint32_t> ids;
  for (const std::string& r : records) {
    ids.push_back(kPhrase + uint32_t(sem.size()));
    sem += r;
  }
  ASSERT_EQ(run.File("sem"), sem);
  EXPECT_EQ(ids[0], kPhrase);
  EXPECT_EQ(ids[5] - ids[4], 8u + 9u);  // a record is 8 bytes and its text
  EXPECT_EQ(run.Of('k', "openinnermore"), Ids{ids[1]});
  EXPECT_EQ(run.Of('k', "pas"), Ids{ids[2]});  // once for the phrase
  EXPECT_EQ(run.Of('k', "à"), (Ids{ids[2], ids[3]}));
  EXPECT_EQ(run.Of('k', "aller"), Ids{ids[3]});
  EXPECT_EQ(run.Of('k', "zzyy"), Ids{ids[4]});  // a line break in a cell joins the words
  EXPECT_EQ(run.Of('k', "short"), Ids{ids[5]});
  EXPECT_EQ(run.Of('k', "capital"), Ids{});
  EXPECT_EQ(run.Words('k').size(), 7u);  // and "pied"; the long phrase has no French word

  // What the viewer makes of the pseudo ids.
  CVRRoyalFJ fj = run.Open();
  std::string headword;
  fj.GetUTF8HeadWord(ids[2], headword);
  EXPECT_EQ(headword, "pas à pas 一歩ずつ");
  uint32_t next = 0;
  EXPECT_TRUE(fj.GetNextItem(ids[2], &next));
  EXPECT_EQ(next, 1u);
  EXPECT_FALSE(fj.GetNextItem(ids[3], &next));
  EXPECT_TRUE(fj.GetPrevItem(ids[3], &next));
  EXPECT_EQ(next, 0u);
  EXPECT_FALSE(fj.GetNextItem(ids[5], &next));  // "A->" names no item
}

TEST(RoyalFJIndex, SampleInstallation) {
  IndexRun run(fj::SampleInstallation());
  ASSERT_TRUE(run.ok);
  EXPECT_EQ(run.File("divmap.dat"),
            fj::DivMapRecord(0, "A-00001") + fj::DivMapRecord(1, "A-00002") + fj::DivMapRecord(2, "B-00001"));
  EXPECT_EQ(run.Words('f'), Sorted({"abandon", "aller", "allons", "café", "va", "コーヒー", "放棄", "断念", "\u6798材",
                                    "歩く", "行く", "見捨てる", "走る"}));
  EXPECT_EQ(run.Words('k'), (std::vector<std::string>{"aller", "give up", "l'abandon", "pied", "à"}));
}

TEST(RoyalFJIndex, PhrasesAfterTheRunAreReadFromTheNewSem) {
  // The reader keeps "sem" open between looks: the run that writes it anew
  // must leave no look with the old one.
  for (const bool oldFiles : {true, false}) {
    SCOPED_TRACE(oldFiles ? "older files" : "no files yet");
    IndexRun run(fj::SampleInstallation(), false);
    if (oldFiles) {
      run.dir.Write("work/divmap.dat", fj::DivMapRecord(0, "A-00001") + fj::DivMapRecord(1, "B-00001"));
      run.dir.Write("work/sem", fj::SemRecord("B-00001", "old phrase"));
    }
    CVRRoyalFJ dic = run.Open();
    std::string headword;
    uint32_t next = 0;
    dic.GetUTF8HeadWord(kPhrase, headword);
    EXPECT_EQ(headword, oldFiles ? "old phrase" : "Error");
    EXPECT_FALSE(dic.GetNextItem(kPhrase, &next));  // B-00001 is the last item; none at all

    ASSERT_TRUE(dic.MakeIndex(run.sink, {}));
    // The first record now: A-00001's phrase, which sorts before A-00002's.
    dic.GetUTF8HeadWord(kPhrase, headword);
    EXPECT_EQ(headword, "à l'abandon 放置されて");
    ASSERT_TRUE(dic.GetNextItem(kPhrase, &next));
    EXPECT_EQ(next, 1u);
    std::string aux, html;
    dic.GetHTML(kPhrase, {}, false, 16, aux, html);
    EXPECT_NE(html.find("見捨てる"), std::string::npos) << html;  // A-00001's page
  }
}

// A failing write keeps the old files and hands nothing more to the sink.
TEST(RoyalFJIndex, FailedWritesKeepTheOldFiles) {
  IndexRun run(fj::SampleInstallation(), false);
  const std::string oldDivmap = "old divmap", oldSem = "old sem";
  uint64_t writes = 0;
  platform::g_atomic_write_fault = [&](uint64_t) {
    ++writes;
    return false;
  };
  run.dir.Write("work/divmap.dat", oldDivmap);
  run.dir.Write("work/sem", oldSem);
  ASSERT_TRUE(run.Again());
  const uint64_t total = writes;
  ASSERT_GT(total, 4u);
  for (uint64_t failing = 0; failing < total; ++failing) {
    SCOPED_TRACE(failing);
    run.dir.Write("work/divmap.dat", oldDivmap);
    run.dir.Write("work/sem", oldSem);
    uint64_t count = 0;
    platform::g_atomic_write_fault = [&](uint64_t) { return count++ == failing; };
    EXPECT_FALSE(run.Again());
    const bool divmapFailed = run.File("divmap.dat") == oldDivmap;
    EXPECT_EQ(run.File("sem"), oldSem);
    EXPECT_TRUE(run.sink.words['k'].empty());
    if (divmapFailed) {
      EXPECT_TRUE(run.sink.kinds.empty());
      EXPECT_EQ(run.Open().GetItemCount(), 0u);
    } else {
      EXPECT_EQ(run.sink.kinds, (std::vector<char>{'f', 'b'}));
    }
  }
  platform::g_atomic_write_fault = nullptr;
  // A working folder that cannot be written to: nothing at all.
  IndexRun gone(fj::SampleInstallation(), false);
  std::filesystem::remove_all(gone.work);
  EXPECT_FALSE(gone.Again());
  EXPECT_TRUE(gone.sink.kinds.empty());
}

}  // namespace
