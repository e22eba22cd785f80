// The body of a user dictionary's entry as its page shows it. The body is
// the user's own HTML, but a dictionary file can come from anyone: it
// reaches the page through the readers' allow-list, keeping its web links
// and the pictures of files beside the dictionary.
#pragma once

#include <string>

// Appends body to html: relative picture sources made files of mediaFolder
// (absolute, ending in "/"), then the allow-list: formatting and structure
// tags, links to web addresses, pictures of regular files inside that
// folder (named relatively, no "..", no link leading out); every other tag
// (embed, script, frames...) and every other picture goes.
void AppendUserDicBody(std::string body, const std::string& mediaFolder, std::string& html);
