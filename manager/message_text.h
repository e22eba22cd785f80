// Pieces of the manager's closing messages.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Appends, after a blank line, the heading and one line "・" per entry;
// a list longer than fifteen lines is cut, with the number left out.
// Nothing when `lines` is empty.
void AppendNamedList(std::string& text, std::string_view heading, const std::vector<std::string>& lines);
