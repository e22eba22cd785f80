// The per-window settings of the viewer's main window, kept under
// "Software\Quillmarsh\Vocabrine\Forms_<n>\MainForm": read once when a
// window is created, written once when it closes. n is the number of open
// viewer windows minus one, so that up to ten windows reopen with their own
// state.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"

// "Software\Quillmarsh\Vocabrine\Forms_<windowCount - 1>" for 1 to 10
// windows; nothing for none or more than ten.
std::optional<std::string> WindowSettingsKey(size_t windowCount);
inline constexpr char kMainFormSubkey[] = "\\MainForm";

// One value per field; a field without a value was absent (or stored with
// another type) and leaves the window as it is.
struct MainFormSettings {
  std::optional<std::vector<uint8_t>> form;  // the window placement record
  std::optional<int32_t> listPage;           // 0 individual, 1 by dictionary, 2 by word
  std::optional<int32_t> lastListWidth;
  std::optional<int32_t> lastListHeight;
  std::optional<bool> vertLayout;            // the list pane above the body
  std::optional<bool> nForward, nBackward, nKeyword, nFullText;
  std::optional<bool> nPhrase, nAnd, nOr;
  std::optional<bool> nExact, nEnding, nLetter;
  std::optional<bool> incrementalSearch;
  std::optional<bool> customSearchMode;
  std::optional<int32_t> cNumFields;
  std::optional<bool> cAnd, cOr, cUseFormula;
  std::optional<std::string> cFormula;
  std::array<std::optional<int32_t>, 5> cSel;  // index kind of field A..E
  std::array<std::optional<bool>, 5> cOp;      // operator button of field A..E
  std::optional<int32_t> dicMenu;              // tag of the checked dictionary menu item
  std::optional<bool> searchWordColoring;
  std::optional<bool> cbsActivate, cbsAlways, cbsAlwaysNotify;
  std::optional<bool> toolsVisible;
  std::optional<bool> userdicEditorVisible;
  std::optional<bool> autoSoundPlay;

  bool operator==(const MainFormSettings&) const = default;
};

// Reads every value of the open key. A value counts as present when its
// data size is above 0 (auto_sound_play: when it exists) and it has its
// type.
MainFormSettings ReadMainFormSettings(platform::Registry& reg);
// Writes every field that has a value, in the order the window writes them
// (form first, auto_sound_play last). False when a write failed.
[[nodiscard]] bool WriteMainFormSettings(platform::Registry& reg, const MainFormSettings& settings);
