// A Roboword installation from end to end: found by its probe, created by
// the factory, indexed, searched forward and backward, shown with its
// sound, picture and links, and a link into a second dictionary followed
// through the registry.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "dictionary/dictionary_registry.h"
#include "dictionary/media_links.h"
#include "index/index_sink.h"
#include "readers/factory.h"
#include "readers/format_probes.h"
#include "search/search_engine.h"
#include "tests/support/roboword_test_support.h"
#include "tests/support/search_test_support.h"

namespace {

using search_test::W;
namespace rw = fixtures::roboword;

// Links carry this id as eight hex digits, so 0x2A has to come back as "0000002A" in the link
// check below.
constexpr uint32_t kDicId = 0x2A;
constexpr uint32_t kSecondId = 0x10;
const std::string kSecondCode = "FEDCBA9876543210FEDCBA9876543210";

// A file that can't be opened gives an empty string, so a missing file shows up as a mismatch
// against non-empty expected bytes.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The target of the first link of a page whose target begins with `prefix`.
std::string LinkTarget(const std::string& html, const std::string& prefix) {
  const size_t at = html.find("<a href=\"" + prefix);
  if (at == std::string::npos) return "";
  // Nine is the length of `<a href="`, so the target starts at the prefix itself and is returned
  // with it, up to the closing quote.
  const size_t start = at + 9;
  return html.substr(start, html.find('"', start) - start);
}

// Starts with one empty part and opens another at each underscore, so n underscores give n + 1
// parts: "VRL_0000002A_x" gives "VRL", "0000002A" and "x". The hyphen in "VRL-RWCL_" does not
// split, which leaves both kinds of link with three parts.
std::vector<std::string> SplitAtUnderscores(const std::string& s) {
  std::vector<std::string> parts(1);
  for (char c : s) {
    if (c == '_') parts.emplace_back();
    else parts.back() += c;
  }
  return parts;
}

TEST(RobowordEndToEnd, FoundCreatedIndexedSearchedShownAndLinked) {
  roboword_test::Installation inst;
  const std::string second = inst.sandbox().Path("rw2");
  const rw::Installation other = rw::WriteInstallation(second, rw::SecondDictionary(), {}, {}, "PEAR.DIC");
  const std::string secondWork = inst.sandbox().Path("work2");
  std::filesystem::create_directories(secondWork);

  std::string title;
  ASSERT_TRUE(DetectRoboword(inst.inst.dictionaryPath.c_str(), title));
  EXPECT_EQ(title, "ステッドマン医学大辞典 改訂第５版");
  auto created = CreateDictionary("Sample", "Roboword", inst.inst.dictionaryPath, inst.work(),
                                  roboword_test::kCode, kDicId);
  // The cast gives null for an empty pointer as well as for another reader type, so this one check
  // covers both failures.
  ASSERT_NE(dynamic_cast<CRoboword*>(created.get()), nullptr);
  auto pear = CreateDictionary("Pear", "Roboword", other.dictionaryPath, secondWork, kSecondCode, kSecondId);
  ASSERT_NE(pear, nullptr);
  // The index run only borrows the two dictionaries. It has to come before the moves into the
  // registry, which leave `created` and `pear` null.
  ASSERT_TRUE(MakeIndexNow({created.get(), pear.get()}, inst.index()));

  DictionaryRegistry registry;
  registry.Set(kDicId, std::move(created));
  registry.Set(kSecondId, std::move(pear));
  // Taken from the registry because that owns the dictionary now; the reference holds as long as
  // the entry stays in place.
  CVRDictionary& dic = *registry.Find(kDicId);
  CVRSearchEngine engine(registry);
  ASSERT_TRUE(engine.Init(inst.index()));

  const auto& pos = inst.inst.built.entryPositions;
  std::vector<VRSearchResultItem> hits;
  // Both dictionaries are searched, so a count of 1 also shows that the second one adds no hit for
  // this word.
  ASSERT_EQ(engine.Search(W("apple"), 'f', true, {kDicId, kSecondId}, hits), 1);
  EXPECT_EQ(hits[0].itemId, pos[0]);
  std::vector<VRSearchResultItem> backward;
  ASSERT_EQ(engine.Search(W("ご"), 'b', false, {kDicId}, backward), 1);
  EXPECT_EQ(backward[0].itemId, pos[4]);
  std::vector<VRSearchResultItem> pears;
  ASSERT_EQ(engine.Search(W("pear"), 'f', true, {kDicId, kSecondId}, pears), 1);
  EXPECT_EQ(pears[0].dicId, kSecondId);

  // The page: bold heading, phonetic text, sound, picture and both links.
  std::string html, heading;
  dic.GetHTML(hits[0].itemId, {}, true, 16, heading, html);
  EXPECT_EQ(heading, "apple");
  EXPECT_TRUE(html.starts_with("<b>apple</b><br />\u0251\u0259pl /fruit/<br />A fruit &amp; &lt;more&gt;.")) << html;
  EXPECT_NE(html.find("_SSND00001.mp3"), std::string::npos) << html;

  // Pictures exist once the page's links are made; the sound when followed.
  std::vector<std::string> links;
  // Just the picture is collected here, although the page names the sound too; the sound's path is
  // built by hand below.
  CollectTempMediaLinks(html, links);
  ASSERT_EQ(links.size(), 1u);
  const std::string picture = inst.sandbox().prefFolder() + "/" + links[0];
  dic.MakeLinkedFile(picture);
  EXPECT_EQ(FileBytes(picture), rw::SamplePictures()[0].data);
  const std::string sound = inst.TempPath("_SSND00001.mp3");
  dic.MakeLinkedFile(sound);
  EXPECT_EQ(FileBytes(sound), rw::SampleSounds()[0].data);

  // A link within the dictionary, as the viewer follows it.
  const std::vector<std::string> same = SplitAtUnderscores(LinkTarget(html, "VRL_"));
  ASSERT_EQ(same.size(), 3u) << html;
  ASSERT_EQ(same[1], "0000002A");
  uint32_t item = 0;
  // The middle part is read as a hex dictionary id and the last part is left to that dictionary to
  // resolve. The assertion on "0000002A" comes first, so the number parses and names the
  // dictionary registered above.
  ASSERT_TRUE(registry.Find(std::stoul(same[1], nullptr, 16))->ResolveLink(same[2].c_str(), &item));
  EXPECT_EQ(item, pos[1]);
  std::string page;
  dic.GetHTML(item, {}, true, 16, heading, page);
  EXPECT_EQ(heading, "banana");

  // A link into the other dictionary, found by its Roboword id.
  const std::vector<std::string> cross = SplitAtUnderscores(LinkTarget(html, "VRL-RWCL_"));
  ASSERT_EQ(cross.size(), 3u) << html;
  uint32_t targetId = 0;
  // Here the middle part is passed on as text, since it is not a registry id; the lookup reports
  // the registry id through `targetId`.
  CVRDictionary* target = FindRobowordDictionary(registry, cross[1].c_str(), &targetId);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(targetId, kSecondId);
  ASSERT_TRUE(target->ResolveLink(cross[2].c_str(), &item));
  EXPECT_EQ(item, other.built.entryPositions[0]);
  target->GetHTML(item, {}, true, 16, heading, page);
  EXPECT_EQ(heading, "pear");

  // Browsing follows the file order.
  uint32_t next = 0;
  ASSERT_TRUE(dic.GetNextItem(pos[0], &next));
  EXPECT_EQ(next, pos[1]);
}

TEST(RobowordEndToEnd, AFileThatIsNoRobowordDictionaryIsNotCreated) {
  roboword_test::Installation inst;
  std::string bytes = inst.inst.built.bytes;
  // One byte of the signature changes and the rest of the file stays whole, so the refusal hangs
  // on that byte alone.
  bytes[7] = '1';  // "RWDICV41"
  // The stream is a temporary, closed at the end of this statement, so the changed bytes are
  // written out before the probe opens the file.
  std::ofstream(inst.inst.dictionaryPath, std::ios::binary | std::ios::trunc) << bytes;
  std::string title;
  EXPECT_FALSE(DetectRoboword(inst.inst.dictionaryPath.c_str(), title));
  EXPECT_EQ(CreateDictionary("S", "Roboword", inst.inst.dictionaryPath, inst.work(), roboword_test::kCode, 1),
            nullptr);
}

}  // namespace
