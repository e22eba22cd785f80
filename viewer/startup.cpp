/*
 * Turns the stored dictionary list and settings into what a new window starts with.
 * OpenDictionaries filters the records with IsUsableDictionary, fills the registry and collects
 * the refused ones, which StartDictionariesMessage then words as a single box. ReadStartSettings
 * takes the current OLE date, as OleDateNow computes it, as its fallback for the last check, and
 * IsAutomaticVersionCheckDue later compares that value with the date. No state is kept here
 * between calls.
 */
#include "viewer/startup.h"

#include <cmath>
#include <ctime>

#include "common/encoding.h"
#include "common/preferences.h"
#include "platform/path.h"
#include "platform/registry.h"

bool CreatePreferenceFolders() {
  bool ok = true;
  for (PreferencePathKind kind : {kPrefBase, kPrefTemp, kPrefPages}) {
    // The call stands left of `&& ok` so that a failure does not short-circuit the rest: if the
    // first folder fails, the other two are still attempted.
    ok = platform::CreateDirectories(GetPreferencePathUtf8(kind)) && ok;
  }
  return ok;
}

bool IsUsableDictionary(const VRDicListDBItem& r, FormatTable formats) {
  const bool opened = FormatHas(formats, r.formatName, &FormatCapabilities::userText) || r.status == kDicStatusOK;
  const bool used = r.useForwardIndex || r.useBackwardIndex || r.useKeywordIndex || r.useMenuIndex ||
                    r.useFullTextIndex;
  return opened && used;
}

size_t OpenDictionaries(const std::string& prefFolder, const std::vector<VRDicListDBItem>& records,
                        DictionaryRegistry& registry, FormatTable formats, std::vector<VRDicListDBItem>* unopened) {
  size_t stored = 0;
  for (const VRDicListDBItem& r : records) {
    if (!IsUsableDictionary(r, formats)) continue;
    const std::string dataDir = DictionaryDataDir(prefFolder, r.code);
    std::unique_ptr<CVRDictionary> dic =
        CreateDictionary(formats, r.displayName, r.formatName, r.sourcePath, dataDir, r.code, r.id);
    if (!dic) {
      if (unopened) unopened->push_back(r);
      continue;
    }
    registry.Set(r.id, std::move(dic));
    // Counts objects handed over, not ids: two records sharing an id add 2 while the registry
    // keeps one object.
    ++stored;
  }
  return stored;
}

StartMessage StartDictionariesMessage(const std::vector<VRDicListDBItem>& unopened, bool noneOpened) {
  static constexpr char16_t kRegisterWithManager[] = u"Vocashelfを使って辞書を登録しインデックスを作成してください";
  static constexpr char16_t kNoDictionaryCaption[] = u"辞書が見つかりません";
  StartMessage m;
  if (unopened.empty()) {
    if (noneOpened) m = {kRegisterWithManager, kNoDictionaryCaption};
    return m;
  }
  std::u16string& t = m.text;
  t = u"登録されている次の辞書を開けませんでした。辞書のファイルが移動・削除されたか、読み込めなくなっています：\n";
  // With 12 records this names 10 and the line after the loop reports 12 - 10 = 2 more; with
  // exactly 10 no such line is added.
  for (size_t i = 0; i < unopened.size() && i < kUnopenedNamesShown; ++i) {
    const VRDicListDBItem& r = unopened[i];
    t += u"\n・" + Utf8ToWide(r.displayName);
    if (!r.sourcePath.empty()) t += u"（" + Utf8ToWide(r.sourcePath) + u"）";
  }
  if (unopened.size() > kUnopenedNamesShown)
    t += u"\n・ほか" + Utf8ToWide(std::to_string(unopened.size() - kUnopenedNamesShown)) + u"件";
  t += u"\n\n";
  if (noneOpened) {
    t += kRegisterWithManager;
    m.caption = kNoDictionaryCaption;
  } else {
    t += u"Vocashelfで辞書を登録し直すか、登録から外してください。";
    m.caption = u"開けない辞書があります";
  }
  return m;
}

StartSettings ReadStartSettings(double now) {
  StartSettings s;
  // Set before the registry is opened, so that a missing key or value leaves a difference of 0
  // days.
  s.lastVersionChecked = now;
  platform::Registry reg;
  if (reg.OpenKeyReadOnly(platform::kViewerRegistryKey)) {
    if (reg.ValueExists("version_check")) s.versionCheckDays = reg.ReadInteger("version_check", s.versionCheckDays);
    if (reg.ValueExists("last_version_checked"))
      s.lastVersionChecked = reg.ReadDateTime("last_version_checked", s.lastVersionChecked);
    if (reg.ValueExists("ignore_focus")) s.ignoreFocus = reg.ReadBool("ignore_focus", s.ignoreFocus);
    if (reg.ValueExists("incremental_search_min"))
      s.incrementalSearchMin = reg.ReadInteger("incremental_search_min", s.incrementalSearchMin);
  }
  platform::Registry manager;
  if (manager.OpenKeyReadOnly(platform::kManagerRegistryKey) && manager.GetDataSize("fts_index_size") > 0) {
    s.ftsIndexSize = manager.ReadInteger("fts_index_size", s.ftsIndexSize);
  }
  return s;
}

double OleDateNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // Days from 1899-12-30 to 1970-01-01.
  constexpr double kUnixEpochOleDate = 25569.0;
  // The UTC offset is added in seconds before the division, so that the whole part changes at
  // local midnight; at UTC+9 it adds 32400 / 86400 = 0.375 day.
  return kUnixEpochOleDate + (double(now) + double(local.tm_gmtoff)) / 86400.0;
}

bool IsAutomaticVersionCheckDue(const StartSettings& s, double now, size_t windowCount) {
  if (s.versionCheckDays == 0 || windowCount != 1) return false;
  // A last check of minus infinity would otherwise make the difference infinite and the check due
  // at every start.
  if (!std::isfinite(now) || !std::isfinite(s.lastVersionChecked)) return false;
  // Counts calendar days, not spans of 24 hours: 45000.1 against 44997.9 gives 3, though only 2.2
  // days have passed.
  return std::trunc(now) - std::trunc(s.lastVersionChecked) >= double(s.versionCheckDays);
}
