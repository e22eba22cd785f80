/*
 * Turns one input event and a snapshot of the focus and modifier flags into a Route, and works out
 * the scroll steps and texts that go with such input. Nothing here touches a window or keeps
 * state: the caller fills RoutingState, asks, and then carries out the answer. Key presses run
 * through RouteKeyDown, where the order of the tests decides, while mouse buttons are answered in
 * RouteInput itself. A kScrollBody route carries no distance; BodyScrollForKey gives it for the
 * same key.
 */
#include "viewer/input_routing.h"

namespace {

// The same six keys that BodyScrollForKey answers; a key added only here would reach kScrollBody
// with no scroll to perform.
bool IsCursorKey(RoutedKey key) {
  switch (key) {
    case RoutedKey::kPageUp:
    case RoutedKey::kPageDown:
    case RoutedKey::kEnd:
    case RoutedKey::kHome:
    case RoutedKey::kUp:
    case RoutedKey::kDown:
      return true;
    default:
      return false;
  }
}

Route Make(RouteAction action, bool handled, bool refocus = false) { return Route{action, handled, refocus}; }

Route RouteKeyDown(RoutedKey key, const RoutingState& s) {
  if (key == RoutedKey::kEnter) return Make(RouteAction::kSearch, true);
  if (key == RoutedKey::kTab) {
    // Tested before bodyFocused, so with both flags set Tab still goes round the search inputs.
    if (s.ignoreFocus) return Make(RouteAction::kNextSearchInput, true);
    if (s.bodyFocused) return Make(RouteAction::kLeaveBody, true);
    if (s.activeListFocused && !s.shift) return Make(RouteAction::kEnterBody, true);
    return Make(RouteAction::kUpdateShortcuts, false);
  }
  if (IsCursorKey(key)) {
    if (s.ignoreFocus && s.ctrl) return Make(RouteAction::kScrollBody, true, true);
    if (s.ignoreFocus) return Make(RouteAction::kRedirectToList, false, true);
    // The focused control keeps the key, with or without Ctrl, but the search input still takes
    // the focus back afterwards.
    return Make(RouteAction::kNone, false, true);
  }
  if (key == RoutedKey::kLeft || key == RoutedKey::kRight) {
    if (s.ignoreFocus) return s.ctrl ? Make(RouteAction::kToggleGroup, true) : Make(RouteAction::kNone, false);
    if (s.activeListFocused) return Make(RouteAction::kToggleGroup, true);
    return Make(RouteAction::kNone, false);
  }
  if (key == RoutedKey::kMenu) return Make(RouteAction::kPopupAtBrowser, true);
  if (key == RoutedKey::kEscape) return Make(RouteAction::kStopSound, true);
  if (key == RoutedKey::kF10 && s.shift) return Make(RouteAction::kPopupAtBrowser, true);
  return Make(RouteAction::kNone, false);
}

}  // namespace

Route RouteInput(RoutedInput input, RoutedKey key, const RoutingState& state) {
  switch (input) {
    case RoutedInput::kKeyDown:
      return RouteKeyDown(key, state);
    case RoutedInput::kLeftButtonUp:
      return Make(RouteAction::kLeftButtonUp, false, true);
    case RoutedInput::kRightButtonDown:
      return state.browserUnderCursor ? Make(RouteAction::kSwallow, true) : Make(RouteAction::kNone, false);
    case RoutedInput::kRightButtonUp:
      return Make(RouteAction::kRightButtonUp, state.browserUnderCursor);
  }
  return Route{};
}

int NextSearchInput(bool customMode, int current, int shownRows, bool formulaUsed) {
  if (!customMode) return kNormalInputIndex;
  // Must come before the last line: the formula's index is negative, so it fails the row test and,
  // with the formula used, Tab would stay on it.
  if (current == kFormulaInputIndex) return 0;
  if (current >= 0 && current + 1 < shownRows) return current + 1;
  return formulaUsed ? kFormulaInputIndex : 0;
}

int FirstSearchInput(bool customMode, bool formulaUsed) {
  if (!customMode) return kNormalInputIndex;
  return formulaUsed ? kFormulaInputIndex : 0;
}

std::optional<BodyScroll> BodyScrollForKey(RoutedKey key, int lineHeight, int browserHeight) {
  switch (key) {
    case RoutedKey::kPageUp:
      return BodyScroll{false, lineHeight - browserHeight};
    case RoutedKey::kPageDown:
      return BodyScroll{false, browserHeight - lineHeight};
    case RoutedKey::kEnd:
      return BodyScroll{true, 65535};
    case RoutedKey::kHome:
      return BodyScroll{true, 0};
    case RoutedKey::kUp:
      return BodyScroll{false, -lineHeight};
    case RoutedKey::kDown:
      return BodyScroll{false, lineHeight};
    default:
      return std::nullopt;
  }
}

// The negative divisor makes a turn toward the user positive, the sign kDown has in
// BodyScrollForKey. A delta of -239 gives 1, and the remaining -119 is dropped, not carried over.
int WheelNotches(int delta) { return delta / -120; }

bool IsSearchableSelection(std::u16string_view text) {
  return !text.empty() && text.size() <= kMaxSearchTextLength && text.find(u'\n') == std::u16string_view::npos;
}

std::optional<std::u16string> SelectionSearchText(std::u16string_view text) {
  if (text.empty()) return std::nullopt;
  // Dropped before the length is measured, so 255 units and a space pass here, while
  // IsSearchableSelection counts the space and says no.
  if (text.ends_with(u' ')) text.remove_suffix(1);
  if (text.size() > kMaxSearchTextLength || text.find(u'\n') != std::u16string_view::npos) return std::nullopt;
  return std::u16string(text);
}
