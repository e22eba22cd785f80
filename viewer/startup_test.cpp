/*
 * Exercises the start functions with records built in memory, small format tables and a settings
 * sandbox. Record makes the list items, while MakeNamed and Refuse play a format that opens and
 * one that does not, so that no dictionary files are needed. MakeNamed logs its folders in
 * g_madeIn, which the opening test clears before use. The settings test must read the defaults
 * before it writes values, because both reads see the same sandbox.
 */
#include "viewer/startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/registry.h"
#include "tests/support/settings_sandbox.h"

namespace {

// The code is 31 zeros and the last digit of the id, so ids 1 and 11 share one. `used` sets the
// keyword flag alone; the cases with `false` rely on the other use flags being off by default.
VRDicListDBItem Record(const std::string& status, const std::string& format, uint32_t id, bool used = true) {
  VRDicListDBItem r;
  r.status = status;
  r.formatName = format;
  r.displayName = "d" + std::to_string(id);
  r.code = std::string(31, '0') + char('0' + id % 10);
  r.id = id;
  r.useKeywordIndex = used ? 1 : 0;
  return r;
}

TEST(StartupTest, WhichRecordsAreOpened) {
  const struct {
    VRDicListDBItem record;
    bool usable;
  } cases[] = {
      {Record("OK", "EPWING", 1), true},
      {Record("-", "VRText", 2), true},       // a text dictionary needs no index
      {Record("未作成", "VRText", 3), true},
      {Record("OK", "EPWING", 4, false), false},  // no use flag: not opened
      {Record("ok", "EPWING", 5), false},    // compared exactly
      {Record("OK ", "EPWING", 6), false},
      {Record("-", "VRTextX", 7), false},
      {Record("未作成", "EPWING", 8), false},
  };
  // Each case has its own id, so the streamed id tells which row failed.
  for (const auto& c : cases) EXPECT_EQ(IsUsableDictionary(c.record), c.usable) << c.record.id;
  // The keyword flag is off here, so the menu flag alone has to make the record usable.
  VRDicListDBItem menuOnly = Record("OK", "SRD", 9, false);
  menuOnly.useMenuIndex = 1;
  EXPECT_TRUE(IsUsableDictionary(menuOnly));

  // The table handed in says which format is the user's text dictionary.
  std::vector<FormatRow> rows(BuiltInFormats().begin(), BuiltInFormats().end());
  // Only the type name changes and the row keeps its capabilities, so the two checks below show
  // that the userText capability decides, not the literal name "VRText".
  for (FormatRow& row : rows) {
    if (row.typeName == "VRText") row.typeName = "MyText";
  }
  EXPECT_TRUE(IsUsableDictionary(Record("-", "MyText", 10), rows));
  EXPECT_FALSE(IsUsableDictionary(Record("-", "VRText", 11), rows));
}

class NamedDictionary : public CVRDictionary {
 public:
  NamedDictionary(const std::string& name, uint32_t id, const std::string& folder)
      : CVRDictionary(name, "", id, folder) {}
};

// Global because MakeNamed gets nothing but the creation arguments. Entries from an earlier use
// would make front() return the wrong folder.
std::vector<std::string> g_madeIn;

std::unique_ptr<CVRDictionary> MakeNamed(const DictionaryCreationArgs& a) {
  g_madeIn.push_back(a.dataDir);
  return std::make_unique<NamedDictionary>(a.displayName, a.id, a.dataDir);
}
std::unique_ptr<CVRDictionary> Refuse(const DictionaryCreationArgs&) { return nullptr; }

TEST(StartupTest, OpensUsableRecordsAndALaterRecordTakesTheIdOver) {
  const FormatRow rows[] = {{"Fake", MakeNamed}, {"Broken", Refuse}};
  // One record for each path: opened, refused by the factory, skipped for want of a use flag, and
  // a second holder of id 1.
  std::vector<VRDicListDBItem> list = {Record("OK", "Fake", 1), Record("OK", "Broken", 2),
                                       Record("OK", "Fake", 3, false), Record("OK", "Fake", 1)};
  list[3].displayName = "later";
  g_madeIn.clear();
  DictionaryRegistry registry;
  std::vector<VRDicListDBItem> unopened;
  // Both stored objects go under id 1, which is why the count is 2 and the registry size below is
  // 1.
  EXPECT_EQ(OpenDictionaries("/prefs", list, registry, rows, &unopened), 2u);
  // The refused record is kept for the window to name; the unused one was
  // never tried.
  ASSERT_EQ(unopened.size(), 1u);
  EXPECT_EQ(unopened[0].id, 2u);
  EXPECT_EQ(registry.size(), 1u);
  ASSERT_TRUE(registry.Find(1));
  EXPECT_EQ(registry.Find(1)->displayName, "later");
  EXPECT_FALSE(registry.Find(2));
  // The first object made was for list[0], so its folder is the preference folder, "dic" and that
  // record's code.
  EXPECT_EQ(g_madeIn.front(), "/prefs/dic/" + list[0].code);
}

TEST(StartupTest, OneStartBoxNamesEveryDictionaryThatCouldNotBeOpened) {
  VRDicListDBItem gone = Record("OK", "EPWING", 3);
  gone.displayName = "ＥＤＩＣＴ和英辞典";
  gone.sourcePath = "/books/edict";

  EXPECT_TRUE(StartDictionariesMessage({}, false).text.empty());
  const StartMessage none = StartDictionariesMessage({}, true);
  EXPECT_EQ(none.text, u"Vocashelfを使って辞書を登録しインデックスを作成してください");
  EXPECT_EQ(none.caption, u"辞書が見つかりません");

  const StartMessage one = StartDictionariesMessage({gone}, false);
  EXPECT_EQ(one.text,
            u"登録されている次の辞書を開けませんでした。辞書のファイルが移動・削除されたか、読み込めなくなっています：\n"
            u"\n・ＥＤＩＣＴ和英辞典（/books/edict）\n"
            u"\nVocashelfで辞書を登録し直すか、登録から外してください。");
  EXPECT_EQ(one.caption, u"開けない辞書があります");

  // Nothing opened at all: the same names, and what to do without any.
  const StartMessage only = StartDictionariesMessage({gone}, true);
  EXPECT_NE(only.text.find(u"・ＥＤＩＣＴ和英辞典（/books/edict）"), std::u16string::npos);
  EXPECT_NE(only.text.find(u"Vocashelfを使って辞書を登録しインデックスを作成してください"), std::u16string::npos);
  EXPECT_EQ(only.caption, u"辞書が見つかりません");

  // Twelve gone: ten named, the rest counted.
  std::vector<VRDicListDBItem> many;
  for (uint32_t id = 1; id <= 12; ++id) many.push_back(Record("OK", "EPWING", id));
  const std::u16string text = StartDictionariesMessage(many, false).text;
  // The newline right after the name also shows that a record without a source path gets no
  // parentheses.
  EXPECT_NE(text.find(u"・d10\n"), std::u16string::npos);
  EXPECT_EQ(text.find(u"・d11"), std::u16string::npos);
  EXPECT_NE(text.find(u"・ほか2件\n"), std::u16string::npos);
}

TEST(StartupTest, StartSettingsAndTheVersionCheckDecision) {
  // The first read expects the defaults, so the sandbox has to start without any of these values.
  test_support::SettingsSandbox sandbox;
  const double now = 45000.75;
  StartSettings s = ReadStartSettings(now);
  EXPECT_FALSE(s.ignoreFocus);
  EXPECT_EQ(s.ftsIndexSize, 4);
  EXPECT_EQ(s.versionCheckDays, 30);
  EXPECT_EQ(s.lastVersionChecked, now);  // never checked counts as today
  EXPECT_FALSE(IsAutomaticVersionCheckDue(s, now, 1));
  {
    platform::Registry reg;
    ASSERT_TRUE(reg.OpenKey(platform::kViewerRegistryKey, true));
    EXPECT_TRUE(reg.WriteInteger("version_check", 3));
    // Only 2.85 days before `now`: the check below is due because both dates are truncated, not
    // because three full days have passed.
    EXPECT_TRUE(reg.WriteDateTime("last_version_checked", 44997.9));
    EXPECT_TRUE(reg.WriteBool("ignore_focus", true));
    EXPECT_TRUE(reg.WriteInteger("incremental_search_min", 6));
    // The index size is read from the manager's key, so the same object is reopened there before
    // the write.
    ASSERT_TRUE(reg.OpenKey(platform::kManagerRegistryKey, true));
    EXPECT_TRUE(reg.WriteInteger("fts_index_size", 6));
  }
  s = ReadStartSettings(now);
  EXPECT_TRUE(s.ignoreFocus);
  EXPECT_EQ(s.ftsIndexSize, 6);
  EXPECT_EQ(s.incrementalSearchMin, 6);
  EXPECT_TRUE(IsAutomaticVersionCheckDue(s, now, 1));    // 45000 - 44997 = 3 whole days
  EXPECT_FALSE(IsAutomaticVersionCheckDue(s, now, 2));   // another window is open
  // 44999 - 44997 = 2, one day short of the interval.
  EXPECT_FALSE(IsAutomaticVersionCheckDue(s, 44999.99, 1));
  s.versionCheckDays = 0;
  // A check would be long overdue after 1000 days, so only the interval of 0 can hold it back.
  EXPECT_FALSE(IsAutomaticVersionCheckDue(s, now + 1000, 1));  // off
}

TEST(StartupTest, OleDateIsTodayInDays) {
  const double now = OleDateNow();
  // Catches a lost epoch offset: the lower bound counted from 1970 would be just 45000 - 25569 =
  // 19431.
  EXPECT_GT(now, 45000.0);  // after 2023
  EXPECT_LT(now, 80000.0);
}

}  // namespace
