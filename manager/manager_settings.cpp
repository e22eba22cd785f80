#include "manager/manager_settings.h"

#include <algorithm>

#include "common/string_utils.h"

namespace {

using platform::kManagerRegistryKey;
using platform::kViewerRegistryKey;

constexpr const char* kColumnNames[kDicListColumnCount] = {"column0", "column1", "column2",
                                                           "column3"};

// A value counts only when it exists with data.
bool HasData(platform::Registry& registry, const char* name) {
  return registry.GetDataSize(name) > 0;
}

}  // namespace

StartMode ParseStartMode(const std::vector<std::string>& arguments) {
  std::string text;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) text += ' ';
    text += arguments[i];
  }
  if (text == "-uninstall") return StartMode::kUninstall;
  if (text == "-install") return StartMode::kInstall;
  return StartMode::kNormal;
}

void RunUninstall(platform::Registry& registry) {
  for (const char* key : {kViewerRegistryKey, kManagerRegistryKey}) {
    if (registry.KeyExists(key)) registry.DeleteKey(key);
  }
}

InstallNotice InstallNoticeFor(platform::Registry& registry) {
  if (registry.KeyExists(kManagerRegistryKey)) {
    return {"Vocabrineのインストールが終了しました", "Vocabrine"};
  }
  return {"最初に Vocashelf で辞書の登録とインデックス作成を行ってから Vocabrine を起動して下さい",
          "Vocabrineのインストールが終了しました"};
}

ManagerWindowSettings LoadManagerWindowSettings(platform::Registry& registry) {
  ManagerWindowSettings settings;
  if (!registry.OpenKeyReadOnly(kManagerRegistryKey)) return settings;
  std::vector<uint8_t> form;
  if (HasData(registry, "form") && registry.ReadBinaryData("form", form)) settings.form = form;
  for (int i = 0; i < kDicListColumnCount; ++i) {
    if (HasData(registry, kColumnNames[i]) &&
        registry.GetDataType(kColumnNames[i]) == platform::RegistryDataType::Integer) {
      settings.columns[i] = registry.ReadInteger(kColumnNames[i]);
    }
  }
  if (HasData(registry, "search_sub_folders") &&
      registry.GetDataType("search_sub_folders") == platform::RegistryDataType::Integer) {
    settings.searchSubFolders = registry.ReadBool("search_sub_folders");
  }
  registry.CloseKey();
  return settings;
}

bool SaveManagerWindowSettings(platform::Registry& registry, const std::vector<uint8_t>& form,
                               const std::array<int32_t, kDicListColumnCount>& columns,
                               bool searchSubFolders) {
  if (!registry.OpenKey(kManagerRegistryKey, true)) return false;
  bool ok = registry.WriteBinaryData("form", form.data(), static_cast<int>(form.size()));
  for (int i = 0; i < kDicListColumnCount; ++i) {
    ok = registry.WriteInteger(kColumnNames[i], columns[i]) && ok;
  }
  ok = registry.WriteBool("search_sub_folders", searchSubFolders) && ok;
  registry.CloseKey();
  return ok;
}

bool ReadFtsDefaultOn(platform::Registry& registry) {
  return LoadStoredPreferences(registry).ftsDefaultOn.value_or(false);
}

StoredPreferences LoadStoredPreferences(platform::Registry& registry) {
  StoredPreferences stored;
  if (!registry.OpenKeyReadOnly(kManagerRegistryKey)) return stored;
  if (HasData(registry, "fts_default_on") &&
      registry.GetDataType("fts_default_on") == platform::RegistryDataType::Integer) {
    stored.ftsDefaultOn = registry.ReadBool("fts_default_on");
  }
  if (HasData(registry, "fts_index_size") &&
      registry.GetDataType("fts_index_size") == platform::RegistryDataType::Integer) {
    stored.ftsIndexSize = registry.ReadInteger("fts_index_size");
  }
  if (HasData(registry, "index_memory_mb") &&
      registry.GetDataType("index_memory_mb") == platform::RegistryDataType::Integer) {
    stored.indexMemoryMb = registry.ReadInteger("index_memory_mb");
  }
  registry.CloseKey();
  return stored;
}

bool SavePreferences(platform::Registry& registry, bool ftsDefaultOn, int32_t ftsIndexSize) {
  if (!registry.OpenKey(kManagerRegistryKey, true)) return false;
  const bool ok = registry.WriteBool("fts_default_on", ftsDefaultOn) &&
                  registry.WriteInteger("fts_index_size",
                                        std::clamp(ftsIndexSize, kMinFtsIndexSize, kMaxFtsIndexSize));
  registry.CloseKey();
  return ok;
}

bool SavePreferenceFolder(platform::Registry& registry, const std::string& folder) {
  if (!registry.OpenKey(kManagerRegistryKey, true)) return false;
  const bool ok = registry.WriteString("pref_path", folder);
  registry.CloseKey();
  return ok;
}

std::string NormalizePreferenceFolder(std::string folder) {
  static constexpr std::string_view kName = "/Vocabrine Preferences";
  if (!folder.empty() && folder.back() == '/') folder.pop_back();
  if (!EndsWith(folder, kName)) folder += kName;
  return folder;
}
