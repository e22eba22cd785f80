// The preference folder and the viewer's display settings. Every call looks
// at the settings store afresh and reads it when it is there (the folder of
// a user without a store or documents setting is kept only while a look at
// both still finds neither).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What GetPreferencePath gives. Values not listed are no kind.
enum PreferencePathKind : int {
  kPrefBase = 0,         // the preference folder itself
  kPrefIndex = 3,        // base + "/index": the shared index files
  kPrefTemp = 4,         // base + "/temp": temporary media files
  kPrefPages = 5,        // base + "/h": composed body pages
  kPrefDic = 6,          // base + "/dic": the per-dictionary working folders
  kPrefMw2Ini = 8,       // base + "/mw2.ini"
  kPrefHistoryIni = 9,   // base + "/history.ini"
  kPrefWordsIni = 10,    // base + "/words.ini"
  kPrefHGaiji = 11,      // "h_gaiji", the bare name
  kPrefZGaiji = 12,      // "z_gaiji", the bare name
};

// The default Japanese font of the body page, the lists and the input field.
inline constexpr char16_t kDefaultJapaneseFont[] = u"Noto Sans CJK JP";

// Sets out to the path of the kind: the manager's "pref_path" value when it
// has data, else DocumentsFolder() + "/Vocabrine/Vocabrine Preferences",
// followed by the kind's suffix. Nothing is normalised (a stored value ending
// in "/" gives a doubled separator). A kind outside the table gives "".
void GetPreferencePath(PreferencePathKind kind, std::u16string& out);
// The same as UTF-8, for file system calls.
std::string GetPreferencePathUtf8(PreferencePathKind kind);

// Deletes every file directly in the folder; subfolders and their contents
// stay. A file that cannot be deleted is passed over; a missing folder does
// nothing. Reports nothing.
void ClearFolder(const std::u16string& folder);

// Display selectors of GetDisplaySetting.
enum DisplaySettingKind : int {
  kDisplayBody = 0,   // body page: body_font_name, body_font_size
  kDisplayList = 1,   // result lists: list_font_name, list_font_size
  kDisplayLatin = 2,  // Latin text of the body page: latin_font_name
  kDisplayInput = 3,  // search input field: input_font_size (default 9)
};

// Reads the viewer's font and background colour settings. The size starts at
// 10, the colour (when asked for) at white 0xFFFFFF. Colours are 32-bit
// values with red in the lowest byte, then green, then blue.
void GetDisplaySetting(std::u16string& fontName, int& size, int which, uint32_t* color);
void GetDisplaySetting(std::u16string& fontName, int& size, int which, int32_t* color);
inline void GetDisplaySetting(std::u16string& fontName, int& size, int which, std::nullptr_t) {
  GetDisplaySetting(fontName, size, which, static_cast<uint32_t*>(nullptr));
}

// "#RRGGBB" from a colour (red in the lowest byte); the top byte is ignored.
void ColorToHtml(const uint32_t& color, std::string& out);
