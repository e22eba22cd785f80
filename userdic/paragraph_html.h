// The editor's text mode: an item body that is one paragraph with explicit
// line breaks, and back. Both sides are UTF-8.
#pragma once

#include <string>

// html = "<p>\r\n", the escaped text with every line end (CR LF or LF) as
// "<br />\r\n", then "</p>\r\n".
void TextToParagraphHtml(const std::string& text, std::string& html);

// The plain text of a body that uses no markup but "<p>", "</p>" and
// "<br />" (each "<br />" a CR LF, entities of the four reserved characters
// decoded). False, `text` untouched, for a body with any other markup.
bool ParagraphHtmlToText(const std::string& html, std::string& text);
