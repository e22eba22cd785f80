/*
 * Passes an entry's title to the readers' markup filter unchanged.
 */
#include "readers/page_title.h"

#include "readers/base/markup_filter.h"

void AppendPageTitle(std::string_view title, std::string& out) { AppendTitleText(title, out); }
