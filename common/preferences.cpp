#include "common/preferences.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "common/byte_view.h"
#include "common/encoding.h"
#include "platform/path.h"
#include "platform/registry.h"

namespace {

constexpr char kUnderDocuments[] = "/Vocabrine/Vocabrine Preferences";

// Whether an environment value is still the one remembered.
bool SameValue(const char* now, const std::optional<std::string>& was) {
  return now ? (was && *was == now) : !was;
}
std::optional<std::string> ValueOf(const char* now) { return now ? std::optional<std::string>(now) : std::nullopt; }

// The preference folder of a user with neither a settings store nor an XDG
// user-dirs file, which follows from HOME alone, kept for as long as both
// are still missing and HOME and XDG_CONFIG_HOME (which place them) are
// unchanged. Each look still asks for both files (a stat each, where
// reading them stats the store and opens the other), so one made since
// counts at once, as without it; the paths and the empty reading are what
// it saves (a page's media files ask for the folder once each).
struct Unstored {
  std::optional<std::string> home, config;
  std::string store, userDirs, base;
  bool valid = false;

  static bool Missing(const std::string& path) { return !platform::PathExists(path); }
  const std::string* Base(const char* homeNow, const char* configNow) const {
    if (!valid || !SameValue(homeNow, home) || !SameValue(configNow, config)) return nullptr;
    return Missing(store) && Missing(userDirs) ? &base : nullptr;
  }
  // After a reading that found no stored folder: remembers the default when
  // both files are missing now (the default is made anew, not taken from
  // that reading, which a file gone since may have given).
  void Remember(const char* homeNow, const char* configNow) {
    valid = false;
    // Without HOME the home folder comes from the password database.
    if (!homeNow || !*homeNow) return;
    store = platform::RegistryDatabasePath();
    userDirs = platform::UserDirsFile();
    if (!Missing(store) || !Missing(userDirs)) return;
    home = ValueOf(homeNow);
    config = ValueOf(configNow);
    base = platform::DefaultDocumentsFolder() + kUnderDocuments;
    valid = true;
  }
};

// The preference folder: the manager's "pref_path" when it holds a non-empty
// string, else the default under the documents folder.
std::string PreferenceBase() {
  thread_local Unstored unstored;
  const char* home = std::getenv("HOME");
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (const std::string* base = unstored.Base(home, config)) return *base;
  platform::Registry reg;
  if (reg.OpenKeyReadOnly(platform::kManagerRegistryKey) && reg.GetDataSize("pref_path") > 0) {
    std::string stored = reg.ReadString("pref_path");
    if (!stored.empty()) return stored;
  }
  std::string base = platform::DocumentsFolder() + kUnderDocuments;
  unstored.Remember(home, config);
  return base;
}

// The suffix of each kind; bare kinds give the name without the base.
struct PathKindRow {
  PreferencePathKind kind;
  const char* text;
  bool bare;
};
constexpr PathKindRow kPathKinds[] = {
    {kPrefBase, "", false},
    {kPrefIndex, "/index", false},
    {kPrefTemp, "/temp", false},
    {kPrefPages, "/h", false},
    {kPrefDic, "/dic", false},
    {kPrefMw2Ini, "/mw2.ini", false},
    {kPrefHistoryIni, "/history.ini", false},
    {kPrefWordsIni, "/words.ini", false},
    {kPrefHGaiji, "h_gaiji", true},
    {kPrefZGaiji, "z_gaiji", true},
};

bool PreferencePathOf(PreferencePathKind kind, std::string& out) {
  out.clear();
  for (const PathKindRow& row : kPathKinds) {
    if (row.kind != kind) continue;
    out = row.bare ? std::string(row.text) : PreferenceBase() + row.text;
    return true;
  }
  // No such kind: no path, and nothing else happens.
  return false;
}

}  // namespace

void GetPreferencePath(PreferencePathKind kind, std::u16string& out) {
  std::string path;
  PreferencePathOf(kind, path);
  out = Utf8ToWide(path);
}

std::string GetPreferencePathUtf8(PreferencePathKind kind) {
  std::string path;
  PreferencePathOf(kind, path);
  return path;
}

void ClearFolder(const std::u16string& folder) { platform::RemoveFilesIn(WideToUtf8(folder)); }

namespace {

// Font values of one selector: the name and size value names, and whether
// each is read only when it has data (else whenever it exists).
struct DisplayRow {
  int which;
  const char* font_value;  // nullptr: no font value
  const char* size_value;  // nullptr: no size value
  bool needs_data;         // read only when the data size is above 0
  int size_default;        // the size when the value is absent
};
constexpr DisplayRow kDisplayRows[] = {
    {kDisplayBody, "body_font_name", "body_font_size", true, 10},
    {kDisplayList, "list_font_name", "list_font_size", true, 10},
    {kDisplayLatin, "latin_font_name", nullptr, false, 10},
    {kDisplayInput, nullptr, "input_font_size", false, 9},
};

// The entry of the preferences dialog's Latin font list that means "none".
constexpr char kLatinNotSpecified[] = "指定しない";

constexpr uint32_t kWhite = 0xFFFFFF;

}  // namespace

void GetDisplaySetting(std::u16string& fontName, int& size, int which, uint32_t* color) {
  fontName.clear();
  size = 10;
  if (color) *color = kWhite;

  platform::Registry reg;
  if (reg.OpenKeyReadOnly(platform::kViewerRegistryKey)) {
    for (const DisplayRow& row : kDisplayRows) {
      if (row.which != which) continue;
      auto present = [&](const char* name) {
        return row.needs_data ? reg.GetDataSize(name) > 0 : reg.ValueExists(name);
      };
      if (row.font_value && present(row.font_value)) {
        // A value of another type reads as no name.
        std::string name = reg.ReadString(row.font_value);
        if (which == kDisplayLatin && name == kLatinNotSpecified) name.clear();
        fontName = Utf8ToWide(name);
      }
      if (row.size_value) {
        size = present(row.size_value) ? reg.ReadInteger(row.size_value, row.size_default) : row.size_default;
      }
    }
    if (color) {
      // Exactly 4 bytes: red, green, blue, unused.
      uint8_t bytes[4];
      if (reg.ReadBinaryData("background_color", bytes, 4) == 4) {
        *color = LoadU32LE(bytes);
      }
    }
  }
  // The Latin font never takes a default: without one the page lists only
  // the body font.
  if (which != kDisplayLatin && fontName.empty()) fontName = kDefaultJapaneseFont;
}

void GetDisplaySetting(std::u16string& fontName, int& size, int which, int32_t* color) {
  uint32_t value = 0;
  GetDisplaySetting(fontName, size, which, color ? &value : nullptr);
  if (color) *color = static_cast<int32_t>(value);
}

void ColorToHtml(const uint32_t& color, std::string& out) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", unsigned(color & 0xFF), unsigned((color >> 8) & 0xFF),
                unsigned((color >> 16) & 0xFF));
  out = buf;
}
