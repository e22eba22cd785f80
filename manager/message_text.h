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

// What to do with a registered dictionary whose files moved: its record
// keeps the old place, and the files at the new one are the same
// dictionary, registered already.
inline constexpr char kMovedDictionaryAdvice[] =
    "（場所を移した辞書は、いったん「辞書を削除」でリストから削除してから、「辞書を追加」で新しい場所から追加し直して下さい）";

// The message of a dictionary that was to be added but is registered
// already (the same code): the registered one as the lists name it, with
// its path, the path that was given when that is another (a copy), and
// when nothing is left at the registered path (listedGone), what to do.
std::string AlreadyListedText(std::string_view listedName, std::string_view listedPath, std::string_view addedPath,
                              bool listedGone);

// The notice of a registration whose local-id table (localIdPath) could not
// be written: the dictionary is registered, but may come back under another
// id when it is removed and registered again.
std::string LocalIdsNotSavedText(std::string_view localIdPath);

// The message of a dictionary whose source path is longer than a record of
// dic_list holds (kDicListTextMax bytes): it cannot be registered.
std::string PathTooLongText(std::string_view path);
