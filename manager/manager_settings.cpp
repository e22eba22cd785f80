/*
 * Reads and writes the manager's values in the settings store, and decides what the command line
 * and the two installer modes do. Each load opens the key read-only, takes a value only after
 * checking that it has data and, for numbers, an integer type, and then closes the key. Each save
 * opens the key with creation allowed, writes, closes it and reports whether the writes succeeded.
 * The open key is state of the Registry object passed in, so each path that opened it closes it
 * before returning.
 */
#include "manager/manager_settings.h"

#include <algorithm>

#include "common/string_utils.h"

namespace {

using platform::kManagerRegistryKey;
using platform::kViewerRegistryKey;

// Indexed by column number and shared by load and save; renaming an entry leaves the values
// already stored under the old name unread.
constexpr const char* kColumnNames[kDicListColumnCount] = {"column0", "column1", "column2",
                                                           "column3"};

// A value counts only when it exists with data.
bool HasData(platform::Registry& registry, const char* name) {
  return registry.GetDataSize(name) > 0;
}

// An integer value that exists with data.
bool HasInteger(platform::Registry& registry, const char* name) {
  // Text or binary data stored under the name counts as absent here, so it never reaches
  // ReadInteger or ReadBool.
  return HasData(registry, name) && registry.GetDataType(name) == platform::RegistryDataType::Integer;
}

}  // namespace

StartMode ParseStartMode(const std::vector<std::string>& arguments) {
  std::string text;
  // Joining makes extra arguments count: "-install" followed by "x" becomes "-install x", which
  // equals neither switch and gives kNormal.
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
    if (HasInteger(registry, kColumnNames[i])) {
      settings.columns[i] = registry.ReadInteger(kColumnNames[i]);
    }
  }
  if (HasInteger(registry, "search_sub_folders")) {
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
    // The write stands to the left of && so that it runs even after an earlier one failed, while
    // ok stays false from the first failure on.
    ok = registry.WriteInteger(kColumnNames[i], columns[i]) && ok;
  }
  ok = registry.WriteBool("search_sub_folders", searchSubFolders) && ok;
  registry.CloseKey();
  return ok;
}

bool ReadFtsDefaultOn(platform::Registry& registry) {
  // Absent and stored false look the same here; LoadStoredPreferences keeps them apart.
  return LoadStoredPreferences(registry).ftsDefaultOn.value_or(false);
}

StoredPreferences LoadStoredPreferences(platform::Registry& registry) {
  StoredPreferences stored;
  if (!registry.OpenKeyReadOnly(kManagerRegistryKey)) return stored;
  if (HasInteger(registry, "fts_default_on")) {
    stored.ftsDefaultOn = registry.ReadBool("fts_default_on");
  }
  if (HasInteger(registry, "fts_index_size")) {
    stored.ftsIndexSize = registry.ReadInteger("fts_index_size");
  }
  if (HasInteger(registry, "index_memory_mb")) {
    stored.indexMemoryMb = registry.ReadInteger("index_memory_mb");
  }
  registry.CloseKey();
  return stored;
}

bool SavePreferences(platform::Registry& registry, bool ftsDefaultOn, int32_t ftsIndexSize) {
  if (!registry.OpenKey(kManagerRegistryKey, true)) return false;
  // Unlike the window values, a failed first write stops the second, so the index size then keeps
  // its old value.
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
  // Removing the slash first lets "/x/Vocabrine Preferences/" match the name below, and turns "/"
  // into empty text that becomes "/Vocabrine Preferences".
  if (!folder.empty() && folder.back() == '/') folder.pop_back();
  // The name includes its leading slash, so "/x/My Vocabrine Preferences" does not match and gets
  // the folder appended.
  if (!EndsWith(folder, kName)) folder += kName;
  return folder;
}
