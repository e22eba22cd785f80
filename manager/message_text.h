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

// The message of a dictionary that was to be added but is registered
// already (the same code): the registered one as the lists name it, with
// its path, and the path that was given when that is another (a copy).
std::string AlreadyListedText(std::string_view listedName, std::string_view listedPath, std::string_view addedPath);

// The notice of a registration whose local-id table (localIdPath) could not
// be written: the dictionary is registered, but may come back under another
// id when it is removed and registered again.
std::string LocalIdsNotSavedText(std::string_view localIdPath);

// The message of a dictionary whose source path is longer than a record of
// dic_list holds (kDicListTextMax bytes): it cannot be registered.
std::string PathTooLongText(std::string_view path);
