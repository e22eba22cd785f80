// An SRD dictionary from its folder to a shown entry: found by the probe,
// created by the factory, indexed by the SRD index sequence, its words
// found by the search, its hits merged into records and rendered.
#include <gtest/gtest.h>

#include <filesystem>

#include "readers/factory.h"
#include "index/index_sink.h"
#include "readers/format_probes.h"
#include "readers/formats/srd/srd_index.h"
#include "search/merged_entries.h"
#include "search/search_engine.h"
#include "tests/support/search_test_support.h"
#include "tests/support/srd_test_support.h"

namespace {

using search_test::Row;
using search_test::Rows;
using search_test::W;

TEST(SrdSearchTest, FromTheFolderToTheShownEntry) {
  srd_test::SrdFolder folder;
  const fixtures::SrdLayout layout = folder.Write(fixtures::MakeSampleSrd(2));
  ASSERT_TRUE(DetectSRD(folder.source().c_str()));
  const uint32_t id = srd_test::kDicId;
  std::unique_ptr<CVRDictionary> made =
      CreateDictionary("Sample", "SRD", folder.source(), folder.work(), srd_test::kCode, id);
  auto* dic = dynamic_cast<CSRD*>(made.get());
  ASSERT_NE(dic, nullptr);
  const std::string index = folder.dir().Path("index");
  std::filesystem::create_directories(index);
  ASSERT_TRUE(MakeIndexNow(*dic, index));
  EXPECT_EQ(dic->GetItemCount(), 3u);

  DictionaryRegistry registry;
  registry.Set(id, std::move(made));
  CVRSearchEngine engine(registry);
  ASSERT_TRUE(engine.Init(index));
  auto find = [&](const char* query, char kind) {
    std::vector<VRSearchResultItem> hits;
    engine.Search(W(query), kind, true, {id}, hits);
    return Rows(hits);
  };
  auto en = [&](size_t i) { return SrdItemId(layout.enOffsets[i], kSrdKindEn); };
  auto tr = [&](size_t i) { return SrdItemId(layout.trOffsets[i], kSrdKindTr); };
  auto rec = [&](size_t i) { return SrdItemId(layout.recordOffsets[i], kSrdKindMain); };
  EXPECT_EQ(find("apple", 'f'), (std::vector<Row>{{"APPLE", id, en(0)}}));
  EXPECT_EQ(find("リンゴ", 'f'), (std::vector<Row>{{"リンゴ", id, tr(0)}}));
  EXPECT_EQ(find("banana", 'b'), (std::vector<Row>{{"BANANA", id, en(1)}}));
  EXPECT_EQ(find("バナナ", 'b'), (std::vector<Row>{{"バナナ", id, tr(1)}}));
  EXPECT_EQ(find("fruit", 'k'), (std::vector<Row>{{"FRUIT", id, rec(0)}, {"FRUIT", id, rec(1)}}));

  // The hits of one record become one entry; its page shows the record.
  std::vector<VRMergedDicEntry> entries;
  MergeResultEntries(registry, {{id, en(0)}, {id, tr(0)}, {id, en(3)}, {id, rec(1)}}, entries);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].entryKey, rec(0));
  EXPECT_EQ(entries[0].subKeys, (std::vector<uint32_t>{0, 5}));
  EXPECT_EQ(entries[1].entryKey, rec(1));
  std::string heading, html;
  registry.Find(id)->GetHTML(entries[0].entryKey, entries[0].subKeys, true, 16, heading, html);
  // Sub-key 0 writes no anchor; sub-key 5 (the "RN=" line, which is not
  // text) takes effect at the next step of text.
  EXPECT_NE(html.find("<b>a<a name=\"VR_REF\"></a>pple</b>"), std::string::npos) << html;
}

}  // namespace
