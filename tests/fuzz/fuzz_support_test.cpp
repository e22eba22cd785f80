/*
 * Checks on the real disk that the fuzz helpers leave exactly the files an input asks for, and
 * that an index folder kept between runs answers as a fresh one would. The folder tests place
 * files, read the result back with Tree and compare it with a written-out listing. Cases in a
 * table build on what the case before left on disk, so their order matters. The tests share one
 * scratch folder, so each starts by clearing or replacing the part it looks at.
 */
#include "tests/fuzz/fuzz_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dictionary/dictionary_registry.h"
#include "index/index_keys.h"
#include "index/index_word_list.h"
#include "search/search_index.h"

namespace {

namespace fs = std::filesystem;

// Everything below root, sorted: "name/" for a folder, "name=bytes" for a
// file.
std::vector<std::string> Tree(const std::string& root) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).string();
    if (e.is_directory()) {
      out.push_back(rel + "/");
    } else {
      std::ifstream in(e.path(), std::ios::binary);
      // Reads raw bytes, so spaces and line ends count; an empty file shows as "name=".
      out.push_back(rel + "=" + std::string(std::istreambuf_iterator<char>(in), {}));
    }
  }
  // Directory iteration has no promised order, so the listing is comparable only once sorted.
  std::sort(out.begin(), out.end());
  return out;
}

// Replaces the whole file; the temporary stream closes at the end of the statement, so a later
// read sees the bytes. It makes no folders: without the parent folder nothing is written and no
// error shows.
void Put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

TEST(FuzzSupportTest, TheCaseFolderHoldsWhatEachInputPlacesAndNothingElse) {
  // One input after another, with what a reader left in the case folder
  // between them; after each, the whole case folder.
  struct Step {
    const char* name;
    // A name ending in "/" asks for a folder; a file with no bytes is not placed, so "e.txt" is
    // missing from the first tree.
    std::vector<std::pair<std::string, std::string_view>> files;
    std::function<void(const std::string& root)> leftByReader;
    std::vector<std::string> tree;
  };
  const std::vector<Step> steps = {
      {"first input", {{"a/b.txt", "one"}, {"c.txt", "two"}, {"d/", ""}, {"e.txt", ""}},
       nullptr, {"a/", "a/b.txt=one", "c.txt=two", "d/"}},
      {"files rewritten, left and new; what a reader made removed",
       {{"a/b.txt", "3"}, {"g/h/i.txt", "four"}, {"c.txt", ""}},
       [](const std::string& root) {
         Put(root + "/a/junk", "x");
         // Put needs e/f to exist; d is already there from the first step.
         fs::create_directories(root + "/e/f");
         Put(root + "/e/f/g", "y");
         Put(root + "/d/inside", "z");
       },
       {"a/", "a/b.txt=3", "g/", "g/h/", "g/h/i.txt=four"}},
      {"a folder kept empty, its file gone", {{"g/h/", ""}}, nullptr, {"g/", "g/h/"}},
      {"nothing", {}, nullptr, {}},
  };
  std::string root;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // Runs before the placing, on the root the previous step returned. That root is still empty in
    // the first step, which therefore has no reader.
    if (step.leftByReader) step.leftByReader(root);
    root = vr_fuzz::PlaceCaseFiles(step.files);
    EXPECT_EQ(root, vr_fuzz::ScratchFolder() + "/case");
    EXPECT_EQ(Tree(root), step.tree);
  }
}

TEST(FuzzSupportTest, OwnCaseFilesAreWhatEachInputPlacesWrittenOnlyWhenTheyChange) {
  // Nothing but the placings writes below the case folder, except once: a
  // file changed behind the placing keeps the change while its input's
  // bytes stay the same (the placing does not write it again).
  struct Step {
    const char* name;
    std::vector<std::pair<std::string, std::string_view>> files;
    std::vector<std::string> tree;
    const char* changedBehind = nullptr;  // a/b.txt's bytes after the step
  };
  // In the third step "a" turns from a folder into a file, so a/b.txt and its folder must go
  // before "five" can be written.
  const std::vector<Step> steps = {
      {"first input", {{"a/b.txt", "one"}, {"c.txt", "two"}, {"d/", ""}, {"e.txt", ""}},
       {"a/", "a/b.txt=one", "c.txt=two", "d/"}, "ONE"},
      {"one file the same, one shorter, one new; a folder gone",
       {{"a/b.txt", "one"}, {"c.txt", "2"}, {"g/h/i.txt", "four"}},
       {"a/", "a/b.txt=ONE", "c.txt=2", "g/", "g/h/", "g/h/i.txt=four"}},
      {"a folder kept empty, its file gone; a file where a folder was", {{"g/h/", ""}, {"a", "five"}},
       {"a=five", "g/", "g/h/"}},
      {"nothing", {}, {}},
  };
  // Empties the case folder, so files left by another test cannot show up in the first tree.
  vr_fuzz::PlaceCaseFiles({});
  std::string root;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    root = vr_fuzz::PlaceOwnCaseFiles(step.files);
    EXPECT_EQ(root, vr_fuzz::ScratchFolder() + "/case");
    EXPECT_EQ(Tree(root), step.tree);
    // Comes after the check, so it shows in the next step: "one" is placed again, yet the tree
    // must still say "ONE".
    if (step.changedBehind) Put(root + "/a/b.txt", step.changedBehind);
  }
}

TEST(FuzzSupportTest, ScratchFilesAreWrittenAnewWithTheirFolders) {
  vr_fuzz::ClearScratchFolder();
  const std::string path = vr_fuzz::WriteScratchFile("x/y/z.bin", "long bytes");
  EXPECT_EQ(path, vr_fuzz::ScratchFolder() + "/x/y/z.bin");
  // Shorter than the first text on purpose: without truncation the file would read "shortbytes".
  vr_fuzz::WriteScratchFile("x/y/z.bin", "short");
  // Unlike a placed case file, an empty scratch file is created.
  vr_fuzz::WriteScratchFile("x/empty", "");
  EXPECT_EQ(Tree(vr_fuzz::ScratchFolder() + "/x"), (std::vector<std::string>{"empty=", "y/", "y/z.bin=short"}));
}

TEST(FuzzSupportTest, AKeptIndexFolderFindsWhatMergingAnewFinds) {
  // Index runs one after another over one kept folder, each handing over
  // kinds 'f' and 'k' (as calls, or as shared calls); after each, the hits
  // of "apple", "pear" and "key" are those of its own words alone.
  constexpr uint32_t kDic = 9;
  struct Run {
    const char* name;
    IndexWordMap f, k;
    bool shared;
    std::vector<uint32_t> apple, pear, key;
  };
  // The sixth run repeats the fourth's words after shared calls put apple at 6. Matching them to
  // the fourth run and keeping the files would still find 6 instead of 1.
  const std::vector<Run> runs = {
      {"first run", {{u"apple", {1, 2}}}, {{u"key", {3}}}, false, {1, 2}, {}, {3}},
      {"the same words: kept", {{u"apple", {1, 2}}}, {{u"key", {3}}}, false, {1, 2}, {}, {3}},
      {"f changed, k gone", {{u"apple", {1}}, {u"pear", {4}}}, {}, false, {1}, {4}, {}},
      {"k back with other ids", {{u"apple", {1}}, {u"pear", {4}}}, {{u"key", {5}}}, false, {1}, {4}, {5}},
      {"f as shared calls", {{u"apple", {6}}}, {{u"key", {5}}}, true, {6}, {}, {5}},
      {"f as the calls it had before the shared ones", {{u"apple", {1}}, {u"pear", {4}}}, {{u"key", {5}}}, false,
       {1}, {4}, {5}},
      {"the same shared calls twice: kept", {{u"apple", {6}}}, {{u"key", {5}}}, true, {6}, {}, {5}},
      {"the same words as calls again", {{u"apple", {6}}}, {{u"key", {5}}}, false, {6}, {}, {5}},
  };
  vr_fuzz::ClearScratchFolder();
  // Outlives the loop, so each run's sink starts from what the earlier runs left.
  vr_fuzz::KeptIndexFolder kept(vr_fuzz::ScratchFolder() + "/kept");
  const auto hits = [&](std::u16string_view word, char kind) {
    // A new registry and index for each lookup, so no answer comes from files loaded before the
    // latest run.
    DictionaryRegistry registry;
    SearchIndex index(registry);
    index.Init(kept.folder());
    std::u16string key;
    NormalizeQuery(word, key);
    std::vector<uint64_t> pairs;
    index.LookupPairs(key, kind, true, {kDic}, pairs);
    std::vector<uint32_t> items;
    // A pair holds the dictionary id in its high 32 bits and the item id in its low 32: 9 * 2^32 +
    // 1 is item 1 of dictionary 9.
    for (uint64_t p : pairs) {
      EXPECT_EQ(p >> 32, kDic);
      items.push_back(static_cast<uint32_t>(p));
    }
    return items;
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.name);
    vr_fuzz::WordKeepingSink sink(kept);
    for (const auto& [kind, words] : {std::pair{'f', &run.f}, std::pair{'k', &run.k}}) {
      // An empty kind is not handed over at all; in the third run this is how k goes away, and
      // "key" must then find nothing.
      if (words->empty()) continue;
      IndexWordListBuilder calls;
      calls.AddMap(*words);
      // Applies to both kinds, so k is shared too in the runs named for shared calls.
      if (run.shared) {
        ASSERT_TRUE(sink.AddSharedWordCalls(kDic, kind, std::make_shared<const IndexWordListBuilder>(std::move(calls)),
                                            std::nullopt));
      } else {
        ASSERT_TRUE(sink.AddWordCalls(kDic, kind, std::move(calls)));
      }
    }
    // Must come before the lookups, which read the folder as the finished run leaves it.
    sink.Finish();
    EXPECT_EQ(hits(u"apple", 'f'), run.apple);
    EXPECT_EQ(hits(u"pear", 'f'), run.pear);
    EXPECT_EQ(hits(u"key", 'k'), run.key);
  }
}

}  // namespace
