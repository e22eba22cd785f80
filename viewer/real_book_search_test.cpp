// Every word of the real EPWING book found as EDICT spells it, through the
// viewer's own search paths: the normal search with the window's default
// buttons (forward, letter correction on, one phrase), exact and by prefix,
// the backward kind, and the custom search's forward field, exact and by
// prefix. EDICT is the answer key: each headword and reading is typed as
// its line has it, never brought into the book's form first.
//
// The first 2,000 lines of EDICT (tests/support/real_book.h); by hand, the
// whole book (a few minutes): VR_REALBOOK_ENTRIES=0.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "dictionary/dictionary_registry.h"
#include "index/index_batch.h"
#include "readers/discovery.h"
#include "readers/factory.h"
#include "readers/index_maker.h"
#include "search/hit_order.h"
#include "search/search_engine.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/support/real_book.h"
#include "viewer/result_lists.h"
#include "viewer/search_driver.h"

namespace {

using test_support::EdictEntry;

constexpr uint32_t kDicId = 7;
const std::string kCode = "00112233445566778899AABBCCDDEEFF";

// Katakana as hiragana (the book files a hiragana copy of such words).
std::string Hiragana(const std::string& word) {
  std::u16string out = Utf8ToWide(word);
  for (char16_t& c : out) {
    if (c >= u'ァ' && c <= u'ヶ') c = static_cast<char16_t>(c - 0x60);
  }
  return WideToUtf8(out);
}

// The word without its middle dots (the one separator the book's ヴ words
// hold): a query is looked up without its separators too, and so meets the
// words written without them.
std::u16string Joined(std::u16string word) {
  std::erase(word, u'・');
  return word;
}

// Full-width Latin letters and digits as ASCII, as a user may type them.
std::string Ascii(const std::string& word) {
  std::u16string out = Utf8ToWide(word);
  for (char16_t& c : out) {
    if ((c >= u'Ａ' && c <= u'Ｚ') || (c >= u'ａ' && c <= u'ｚ') || (c >= u'０' && c <= u'９')) {
      c = static_cast<char16_t>(c - 0xFF01 + 0x21);
    }
  }
  return WideToUtf8(out);
}

class RealBookSearch : public ::testing::Test {
 protected:
  virtual std::optional<test_support::RealBook> Book() {
    return test_support::BuildRealBook(test_support::RealBookEntries());
  }
  void SetUp() override {
    book_ = Book();
    ASSERT_TRUE(book_);
    std::string header;
    entries_ = test_support::ReadEdict(*book_, header);
    ASSERT_FALSE(entries_.empty());

    std::vector<DiscoveryHit> found;
    DiscoveryCallbacks callbacks;
    callbacks.hit = [&](const DiscoveryHit& h) { found.push_back(h); };
    DiscoverDictionaries(book_->folder, true, callbacks);
    ASSERT_EQ(found.size(), 1u);
    IndexMergeBatch sink(index_.path());
    const DictionaryIndexJob job{.displayName = WideToUtf8(found[0].title),
                                 .sourcePath = found[0].sourcePath,
                                 .formatName = found[0].formatName,
                                 .code = kCode,
                                 .id = kDicId,
                                 .workingFolder = work_.path()};
    ASSERT_EQ(MakeDictionaryIndex(BuiltInFormats(), job, sink).status, IndexMakeStatus::kBuilt);
    ASSERT_TRUE(sink.Flush());
    registry_.Set(kDicId, CreateDictionary(job.displayName, job.formatName, job.sourcePath, work_.path(), kCode,
                                           kDicId));
    dic_ = registry_.Find(kDicId);
    ASSERT_NE(dic_, nullptr);
    pages_ = std::make_unique<test_support::EntryPages>(*dic_);
    ASSERT_TRUE(engine_.Init(index_.path()));
    VRDicListDBItem record;
    record.id = kDicId;
    record.useForwardIndex = record.useBackwardIndex = record.useKeywordIndex = 1;
    list_ = {record};
  }

  bool Normal(const std::string& word, bool exact, bool backward, uint32_t item) {
    NormalSearchRequest r;  // the window's default buttons
    r.input = Utf8ToWide(word);
    r.exact = exact;
    r.forward = !backward;
    r.backward = backward;
    return Finds(item, [&](SearchBackend& e, auto& hits, auto& words) {
      RunNormalSearch(e, list_, {kDicId}, r, hits, words);
    });
  }
  bool Custom(const std::string& word, bool exact, uint32_t item, int field = kCustomForward) {
    CustomSearchRequest r;
    r.fields = {{field, exact, Utf8ToWide(word)}};
    return Finds(item, [&](SearchBackend& e, auto& hits, auto& words) {
      RunCustomSearch(e, list_, {kDicId}, r, hits, words);
    });
  }
  // The by-headword row of the item's hit when the word is searched
  // exactly with the window's default buttons, as the row shows it; none
  // when no hit is the item's.
  std::optional<std::u16string> ByHeadwordRow(const std::string& word, uint32_t item, bool& written) {
    NormalSearchRequest r;
    r.input = Utf8ToWide(word);
    r.exact = true;
    EngineSearchBackend backend(engine_);
    std::vector<VRSearchResultItem> hits;
    std::vector<std::u16string> words;
    RunNormalSearch(backend, list_, {kDicId}, r, hits, words);
    SortResultsByHeadword({kDicId}, hits);
    std::vector<VREachWordListItem> groups;
    GroupResultsByWord(hits, groups);
    for (const VREachWordListItem& group : groups) {
      for (uint32_t i : group.indices) {
        if (hits[i].itemId == item) return WrittenGroupHeadword(registry_, group, hits, work_.path(), &written);
      }
    }
    return std::nullopt;
  }
  template <typename Run>
  bool Finds(uint32_t item, Run&& run) {
    return FindsAll({item}, run).empty();
  }
  // The items of `items` that no hit of the search is (as an entry).
  template <typename Run>
  std::vector<uint32_t> FindsAll(const std::vector<uint32_t>& items, Run&& run) {
    EngineSearchBackend backend(engine_);
    std::vector<VRSearchResultItem> hits;
    std::vector<std::u16string> words;
    run(backend, hits, words);
    std::vector<uint32_t> missed;
    for (uint32_t item : items) {
      auto is = [&](const VRSearchResultItem& h) { return h.dicId == kDicId && h.itemId == item; };
      auto same = [&](const VRSearchResultItem& h) { return h.dicId == kDicId && pages_->Same(h.itemId, item); };
      if (std::none_of(hits.begin(), hits.end(), is) && std::none_of(hits.begin(), hits.end(), same)) {
        missed.push_back(item);
      }
    }
    return missed;
  }

  std::optional<test_support::RealBook> book_;
  std::vector<EdictEntry> entries_;
  fixtures::ScopedTempDir index_{"realbook_index"}, work_{"realbook_work"};
  DictionaryRegistry registry_;
  CVRDictionary* dic_ = nullptr;
  std::unique_ptr<test_support::EntryPages> pages_;
  CVRSearchEngine engine_{registry_};
  std::vector<VRDicListDBItem> list_;
};

TEST_F(RealBookSearch, EveryHeadwordAndReadingIsFoundAsEdictSpellsIt) {
  const std::vector<uint32_t> items = test_support::EntryItems(*dic_, entries_);
  ASSERT_EQ(items.size(), entries_.size()) << "no item shows " << entries_[items.size()].Heading();

  std::vector<std::string> misses;
  size_t words = 0, kana = 0, latin = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const EdictEntry& e = entries_[i];
    for (const std::string& word : {e.head, e.reading}) {
      if (word.empty()) continue;
      ++words;
      auto miss = [&](const char* how, const std::string& typed) {
        misses.push_back(std::string(how) + " " + typed + " (" + e.Heading() + ")");
      };
      if (!Normal(word, true, false, items[i])) miss("normal exact", word);
      if (!Normal(word, false, false, items[i])) miss("normal forward", word);
      if (!Normal(word, false, true, items[i])) miss("normal backward", word);
      if (!Custom(word, true, items[i])) miss("custom exact", word);
      if (!Custom(word, false, items[i])) miss("custom forward", word);
      // Katakana typed as hiragana (not ヴ, which has no hiragana a user
      // types), full-width Latin letters and digits typed as ASCII.
      if (Hiragana(word) != word && word.find("ヴ") == std::string::npos) {
        ++kana;
        if (!Normal(Hiragana(word), true, false, items[i])) miss("normal exact in hiragana", Hiragana(word));
      }
      if (Ascii(word) != word) {
        ++latin;
        if (!Normal(Ascii(word), true, false, items[i])) miss("normal exact in ASCII", Ascii(word));
      }
    }
  }
  std::string shown;
  for (size_t i = 0; i < misses.size() && i < 200; ++i) shown += misses[i] + "\n";
  EXPECT_TRUE(misses.empty()) << misses.size() << " searches miss their entry:\n" << shown;
  EXPECT_GT(kana, entries_.size() / 4);
  EXPECT_GT(latin, 10u);
  std::cout << "real book: " << entries_.size() << " entries, " << words << " headwords and readings, "
            << misses.size() << " searches missed\n";
}

// Words typed as an input method gives them (ヴ as the hiragana ゔ) or pasted
// with units that show nothing find their entries, and the by-headword list
// shows them as the book writes them, in their own case.
TEST_F(RealBookSearch, WordsTypedWithTheHiraganaVuOrPastedAreFoundAndListedAsWritten) {
  const std::vector<uint32_t> items = test_support::EntryItems(*dic_, entries_);
  ASSERT_EQ(items.size(), entries_.size());
  auto itemOf = [&](const std::string& head, const std::string& reading) {
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].head == head && entries_[i].reading == reading) return items[i];
    }
    ADD_FAILURE() << "no entry " << head << " " << reading;
    return uint32_t{0};
  };

  std::vector<std::string> misses;
  size_t vu = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    for (const std::string& word : {entries_[i].head, entries_[i].reading}) {
      if (word.find("ヴ") == std::string::npos) continue;
      ++vu;
      if (!Normal(Hiragana(word), true, false, items[i])) misses.push_back(Hiragana(word));
    }
  }
  // シーヴィー, エスユーヴィ, テジェヴェ, ティー・ヴィー, ティーヴィー, ヴィー
  // (twice), ヴァン, ヴィップ, ヴイピーイー.
  EXPECT_EQ(vu, 10u);
  EXPECT_TRUE(misses.empty()) << misses.size() << " missed, the first " << misses[0];

  const uint32_t cdRom = itemOf("ＣＤ−ＲＯＭ", "シーディーロム");
  for (const char* pasted : {"\uFEFFＣＤ−ＲＯＭ", "ＣＤ−ＲＯＭ\u200B", "シーディー\u200Bロム", "\u2060cd-rom\u200D"}) {
    EXPECT_TRUE(Normal(pasted, true, false, cdRom)) << pasted;
  }

  // A group shows the first of its hits that writes it (ＶＡＮ【バン】 comes
  // before ＶＡＮ【ヴァン】, both filed under ばん).
  const struct {
    const char* typed;
    const char* head;
    const char* reading;
    const char* shown;
  } rows[] = {
      {"てじぇゔぇ", "ＴＧＶ", "テジェヴェ", "テジェヴェ"},
      {"エスユーヴィ", "ＳＵＶ", "エスユーヴィ", "エスユーヴィ"},
      {"ゔぁん", "ＶＡＮ", "ヴァン", "バン"},
      {"cd-rom", "ＣＤ−ＲＯＭ", "シーディーロム", "ＣＤ－ＲＯＭ"},  // the book's own minus, U+FF0D
      {"\uFEFFｖｉｐ", "ＶＩＰ", "ヴィップ", "ＶＩＰ"},
  };
  for (const auto& row : rows) {
    bool written = false;
    EXPECT_EQ(ByHeadwordRow(row.typed, itemOf(row.head, row.reading), written), Utf8ToWide(row.shown))
        << row.typed;
    EXPECT_TRUE(written) << row.typed;
  }
}

// Every ヴ word of EDICT (the book of all its lines with ヴ), typed in
// hiragana as an input method gives it (ヴ as ゔ), finds what EDICT says
// its katakana form finds: the entry itself, exact; by prefix, every entry
// with a word that begins so, cut after each ゔ (before its small vowel)
// and one unit later; backward, every entry with a word that ends so, from
// each ゔ on (middle dots left out of both, as the lookup leaves them out). Through the normal search (default buttons, and the backward
// kind) and the custom search's forward and backward fields.
class VuBookSearch : public RealBookSearch {
 protected:
  std::optional<test_support::RealBook> Book() override { return test_support::BuildRealBook(0, "ヴ"); }
};

TEST_F(VuBookSearch, EveryVuWordTypedInHiraganaFindsWhatItsKatakanaFormFinds) {
  const std::vector<uint32_t> items = test_support::EntryItems(*dic_, entries_);
  ASSERT_EQ(items.size(), entries_.size()) << "no item shows " << entries_[items.size()].Heading();

  // The book's words (EDICT's spelling) with their entries' items.
  std::vector<std::pair<std::u16string, uint32_t>> words;
  for (size_t i = 0; i < entries_.size(); ++i) {
    for (const std::string& word : {entries_[i].head, entries_[i].reading}) {
      if (!word.empty()) words.emplace_back(Utf8ToWide(word), items[i]);
    }
  }
  auto entriesWhere = [&](auto&& holds) {
    std::vector<uint32_t> found;
    for (const auto& [word, item] : words) {
      if (holds(word) && std::find(found.begin(), found.end(), item) == found.end()) found.push_back(item);
    }
    return found;
  };

  std::vector<std::string> misses;
  size_t vuWords = 0, prefixes = 0, endings = 0;
  auto check = [&](const char* how, const std::u16string& katakana, bool exact, bool backward,
                   const std::vector<uint32_t>& expected) {
    const std::string typed = Hiragana(WideToUtf8(katakana));
    NormalSearchRequest normal;
    normal.input = Utf8ToWide(typed);
    normal.exact = exact;
    normal.forward = !backward;
    normal.backward = backward;
    CustomSearchRequest custom;
    custom.fields = {{backward ? kCustomBackward : kCustomForward, exact, Utf8ToWide(typed)}};
    const size_t normalMissed = FindsAll(expected, [&](SearchBackend& e, auto& hits, auto& w) {
                                  RunNormalSearch(e, list_, {kDicId}, normal, hits, w);
                                }).size();
    const size_t customMissed = FindsAll(expected, [&](SearchBackend& e, auto& hits, auto& w) {
                                  RunCustomSearch(e, list_, {kDicId}, custom, hits, w);
                                }).size();
    if (normalMissed) misses.push_back("normal " + std::string(how) + " " + typed + ": " + std::to_string(normalMissed));
    if (customMissed) misses.push_back("custom " + std::string(how) + " " + typed + ": " + std::to_string(customMissed));
  };
  for (const auto& [word, item] : words) {
    if (word.find(u'ヴ') == std::u16string::npos) continue;
    ++vuWords;
    check("exact", word, true, false, {item});
    for (size_t at = word.find(u'ヴ'); at != std::u16string::npos; at = word.find(u'ヴ', at + 1)) {
      for (size_t end : {at + 1, at + 2}) {
        if (end > word.size()) continue;
        const std::u16string prefix = word.substr(0, end);
        ++prefixes;
        check("prefix", prefix, false, false, entriesWhere([&](const std::u16string& w) { return Joined(w).starts_with(Joined(prefix)); }));
      }
      const std::u16string ending = word.substr(at);
      ++endings;
      check("backward", ending, false, true, entriesWhere([&](const std::u16string& w) { return Joined(w).ends_with(Joined(ending)); }));
    }
  }
  std::string shown;
  for (size_t i = 0; i < misses.size() && i < 100; ++i) shown += misses[i] + "\n";
  EXPECT_TRUE(misses.empty()) << misses.size() << " searches miss entries (how many after the colon):\n" << shown;
  std::cout << "ヴ words: " << vuWords << ", prefixes " << prefixes << ", endings " << endings << ", "
            << misses.size() << " searches missed\n";
}

}  // namespace
