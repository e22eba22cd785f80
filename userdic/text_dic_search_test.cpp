/*
 * Checks the dictionary searches against small hand-written dictionaries and compares the cached
 * path with the direct scan on a larger one. The parameterised tests write a dictionary file, open
 * it through Open and run once with the cache on and once with it off, so both paths face the same
 * expected hits. The last test switches the cache on and off on one dictionary instead, and
 * repeats the comparison after edits.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "common/encoding.h"
#include "tests/fixtures/probe_trees.h"
#include "tests/fixtures/user_dic_fixture.h"
#include "userdic/text_dic.h"

namespace {

const std::string kCode = "00112233445566778899AABBCCDDEEFF";
constexpr uint32_t kDicId = 42;

// Arguments are the forward keys, the keyword keys, the headword and the body, passed on by
// position, so their order must follow the members of VRTextItem.
VRTextItem Item(std::vector<std::string> f, std::vector<std::string> k, std::string head,
                std::string body) {
  return VRTextItem{std::move(f), std::move(k), std::move(head), std::move(body)};
}

// (headword, item id) of each hit, in order; all hits carry the dictionary id.
using Hits = std::vector<std::pair<std::u16string, uint32_t>>;
Hits Of(const std::vector<VRSearchResultItem>& hits) {
  Hits out;
  for (const auto& h : hits) {
    // A wrong id is reported here without ending the test, so callers need to compare only
    // headwords and item ids.
    EXPECT_EQ(h.dicId, kDicId);
    out.emplace_back(h.headword, h.itemId);
  }
  return out;
}

class TextDicSearchTest : public ::testing::TestWithParam<bool> {
 protected:
  std::unique_ptr<CVRTextDic> Open(const std::vector<VRTextItem>& items) {
    const std::string path =
        tree_.WriteFile("user.html", fixtures::TextDicFileBytes("t", kCode, items));
    auto dic = std::make_unique<CVRTextDic>("Footer PIE", path, kCode, kDicId, "");
    // Set before the first search, so the whole test runs on one path.
    dic->SetSearchCacheEnabled(GetParam());
    return dic;
  }
  fixtures::ProbeTree tree_;
};

TEST_P(TextDicSearchTest, IndexKeySearchesByKind) {
  // The third item has no keys and must not turn up in any result, not even for the empty query.
  auto dic = Open({Item({"Apple pie"}, {"fruit"}, "apple pie", ""),
                   Item({"pineapple", "café"}, {"Fruit salad"}, "pineapple", ""),
                   Item({}, {}, "no keys", "")});
  // Queries are in upper case because SearchIndexKeys does not normalise them. CAFE is expected
  // before CAFÉ because words are ordered by their UTF-8 bytes, and E is a lower byte than the
  // first byte of É. The last two kinds are not index-word kinds and find nothing.
  struct Case {
    std::u16string query;
    char kind;
    bool exact;
    Hits expected;
  } cases[] = {
      {u"APPLE", 'f', false, {{u"APPLE PIE", 0}, {u"APPLEPIE", 0}}},
      {u"APPLE PIE", 'f', true, {{u"APPLE PIE", 0}}},
      {u"APPLE", 'f', true, {}},
      {u"PIE", 'b', false, {{u"APPLE PIE", 0}, {u"APPLEPIE", 0}}},
      {u"PIE", 'b', true, {}},
      {u"APPLE", 'b', false, {{u"PINEAPPLE", 1}}},
      {u"CAF", 'f', false, {{u"CAFE", 1}, {u"CAFÉ", 1}}},
      {u"É", 'b', false, {{u"CAFÉ", 1}}},
      {u"PINEAPPLE PIE", 'b', false, {}},
      {u"FRUIT", 'k', false, {{u"FRUIT", 0}, {u"FRUIT SALAD", 1}, {u"FRUITSALAD", 1}}},
      {u"FRUIT", 'k', true, {{u"FRUIT", 0}}},
      {u"", 'f', false, {{u"APPLE PIE", 0}, {u"APPLEPIE", 0}, {u"CAFE", 1}, {u"CAFÉ", 1},
                        {u"PINEAPPLE", 1}}},
      {u"APPLE", 'z', false, {}},
      {u"APPLE", 'p', false, {}},
  };
  for (const Case& c : cases) {
    // The entry put in beforehand shows that a search appends. It carries kDicId because Of checks
    // the id of every entry.
    std::vector<VRSearchResultItem> hits(1, VRSearchResultItem{u"kept", kDicId, 9});
    const uint32_t size = dic->SearchIndexKeys(c.query, c.kind, c.exact, hits);
    Hits expected = c.expected;
    expected.insert(expected.begin(), {u"kept", 9});
    EXPECT_EQ(Of(hits), expected) << WideToUtf8(c.query) << " " << c.kind << c.exact;
    EXPECT_EQ(size, hits.size());
  }
}

TEST_P(TextDicSearchTest, PartialSearchGivesOneHitPerItem) {
  auto dic = Open({Item({"Apple pie"}, {}, "a", ""), Item({"plum"}, {"purple"}, "p", ""),
                   Item({"grape"}, {"ripe apple"}, "g", "")});
  // PL occurs in both APPLE PIE and APPLEPIE, yet only the first form is reported. The pattern *
  // has no literal to look for, so all items are tried, and item 0 drops out because it has no
  // keywords.
  struct Case {
    std::u16string pattern;
    char kind;
    bool wildcard;
    Hits expected;
  } cases[] = {
      {u"PL", 'p', false, {{u"APPLE PIE", 0}, {u"PLUM", 1}}},
      {u"PL", 'P', false, {{u"PURPLE", 1}, {u"RIPE APPLE", 2}}},
      {u"*PIE", 'p', true, {{u"APPLE PIE", 0}}},
      {u"?LUM", 'p', true, {{u"PLUM", 1}}},
      {u"*", 'P', true, {{u"PURPLE", 1}, {u"RIPE APPLE", 2}}},
      {u"XYZ", 'p', false, {}},
  };
  for (const Case& c : cases) {
    std::vector<VRSearchResultItem> hits;
    EXPECT_EQ(dic->SearchPartial(c.pattern, c.kind, c.wildcard, hits), c.expected.size());
    EXPECT_EQ(Of(hits), c.expected) << WideToUtf8(c.pattern);
  }
}

TEST_P(TextDicSearchTest, FullTextSearchesHeadwordAndBodyButNotTheFooter) {
  auto dic = Open({Item({"a"}, {}, "Apple pie", "<p>sweet</p>"),
                   Item({"b"}, {}, "bread", "<p>with a <b>pie</b> crust</p>"),
                   Item({"c"}, {}, "cake", "<p>A&amp;B</p>"), Item({"d"}, {}, "soup", "")});
  std::vector<VRSearchResultItem> hits;
  // Only the two items that contain the word are expected, although Open passes "Footer PIE" to
  // every dictionary.
  EXPECT_EQ(dic->SearchFullText(u"pie", hits), 2u);
  EXPECT_EQ(Of(hits), (Hits{{u"PIE", 0}, {u"PIE", 1}}));
  hits.clear();
  EXPECT_EQ(dic->SearchFullText(u"ｓｗｅｅｔ", hits), 1u);  // normalised like the text
  // The hits are not cleared: one is left from the query before, and the two items with a space in
  // their text add two more.
  EXPECT_EQ(dic->SearchFullText(u"　", hits), 3u);  // a space after normalising
  EXPECT_EQ(dic->SearchFullText(u"", hits), 0u);
  // The empty query returned 0 without removing the three earlier hits.
  EXPECT_EQ(hits.size(), 3u);
}

TEST_P(TextDicSearchTest, SearchesSeeEditsAndEndTheModifiedState) {
  auto dic = Open({Item({"beta"}, {}, "beta", "<p>second</p>")});
  ASSERT_TRUE(dic->AddItem(Item({"alpha"}, {"first"}, "alpha", "<p>first one</p>")));
  ASSERT_TRUE(dic->modified());

  // Full text leaves the state alone: every item reads as the request.
  std::vector<VRSearchResultItem> hits;
  EXPECT_EQ(dic->SearchFullText(u"first", hits), 0u);
  EXPECT_TRUE(dic->modified());
  // An n-gram lookup (kind z) finds nothing and ends it.
  EXPECT_EQ(dic->SearchIndexKeys(u"FIRST", 'z', false, hits), 0u);
  EXPECT_FALSE(dic->modified());
  EXPECT_EQ(dic->SearchFullText(u"first", hits), 1u);
  // The added alpha is item 0, ahead of beta, which was in the file first.
  EXPECT_EQ(Of(hits), (Hits{{u"FIRST", 0}}));

  hits.clear();
  // Replacing alpha by gamma also changes the positions: beta becomes item 0 and gamma item 1. An
  // index kept from before the edit would still list ALPHA.
  dic->ReplaceItem(0, Item({"gamma"}, {}, "gamma", ""));
  dic->SearchIndexKeys(u"", 'f', false, hits);
  EXPECT_EQ(Of(hits), (Hits{{u"BETA", 0}, {u"GAMMA", 1}}));
  hits.clear();
  ASSERT_TRUE(dic->RemoveItem(0));
  dic->SearchPartial(u"A", 'p', false, hits);
  EXPECT_EQ(Of(hits), (Hits{{u"GAMMA", 0}}));
  hits.clear();
  // SearchPartial has ended the modified state, so this reads the item's real text. A text still
  // cached for the removed beta would contain the word.
  EXPECT_EQ(dic->SearchFullText(u"second", hits), 0u);
}

INSTANTIATE_TEST_SUITE_P(CachedAndDirect, TextDicSearchTest, ::testing::Bool());

// The caches must answer exactly as the direct scan over a larger, varied
// dictionary, before and after edits.
TEST(TextDicSearchCache, AgreesWithTheDirectScan) {
  fixtures::ProbeTree tree;
  const auto items = fixtures::SyntheticTextItems(250, 7);
  const std::string path =
      tree.WriteFile("user.html", fixtures::TextDicFileBytes("t", kCode, items));
  CVRTextDic dic("t", path, kCode, kDicId, "");

  // A fixed seed, so that a failing query comes up again on the next run.
  std::mt19937 rng(3);
  // A failed ASSERT inside the lambda leaves only the lambda, so the comparison after the edits
  // still runs if the first one fails.
  auto compare = [&](const char* when) {
    for (int n = 0; n < 25; ++n) {
      const VRTextItem& item = dic.item(rng() % dic.GetItemCount());
      // Needs an item with at least one forward key, and a non-empty one, because its size is used
      // as a divisor below.
      std::string key = item.forwardKeys[0];
      // Takes a random piece, so that beginnings, middles and ends of words are all tried. From
      // grape, start 1 and length 3 give rap, and the halving below would leave ap.
      key = key.substr(rng() % 2, 1 + rng() % key.size());
      if (rng() % 2) key = key.substr(key.size() / 2);
      std::u16string query = Utf8ToWide(key);
      for (char16_t& c : query) {
        // Key searches take the query as it is, so ASCII letters are raised to match the
        // upper-case index words.
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
      }
      for (char kind : {'f', 'b', 'k'}) {
        for (bool exact : {false, true}) {
          std::vector<VRSearchResultItem> cached, direct;
          dic.SetSearchCacheEnabled(true);
          dic.SearchIndexKeys(query, kind, exact, cached);
          dic.SetSearchCacheEnabled(false);
          dic.SearchIndexKeys(query, kind, exact, direct);
          ASSERT_EQ(Of(cached), Of(direct)) << when << " " << key << " " << kind << exact;
        }
      }
      for (char kind : {'p', 'P'}) {
        for (bool wildcard : {false, true}) {
          // For RAP this gives *RAP?*, which needs at least one more unit after the literal. A
          // form ending in RAP passes the literal search but must still be rejected.
          const std::u16string pattern = wildcard ? u"*" + query + u"?*" : query;
          std::vector<VRSearchResultItem> cached, direct;
          dic.SetSearchCacheEnabled(true);
          dic.SearchPartial(pattern, kind, wildcard, cached);
          dic.SetSearchCacheEnabled(false);
          dic.SearchPartial(pattern, kind, wildcard, direct);
          ASSERT_EQ(Of(cached), Of(direct)) << when << " " << key << " " << kind;
        }
      }
      std::vector<VRSearchResultItem> cached, direct;
      dic.SetSearchCacheEnabled(true);
      // Comes after the key searches on purpose of state: they have cleared modified_, so the
      // items' own texts are searched even in the first round after the edits.
      dic.SearchFullText(query, cached);
      dic.SetSearchCacheEnabled(false);
      dic.SearchFullText(query, direct);
      ASSERT_EQ(Of(cached), Of(direct)) << when << " " << key;
    }
  };
  compare("as loaded");
  // compare leaves the cache switched off. Turning it on and searching once makes sure an index
  // exists before the edits, so answers kept from the old items would show up in the second
  // comparison.
  dic.SetSearchCacheEnabled(true);
  std::vector<VRSearchResultItem> warm;
  dic.SearchIndexKeys(u"A", 'f', false, warm);
  ASSERT_TRUE(dic.AddItem(Item({"kazoo"}, {"band"}, "kazoo", "<p>kazoo toot</p>")));
  dic.ReplaceItem(3, Item({"Zebra crossing"}, {"road"}, "zebra", "<p>stripes</p>"));
  ASSERT_TRUE(dic.RemoveItem(10));
  compare("after edits");
}

}  // namespace
