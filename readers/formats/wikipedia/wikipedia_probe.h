// The Wikipedia dump probe: a MediaWiki XML export of the articles.
#pragma once

#include <string>

// True when the file name ends in "pages-articles.xml" (case-sensitive) and
// the file's first 255 bytes, read as text up to a zero byte, contain
// "<mediawiki" and the MediaWiki export namespace
// ("www.mediawiki.org/xml/export-"); title is then "Wikipedia". On false
// title is left as it was.
bool DetectWikipediaDump(const char* path, std::string& title);
