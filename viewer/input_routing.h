// How the main window routes keys and mouse buttons before they reach its
// controls: Enter searches from anywhere, Tab moves between the search
// inputs, the result list and the entry body, the cursor keys can steer the
// result list and (with Ctrl) scroll the body while the focus stays in the
// search input, Escape stops a sound, the menu key and Shift+F10 open the
// body's menu. Also the body's scroll steps for keys and the wheel, and the
// text the selection search takes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class RoutedInput { kKeyDown, kLeftButtonUp, kRightButtonDown, kRightButtonUp };

enum class RoutedKey {
  kOther,
  kEnter,
  kTab,
  kPageUp,
  kPageDown,
  kEnd,
  kHome,
  kUp,
  kDown,
  kLeft,
  kRight,
  kTyping,  // letters, space, digits, the numeric keypad, the input method, Backspace
  kMenu,    // the menu (application) key
  kEscape,
  kF10,
};

struct RoutingState {
  bool ignoreFocus = false;          // ignore_focus: the focus stays in the search input
  bool bodyFocused = false;          // the entry body holds the focus
  bool activeListFocused = false;    // the active result list is the active control
  bool ctrl = false;
  bool shift = false;
  bool browserUnderCursor = false;   // the current browser is the control under the mouse
};

enum class RouteAction {
  kNone,
  kSearch,           // DoSearchExecute
  kNextSearchInput,  // the next search input, its text selected
  kLeaveBody,        // Shift: to the active list; else to the first search input
  kEnterBody,        // the body takes the focus
  kUpdateShortcuts,  // only the shortcuts are bound anew; the focus moves as usual
  kScrollBody,       // the body scrolls by the key (BodyScrollForKey)
  kRedirectToList,   // the key goes to the active result list instead
  kToggleGroup,      // the selected group of the active list opens or closes
  kPopupAtBrowser,   // the body menu at the body's corner; handled as it tells
  kStopSound,        // the media player closes
  kLeftButtonUp,     // bodyFocused := browserUnderCursor
  kSwallow,          // a right press over the body: the body never sees it
  kRightButtonUp,    // bodyFocused := false; over the body its menu opens (handled)
};

struct Route {
  RouteAction action = RouteAction::kNone;
  bool handled = false;            // the control never sees the input
  bool refocusInputOnIdle = false;  // the search input takes the focus back when idle
};

// The first matching row of the routing table decides.
Route RouteInput(RoutedInput input, RoutedKey key, const RoutingState& state);

// Search inputs by index: the rows of the custom panel 0 to 4, and these.
inline constexpr int kNormalInputIndex = -2;
inline constexpr int kFormulaInputIndex = -1;

// The input Tab moves to with ignore_focus: in normal mode the normal
// input; from the formula row A; from a shown row the next row, and from
// the last row (or an input not found among the shown rows) the formula
// when it is used, else row A.
int NextSearchInput(bool customMode, int current, int shownRows, bool formulaUsed);
// The input Tab from the body moves to: the normal input, or the formula
// when it is used, else row A.
int FirstSearchInput(bool customMode, bool formulaUsed);

struct BodyScroll {
  bool absolute = false;  // y is a position (x 0), else a distance
  int y = 0;
};
// The scroll of Page Up, Page Down, End, Home, Up and Down (others: none).
std::optional<BodyScroll> BodyScrollForKey(RoutedKey key, int lineHeight, int browserHeight);

// Whole wheel notches of a delta (120 a notch), truncated toward zero; a
// turn away from the user gives -1, toward the user +1.
int WheelNotches(int delta);
// The body scrolls two lines a notch.
inline int WheelScroll(int notches, int lineHeight) { return lineHeight * 2 * notches; }

// The selection search: a selection that is shorter than 256 units and
// holds no line feed (checked as taken), one trailing space dropped.
inline constexpr size_t kMaxSearchTextLength = 255;
bool IsSearchableSelection(std::u16string_view text);
std::optional<std::u16string> SelectionSearchText(std::u16string_view text);
