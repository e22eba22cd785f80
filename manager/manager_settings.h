// What the manager keeps in the settings store under its key
// "Software\Quillmarsh\Vocashelf", and its two installer modes. Qt-free:
// the windows turn these values into widget states.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

// --- Program entry ---------------------------------------------------------

enum class StartMode { kNormal, kInstall, kUninstall };

// The mode of the command line after the program name, its arguments joined
// by single spaces: exactly "-install" or "-uninstall" (case-sensitive, whole
// text); anything else, the empty text included, starts the window.
StartMode ParseStartMode(const std::vector<std::string>& arguments);

// "-uninstall": deletes the viewer's and the manager's keys with everything
// in them; keys that do not exist are skipped.
void RunUninstall(platform::Registry& registry);

// "-install": the message that ends the installation. The finished text when
// the manager has stored settings before (its key exists), else the advice
// to register dictionaries first.
struct InstallNotice {
  std::string text;
  std::string title;
};
InstallNotice InstallNoticeFor(platform::Registry& registry);

// --- Main window -----------------------------------------------------------

inline constexpr int kDicListColumnCount = 4;

// The window's values; each is present only when stored with data.
struct ManagerWindowSettings {
  std::optional<std::vector<uint8_t>> form;  // the 44-byte placement record
  std::array<std::optional<int32_t>, kDicListColumnCount> columns;
  std::optional<bool> searchSubFolders;
};
ManagerWindowSettings LoadManagerWindowSettings(platform::Registry& registry);
// Writes every value (the key is created when missing). False when the store refuses.
[[nodiscard]] bool SaveManagerWindowSettings(platform::Registry& registry, const std::vector<uint8_t>& form,
                               const std::array<int32_t, kDicListColumnCount>& columns,
                               bool searchSubFolders);

// --- Preferences -------------------------------------------------------------

inline constexpr int kMinFtsIndexSize = 4;
inline constexpr int kMaxFtsIndexSize = 10;

// Whether a newly registered dictionary starts with full text on
// ("fts_default_on"; off when absent).
bool ReadFtsDefaultOn(platform::Registry& registry);

// The preferences dialog's stored values: only those present with data.
struct StoredPreferences {
  std::optional<bool> ftsDefaultOn;
  std::optional<int32_t> ftsIndexSize;
  // "index_memory_mb": the megabytes the index run may keep words and
  // full-text grams in before it writes them out.
  std::optional<int32_t> indexMemoryMb;
};
StoredPreferences LoadStoredPreferences(platform::Registry& registry);
// Writes "fts_default_on" and "fts_index_size" (clamped to 4..10).
[[nodiscard]] bool SavePreferences(platform::Registry& registry, bool ftsDefaultOn, int32_t ftsIndexSize);
// Writes "pref_path".
[[nodiscard]] bool SavePreferenceFolder(platform::Registry& registry, const std::string& folder);

// The preference folder a chosen folder stands for: one trailing "/"
// removed, then "/Vocabrine Preferences" appended unless the text already
// ends with it ("/data" -> "/data/Vocabrine Preferences", "/" ->
// "/Vocabrine Preferences").
std::string NormalizePreferenceFolder(std::string folder);
