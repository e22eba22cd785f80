#include "viewer/link_dispatcher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "common/preferences.h"
#include "platform/registry.h"
#include "readers/eb/ebxa.h"
#include "readers/formats/roboword/roboword_link.h"
#include "tests/fixtures/fifo.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/support/settings_sandbox.h"

namespace {

namespace fs = std::filesystem;

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr char kUnloadedCode[] = "FEDCBA9876543210FEDCBA9876543210";

// Resolves the locators it knows; item 8 is shown under entry 4 at
// sub-position 2; makes the temporary files it is asked for.
class LinkedDictionary : public CVRDictionary {
 public:
  LinkedDictionary(uint32_t id, std::string code) : CVRDictionary("linked", std::move(code), id, "") {}
  bool ResolveLink(const char* locator, uint32_t* item) override {
    const auto it = locators.find(locator);
    if (it == locators.end()) return false;
    *item = it->second;
    return true;
  }
  void GetEntryKey(uint32_t item, uint32_t* key, uint32_t* sub) override {
    *key = item == 8 ? 4 : item;
    *sub = item == 8 ? 2 : 0;
  }
  std::optional<std::string> ReadMediaBytes(const MediaRef& ref) override {
    made.push_back(GetPreferencePathUtf8(kPrefTemp) + "/" + TempMediaName(ref));
    if (ref.key == "missing") return std::nullopt;
    return "made";
  }
  // Its "_P" pages are pages it makes through the allow-list.
  bool MakesLinkedPage(const MediaRef& ref) const override { return ref.mark == "_P"; }
  std::map<std::string, uint32_t> locators{{"loc1", 5}, {"loc8", 8}};
  std::vector<std::string> made;
};

class ThrowingDictionary : public CVRDictionary {
 public:
  ThrowingDictionary() : CVRDictionary("throws", "", 12, "") {}
  bool ResolveLink(const char*, uint32_t*) override { throw 3; }
};

// An EB book whose links resolve to a text position.
class LinkedBook : public CEBXA {
 public:
  LinkedBook() : CEBXA("book", "", 14, "") {}
  bool ResolveLink(const char*, uint32_t* position) override {
    *position = 0x777;
    return true;
  }
};

class LinkedRoboword : public LinkedDictionary, public RobowordLinkTarget {
 public:
  LinkedRoboword() : LinkedDictionary(20, "") {}
  uint32_t GetRobowordNumber() const override { return 0x1A; }
};

std::string NdatBytes(const std::vector<VRMergedDicEntry>& entries) {
  std::ostringstream out;
  for (const VRMergedDicEntry& e : entries) WriteMergedEntry(out, e);
  return out.str();
}

class LinkDispatcherTest : public testing::Test {
 protected:
  LinkDispatcherTest() {
    // The preference folder is "prefs": its temp folder is the one in which
    // dictionaries make their media files.
    platform::Registry settings;
    EXPECT_TRUE(settings.OpenKey(platform::kManagerRegistryKey, true));
    EXPECT_TRUE(settings.WriteString("pref_path", dir.Path("prefs")));
    auto linked = std::make_unique<LinkedDictionary>(10, kCode);
    dic = linked.get();
    registry.Set(10, std::move(linked));
    registry.Set(12, std::make_unique<ThrowingDictionary>());
    registry.Set(14, std::make_unique<LinkedBook>());
    registry.Set(20, std::make_unique<LinkedRoboword>());
    folders.pageFolder = dir.Path("prefs/h");
    folders.tempFolder = dir.Path("prefs/temp");
    fs::create_directories(folders.pageFolder);
    fs::create_directories(folders.tempFolder);
  }
  LinkDecision Dispatch(const std::string& target) { return DispatchLink(registry, target, folders); }
  std::string Page(const std::string& name) const { return folders.pageFolder + "/" + name; }
  std::string Temp(const std::string& name) const { return folders.tempFolder + "/" + name; }

  test_support::SettingsSandbox sandbox;
  fixtures::ScopedTempDir dir{"vr_links"};
  DictionaryRegistry registry;
  LinkedDictionary* dic = nullptr;
  LinkFolders folders;
};

TEST_F(LinkDispatcherTest, PageFolderLinksBecomePagesOrAreCancelled) {
  const std::vector<VRMergedDicEntry> three = {{10, 1, {0}}, {14, 0x20, {0, 3}}, {10, 9, {1}}};
  dir.Write("prefs/h/three.ndat", NdatBytes(three));
  dir.Write("prefs/h/empty.ndat", "");
  // One record whose count claims far more values than the file holds.
  dir.Write("prefs/h/huge.ndat", std::string("\x0A\0\0\0\x01\0\0\0\xFF\xFF\xFF\x7F\x01\0\0\0", 16));

  using E = std::vector<VRMergedDicEntry>;
  const struct {
    std::string target;
    LinkAction action;
    E entries;
  } cases[] = {
      {"res://ieframe.dll/navcancl.htm", LinkAction::kCancel, {}},
      {Page("VRL_0000000A_loc1"), LinkAction::kShowEntries, E{{10, 5, {0}}}},
      {Page("VRL_0000000a_loc8"), LinkAction::kShowEntries, E{{10, 4, {2}}}},  // shown under its entry
      {Page("VRL_0000000B_loc1"), LinkAction::kCancel, {}},                   // dictionary not loaded
      {Page("VRL_0000000A_nowhere"), LinkAction::kCancel, {}},                // locator does not resolve
      {Page("VRL_0000000C_loc1"), LinkAction::kCancel, {}},                   // the reader throws
      {Page("VRL_0000000E_000123000456"), LinkAction::kShowEntries, E{{14, 0x777, {0}}}},  // an EB position
      {Page("VRL_0000000A_ab_cd"), LinkAction::kLetGo, {}},  // four pieces: no link form
      // The id is read strictly.
      {Page("VRL_0x0A_loc1"), LinkAction::kCancel, {}},
      {Page("VRL_A zz_loc1"), LinkAction::kCancel, {}},
      {Page("VRL_00000000A_loc1"), LinkAction::kCancel, {}},
      // Continuations: the records in file order; none read, none shown.
      {Page("three.ndat"), LinkAction::kShowEntries, three},
      {Page("missing.ndat"), LinkAction::kCancel, {}},
      {Page("empty.ndat"), LinkAction::kCancel, {}},
      {Page("huge.ndat"), LinkAction::kCancel, {}},
      // Roboword cross links.
      {Page("VRL-RWCL_1A_loc1"), LinkAction::kShowEntries, E{{20, 5, {0}}}},
      {Page("VRL-RWCL_1a_loc8_more"), LinkAction::kShowEntries, E{{20, 4, {2}}}},
      {Page("VRL-RWCL"), LinkAction::kCancel, {}},
      {Page("VRL-RWCL_1A"), LinkAction::kCancel, {}},
      {Page("VRL-RWCL_1B_loc1"), LinkAction::kCancel, {}},
      {Page("VRL-RWCL_0x1A_loc1"), LinkAction::kCancel, {}},
      {Page("VRL-RWCL_1A_nowhere"), LinkAction::kCancel, {}},
      // Body pages, and what else lies in the folder, the browser shows.
      {Page("20240102030405.html"), LinkAction::kLetGo, {}},
      {Page("VRL"), LinkAction::kLetGo, {}},
      // No separator after the folder: "history" beside "h" counts as in it.
      {dir.Path("prefs/history"), LinkAction::kLetGo, {}},
  };
  for (const auto& c : cases) {
    const LinkDecision d = Dispatch(c.target);
    EXPECT_EQ(d.action, c.action) << c.target;
    EXPECT_EQ(d.entries, c.entries) << c.target;
    EXPECT_EQ(d.cancels(), c.action != LinkAction::kLetGo) << c.target;
  }
  EXPECT_TRUE(dic->made.empty());
}

TEST_F(LinkDispatcherTest, TempFilesAreMadeOnceThenPlayedOrOpened) {
  const std::string code(kCode), unloaded(kUnloadedCode);
  dir.Write("prefs/temp/vrd_" + code + "_S2.wav", "RIFF");
  dir.Write("prefs/temp/vrd_" + unloaded + "_S5.wav", "RIFF");
  const struct {
    std::string name;
    LinkAction action;
    bool made;  // the dictionary was asked to make it
  } cases[] = {
      {"vrd_" + code + "_S1.wav", LinkAction::kPlaySound, true},
      {"vrd_" + code + "_S2.wav", LinkAction::kPlaySound, false},  // there already
      {"vrd_" + code + "_G1.jpg", LinkAction::kCancel, true},     // a picture: made, the tab stays
      {"vrd_" + code + "_S3.ogg", LinkAction::kOpenMedia, true},
      // A page the dictionary makes through the allow-list shows in the
      // tab; none when it cannot make it. Any other ".html" is no page to
      // show: not made, refused.
      {"vrd_" + code + "_P1.html", LinkAction::kLetGo, true},
      {"vrd_" + code + "_Pmissing.html", LinkAction::kCancel, true},
      {"vrd_" + code + "_Q1.html", LinkAction::kRefuse, false},
      // The code of no loaded dictionary: nothing made, nothing played,
      // not even a file of that name that is there.
      {"vrd_" + unloaded + "_S4.wav", LinkAction::kCancel, false},
      {"vrd_" + unloaded + "_S5.wav", LinkAction::kCancel, false},
      // Never outside the temp folder, never an odd name.
      {"../h/vrd_" + code + "_S5.wav", LinkAction::kCancel, false},
      {"sub/vrd_" + code + "_S6.wav", LinkAction::kCancel, false},
      {"vrd_" + code + "_..S7.wav", LinkAction::kCancel, false},
      {"vrd_" + code + "_S 8.wav", LinkAction::kCancel, false},
      {"vrd_" + code + "S9.wav", LinkAction::kCancel, false},
      {"vrd_" + code + "_", LinkAction::kCancel, false},
      {"vrd_0123_S10.wav", LinkAction::kCancel, false},
      {"sound.wav", LinkAction::kCancel, false},
  };
  for (const auto& c : cases) {
    dic->made.clear();
    const std::string target = Temp(c.name);
    const LinkDecision d = Dispatch(target);
    EXPECT_EQ(d.action, c.action) << c.name;
    EXPECT_EQ(dic->made, c.made ? std::vector<std::string>{target} : std::vector<std::string>{}) << c.name;
    if (c.action == LinkAction::kPlaySound || c.action == LinkAction::kOpenMedia) {
      EXPECT_TRUE(d.stopSound) << c.name;
      EXPECT_EQ(d.target, target);
    }
    if (c.action == LinkAction::kRefuse) {
      EXPECT_EQ(d.message, "「" + target + "」は開くことのできない種類のファイルです。") << c.name;
    }
  }
  // A folder whose name only begins like the temp folder's is not it.
  dic->made.clear();
  EXPECT_EQ(Dispatch(dir.Path("prefs/temporary/vrd_" + code + "_S1.wav")).action, LinkAction::kCancel);
  EXPECT_TRUE(dic->made.empty());
  EXPECT_FALSE(fs::exists(dir.Path("prefs/temporary")));
}

TEST_F(LinkDispatcherTest, OtherTargetsPlayOpenOrGo) {
  const struct {
    std::string target;
    LinkAction action;
  } cases[] = {
      {"/home/u/sounds/a.wav", LinkAction::kPlaySound},  // a dictionary's own sound, in place
      {"http://example.com/word", LinkAction::kOpenWebAddress},
      {"https://example.com/a.wav", LinkAction::kOpenWebAddress},
      // A dictionary's own file never shows in the tab, past the allow-list
      // and the content policy: the desktop opens it by its kind, the
      // extension in any letter case (the media kinds the viewer plays
      // itself keep theirs).
      {"/home/u/docs/manual.pdf", LinkAction::kOpenDocument},
      {"/home/u/docs/index.htm", LinkAction::kOpenDocument},
      {"/home/u/docs/index.html", LinkAction::kOpenDocument},
      {"/home/u/docs/manual.PDF", LinkAction::kOpenDocument},
      {"/set/data/evil.HTML", LinkAction::kOpenDocument},
      {"/set/data/evil.Htm", LinkAction::kOpenDocument},
      {"/set/data/evil.xhtml", LinkAction::kOpenDocument},
      {"/set/data/evil.svg", LinkAction::kOpenDocument},
      {"/set/data/figure.GIF", LinkAction::kOpenDocument},
      {"/home/u/sounds/a.WAV", LinkAction::kOpenDocument},
      {"/home/u/docs/notes.txt", LinkAction::kOpenDocument},
      // What is no document, picture, sound or movie opens nowhere.
      {"/home/u/docs.pdf/notes", LinkAction::kRefuse},  // the extension is the name's
      {"/set/data/run.desktop", LinkAction::kRefuse},
      {"/set/data/run.sh", LinkAction::kRefuse},
      {"/set/data/page.xml", LinkAction::kRefuse},
      {"/mirror" + folders.pageFolder + "/page.html", LinkAction::kLetGo},  // holds the page folder
      // Only web addresses are handed on; other schemes could start any program.
      {"mailto:someone@example.com", LinkAction::kCancel},
      {"ftp://example.com/manual.pdf", LinkAction::kCancel},
      {"javascript:alert(1)", LinkAction::kCancel},
      {"data:text/html,x", LinkAction::kCancel},
  };
  for (const auto& c : cases) {
    const LinkDecision d = Dispatch(c.target);
    EXPECT_EQ(d.action, c.action) << c.target;
    if (c.action == LinkAction::kRefuse) {
      EXPECT_EQ(d.message, "「" + c.target + "」は開くことのできない種類のファイルです。");
    } else if (c.action != LinkAction::kLetGo && c.action != LinkAction::kCancel) {
      EXPECT_EQ(d.target, c.target);
    }
    EXPECT_FALSE(d.stopSound) << c.target;
  }
}

// A target that is there at the click but is no regular file (a named
// pipe, a folder, a device) would leave the tab, the player or the desktop
// waiting for ever: refused with a message, wherever it lies and whatever
// its name, and nothing is made in its place.
TEST_F(LinkDispatcherTest, WhatIsThereButNoRegularFileIsRefusedWithAMessage) {
  fixtures::HangGuard guard;
  const std::string code(kCode);
  std::vector<std::string> targets = {
      Page("pipe.html"),  Page("rest.ndat"), Temp("vrd_" + code + "_S1.wav"), Temp("vrd_" + code + "_P1.html"),
      dir.Path("docs/manual.pdf"), dir.Path("docs/x.html"),
  };
  fs::create_directories(dir.Path("docs"));
  for (const std::string& pipe : {targets[0], targets[1], targets[2], targets[3], targets[4]}) {
    ASSERT_TRUE(fixtures::MakeFifo(pipe)) << pipe;
  }
  fs::create_directories(targets[5]);  // a folder named like a page
  fs::create_directories(Page("folder.html"));
  targets.push_back(Page("folder.html"));
  targets.push_back(folders.pageFolder);
  if (fs::exists("/dev/zero")) targets.push_back("/dev/zero");
  for (const std::string& target : targets) {
    const LinkDecision d = Dispatch(target);
    EXPECT_EQ(d.action, LinkAction::kRefuse) << target;
    EXPECT_EQ(d.message, "「" + target + "」は通常のファイルではないため、開けません。") << target;
  }
  EXPECT_TRUE(dic->made.empty());
  EXPECT_EQ(fs::status(targets[2]).type(), fs::file_type::fifo);
  // A missing file is no such thing: it is made, or its open fails as ever.
  EXPECT_EQ(Dispatch(Temp("vrd_" + code + "_S2.wav")).action, LinkAction::kPlaySound);
  EXPECT_EQ(Dispatch(dir.Path("docs/missing.pdf")).action, LinkAction::kOpenDocument);
}

TEST(MediaOpenFailureTextTest, NamesTheExtensionInCapitals) {
  EXPECT_EQ(UpperExtensionOf("/t/vrd_x_S1.ogg"), ".OGG");
  EXPECT_EQ(UpperExtensionOf("/t.d/noext"), "");
  EXPECT_EQ(MediaOpenFailureText("/t/a.Ogg"),
            ".OGG 形式の音声の再生に失敗しました。お使いのシステムにこの形式の音声を再生できるソフトウェアをインストールする"
            "必要があります。");
}

}  // namespace
