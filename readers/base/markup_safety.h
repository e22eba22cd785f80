// Data from an entry reaches the page only through these: text and
// attribute values escaped, numbers only as digits, installed files as
// file:// URLs, web links for http(s) only (tags copied from the data go
// through the allow-list of markup_filter.h). Each appends to `out`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One attribute of a tag as ParseTag reads it; the views point into the
// token.
struct TagAttribute {
  std::string_view name;
  std::string_view value;
  bool hasValue = false;
  bool quoted = false;
  bool unterminated = false;  // a quoted value that the token ends before its closing quote
};

// Reads "<name attr=value ...>" loosely, as a browser would: blanks
// separate attributes, values are quoted with " or ' or stand bare, a stray
// "=" is passed over. False for a token that does not begin with "<" and
// end with ">". selfClosing: the tag ends in "/>".
bool ParseTag(std::string_view token, std::string_view& name, std::vector<TagAttribute>& attrs,
              bool& selfClosing);
// How many tokens ParseTag has read on the calling thread: a count for
// tests that a page's tags are each read once, not once per question.
uint64_t TagsParsedOnThisThread();

// text with & " < > as entities (for element content and attribute values).
void AppendEscapedData(std::string_view text, std::string& out);

// Appends text when it is a number (1 to 9 ASCII digits); false, nothing
// written, otherwise.
bool AppendNumber(std::string_view text, std::string& out);

// True for a URL that runs script when followed: javascript:, vbscript:,
// livescript: or data: (other than data:image/), also when written with
// character references, blanks or control bytes and in any letter case.
bool IsScriptUrl(std::string_view value);

// The declarations of a style attribute's value that a page may keep,
// appended to kept in order, each as written after the browser's reading of
// the value (DecodeAttributeAsBrowser: every character reference, a NUL as
// U+FFFD). A declaration stays only when its property is one a dictionary
// page needs (colours, fonts and text, margins, padding, borders, sizes,
// alignment, lists, tables) and its value is plain: keywords, numbers,
// colours, strings, rgb() or hsl() and "!important". No url() or other
// function, no "@", no position or transform, nothing that can lift a box
// over the page: no negative margins, and the sizes that make a box's
// clickable area reach past its line (padding, borders, font sizes, line
// heights, spacing, widths and heights) are bounded; on a link's own box
// (kLink) its padding, borders and spacing stay within a few pixels of its
// text. What the page's own sheet holds a link to (display, floats, box
// sizes, edges, spacing) keeps no "!important", which would win over the
// sheet's. A CSS escape or comment in the value keeps nothing (it can spell
// any name). kept then equals the value as the browser reads it when every
// declaration stays as written.
enum class StyledBox { kAny, kLink };
void AppendSafeStyle(std::string_view value, std::string& kept, StyledBox box = StyledBox::kAny);

// The size of an element's text that a style gives (its last font-size
// declaration, or the size in a font shorthand; the style as the browser
// reads the attribute): pixels, or a factor of the size around the
// element. Nothing when it sets no size the browser reads (inherit, a
// function, a unit of the window).
struct CssFontSize {
  bool relative = false;  // a factor of the parent's size, else pixels
  double value = 1;
};
std::optional<CssFontSize> StyleFontSize(std::string_view style);

// The one form of a link to an installed file: "file://" and the absolute
// path with every byte but letters, digits, "/", "-", ".", "_" and "~"
// percent-encoded. Empty (no address) when the path names something other
// than a regular file, a link followed: a folder, a named pipe, a device or
// a socket is never handed to a page. A missing file keeps its address.
std::string InstalledFileUrl(std::string_view path);

// True when a path, once a browser has read it, may climb out of its
// folder: ".." in it after its character references are decoded, or "%2e"
// in any letter case (a "." that the URL decodes).
bool MayLeaveFolder(std::string_view path);

// An entry link's locator (the bytes behind "VRL_<id>_") in the href of a
// body page: letters, digits and "-" as they are, every other byte as
// "%25XX" (upper-case hex). The browser reads "%25" as "%", so the link
// dispatcher is handed "%XX": no byte of the data can close the attribute
// or add an "_" to the target's three pieces.
void AppendEntryLinkLocator(std::string_view bytes, std::string& out);
// The bytes of a locator as the dispatcher hands it over: each "%XX" (hex
// digits of either case) is that byte; any other "%" stays as it is.
std::string DecodeEntryLinkLocator(std::string_view locator);

// True for an http:// or https:// URL (any case, blanks around it dropped):
// the only addresses a page links to the web.
bool IsWebUrl(std::string_view url);

// <a href="url">labelHtml</a> when IsWebUrl(url), the address escaped (blanks
// around it dropped), else labelHtml alone.
void AppendWebLink(std::string_view url, std::string_view labelHtml, std::string& out);
