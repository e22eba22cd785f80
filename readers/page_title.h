// The title of an entry page, as the page's <title> and the tab caption
// carry it, for the programs, which reach the readers' markup filter only
// through here.
#pragma once

#include <string>
#include <string_view>

// Appends the text of `title` (an entry's title as a reader gives it, page
// text): every tag the filter of readers/base keeps is dropped too and a
// "<" that begins no tag is escaped, so nothing in it can end the title.
void AppendPageTitle(std::string_view title, std::string& out);
