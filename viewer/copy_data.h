// The copy-data messages between viewer windows: their codes and the data
// of the search-text message.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum CopyDataCode : uint32_t {
  cdDicSetsChanged = 100,   // the tool window saved the dictionary sets
  cdHistoryChanged = 101,   // ... the history
  cdWordsChanged = 102,     // ... the word list
  cdWebListChanged = 103,   // ... the web searches
  cdSearchText = 104,       // search this text (a second start's command line)
  cdSettingsChanged = 105,  // the preferences changed
};

// The data of cdSearchText: the UTF-16 units (little-endian) and one zero
// unit; an empty text is the zero unit alone.
std::string SearchTextMessageData(std::u16string_view text);
// The text of such data: the units up to the first zero unit, never more
// than the bytes cover (an odd last byte is no unit); no data, no text.
std::u16string SearchTextFromMessageData(std::string_view data);
