// The one allow-list for every tag that a reader copies from dictionary
// data. Entry pages are local file:// pages, so nothing from a dictionary
// may reach them as a live tag unless it is a plain formatting or structure
// tag:
//  - an allowed element (formatting, headings, p, span, div, font, br, hr,
//    blockquote, pre, ruby, lists, tables) keeps only the attributes allowed
//    for it: the common ones (class, style, title, lang, dir, id, align) and
//    its own (a cell's colspan, a font's color...), its sizes (width,
//    height, cellpadding, cellspacing, border, a rule's size) as far as a
//    style's may go and no further. A tag whose attributes
//    are all allowed and plainly written is copied as written; otherwise it
//    is rebuilt with the allowed ones only, their values escaped;
//  - no attribute carries an address (href, src, background, srcset,
//    action, poster, data, xlink:href, ping...) or an event handler; a
//    value holds no script URL, and a style keeps only its plain
//    declarations of the properties a page needs (AppendSafeStyle of
//    markup_safety.h: no url() or other function, no position, nothing that
//    can lift a box over the page), read as the browser reads the value and
//    written again as read;
//  - a link (a) or picture (img) keeps an address only as the reader's own
//    entry, media, picture or web link (AppendAllowedTagWithLink);
//  - script, style, iframe, object, svg, math and the other elements whose
//    content is no page text go with their content (embed has none: it goes
//    alone), a comment up to its "-->", every other tag alone (its text
//    stays);
//  - text that only looks like a tag ("a < b") is escaped.
// Tokens are those of TokenizeMarkup (common/markup.h): a tag token runs
// from a "<" to the next ">", and a "<" always begins a new token.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "readers/base/markup_safety.h"

// A tag token as ParseTag reads it, read once for everything that asks
// about it. The views point into the token.
struct ParsedTag {
  std::string_view token;
  std::string_view name;
  std::vector<TagAttribute> attrs;
  bool selfClosing = false;
  // Reads token (the attributes of an earlier read go); false for a token
  // that is no tag.
  bool Parse(std::string_view tagToken);
};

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
  // The start tag being read, one attribute list for every tag fed.
  ParsedTag tag_;
};

// A whole text through one filter, appended to out.
void AppendFilteredMarkup(std::string_view html, std::string& out);

// The text of a title or heading as a page carries it (the page's <title>,
// the tab caption made of it, a title in a head of the reader's own):
// page text, as readers give an entry's title, passed through the filter
// with every tag it keeps dropped too. So nothing but text and the
// references written in it remain, and no "<" is left that could end the
// title; a "<" that begins no tag is escaped.
void AppendTitleText(std::string_view pageText, std::string& out);

// The reader's own address for a link or picture start tag of the data
// (AppendAllowedTagWithLink): empty for none.
using OwnAddressOf = std::function<std::string(const ParsedTag& tag)>;
// As above; each link (a) or picture (img) start tag gets the address that
// ownAddressOf gives it. Each such tag is read once, for ownAddressOf and
// the copy alike.
void AppendFilteredMarkup(std::string_view html, std::string& out, const OwnAddressOf& ownAddressOf);

// A tag the browser would take as one: "<" (or "</") and a letter, and the
// token closed by its ">". name: the browser's tag name (up to a blank, "/"
// or ">"), as written; closing: an end tag.
bool ReadTagName(std::string_view token, bool& closing, std::string_view& name);

// The value of a tag's attribute as the browser reads it (name in any case,
// DecodeAttributeAsBrowser); false when the tag has no such attribute.
bool TagAttributeValue(std::string_view tag, std::string_view name, std::string& value);
bool TagAttributeValue(const ParsedTag& tag, std::string_view name, std::string& value);
// The href of a link tag when it is a web address (IsWebUrl), else empty.
std::string WebAddressOf(std::string_view tag);
std::string WebAddressOf(const ParsedTag& tag);

// One tag token copied from page data: appended as the allow-list keeps it.
// False, nothing appended, when the allow-list drops it (an element that is
// not allowed, a link or picture start tag, a token that is no tag): the
// caller then drops it or shows it as text.
bool AppendAllowedTag(std::string_view token, std::string& out);

// A start tag of a link (a) or picture (img) from page data that the reader
// gives its own address: "<a href=" or "<img src=" with url (escaped), then
// the element's allowed attributes; the tag's own addresses go. url must be
// an entry link ("VRL_"), a file:// URL or, for a link, an http(s) address;
// any other url leaves a link without an address and drops a picture.
// False, nothing appended, for any other token and a dropped picture.
bool AppendAllowedTagWithLink(std::string_view token, std::string_view url, std::string& out);
