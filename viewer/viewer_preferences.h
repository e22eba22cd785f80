// The program-wide preferences under "Software\Quillmarsh\Vocabrine" as
// the preferences dialog shows and stores them. Every part of the viewer
// reads the value it needs where it uses it; only the dialog writes them.
#pragma once

#include <cstdint>
#include <string>

// The colour of search words marked in the pages when none is set: red.
inline constexpr uint32_t kDefaultWordColor = 0x0000FF;

struct ViewerPreferences {
  std::string bodyFontName;  // UTF-8
  int32_t bodyFontSize = 10;
  std::string listFontName;
  int32_t listFontSize = 10;
  std::string latinFontName = "Times New Roman";  // "指定しない": none
  int32_t numHistories = 100;                     // 0 to 999
  int32_t numInputs = 100;                        // 0 to 999
  uint32_t wordColor = kDefaultWordColor;         // red in the lowest byte
  int32_t versionCheck = 30;                      // days, 0 to 90; 0 = off
  bool useSmallLetter = true;
  bool ignoreFocus = false;
  int32_t incrementalSearchMin = 4;  // 1 to 10
  uint32_t backgroundColor = 0xFFFFFF;
  bool useRealPlayer = false;
  int32_t inputFontSize = 9;

  bool operator==(const ViewerPreferences&) const = default;
};

// The sizes the dialog offers for the search input.
inline constexpr int32_t kInputFontSizes[] = {9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48};
inline constexpr int32_t kMinTypedFontSize = 6;
inline constexpr int32_t kMaxTypedFontSize = 96;

// What the dialog shows: the body and list fonts from the display settings,
// every other value from the key (its default when absent), and the
// incremental-search length the window uses now.
ViewerPreferences LoadViewerPreferences(int32_t windowIncrementalSearchMin);

// The colour the pages mark search words in ("word_color"), read as the
// dialog shows it: the dialog and the pages never differ.
uint32_t ReadWordColor();

// Writes every value (the key created when missing) in the dialog's order.
// False when the key cannot be opened or a write fails.
[[nodiscard]] bool SaveViewerPreferences(const ViewerPreferences& prefs);

// The fields the user types, as text.
struct PreferenceTexts {
  std::string numHistories;
  std::string numInputs;
  std::string versionCheck;
  std::string inputFontSize;
};

enum class PreferenceField { kNone, kNumHistories, kNumInputs, kVersionCheck, kInputFontSize };

// Checks every typed field before any is taken: the numbers must be digits
// (not empty); the histories and the word list are capped at 999 and the
// check interval at 90; the input font size is a whole number from 6 to 96.
// Returns kNone and fills prefs when all are good; otherwise the first field
// that is not, with prefs untouched.
PreferenceField ParsePreferenceTexts(const PreferenceTexts& texts, ViewerPreferences& prefs);
