// An HDH book from end to end: a generated book found by the folder scan,
// registered, indexed by the index run and opened through the factory; words
// found forward and backward with their headings; the page shown with its
// title, a link that resolves to the linked item's page, and a picture of
// each store written as a file by MakeLinkedFile, which refuses names that
// are not this book's own or not in the temp folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "common/preferences.h"
#include "dictionary/dictionary_registry.h"
#include "manager/end_to_end_test_support.h"
#include "manager/index_run.h"
#include "platform/file.h"
#include "readers/discovery.h"
#include "readers/factory.h"
#include "search/search_engine.h"
#include "tests/fixtures/hdh_book.h"
#include "tests/support/settings_sandbox.h"

namespace {

constexpr uint32_t kId = 0x46;
const std::string kCode = "00000000000000000000000000000046";
constexpr uint32_t B = 0x80000000;

TEST(HdhEndToEnd, FoundIndexedSearchedShownAndLinked) {
  test_support::SettingsSandbox sandbox;
  const std::string folder = sandbox.dir().Path("dics/Heibonsha");
  std::filesystem::create_directories(folder);
  const std::string sinidx = hdh_fixture::WriteBook(folder, hdh_fixture::SampleBook());

  std::vector<DiscoveryHit> hits = test_support::ScanFolder(sandbox.dir().Path("dics"));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].formatName, "sinidx");
  EXPECT_EQ(hits[0].sourcePath, sinidx);
  EXPECT_EQ(WideToUtf8(hits[0].title), "世界大百科事典 第\uFF12版");

  DictionaryShelf shelf(sandbox.prefFolder(), BuiltInFormats());
  shelf.Load();
  test_support::RegisterAndIndex(shelf, test_support::RecordOfHit(hits[0], kCode, kId, "fb"));
  ASSERT_FALSE(HasFailure());

  DictionaryRegistry registry;
  CVRDictionary* dic = test_support::OpenRecord(shelf, shelf.dicList.back(), registry);
  ASSERT_NE(dic, nullptr);
  EXPECT_EQ(dic->GetItemCount(), 3u);
  CVRSearchEngine engine(registry);
  ASSERT_TRUE(engine.Init(shelf.IndexFolder()));
  auto find = [&](const char* word, char kind, bool exact) {
    return test_support::FoundItems(engine, kId, word, kind, exact);
  };
  EXPECT_EQ(find("辞書", 'f', true), std::vector<uint32_t>{B});
  EXPECT_EQ(find("じしょ", 'f', true), std::vector<uint32_t>{B});
  EXPECT_EQ(find("APPLE", 'f', true), std::vector<uint32_t>{B + 2});
  EXPECT_EQ(find("言葉", 'b', true), std::vector<uint32_t>{B + 1});
  std::string heading;
  dic->GetUTF8HeadWord(B + 1, heading);
  EXPECT_EQ(heading, "言葉");

  std::string title, html;
  dic->GetHTML(B, {}, true, 16, title, html);
  EXPECT_EQ(title, "辞書");
  EXPECT_NE(html.find("ことばを集めた本。<br />See "), std::string::npos);
  const std::string link = "VRL_00000046_1000";
  ASSERT_NE(html.find("<a href=\"" + link + "\">"), std::string::npos);
  uint32_t target = 0;
  ASSERT_TRUE(dic->ResolveLink(link.substr(13).c_str(), &target));
  std::string linkedTitle, linked;
  dic->GetHTML(target, {}, true, 16, linkedTitle, linked);
  EXPECT_EQ(linkedTitle, "言葉");

  const std::string temp = GetPreferencePathUtf8(kPrefTemp);
  std::filesystem::create_directories(temp);
  for (const char* name : {"_E00000001.emf", "_J00000002.jpg", "_I00000003.emf"}) {
    const std::string file = "vrd_" + kCode + name;
    ASSERT_NE(html.find("../temp/" + file), std::string::npos) << name;
    ASSERT_TRUE(dic->MakeLinkedFile(temp + "/" + file)) << name;
    std::string bytes;
    ASSERT_TRUE(platform::ReadFile(temp + "/" + file, bytes));
    EXPECT_EQ(bytes.substr(0, 2), std::string(name).ends_with(".emf") ? "BM" : "\xFF\xD8") << name;
  }
  // Names that are not this book's own, or a place outside the temp folder.
  const std::string other = "vrd_00000000000000000000000000000047_E00000001.emf";
  const std::string outside = sandbox.dir().Path("vrd_" + kCode + "_E00000001.emf");
  for (const std::string& path : {temp + "/vrd_" + kCode + "_E..1.emf", temp + "/" + other, outside}) {
    EXPECT_FALSE(dic->MakeLinkedFile(path)) << path;
    EXPECT_FALSE(std::filesystem::exists(path)) << path;
  }

  uint32_t step = 0;
  ASSERT_TRUE(dic->GetNextItem(B, &step));
  EXPECT_EQ(step, B + 1);
  EXPECT_FALSE(dic->GetPrevItem(B, &step));
}

}  // namespace
