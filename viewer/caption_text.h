// Texts as captions show them as written. A menu item and a tab take a lone
// '&' for the mark of an accelerator, and a window title takes "[*]" for the
// mark of a changed document: a title from a dictionary or a set name that
// holds either shows it as its own text.
#pragma once

#include <string>
#include <string_view>

// For a menu item or a tab: each '&' doubled.
std::u16string AsCaptionText(std::u16string_view text);
// The text a caption shows, for a place that takes no marks (a list row):
// each "&&" as one '&'; a lone '&' stays.
std::u16string FromCaptionText(std::u16string_view caption);
// For a window title: each "[*]" doubled.
std::u16string AsWindowTitleText(std::u16string_view text);
