// An IDM title from its folder to a shown entry: detected, created by the
// factory's "idm" step (the test title behind type 10), indexed by its own
// MakeIndex, found by title word and keyword, rendered with its footer, and
// its media made in the temp folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/preferences.h"
#include "dictionary/dictionary_registry.h"
#include "dictionary/media_links.h"
#include "dictionary/page_text.h"
#include "index/index_sink.h"
#include "readers/factory.h"
#include "readers/format_probes.h"
#include "search/search_engine.h"
#include "tests/support/idm_test_support.h"
#include "tests/support/search_test_support.h"
#include "tests/support/settings_sandbox.h"

namespace {

namespace fs = std::filesystem;
using search_test::Row;
using search_test::Rows;
using search_test::W;


TEST(IdmSearchTest, FromTheFolderToTheShownEntry) {
  test_support::SettingsSandbox sandbox;
  idm_test::IdmInstall install;
  const fixtures::IdmTitleTree tree = fixtures::WriteSampleIdmTitle(install.root());
  std::string title, content;
  uint32_t type = 0;
  ASSERT_TRUE(DetectIDMType(tree.source.c_str(), title, content, &type));
  EXPECT_EQ(type, 10u);
  EXPECT_EQ(title, "Oxford Advanced Learner's Dictionary 8th edition");

  const std::vector<FormatRow> rows = idm_test::FormatsWithTestTitle();
  const uint32_t id = idm_test::kDicId;
  std::unique_ptr<CVRDictionary> made =
      CreateDictionary(rows, title, "idm", tree.source, install.work(), idm_test::kCode, id);
  ASSERT_NE(made, nullptr);
  CVRDictionary& dic = *made;
  ASSERT_TRUE(dic.SupportsKeywordIndex());
  ASSERT_TRUE(MakeIndexNow(dic, install.index()));
  EXPECT_TRUE(fs::exists(install.work() + "/ubdf"));

  search_test::SingleDictionarySearch search(std::move(made), install.index());
  ASSERT_TRUE(search.ready());
  auto find = [&](const char* query, char kind) { return search.Find(query, kind); };
  // Title words forward and backward, derived words forward, keywords.
  EXPECT_EQ(find("banana", 'f'), (std::vector<Row>{{"BANANA", id, 1}}));
  EXPECT_EQ(find("cherry", 'b'), (std::vector<Row>{{"CHERRY", id, 2}}));
  EXPECT_EQ(find("apple tree", 'f'), (std::vector<Row>{{"APPLE TREE", id, 0}}));
  EXPECT_EQ(find("plantain", 'k'), (std::vector<Row>{{"PLANTAIN", id, 1}}));
  EXPECT_EQ(find("ripe", 'k'), (std::vector<Row>{{"RIPE", id, 1}}));
  EXPECT_EQ(find("fruit", 'k'), (std::vector<Row>{{"FRUIT", id, 2}}));
  EXPECT_EQ(find("red", 'k'), (std::vector<Row>{{"RED", id, 0}}));
  EXPECT_TRUE(find("ish", 'f').empty());  // "-ish" is not a word

  // The page: the entry, then the footer with the title's short name.
  std::string heading, html;
  dic.GetHTML(0, {}, true, 16, heading, html);
  EXPECT_EQ(heading, "apple");
  EXPECT_TRUE(html.ends_with("OALD8</span></p></div>")) << html;
  EXPECT_NE(html.find(std::string(kEndOfBodyMarker)), std::string::npos);

  // The media the page links, made where the page composer looks for them.
  const std::string temp = GetPreferencePathUtf8(kPrefTemp);
  fs::create_directories(temp);
  std::vector<std::string> links;
  CollectTempMediaLinks(html, links);
  ASSERT_EQ(links.size(), 1u);  // the picture (sounds are made when played)
  const std::string sound = temp + "/vrd_" + idm_test::kCode + "_Aapple.mp3";
  dic.MakeLinkedFile(sound);
  const std::string picture = temp + "/" + fs::path(links[0]).filename().string();
  dic.MakeLinkedFile(picture);
  std::ifstream in(sound, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "ID3 apple sound");
  EXPECT_EQ(fs::file_size(picture), 10u);
}

}  // namespace
