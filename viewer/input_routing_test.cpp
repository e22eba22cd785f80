/*
 * Checks the routing decisions and their helper calculations as plain function calls, with no
 * window or control involved. Most cases sit in tables: a row holds the arguments and the expected
 * result, and a loop runs the function under test on it. For the routing table, State first turns
 * a short string of letters into the RoutingState of the row. The tests share no data, so they can
 * run in any order.
 */
#include "viewer/input_routing.h"

#include <gtest/gtest.h>

namespace {

using A = RouteAction;
using K = RoutedKey;

// States by letters: i ignoreFocus, b bodyFocused, l the active list has
// the focus, c Ctrl, s Shift, u the browser is under the cursor.
RoutingState State(std::string_view flags) {
  // Flags start out false, so the empty string means no modifier, no focus and no browser under
  // the mouse.
  RoutingState s;
  for (char f : flags) {
    switch (f) {
      case 'i': s.ignoreFocus = true; break;
      case 'b': s.bodyFocused = true; break;
      case 'l': s.activeListFocused = true; break;
      case 'c': s.ctrl = true; break;
      case 's': s.shift = true; break;
      case 'u': s.browserUnderCursor = true; break;
      // A letter without a case fails the running test and names itself, so a typing slip in a row
      // cannot pass as a state with fewer flags.
      default: ADD_FAILURE() << f;
    }
  }
  return s;
}

// Rows with several letters pin the order of the tests in RouteKeyDown: "ib" with Tab must give
// kNextSearchInput although the body has the focus, and Home with "c" alone must not scroll the
// body. The mouse rows pass kOther because RouteInput looks at the key for kKeyDown only.
TEST(InputRoutingTest, TheRoutingTable) {
  const struct {
    RoutedInput input;
    RoutedKey key;
    const char* state;
    RouteAction action;
    bool handled;
    bool refocus;
  } rows[] = {
      // Enter searches from anywhere.
      {RoutedInput::kKeyDown, K::kEnter, "", A::kSearch, true, false},
      {RoutedInput::kKeyDown, K::kEnter, "lb", A::kSearch, true, false},
      // Tab: the inputs with ignore_focus, out of the body, into the body from the list.
      {RoutedInput::kKeyDown, K::kTab, "ib", A::kNextSearchInput, true, false},
      {RoutedInput::kKeyDown, K::kTab, "is", A::kNextSearchInput, true, false},
      {RoutedInput::kKeyDown, K::kTab, "b", A::kLeaveBody, true, false},
      {RoutedInput::kKeyDown, K::kTab, "bs", A::kLeaveBody, true, false},
      {RoutedInput::kKeyDown, K::kTab, "l", A::kEnterBody, true, false},
      {RoutedInput::kKeyDown, K::kTab, "ls", A::kUpdateShortcuts, false, false},
      {RoutedInput::kKeyDown, K::kTab, "", A::kUpdateShortcuts, false, false},
      // The cursor keys.
      {RoutedInput::kKeyDown, K::kDown, "ic", A::kScrollBody, true, true},
      {RoutedInput::kKeyDown, K::kEnd, "ic", A::kScrollBody, true, true},
      {RoutedInput::kKeyDown, K::kPageUp, "i", A::kRedirectToList, false, true},
      {RoutedInput::kKeyDown, K::kHome, "c", A::kNone, false, true},
      {RoutedInput::kKeyDown, K::kUp, "l", A::kNone, false, true},
      {RoutedInput::kKeyDown, K::kLeft, "ic", A::kToggleGroup, true, false},
      {RoutedInput::kKeyDown, K::kRight, "i", A::kNone, false, false},  // the caret moves
      {RoutedInput::kKeyDown, K::kRight, "l", A::kToggleGroup, true, false},
      {RoutedInput::kKeyDown, K::kLeft, "", A::kNone, false, false},
      // Typing passes; the menu key and Shift+F10 open the body menu; Escape stops a sound.
      {RoutedInput::kKeyDown, K::kTyping, "ilb", A::kNone, false, false},
      {RoutedInput::kKeyDown, K::kMenu, "", A::kPopupAtBrowser, true, false},
      {RoutedInput::kKeyDown, K::kF10, "s", A::kPopupAtBrowser, true, false},
      {RoutedInput::kKeyDown, K::kF10, "", A::kNone, false, false},
      {RoutedInput::kKeyDown, K::kEscape, "", A::kStopSound, true, false},
      {RoutedInput::kKeyDown, K::kOther, "ib", A::kNone, false, false},
      // Mouse buttons.
      {RoutedInput::kLeftButtonUp, K::kOther, "u", A::kLeftButtonUp, false, true},
      {RoutedInput::kRightButtonDown, K::kOther, "u", A::kSwallow, true, false},
      {RoutedInput::kRightButtonDown, K::kOther, "", A::kNone, false, false},
      {RoutedInput::kRightButtonUp, K::kOther, "u", A::kRightButtonUp, true, false},
      {RoutedInput::kRightButtonUp, K::kOther, "b", A::kRightButtonUp, false, false},
  };
  for (const auto& r : rows) {
    const Route route = RouteInput(r.input, r.key, State(r.state));
    // Names the failing row by the enumerators' numbers and the state letters: Tab with "ib" reads
    // "0/2/ib". Inserting an enumerator shifts these numbers but not the checks.
    const std::string at = std::to_string(int(r.input)) + "/" + std::to_string(int(r.key)) + "/" + r.state;
    EXPECT_EQ(route.action, r.action) << at;
    EXPECT_EQ(route.handled, r.handled) << at;
    EXPECT_EQ(route.refocusInputOnIdle, r.refocus) << at;
  }
}

TEST(InputRoutingTest, TabCyclesTheShownInputs) {
  // Three rows, the formula used: A, B, C, formula, A.
  int at = 0;
  std::vector<int> visited;
  // Each answer becomes the next starting point. The cycle has four stops, so the fifth step shows
  // that it begins again: 0 to 1, 2, -1, 0 and 1.
  for (int i = 0; i < 5; ++i) {
    at = NextSearchInput(true, at, 3, true);
    visited.push_back(at);
  }
  EXPECT_EQ(visited, (std::vector<int>{1, 2, kFormulaInputIndex, 0, 1}));
  EXPECT_EQ(NextSearchInput(true, 2, 3, false), 0);
  EXPECT_EQ(NextSearchInput(true, 4, 3, false), 0);  // a row not shown
  EXPECT_EQ(NextSearchInput(true, 4, 3, true), kFormulaInputIndex);
  // With one row and no formula, Tab comes back to the input it left: 0 + 1 is not below 1.
  EXPECT_EQ(NextSearchInput(true, 0, 1, false), 0);
  // Normal mode is tested first, so the row, the row count and the formula flag have no effect.
  EXPECT_EQ(NextSearchInput(false, 2, 3, true), kNormalInputIndex);
  EXPECT_EQ(FirstSearchInput(false, true), kNormalInputIndex);
  EXPECT_EQ(FirstSearchInput(true, true), kFormulaInputIndex);
  EXPECT_EQ(FirstSearchInput(true, false), 0);
}

// With a line of 16 and a body of 300, a page step is 284, which leaves one line of the old view
// in sight.
TEST(InputRoutingTest, BodyScrollSteps) {
  const struct {
    RoutedKey key;
    bool absolute;
    int y;
  } cases[] = {
      {K::kPageUp, false, 16 - 300}, {K::kPageDown, false, 300 - 16}, {K::kEnd, true, 65535},
      {K::kHome, true, 0},           {K::kUp, false, -16},            {K::kDown, false, 16},
  };
  for (const auto& c : cases) {
    const auto scroll = BodyScrollForKey(c.key, 16, 300);
    // Fatal, unlike the checks around it, because the next lines dereference the optional.
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->absolute, c.absolute);
    EXPECT_EQ(scroll->y, c.y);
  }
  EXPECT_FALSE(BodyScrollForKey(K::kLeft, 16, 300));

  // One notch scrolls two lines; half a notch nothing.
  EXPECT_EQ(WheelNotches(-120), 1);   // toward the user: down
  EXPECT_EQ(WheelNotches(120), -1);
  // Tells truncation from rounding down, which would make -1 of 60 / -120.
  EXPECT_EQ(WheelNotches(60), 0);
  // One unit short of two notches still counts as one.
  EXPECT_EQ(WheelNotches(-239), 1);
  EXPECT_EQ(WheelNotches(360), -3);
  EXPECT_EQ(WheelScroll(WheelNotches(-120), 16), 32);
}

// Both functions get the same texts because their answers may differ: 255 letters and a space are
// not searchable as selected, yet yield a search text.
TEST(InputRoutingTest, SelectionSearchText) {
  // The longest text that is accepted and the shortest that is too long, on either side of
  // kMaxSearchTextLength.
  const std::u16string w255(255, u'w'), w256(256, u'w');
  const struct {
    std::u16string text;
    bool searchable;
    std::optional<std::u16string> searched;
  } cases[] = {
      {u"word", true, u"word"},
      {u"word ", true, u"word"},     // one trailing space goes
      {u"word  ", true, u"word "},   // only one
      {u"two\nlines", false, std::nullopt},
      {w255, true, w255},
      {w256, false, std::nullopt},
      {w255 + u" ", false, w255},  // offered as 256 units, searched as 255
      {u"", false, std::nullopt},
  };
  for (const auto& c : cases) {
    // The length labels the case. Two cases share the label 256, and their expected search texts
    // tell them apart: none for the letters alone, 255 letters for the one that ends in a space.
    EXPECT_EQ(IsSearchableSelection(c.text), c.searchable) << c.text.size();
    EXPECT_EQ(SelectionSearchText(c.text), c.searched) << c.text.size();
  }
}

}  // namespace
