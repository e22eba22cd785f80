// Pieces of the manager's closing messages.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Appends, after a blank line, the heading and one line "・" per entry;
// a list longer than fifteen lines is cut, with the number left out.
// Nothing when `lines` is empty.
void AppendNamedList(std::string& text, std::string_view heading, const std::vector<std::string>& lines);

// The text of a message about a dic_list that could not be written: the
// heading (what was not done because of it), one line "・" per dictionary
// concerned (as AppendNamedList lists them), then the file.
std::string ListNotSavedText(std::string_view heading, const std::vector<std::string>& names,
                             std::string_view listPath);

// The message of a dictionary whose source path is longer than a record of
// dic_list holds (kDicListTextMax bytes): it cannot be registered.
std::string PathTooLongText(std::string_view path);
