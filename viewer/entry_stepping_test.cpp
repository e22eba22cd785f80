/*
 * Checks marker parsing, the folder test and stepping. Parsing runs on strings and on a file in a
 * temporary folder, while stepping runs against a small in-memory dictionary whose answers follow
 * from simple arithmetic.
 */
#include "viewer/entry_stepping.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/fixtures/temp_dir.h"

namespace {

// Items 10, 20, 30 in order; dictionary 5 offers no order at all.
class OrderedDictionary : public CVRDictionary {
 public:
  OrderedDictionary(uint32_t id, bool ordered) : CVRDictionary("d", "", id, ""), ordered_(ordered) {}
  bool GetPrevItem(uint32_t item, uint32_t* prev) override {
    if (!ordered_) throw kNavigationNotOffered;
    // Item 10 is the first, so it has no predecessor; refusals leave the output untouched, which
    // the stepping test relies on.
    if (item <= 10 || item > 30) return false;
    *prev = item - 10;
    return true;
  }
  bool GetNextItem(uint32_t item, uint32_t* next) override {
    if (!ordered_) throw kNavigationNotOffered;
    if (item >= 30 || item < 10) return false;
    *next = item + 10;
    return true;
  }

 private:
  bool ordered_;
};

// The window cases sit on both sides of 1024: after 990 spaces the 31-character marker ends at
// 1021 and is found, after 1030 it starts too late. A nine-digit first field puts the underscore
// at 9, past the limit of 8. The NUL case passes its length, 32, since the literal would otherwise
// end at the NUL.
TEST(EntrySteppingTest, TheFirstMarkerOfThePageStartNamesTheEntry) {
  struct Case {
    std::string page;
    std::optional<std::pair<uint32_t, uint32_t>> marker;
  } cases[] = {
      {"<body><!-- VRCE_00001A2B_00000007 --><p>x</p><!-- VRCE_00000001_00000001 -->", {{0x1A2B, 7}}},
      {"<!-- VRCE_ffffffff_0000000A -->", {{0xFFFFFFFF, 10}}},
      {std::string(1030, ' ') + "<!-- VRCE_00000001_00000002 -->", std::nullopt},  // after 1024 bytes
      {std::string(990, ' ') + "<!-- VRCE_00000001_00000002 -->", {{1, 2}}},
      {"<!-- VRCE_0000001G_00000002 -->", std::nullopt},
      {"<!-- VRCE_000000001_00000002 -->", std::nullopt},
      {"<p>no marker</p>", std::nullopt},
      {std::string("<\0!-- VRCE_00000001_00000002 -->", 32), std::nullopt},
  };
  for (const Case& c : cases) {
    const auto m = FindPageEntryMarker(c.page);
    ASSERT_EQ(m.has_value(), c.marker.has_value()) << c.page.substr(0, 40);
    // Both sides may rightly be empty here, so the values are compared only when a marker exists.
    if (m) {
      EXPECT_EQ(std::make_pair(m->dicId, m->entryKey), *c.marker);
    }
  }

  fixtures::ScopedTempDir pages("h");
  const std::string file = pages.Write("20240101120000.html", "<html><!-- VRCE_00000003_00000014 -->");
  const auto read = ReadPageEntryMarker(file);
  ASSERT_TRUE(read);
  // The key is hexadecimal: 00000014 reads as 20.
  EXPECT_EQ(read->entryKey, 20u);
  EXPECT_FALSE(ReadPageEntryMarker(pages.Path("missing.html")));

  EXPECT_EQ(PageFileInFolder(file, pages.path()), file);
  EXPECT_EQ(PageFileInFolder(file, pages.path() + "/"), file);
  EXPECT_FALSE(PageFileInFolder("/elsewhere/20240101120000.html", pages.path()));
  // A folder whose name merely begins with the page folder's name must not match.
  EXPECT_FALSE(PageFileInFolder(pages.path() + "x/a.html", pages.path()));
  EXPECT_FALSE(PageFileInFolder(pages.path() + "/", pages.path()));
}

TEST(EntrySteppingTest, StepsInTheDictionarysOrder) {
  DictionaryRegistry registry;
  registry.Set(3, std::make_unique<OrderedDictionary>(3, true));
  registry.Set(5, std::make_unique<OrderedDictionary>(5, false));
  // Dictionary 9 is never registered, so it gives kNone, unlike 5, which is found but throws.
  struct Case {
    uint32_t dic, key;
    bool backward;
    StepOutcome outcome;
    uint32_t item;
  } cases[] = {
      {3, 20, true, StepOutcome::kStepped, 10},  {3, 20, false, StepOutcome::kStepped, 30},
      {3, 10, true, StepOutcome::kNone, 0},      {3, 30, false, StepOutcome::kNone, 0},
      {5, 20, false, StepOutcome::kNotOffered, 0}, {9, 20, false, StepOutcome::kNone, 0},
  };
  for (const Case& c : cases) {
    // Starting from 0 shows that a failed step writes nothing.
    uint32_t item = 0;
    EXPECT_EQ(StepFromEntry(registry, {c.dic, c.key}, c.backward, item), c.outcome) << c.dic << "/" << c.key;
    EXPECT_EQ(item, c.item);
  }
}

}  // namespace
