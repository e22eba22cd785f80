// A COBUILD volume from end to end: found by its probe, created by the
// factory, indexed, searched, shown as HTML with its sound link, and the
// sound file made from the archive.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "common/preferences.h"
#include "dictionary/dictionary_registry.h"
#include "index/index_sink.h"
#include "platform/file.h"
#include "readers/factory.h"
#include "readers/formats/cobuild/cobuild_probe.h"
#include "search/search_engine.h"
#include "tests/fixtures/cobuild_fixture.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/support/settings_sandbox.h"

namespace {

namespace fx = fixtures::cobuild;

constexpr const char* kCode = "0123456789ABCDEF0123456789ABCDEF";
constexpr uint32_t kId = 0x2406;

std::vector<std::string> Headwords(const std::vector<VRSearchResultItem>& hits) {
  std::vector<std::string> out;
  for (const VRSearchResultItem& h : hits) out.push_back(WideToUtf8(h.headword));
  return out;
}

TEST(CobuildEndToEnd, EachEditionFromProbeToSoundFile) {
  for (const fx::EditionFiles& edition : {fx::kCc3, fx::kHcpCc3, fx::kHcpCc5}) {
    SCOPED_TRACE(edition.dataFile);
    fixtures::ScopedTempDir dir("cobuild_e2e");
    // Installed from a CD-ROM: names in capitals.
    std::string upper = edition.dataFile;
    for (char& c : upper) c = static_cast<char>(std::toupper(c));
    const std::string source =
        dir.Write("COBUILD/" + upper, fx::BuildDataFile(fx::SampleRecords()).bytes);
    std::string archive = edition.archive;
    for (char& c : archive) c = static_cast<char>(std::toupper(c));
    dir.Write("COBUILD/" + archive, fx::BuildArchive(fx::SampleArchiveMembers()));
    const std::string work = dir.Path("pref/dic/") + kCode;
    const std::string index = dir.Path("pref/index");
    std::filesystem::create_directories(work);
    std::filesystem::create_directories(index);

    std::string title;
    ASSERT_TRUE(DetectCobuild(source, title));
    ASSERT_EQ(title, "COBUILD English Dictionary");
    std::unique_ptr<CVRDictionary> dic = CreateDictionary(title, "COBUILD", source, work, kCode, kId);
    ASSERT_NE(dic, nullptr);
    ASSERT_TRUE(dic->SupportsKeywordIndex());
    ASSERT_TRUE(MakeIndexNow(*dic, index));
    EXPECT_TRUE(std::filesystem::exists(work + "/divmap.dat"));
    ASSERT_EQ(dic->GetItemCount(), fx::SampleRecords().size());

    DictionaryRegistry registry;
    CVRDictionary* shown = dic.get();
    registry.Set(kId, std::move(dic));
    CVRSearchEngine engine(registry);
    ASSERT_TRUE(engine.Init(index));
    const std::vector<uint32_t> ids = {kId};
    std::vector<VRSearchResultItem> hits;
    // Forward: both homographs under their shared form.
    ASSERT_EQ(engine.Search(u"bank", 'f', true, ids, hits), 2);
    EXPECT_EQ(hits[0].itemId, 0u);
    EXPECT_EQ(hits[1].itemId, 1u);
    hits.clear();
    // Backward, and keywords marked in the entries.
    EXPECT_EQ(engine.Search(u"22", 'b', false, ids, hits), 1);
    EXPECT_EQ(Headwords(hits), std::vector<std::string>{"CATCH-22"});
    hits.clear();
    EXPECT_EQ(engine.Search(u"scheme", 'k', true, ids, hits), 1);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].itemId, 2u);
    hits.clear();
    EXPECT_EQ(engine.Search(u"caf\u00E9", 'f', true, ids, hits), 1);

    // The entry page with its sound link, and the sound made on request.
    std::string html, heading;
    shown->GetHTML(0, {0}, true, 16, heading, html);
    EXPECT_NE(html.find("<b>bank 1</b>"), std::string::npos) << html;
    const bool ogg = edition.dataFile == std::string(fx::kHcpCc5.dataFile);
    const std::string name = std::string("vrd_") + kCode + "_S01000000" + (ogg ? ".ogg" : ".mp3");
    EXPECT_NE(html.find("../temp/" + name), std::string::npos) << html;
    // Sound files are made only in the preference folder's temp folder.
    test_support::SettingsSandbox sandbox;
    const std::string temp = GetPreferencePathUtf8(kPrefTemp);
    std::filesystem::create_directories(temp);
    shown->MakeLinkedFile(temp + "/" + name);
    std::string sound;
    EXPECT_TRUE(platform::ReadFile(temp + "/" + name, sound));
    EXPECT_EQ(sound, fx::SampleArchiveMembers()[1]);
  }
}

TEST(CobuildEndToEnd, CompanionVolumesHaveNoKeywordsNorSounds) {
  fixtures::ScopedTempDir dir("cobuild_e2e");
  const std::string source = dir.Write("hcp_en-grm.trd", fx::BuildDataFile(fx::SampleRecords()).bytes);
  const std::string work = dir.Path("work");
  std::filesystem::create_directories(work);
  std::filesystem::create_directories(dir.Path("index"));
  std::string title;
  ASSERT_TRUE(DetectCobuild(source, title));
  std::unique_ptr<CVRDictionary> dic = CreateDictionary(title, "COBUILD", source, work, kCode, kId);
  ASSERT_NE(dic, nullptr);
  EXPECT_FALSE(dic->SupportsKeywordIndex());
  ASSERT_TRUE(MakeIndexNow(*dic, dir.Path("index")));
  EXPECT_TRUE(std::filesystem::exists(dir.Path("index/f_wl")));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("index/k_wl")));
  std::string html, heading;
  dic->GetHTML(0, {0}, true, 16, heading, html);
  // The sound escape is there, but no archive: the link names a file that
  // is never made.
  dic->MakeLinkedFile(dir.Path("vrd_x_S01000000.mp3"));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("vrd_x_S01000000.mp3")));
  // The factory refuses what the probe refuses.
  EXPECT_EQ(CreateDictionary(title, "COBUILD", dir.Path("missing.trd"), work, kCode, kId), nullptr);
}

}  // namespace
