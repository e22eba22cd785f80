// The allow-list filter for page data that is HTML by nature (wiki text,
// sections shown "as written"). Entry pages are local file:// pages, so
// nothing from a dictionary may reach them as a live tag unless it is a
// plain formatting or structure tag:
//  - an allowed tag (formatting, headings, p, span, div, font, br, hr,
//    blockquote, pre, ruby, lists, tables) whose attributes are all allowed
//    is copied as written; otherwise it is rebuilt with its allowed
//    attributes only, their values escaped;
//  - an allowed attribute has a plain name, is no event handler ("on..."),
//    carries no address (href, src, background...), holds no script URL, and
//    a style holds no "url(", "expression", "@import", "image-set(" or CSS
//    escape (checked after character references are decoded, as the
//    browser reads them);
//  - script, style, iframe and object go with their content (embed has
//    none: it goes alone), a comment up to its "-->", every other tag alone
//    (its text stays);
//  - text that only looks like a tag ("a < b") is escaped.
// Tokens are those of TokenizeMarkup (common/markup.h): a tag token runs
// from a "<" to the next ">", and a "<" always begins a new token.
#pragma once

#include <string>
#include <string_view>

class SafeMarkupFilter {
 public:
  enum class Kind {
    kText,     // text appended (escaped where it looked like a tag)
    kTag,      // an allowed tag appended
    kDropped,  // nothing appended
  };

  // Appends what of one token may reach the page and says what it was.
  Kind Feed(std::string_view token, std::string& out);
  // True inside a dropped element or a comment: every token fed is dropped
  // until its end.
  bool Dropping() const { return !dropUntil_.empty(); }

 private:
  // "-->" inside a comment, else the lower-case name of the element whose
  // end tag ends the drop ("script"...).
  std::string dropUntil_;
};

// A whole text through one filter, appended to out.
void AppendFilteredMarkup(std::string_view html, std::string& out);

// One tag token that the caller builds from page data (a table cell's
// attributes): appended as the filter keeps it. False, nothing appended,
// when the filter drops it.
bool AppendAllowedTag(std::string_view token, std::string& out);
