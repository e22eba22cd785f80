// A real EPWING book through the engine as the programs use it: the first
// 2,000 lines of EDICT, written as an EPWING book by FreePWING (see
// tests/support/real_book.h). The manager finds the book's folder,
// registers it and runs its index; every entry's page shows what EDICT
// holds, its keywords find it, and its menu and copyright pages lead where
// they say. (That every headword and reading is found as EDICT spells it,
// through the viewer's own search paths: viewer/real_book_search_test.cpp.)
//
// The answer key is EDICT itself, read here line by line with the rules by
// which the book was made (the English gloss words as keywords), and the
// counts its builder reports, never the reader's own output.
//
// By hand, on the whole book (a few minutes): VR_REALBOOK_ENTRIES=0.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <cstdlib>
#include <vector>

#include "common/encoding.h"
#include "dictionary/dictionary_registry.h"
#include "manager/dictionary_shelf.h"
#include "manager/end_to_end_test_support.h"
#include "manager/index_run.h"
#include "dictionary/dic_list_names.h"
#include "platform/atomic_file.h"
#include "platform/file.h"
#include "readers/discovery.h"
#include "readers/factory.h"
#include "search/search_engine.h"
#include "tests/support/eb_test_support.h"
#include "tests/support/real_book.h"
#include "tests/support/settings_sandbox.h"

namespace {

namespace fs = std::filesystem;

using test_support::EdictEntry;

// The leading EDICT tags of a gloss, such as "(n) (1) " or "{comp} ": runs
// of letters, digits, ",", ":" and "-" in brackets, each followed by spaces.
size_t TagLength(const std::string& gloss) {
  size_t at = 0;
  for (;;) {
    if (at >= gloss.size() || (gloss[at] != '(' && gloss[at] != '{')) return at;
    const char close = gloss[at] == '(' ? ')' : '}';
    size_t i = at + 1;
    while (i < gloss.size() && (std::isalnum(static_cast<unsigned char>(gloss[i])) || gloss[i] == ',' ||
                                gloss[i] == ':' || gloss[i] == '-')) {
      ++i;
    }
    if (i == at + 1 || i >= gloss.size() || gloss[i] != close) return at;
    at = i + 1;
    while (at < gloss.size() && gloss[at] == ' ') ++at;
  }
}

// The common English words the book leaves out of its keywords, from the
// list its builder reads too.
std::set<std::string> StopWords() {
  std::ifstream in(test_support::RealBookBuilder() + "/stop-words.txt");
  std::set<std::string> words;
  for (std::string w; std::getline(in, w);) {
    if (!w.empty() && w[0] != '#') words.insert(w);
  }
  return words;
}

// The keywords of one gloss: its English words without the leading tags,
// lower-cased, accents and full-width forms taken to ASCII, 3 letters or
// more, common words left out.
void AddKeywords(const std::string& gloss, const std::set<std::string>& stop, std::set<std::string>& out) {
  const std::u16string text = Utf8ToWide(gloss.substr(TagLength(gloss)));
  std::string word;
  auto end = [&] {
    if (word.size() >= 3 && !stop.count(word)) out.insert(word);
    word.clear();
  };
  for (char16_t c : text) {
    if (c >= 0xFF01 && c <= 0xFF5E) c = static_cast<char16_t>(c - 0xFF01 + 0x21);
    switch (c) {
      case u'é': case u'è': c = u'e'; break;
      case u'ñ': c = u'n'; break;
      case u'ó': case u'ō': case u'Ō': c = u'o'; break;
      case u'ū': c = u'u'; break;
      default: break;
    }
    if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c + 32);
    if (c >= 'a' && c <= 'z') {
      word += static_cast<char>(c);
    } else {
      end();
    }
  }
  end();
}

using test_support::PageText;

class RealEpwingBook : public ::testing::Test {
 protected:
  void SetUp() override {
    book_ = test_support::BuildRealBook(test_support::RealBookEntries());
    ASSERT_TRUE(book_);
    entries_ = test_support::ReadEdict(*book_, header_);
    std::ifstream stats(book_->folder + "/stats.tsv");
    for (std::string line; std::getline(stats, line);) {
      const size_t tab = line.find('\t');
      if (tab != std::string::npos) stats_[line.substr(0, tab)] = std::stoul(line.substr(tab + 1));
    }

    // The manager's walk finds the book in its folder, and registers it.
    shelf_.Load();
    std::vector<DiscoveryHit> hits = test_support::ScanFolder(book_->folder);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].title.rfind(u"ＥＤＩＣＴ和英辞典", 0), 0u);
    EXPECT_EQ(hits[0].formatName, "EPWING");
    ShelfProgress progress;
    ASSERT_EQ(shelf_.AddDictionaryToList(hits[0].title, hits[0].formatName, hits[0].sourcePath,
                                         hits[0].fingerprintFile, std::nullopt, false, progress)
                  .result,
              AddResult::kAdded);
    ASSERT_EQ(shelf_.dicList.size(), 1u);
    const VRDicListDBItem& record = shelf_.dicList[0];

    // The index run builds it; the index files of every kind are there.
    IndexRun run(shelf_, IndexRunSettings{});
    IndexRunProgress runProgress;
    const IndexRunOutcome outcome = run.Run({0}, runProgress);
    ASSERT_TRUE(outcome.failures.empty()) << IndexRunMessage(outcome);
    ASSERT_EQ(record.status, kDicStatusOK);
    for (const char* name : {"f_wl", "b_wl", "k_wl"}) {
      EXPECT_TRUE(fs::is_regular_file(shelf_.IndexFolder() + "/" + name)) << name;
    }

    // The viewer opens it and searches the shared indexes.
    registry_.Set(record.id, CreateDictionary(record.displayName, record.formatName, record.sourcePath,
                                              shelf_.WorkingFolder(record), record.code, record.id));
    dic_ = registry_.Find(record.id);
    ASSERT_NE(dic_, nullptr);
    ids_ = {record.id};
    ASSERT_TRUE(engine_.Init(shelf_.IndexFolder()));
    fs::create_directories(sandbox_.prefFolder() + "/h");  // where pages are, which pictures are found from
  }

  std::string Page(uint32_t item) { return test_support::ItemPage(*dic_, item); }
  std::set<uint32_t> Find(const std::string& query, char kind, bool exact) {
    std::vector<VRSearchResultItem> found;
    engine_.Search(Utf8ToWide(query), kind, exact, ids_, found);
    std::set<uint32_t> items;
    for (const VRSearchResultItem& h : found) items.insert(h.itemId);
    return items;
  }
  // What the page of an entry must show of it: the headword in bold, the
  // reading, and each gloss (its tags apart) on a line of its own.
  std::vector<std::string> Expected(const EdictEntry& e) {
    std::vector<std::string> parts = {"<b>" + PageText(e.head) + "</b><br />"};
    if (!e.reading.empty()) parts.push_back("<br />【" + PageText(e.reading) + "】<br />");
    for (const std::string& gloss : e.glosses) {
      const size_t tags = TagLength(gloss);
      if (gloss == "(P)") continue;  // shown as the picture of "popular", checked apart
      // A line of its own: its tags in the book's decoration, then the text.
      std::string piece = "<br />";
      if (tags > 0) piece += "<b>" + PageText(gloss.substr(0, tags)) + "</b>";
      // The letters JIS X 0208 lacks are the book's half-width external
      // characters 0xA121-0xA127, shown as their pictures.
      for (char16_t c : Utf8ToWide(gloss.substr(tags))) {
        const size_t letter = std::u16string_view(u"Ōéèñóōū").find(c);
        if (letter == std::u16string_view::npos) {
          piece += PageText(WideToUtf8(std::u16string(1, c)));
          continue;
        }
        parts.push_back(piece);
        piece.clear();
        parts.push_back(Picture("h_gaiji", ("A12" + std::to_string(letter + 1)).c_str()));
        ++halfWidthLetters_;
      }
      parts.push_back(piece + "<br />");
    }
    return parts;
  }
  bool Shows(const std::string& page, const EdictEntry& e) {
    for (const std::string& part : Expected(e)) {
      if (page.find(part) == std::string::npos) return false;
    }
    return true;
  }
  std::string Picture(const char* folder, const char* code) {
    return "../dic/" + shelf_.dicList[0].code + "/" + folder + "/" + code + ".bmp";
  }

  test_support::SettingsSandbox sandbox_;
  DictionaryShelf shelf_{sandbox_.prefFolder()};
  std::optional<test_support::RealBook> book_;
  std::map<std::string, size_t> stats_;  // stats.tsv: the builder's counts
  std::string header_;
  std::vector<EdictEntry> entries_;
  DictionaryRegistry registry_;
  CVRDictionary* dic_ = nullptr;
  CVRSearchEngine engine_{registry_};
  std::vector<uint32_t> ids_;
  size_t halfWidthLetters_ = 0;
};

TEST_F(RealEpwingBook, EveryEntryShowsItsGlossesAndItsKeywordsFindIt) {
  // (Of the first 2,000 lines, EDICT line 567 has no gloss and is not written.)
  ASSERT_EQ(entries_.size(), stats_["entries"]);
  const std::set<std::string> stop = StopWords();
  ASSERT_GT(stop.size(), 50u);
  const std::vector<uint32_t> items = test_support::EntryItems(*dic_, entries_);
  ASSERT_EQ(items.size(), entries_.size()) << "no item shows " << entries_[items.size()].Heading();
  std::map<std::string, std::set<uint32_t>> keywords;  // keyword -> the entries it must find
  size_t popular = 0, keywordsMade = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const EdictEntry& e = entries_[i];
    SCOPED_TRACE(e.Heading());
    const uint32_t item = items[i];
    const std::string page = Page(item);
    EXPECT_TRUE(Shows(page, e)) << page;
    // "(P)" is shown as the external character "popular" (full-width 0xA122).
    if (std::find(e.glosses.begin(), e.glosses.end(), "(P)") != e.glosses.end()) {
      ++popular;
      EXPECT_NE(page.find(Picture("z_gaiji", "A122")), std::string::npos) << page;
      EXPECT_NE(page.find("(P)"), std::string::npos) << page;
    }
    std::set<std::string> own;
    for (const std::string& gloss : e.glosses) AddKeywords(gloss, stop, own);
    for (const std::string& k : own) keywords[k].insert(item);
    keywordsMade += own.size();
  }
  EXPECT_EQ(popular, stats_["entries marked (P)"]);
  EXPECT_EQ(halfWidthLetters_, stats_["half-width external characters"]);
  // Every keyword finds every entry it was made from.
  test_support::EntryPages pages(*dic_);
  for (const auto& [keyword, items] : keywords) {
    const std::set<uint32_t> hits = Find(keyword, 'k', true);
    for (uint32_t item : items) {
      const bool found =
          hits.count(item) || std::any_of(hits.begin(), hits.end(), [&](uint32_t h) { return pages.Same(h, item); });
      EXPECT_TRUE(found) << "keyword " << keyword << " misses item " << item;
    }
  }
  // The rules read here make the keywords the builder wrote.
  EXPECT_EQ(keywordsMade, stats_["keywords"]);
}

TEST_F(RealEpwingBook, MenuLinksLandOnTheirEntriesAndTheCopyrightPageShowsTheSign) {
  // links.tsv: the entries the menu's sample page links to, by heading.
  std::ifstream in(book_->folder + "/links.tsv");
  std::vector<std::string> linked;
  for (std::string line; std::getline(in, line);) linked.push_back(line.substr(line.find('\t') + 1));
  ASSERT_EQ(linked.size(), 8u);

  std::vector<VRSearchResultItem> menu;
  engine_.MenuSearch(ids_, menu);
  ASSERT_FALSE(menu.empty());
  std::string samples, copyright;
  for (const VRSearchResultItem& m : menu) {
    const std::string page = Page(m.itemId);
    if (page.find("<b>収録語の例</b>") != std::string::npos) samples = page;
    if (m.headword == u"著作権") copyright = page;
  }
  ASSERT_FALSE(samples.empty());
  // Each link of the sample page, in order, resolves to the entry it names.
  size_t at = 0;
  for (const std::string& heading : linked) {
    SCOPED_TRACE(heading);
    const std::string href = "href=\"VRL_";
    at = samples.find(href, at);
    ASSERT_NE(at, std::string::npos) << samples;
    const size_t label = samples.find("\">", at) + 2;
    EXPECT_EQ(samples.substr(label, samples.find("</a>", label) - label), heading);
    uint32_t target = 0;
    ASSERT_TRUE(dic_->ResolveLink(samples.substr(at + href.size() + 9, 12).c_str(), &target));
    const auto entry = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const EdictEntry& e) { return e.Heading() == heading; });
    ASSERT_NE(entry, entries_.end());
    EXPECT_TRUE(Shows(Page(target), *entry)) << Page(target);
    at = label;
  }
  // The copyright page: EDICT's header line with the sign © (full-width
  // external character 0xA121) before its "Copyright" part.
  ASSERT_FALSE(copyright.empty());
  EXPECT_NE(copyright.find("<img src=\"" + Picture("z_gaiji", "A121") + "\""), std::string::npos) << copyright;
  std::stringstream parts(header_.substr(header_.find('/') + 1));
  for (std::string part; std::getline(parts, part, '/');) {
    if (!part.empty()) { EXPECT_NE(copyright.find(PageText(part)), std::string::npos) << part; }
  }
  EXPECT_NE(copyright.find("A121.bmp\" height=\"11\" align=\"top\" alt=\"*\" /> Copyright"), std::string::npos);
  EXPECT_TRUE(fs::is_regular_file(shelf_.WorkingFolder(shelf_.dicList[0]) + "/z_gaiji/A121.bmp"));
}

// Copies of the book that lost what its reader needs, found and registered
// by the manager's scan: its text file of zeros (the directory names
// nothing: it offers no index), cut where its first word index begins
// (every index page past the end) and cut in the middle of that index. The
// run names each with why, or as cut short; only the last is built.
TEST(RealEpwingBookCopies, WhatWasLostIsNamedByTheRun) {
  const std::optional<test_support::RealBook> book = test_support::BuildRealBook(test_support::RealBookEntries());
  ASSERT_TRUE(book);
  std::string text;
  ASSERT_TRUE(platform::ReadFile(book->folder + "/edict/data/honmon", text));
  const std::optional<eb_test::TextArea> index = eb_test::FirstWordIndex(text);
  ASSERT_TRUE(index);
  const uint64_t middle = index->start + (index->end - index->start) / 2 / 2048 * 2048;
  const struct {
    const char* folder;
    std::string text;
  } copies[] = {
      {"zeros", std::string(text.size(), '\0')},
      {"no-index", text.substr(0, index->start)},
      {"half-index", text.substr(0, middle)},
  };
  test_support::SettingsSandbox sandbox;
  DictionaryShelf shelf(sandbox.prefFolder());
  shelf.Load();
  ShelfProgress quiet;
  std::vector<std::string> paths;
  for (const auto& copy : copies) {
    const std::string folder = sandbox.Path(copy.folder);
    fs::copy(book->folder, folder, fs::copy_options::recursive);
    ASSERT_TRUE(platform::WriteFileAtomically(folder + "/edict/data/honmon", copy.text));
    const std::vector<DiscoveryHit> hits = test_support::ScanFolder(folder);
    ASSERT_EQ(hits.size(), 1u) << copy.folder;
    ASSERT_EQ(shelf.AddDictionaryToList(hits[0].title, hits[0].formatName, hits[0].sourcePath,
                                        hits[0].fingerprintFile, std::nullopt, false, quiet)
                  .result,
              AddResult::kAdded);
    paths.push_back(hits[0].sourcePath);
  }
  const std::vector<std::string> names = DistinguishingNames(shelf.dicList);

  IndexRun run(shelf, IndexRunSettings{});
  IndexRunProgress progress;
  const IndexRunOutcome outcome = run.Run({0, 1, 2}, progress);
  EXPECT_EQ(outcome.built, std::vector<size_t>{2});
  ASSERT_EQ(outcome.cutShort.size(), 1u);
  EXPECT_EQ(outcome.cutShort[0].row, 2u);
  EXPECT_EQ(shelf.dicList[0].status, kDicStatusNotBuilt);
  EXPECT_EQ(shelf.dicList[1].status, kDicStatusNotBuilt);
  const std::string message = IndexRunMessage(outcome);
  EXPECT_NE(message.find("\n\n次の辞書のインデックスは作成できませんでした：\n" + names[0] +
                         "（検索に使える索引がありません：本文のファイルに本文も索引もありません）\n" + names[1] +
                         "（インデックスを作成できませんでした：本文のファイルが途中で切れていて、"
                         "検索語の索引はその先にあります）\n\n"
                         "次の辞書はファイルが途中で切れているため、その先の項目は検索できません：\n" +
                         names[2] + "（" + paths[2] + "）"),
            std::string::npos)
      << message;
}

}  // namespace
